// The per-program description: everything in which KEEPUP and REDATER differ, handed
// once to the shared code at start-up. The shared code reads these fields and never
// asks which program it is.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// A settings-dump line beyond the four that both programs print.
struct SettingLine {
    const char* Label;   // 10 characters, "ZipName  ="
    const Str* Value;
};

enum class SubdirRule : uint8_t {
    Always,      // report and queue subdirectories in every mode
    GlobalOnly,  // only when walking the whole drive
};

struct ProgramDesc {
    // Console texts.
    const char* Title;          // first banner line
    const char* NoticeAmount;   // "$25"
    const char* MessagePrefix;  // "KEEPUP: "
    const char* const* Usage;   // usage lines, ended by nullptr

    // Parameters.
    const char* EnvName;        // variable whose value GLOBAL turns on whole-drive mode
    const char* DefaultTime;    // time text when /T is not given
    bool TimeNow;               // "NOW" as time text means the current time
    bool QuotedParms;           // text in double quotes is taken out as parameters
    void (*TakeFirstWord)(StrView word);  // sees word 1 as typed, before any parsing
    void (*TakeRest)(StrView rest);       // what is left after the switches
    const SettingLine* ExtraSettings;     // ended by a line with a null Label

    // Walk.
    bool (*FileFilter)(StrView path, const DirEntry& entry);
    void (*FileAction)(StrView dir, StrView name, const DirEntry& entry);
    const char* ExcludedName;   // never handed to the file action
    SubdirRule Subdirs;

    // Start-up step after the interrupt entries are taken (nullptr: none).
    void (*StartUp)();

    // The file filter reads only the entry's name: the entry's time, size and read-only
    // bit are then fetched only for the files it selects (the host stats each one).
    bool FilterByName = false;
};

// The description of the running program, set by RunStart.
extern const ProgramDesc* Program;
