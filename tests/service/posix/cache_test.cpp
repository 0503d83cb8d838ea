// The drive's caches: directory tables kept between path lookups and the last directory
// a path led to. Each rule that keeps them true to the host is held here by a case that
// the cache alone would get wrong.
#include "service/posix/fixture.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "given.h"
#include "namesfile.h"

namespace {

class CacheTest : public HostDrive {
protected:
    // The contents of a file opened through its DOS path, or the status of the open.
    std::string ReadThrough(const std::string& dosPath)
    {
        DosHandle h;
        if (uint16_t status = DosOpenReadWrite(V(dosPath), h))
            return "status " + std::to_string(status);
        char buf[64];
        ssize_t n = read(h, buf, sizeof buf);
        DosClose(h);
        return std::string(buf, n > 0 ? size_t(n) : 0);
    }

    // A search of the directory, which reads it anew.
    void Search(const std::string& pattern)
    {
        DirEntry e;
        for (uint16_t s = DosFindFirst(V(pattern), AttrAny, e); s == DosOk; s = DosFindNext(e)) {
        }
    }
};

TEST_F(CacheTest, ANameMadeAfterItsDirectoryWasReadIsFound)
{
    Dir("D");
    File("D/OLD.TXT", "old");
    EXPECT_EQ(ReadThrough("\\D\\OLD.TXT"), "old");  // D's table is kept from here on
    File("D/NEW.TXT", "new");                        // behind the back-end's back
    EXPECT_EQ(ReadThrough("\\D\\NEW.TXT"), "new");
}

// Once the directory has been read again, every path goes by the new table, also the
// path of the last directory looked up: here a directory is removed and one made
// since takes the next alias, the removed one's reaching nothing. (The search goes
// through "..", so that it reads A again without being the last directory itself.)
TEST_F(CacheTest, PathsFollowADirectoryReadAnew)
{
    Dir("A/B");
    Dir("A/Long name 1");
    File("A/Long name 1/F.TXT", "one");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~1\\F.TXT"), "one");
    std::filesystem::remove_all(Host("A/Long name 1"));
    Dir("A/Long name 0");
    File("A/Long name 0/F.TXT", "zero");
    Search("\\A\\B\\..\\*.*");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~2\\F.TXT"), "zero");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~1\\F.TXT"), "status 3");
}

