#include "walk.h"

#include "console.h"
#include "dos.h"
#include "heap.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"

namespace {

// DirQueue node on the far heap, 5 bytes plus the path:
//   +0 link to the next node (4 bytes, NoNode for the last), +4 length, +5 characters.
// A path is kept whole (up to 255 characters): cutting it could name another directory.
constexpr uint16_t LinkOffset = 0;
constexpr uint16_t LenOffset = 4;
constexpr uint16_t PathOffset = 5;
constexpr FarAddr NoNode = NoBlock;

// The queue of one walk: WalkDrive starts it empty.
FarAddr QueueHead = NoNode;
FarAddr QueueTail = NoNode;

// The one entry and search state of the whole walk: searches never nest, and each
// search fills it afresh.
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

// The one name the program never acts on, wherever it lies (a program may have none).
bool IsExcluded(const ShortStr<12>& name)
{
    const char* excluded = Program->ExcludedName;
    return excluded != nullptr && Equal(View(name), View(excluded));
}

bool WantsSubdirs()
{
    return Program->Subdirs == SubdirRule::Always || ThisRun.Settings.WholeDrive;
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

// "<prefix>Passed over <part><dir><name>, <reason>!" for a directory or an entry the
// walk cannot look into. The path is written in pieces, so that one too long for a text
// is still named whole.
constexpr uint16_t TooLong = DosOk;  // no DOS status: the path does not fit
void PassOver(const char* part, StrView dir, StrView name, uint16_t status)
{
    ++ThisRun.PassedOver;
    Write(Program->MessagePrefix);
    Write("Passed over ");
    Write(part);
    Write(dir);
    Write(name);
    if (status == TooLong) {
        Write(", path too long");
    } else if (status == AccessDenied) {
        Write(", access denied");
    } else if (status == PathNotFound) {
        Write(", path not found");
    } else {
        Write(", DOS error ");
        Write(View(LongStr(status)));
    }
    WriteLn("!");
}

void ProcessDir(StrView dir)
{
    Write("PROCESSING: ");
    WriteLn(dir);

    // The directory with its trailing "\", and "*.*" behind it: a longer pattern than
    // the back-end takes is never handed on, since cut short it would search some
    // other directory.
    bool ended = dir.Len > 0 && dir.Text[dir.Len - 1] == '\\';
    if (dir.Len + (ended ? 0 : 1) + 3 > DosSearchMax) {
        PassOver("", dir, View(""), TooLong);
        return;
    }
    Str base;
    Assign(base, dir);
    if (!ended)
        Append(base, '\\');
    Str pattern = base;
    Append(pattern, "*.*");

    // base + the entry's name: the file's path or the subdirectory's. Only the name is
    // replaced per entry, rather than copying the whole text again.
    Str item = base;
    // Where the filter reads only names, an entry's details are fetched only for the
    // files it selects; a file gone since its directory was read is then passed over,
    // as the search would have.
    FindFields fields = Program->FilterByName ? FindFields::NameFirst : FindFields::All;
    uint16_t status = DosFindFirst(View(pattern), AttrDirectory, Entry, fields);
    // Only a root (the one text that ends with "\") can have no entries at all: its
    // search finds none, and it is empty. Every other directory holds "." and "..".
    if (status == FileNotFound && ended)
        status = NoMoreFiles;
    const char* unseen = "";  // what a failing search leaves unseen: all, or the rest
    for (; status == DosOk; status = DosFindNext(Entry)) {
        // "." and ".." are no part of what the directory holds.
        if (!IsDotEntry(Entry.Name))
            unseen = "the rest of ";
        bool isDir = (Entry.Attr & AttrDirectory) != 0;
        if (isDir && (IsDotEntry(Entry.Name) || !WantsSubdirs()))
            continue;
        if (base.Len + Entry.Name.Len > sizeof item.Text) {
            PassOver("", View(base), View(Entry.Name), TooLong);
            continue;
        }
        item.Len = base.Len;
        Append(item, View(Entry.Name));
        if (!isDir) {
            bool selected = Program->FileFilter(View(item), Entry) &&
                            !IsExcluded(Entry.Name) && DosFindDetails(Entry);
            if (selected && Program->FileAction(View(base), View(Entry.Name), Entry))
                ++ThisRun.FileCount;
        } else {
            Write("<<< DIR >>>  ");
            WriteLn(View(item));
            QueueDir(View(item));
        }
    }
    // Any end but the last entry's: what the search had still to give is not seen.
    if (status != NoMoreFiles)
        PassOver(unseen, dir, View(""), status);
}

}  // namespace

void WalkDrive()
{
    if (!ThisRun.Settings.WholeDrive) {
        ShortStr<DosDirMax> current;
        DosGetCurrentDir(current);
        ProcessDir(View(current));
        return;
    }
    QueueHead = QueueTail = NoNode;
    ProcessDir(View("\\"));
    // The link is read only after the directory is done: while the node is the tail,
    // processing its directory may append to it.
    Str path;
    for (FarAddr node = QueueHead; node != NoNode; node = NextNode(node)) {
        ReadNodePath(node, path);
        ProcessDir(View(path));
    }
}

uint8_t ReportPassedOver()
{
    if (ThisRun.PassedOver == 0)
        return 0;
    WriteMessage("Passed over ", View(LongStr(ThisRun.PassedOver)), " directories or files!");
    WriteLn();
    return ErrPassedOver;
}
