/*
 * Builds a grid of listening positions over a room's floor, leaves out those close to a speaker,
 * and scores the rest for the speakers as they stand. seatMapGridOf checks the options and lays
 * out the grid; scoreSeatMap takes it with a model and returns a score for each position and the
 * best of them. Positions are numbered row by row, and that one index links the grid, the keeps
 * test and the score vector. searchPairOf chooses the scoring path: a matching pair goes through
 * the placement search's levels a whole row at a time, other speakers through a sum at each seat.
 * Worker threads claim rows from a shared counter, and the calling thread waits and reports
 * progress.
 */
#include "room/SeatMap.h"
#include "room/PressureLevel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "room/ImageSources.h"

namespace muravel::room {

namespace {

// Twelve significant digits, as the placement grid's lengths.
double decimal12(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return std::strtod(text, nullptr);
}

// The multiples of step from the first at least minWall from the low wall to
// the last at least minWall from the high one.
LengthRange wallToWall(double length, double step, double minWall) {
    // The 1e-9 keeps a quotient that is a rounding error above a whole number from being pushed up
    // to the next multiple. With length 4, step 0.2 and minWall 0.5 the quotient 2.5 goes up to 3,
    // so the range starts at 0.6; its end, 3.5, is a bound and need not be a multiple itself.
    const double first = decimal12(std::ceil(minWall / step - 1e-9) * step);
    return LengthRange{first, decimal12(length - minWall), step};
}

} // namespace

// The remainder by the row length gives the column and the quotient the row: with 5 positions
// across, index 12 is column 2 of row 2. The range across must not be empty, or the division is by
// zero.
Point SeatMapGrid::seatAt(int64_t index) const {
    const int64_t nx = across.count();
    return {across.at(index % nx) * metresPerUnit, along.at(index / nx) * metresPerUnit, seatHeight * metresPerUnit};
}

// Distance is taken in the floor plane only, so a speaker high above a seat still rules it out.
// The answer depends on nothing but the grid, so the count of positions and the workers agree on
// which are scored.
bool SeatMapGrid::keeps(int64_t index) const {
    const Point p = seatAt(index);
    for (const Point& s : speakers)
        // A position the clearance away, to the rounding of its lengths, is kept.
        if (std::hypot(p.x_m - s.x_m, p.y_m - s.y_m) < kSpeakerClearance_m - 1e-9) return false;
    return true;
}

SeatMapGrid seatMapGridOf(const RoomSize& room, const std::vector<Point>& speakers, double metresPerUnit, double step, double minWall, double seatHeight,
                          std::string& problem, const LengthText& lengthText) {
    SeatMapGrid g;
    g.room = room;
    g.speakers = speakers;
    g.metresPerUnit = metresPerUnit;
    g.seatHeight = seatHeight;
    problem.clear();
    // Written as a negated comparison so that NaN is refused too.
    if (!(step > 0.0) || !std::isfinite(step)) {
        problem = "--map-step: the step between positions must be above 0, not " + lengthText(step);
        return g;
    }
    if (!(minWall >= 0.0) || !std::isfinite(minWall)) {
        problem = "--min-wall: the distance must be 0 or more, not " + lengthText(minWall);
        return g;
    }
    const double x = room.x_m / metresPerUnit, y = room.y_m / metresPerUnit, z = room.z_m / metresPerUnit;
    // With minWall 0.5 in a room 2.4 high, heights from 0.5 to 1.9 pass, give or take the rounding
    // slack. The last test still refuses a seat on the floor or the ceiling when minWall is 0, and
    // a NaN height.
    if (seatHeight < minWall - 1e-9 || z - seatHeight < minWall - 1e-9 || !(seatHeight > 0.0 && seatHeight < z)) {
        problem = "no seat is left on the map: the seats' height " + lengthText(seatHeight) + " is nearer than " +
                  lengthText(minWall) + " (--min-wall) to the floor or the ceiling of a room " + lengthText(z) +
                  " high";
        return g;
    }
    // A room tens of thousands of steps across is refused before its ranges
    // are counted out.
    if (x / step > double(kMaxMapSeats) || y / step > double(kMaxMapSeats)) {
        problem = "--map-step " + lengthText(step) + " gives far more than " + std::to_string(kMaxMapSeats) +
                  " positions; take a larger step";
        return g;
    }
    g.across = wallToWall(x, step, minWall);
    g.along = wallToWall(y, step, minWall);
    const int64_t nx = g.across.count(), ny = g.along.count();
    if (nx == 0 || ny == 0) {
        problem = "no seat is left on the map: no multiple of the step " + lengthText(step) + " lies " +
                  lengthText(minWall) + " (--min-wall) or more from both walls of a room " + lengthText(x) + " by " +
                  lengthText(y);
        return g;
    }
    if (nx * ny > kMaxMapSeats) {
        problem = "--map-step " + lengthText(step) + " gives " + std::to_string(nx * ny) + " positions, more than the " +
                  std::to_string(kMaxMapSeats) + " a map takes; take a larger step";
        return g;
    }
    // One kept position is enough, so the scan stops at the first and runs through the whole grid
    // only when none is left.
    for (int64_t i = 0; i < nx * ny; ++i)
        if (g.keeps(i)) return g;
    problem = "no seat is left on the map: every position of the grid lies within " +
              lengthText(kSpeakerClearance_m / metresPerUnit) + " of a speaker";
    return g;
}

// Comparisons are exact on purpose: a pair that is off by the last bit is scored by the general
// sum rather than as a slightly different pair.
std::optional<PairPlacement> searchPairOf(const RoomSize& room, const std::vector<Point>& speakers) {
    if (speakers.size() != 2) return std::nullopt;
    const Point& a = speakers[0];
    const Point& b = speakers[1];
    if (!(a.x_m < b.x_m) || a.y_m != b.y_m || a.z_m != b.z_m) return std::nullopt;
    PlacementGrid g;
    g.room = room;
    const double centre_m = 0.5 * room.x_m;
    // The spacing whose pair stands exactly where the speakers do, if any.
    for (double apart_m : {b.x_m - a.x_m, 2.0 * (centre_m - a.x_m), 2.0 * (b.x_m - centre_m)}) {
        const PairPlacement p{a.y_m, apart_m, a.z_m, 0.0};
        const std::array<Point, 2> at = speakersOf(g, p);
        if (at[0] == a && at[1] == b) return p;
    }
    return std::nullopt;
}

SeatMapResult scoreSeatMap(const SeatMapGrid& grid, const PlacementModel& model, PlaceMetric metric, unsigned jobs,
                           const SeatMapProgress& progress) {
    const std::vector<Point>& speakers = grid.speakers;
    const auto start = std::chrono::steady_clock::now();
    const int64_t total = grid.size(), nx = grid.across.count(), rows = grid.along.count();
    SeatMapResult result;
    // NaN marks a position as not scored. Each row belongs to one worker, so the workers write to
    // separate elements and need no lock here.
    result.score_db.assign(size_t(total), std::nan(""));
    // The placement search's levels serve a pair that plays the signal as it
    // is; filtered speakers are summed one by one, each with its factors.
    const bool plain = std::all_of(grid.chains.begin(), grid.chains.end(), [](const SourceChain& c) { return c.plain(); });
    const std::optional<PairPlacement> pair = plain ? searchPairOf(grid.room, speakers) : std::nullopt;
    // An empty entry means the speaker's pressure is added unchanged, which also covers speakers
    // without a chain.
    std::vector<std::vector<std::complex<double>>> factors(speakers.size());
    for (size_t k = 0; k < grid.chains.size() && k < speakers.size(); ++k)
        if (!grid.chains[k].plain()) factors[k] = chainFactors(grid.chains[k], grid.frequencies_hz);
    // Other speakers: their images are the same for every seat, placed once
    // and shared.
    std::vector<SourceImages> images(pair ? 0 : speakers.size());
    for (size_t k = 0; k < images.size(); ++k)
        placeImages(model.pair.lattice, model.pair.size, speakers[k], images[k]);
    const double centre_m = 0.5 * grid.room.x_m;

    // Progress counts the positions scored: those left out cost nothing.
    int64_t scored = 0;
    for (int64_t i = 0; i < total; ++i) scored += grid.keeps(i);
    // A row is the unit of work, so threads beyond the number of rows would have nothing to do: 16
    // jobs on 5 rows give 5 threads, and 0 jobs give 1.
    const unsigned threads = unsigned(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(rows, 1)));
    std::atomic<int64_t> next{0}, done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    std::exception_ptr failure;
    // The buffers are made inside the try, so each worker has its own and a failed allocation is
    // passed on like any other exception.
    auto work = [&] {
        try {
            const size_t nf = model.frequencies();
            std::vector<double> re(nf), im(nf), pairRe(nf), pairIm(nf), level;
            LateImpulse impulse;
            SeatExtremes extremes;
            for (int64_t row; (row = next.fetch_add(1)) < rows;) {
                if (pair) {
                    // A row of seats at once through the placement search's
                    // own levels: the main seat on the centre line, the row's
                    // positions beside it as a sofa's seats.
                    PlacementGrid seats;
                    seats.room = grid.room;
                    seats.seatHeight = grid.seatHeight * grid.metresPerUnit;
                    std::vector<int64_t> at;  // the position of each seat beside the main one
                    int64_t onCentre = -1;
                    for (int64_t i = row * nx; i < (row + 1) * nx; ++i) {
                        if (!grid.keeps(i)) continue;
                        const double x_m = grid.seatAt(i).x_m;
                        // A seat exactly on the centre line is the main seat itself, so it is read
                        // from the first block of levels instead of being added as an offset of 0.
                        if (x_m == centre_m) {
                            onCentre = i;
                            continue;
                        }
                        seats.seatOffsets.push_back(x_m - centre_m);
                        at.push_back(i);
                    }
                    PairPlacement p = *pair;
                    p.seatFront_m = grid.along.at(row) * grid.metresPerUnit;
                    // One block of nf levels per seat, the main seat first: with nf 100 and 3
                    // seats beside it, 400 values, the second of those seats starting at 200. The
                    // main block is there even when no position lies on the centre line, and is
                    // then not scored.
                    level.resize((1 + at.size()) * nf);
                    roomLevels(seats, model)()->levels(p, level.data());
                    if (onCentre >= 0)
                        result.score_db[size_t(onCentre)] = placementScore(level.data(), 1, nf, metric, &extremes);
                    for (size_t k = 0; k < at.size(); ++k)
                        result.score_db[size_t(at[k])] =
                            placementScore(level.data() + (1 + k) * nf, 1, nf, metric, &extremes);
                    done.fetch_add(int64_t(at.size()) + (onCentre >= 0));
                    continue;
                }
                level.resize(nf);
                for (int64_t i = row * nx; i < (row + 1) * nx; ++i) {
                    if (grid.keeps(i)) {
                        // Term for term the sum of computeRoomResponse: each
                        // speaker's pressure alone, added in turn at the seat,
                        // then the level.
                        const Point seat = grid.seatAt(i);
                        std::fill(re.begin(), re.end(), 0.0);
                        std::fill(im.begin(), im.end(), 0.0);
                        for (size_t k = 0; k < images.size(); ++k) {
                            std::fill(pairRe.begin(), pairRe.end(), 0.0);
                            std::fill(pairIm.begin(), pairIm.end(), 0.0);
                            addPairPressure(model.pair, images[k], speakers[k], seat, pairRe, pairIm, impulse);
                            if (factors[k].empty()) {
                                for (size_t f = 0; f < nf; ++f) re[f] += pairRe[f], im[f] += pairIm[f];
                                continue;
                            }
                            for (size_t f = 0; f < nf; ++f) {
                                // The factor is complex, so it scales and turns the phase at that
                                // frequency; a factor of -1 flips both parts.
                                const std::complex<double> p = std::complex<double>(pairRe[f], pairIm[f]) * factors[k][f];
                                re[f] += p.real(), im[f] += p.imag();
                            }
                        }
                        for (size_t k = 0; k < nf; ++k) level[k] = pressureLevel_db(re[k], im[k]);
                        result.score_db[size_t(i)] = placementScore(level.data(), 1, nf, metric, &extremes);
                        done.fetch_add(1);
                    }
                }
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            // Moving the counter to the end lets the other workers finish the row they are on and
            // take no more.
            next.store(rows);
        }
        std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_all();
    };
    // Fewer threads than asked when the system starts no more; none, and
    // the calling thread does it all.
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    {
        std::lock_guard lock(mutex);
        // Threads that never started are taken off the count: 8 wanted and 5 started removes 3.
        // Workers may already have counted themselves down, so this can bring it to 0 without a
        // notification; the wait below tests the count before it sleeps. With no thread started,
        // one is added back for the calling thread's own run.
        running -= threads - unsigned(pool.size());
        if (pool.empty()) ++running;
    }
    if (pool.empty()) work();
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; }))
            if (progress) {
                // The lock is released during the callback so that a slow one does not hold up
                // workers that are finishing.
                lock.unlock();
                progress(done.load(), scored, std::chrono::steady_clock::now() - start);
                lock.lock();
            }
    }
    // The workers use this function's locals by reference, so all are joined before a failure is
    // rethrown or the scores are read.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(scored, scored, std::chrono::steady_clock::now() - start);
    for (int64_t i = 0; i < total; ++i) {
        const double s = result.score_db[size_t(i)];
        // The strict comparison keeps the earliest of equal scores: 3.1, 2.4, 2.4 gives index 1.
        // NaN is tested first, since as a first best it would never be replaced.
        if (!std::isnan(s) && (result.best < 0 || s < result.score_db[size_t(result.best)])) result.best = i;
    }
    result.elapsed = std::chrono::steady_clock::now() - start;
    result.threads = std::max(1u, unsigned(pool.size()));
    return result;
}

} // namespace muravel::room
