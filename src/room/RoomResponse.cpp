/*
 * Turns a room description into the sound level at each seat and frequency. checkRoomSpec runs
 * first and a refused spec throws. makePairModel then builds the model that the worker threads
 * share, and the speakers' images are placed once with that model's lattice. addPairPressure sums
 * one speaker at one seat into a slot of its own, and computeRoomPressure applies the speakers'
 * filters and adds the slots seat by seat. computeRoomResponse turns the resulting complex
 * pressures into levels.
 */
#include "room/RoomResponse.h"
#include "room/PressureLevel.h"

#include "room/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <exception>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace muravel::room {

// A NaN, infinite or non-positive limit gives an empty list rather than an error, and so does a
// band whose low end lies above its high end; checkRoomSpec then refuses the spec for holding
// fewer than two frequencies.
std::vector<double> bandFrequencies(double lo_hz, double hi_hz, int pointsPerOctave) {
    std::vector<double> f;
    if (!(lo_hz > 0.0) || !(hi_hz > 0.0) || pointsPerOctave <= 0 || !std::isfinite(lo_hz) || !std::isfinite(hi_hz))
        return f;
    const double limit = hi_hz * (1.0 + 1e-9);
    // From 20 Hz at 24 points per octave, k = 30 is step 6 of octave 1: 20 * 2^0.25 = 23.78,
    // doubled to 47.57 Hz.
    for (int k = 0;; ++k) {
        // The step within its octave, scaled by the octave exactly: every
        // frequency is then exactly twice the one an octave down, which the
        // image sum relies on to square its phases rather than compute them.
        const double fk = std::ldexp(lo_hz * std::exp2(double(k % pointsPerOctave) / double(pointsPerOctave)),
                                     k / pointsPerOctave);
        if (fk > limit) break;
        f.push_back(fk);
        // Tested after the push, so the list ends at 1,000,001 values at most.
        if (f.size() > 1000000) break;  // a band far wider than any room's
    }
    return f;
}

namespace {

// The stream's default six significant digits apply, so a point at 4.0000001 in a 4 m room is
// refused as outside yet reads "4 m" in the message.
std::string metres(double v) {
    std::ostringstream s;
    s << v << " m";
    return s.str();
}

// Strictly inside on every axis: on a wall an image falls on the seat.
std::optional<std::string> checkInside(const RoomSize& size, const Point& p, const std::string& what) {
    static const char* const axisNames[] = {"x", "y", "z"};
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        // Must come before the range test: a NaN compares false with both walls and would pass as
        // inside.
        if (!std::isfinite(p[axis]))
            return what + " has a " + axisNames[axis] + " that is not a number";
        if (p[axis] <= 0.0 || p[axis] >= size[axis]) {
            const bool on = p[axis] == 0.0 || p[axis] == size[axis];
            return what + " at " + axisNames[axis] + " = " + metres(p[axis]) + " is " +
                   (on ? "on a wall" : "outside the room") + " (" + axisNames[axis] + " must lie between 0 and " +
                   metres(size[axis]) + ", both walls excluded)";
        }
    }
    return std::nullopt;
}

} // namespace

