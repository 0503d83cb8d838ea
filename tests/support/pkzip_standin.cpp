// A stand-in for PKZIP in the end-to-end tests. KEEPUP runs it as PKZIP.EXE (or finds it
// as PKZIP.COM); it archives nothing and records what it was given, in the directory
// named by the environment variable PKZIP_STANDIN_DIR, outside the tree under test:
//   tail  its arguments joined by single blanks: the command tail it received
//   list  a byte copy of the file named after the first "@" (relative to its working
//         directory), absent when that file could not be read
//   ran   the host path of the copy that ran
// Its exit code comes from the line "<code> <host path>" for its own path in the file
// "exits" there, 0 when no line names it; KEEPUP reports any other. When a line of the
// file "talkers" names it the same way, it writes the line "PKZIP AT WORK" to its
// standard output, which it shares with KEEPUP. The Windows build of the tests (tests/windows)
// makes it a Windows program too, for the Windows KEEPUP under Wine.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Its path as Windows names it, without the long-path prefix a caller may have used, in
// the form the runner writes the records' paths (Z:\..., the sandbox's names are ASCII).
std::string OwnPath()
{
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    std::string path = n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
    return path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path;
}
#else
std::string OwnPath()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}
#endif

// The number on the line "<number> <host path>" of file that names self; -1 for none.
int NumberFor(const std::string& file, const std::string& self)
{
    std::ifstream in(file);
    int number = 0;
    std::string path;
    while (in >> number && std::getline(in >> std::ws, path))
        if (path == self)
            return number;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* records = std::getenv("PKZIP_STANDIN_DIR");
    if (records == nullptr) {
        std::cerr << "pkzip_standin: PKZIP_STANDIN_DIR is not set\n";
        return 0;
    }
    std::string dir = records;
    std::string tail, listName;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        tail += (i > 1 ? " " : "") + word;
        if (listName.empty() && word.size() > 1 && word[0] == '@')
            listName = word.substr(1);
    }
    std::ofstream(dir + "/tail", std::ios::binary) << tail;
    if (!listName.empty()) {
        std::ifstream list(listName, std::ios::binary);
        if (list) {
            std::ofstream copy(dir + "/list", std::ios::binary);
            copy << list.rdbuf();
        }
    }
    std::string self = OwnPath();
    std::ofstream(dir + "/ran", std::ios::binary) << self;
#ifdef _WIN32
    _setmode(1, _O_BINARY);  // the line's own CR LF, not the text mode's CR CR LF
#endif
    if (NumberFor(dir + "/talkers", self) >= 0)
        std::cout << "PKZIP AT WORK\r\n" << std::flush;
    return std::max(NumberFor(dir + "/exits", self), 0);
}
