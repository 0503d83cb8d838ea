#include "fake_dos.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "text.h"

namespace {

// The simulated conventional memory: 64 KB, enough for the queue of an empty drive.
//   0010h  program prefix; its image is nominal (the program's data lives on the host)
//   0020h  DosHeapOrg(): the heap, up to the end of the block
constexpr uint16_t TopParagraph = 0x1000;
constexpr uint16_t PspSegment = 0x0010;
constexpr uint16_t HeapOrgSegment = 0x0020;
constexpr DosHandle FirstFileHandle = 5;

unsigned char Arena[TopParagraph * 16];
uint16_t BlockParagraphs = 0;

FakeSetup Setup;
FakeResult Result;
std::map<DosHandle, std::string> Open;  // handle -> path
DosHandle NextHandle = FirstFileHandle;
jmp_buf ExitJump;
int ExitCode = 0;
void (*OnBreak)() = nullptr;
uint32_t Calls = 0;

// Each search is the list of the entries it finds, made at its first call; an entry's
// search state holds the search's number and how far it has gone.
struct Search {
    std::vector<FakeEntry> Found;
    uint16_t End;  // the status after the last entry
};
std::vector<Search> Searches;
struct SearchState {
    uint16_t Index;
    uint16_t Next;
};
static_assert(sizeof(SearchState) <= sizeof(DirEntry::Search), "the search state fits");

[[noreturn]] void Fault(const char* what)
{
    fprintf(stderr, "fake DOS: %s\n", what);
    __builtin_trap();
}

uint32_t Linear(uint16_t paragraph) { return uint32_t(paragraph) * 16; }

// Every DOS call but the memory copies and the vector handling counts; the one the
// input names sees the Ctrl-C on entry, before it does anything, as DOS reports it.
void Call()
{
    if (++Calls != Setup.BreakAt || OnBreak == nullptr)
        return;
    Result.Broke = true;
    OnBreak();
    Fault("the Ctrl-C handler returned");
}

void SetBlock(uint16_t paragraphs) { BlockParagraphs = paragraphs; }

void CheckOwned(FarAddr at, uint16_t count)
{
    if (at < Linear(PspSegment) || at + count > Linear(PspSegment + BlockParagraphs))
        Fault("far access outside the program's memory block");
}

std::string Text(StrView v) { return std::string(v.Text, v.Len); }

// A host text as the core sees it: at most 255 characters.
StrView Cut(const std::string& s) { return StrView{s.data(), uint8_t(s.size() < 255 ? s.size() : 255)}; }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = UpCase(c);
    return s;
}

void WriteStdout(const char* data, uint16_t count, uint16_t& status)
{
    uint32_t stored = uint32_t(Result.Stdout.size());
    uint32_t room = Setup.StdoutRoom > stored ? Setup.StdoutRoom - stored : 0;
    if (count <= room) {
        Result.Stdout.append(data, count);
        return;
    }
    Result.Stdout.append(data, room);
    Result.AfterFailure.append(data + room, count - room);
    status = ShortWrite;
}

// A path from the root without the drive, upper case; a relative one joined to the
// current directory.
std::string FromRoot(std::string path)
{
    path = Upper(path);
    if (path.size() >= 2 && path[1] == ':')
        path.erase(0, 2);
    if (path.empty() || path[0] != '\\') {
        std::string current = Upper(Setup.CurrentDir).substr(2);
        if (current.size() > 1)
            current += '\\';
        path = current + path;
    }
    return path;
}