// Returns the first complaint found, so the order matters: the sizes are known to be positive
// before positions are held against them, and the late order limit at the end works on values
// already checked. computeRoomPressure also divides by the number of speakers, which the check for
// an empty list keeps above zero.
std::optional<std::string> checkRoomSpec(const RoomSpec& spec) {
    static const char* const sizeNames[] = {"width", "length", "height"};
    // Written as "not greater than zero" so that a NaN size is refused too.
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        if (!(spec.size[axis] > 0.0) || !std::isfinite(spec.size[axis]))
            return std::string("the room's ") + sizeNames[axis] + " " + metres(spec.size[axis]) + " is not positive";
    if (spec.speakers.empty()) return std::string("no speaker given");
    if (spec.seats.empty()) return std::string("no seat given");
    for (size_t i = 0; i < spec.speakers.size(); ++i)
        if (auto e = checkInside(spec.size, spec.speakers[i], "speaker " + std::to_string(i + 1))) return e;
    for (size_t i = 0; i < spec.seats.size(); ++i)
        if (auto e = checkInside(spec.size, spec.seats[i], "seat " + std::to_string(i + 1))) return e;
    // Only identical coordinates count as the same place; a seat any distance away from a speaker
    // passes.
    for (size_t s = 0; s < spec.seats.size(); ++s)
        for (size_t k = 0; k < spec.speakers.size(); ++k)
            if (spec.seats[s] == spec.speakers[k])
                return "seat " + std::to_string(s + 1) + " is at speaker " + std::to_string(k + 1);
    // The negated range refuses a NaN coefficient, which "a < 0 or a > 1" would let through.
    for (size_t b = 0; b < kBoundaryCount; ++b)
        for (double a : spec.absorption[b])
            if (!(a >= 0.0 && a <= 1.0)) {
                std::ostringstream s;
                s << "the " << kBoundaryNames[b] << " absorption " << a << " is outside 0 to 1";
                return s.str();
            }
    if (spec.order < 0 || spec.order > kMaxOrder)
        return "the order " + std::to_string(spec.order) + " is outside 0 to " + std::to_string(kMaxOrder);
    if (spec.exact && spec.order > kMaxImageOrder)
        return "the exact sum's order " + std::to_string(spec.order) + " is outside 0 to " +
               std::to_string(kMaxImageOrder);
    if (!(spec.speedOfSound_mps > 0.0) || !std::isfinite(spec.speedOfSound_mps))
        return std::string("the speed of sound is not positive");
    if (spec.frequencies_hz.size() < 2) return std::string("the band holds fewer than two frequencies");
    for (double f : spec.frequencies_hz)
        if (!(f > 0.0) || !std::isfinite(f)) return std::string("a frequency is not positive");
    // An empty list is valid and means no speaker has settings of its own.
    if (!spec.chains.empty() && spec.chains.size() != spec.speakers.size())
        return "the sources' settings number " + std::to_string(spec.chains.size()) + " for " +
               std::to_string(spec.speakers.size()) + " speakers";
    for (size_t k = 0; k < spec.chains.size(); ++k) {
        const SourceChain& c = spec.chains[k];
        const std::string source = "speaker " + std::to_string(k + 1);
        if (!std::isfinite(c.gain_db)) return source + "'s gain is not a number";
        if (!std::isfinite(c.delay_s)) return source + "'s delay is not a number";
        // The crossover is tested only where a half is chosen; for a Whole speaker its value may
        // be anything.
        if (c.half != CrossoverHalf::Whole && !(c.crossover_hz > 0.0 && std::isfinite(c.crossover_hz)))
            return source + "'s crossover is not a positive frequency";
        if (c.rollOff && !(c.rollOff->f3_hz > 0.0 && std::isfinite(c.rollOff->f3_hz)))
            return source + "'s roll-off F3 is not a positive frequency";
        if (c.rollOff && !(c.rollOff->q > 0.0 && std::isfinite(c.rollOff->q)))
            return source + "'s roll-off Q is not positive";
    }
    // Orders up to kMaxImageOrder skip this test because makePairModel can fall back on the exact
    // sum for them. Above that, the impulse response has to fit.
    if (!spec.exact && spec.order > kMaxImageOrder) {
        const int limit = lateOrderLimit(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps);
        if (spec.order > limit)
            return "the order " + std::to_string(spec.order) +
                   " needs a longer impulse response of the late reflections than the " +
                   std::to_string(kMostImpulseValues) +
                   " values one may hold (its length grows with the order, the room's longest side and the band's "
                   "top, its nodes with the frequencies where a material's absorption changes); give an order up "
                   "to " + std::to_string(std::max(limit, kMaxImageOrder)) + " or a band that ends lower";
    }
    return std::nullopt;
}

