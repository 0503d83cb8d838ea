#include "env.h"

#include <limits.h>
#include <stdlib.h>

#include <string>

#include "dos.h"
#include "drive.h"
#include "hostio.h"
#include "text.h"

namespace {

ShortStr<DosTailMax> Tail = {};

// The host PATH as a DOS PATH: each entry that lies on the drive as a drive path of
// DOS names (C:\USR\BIN), the others dropped. Relative and empty entries count from
// the working directory, as the host shell takes them.
std::string DosPathList(const char* hostPath)
{
    std::string list;
    std::string from = hostPath;
    for (size_t at = 0; at <= from.size();) {
        size_t end = from.find(':', at);
        if (end == std::string::npos)
            end = from.size();
        std::string entry = from.substr(at, end - at);
        at = end + 1;
        char real[PATH_MAX];
        if (realpath(entry.empty() ? "." : entry.c_str(), real) == nullptr)
            continue;
        std::string dos = DosPathOf(real);
        if (dos.empty())
            continue;
        if (!list.empty())
            list += ';';
        list += dos;
    }
    return list;
}

} // namespace

void KeepArguments(int argc, char** argv)
{
    Tail.Len = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            Append(Tail, ' ');
        Append(Tail, argv[i]);
    }
}

void DosGetCommandTail(ShortStr<DosTailMax>& tail)
{
    CheckBreak();
    tail = Tail;
}

void DosGetEnv(StrView name, Str& value)
{
    CheckBreak();
    std::string key;
    for (uint8_t i = 0; i < name.Len && i < DosEnvNameMax; ++i)
        key += UpCase(name.Text[i]);
    const char* host = key.empty() ? nullptr : getenv(key.c_str());
    if (host == nullptr) {
        value.Len = 0;
        return;
    }
    Assign(value, key == "PATH" ? DosPathList(host).c_str() : host);
}
