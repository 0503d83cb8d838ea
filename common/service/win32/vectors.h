// Ctrl-C as DOS reports it: during the run's DOS calls. Windows notes a break on a
// thread of its own (breaks.h); every DOS operation of the back-end takes the note on
// entry and after each call that waits, and calls the break handler there.
#pragma once

// Calls the break handler of DosTakeVectors when a break was noted since the last check.
void CheckBreak();
