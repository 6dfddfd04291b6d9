/*
 * Scores a grid of speaker placements in parallel and keeps the lowest-scoring ones. The calling
 * thread numbers the grid by rows, one floor and side distance with every rear distance; worker
 * threads draw row numbers from a shared counter and build each response from partial sums, so a
 * row adds only what changed. Each worker ranks its placements in a heap of its own, merged after
 * the threads are joined. Row text, when asked for, goes back through a ring of slots guarded by
 * one mutex and is written by the caller. A search must pass searchProblem first, because the
 * counting, dividing and indexing here rely on its checks.
 */
#include "model/PlacementSearch.h"
#include "numbers/RealText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace muravel::model {

namespace {

// Indexed by the value of SpreadMetric, so the order must match the enum's.
constexpr std::string_view kMetricNames[] = {"stddev", "range", "notch"};

std::string rangeText(const DistanceRange& range) {
    return std::to_string(range.first_in) + ".." + std::to_string(range.last_in);
}

// The step is tested first because count() divides by it. Together the three tests leave 0 <=
// first_in <= last_in, so a range that passes holds at least one distance.
std::string rangeProblem(std::string_view boundary, const DistanceRange& range) {
    const std::string name(boundary);
    if (range.step_in < 1) return "the step between distances must be 1 inch or more, not " + std::to_string(range.step_in);
    if (range.first_in < 0) return "the " + name + " distances " + rangeText(range) + " start below 0 inches";
    if (range.first_in > range.last_in)
        return "the " + name + " distances " + rangeText(range) + " run backwards; give the smaller one first (" +
               std::to_string(range.last_in) + ".." + std::to_string(range.first_in) + ")";
    return {};
}


} // namespace

std::string_view metricName(SpreadMetric metric) { return kMetricNames[size_t(metric)]; }

// Leaves metric untouched when the name is unknown, so a caller's default survives a false return.
bool metricOf(std::string_view name, SpreadMetric& metric) {
    for (size_t i = 0; i < std::size(kMetricNames); ++i) {
        if (kMetricNames[i] == name) {
            metric = SpreadMetric(i);
            return true;
        }
    }
    return false;
}

int64_t placementCount(const PlacementSearch& s) {
    // Widening the first factor makes both multiplications 64-bit. Each checked range holds at
    // most 32768 distances, so the product stays within 2^45 even before the grid's size is
    // limited.
    return int64_t(s.floor.count()) * s.side.count() * s.rear.count();
}

// Takes the index apart like a number with mixed digits. In the default grid of 29 floor, 109 side
// and 115 rear distances, index 12650 gives floor index 12650 / 12535 = 1, side index 110 % 109 =
// 1 and rear index 0: 21, 13 and 6 inches.
Placement placementAt(const PlacementSearch& s, int64_t index) {
    const int64_t rears = s.rear.count(), sides = s.side.count();
    return {s.floor.at(int32_t(index / (rears * sides))), s.side.at(int32_t(index / rears % sides)),
            s.rear.at(int32_t(index % rears))};
}

RoomGeometry placementGeometry(const PlacementSearch& s, Placement p) {
    return {s.roomHeight, s.listenDistance, p.floor_in, p.side_in, p.rear_in,
            s.floorSurface, s.sideSurface, s.rearSurface};
}

// Builds the whole sweep and then filters it, rather than starting a sweep at low_hz, so the
// frequencies kept are exactly those of the full sweep whatever the band's ends are.
SweepGrid bandGrid(float stepFactor, FrequencyBand band) {
    SweepGrid sweep = makeSweepGrid(stepFactor);
    SweepGrid grid;
    grid.stepFactor = stepFactor;
    for (size_t i = 0; i < sweep.size(); ++i) {
        if (sweep.frequency[i] < band.low_hz || sweep.frequency[i] > band.high_hz) continue;
        grid.frequency.push_back(sweep.frequency[i]);
        grid.gains.push_back(sweep.gains[i]);
        grid.logFrequency.push_back(sweep.logFrequency[i]);
    }
    return grid;
}

