/*
 * Collects the archive comment from standard input byte by byte, gathering each line and joining
 * it to the result until a lone dot, end of input, a stop or an error.
 */
#include "comment.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

#include "hostcalls.h"
#include "stop.h"

bool ReadComment(const std::string& archive, std::string& comment, std::string& why)
{
    if (IsConsole(STDIN_FILENO)) {
        fprintf(stderr, "Comment for %s, ended by a line holding only \".\": ", archive.c_str());
        fflush(stderr);
    }
    comment.clear();
    std::string line;
    bool first = true;
    auto keep = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The separator goes before every line but the first, so "a\nb\n" becomes "a\r\nb".
        comment += (first ? "" : "\r\n") + line;
        first = false;
        line.clear();
    };
    char c;
    ssize_t n;
    while ((n = ReadUnlessStopped(STDIN_FILENO, &c, 1)) == 1) {
        if (c != '\n')
            line += c;
        else if (line == "." || line == ".\r")
            return true;
        else
            keep();
        // Tested after each byte, so endless input without a newline is cut off too.
        if (comment.size() + (first ? 0 : 2) + line.size() > CommentMax) {
            why = "the comment is longer than " + std::to_string(CommentMax) + " bytes";
            return false;
        }
    }
    // A stop leaves why untouched.
    if (StopRequested())
        return false;
    if (n < 0) {
        why = std::string("the comment could not be read: ") + strerror(errno);
        return false;
    }
    if (!line.empty())
        keep();
    return true;
}
