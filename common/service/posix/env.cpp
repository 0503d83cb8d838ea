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
constexpr size_t ValueMax = 255;  // what a variable's value holds

// The host PATH as a DOS PATH: each entry that lies on the drive as a drive path of
// DOS names (C:\USR\BIN), the others dropped. Relative and empty entries count from
// the working directory, as the host shell takes them. An entry too long for a DOS
// directory, or one that would not fit whole in the value, is dropped too: cut short
// it would name another directory.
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
        if (dos.empty() || dos.size() > DosDirMax || list.size() + !list.empty() + dos.size() > ValueMax)
            continue;
        if (!list.empty())
            list += ';';
        list += dos;
    }
    return list;
}

} // namespace

bool KeepArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    Tail.Len = 0;
    if (line.size() > sizeof Tail.Text)
        return false;
    Assign(Tail, line.c_str());
    return true;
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
