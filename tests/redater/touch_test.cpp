// REDATER's file action on a temporary drive: what it writes, which stamps it changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_drive.h"
#include "console.h"
#include "parms.h"
#include "restamp.h"
#include "run.h"
#include "text.h"
#include "touch.h"

namespace {

const ProgramDesc TouchDesc = {
    .MessagePrefix = "TEST: ",
    .EnvName = "TOUCHTEST",
};

// A stamp is a DOS date and time packed in 32 bits, date in the high word. In 18C1 the year counts
// from 1980 in the top seven bits (12), then month 6 and day 1; 7400 holds hour 14 and minute 32.
const PackedStamp TouchStamp = 0x18C17400;  // 1 June 1992, 14:32:00
const PackedStamp OldStamp = 0x2A215000;  // 1 January 2001, 10:00:00

// Each test works in separate child runs: OldFile prepares the files, Touch acts on them, and only
// what is on the temporary drive carries over from one to the next.
class TouchTest : public TempDriveTest {
protected:
    // Touches each name in C:\WORK\, shows how many of them counted, and then every
    // name's stamp as the DOS layer sees it ("-" for a file that is not there).
    ChildResult Touch(bool log, const std::vector<std::string>& names)
    {
        // The count and the stamps are written to the console because the tests compare the
        // child's output lines in ChildResult.
        return RunInChild(TouchDesc, "WORK", 0x100, [&] {
            // TouchFile is passed only a directory, a name and an empty entry, so the log switch
            // and the new stamp have to be set here before the loop.
            ThisRun.Settings.LogOnly = log;
            Restamp.NewStamp = TouchStamp;
            int32_t counted = 0;
            for (const std::string& name : names)
                counted += TouchFile(View("C:\\WORK\\"), StrView{name.data(), uint8_t(name.size())}, {});
            Write("COUNTED ");
            WriteLn(View(LongStr(counted)));
            // Stamps are read in a second loop, after every touch, so the action's own lines come
            // first in the expected output.
            for (const std::string& name : names) {
                std::string path = "C:\\WORK\\" + name;
                DirEntry entry;
                uint16_t found = DosFindFirst(StrView{path.data(), uint8_t(path.size())}, AttrAny, entry);
                Write("STAMP ");
                Write(StrView{name.data(), uint8_t(name.size())});
                Write(" ");
                // High word, then low word, with nothing between them: 18C1 and 7400 read as
                // 18C17400. A missing file gets no high word, only the dash.
                if (found == DosOk)
                    Write(View(HexWord(uint16_t(entry.Time >> 16))));
                WriteLn(found == DosOk ? View(HexWord(uint16_t(entry.Time))) : View("-"));
            }
        });
    }

    // A file with the old stamp, set through the DOS layer's own idea of local time.
    void OldFile(const std::string& name, const std::string& content, bool readOnly = false)
    {
        File("WORK/" + name, content);
        RunInChild(TouchDesc, "WORK", 0x100, [&] {
            std::string path = "C:\\WORK\\" + name;
            DosHandle handle;
            if (DosOpenReadWrite(StrView{path.data(), uint8_t(path.size())}, handle) == 0) {
                DosSetFileTime(handle, OldStamp);
                DosClose(handle);
            }
        });
        // Write permission goes last, because the stamp is set through a read/write open that a
        // read-only file would refuse.
        if (readOnly)
            chmod((Drive / "WORK" / name).c_str(), 0444);
    }

    std::string Content(const std::string& name)
    {
        // Binary mode keeps CR LF as it stands, so a changed line ending would show in the
        // comparison.
        std::ifstream in(Drive / "WORK" / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(TouchTest, ChangesOnlyTheStampAndSaysSoWithThePaddedName)
{
    OldFile("A.TXT", "hello\r\n");
    OldFile("LONGNAME.DOC", "x");
    ChildResult r = Touch(false, {"A.TXT", "LONGNAME.DOC"});
    EXPECT_EQ(r.Exit, 0);
    // The name is padded to 12 characters, the length of a full 8.3 name: A.TXT gets seven blanks,
    // LONGNAME.DOC none.
    EXPECT_EQ(r.Out, (Lines{
                         "TOUCHED: C:\\WORK\\A.TXT       ",
                         "TOUCHED: C:\\WORK\\LONGNAME.DOC",
                         "COUNTED 2",
                         "STAMP A.TXT 18C17400",
                         "STAMP LONGNAME.DOC 18C17400",
                     }));
    EXPECT_EQ(Content("A.TXT"), "hello\r\n");
    EXPECT_EQ(Content("LONGNAME.DOC"), "x");
}

TEST_F(TouchTest, AFileThatCannotBeOpenedIsSkippedWithoutALineAndNotCounted)
{
    OldFile("RO.TXT", "ro", true);
    OldFile("B.TXT", "b");
    // The file that can be touched comes last, which shows that neither a read-only nor a missing
    // file before it ends the run.
    ChildResult r = Touch(false, {"RO.TXT", "GONE.TXT", "B.TXT"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "TOUCHED: C:\\WORK\\B.TXT       ",
                         "COUNTED 1",
                         "STAMP RO.TXT 2A215000",
                         "STAMP GONE.TXT -",
                         "STAMP B.TXT 18C17400",
                     }));
    EXPECT_EQ(Content("RO.TXT"), "ro");
}

TEST_F(TouchTest, LogOnlyNamesAndCountsTheFileUnpaddedAndChangesNothing)
{
    OldFile("A.TXT", "a");
    ChildResult r = Touch(true, {"A.TXT"});
    EXPECT_EQ(r.Exit, 0);
    // The count is 1 although the old stamp stands: a logged file counts like a touched one.
    EXPECT_EQ(r.Out, (Lines{"TO TOUCH: C:\\WORK\\A.TXT", "COUNTED 1", "STAMP A.TXT 2A215000"}));
}

}  // namespace
