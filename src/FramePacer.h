#pragma once

#include <cstdint>

#include "Clock.h"

namespace multiviewer
{

// Paces a loop to at most a given number of turns a second: each turn ends with a sleep until
// its share of the second is over; a turn that took longer is followed at once by the next.
class CFramePacer
{
public:
    explicit CFramePacer(IClock& clock, int turnsPerSecond = 60);

    // The end of a turn: sleeps out the rest of it and starts the next.
    void WaitForNextTurn();

private:
    int64_t Now() { return m_clock.Counter(); }

    IClock& m_clock;
    int64_t m_turnTicks;  // clock ticks of one turn, rounded up
    int64_t m_deadline;   // the end of the current turn
};

}  // namespace multiviewer
