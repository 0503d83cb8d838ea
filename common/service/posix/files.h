// Host files behind the DOS handles.
#pragma once

// Learns what this process may do with files (root's override of mode bits, its user)
// and drops every handle whose open was deferred; for a new start. program names the
// run in the messages on standard error.
void StartFiles(const char* program);
