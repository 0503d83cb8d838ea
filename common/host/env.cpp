#include "env.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "dos.h"
#include "drive.h"
#include "hostio.h"

namespace {

ShortStr<126> Tail = {};
constexpr uint8_t EnvNameMax = 31;

constexpr size_t DirMax = 67;  // the longest directory a DOS PATH entry can name

void AddEntry(std::string& list, const char* hostDir)
{
    char real[PATH_MAX];
    if (realpath(hostDir, real) == nullptr)
        return;
    std::string dos = DosPathOf(real, Reach::Programs);
    if (dos.empty() || dos.size() > DirMax)
        return;
    if (!list.empty())
        list += ';';
    list += dos;
}

// The host PATH as a DOS PATH of DOS names: entries on the drive as C: paths
// (C:\USR\BIN), the others on the program drive (Z:\USR\BIN); entries that do not
// exist or are too long for DOS are dropped. Relative and empty entries count from the
// working directory, as the host shell takes them. The directory of the running
// program comes last, so that the programs installed beside it are found when nothing
// on PATH answers to their names.
std::string DosPathList(const char* hostPath)
{
    std::string list;
    if (hostPath != nullptr) {
        std::string from = hostPath;
        for (size_t at = 0; at <= from.size();) {
            size_t end = from.find(':', at);
            if (end == std::string::npos)
                end = from.size();
            std::string entry = from.substr(at, end - at);
            at = end + 1;
            AddEntry(list, entry.empty() ? "." : entry.c_str());
        }
    }
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        if (char* slash = strrchr(self, '/')) {
            *slash = 0;
            AddEntry(list, slash == self ? "/" : self);
        }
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

void DosGetCommandTail(ShortStr<126>& tail)
{
    CheckBreak();
    tail = Tail;
}

void DosGetEnv(StrView name, Str& value)
{
    CheckBreak();
    std::string key;
    for (uint8_t i = 0; i < name.Len && i < EnvNameMax; ++i) {
        char c = name.Text[i];
        key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const char* host = key.empty() ? nullptr : getenv(key.c_str());
    if (key == "PATH") {
        Assign(value, DosPathList(host).c_str());
        return;
    }
    if (host == nullptr) {
        value.Len = 0;
        return;
    }
    Assign(value, host);
}
