#include "vectors.h"

#include <gtest/gtest.h>

#include "breaks.h"
#include "dos.h"

namespace {

int Breaks = 0;
void OnBreak() { ++Breaks; }

// A Ctrl-C noted by the console's thread is taken at the run's next DOS call, once;
// none before the handler is set, none after the run gave it back.
TEST(Vectors, ABreakIsTakenAtTheNextDosCall)
{
    Breaks = 0;
    NoteConsoleEvent(CTRL_C_EVENT);  // before the run takes the vectors: forgotten
    DosTakeVectors(OnBreak);
    EXPECT_FALSE(DosIsCharDevice(200));
    EXPECT_EQ(Breaks, 0);
    NoteConsoleEvent(CTRL_BREAK_EVENT);
    EXPECT_EQ(Breaks, 0);  // noted only
    EXPECT_EQ(DosWrite(200, "x", 1), InvalidHandle);
    EXPECT_EQ(Breaks, 1);
    EXPECT_EQ(DosClose(200), InvalidHandle);
    EXPECT_EQ(Breaks, 1);
    NoteConsoleEvent(CTRL_C_EVENT);
    DosRestoreVectors();
    EXPECT_EQ(DosClose(200), InvalidHandle);
    EXPECT_EQ(Breaks, 1);
}

} // namespace
