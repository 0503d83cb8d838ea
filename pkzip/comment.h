// -z: the archive's comment, read from standard input as Info-ZIP's zip reads it.
#pragma once

#include <string>

// The longest comment an archive holds.
constexpr size_t CommentMax = 65535;

// Reads the comment: on a terminal after a prompt naming the archive, otherwise from
// the file or pipe standard input is. It ends at a line holding only "." or at the end
// of input; its lines are joined by CR LF, without one after the last, as zip and
// PKZIP store them (unzip -z shows them as lines). Empty input is an empty comment,
// which removes the archive's. False with why set when it is longer than CommentMax or
// unreadable, and false at a stop (Ctrl-C, stop.h), which cancels the run.
bool ReadComment(const std::string& archive, std::string& comment, std::string& why);