// The directory part of a path, without a trailing "\" (the root: "\").
std::string Parent(const std::string& path)
{
    size_t cut = path.rfind('\\');
    return cut == 0 ? "\\" : path.substr(0, cut);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

const FakeEntry* FindEntry(const std::string& path)
{
    for (const FakeEntry& e : Setup.Tree)
        if (e.Path == path)
            return &e;
    return nullptr;
}

// Hidden, system and directory entries only when asked for, as DOS finds them.
bool Wanted(const FakeEntry& e, uint8_t attributes)
{
    return (e.Attr & (AttrHidden | AttrSystem | AttrDirectory) & ~attributes) == 0;
}

uint16_t Give(DirEntry& entry)
{
    SearchState state;
    memcpy(&state, entry.Search, sizeof state);
    const Search& search = Searches.at(state.Index);
    if (state.Next >= search.Found.size())
        return search.End;
    const FakeEntry& e = search.Found[state.Next++];
    memcpy(entry.Search, &state, sizeof state);
    entry.Attr = e.Attr;
    entry.Time = e.Time;
    entry.Size = e.Size;
    Assign(entry.Name, Cut(NameOf(e.Path)));
    return DosOk;
}

}  // namespace

void FakeStart(const FakeSetup& setup, const LoadRequest& load)
{
    Setup = setup;
    if (Setup.Tail.size() > DosTailMax)
        Setup.Tail.resize(DosTailMax);
    Result = FakeResult{};
    Open.clear();
    NextHandle = FirstFileHandle;
    OnBreak = nullptr;
    Calls = 0;
    Searches.clear();
    memset(Arena, 0, sizeof Arena);
    uint16_t heap = TopParagraph - HeapOrgSegment;
    if (load.HeapParagraphs < heap)
        heap = load.HeapParagraphs;
    SetBlock(uint16_t(HeapOrgSegment - PspSegment + heap));
}

void FakeBreakNext() { Setup.BreakAt = Calls + 1; }

void FakeFailStdoutNow() { Setup.StdoutRoom = uint32_t(Result.Stdout.size()); }

FakeResult FakeRun(const FakeSetup& setup, const LoadRequest& load, void (*entry)())
{
    return FakeRunBody(setup, load, [entry] {
        entry();
        Fault("the program entry returned");
    });
}

FakeResult FakeRunBody(const FakeSetup& setup, const LoadRequest& load,
                       const std::function<void()>& body)
{
    FakeStart(setup, load);
    if (setjmp(ExitJump) == 0) {
        body();
        DosExit(0);
    }
    Result.Exit = ExitCode;
    Result.OpenHandles = int(Open.size());
    return Result;
}

extern const uint8_t DosSearchMax = DosPathMax;

// "*.*" finds every entry of its directory, any other name only itself.
uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry, FindFields)
{
    Call();
    std::string path = FromRoot(Text(pattern));
    std::string dir = Parent(path), name = NameOf(path);
    Search search{{}, NoMoreFiles};
    const FakeEntry* self = FindEntry(dir);
    if (self != nullptr && self->SearchFails != 0)
        return self->SearchFails;
    bool all = name == "*.*";
    if (self != nullptr && all)
        for (const char* dot : {"\\.", "\\.."})
            search.Found.push_back({dir + dot, AttrDirectory, self->Time, 0, 0});
    size_t dots = search.Found.size();
    for (const FakeEntry& e : Setup.Tree)
        if (Parent(e.Path) == dir && (all || NameOf(e.Path) == name) && Wanted(e, attributes))
            search.Found.push_back(e);
    std::sort(search.Found.begin() + long(dots), search.Found.end(),
              [](const FakeEntry& a, const FakeEntry& b) { return a.Path < b.Path; });
    // An empty root has no entry at all; a directory the tree lacks is taken for an
    // empty one (the fuzzers' current directories), which ends its search at once.
    if (search.Found.empty())
        return all && dir != "\\" ? NoMoreFiles : FileNotFound;
    SearchState state{uint16_t(Searches.size()), 0};
    Searches.push_back(search);
    memcpy(entry.Search, &state, sizeof state);
    return Give(entry);
}
bool DosFindDetails(DirEntry&)
{
    return true;
}
uint16_t DosFindNext(DirEntry& entry)
{
    Call();
    return Give(entry);
}

DosDate DosGetDate()
{
    Call();
    return Setup.Date;
}

