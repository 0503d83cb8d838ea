#include "listfile.h"

#include "errors.h"
#include "textfile.h"

namespace {

TextFile List = {};

// Only a list file this run made is ever erased: a KEEPUP.DAT that could not be created
// (read-only, a host user's own) is not ours.
enum class ListState : uint8_t {
    None,    // not made by this run, or gone
    Open,    // made, its handle open
    Closed,  // made and closed
    Kept,    // left for a rerun of PKZIP
};
ListState State = ListState::None;

}  // namespace

void CreateListFile()
{
    uint16_t status = TextCreate(List, View(ListFileName));
    if (status == 0)
        State = ListState::Open;
    CheckIoStatus(status);
}

void CloseListFile()
{
    uint16_t status = TextClose(List);
    State = ListState::Closed;
    CheckIoStatus(status);
}

void ListFile(StrView dir, StrView name)
{
    TextWrite(List, dir);
    TextWrite(List, name);
    TextWriteLn(List);
    CheckIoStatus(List.Status);
}

void KeepListFile() { State = ListState::Kept; }

void EraseListFile()
{
    uint16_t status = DosErase(View(ListFileName));
    State = ListState::None;
    CheckIoStatus(status);
}

// Each step is marked done only once its DOS call has returned, and a Ctrl-C is taken
// at the start of a call, before the call acts: a run again after a break redoes at most
// the step that was cut short, and never closes a handle twice. What is still buffered
// is not written: the file goes.
void DropListFile()
{
    if (State == ListState::Open) {
        DosClose(List.Handle);
        State = ListState::Closed;
    }
    if (State == ListState::Closed) {
        DosErase(View(ListFileName));
        State = ListState::None;
    }
}
