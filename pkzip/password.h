// The password of -s when the command line gives none: typed on the terminal, twice.
#pragma once

#include <string>

// Asks on the terminal standard input is; false with why set when there is none (a
// run from cron or with input redirected), the password is empty or the two differ.
bool AskPassword(std::string& password, std::string& why);
