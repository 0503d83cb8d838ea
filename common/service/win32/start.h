// Start and end of a run on Windows (HostStart, public/host.h): the run's own state
// afresh, the drive and the command tail by the layer's checks, the memory.
#pragma once

// The run's name in the lines it writes on standard error ("keepup").
const char* RunProgramName();
