#include "touch.h"

#include "console.h"
#include "restamp.h"
#include "run.h"

namespace {

constexpr uint8_t NameColumn = 12;  // the "TOUCHED: " line pads the name to this width
constexpr char Blanks[NameColumn + 1] = "            ";

}  // namespace

bool TouchFile(StrView dir, StrView name, const DirEntry&)
{
    if (ThisRun.Settings.LogOnly) {
        Write("TO TOUCH: ");
        Write(dir);
        WriteLn(name);
        return true;
    }
    Str path;
    Assign(path, dir);
    Append(path, name);
    DosHandle handle;
    if (DosOpenReadWrite(View(path), handle) != 0)
        return false;
    // A stamp that was not set is no file touched: closed, skipped like a failed open.
    bool stamped = DosSetFileTime(handle, Restamp.NewStamp) == 0;
    if (DosClose(handle) != 0 || !stamped)
        return false;
    Write("TOUCHED: ");
    Write(dir);
    Write(name);
    if (name.Len < NameColumn)
        Write(StrView{Blanks, uint8_t(NameColumn - name.Len)});
    WriteLn();
    return true;
}
