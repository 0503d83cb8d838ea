#include "env.h"

#include <string>

#include "backend.h"
#include "dos.h"
#include "drive.h"
#include "entry.h"
#include "text.h"

namespace {

ShortStr<DosTailMax> Tail = {};
constexpr size_t ValueMax = 255;  // what a variable's value holds

// A host directory as a DOS PATH entry: on the drive a C: path, off it a path on the
// program drive; empty when it does not exist or is too long for a DOS directory (cut
// short it would name another directory).
std::string DosEntry(const std::string& hostDir)
{
    std::string real, why;
    if (!RealHostDir(hostDir, real, why))
        return std::string();
    std::string dos = DosPathOf(real, Reach::Programs);
    return dos.size() > DosDirMax ? std::string() : dos;
}

// The directory of the running program, then the private directory of the installed
// programs (HOST_PRIVATE_DIR from there) where it exists, as DOS PATH entries.
std::string OwnDirectories()
{
    std::string dir = OwnProgramDir();
    if (dir.empty())
        return std::string();
    std::string own = DosEntry(dir);
    std::string lib = DosEntry(HostChild(dir, HOST_PRIVATE_DIR));
    return own + (own.empty() || lib.empty() ? "" : ";") + lib;
}

// The host PATH as a DOS PATH of DOS names: entries on the drive as C: paths
// (C:\USR\BIN), the others on the program drive (Z:\USR\BIN). Relative and empty
// entries count from the working directory, as the host shell takes them. The
// directory of the running program comes last, then the installed programs' private
// directory, so that the programs beside it or there are found when nothing on PATH
// answers to their names; an entry that would not fit whole in the value before them
// is dropped.
std::string DosPathList(const std::string* hostPath)
{
    std::string own = OwnDirectories();
    size_t room = ValueMax - (own.empty() ? 0 : own.size() + 1);
    std::string list;
    std::string from = hostPath != nullptr ? *hostPath : "";
    for (size_t at = 0; hostPath != nullptr && at <= from.size();) {
        size_t end = from.find(HostPathListSeparator, at);
        if (end == std::string::npos)
            end = from.size();
        std::string entry = from.substr(at, end - at);
        at = end + 1;
        std::string dos = DosEntry(entry.empty() ? "." : entry);
        if (dos.empty() || list.size() + !list.empty() + dos.size() > room)
            continue;
        if (!list.empty())
            list += ';';
        list += dos;
    }
    if (!own.empty())
        list += (list.empty() ? "" : ";") + own;
    return list;
}

} // namespace

std::string CommandLine(int argc, char** argv, HostWords rule)
{
    std::string joined;
    for (int i = 1; i < argc; ++i)
        joined += (i > 1 ? " " : "") + std::string(argv[i]);
    size_t open = joined.find('"');
    if (rule == HostWords::Joined || (open != std::string::npos && joined.find('"', open + 1) == std::string::npos))
        return joined;
    // The words that stay, and the dash words typed before the first pair and after it.
    std::string line, before, after;
    size_t quotes = 0;
    bool kept = false;
    auto add = [](std::string& to, const std::string& word) {
        if (!word.empty())
            to += (to.empty() ? "" : " ") + word;
    };
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word[0] == '-' && word.find('"') == std::string::npos && quotes != 1) {
            add(quotes == 0 ? before : after, word);
            continue;
        }
        for (char c : word)
            quotes += c == '"';
        line += (kept ? " " : "") + word;
        kept = true;
    }
    if (before.empty() && after.empty())
        return joined;
    open = line.find('"');
    if (open == std::string::npos) {
        add(line, "\"" + before + "\"");
        return line;
    }
    size_t close = line.find('"', open + 1);
    std::string group = before;
    add(group, line.substr(open + 1, close - open - 1));
    add(group, after);
    return line.substr(0, open + 1) + group + line.substr(close);
}

bool KeepArguments(int argc, char** argv, HostWords rule)
{
    std::string line = CommandLine(argc, argv, rule);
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
    std::string host;
    bool set = !key.empty() && HostEnv(key.c_str(), host);
    if (key == "PATH") {  // set or not, it ends with the programs' own directories
        Assign(value, DosPathList(set ? &host : nullptr).c_str());
        return;
    }
    if (!set) {
        value.Len = 0;
        return;
    }
    Assign(value, host.c_str());
}
