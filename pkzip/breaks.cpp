/*
 * Takes SA_RESTART off the break signals' actions, leaving handler and mask alone, and puts the
 * saved actions back at destruction.
 */
#include "breaks.h"

BreaksEndReads::BreaksEndReads()
{
    for (int i = 0; i < BreakCount; ++i) {
        sigaction(Breaks[i], nullptr, &Restarting[i]);
        struct sigaction ending = Restarting[i];
        ending.sa_flags &= ~SA_RESTART;
        sigaction(Breaks[i], &ending, nullptr);
    }
}

BreaksEndReads::~BreaksEndReads()
{
    for (int i = 0; i < BreakCount; ++i)
        sigaction(Breaks[i], &Restarting[i], nullptr);
}