// The order of the checks matters: the ranges are proved sound before placementCount divides by
// their steps, and the step factor and band before bandGrid builds a sweep from them. The first
// problem found is the one reported.
std::string searchProblem(const PlacementSearch& s) {
    if (s.roomHeight < 0) return "the room height must be 0 (a sloped ceiling) or more, not " + std::to_string(s.roomHeight);
    if (s.listenDistance < 0) return "the listening distance must be 0 or more, not " + std::to_string(s.listenDistance);
    for (const auto& [name, range] : {std::pair{"floor", s.floor}, {"side", s.side}, {"rear", s.rear}})
        if (std::string problem = rangeProblem(name, range); !problem.empty()) return problem;
    // A height of 0 stands for a sloped ceiling and sets no limit. A floor distance equal to the
    // height is allowed and puts the speaker at the ceiling, with a ceiling distance of 0.
    if (s.roomHeight > 0 && s.floor.last_in > s.roomHeight)
        return "the floor distances " + rangeText(s.floor) + " reach above the ceiling of a room " +
               std::to_string(s.roomHeight) + " inches high";
    if (const int64_t count = placementCount(s); count > kMaxPlacements)
        return "the ranges give " + std::to_string(count) + " placements, more than the " +
               std::to_string(kMaxPlacements) + " a search takes; narrow a range or take a larger step";
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused as well.
    if (!(s.stepFactor > 1.0f) || !std::isfinite(s.stepFactor)) return "the sweep's step factor must be above 1";
    const std::string band = numbers::shortest(s.band.low_hz) + ".." + numbers::shortest(s.band.high_hz) + " Hz";
    if (!std::isfinite(s.band.low_hz) || !std::isfinite(s.band.high_hz) || s.band.low_hz > s.band.high_hz)
        return "the band " + band + " runs backwards; give the lower frequency first";
    const size_t points = bandGrid(s.stepFactor, s.band).size();
    if (points < 2)
        return "the band " + band + " holds " + std::to_string(points) +
               (points == 1 ? " frequency" : " frequencies") +
               " of the sweep, which runs from 21 Hz to just below 700 Hz; a score needs at least two";
    // BandSpread keeps its points as 16-bit indices, so a longer band could not be indexed.
    if (points > UINT16_MAX) return "the band " + band + " holds too many frequencies of the sweep";
    return {};
}

// Levels of 1, 3 and 2 dB have a mean of 2: StdDev gives sqrt(2/3), about 0.82, Range gives 3 - 1
// = 2, and Notch gives 2 - 1 = 1. Reads level_db[0] before anything else, hence the need for at
// least one level.
BandSpread bandSpread(const float* level_db, size_t count, SpreadMetric metric) {
    BandSpread spread;
    spread.lowest_db = spread.highest_db = level_db[0];
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float level = level_db[i];
        sum += level;
        // The strict comparisons here and below keep the first point where an extreme occurs more
        // than once.
        if (level < spread.lowest_db) {
            spread.lowest_db = level;
            spread.lowestPoint = uint16_t(i);
        }
        if (level > spread.highest_db) {
            spread.highest_db = level;
            spread.highestPoint = uint16_t(i);
        }
    }
    const double mean = sum / double(count);
    switch (metric) {
    case SpreadMetric::StdDev: {
        double squares = 0.0;
        // A second pass, since the deviations need the finished mean. The sum is divided by count,
        // not count - 1: the band's points are the whole set, not a sample.
        for (size_t i = 0; i < count; ++i) {
            const double deviation = double(level_db[i]) - mean;
            squares += deviation * deviation;
        }
        spread.score_db = float(std::sqrt(squares / double(count)));
        break;
    }
    case SpreadMetric::Range: spread.score_db = spread.highest_db - spread.lowest_db; break;
    case SpreadMetric::Notch: spread.score_db = float(mean - double(spread.lowest_db)); break;
    }
    return spread;
}

