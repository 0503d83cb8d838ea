// Running another program (4B00h).
#include "dos.h"
#include "int21.h"

namespace {

// The parameter block of 4B00h; far pointers as offset, segment.
struct [[gnu::packed]] ExecBlock {
    uint16_t Environment;      // 0: the child gets a copy of this program's
    uint16_t TailOffset, TailSegment;
    uint16_t Fcb1Offset, Fcb1Segment;
    uint16_t Fcb2Offset, Fcb2Segment;
};

// DOS copies the two file control blocks into the child's prefix; the child gets
// blank ones (drive 0, blank name), as no program of ours relies on them.
struct Fcb {
    uint8_t Drive;
    char Name[11];
    uint8_t Rest[25];
};
constexpr Fcb BlankFcb = {0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {}};

// What 4Dh tells once after a run: AH how the child ended, AL its exit code. Only a
// child that ended itself gave a code; for the others AL means nothing. A way that DOS
// does not name counts as an end from outside, never as success.
ChildExit ChildExitOfRun()
{
    DosRegs r = Regs(0x4D00);
    DosCall(&r);
    uint8_t how = uint8_t(r.eax >> 8);
    ChildEnd end = how <= uint8_t(ChildEnd::Resident) ? ChildEnd(how) : ChildEnd::Critical;
    bool own = end == ChildEnd::Normal || end == ChildEnd::Resident;
    return {end, own ? uint8_t(r.eax) : uint8_t(0)};
}

}  // namespace

uint16_t DosExec(StrView path, StrView tail, ChildExit& ended)
{
    if (path.Len > DosPathMax)
        return PathNotFound;
    if (tail.Len > DosTailMax)
        return InvalidData;
    AsciiPath p = MakePath(path);
    // Length byte, the text and a carriage return.
    char line[1 + DosTailMax + 1];
    line[0] = char(tail.Len);
    for (uint8_t i = 0; i < tail.Len; ++i)
        line[1 + i] = tail.Text[i];
    line[1 + tail.Len] = '\r';

    uint16_t segment = OwnSegment();
    ExecBlock block = {0,
                       uint16_t(Near(line)), segment,
                       uint16_t(Near(&BlankFcb)), segment,
                       uint16_t(Near(&BlankFcb)), segment};
    LendVectors();
    uint16_t status = DosExecCall(p.Text, &block);
    ReclaimVectors();
    if (status == 0)
        ended = ChildExitOfRun();
    return status;
}
