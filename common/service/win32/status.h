// The one table from Win32 errors to DOS statuses. Windows kept DOS's own numbers for
// the errors DOS had (2 file not found, 3 path not found, 5 access denied, ...); the
// newer ones are told as the POSIX back-end tells their errno, so that a run fails
// alike on both hosts.
#pragma once

#include <windows.h>

#include <stdint.h>

// writing tells a full disk (101, a short write) from a refusal.
uint16_t StatusOf(DWORD error, bool writing = false);
