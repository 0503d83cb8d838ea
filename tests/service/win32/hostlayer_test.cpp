// The calls the host layer asks of the Windows back-end (backend.h).
#include "backend.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "execrules.h"
#include "fixture.h"
#include "hostdir.h"
#include "hostpath.h"
#include "longpath.h"
#include "widetext.h"

namespace {

// Every drive is a directory of one tree, whose root the program drive shows; the long
// form takes the layer's paths as any other.
TEST(HostLayer, PathsInTheLayersForm)
{
    struct Case {
        const wchar_t* Win32;
        const char* Layer;
        const wchar_t* Long;
    } cases[] = {
        {L"\\\\?\\C:\\dir\\sub", "\\C:\\dir\\sub", L"\\\\?\\C:\\dir\\sub"},
        {L"C:\\dir", "\\C:\\dir", L"\\\\?\\C:\\dir"},
        {L"\\\\?\\Z:\\", "\\Z:", L"\\\\?\\Z:\\"},
        {L"\\\\?\\UNC\\server\\share\\d", "\\\\server\\share\\d", L"\\\\?\\UNC\\server\\share\\d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayerPath(c.Win32), c.Layer) << c.Layer;
        EXPECT_EQ(LongPath(WideText(c.Layer), L"D:\\x"), c.Long) << c.Layer;
    }
    EXPECT_EQ(LongPath(L"\\C:\\a\\CON", L"D:\\x"), L"\\\\?\\C:\\a\\CON");
    EXPECT_EQ(HostChild("\\C:", "x"), "\\C:\\x");
    EXPECT_EQ(HostChild("/", "C:"), "/C:");
    EXPECT_EQ(LongPath(L"/C:", L"D:\\x"), L"\\\\?\\C:\\");
    EXPECT_EQ(ShownPath("\\Z:\\tmp\\keepup.dat"), "Z:\\tmp\\keepup.dat");
    EXPECT_EQ(ShownPath("\\C:"), "C:\\");
    EXPECT_EQ(ShownPath("\\\\server\\share\\f"), "\\\\server\\share\\f");
    EXPECT_TRUE(IsDrivesRoot("/"));
    EXPECT_FALSE(IsDrivesRoot("\\C:"));
    EXPECT_EQ(HostPathListSeparator, ';');
}

// The drives are the directories of the tree's root.
TEST(HostLayer, TheRootHoldsTheDrives)
{
    HostDir* open = nullptr;
    ASSERT_EQ(OpenHostDir("/", open), 0);
    std::vector<std::string> names;
    std::vector<HostKind> kinds;
    ASSERT_TRUE(ReadHostDir(*open, names, kinds));
    CloseHostDir(open);
    EXPECT_NE(std::find(names.begin(), names.end(), "C:"), names.end());
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HostKind::Directory), static_cast<long>(kinds.size()));
    // Each can be read, though Wine shows its drives as reparse points (links to Linux
    // directories).
    for (const std::string& drive : names) {
        wchar_t root[] = {static_cast<wchar_t>(drive[0]), L':', L'\\', 0};
        if (GetDriveTypeW(root) != DRIVE_FIXED)
            continue;
        ASSERT_EQ(OpenHostDir(HostChild("/", drive), open), 0) << drive;
        CloseHostDir(open);
    }
    EXPECT_EQ(HostKindOf("/"), HostKind::Directory);
    EXPECT_EQ(HostKindOf("\\C:"), HostKind::Directory);
}