namespace {

PathTable tableOf(const PlacementSearch& search, Placement placement) {
    return computePathTable(placementGeometry(search, placement));
}

// The frequencies of a band and their gains for each surface treatment, in
// blocks of kResponseBlock lanes; lanes past the band's end hold frequency
// and gains of 0, so every wave they are given is a wave of nothing.
class BandLanes {
public:
    // Rounds the number of blocks up, so a band one frequency longer than a whole number of blocks
    // gets another block, zero but for its first lane.
    explicit BandLanes(const SweepGrid& band) : points_(band.size()), blocks_((band.size() + kResponseBlock - 1) / kResponseBlock) {
        const size_t lanes = blocks_ * kResponseBlock;
        frequency_.assign(lanes, 0.0f);
        for (auto& gains : gains_) gains.assign(lanes, 0.0f);
        for (size_t j = 0; j < points_; ++j) {
            frequency_[j] = band.frequency[j];
            for (SurfaceTreatment surface : {SurfaceTreatment::Hard, SurfaceTreatment::Carpeted, SurfaceTreatment::Draped})
                gains_[size_t(surface)][j] = band.gains[j].of(surface);
        }
    }
    // The real frequencies only. Scores must stop here, as the lanes after it are padding.
    size_t points() const { return points_; }
    size_t blocks() const { return blocks_; }
    const float* frequency(size_t block) const { return &frequency_[block * kResponseBlock]; }
    const float* gains(SurfaceTreatment surface, size_t block) const {
        return &gains_[size_t(surface)][block * kResponseBlock];
    }

private:
    size_t points_, blocks_;
    std::vector<float> frequency_;
    std::vector<float> gains_[3];
};

// The running sums of one room at every frequency of the band, and the
// waves that join them.
class BandSums {
public:
    explicit BandSums(const BandLanes& band) : band_(band), sums_(band.blocks()) {}

    // Sums that hold nothing yet.
    void clear() { std::fill(sums_.begin(), sums_.end(), PolarBlock{}); }
    // Copies into the storage already there, so nothing is allocated per placement. Both sums must
    // be built over the same band.
    void copyFrom(const BandSums& other) { std::copy(other.sums_.begin(), other.sums_.end(), sums_.begin()); }

    // Adds a path at every frequency, as responseBlock adds it.
    void add(const PathEntry& path, bool phaseNeeded) {
        alignas(32) float termPhase[kResponseBlock];
        // The phase is 2 pi x path difference x frequency / speed of sound. Single-precision
        // results depend on the order of these operations, so regrouping them could change the
        // last bits and cost the exact match with placementSpread.
        const float turn = path.pathDifference * twoPi;
        for (size_t b = 0; b < sums_.size(); ++b) {
            const float* frequency = band_.frequency(b);
            for (size_t j = 0; j < kResponseBlock; ++j) termPhase[j] = turn * frequency[j] / speedOfSound_ips;
            addPathToPolarBlock(sums_[b], band_.gains(path.surface, b), termPhase, phaseNeeded);
        }
    }

    // The levels of the sums, as the sweep turns magnitudes into levels: a
    // whole block's lanes, past the band's end too, so level_db holds
    // blocks() * kResponseBlock values.
    void levels(float* level_db) const {
        for (size_t b = 0; b < sums_.size(); ++b) levelsOfPolarBlock(sums_[b], level_db + b * kResponseBlock);
    }

private:
    // Held by reference: the lanes must outlive any use of the sums.
    const BandLanes& band_;
    std::vector<PolarBlock> sums_;
};

// What one thread keeps: the sums after the floor for the floor distance it
// last worked on, after the side wall for its row, the row's spreads, and the
// best placements it has seen.
struct RowWorker {
    RowWorker(const BandLanes& band, int32_t rears, size_t top)
        : afterFloor(band), afterSide(band), sums(band), points(band.points()), level(band.blocks() * kResponseBlock),
          spreads(size_t(rears)), best(top) {}

