#include "room/RoomSearch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace muravel::room {

namespace {

// Threads take chunks of the grid in turn. A chunk ends after one placement
// the rules keep, or after a run of placements they leave out: a placement
// that is scored is milliseconds of work, one that is left out a few
// nanoseconds, so every thread stays busy to the end of the grid and taking
// a chunk costs nothing beside its work.
constexpr int64_t kKeptPerChunk = 1;
constexpr int64_t kLongestChunk = 4096;

// The best so far with the worst of them on top, at most count.
class BestHeap {
public:
    explicit BestHeap(size_t count) : count_(count) { heap_.reserve(count); }

    void offer(const ScoredPlacement& candidate) {
        if (count_ == 0) return;
        if (heap_.size() < count_) {
            heap_.push_back(candidate);
            std::push_heap(heap_.begin(), heap_.end(), ranksBefore);
        } else if (ranksBefore(candidate, heap_.front())) {
            std::pop_heap(heap_.begin(), heap_.end(), ranksBefore);
            heap_.back().index = candidate.index;
            heap_.back().placement = candidate.placement;
            heap_.back().score_db = candidate.score_db;
            heap_.back().seats.assign(candidate.seats.begin(), candidate.seats.end());
            std::push_heap(heap_.begin(), heap_.end(), ranksBefore);
        }
    }
    std::vector<ScoredPlacement>& placements() { return heap_; }

private:
    size_t count_;
    std::vector<ScoredPlacement> heap_;
};

// What one thread found.
struct ThreadResult {
    explicit ThreadResult(size_t top) : best(top) {}
    BestHeap best;
    int64_t scored = 0;
    std::array<int64_t, kLeftOutKinds> leftOut{};
};

} // namespace

bool ranksBefore(const ScoredPlacement& a, const ScoredPlacement& b) {
    const bool aNumber = !std::isnan(a.score_db), bNumber = !std::isnan(b.score_db);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.score_db != b.score_db) return a.score_db < b.score_db;
    return a.index < b.index;
}

namespace {

// The grid's placements by position, each range's lengths worked out once,
// as placementAt gives them: a length of a range takes longer to work out
// than the rules take, or than a placement that is quickly scored.
class GridLengths {
public:
    explicit GridLengths(const PlacementGrid& grid)
        : grid_(grid), front_(lengths(grid.front)), height_(lengths(grid.height)), seatFront_(lengths(grid.seatFront)) {
        // Each spacing's distance apart and shift off the centre line.
        if (grid.sideLeft && grid.sideRight) {
            const std::vector<double> left = lengths(*grid.sideLeft), right = lengths(*grid.sideRight);
            for (double l : left)
                for (double r : right) {
                    PairPlacement p;
                    setSides(grid, p, l, r);
                    spacing_.emplace_back(p.apart_m, p.shift_m);
                }
        } else {
            for (double a : lengths(grid.apart)) spacing_.emplace_back(a, 0.0);
        }
        if (grid.seatAcross)
            for (double x : lengths(*grid.seatAcross)) across_.emplace_back(x);
        else
            across_.emplace_back(std::nullopt);
    }

    PairPlacement at(int64_t index) const {
        const std::array<int64_t, 5> i = rangeIndicesAt(grid_, index);
        const auto [apart, shift] = spacing_[size_t(i[1])];
        return {front_[size_t(i[0])], apart, height_[size_t(i[2])], seatFront_[size_t(i[3])], across_[size_t(i[4])],
                shift};
    }

    // Calls visit(index, why) for every placement in grid order until visit
    // answers false.
    template <class Visit>
    void forEachLeftOut(Visit visit) const {
        int64_t index = 0;
        for (double f : front_)
            for (const auto& [a, shift] : spacing_)
                for (double h : height_)
                    for (double s : seatFront_)
                        for (const std::optional<double>& x : across_)
                            if (!visit(index++, leftOutOf(grid_, PairPlacement{f, a, h, s, x, shift}))) return;
    }

private:
    std::vector<double> lengths(const LengthRange& range) const {
        std::vector<double> metres(size_t(std::max<int64_t>(0, range.count())));
        for (size_t i = 0; i < metres.size(); ++i) metres[i] = range.at(int64_t(i)) * grid_.metresPerUnit;
        return metres;
    }

