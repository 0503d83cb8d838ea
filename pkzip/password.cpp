#include "password.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "stop.h"

namespace {

// The next byte typed, or false at the end of input or at a stop (Ctrl-C), which
// cancels the run: the wait for a key sees the stop as soon as it comes.
bool ReadKey(char& c)
{
    struct pollfd wait[2] = {{STDIN_FILENO, POLLIN, 0}, {StopFd(), POLLIN, 0}};
    while (!StopRequested()) {
        if (poll(wait, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (wait[1].revents != 0)
            return false;
        if (wait[0].revents != 0) {
            ssize_t n = read(STDIN_FILENO, &c, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return n == 1;
        }
    }
    return false;
}

// One line typed with echo off; false at the end of input or at a stop.
bool ReadHidden(const char* prompt, std::string& line)
{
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
    char c = 0;
    bool typed;
    while ((typed = ReadKey(c)) && c != '\n')
        line += c;
    if (hidden)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &was);
    fputs("\n", stderr);
    return typed;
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