    BandSums afterFloor, afterSide, sums;
    // No floor index is -1, so a worker's first row always builds the floor sums.
    int32_t floorDone = -1;
    size_t points;
    std::vector<float> level;
    std::vector<BandSpread> spreads;
    BestPlacements best;
    std::string text;
};

// Scores row `row` of the grid: floor index row / sides, side index
// row % sides, every rear distance.
void scoreRow(const PlacementSearch& search, int64_t row, RowWorker& w) {
    const int32_t sides = search.side.count(), rears = search.rear.count();
    const int32_t floorIndex = int32_t(row / sides), sideIndex = int32_t(row % sides);
    const Placement first{search.floor.at(floorIndex), search.side.at(sideIndex), search.rear.at(0)};
    // Taken at the first rear distance, but only its direct, floor and side entries and its term
    // count are used, and none of these depends on the rear distance.
    const PathTable head = tableOf(search, first);
    const int terms = head.termCount;
    // The row counter only rises, so one worker meets floor indices in ascending order and builds
    // each floor's sums at most once.
    if (w.floorDone != floorIndex) {
        w.afterFloor.clear();
        w.afterFloor.add(head[PathSlot::Direct], true);
        w.afterFloor.add(head[PathSlot::Floor], true);
        w.floorDone = floorIndex;
    }
    w.afterSide.copyFrom(w.afterFloor);
    w.afterSide.add(head[PathSlot::SideWall], true);

    const int64_t firstIndex = row * rears;
    for (int32_t r = 0; r < rears; ++r) {
        const PathTable table = tableOf(search, {first.floor_in, first.side_in, search.rear.at(r)});
        w.sums.copyFrom(w.afterSide);
        // The phase of the sum is needed only while another path is still to be added: with 4
        // terms the rear wall is the last, with 5 the ceiling is.
        w.sums.add(table[PathSlot::RearWall], terms > 4);
        // The ceiling's path is the same all along the row, yet it is added anew each time: the
        // paths join in PathSlot order, and floating-point sums taken in another order may round
        // differently.
        if (terms > 4) w.sums.add(table[PathSlot::Ceiling], false);
        w.sums.levels(w.level.data());
        const BandSpread spread = bandSpread(w.level.data(), w.points, search.metric);
        w.spreads[size_t(r)] = spread;
        w.best.offer(firstIndex + r, spread);
    }
}

} // namespace

// Reserving the full size up front means offer never has to reallocate.
BestPlacements::BestPlacements(size_t count) : count_(count) { heap_.reserve(count); }

namespace {
// Breaking ties by grid index leaves no two placements equal in rank, so the outcome does not
// depend on which thread scored what or when.
bool ranksBefore(const RankedPlacement& a, const RankedPlacement& b) {
    return a.spread.score_db < b.spread.score_db || (a.spread.score_db == b.spread.score_db && a.index < b.index);
}
} // namespace

// With ranksBefore as the heap's ordering, the front is the worst placement kept, the only one a
// newcomer must beat. With room for two and scores 3 and 5 held, a 4 replaces the 5, while a 6 is
// turned away after one comparison.
void BestPlacements::offer(int64_t index, const BandSpread& spread) {
    if (count_ == 0) return;
    const RankedPlacement placement{index, spread};
    if (heap_.size() < count_) {
        heap_.push_back(placement);
        std::push_heap(heap_.begin(), heap_.end(), ranksBefore);
    } else if (ranksBefore(placement, heap_.front())) {
        // Moves the worst placement to the back, where it is overwritten, and the push then
        // restores the heap.
        std::pop_heap(heap_.begin(), heap_.end(), ranksBefore);
        heap_.back() = placement;
        std::push_heap(heap_.begin(), heap_.end(), ranksBefore);
    }
}

// Loses nothing: a placement among the best of the whole grid is also among the best of the thread
// that scored it, so it is still in that thread's heap.
void BestPlacements::merge(const BestPlacements& other) {
    for (const RankedPlacement& p : other.heap_) offer(p.index, p.spread);
}

std::vector<RankedPlacement> BestPlacements::ranked() const {
    std::vector<RankedPlacement> best = heap_;
    std::sort(best.begin(), best.end(), ranksBefore);
    return best;
}

