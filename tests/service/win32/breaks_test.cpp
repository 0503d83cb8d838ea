/*
 * Drives the break state by calling NoteConsoleEvent directly, so no real console signal is
 * needed. The state outlives a single call, which is why both tests begin with WatchBreaks.
 */
#include "breaks.h"

#include <gtest/gtest.h>

namespace {

TEST(Breaks, ConsoleEventsAreNotedOnceEach)
{
    struct Case {
        DWORD Event;
        bool Held;     // a child program runs
        bool Handled;
        bool Noted;
    } cases[] = {
        {CTRL_C_EVENT, false, true, true},
        {CTRL_BREAK_EVENT, false, true, true},
        {CTRL_CLOSE_EVENT, false, true, true},
        {CTRL_LOGOFF_EVENT, false, true, true},
        {CTRL_SHUTDOWN_EVENT, false, true, true},
        {CTRL_C_EVENT, true, true, false},       // the child's, which ends by it
        {CTRL_BREAK_EVENT, true, true, false},
        {CTRL_CLOSE_EVENT, true, true, true},
        {7, false, false, false},                // not an event of ours
    };
    for (const Case& c : cases) {
        WatchBreaks();
        if (c.Held)
            HoldBreaks();
        // Handled and noted are separate answers: a held Ctrl+C returns true here yet leaves
        // nothing for TakeBreak.
        EXPECT_EQ(NoteConsoleEvent(c.Event), c.Handled) << c.Event;
        EXPECT_EQ(TakeBreak(), c.Noted) << c.Event << (c.Held ? " held" : "");
        // The first TakeBreak used the note up.
        EXPECT_FALSE(TakeBreak()) << c.Event;
        // Ends the hold, so it does not reach the next row.
        HeedBreaks();
    }
}

TEST(Breaks, ABreakDuringAChildIsHeededAgainAfterIt)
{
    WatchBreaks();
    HoldBreaks();
    NoteConsoleEvent(CTRL_C_EVENT);
    HeedBreaks();
    EXPECT_FALSE(TakeBreak());
    NoteConsoleEvent(CTRL_C_EVENT);
    EXPECT_TRUE(TakeBreak());
}

} // namespace