// Laid out by frequency first, then boundary, with the absorption looked up anew at each frequency
// because it varies by octave band.
std::vector<PerBoundary> reflectionFactors(const RoomSpec& spec) {
    std::vector<PerBoundary> r(spec.frequencies_hz.size());
    for (size_t f = 0; f < r.size(); ++f)
        for (size_t b = 0; b < kBoundaryCount; ++b)
            r[f][b] = reflectionFactorOf(absorptionAt(spec.absorption[b], spec.frequencies_hz[f]));
    return r;
}

PairModel makePairModel(const RoomSpec& spec) {
    PairModel model;
    model.size = spec.size;
    model.spreadingLoss = spec.spreadingLoss;
    model.order = spec.order;
    // The late reflections through their impulse response where it fits; the
    // exact sum where it would not (an order the check let through).
    model.late = !spec.exact && spec.order > kEarlyOrder &&
                 spec.order <= lateOrderLimit(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps);
    // With a late model the lattice stops at kEarlyOrder, the same order addPairPressure hands to
    // scatterLateImages as the start of the late part. Change both together, or images are counted
    // twice or left out.
    model.lattice = makeImageLattice(model.late ? kEarlyOrder : spec.order);
    model.gains = makeImageGains(model.lattice, reflectionFactors(spec));
    model.wavenumber_per_m = wavenumbersOf(spec.frequencies_hz, spec.speedOfSound_mps);
    if (model.late) {
        // Spreading loss can be off only with the exact sum or where no late model is used, as
        // with an order up to kEarlyOrder.
        if (!spec.spreadingLoss) throw std::invalid_argument("the late reflections weaken with their path");
        model.lateModel =
            makeLateModel(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps, spec.order);
    }
    return model;
}

// Adds to what re and im already hold, so the caller zeroes them first.
void addPairPressure(const PairModel& model, const SourceImages& images, const Point& source, const Point& seat,
                     std::span<double> re, std::span<double> im, LateImpulse& impulse) {
    addImagePressure(model.lattice, images, model.gains, model.wavenumber_per_m, seat, model.spreadingLoss, re, im);
    if (!model.late) return;
    scatterLateImages(model.lateModel, source, seat, kEarlyOrder, model.order, impulse);
    addLateTransform(model.lateModel, impulse, re, im);
    // The thread's next pair uses the same buffer, so nothing of this pair may stay in it.
    impulse.clear();
}

