#include "walk.h"

#include "console.h"
#include "dos.h"
#include "heap.h"
#include "parms.h"
#include "program.h"

int32_t FileCount = 0;

namespace {

// DirQueue node on the far heap, 5 bytes plus the path:
//   +0 link to the next node (4 bytes, NoNode for the last), +4 length, +5 characters.
// A path is kept whole (up to 255 characters): cutting it could name another directory.
constexpr uint16_t LinkOffset = 0;
constexpr uint16_t LenOffset = 4;
constexpr uint16_t PathOffset = 5;
constexpr FarAddr NoNode = NoBlock;

FarAddr QueueHead = NoNode;
FarAddr QueueTail = NoNode;

// The one entry and search state of the whole walk: searches never nest.
DirEntry Entry;


FarAddr NextNode(FarAddr node)
{
    FarAddr next = NoNode;
    DosFarRead(node + LinkOffset, &next, sizeof next);
    return next;
}

void ReadNodePath(FarAddr node, Str& path)
{
    DosFarRead(node + LenOffset, &path.Len, 1);
    DosFarRead(node + PathOffset, path.Text, path.Len);
}

bool IsDotEntry(const ShortStr<12>& name)
{
    return Equal(View(name), View(".")) || Equal(View(name), View(".."));
}

bool WantsSubdirs()
{
    return Program->Subdirs == SubdirRule::Always || Settings.WholeDrive;
}

void QueueDir(StrView path)
{
    FarAddr node = HeapAlloc(uint16_t(path.Len + PathOffset));
    if (node == NoBlock)
        RaiseError(ErrOutOfMemory, "Out of memory!");
    FarAddr none = NoNode;
    DosFarWrite(node + LinkOffset, &none, sizeof none);
    DosFarWrite(node + LenOffset, &path.Len, 1);
    DosFarWrite(node + PathOffset, path.Text, path.Len);
    if (QueueHead == NoNode)
        QueueHead = node;
    else
        DosFarWrite(QueueTail + LinkOffset, &node, sizeof node);
    QueueTail = node;
}

void ProcessDir(StrView dir)
{
    Write("PROCESSING: ");
    WriteLn(dir);

    Str base;  // the directory with its trailing "\"
    Assign(base, dir);
    if (base.Len == 0 || base.Text[base.Len - 1] != '\\')
        Append(base, '\\');
    // A longer pattern than DOS takes is never handed on: cut short it would search
    // some other directory, so such a directory is not searched.
    if (base.Len + 3 > DosPathMax)
        return;
    Str pattern = base;
    Append(pattern, "*.*");

    // base + the entry's name: the file's path or the subdirectory's. Only the name is
    // replaced per entry, rather than copying the whole text again.
    Str item = base;
    // Where the filter reads only names, an entry's details are fetched only for the
    // files it selects; a file gone since its directory was read is then passed over,
    // as the search would have.
    FindFields fields = Program->FilterByName ? FindFields::NameFirst : FindFields::All;
    for (uint16_t status = DosFindFirst(View(pattern), AttrDirectory, Entry, fields);
         status == DosOk; status = DosFindNext(Entry)) {
        item.Len = base.Len;
        Append(item, View(Entry.Name));
        if ((Entry.Attr & AttrDirectory) == 0) {
            bool selected = Program->FileFilter(View(item), Entry) &&
                            !Equal(View(Entry.Name), View(Program->ExcludedName)) &&
                            DosFindDetails(Entry);
            if (selected && Program->FileAction(View(base), View(Entry.Name), Entry))
                ++FileCount;
        } else if (!IsDotEntry(Entry.Name) && WantsSubdirs()) {
            Write("<<< DIR >>>  ");
            WriteLn(View(item));
            QueueDir(View(item));
        }
    }
}

}  // namespace

void WalkDrive()
{
    if (!Settings.WholeDrive) {
        ShortStr<DosDirMax> current;
        DosGetCurrentDir(current);
        ProcessDir(View(current));
        return;
    }
    ProcessDir(View("\\"));
    // The link is read only after the directory is done: while the node is the tail,
    // processing its directory may append to it.
    Str path;
    for (FarAddr node = QueueHead; node != NoNode; node = NextNode(node)) {
        ReadNodePath(node, path);
        ProcessDir(View(path));
    }
}
