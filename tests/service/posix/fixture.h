// A temporary host directory as drive C:, started the way a program starts.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos.h"
#include "entry.h"
#include "host.h"

// The view points into s, so s must outlive it. The length is cut to eight bits: 260 characters
// would give a view of 4.
inline StrView V(const std::string& s) { return StrView{s.data(), static_cast<uint8_t>(s.size())}; }
template <uint8_t N>
std::string S(const ShortStr<N>& s) { return std::string(s.Text, s.Len); }

struct Found {
    std::string Name;
    uint8_t Attr;
    bool operator==(const Found& o) const { return Name == o.Name && Attr == o.Attr; }
};
// Lets a failed comparison print an entry as name and hex attribute; the stream goes back to
// decimal for what follows.
inline std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << f.Name << "/" << std::hex << int(f.Attr) << std::dec;
}

class HostDrive : public ::testing::Test {
protected:
    std::string Root;  // the drive's host directory
    std::string Home;  // the working directory before the test

    void SetUp() override
    {
        char here[4096];
        Home = getcwd(here, sizeof here);
        // A writable array, since mkdtemp replaces the X's in place.
        char temp[] = "/tmp/hostdriveXXXXXX";
        Root = mkdtemp(temp);
        // Resolves links in the path, so that Root is the directory's real path.
        Root = std::filesystem::canonical(Root).string();
        setenv("DOSDRIVE", Root.c_str(), 1);
        setenv("TZ", "UTC0", 1);
        unsetenv("DOSMEMORY");
        Start();
    }

    void TearDown() override
    {
        // Leaves the drive before it is removed; otherwise the next SetUp would call getcwd in a
        // deleted directory and get null.
        if (chdir(Home.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << Home;
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
        unsetenv("DOSDRIVE");
    }

    // Starts the back-end in a directory of the drive ("" = the root).
    void Start(const std::string& cwd = "", std::vector<std::string> args = {},
               LoadRequest load = {8192, 0}, HostWords words = HostWords::Joined)
    {
        std::string dir = Root + (cwd.empty() ? "" : "/" + cwd);
        // A failure here returns from Start only: HostStart is skipped, but the calling test goes
        // on.
        ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
        args.insert(args.begin(), "prog");
        // The pointers go into the strings of args, so they are gathered after the insert, which
        // may move them, and last only until Start returns.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // The closing null is not counted: with no args given, argc is 1.
        argv.push_back(nullptr);
        HostStart(static_cast<int>(args.size()), argv.data(), load, words);
    }

    std::string Host(const std::string& rel) const { return Root + "/" + rel; }

    void File(const std::string& rel, const std::string& text = "x")
    {
        // The temporary stream closes at the end of the statement, so the text is in the file on
        // return. An existing file is truncated.
        std::ofstream(Host(rel), std::ios::binary) << text;
    }
    void Dir(const std::string& rel) { std::filesystem::create_directories(Host(rel)); }

    std::string Read(const std::string& rel) const
    {
        // A missing file reads as "", just like an empty one.
        std::ifstream in(Host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every entry of a search, in the order DOS gives them.
    std::vector<Found> List(const std::string& pattern, uint8_t attrs = AttrDirectory)
    {
        std::vector<Found> found;
        DirEntry e;
        // Any status but DosOk ends the loop, so a failed search gives an empty or shortened list,
        // not an error.
        for (uint16_t s = DosFindFirst(V(pattern), attrs, e); s == DosOk; s = DosFindNext(e))
            found.push_back({S(e.Name), e.Attr});
        return found;
    }
    std::vector<std::string> Names(const std::string& pattern, uint8_t attrs = AttrDirectory)
    {
        std::vector<std::string> names;
        for (const Found& f : List(pattern, attrs))
            names.push_back(f.Name);
        return names;
    }
};
