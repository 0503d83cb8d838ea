// The host back-end's own lines on standard error: a refusal, a start-up failure, a
// fault. Each comes after everything the run has written to standard output so far
// (the program's buffer and the gathered block), so that the two streams, sent to one
// file (2>&1), hold the lines in the order they were produced, as a terminal shows them.
#pragma once

void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
