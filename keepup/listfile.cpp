#include "listfile.h"

#include "errors.h"
#include "textfile.h"

namespace {

TextFile List = {};

}  // namespace

void CreateListFile() { CheckIoStatus(TextCreate(List, View(ListFileName))); }

void CloseListFile() { CheckIoStatus(TextClose(List)); }

void ListFile(StrView dir, StrView name)
{
    TextWrite(List, dir);
    TextWrite(List, name);
    TextWriteLn(List);
    CheckIoStatus(List.Status);
}
