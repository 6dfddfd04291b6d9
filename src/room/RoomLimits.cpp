/*
 * Prices a room's pressure sum in terms and answers with a message when a request passes a limit.
 * The count of images is the base: one speaker at one seat is priced from it, with late
 * reflections priced by the dimensions of a late model built for the purpose, and the result is
 * scaled by the speakers and seats. The check goes through counts, ranges and positions first and
 * the price last, because pricing builds that model from the values already checked.
 */
#include "room/RoomLimits.h"

#include "room/ImageOrder.h"
#include "room/LateReflections.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace muravel::room {

// The stream's default format drops trailing zeros, so 1000.0 reads "1000" where std::to_string
// would give "1000.000000".
std::string limitNumberText(double value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

namespace {

// The smallest distance from the point to one of the six boundaries.
double boundaryDistance_m(const RoomSize& size, const Point& p) {
    // A point outside the room gives a negative distance, so the seat check refuses it too: on a 5
    // m side, 5.2 gives 5 - 5.2 = -0.2.
    double nearest = INFINITY;
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        nearest = std::fmin(nearest, std::fmin(p[axis], size[axis] - p[axis]));
    return nearest;
}

double distance_m(const Point& a, const Point& b) {
    return std::hypot(a.x_m - b.x_m, a.y_m - b.y_m, a.z_m - b.z_m);
}

} // namespace

// Sums over the orders on two axes and counts the third in closed form. For order 1 the pairs
// (0,0), (0,1) and (1,0) give 3 + 2 + 2 = 7: the source itself and one image for each of the six
// boundaries.
int64_t imageCount(int order) {
    // Axis images of order n along one axis: 1 for n = 0, 2 above.
    const auto along = [](int n) -> int64_t { return n == 0 ? 1 : 2; };
    int64_t count = 0;
    for (int a = 0; a <= order; ++a)
        for (int b = 0; a + b <= order; ++b) {
            // The third axis takes any order from 0 to order - a - b: 1 + 2 (order - a - b) images.
            count += along(a) * along(b) * (1 + 2 * int64_t(order - a - b));
        }
    return count;
}

namespace {

int lateLimitOf(const RoomSpec& spec) {
    return std::min(kMaxOrder, lateOrderLimit(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps));
}

// The late images' taps at each node their group's buffer holds, each
// group's buffer added into the band responses (at most one group per axis
// image of the group axis, each over the whole response at every node), and
// one transform of the impulse response at every frequency's nodes, for
// orders above kEarlyOrder up to `order`.
struct LateTerms {
    // Kept apart because automaticOrderTerms multiplies the two by different counts.
    double scatter = 0.0;
    double transform = 0.0;
};

LateTerms lateTermsOf(const RoomSpec& spec, int order) {
    const LateModel late = makeLateModel(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps, order);
    LateTerms terms;
    // The difference of the two counts leaves just the images above kEarlyOrder. Factors are
    // converted to double before multiplying, so a huge request gives a large number to refuse
    // rather than an integer overflow.
    terms.scatter = double(imageCount(order) - imageCount(kEarlyOrder)) * double(kTaps) * double(late.groupNodes) +
                    double(late.axisImages.size()) * double(late.length) * double(late.nodes());
    for (size_t count : late.nodeCount) terms.transform += double(count) * double(late.length);
    return terms;
}

// One speaker's sum at one seat at `order`, as computeRoomPressure makes it.
double pairTerms(const RoomSpec& spec, int order, int lateLimit) {
    const double frequencies = double(spec.frequencies_hz.size());
    // The late path is priced only for orders above kEarlyOrder and within the late limit;
    // otherwise each image is charged at each frequency.
    if (spec.exact || order <= kEarlyOrder || order > lateLimit) return double(imageCount(order)) * frequencies;
    const LateTerms late = lateTermsOf(spec, order);
    return double(imageCount(kEarlyOrder)) * frequencies + late.scatter + late.transform;
}

} // namespace

double responseTerms(const RoomSpec& spec) {
    // The 0 is never compared with the order: in both cases that give it, pairTerms takes the
    // direct sum on its earlier conditions. This avoids working out a limit that is not needed.
    const int lateLimit = spec.exact || spec.order <= kEarlyOrder ? 0 : lateLimitOf(spec);
    // An exact spec of order 1 with 2 speakers, 3 seats and 100 frequencies comes to 2 x 3 x 7 x
    // 100 = 4200 terms.
    return double(spec.speakers.size()) * double(spec.seats.size()) * pairTerms(spec, spec.order, lateLimit);
}

// The late limit may fall below the early orders, which are summed directly and do not depend on
// it.
int automaticOrderLimit(const RoomSpec& spec) { return std::max(kEarlyOrder, lateLimitOf(spec)); }

double automaticOrderTerms(const RoomSpec& spec) {
    const int limit = automaticOrderLimit(spec);
    const double pairs = double(spec.speakers.size()) * double(spec.seats.size());
    const double early = double(imageCount(kEarlyOrder)) * double(spec.frequencies_hz.size());
    // With no late orders to try, the early sum is charged twice: once for the choice and once for
    // the response.
    if (limit <= kEarlyOrder) return 2.0 * pairs * early;
    // Starts at 1 to count the limit itself beside the steps below it: steps of 10, 20 and 40 with
    // a limit of 30 would count 3.
    size_t steps = 1;
    for (int n : orderSteps()) steps += n < limit ? 1 : 0;
    const LateTerms late = lateTermsOf(spec, limit);
    // Scattering is charged once per speaker and seat, however many steps are tried; the transform
    // is charged per seat and step, without the speakers.
    const double choice = pairs * (early + late.scatter) + double(spec.seats.size()) * double(steps) * late.transform;
    RoomSpec at = spec;
    at.order = limit;
    // Passing the limit as both order and late limit keeps pairTerms on the late path, unless the
    // spec asks for the exact sum.
    return choice + pairs * pairTerms(at, limit, limit);
}

std::string roomLimitsText() {
    return "One room takes at most " + std::to_string(kMostSpeakers) + " speakers, " + std::to_string(kMostSeats) +
           " seats, " + std::to_string(kMostFrequencies) + " frequencies and " + limitNumberText(kMostTerms) +
           " terms of the sum (speakers x seats x the images, frequencies and late taps of the order; of the "
           "automatic order, the highest it may come to), sides up to " +
           limitNumberText(kLargestSize_m) + " m, frequencies up to " + limitNumberText(kHighestFrequency_hz) +
           " Hz, a speed of sound of " + limitNumberText(kSlowestSound_mps) + " to " + limitNumberText(kFastestSound_mps) +
           " m/s and no seat nearer than " + limitNumberText(kNearestSeat_m * 1000.0) +
           " mm to a boundary or a speaker: within them every level is a finite number. More is refused with a "
           "message naming the limit and exit code 2.";
}

std::optional<std::string> checkRoomLimits(const RoomSpec& spec, bool automaticOrder) {
    if (spec.speakers.size() > kMostSpeakers)
        return std::to_string(spec.speakers.size()) + " speakers: one room takes at most " +
               std::to_string(kMostSpeakers);
    if (spec.seats.size() > kMostSeats)
        return std::to_string(spec.seats.size()) + " seats: one room takes at most " + std::to_string(kMostSeats);
    // In the order of the size's axes, which index it.
    static const char* const sizeNames[] = {"width", "length", "height"};
    // Written as a negated comparison so that a NaN side is refused as well; the frequency and
    // speed checks do the same.
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        if (!(spec.size[axis] <= kLargestSize_m))
            return std::string("the room's ") + sizeNames[axis] + " " + limitNumberText(spec.size[axis]) +
                   " m is more than the largest room's " + limitNumberText(kLargestSize_m) + " m";
    // Only the last frequency is looked at, so this bounds the whole band only when it ascends.
    // The test for empty must come first, as back() needs an element.
    if (!spec.frequencies_hz.empty() && !(spec.frequencies_hz.back() <= kHighestFrequency_hz))
        return "the band reaches " + limitNumberText(spec.frequencies_hz.back()) + " Hz: give frequencies up to " +
               limitNumberText(kHighestFrequency_hz) + " Hz";
    if (!(spec.speedOfSound_mps >= kSlowestSound_mps && spec.speedOfSound_mps <= kFastestSound_mps))
        return "the speed of sound " + limitNumberText(spec.speedOfSound_mps) + " m/s is outside " +
               limitNumberText(kSlowestSound_mps) + " to " + limitNumberText(kFastestSound_mps) + " m/s";
    if (spec.frequencies_hz.size() > kMostFrequencies)
        return "the band holds " + std::to_string(spec.frequencies_hz.size()) +
               " frequencies: at most " + std::to_string(kMostFrequencies) +
               " are computed; narrow the band or take fewer points per octave";
    for (size_t s = 0; s < spec.seats.size(); ++s) {
        const std::string seat = "seat " + std::to_string(s + 1);
        if (boundaryDistance_m(spec.size, spec.seats[s]) < kNearestSeat_m)
            return seat + " is nearer than " + limitNumberText(kNearestSeat_m * 1000.0) + " mm to a boundary";
        // The counts were checked above, so this loop measures at most 1000 x 100 distances.
        for (size_t k = 0; k < spec.speakers.size(); ++k)
            if (distance_m(spec.seats[s], spec.speakers[k]) < kNearestSeat_m)
                return seat + " is nearer than " + limitNumberText(kNearestSeat_m * 1000.0) + " mm to speaker " +
                       std::to_string(k + 1);
    }
    // With an automatic order spec.order is not yet chosen, so the price is taken at the highest
    // order it may reach.
    const double terms = automaticOrder ? automaticOrderTerms(spec) : responseTerms(spec);
    if (terms > kMostTerms) {
        std::ostringstream s;
        s << "the sum would take " << terms << " terms (" << spec.speakers.size()
          << (spec.speakers.size() == 1 ? " speaker x " : " speakers x ") << spec.seats.size()
          << (spec.seats.size() == 1 ? " seat" : " seats") << " at "
          << (automaticOrder ? "the automatic order, up to " + std::to_string(automaticOrderLimit(spec))
                             : "order " + std::to_string(spec.order))
          << ", " << spec.frequencies_hz.size() << " frequencies), more than the " << kMostTerms
          << " one room may take; take fewer seats or frequencies, or a lower --order";
        return s.str();
    }
    return std::nullopt;
}

} // namespace muravel::room