BandSpread placementSpread(const PlacementSearch& search, const SweepGrid& band, Placement placement) {
    const PathTable table = tableOf(search, placement);
    std::vector<float> level;
    level.reserve(band.size());
    sweepResponse(table, band, [&](const SweepPoint& p) { level.push_back(p.level_db); });
    return bandSpread(level.data(), level.size(), search.metric);
}

SearchResult searchPlacements(const PlacementSearch& search, unsigned jobs, size_t top, const SearchProgress& onProgress,
                              const SearchRows* rowOutput) {
    const auto start = std::chrono::steady_clock::now();
    SearchResult result;
    result.band = bandGrid(search.stepFactor, search.band);
    result.placements = placementCount(search);
    const int64_t total = result.placements;
    const int32_t rears = search.rear.count();
    const int64_t rows = int64_t(search.floor.count()) * search.side.count();
    // No more threads than rows, since a row is the smallest piece of work handed out. A jobs of 0
    // becomes 1.
    const unsigned threads = unsigned(std::clamp<int64_t>(jobs, 1, rows));

    // Rows are taken in grid order. When their text is to be written in that
    // order, a row may run at most `window` rows ahead of the one written
    // last, and its text waits in the slot of its own in the window.
    const bool ordered = rowOutput && rowOutput->write;
    // With 4 threads the window is 8: rows 0 to 7 may be scored while row 0 is unwritten, and row
    // 8, which shares slot 0, waits until row 0 has been taken out.
    const int64_t window = ordered ? int64_t(threads) * 2 : 0;
    struct Slot {
        int64_t row = -1;
        std::string text;
    };
    std::vector<Slot> slots(static_cast<size_t>(window));
    const size_t rowText = rowOutput ? rowOutput->textPerPlacement * size_t(rears) : 0;
    for (Slot& slot : slots) slot.text.reserve(rowText);

    std::atomic<int64_t> nextRow{0}, done{0};
    std::mutex mutex;
    std::condition_variable changed;
    int64_t written = 0;
    unsigned running = threads;
    // Set under the mutex so that waiting threads cannot miss it, and atomic because the unordered
    // path reads it without the lock.
    std::atomic<bool> stop{false};
    std::exception_ptr failure;

    // Every buffer a thread uses is made here, before it starts: the loop over
    // the placements allocates nothing.
    std::vector<std::unique_ptr<RowWorker>> workers;
    // A heap never holds more than the grid.
    const size_t kept = size_t(std::min<int64_t>(int64_t(std::min<size_t>(top, size_t(INT64_MAX))), total));
    const BandLanes lanes(result.band);
    for (unsigned t = 0; t < threads; ++t) {
        workers.push_back(std::make_unique<RowWorker>(lanes, rears, kept));
        workers.back()->text.reserve(rowText);
    }

    auto work = [&](unsigned thread) {
        RowWorker& w = *workers[thread];
        try {
            // Relaxed order is enough because the counter only hands out distinct numbers; the
            // results themselves pass through the mutex or the joins. Each thread stops at its
            // first number at or past rows.
            for (int64_t row; (row = nextRow.fetch_add(1, std::memory_order_relaxed)) < rows;) {
                if (ordered) {
                    std::unique_lock lock(mutex);
                    // Cannot stall the whole search: the row next to be written always lies inside
                    // the window, so the thread holding it goes on.
                    changed.wait(lock, [&] { return stop || row < written + window; });
                    if (stop) break;
                } else if (stop) {
                    break;
                }
                scoreRow(search, row, w);
                if (rowOutput && rowOutput->take) {
                    w.text.clear();
                    rowOutput->take(row * rears, w.spreads.data(), size_t(rears), w.text);
                }
                if (ordered) {
                    const std::lock_guard lock(mutex);
                    Slot& slot = slots[size_t(row % window)];
                    // The swap hands the worker the slot's old buffer in return, so the reserved
                    // buffers circulate instead of being allocated per row.
                    slot.text.swap(w.text);
                    slot.row = row;
                    changed.notify_all();
                }
                done.fetch_add(rears, std::memory_order_relaxed);
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            // Only the first failure is kept; the others are usually just its companions in a
            // search that is already ending.
            if (!failure) failure = std::current_exception();
            stop = true;
        }
        // Reached after success, stop and failure alike, so the caller's loop sees running fall to
        // 0 and gets woken for it. The lock in the handler above has been released by now.
        const std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };

    // A thread the system cannot start (its limit of threads or of memory
    // reached) leaves its rows to the others; with none started, this one
    // does the work.
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            // Each thread copies the lambda, but its captures are references, so all share the
            // state above and differ only in the worker they use.
            pool.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.empty()) {
        // Every row here, in order, each written as soon as it is scored.
        RowWorker& w = *workers[0];
        auto lastProgress = std::chrono::steady_clock::now();
        for (int64_t row = 0; row < rows; ++row) {
            scoreRow(search, row, w);
            if (rowOutput && rowOutput->take) {
                w.text.clear();
                rowOutput->take(row * rears, w.spreads.data(), size_t(rears), w.text);
            }
            if (ordered) rowOutput->write(w.text);
            done.fetch_add(rears, std::memory_order_relaxed);
            if (onProgress && std::chrono::steady_clock::now() - lastProgress >= std::chrono::milliseconds(100)) {
                lastProgress = std::chrono::steady_clock::now();
                onProgress(done.load(std::memory_order_relaxed), total, lastProgress - start);
            }
        }
        // Makes the waiting loop and the final writing below pass over this case.
        written = rows;
        running = 0;
    } else if (pool.size() < threads) {
        const std::lock_guard lock(mutex);
        // Threads that never started cannot count themselves out. With 8 wanted and 5 started, 3
        // are taken off here, under the lock because the started ones may already be finishing.
        running -= threads - unsigned(pool.size());
    }
    {
        auto lastProgress = std::chrono::steady_clock::now();
        std::string text;
        text.reserve(rowText);
        std::unique_lock lock(mutex);
        while (running > 0) {
            if (ordered && !stop && written < rows && slots[size_t(written % window)].row == written) {
                Slot& slot = slots[size_t(written % window)];
                text.swap(slot.text);
                slot.row = -1;
                // Counted as written once its text is swapped out: the slot is free from then on,
                // so the row one window later may start while this text is still being output.
                ++written;
                changed.notify_all();
                // Output can be slow, so the lock is dropped for it and workers can go on filling
                // slots.
                lock.unlock();
                try {
                    rowOutput->write(text);
                } catch (...) {
                    lock.lock();
                    // The exception is held back rather than let out here, because the threads
                    // must be joined before this function is left. The loop then only waits for
                    // running to reach 0.
                    if (!failure) failure = std::current_exception();
                    stop = true;
                    changed.notify_all();
                    continue;
                }
                lock.lock();
            } else {
                // The time limit keeps progress reports coming when no worker signals, as with
                // long rows.
                changed.wait_for(lock, std::chrono::milliseconds(100));
            }
            if (onProgress && std::chrono::steady_clock::now() - lastProgress >= std::chrono::milliseconds(100)) {
                lastProgress = std::chrono::steady_clock::now();
                lock.unlock();
                onProgress(done.load(std::memory_order_relaxed), total, lastProgress - start);
                lock.lock();
            }
        }
    }
    for (std::thread& t : pool) t.join();
    // Rethrown only after the joins, when no thread can still be using this function's locals.
    if (failure) std::rethrow_exception(failure);
    // The rows finished after the last thread's turn at the loop above.
    for (; ordered && written < rows; ++written) rowOutput->write(slots[size_t(written % window)].text);

    BestPlacements best(kept);
    for (const auto& w : workers) best.merge(w->best);
    result.best = best.ranked();
    // A last report with everything done, given even when the search was too short for a timed
    // one.
    if (onProgress) onProgress(total, total, std::chrono::steady_clock::now() - start);
    return result;
}

} // namespace muravel::model
