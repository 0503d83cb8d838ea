#include "start.h"

#include <fcntl.h>
#include <stdio.h>

#include <string>

#include "filetime.h"
#include "given.h"
#include "handles.h"
#include "host.h"
#include "memory.h"
#include "search.h"
#include "startup.h"

namespace {

std::string ProgramName = "dos";  // a copy: argv may not last

} // namespace

const char* RunProgramName() { return ProgramName.c_str(); }

void HostStart(int argc, char** argv, const LoadRequest& load, HostWords words)
{
    // The layer's files (DOSEXECLOG) are the bytes Linux writes: no CR before LF from
    // the C runtime's text mode.
    _fmode = _O_BINARY;
    ProgramName = RunName(argc, argv);
    CloseHostFiles();
    EndSearches();
    StartGivenNames();  // before the drive's first directory is read
    StartDrive(ProgramName.c_str(), argc, argv, words);
    LayOutMemory(load);
}

// A host time (seconds since 1970, UTC) as the local time Windows shows for it.
PackedStamp HostStamp(time_t t)
{
    constexpr long long FileTimeAt1970 = 116444736000000000LL;  // 100 ns steps from 1601
    ULARGE_INTEGER at;
    at.QuadPart = static_cast<ULONGLONG>(FileTimeAt1970 + static_cast<long long>(t) * 10000000LL);
    FILETIME utc = {at.LowPart, at.HighPart};
    return StampOfFileTime(utc);
}