// The real path of a directory in the plain form, whatever form it was given in; the
// working directory and the program's own directory alike.
TEST(HostLayer, RealDirectories)
{
    TempDir dir;
    std::string plain = LayerPath(LongPath(dir.Path()));
    ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteHostFile(dir.Path() + L"\\file", "x"));
    std::string real, why;
    for (std::string given : {plain, plain + "\\sub\\..", plain + "/./", HostText(LongPath(dir.Path())),
                              HostText(dir.Path())}) {
        ASSERT_TRUE(RealHostDir(given, real, why)) << given << ": " << why;
        EXPECT_EQ(real, plain) << given;
    }
    EXPECT_FALSE(RealHostDir(plain + "\\file", real, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(RealHostDir(plain + "\\gone", real, why));
    wchar_t was[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, was);
    ASSERT_TRUE(SetCurrentDirectoryW((dir.Path() + L"\\sub").c_str()));
    EXPECT_TRUE(HostWorkingDir(real, why));
    SetCurrentDirectoryW(was);
    EXPECT_EQ(real, plain + "\\sub");
    wchar_t self[MAX_PATH];
    std::wstring own(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    EXPECT_EQ(OwnProgramDir(), LayerPath(own.substr(0, own.rfind(L'\\'))));
}

// One read gives every entry but "." and "..", in byte order of the host names (code
// point order, as on Linux), with its kind; CON and NUL are files like any other.
TEST(HostLayer, DirectoriesReadInByteOrder)
{
    TempDir dir;
    for (const char* name : {"b", "CON", "caf\xc3\xa9", "A", "NUL.txt"})
        ASSERT_TRUE(WriteHostFile(dir.Path() + L"\\" + WideText(name, strlen(name)), "x")) << name;
    ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"\\sub").c_str(), nullptr));
    HostDir* open = nullptr;
    ASSERT_EQ(OpenHostDir(HostText(dir.Path()), open), 0);
    std::vector<std::string> names;
    std::vector<HostKind> kinds;
    ASSERT_TRUE(ReadHostDir(*open, names, kinds));
    CloseHostDir(open);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "CON", "NUL.txt", "b", "caf\xc3\xa9", "sub"}));
    EXPECT_EQ(kinds, (std::vector<HostKind>{HostKind::File, HostKind::File, HostKind::File, HostKind::File,
                                            HostKind::File, HostKind::Directory}));
    EXPECT_EQ(HostKindOf(HostText(dir.Path()) + "\\sub"), HostKind::Directory);
    EXPECT_EQ(HostKindOf(HostText(dir.Path()) + "\\CON"), HostKind::File);
    EXPECT_EQ(HostKindOf(HostText(dir.Path()) + "\\gone"), HostKind::Unknown);
    EXPECT_EQ(OpenHostDir(HostText(dir.Path()) + "\\gone", open), PathNotFound);
    EXPECT_EQ(OpenHostDir(HostText(dir.Path()) + "\\b", open), PathNotFound);
}

// Names are looked up without regard to case, as Windows reads them; an empty value is set.
TEST(HostLayer, Environment)
{
    SetEnvironmentVariableW(L"Win32_Test_Var", L"caf\u00e9");
    SetEnvironmentVariableW(L"WIN32_TEST_EMPTY", L"");
    std::string value = "old";
    EXPECT_TRUE(HostEnv("WIN32_TEST_VAR", value));
    EXPECT_EQ(value, "caf\xc3\xa9");
    EXPECT_TRUE(HostEnv("WIN32_TEST_EMPTY", value));
    EXPECT_EQ(value, "");
    SetEnvironmentVariableW(L"Win32_Test_Var", nullptr);
    EXPECT_FALSE(HostEnv("WIN32_TEST_VAR", value));
    SetEnvironmentVariableW(L"WIN32_TEST_EMPTY", nullptr);
}

// The record of the programs run (DOSEXECLOG) is LF lines, as on Linux, whatever mode
// the C runtime opens its files in by default (text, in a program that never set it).
TEST(HostLayer, TheRecordOfRunsIsLfLines)
{
    TempDir dir;
    std::wstring log = dir.Path() + L"\\exec.log";
    SetEnvironmentVariableW(L"DOSEXECLOG", log.c_str());
    int mode = _fmode;
    _fmode = _O_TEXT;
    const char* tails[] = {" BACKUP @KEEPUP.DAT", " -a X.ZIP"};
    for (const char* t : tails)
        RecordRun(StrView{t, static_cast<uint8_t>(strlen(t))});
    _fmode = mode;
    SetEnvironmentVariableW(L"DOSEXECLOG", nullptr);
    std::string text = ReadHostFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

// Pages are reserved without memory, usable once asked for, and zero again once given back.
TEST(HostLayer, PagesReservedUsedAndGivenBack)
{
    uint32_t bytes = 0xFFFFF000;
    unsigned char* at = static_cast<unsigned char*>(ReservePages(bytes));
    ASSERT_NE(at, nullptr);
    EXPECT_GE(bytes, 1u << 20);
    ASSERT_TRUE(UsePages(at + 65536, 8192));
    at[65536] = 1;
    at[65536 + 8191] = 2;
    DropPages(at + 65536, 8192);
    ASSERT_TRUE(UsePages(at + 65536, 4096));
    EXPECT_EQ(at[65536], 0);
    MEMORY_BASIC_INFORMATION info;
    ASSERT_NE(VirtualQuery(at + 65536 + 4096, &info, sizeof info), 0u);
    EXPECT_NE(info.State, static_cast<DWORD>(MEM_COMMIT));  // the page not asked for again
    VirtualFree(at, 0, MEM_RELEASE);
}

} // namespace
