// Host times as DOS stamps, in local time (TZ).
#pragma once

#include <time.h>

#include "dos.h"

// The stamp of a host time; a time a stamp cannot hold is clamped to the first
// (1980-01-01 00:00:00) or the last (2107-12-31 23:59:58) stamp.
PackedStamp HostStamp(time_t t);
// Reads TZ for the run (start-up, again at each HostStart).
void StartClock();
// The host time of a stamp, daylight saving as the system has it for that moment.
time_t HostTime(PackedStamp stamp);