    const PlacementGrid& grid_;
    std::vector<double> front_, height_, seatFront_;
    std::vector<std::pair<double, double>> spacing_;  // apart, shift
    std::vector<std::optional<double>> across_;  // one none without a range across
};

template <class Visit>
void forEachLeftOut(const PlacementGrid& grid, Visit visit) {
    if (placementCount(grid) == 0) return;
    GridLengths(grid).forEachLeftOut(visit);
}

} // namespace

std::array<int64_t, kLeftOutKinds> countLeftOut(const PlacementGrid& grid) {
    std::array<int64_t, kLeftOutKinds> count{};
    forEachLeftOut(grid, [&](int64_t, LeftOut why) {
        ++count[size_t(why)];
        return true;
    });
    return count;
}

int64_t firstKept(const PlacementGrid& grid) {
    int64_t first = -1;
    forEachLeftOut(grid, [&](int64_t index, LeftOut why) {
        if (why == LeftOut::None) first = index;
        return first < 0;
    });
    return first;
}

SearchSummary searchRoom(const RoomSearch& search, const PlacementLevelsFactory& makeLevels, unsigned jobs,
                         const PlacementSink& sink, const RoomSearchProgress& onProgress) {
    const auto start = std::chrono::steady_clock::now();
    const PlacementGrid& grid = search.grid;
    const int64_t total = placementCount(grid);
    const GridLengths lengths(grid);
    const size_t seats = 1 + grid.seatOffsets.size(), frequencies = search.frequencies;
    const unsigned threads = unsigned(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(total, 1)));

    // Streamed placements wait in a ring of chunks until every earlier chunk
    // has been handed on; a thread that runs that far ahead waits, so the
    // memory stays that of the ring whatever the grid's size.
    const bool streaming = bool(sink);
    const int64_t window = streaming ? int64_t(threads) * 4 : INT64_MAX;
    struct Slot {
        std::vector<ScoredPlacement> rows;
        bool ready = false;
    };
    std::vector<Slot> ring(streaming ? size_t(window) : 0);

    std::mutex mutex;
    std::condition_variable workerWake, mainWake;
    int64_t nextChunk = 0, nextIndex = 0, handedOn = 0;
    bool allTaken = total == 0;  // every placement of the grid handed out
    unsigned running = threads;
    bool stop = false;
    std::exception_ptr failure;
    // The progress counts the placements scored of those the rules keep: one
    // left out costs next to nothing, and they crowd some parts of the grid,
    // so a count of the grid's positions would run ahead of the work.
    std::atomic<int64_t> done{0};
    const int64_t kept = onProgress ? countLeftOut(grid)[size_t(LeftOut::None)] : 0;
    std::vector<ThreadResult> results(threads, ThreadResult(search.top));

    // Every thread's levels are made here, before any starts: memory that
    // cannot be had ends the search before any work is done.
    std::vector<std::unique_ptr<PlacementLevels>> levelsOf(threads);
    for (std::unique_ptr<PlacementLevels>& levels : levelsOf) levels = makeLevels();

    // Works out placement i into `current` on the levels of a thread: false
    // when the rules leave it out.
    auto score = [&](int64_t i, PlacementLevels& levels, ThreadResult& result, std::vector<double>& level,
                     ScoredPlacement& current) {
        const PairPlacement placement = lengths.at(i);
        if (const LeftOut why = leftOutOf(grid, placement); why != LeftOut::None) {
            ++result.leftOut[size_t(why)];
            return false;
        }
        levels.levels(placement, level.data());
        current.index = i;
        current.placement = placement;
        current.score_db = placementScore(level.data(), seats, frequencies, search.metric, current.seats.data());
        ++result.scored;
        result.best.offer(current);
        return true;
    };

    auto work = [&](unsigned thread) {
        ThreadResult& result = results[thread];
        try {
            std::vector<double> level(seats * frequencies);
            ScoredPlacement current;
            current.seats.resize(seats);
            for (;;) {
                int64_t chunk = 0, first = 0, end = 0;
                {
                    std::unique_lock lock(mutex);
                    workerWake.wait(lock, [&] { return stop || allTaken || nextChunk - handedOn < window; });
                    if (stop || allTaken) break;
                    chunk = nextChunk++;
                    first = end = nextIndex;
                    for (int64_t kept = 0; end < total && kept < kKeptPerChunk && end - first < kLongestChunk; ++end)
                        if (leftOutOf(grid, lengths.at(end)) == LeftOut::None) ++kept;
                    nextIndex = end;
                    if (end == total) {
                        allTaken = true;
                        workerWake.notify_all();
                    }
                }
                std::vector<ScoredPlacement> rows;
                int64_t scored = 0;
                for (int64_t i = first; i < end; ++i)
                    if (score(i, *levelsOf[thread], result, level, current)) {
                        ++scored;
                        if (streaming) rows.push_back(current);
                    }
                done.fetch_add(scored, std::memory_order_relaxed);
                if (streaming) {
                    const std::lock_guard lock(mutex);
                    Slot& slot = ring[size_t(chunk % window)];
                    slot.rows = std::move(rows);
                    slot.ready = true;
                    mainWake.notify_one();
                }
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            stop = true;
            workerWake.notify_all();
        }
        const std::lock_guard lock(mutex);
        --running;
        mainWake.notify_one();
    };

    auto lastShown = start;
    auto progress = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (!onProgress || now - lastShown < std::chrono::milliseconds(100)) return;
        lastShown = now;
        onProgress(done.load(std::memory_order_relaxed), kept, now - start);
    };

    // A thread the system cannot start (its limit of threads or of memory
    // reached) leaves its chunks to the others; with none started, this one
    // works through the grid alone, in order, handing each placement on as it
    // is scored.
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.empty()) {
        std::vector<double> level(seats * frequencies);
        ScoredPlacement current;
        current.seats.resize(seats);
        for (int64_t i = 0; i < total; ++i) {
            if (!score(i, *levelsOf[0], results[0], level, current)) continue;
            if (streaming) sink(current);
            done.fetch_add(1, std::memory_order_relaxed);
            progress();
        }
        running = 0;
    } else if (pool.size() < threads) {
        const std::lock_guard lock(mutex);
        running -= threads - unsigned(pool.size());
    }
    try {
        std::unique_lock lock(mutex);
        for (;;) {
            if (streaming && !stop && ring[size_t(handedOn % window)].ready) {
                Slot& slot = ring[size_t(handedOn % window)];
                std::vector<ScoredPlacement> rows = std::move(slot.rows);
                slot.rows.clear();
                slot.ready = false;
                ++handedOn;
                workerWake.notify_all();
                lock.unlock();
                for (const ScoredPlacement& row : rows) sink(row);
                progress();
                lock.lock();
                continue;
            }
            if (running == 0) break;
            mainWake.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            progress();
            lock.lock();
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            stop = true;
            if (!failure) failure = std::current_exception();
        }
        workerWake.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    if (onProgress) onProgress(kept, kept, std::chrono::steady_clock::now() - start);

    SearchSummary summary;
    summary.gridSize = total;
    for (ThreadResult& result : results) {
        summary.scored += result.scored;
        for (size_t why = 0; why < kLeftOutKinds; ++why) summary.leftOut[why] += result.leftOut[why];
        for (ScoredPlacement& p : result.best.placements()) summary.best.push_back(std::move(p));
    }
    std::sort(summary.best.begin(), summary.best.end(), ranksBefore);
    if (summary.best.size() > search.top) summary.best.resize(search.top);
    summary.elapsed = std::chrono::steady_clock::now() - start;
    summary.threads = std::max<unsigned>(1, unsigned(pool.size()));
    return summary;
}

} // namespace muravel::room
