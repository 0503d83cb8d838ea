// The drive's caches: directory tables kept between path lookups and the last directory
// a path led to. Each rule that keeps them true to the host is held here by a case that
// the cache alone would get wrong.
#include "service/posix/fixture.h"

#include <sys/stat.h>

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

// Aliases follow the byte order of a directory's host names, so a new host name can
// move them; once the directory has been read again, every path goes by the new table,
// also the path of the last directory looked up. (The search goes through "..", so
// that it reads A again without being the last directory itself.)
TEST_F(CacheTest, PathsFollowADirectoryReadAnew)
{
    Dir("A/Long name 1");
    File("A/Long name 1/F.TXT", "one");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~1\\F.TXT"), "one");
    Dir("A/Long name 0");
    File("A/Long name 0/F.TXT", "zero");
    Search("\\A\\LONGNA~1\\..\\*.*");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~1\\F.TXT"), "zero");
    EXPECT_EQ(ReadThrough("\\A\\LONGNA~2\\F.TXT"), "one");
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
// it again for every one would cost its size each time. Seen here by the aliases of the
// kept table, which a name made meanwhile does not move.
TEST_F(CacheTest, TheDirectoriesAboveTheOneReadStayInTheCache)
{
    Dir("W/Long name 1");
    File("W/Long name 1/F.TXT", "one");
    for (int i = 0; i < 3000; ++i)
        Dir("W/D" + std::to_string(i));
    Search("\\W\\*.*");
    Search("\\W\\D1\\*.*");  // read after W, which is above it
    Dir("W/Long name 0");
    File("W/Long name 0/F.TXT", "zero");
    EXPECT_EQ(ReadThrough("\\W\\LONGNA~1\\F.TXT"), "one");
}

// A breadth-first walk searches a directory long after its parent's search listed it,
// when the parent's table has left the cache: the search reaches the directory that was
// listed, by the host name its parent's search gave it, without reading the parent
// again (which a name made meanwhile would show with other aliases). Searched out of
// that order, or after the parent was read anew, the path goes by the parent's table.
TEST_F(CacheTest, TheNextDirectoryOfAWalkIsTheOneItsParentsSearchListed)
{
    struct Case {
        const char* What;
        bool Next;         // the directory is the one the walk searches next
        bool ParentAgain;  // the parent is read anew after the name is made
        const char* Found;
    } const cases[] = {
        {"the next directory of the walk", true, false, "one"},
        {"a directory not next", false, false, "zero"},
        {"after the parent was read anew", true, true, "zero"},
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
        Dir("P/Long name 0");  // behind the back-end's back: takes LONGNA~1 in a new read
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
    std::ofstream(Host("MAKE")) << "#!/bin/sh\nmkdir 'D/Long name 0'\necho zero > 'D/Long name 0/F.TXT'\n";
    chmod(Host("MAKE").c_str(), 0755);
    ChildExit ended;
    ASSERT_EQ(DosExec(V("\\MAKE"), V(""), ended), 0);
    EXPECT_EQ(ReadThrough("\\D\\LONGNA~1\\F.TXT"), "zero\n");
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