// A name given in a directory keeps its host file when the directory is read again
// after host names were made or removed beside it, which a fresh reading would
// number otherwise; the names made take what is left. Once its host file is gone the
// name reaches nothing, whatever is made. Another run reads the directory as it is now.
TEST_F(CacheTest, NamesGivenStayWhileTheirHostNamesExist)
{
    struct Case {
        const char* What;
        std::vector<std::string> Before;  // host files of the directory, "listed" the last
        const char* Given;                // the DOS name the listed file was read by
        const char* Made;                 // a host file made since, or null
        const char* Removed;              // a host file removed since, or null
        std::vector<std::string> After;   // the directory's DOS names then
        const char* Then;                 // what the given name reaches then
        const char* NextRun;              // what the given name reaches in another run
    };
    const Case cases[] = {
        {"a long name sorting before", {"Long name 1"}, "LONGNA~1", "Long name 0", nullptr,
         {"LONGNA~1", "LONGNA~2"}, "listed", "made"},
        {"a sibling before it removed", {"Long name 0", "Long name 1"}, "LONGNA~2", nullptr, "Long name 0",
         {"LONGNA~2"}, "listed", "status 2"},
        {"the upper-case form made", {"notes.txt"}, "NOTES.TXT", "NOTES.TXT", nullptr,
         {"NOTES.TXT", "NOTES~1.TXT"}, "listed", "status 2"},
        {"its alias made as a host name", {"Long name 1"}, "LONGNA~1", "LONGNA~1", nullptr,
         {"LONGNA~1", "LONGNA~2"}, "listed", "made"},
        {"renamed away, a long name made", {"Long name 1"}, "LONGNA~1", "Long name 2", "Long name 1",
         {"LONGNA~2"}, "status 2", "made"},
        {"renamed away, its upper-case form made", {"notes.txt"}, "NOTES.TXT", "NOTES.TXT", "notes.txt",
         {"NOTES~1.TXT"}, "status 2", "made"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::string dir = "D" + std::to_string(++n);
        Dir(dir);
        for (const std::string& name : c.Before)
            File(dir + "/" + name, name == c.Before.back() ? "listed" : "other");
        const std::string path = "\\" + dir + "\\" + c.Given;
        ASSERT_EQ(ReadThrough(path), "listed");
        if (c.Made != nullptr)
            File(dir + "/" + c.Made, "made");
        if (c.Removed != nullptr)
            std::filesystem::remove(Host(dir + "/" + c.Removed));
        EXPECT_EQ(Names("\\" + dir + "\\*.*", 0), c.After);  // read anew
        EXPECT_EQ(ReadThrough(path), c.Then);
        Start();
        EXPECT_EQ(ReadThrough(path), c.NextRun);
    }
}

// A host name renamed away and back takes its own name again, the one made while it
// was gone keeping the name it took then.
TEST_F(CacheTest, AHostNameBackTakesItsNameAgain)
{
    Dir("D");
    File("D/Long name 1", "listed");
    ASSERT_EQ(ReadThrough("\\D\\LONGNA~1"), "listed");
    std::filesystem::rename(Host("D/Long name 1"), Host("D/elsewhere"));
    File("D/Long name 0", "made");
    EXPECT_EQ(Names("\\D\\*.*", 0), (std::vector<std::string>{"ELSEWH~1", "LONGNA~2"}));
    std::filesystem::rename(Host("D/elsewhere"), Host("D/Long name 1"));
    EXPECT_EQ(Names("\\D\\*.*", 0), (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~1"), "listed");
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~2"), "made");
}

// The names given stay in memory only for the directories read last, whatever the run
// reads: the others wait in a file, and a directory read again long after still keeps
// its names, here when a long name sorting before the listed one is made. When the file
// cannot be written, the tables stay in memory instead.
TEST_F(CacheTest, NamesGivenLeaveMemoryButStay)
{
    struct Case {
        const char* What;
        rlim_t Limit;  // the largest file this process may write
    };
    const Case cases[] = {{"the names file written", RLIM_INFINITY}, {"the names file full", 4096}};
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Start();
        const std::string a = std::string("A") + (c.Limit == RLIM_INFINITY ? "1" : "2");
        Dir(a);
        File(a + "/Long name 1", "listed");
        ASSERT_EQ(ReadThrough("\\" + a + "\\LONGNA~1"), "listed");
        struct rlimit was;
        getrlimit(RLIMIT_FSIZE, &was);
        struct rlimit limit = {c.Limit, was.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        size_t most = 0;
        for (int i = 0; i < 300; ++i) {  // more directories, and more names, than are held
            const std::string dir = a + "B" + std::to_string(i);
            Dir(dir);
            for (int j = 0; j < 10; ++j)
                File(dir + "/Long name " + std::to_string(j), std::to_string(j));
            Search("\\" + dir + "\\*.*");
            most = std::max(most, GivenNamesHeld());
        }
        setrlimit(RLIMIT_FSIZE, &was);
        if (c.Limit == RLIM_INFINITY)
            EXPECT_LE(most, GivenNameLimit);
        else
            EXPECT_GT(most, 3000u) << "held";
        File(a + "/Long name 0", "made");
        EXPECT_EQ(Names("\\" + a + "\\*.*", 0), (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
        EXPECT_EQ(ReadThrough("\\" + a + "\\LONGNA~1"), "listed");
        EXPECT_EQ(ReadThrough("\\" + a + "B0\\LONGNA~2"), "1");  // read back, unchanged
    }
    signal(SIGXFSZ, SIG_DFL);
}

// A program run takes the names over, those of directories whose tables left memory as
// well as those held, and keeps them when it reads the directories again; a DOSNAMES
// that names anything but a names file in order is not taken.
TEST_F(CacheTest, AProgramRunTakesTheNamesGivenOver)
{
    for (const char* dir : {"A", "C"}) {  // A's table leaves memory, C's stays
        Dir(dir);
        File(std::string(dir) + "/Long name 1", "listed");
        ASSERT_EQ(ReadThrough("\\" + std::string(dir) + "\\LONGNA~1"), "listed");
        for (int i = 0; *dir == 'A' && i < 300; ++i) {
            Dir("B" + std::to_string(i));
            for (int j = 0; j < 10; ++j)
                File("B" + std::to_string(i) + "/Long name " + std::to_string(j));
            Search("\\B" + std::to_string(i) + "\\*.*");
        }
        File(std::string(dir) + "/Long name 0", "made");
    }
    // Starts as a program run handed fd (which it takes), and tells what A's and C's
    // given names reach.
    auto startedWith = [&](int fd) {
        setenv("DOSNAMES", std::to_string(fd).c_str(), 1);
        Start();
        return ReadThrough("\\A\\LONGNA~1") + " " + ReadThrough("\\C\\LONGNA~1");
    };
    auto memfd = [](const char* name, const std::string& text) {
        int fd = memfd_create(name, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        return fd;
    };
    int handed = -1;
    {
        NamesForChild names;
        for (char** e = names.Environment(); *e != nullptr; ++e)
            if (strncmp(*e, "DOSNAMES=", 9) == 0)
                handed = dup(atoi(*e + 9));
    }
    ASSERT_GE(handed, 0);
    EXPECT_EQ(startedWith(handed), "listed listed");
    EXPECT_EQ(getenv("DOSNAMES"), nullptr) << "not handed on as it is";
    const std::string record = std::string("DOSNAMES 3\n") + Host("A") + '\0' + "25" + '\0' + "1" + '\0' +
                               "Long name 1" + '\0' + "LONGNA~1" + '\0' + "0" + '\0';
    struct Refused {
        const char* What;
        int Fd;
    };
    const Refused refused[] = {
        {"a file", open(Host("A/Long name 1").c_str(), O_RDONLY)},
        {"a memory file of another name", memfd("names", record)},
        {"another format", memfd("dosnames", "DOSNAMES 2\n" + record.substr(11))},
        {"a record cut short", memfd("dosnames", record.substr(0, record.size() - 1))},
    };
    ASSERT_EQ(startedWith(memfd("dosnames", record)), "listed made") << "a names file in order";
    for (const Refused& r : refused)
        EXPECT_EQ(startedWith(r.Fd), "made made") << r.What;  // fresh: by byte order
}

// A path that went through ".." depends on a directory that is not above where it led
// (A): it is walked again each time, so it fails once A no longer holds the way. A
// directory of more names than the cache keeps pushes A's old table out of it.
TEST_F(CacheTest, APathThroughDotDotIsWalkedAgain)
{
    Dir("A/Long dir x");
    Dir("B");
    File("B/F.TXT", "b");
    for (int i = 0; i < 3000; ++i)
        File("B/" + std::to_string(i));
    const std::string path = "\\A\\LONGDI~1\\..\\..\\B\\";
    EXPECT_EQ(ReadThrough(path + "F.TXT"), "b");
    std::filesystem::rename(Host("A/Long dir x"), Host("A/other"));
    Search(path + "*.*");
    EXPECT_EQ(ReadThrough(path + "F.TXT"), "status 3");
}

// The directories above the one just read stay in the cache, however many names they
// hold: a walk looks each subdirectory of a wide directory up in its table, and reading
// it again for every one would cost its size each time. Seen here by the kept table,
// which still shows a directory renamed meanwhile by its old host name: read again,
// it would give the new name the alias that is free.
TEST_F(CacheTest, TheDirectoriesAboveTheOneReadStayInTheCache)
{
    Dir("W/Long name 1");
    File("W/Long name 1/F.TXT", "one");
    for (int i = 0; i < 3000; ++i)
        Dir("W/D" + std::to_string(i));
    Search("\\W\\*.*");
    Search("\\W\\D1\\*.*");  // read after W, which is above it
    std::filesystem::rename(Host("W/Long name 1"), Host("W/Long name 0"));
    EXPECT_EQ(ReadThrough("\\W\\LONGNA~1\\F.TXT"), "status 3");
}

// A breadth-first walk searches a directory long after its parent's search listed it,
// when the parent's table has left the cache: the search reaches the directory that was
// listed, by the host name its parent's search gave it, without reading the parent
// again. Searched out of that order, or after the parent was read anew, the path goes by
// the parent's table, where a name made meanwhile does not take an alias given before.
TEST_F(CacheTest, TheNextDirectoryOfAWalkIsTheOneItsParentsSearchListed)
{
    struct Case {
        const char* What;
        bool Next;         // the directory is the one the walk searches next
        bool ParentAgain;  // the parent is read anew after the name is made
        const char* Found;
    } const cases[] = {
        {"the next directory of the walk", true, false, "one"},
        {"a directory not next", false, false, "one"},
        {"after the parent was read anew", true, true, "one"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("P"));
        std::filesystem::remove_all(Host("WIDE"));
        Dir("P/Long name 1");
        File("P/Long name 1/F.TXT", "one");
        Dir("P/Other");
        Dir("WIDE");
        for (int i = 0; i < 3000; ++i)
            File("WIDE/" + std::to_string(i));
        Start();
        Search("\\P\\*.*");  // lists LONGNA~1, then OTHER: the walk goes on there
        if (!c.Next)
            Search("\\P\\OTHER\\*.*");
        Search("\\WIDE\\*.*");  // more names than the cache keeps: P's table goes
        Dir("P/Long name 0");  // behind the back-end's back: sorts before the name listed
        File("P/Long name 0/F.TXT", "zero");
        if (c.ParentAgain)
            Search("\\P\\*.*");
        DirEntry e;  // the file's size tells which one it is
        ASSERT_EQ(DosFindFirst(V("\\P\\LONGNA~1\\F.TXT"), AttrAny, e), 0) << c.What;
        EXPECT_EQ(e.Size, strlen(c.Found)) << c.What;
    }
}

// A program run may change any directory.
TEST_F(CacheTest, EverythingIsReadAgainAfterAProgramRun)
{
    Dir("D/Long name 1");
    File("D/Long name 1/F.TXT", "one");
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~1\\F.TXT"), "one");
    std::ofstream(Host("MAKE")) << "#!/bin/sh\nrm -r 'D/Long name 1'\nmkdir 'D/Long name 0'\n"
                                   "echo zero > 'D/Long name 0/F.TXT'\n";
    chmod(Host("MAKE").c_str(), 0755);
    ChildExit ended;
    ASSERT_EQ(DosExec(V("\\MAKE"), V(""), ended), 0);
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~2\\F.TXT"), "zero\n");
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~1\\F.TXT"), "status 3");
}

// An erased file is gone from the tables too: made again, it is a new file with the
// upper-case name that DOS gives new files, not the old host name.
TEST_F(CacheTest, AFileErasedAndMadeAgainIsANewFile)
{
    File("keep.dat", "old");
    EXPECT_EQ(ReadThrough("KEEP.DAT"), "old");
    ASSERT_EQ(DosErase(V("KEEP.DAT")), 0);
    DosHandle h;
    ASSERT_EQ(DosCreate(V("KEEP.DAT"), h), 0);
    DosClose(h);
    EXPECT_TRUE(std::filesystem::exists(Host("KEEP.DAT")));
    EXPECT_FALSE(std::filesystem::exists(Host("keep.dat")));
}

}  // namespace
