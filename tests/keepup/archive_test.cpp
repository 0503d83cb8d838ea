// RunArchiver as PKZIP meets it: the command tail byte for byte, and the memory KEEPUP
// still holds while PKZIP runs. The host back-end records both for every program it
// starts (DOSEXECLOG).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "archive.h"
#include "backup.h"
#include "exec_log.h"
#include "handback.h"
#include "temp_drive.h"
#include "zipname.h"

namespace {

// KEEPUP's start-up as far as memory goes: GrowMemory opens the heap.
const ProgramDesc ArchiverDesc = {
    .MessagePrefix = "TEST: ",
    .EnvName = "ARCHIVERTEST",
    .StartUp = GrowMemory,
};

class Archiver : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        File("WORK/PKZIP.EXE", "#!/bin/sh\n");
        chmod((Drive / "WORK/PKZIP.EXE").c_str(), 0755);
        File("WORK/KEEPUP.DAT", "C:\\WORK\\A.TXT\r\n");
    }

    // Runs RunArchiver as KEEPUP would after its walk; what the back-end recorded of
    // the PKZIP run.
    ExecRecord Run(const std::string& zipName, const std::string& zipParms)
    {
        const std::string log = (Drive / "exec.log").string();
        ChildResult r = RunInChild(ArchiverDesc, "WORK", 0, [&] {
            setenv("DOSEXECLOG", log.c_str(), 1);
            Assign(Backup.ZipName, StrView{zipName.data(), uint8_t(zipName.size())});
            Assign(Backup.ZipParms, StrView{zipParms.data(), uint8_t(zipParms.size())});
            RunArchiver();
        });
        EXPECT_EQ(r.Exit, 0) << r.Err;
        std::vector<ExecRecord> runs = ReadExecLog(log);
        std::filesystem::remove(log);
        EXPECT_EQ(runs.size(), 1u) << "PKZIP runs once";
        return runs.empty() ? ExecRecord{} : runs.front();
    }
};

TEST_F(Archiver, PkzipGetsTheExactTailAndAllMemoryAboveTheLoadBlock)
{
    const std::string parms120(120, 'p');
    struct Case {
        std::string ZipName, ZipParms, Tail;
    } const cases[] = {
        // One blank between the parts, also before empty parameters.
        {"06011345.92Z", "", "06011345.92Z @KEEPUP.DAT "},
        {"06011345.92Z", "-ex", "06011345.92Z @KEEPUP.DAT -ex"},
        // Nothing is quoted, escaped or squeezed.
        {"A:BACKUP", "-ex  \"-r\" $HOME", "A:BACKUP @KEEPUP.DAT -ex  \"-r\" $HOME"},
        // A tail of 126 characters, the most DOS passes, arrives whole.
        {"B", parms120.substr(0, 126 - 14), "B @KEEPUP.DAT " + parms120.substr(0, 126 - 14)},
    };
    for (const Case& c : cases) {
        ExecRecord rec = Run(c.ZipName, c.ZipParms);
        EXPECT_EQ(rec.Tail, c.Tail);
        EXPECT_GT(rec.Loaded, 0u);
        EXPECT_EQ(rec.Held, rec.Loaded) << "KEEPUP keeps more than its load block while PKZIP runs";
        File("WORK/KEEPUP.DAT", "C:\\WORK\\A.TXT\r\n");  // RunArchiver erased it
    }
}

