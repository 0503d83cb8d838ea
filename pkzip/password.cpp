#include "password.h"

#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "breaks.h"
#include "compress.h"

namespace {

// One line typed with echo off; false at the end of input or at a break (Ctrl-C),
// which cancels the run.
bool ReadHidden(const char* prompt, std::string& line)
{
    BreaksEndReads breaks;
    struct termios was;
    bool hidden = tcgetattr(STDIN_FILENO, &was) == 0;
    if (hidden) {
        struct termios quiet = was;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    fputs(prompt, stderr);
    fflush(stderr);
    line.clear();
    char c;
    ssize_t n = 0;
    while (!CompressionCancelled() && (n = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        line += c;
    if (hidden)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &was);
    fputs("\n", stderr);
    return n == 1;
}

} // namespace

bool AskPassword(std::string& password, std::string& why)
{
    if (isatty(STDIN_FILENO) != 1) {
        why = "-s without a password needs a terminal to ask for one: give -s<password>";
        return false;
    }
    std::string again;
    if (!ReadHidden("Password: ", password) || password.empty()) {
        why = "no password typed for -s";
        return false;
    }
    if (!ReadHidden("Password again: ", again) || again != password) {
        why = "the two passwords typed for -s differ";
        return false;
    }
    return true;
}
