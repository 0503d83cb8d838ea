// Host times as DOS stamps, in local time (TZ).
#pragma once

#include <time.h>

#include "dos.h"
#include "driveview.h"  // HostStamp

// Reads TZ for the run (start-up, again at each HostStart).
void StartClock();
// The host time of a stamp, daylight saving as the system has it for that moment.
time_t HostTime(PackedStamp stamp);
