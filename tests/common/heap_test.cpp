// The far heap over the host's simulated memory: its size from the load block, bump
// allocation, a lowered limit, and memory past the top of conventional memory.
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

// The end of the program's memory block (linear), where HeapInit puts the heap's limit.
FarAddr BlockEnd()
{
    uint16_t psp = DosGetPsp();
    return (FarAddr(psp) + DosBlockSize(psp)) * 16;
}

// The bytes from the next block to limit.
unsigned long Free(FarAddr limit)
{
    FarAddr next = HeapAlloc(0);
    return next != NoBlock && limit > next ? limit - next : 0;
}

// Takes every byte up to limit.
void TakeRest(FarAddr limit)
{
    for (unsigned long rest; (rest = Free(limit)) != 0;)
        HeapAlloc(uint16_t(rest > 0xFFFF ? 0xFFFF : rest));
}

TEST(Heap, TheLoadBlockAboveTheProgramIsTheHeap)
{
    Lines out = HeapRun(0x1000, [] {
        Say("limit", BlockEnd() - FarAddr(DosHeapOrg()) * 16);
        FarAddr first = HeapAlloc(10);
        FarAddr second = HeapAlloc(5);
        Say("first", first - FarAddr(DosHeapOrg()) * 16);
        Say("second", second - first);
        Say("left", Free(BlockEnd()));

        // The blocks are the program's memory: what is written there reads back.
        DosFarWrite(second, "abcde", 5);
        char back[6] = {};
        DosFarRead(second, back, 5);
        Say("same", strcmp(back, "abcde") == 0);

        // The block ends below the top of conventional memory: nothing more is had.
        Say("last", HeapAlloc(65521) != NoBlock);
        Say("full", HeapAlloc(1) == NoBlock);
        SetHeapLimit(FarAddr(DosHeapOrg()) * 16);
        Say("below", HeapAlloc(0) == NoBlock);  // the pointer lies above the limit
    });
    EXPECT_EQ(out, (Lines{"limit 65536", "first 0", "second 10", "left 65521", "same 1",
                          "last 1", "full 1", "below 1"}));
}

TEST(Heap, NoHeapAskedForAtLoadMeansNoneFree)
{
    Lines out = HeapRun(0, [] {
        Say("limit", BlockEnd() - FarAddr(DosHeapOrg()) * 16);
        Say("none", HeapAlloc(1) == NoBlock);
    });
    EXPECT_EQ(out, (Lines{"limit 0", "none 1"}));
}

// A heap that reaches the top of conventional memory goes on past it where the back-end
// has more (the host with DOSMEMORY unset), past the real-mode megabyte too; on a
// machine of DOSMEMORY's size, or with the limit held below the block's end, it ends
// there.
TEST(Heap, PastTheTopOfConventionalMemoryWhereThereIsMore)
{
    struct Case {
        const char* memory;  // DOSMEMORY, nullptr for unset
        bool lowered;        // the limit one paragraph below the block's end
        bool more;
    } const cases[] = {
        {nullptr, false, true},
        {nullptr, true, false},
        {"640", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.memory ? c.memory : "unset") + (c.lowered ? " lowered" : ""));
        ChildSetup setup;
        setup.HeapParagraphs = 0xA000;
        if (c.memory != nullptr)
            setup.Env.push_back({"DOSMEMORY", c.memory});
        bool lowered = c.lowered;
        ChildResult r = RunInChild(setup, [lowered] {
            HeapInit();
            FarAddr limit = BlockEnd();
            Say("limit", limit);
            if (lowered)
                SetHeapLimit(limit -= 16);
            TakeRest(limit);
            // 2 MB in blocks of 60,000 bytes, each marked where it begins and ends.
            unsigned long blocks = 0;
            FarAddr block = NoBlock;
            for (; blocks < 35 && (block = HeapAlloc(60000)) != NoBlock; ++blocks) {
                DosFarWrite(block, &block, sizeof block);
                DosFarWrite(block + 60000 - sizeof block, &block, sizeof block);
            }
            Say("blocks", blocks);
            if (blocks == 0)
                return;
            FarAddr first = 0xA0000, back = 0;
            DosFarRead(first, &back, sizeof back);
            Say("first", back == first);
            Say("past", block + 60000 > 0x100000 + 0x100000);
            DosFarRead(block + 60000 - sizeof back, &back, sizeof back);
            Say("last", back == block);
        });
        EXPECT_EQ(r.Exit, 0) << r.Err;
        if (c.more)
            EXPECT_EQ(r.Out, (Lines{"limit 655360", "blocks 35", "first 1", "past 1", "last 1"}));
        else
            EXPECT_EQ(r.Out, (Lines{"limit 655360", "blocks 0"}));
    }
}

}  // namespace