DosTime DosGetTime()
{
    Call();
    return Setup.Time;
}

void DosGetCurrentDir(ShortStr<DosDirMax>& dir)
{
    Call();
    Assign(dir, Cut(Setup.CurrentDir));
}

void DosGetEnv(StrView name, Str& value)
{
    Call();
    std::string key = Upper(Text(name)).substr(0, DosEnvNameMax);
    auto it = Setup.Env.find(key);
    Assign(value, it == Setup.Env.end() ? StrView{nullptr, 0} : Cut(it->second));
}

void DosGetCommandTail(ShortStr<DosTailMax>& tail)
{
    Call();
    Assign(tail, Cut(Setup.Tail));
}

uint16_t DosCreate(StrView path, DosHandle& handle)
{
    Call();
    std::string name = Upper(Text(path));
    Result.Files[name].clear();
    handle = NextHandle++;
    Open[handle] = name;
    return 0;
}

uint16_t DosOpenReadWrite(StrView path, DosHandle& handle)
{
    Call();
    std::string name = Upper(Text(path));
    if (Result.Files.count(name) == 0)
        return FileNotFound;
    handle = NextHandle++;
    Open[handle] = name;
    return 0;
}

uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count)
{
    Call();
    uint16_t status = 0;
    if (handle == StdOutput) {
        WriteStdout(data, count, status);
        return status;
    }
    auto it = Open.find(handle);
    if (it == Open.end())
        Fault("write to a handle that is not open");
    Result.Files[it->second].append(data, count);
    return 0;
}

uint16_t DosClose(DosHandle handle)
{
    Call();
    if (Open.erase(handle) == 0)
        Fault("close of a handle that is not open");
    return 0;
}

uint16_t DosErase(StrView path)
{
    Call();
    return Result.Files.erase(Upper(Text(path))) != 0 ? 0 : FileNotFound;
}

bool DosIsCharDevice(DosHandle handle)
{
    return handle == StdOutput && Setup.StdoutIsDevice;
}

uint16_t DosSetFileTime(DosHandle handle, PackedStamp)
{
    Call();
    return Open.count(handle) != 0 ? 0 : InvalidHandle;
}

uint16_t DosExec(StrView, StrView tail, ChildExit& ended)
{
    Call();
    if (tail.Len > DosTailMax)
        return InvalidData;
    ++Result.Execs;
    ended = {ChildEnd::Normal, 0};
    return DosOk;
}

uint16_t DosGetPsp()
{
    Call();
    return PspSegment;
}

uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    Call();
    if (segment != PspSegment)
        return InvalidBlock;
    uint16_t most = TopParagraph - PspSegment;
    if (paragraphs > most) {
        if (largest != nullptr)
            *largest = most;
        return NotEnoughMemory;
    }
    SetBlock(paragraphs);
    return 0;
}

// Not a DOS call (DOS has nothing past conventional memory), so it does not count.
FarAddr DosExtendBlock(FarAddr end, FarAddr) { return end; }

uint16_t DosBlockSize(uint16_t segment) { return segment == PspSegment ? BlockParagraphs : 0; }
uint16_t BiosMemorySize() { return TopParagraph / 64; }
uint16_t DosHeapOrg() { return HeapOrgSegment; }

void DosFarRead(FarAddr from, void* to, uint16_t count)
{
    CheckOwned(from, count);
    memcpy(to, Arena + from, count);
}

void DosFarWrite(FarAddr to, const void* from, uint16_t count)
{
    CheckOwned(to, count);
    memcpy(Arena + to, from, count);
}

void DosTakeVectors(void (*onBreak)()) { OnBreak = onBreak; }
void DosRestoreVectors() {}
void DosSetOutputFlush(void (*)()) {}

uint32_t DosCodeLocation(const void* address) { return uint32_t(uintptr_t(address)); }

[[noreturn]] void DosExit(uint8_t code)
{
    ExitCode = code;
    longjmp(ExitJump, 1);
}
