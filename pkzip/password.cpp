#include "password.h"

#include <stdio.h>
#include <unistd.h>

#include "hostcalls.h"
#include "stop.h"

namespace {

// One line typed with echo off; false at the end of input or at a stop (Ctrl-C),
// which cancels the run: the wait for a key sees the stop as soon as it comes.
bool ReadHidden(const char* prompt, std::string& line)
{
    bool hidden = ShowTyping(false);
    fputs(prompt, stderr);
    fflush(stderr);
    line.clear();
    char c = 0;
    bool typed;
    while ((typed = ReadUnlessStopped(STDIN_FILENO, &c, 1) == 1) && c != '\n')
        line += c;
    if (hidden)
        ShowTyping(true);
    fputs("\n", stderr);
    return typed;
}

} // namespace

bool AskPassword(std::string& password, std::string& why)
{
    if (!IsConsole(STDIN_FILENO)) {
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
