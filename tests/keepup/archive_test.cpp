// RunArchiver as PKZIP meets it: the command tail byte for byte, and the memory KEEPUP
// still holds while PKZIP runs. The host back-end records both for every program it
// starts (DOSEXECLOG).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "archive.h"
#include "exec_log.h"
#include "handback.h"
#include "temp_drive.h"
#include "zipname.h"

namespace {

const char* const NoUsage[] = {nullptr};
const SettingLine NoSettings[] = {{nullptr, nullptr}};
// KEEPUP's start-up as far as memory goes: GrowMemory opens the heap.
const ProgramDesc ArchiverDesc = {
    "TEST", "$0", "TEST: ", "USAGE:  TEST", NoUsage, "ARCHIVERTEST", "00:00", false, nullptr,
    nullptr, nullptr, NoSettings, nullptr, nullptr, "", SubdirRule::Always, GrowMemory,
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
            Assign(ZipName, StrView{zipName.data(), uint8_t(zipName.size())});
            Assign(ZipParms, StrView{zipParms.data(), uint8_t(zipParms.size())});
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
        // PKZIP gets the first 126 characters of a longer tail.
        {"B", parms120, "B @KEEPUP.DAT " + parms120.substr(0, 126 - 14)},
    };
    for (const Case& c : cases) {
        ExecRecord rec = Run(c.ZipName, c.ZipParms);
        EXPECT_EQ(rec.Tail, c.Tail);
        EXPECT_GT(rec.Loaded, 0u);
        EXPECT_EQ(rec.Held, rec.Loaded) << "KEEPUP keeps more than its load block while PKZIP runs";
        File("WORK/KEEPUP.DAT", "C:\\WORK\\A.TXT\r\n");  // RunArchiver erased it
    }
}

}  // namespace
