#pragma once
#include <string>
#include <vector>

#include "room/RoomResponse.h"

namespace muravel::room {

// The automatic order: the image order at which the reflections left out no
// longer matter, every level within kOrderTolerance_db of the converged sum
// wherever it lies within kOrderRange_db of its seat's highest level.
//
// The sum is carried on in steps of about 15% of the order, N0 = kEarlyOrder,
// N1, ... At each step N the change since the step N' about a third lower,
// p(N) - p(N'), is what the orders N'+1..N added. What the orders above N
// still add is estimated from it by the ratio of the lattice's tail energies,
//     remaining ~ |p(N) - p(N')| sqrt(T(N) / (T(N') - T(N))),
// where T(M) is the energy of the images above order M of an average seat:
// per axis the energy its axis images of order n keep (the product of the
// squared reflection factors of the walls they meet, two images an order),
// combined over the three axes by convolution and weakened as 1 / (n + 1)^2 by
// the distance, which grows with the order. So the least damped axis, which
// decides how slowly the sum converges, is weighed as it is: the estimate
// follows each axis, not the mean absorption. The order is the first step
// where the remaining change is under the tolerance at every level in range,
// at every seat and frequency; the sum at the limit kMaxOrder is used, and
// said to be unconverged, where no step gets there.
inline constexpr double kOrderTolerance_db = 0.5;
inline constexpr double kOrderRange_db = 30.0;

struct OrderChoice {
    int order = kEarlyOrder;
    bool converged = true;
    // The estimated change left at the order, dB, at the level where it is
    // largest in range (0 where nothing is left).
    double remaining_db = 0.0;
    double remainingAt_hz = 0.0;
    size_t remainingSeat = 0;
    // The limit the order stopped at: kMaxOrder, or lower where the room's
    // size and the band's top leave the impulse response no room for more.
    int limit = kMaxOrder;
};

// The automatic order of the spec's room, speakers, seats and band (the
// spec's own order is not used). The sum takes `jobs` threads, one seat each.
OrderChoice chooseOrder(const RoomSpec& spec, unsigned jobs = 1);

// The orders the automatic choice steps through, kEarlyOrder to kMaxOrder.
std::vector<int> orderSteps();

// T(M) of the description above at one frequency: the tail energy above
// order `above` for the six reflection factors, relative to the direct sound;
// infinite where a whole axis reflects everything.
double tailEnergy(const PerBoundary& reflection, int above);

// "not converged: ..." for a choice that stopped at the limit, naming the
// estimated change left; empty for a converged one.
std::string convergenceNote(const OrderChoice& choice);

} // namespace muravel::room
