// The far heap over the host's simulated conventional memory: its size from the load
// block, bump allocation, a lowered limit and the release of everything at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "child.h"
#include "heap.h"

namespace {

// Runs body in a child loaded with the given heap; its report comes back on standard output.
Lines HeapRun(uint16_t heapParagraphs, void (*body)())
{
    ChildSetup setup;
    setup.HeapParagraphs = heapParagraphs;
    ChildResult r = RunInChild(setup, [body] {
        HeapInit();
        body();
    });
    EXPECT_EQ(r.Exit, 0) << r.Err;
    return r.Out;
}

void Say(const char* name, unsigned long value)
{
    char line[64];
    int n = snprintf(line, sizeof line, "%s %lu\r\n", name, value);
    if (::write(1, line, size_t(n)) != n)
        _exit(97);
}

TEST(Heap, TheLoadBlockAboveTheProgramIsTheHeap)
{
    Lines out = HeapRun(0x1000, [] {
        Say("limit", HeapLimit() - DosHeapOrg());
        Say("avail", MaxAvail());
        FarAddr first = HeapAlloc(10);
        FarAddr second = HeapAlloc(5);
        Say("first", first - FarAddr(DosHeapOrg()) * 16);
        Say("second", second - first);
        Say("left", MaxAvail());

        // The blocks are the program's memory: what is written there reads back.
        DosFarWrite(second, "abcde", 5);
        char back[6] = {};
        DosFarRead(second, back, 5);
        Say("same", strcmp(back, "abcde") == 0);

        SetHeapLimit(uint16_t(HeapLimit() - 1));
        Say("lowered", MaxAvail());
        SetHeapLimit(DosHeapOrg());
        Say("below", MaxAvail());  // the pointer lies above the limit: nothing is free
    });
    EXPECT_EQ(out, (Lines{"limit 4096", "avail 65536", "first 0", "second 10", "left 65521",
                          "same 1", "lowered 65505", "below 0"}));
}

TEST(Heap, NoHeapAskedForAtLoadMeansNoneFree)
{
    Lines out = HeapRun(0, [] {
        Say("limit", HeapLimit() - DosHeapOrg());
        Say("avail", MaxAvail());
    });
    EXPECT_EQ(out, (Lines{"limit 0", "avail 0"}));
}

}  // namespace