void computeRoomPressure(const RoomSpec& spec, std::vector<double>& re, std::vector<double>& im,
                         const ResponseProgress& progress, unsigned jobs) {
    if (const auto e = checkRoomSpec(spec)) throw std::invalid_argument(*e);
    const size_t nf = spec.frequencies_hz.size();
    const PairModel model = makePairModel(spec);
    // A speaker's images do not depend on the seat, so one placement serves all its seats.
    std::vector<SourceImages> images(spec.speakers.size());
    for (size_t k = 0; k < spec.speakers.size(); ++k)
        placeImages(model.lattice, spec.size, spec.speakers[k], images[k]);
    // Whatever the caller's vectors held is discarded; from here on they only gather sums.
    re.assign(spec.seats.size() * nf, 0.0);
    im.assign(spec.seats.size() * nf, 0.0);

    // The pairs go seat by seat, in batches of a few per thread: each pair
    // into a slot of its own, the slots of a seat then added in the order of
    // the speakers. The batches bound the memory; they change no bit.
    const size_t speakers = spec.speakers.size(), total = speakers * spec.seats.size();
    const unsigned threads = std::max(1u, jobs);
    // Rounded up to whole seats, about four pairs per thread: 8 threads and 3 speakers give (32 +
    // 2) / 3 = 11 seats, or 33 pairs.
    const size_t seatsPerBatch = std::max<size_t>(1, (size_t(threads) * 4 + speakers - 1) / speakers);
    std::vector<double> slotRe(std::min(seatsPerBatch, spec.seats.size()) * speakers * nf);
    std::vector<double> slotIm(slotRe.size());
    // One buffer per worker, picked by the worker's index, so threads never share one.
    std::vector<LateImpulse> impulses(threads);
    std::mutex progressLock;
    size_t done = 0;
    // Each speaker's gain, delay, polarity and filters at every frequency;
    // none for a speaker that plays the signal as it is, whose sum is added
    // untouched.
    std::vector<std::vector<std::complex<double>>> factors(speakers);
    // An entry left empty marks a speaker whose slot is added as it is; with no chains at all,
    // every entry stays empty.
    for (size_t k = 0; k < spec.chains.size(); ++k)
        if (!spec.chains[k].plain()) factors[k] = chainFactors(spec.chains[k], spec.frequencies_hz);
    for (size_t firstSeat = 0; firstSeat < spec.seats.size(); firstSeat += seatsPerBatch) {
        const size_t seats = std::min(seatsPerBatch, spec.seats.size() - firstSeat);
        // The slots are reused from batch to batch and addPairPressure adds to them, so the last
        // batch's sums must go first.
        std::fill(slotRe.begin(), slotRe.end(), 0.0);
        std::fill(slotIm.begin(), slotIm.end(), 0.0);
        // Items count speakers within seats: with 3 speakers, item 7 is the batch's seat 2 and
        // speaker 1, counted from 0. Each item writes only its own nf values, so the slots need no
        // lock.
        shareOut(seats * speakers, threads, [&](size_t item, unsigned worker) {
            const size_t s = firstSeat + item / speakers, k = item % speakers;
            addPairPressure(model, images[k], spec.speakers[k], spec.seats[s],
                            std::span<double>(slotRe.data() + item * nf, nf),
                            std::span<double>(slotIm.data() + item * nf, nf), impulses[worker]);
            if (progress) {
                // The lock covers the callback as well as the counter, so calls come one at a time
                // with a rising count; a slow callback holds up the other workers.
                std::lock_guard lock(progressLock);
                progress(++done, total);
            }
        });
        // Done after the threads finish, in item order: floating-point sums depend on their order,
        // and adding as pairs completed would make the last bits vary from run to run.
        for (size_t item = 0; item < seats * speakers; ++item) {
            const size_t s = firstSeat + item / speakers, k = item % speakers;
            if (factors[k].empty()) {
                for (size_t f = 0; f < nf; ++f) {
                    re[s * nf + f] += slotRe[item * nf + f];
                    im[s * nf + f] += slotIm[item * nf + f];
                }
                continue;
            }
            for (size_t f = 0; f < nf; ++f) {
                // The complex product applies gain and phase together, which must happen before
                // the speakers add, since their phases decide how they reinforce or cancel.
                const std::complex<double> p =
                    std::complex<double>(slotRe[item * nf + f], slotIm[item * nf + f]) * factors[k][f];
                re[s * nf + f] += p.real();
                im[s * nf + f] += p.imag();
            }
        }
    }
}

RoomResponse computeRoomResponse(const RoomSpec& spec) { return computeRoomResponse(spec, {}); }

RoomResponse computeRoomResponse(const RoomSpec& spec, const ResponseProgress& progress) {
    return computeRoomResponse(spec, progress, 1);
}

RoomResponse computeRoomResponse(const RoomSpec& spec, const ResponseProgress& progress, unsigned jobs) {
    std::vector<double> re, im;
    computeRoomPressure(spec, re, im, progress, jobs);
    RoomResponse response;
    response.frequencies_hz = spec.frequencies_hz;
    response.seatCount = spec.seats.size();
    // The levels in place of the real parts: no third copy of the response.
    for (size_t i = 0; i < re.size(); ++i) re[i] = pressureLevel_db(re[i], im[i]);
    // Swapping with an empty vector releases the memory at once, where clear() would keep the
    // capacity.
    std::vector<double>().swap(im);
    response.level_db = std::move(re);
    return response;
}

} // namespace muravel::room
