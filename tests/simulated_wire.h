// The rollback tests' wire between two machines: each seat's presses on their way to the other,
// delivered in order, each at the tick it arrives.
#pragma once

#include "game/net/rollback.h"
#include "game/rules/input.h"

#include <cstdint>
#include <deque>

class SimulatedWire {
public:
    // The input delay's first frames, without presses, are already there for both seats.
    explicit SimulatedWire(int32_t delay)
    {
        for (int s = 0; s < 2; ++s)
            for (int32_t f = 0; f < delay; ++f)
                to[s].push_back({f, 0, 0});
    }

    // Hands a seat's machine what reached it by tick t, in order, as redundant packets deliver
    // it; false when its rollback refused a press.
    bool deliver(Rollback* rb, int seat, long t)
    {
        while (!to[seat].empty() && to[seat].front().arrives <= t) {
            if (!rollback_remote(rb, to[seat].front().frame, to[seat].front().presses))
                return false;
            to[seat].pop_front();
        }
        return true;
    }

    // Sends a seat's presses of a frame to the other seat, as network play sends them: only the
    // seat's own controls. It arrives at tick `arrives`, or with what went before it, never
    // overtaking it.
    void send(int seat, int32_t frame, uint32_t presses, long arrives)
    {
        std::deque<Sent>& q = to[seat ^ 1];
        if (!q.empty() && q.back().arrives > arrives)
            arrives = q.back().arrives;
        q.push_back({frame, presses & seat_controls(seat), arrives});
    }

private:
    // A press on its way: the frame it counts in, the presses, and when it arrives.
    struct Sent {
        int32_t frame;
        uint32_t presses;
        long arrives;
    };
    std::deque<Sent> to[2];  // to each seat
};