// How PKZIP ended decides KEEPUP's end: 0 only for a PKZIP that ended itself with 0;
// any other code, or a PKZIP ended by a signal (shown as 255, as it gave no code), is a
// failed backup with exit code 8. The list file is erased either way.
TEST_F(Archiver, APkzipThatFailsEndsTheRunWith8AndNamesItsCode)
{
    struct Case {
        const char* Script;
        int Exit;
        const char* Message;  // the line before the empty line and the notice; "" none
    } const cases[] = {
        {"exit 0", 0, ""},
        {"exit 3", 8, "TEST: PKZIP ended with exit code 3!"},
        {"exit 255", 8, "TEST: PKZIP ended with exit code 255!"},
        {"kill -INT $$", 8, "TEST: PKZIP ended with exit code 255!"},
        {"kill -TERM $$", 8, "TEST: PKZIP ended with exit code 255!"},
        {"kill -KILL $$", 8, "TEST: PKZIP ended with exit code 255!"},
    };
    for (const Case& c : cases) {
        File("WORK/PKZIP.EXE", std::string("#!/bin/sh\nprintf 'PKZIP AT WORK\\r\\n'\n") + c.Script + "\n");
        File("WORK/KEEPUP.DAT", "C:\\WORK\\A.TXT\r\n");
        ChildResult r = RunInChild(ArchiverDesc, "WORK", 0, [] {
            Assign(Backup.ZipName, View("BACKUP"));
            Backup.ZipParms.Len = 0;
            RunArchiver();
        });
        EXPECT_EQ(r.Exit, c.Exit) << c.Script << "\n" << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Drive / "WORK/KEEPUP.DAT")) << c.Script;
        // "Calling PKZIP", PKZIP's line, then the message and an empty line, the notice.
        constexpr size_t NoticeLines = 8;
        ASSERT_GE(r.Out.size(), 2 + NoticeLines) << c.Script;
        EXPECT_EQ(r.Out[0], "Calling PKZIP") << c.Script;
        EXPECT_EQ(r.Out[1], "PKZIP AT WORK") << c.Script;
        Lines between(r.Out.begin() + 2, r.Out.end() - NoticeLines);
        Lines expected;
        if (*c.Message != 0)
            expected = {"", c.Message, ""};
        EXPECT_EQ(between, expected) << c.Script;
        EXPECT_EQ(r.Out.back(), "code for inclusion in your own programs.") << c.Script;
    }
}

// A list file that cannot be erased after PKZIP ran (here PKZIP put a directory in its
// place) is an I/O error, error 7, even after a PKZIP that succeeded.
TEST_F(Archiver, AListFileThatCannotBeErasedIsError7)
{
    File("WORK/PKZIP.EXE", "#!/bin/sh\nrm KEEPUP.DAT && mkdir KEEPUP.DAT\n");
    ChildResult r = RunInChild(ArchiverDesc, "WORK", 0, [] {
        Assign(Backup.ZipName, View("BACKUP"));
        Backup.ZipParms.Len = 0;
        RunArchiver();
    });
    EXPECT_EQ(r.Exit, 7) << r.Err;
    EXPECT_NE(std::find(r.Out.begin(), r.Out.end(), "TEST: IOErr 5 encountered!"), r.Out.end());
}

// The check before the walk: a tail of 126 characters passes, one more is refused with
// error 2 whichever part is long, also when the parts together pass 255 characters.
TEST_F(Archiver, ATailLongerThan126IsRefusedWithError2)
{
    struct Case {
        size_t Name, Parms;  // lengths; the tail is Name + 13 + Parms
        int Exit;
    } const cases[] = {
        {6, 107, 0}, {6, 108, 2}, {113, 0, 0}, {114, 0, 2}, {1, 112, 0}, {1, 113, 2},
        {255, 0, 2}, {0, 255, 2}, {200, 200, 2},
    };
    for (const Case& c : cases) {
        ChildResult r = RunInChild(ArchiverDesc, "WORK", 0, [&] {
            Backup.ZipName.Len = 0;
            Backup.ZipParms.Len = 0;
            for (size_t i = 0; i < c.Name; ++i)
                Append(Backup.ZipName, 'N');
            for (size_t i = 0; i < c.Parms; ++i)
                Append(Backup.ZipParms, 'p');
            CheckArchiverTail();
        });
        EXPECT_EQ(r.Exit, c.Exit) << c.Name << " + " << c.Parms << "\n" << r.Err;
        if (c.Exit == 2) {
            EXPECT_NE(std::find(r.Out.begin(), r.Out.end(), "TEST: PKZIP parameters too long!"),
                      r.Out.end()) << c.Name << " + " << c.Parms;
            EXPECT_EQ(r.Out.front(), "") << "the usage text follows an empty line";
        } else {
            EXPECT_TRUE(r.Out.empty()) << c.Name << " + " << c.Parms;
        }
    }
}

}  // namespace
