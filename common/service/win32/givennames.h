// The names a run has given (drive.h's NameDirTable, KeepGivenNames), kept in memory.
#pragma once

// Forgets every name given; for a new start.
void ForgetGivenNames();
