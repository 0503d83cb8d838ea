// The per-program description: everything in which one program differs from another,
// handed once to the shared code at start-up. The shared code reads these fields and
// never asks which program it is; a program is its own folder with one of these.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// A settings-dump line beyond the four that every program prints.
struct SettingLine {
    const char* Label;   // 10 characters, "ZipName  ="
    const Str* Value;
};

enum class SubdirRule : uint8_t {
    Always,      // report and queue subdirectories in every mode
    GlobalOnly,  // only when walking the whole drive
};

// Each field names itself where a program sets it (designated initializers); a field
// a program leaves out keeps the default given here, which means "none" or "no".
struct ProgramDesc {
    // Console texts.
    const char* Title = "";          // first banner line
    const char* NoticeAmount = "";   // "$25"
    const char* MessagePrefix = "";  // "KEEPUP: "
    const char* UsageFirst = "";     // the usage line that names the program and its words
    // Lines after the shared switch lines, ended by nullptr (nullptr: none).
    const char* const* UsageMore = nullptr;

    // Parameters.
    const char* EnvName = "";        // variable whose value GLOBAL turns on whole-drive mode
    const char* DefaultTime = "00:00";  // time text when /T is not given
    bool TimeNow = false;            // "NOW" as time text means the current time
    // Sees word 1 as typed, before any parsing (nullptr: nothing to see).
    void (*TakeFirstWord)(StrView word) = nullptr;
    // Takes the program's own part out of the joined words before they are cleaned
    // (KEEPUP's quoted archiver parameters); nullptr: nothing to take.
    void (*TakeJoined)(Str& work) = nullptr;
    // Gets what is left after the switches (nullptr: it is dropped).
    void (*TakeRest)(StrView rest) = nullptr;
    // Ended by a line with a null Label (nullptr: none).
    const SettingLine* ExtraSettings = nullptr;

    // Walk: a program that walks sets both the filter and the action.
    bool (*FileFilter)(StrView path, const DirEntry& entry) = nullptr;
    // Acts on a selected file; the answer says whether the file counts in the summary
    // (a file the action could not act on does not).
    bool (*FileAction)(StrView dir, StrView name, const DirEntry& entry) = nullptr;
    // Never handed to the file action (nullptr: every file may be).
    const char* ExcludedName = nullptr;
    SubdirRule Subdirs = SubdirRule::Always;

    // Start-up step after the interrupt entries are taken (nullptr: none).
    void (*StartUp)() = nullptr;

    // The file filter reads only the entry's name: the entry's time, size and read-only
    // bit are then fetched only for the files it selects (the host stats each one).
    bool FilterByName = false;

    // Runs first at every end of the run (normal, error exit, run failure, Ctrl-C),
    // before the standard streams are closed (nullptr: none). A Ctrl-C while it runs
    // ends the run afresh and runs it again, so it must be safe to repeat from any point.
    void (*AtEnd)() = nullptr;
};

// The description of the running program, set by RunStart.
extern const ProgramDesc* Program;
