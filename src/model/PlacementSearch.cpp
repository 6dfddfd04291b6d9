#include "model/PlacementSearch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace muravel::model {

namespace {

constexpr std::string_view kMetricNames[] = {"stddev", "range", "notch"};

std::string rangeText(const DistanceRange& range) {
    return std::to_string(range.first_in) + ".." + std::to_string(range.last_in);
}

std::string rangeProblem(std::string_view boundary, const DistanceRange& range) {
    const std::string name(boundary);
    if (range.step_in < 1) return "the step between distances must be 1 inch or more, not " + std::to_string(range.step_in);
    if (range.first_in < 0) return "the " + name + " distances " + rangeText(range) + " start below 0 inches";
    if (range.first_in > range.last_in)
        return "the " + name + " distances " + rangeText(range) + " run backwards; give the smaller one first (" +
               std::to_string(range.last_in) + ".." + std::to_string(range.first_in) + ")";
    return {};
}

std::string numberText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Writes the entry text into a string that keeps its storage, so a search
// that sets it for every placement allocates nothing.
void setEntry(std::string& entry, int16_t distance_in, SurfaceTreatment surface) {
    char text[8];
    char* end = std::to_chars(text, text + 6, distance_in).ptr;
    if (surface == SurfaceTreatment::Carpeted) *end++ = 'C';
    if (surface == SurfaceTreatment::Draped) *end++ = 'D';
    entry.assign(text, end);
}

// True when placement a ranks before placement b.
bool ranksBefore(const std::vector<BandSpread>& spreads, int64_t a, int64_t b) {
    const float sa = spreads[size_t(a)].score_db, sb = spreads[size_t(b)].score_db;
    return sa < sb || (sa == sb && a < b);
}

} // namespace

std::string_view metricName(SpreadMetric metric) { return kMetricNames[size_t(metric)]; }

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
    return int64_t(s.floor.count()) * s.side.count() * s.rear.count();
}

Placement placementAt(const PlacementSearch& s, int64_t index) {
    const int64_t rears = s.rear.count(), sides = s.side.count();
    return {s.floor.at(int32_t(index / (rears * sides))), s.side.at(int32_t(index / rears % sides)),
            s.rear.at(int32_t(index % rears))};
}

std::string placementEntryText(int16_t distance_in, SurfaceTreatment surface) {
    std::string entry;
    setEntry(entry, distance_in, surface);
    return entry;
}

void placementSettings(const PlacementSearch& s, Placement p, shell::RoomSettings& settings) {
    settings.roomHeight = s.roomHeight;
    settings.listenDistance = s.listenDistance;
    settings.floorDistance = p.floor_in;
    setEntry(settings.floorEntry, p.floor_in, s.floorSurface);
    settings.sideDistance = p.side_in;
    setEntry(settings.sideEntry, p.side_in, s.sideSurface);
    settings.rearDistance = p.rear_in;
    setEntry(settings.rearEntry, p.rear_in, s.rearSurface);
}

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

std::string searchProblem(const PlacementSearch& s) {
    if (s.roomHeight < 0) return "the room height must be 0 (a sloped ceiling) or more, not " + std::to_string(s.roomHeight);
    if (s.listenDistance < 0) return "the listening distance must be 0 or more, not " + std::to_string(s.listenDistance);
    for (const auto& [name, range] : {std::pair{"floor", s.floor}, {"side", s.side}, {"rear", s.rear}})
        if (std::string problem = rangeProblem(name, range); !problem.empty()) return problem;
    if (s.roomHeight > 0 && s.floor.last_in > s.roomHeight)
        return "the floor distances " + rangeText(s.floor) + " reach above the ceiling of a room " +
               std::to_string(s.roomHeight) + " inches high";
    if (const int64_t count = placementCount(s); count > kMaxPlacements)
        return "the ranges give " + std::to_string(count) + " placements, more than the " +
               std::to_string(kMaxPlacements) + " a search takes; narrow a range or take a larger step";
    if (!(s.stepFactor > 1.0f) || !std::isfinite(s.stepFactor)) return "the sweep's step factor must be above 1";
    const std::string band = numberText(s.band.low_hz) + ".." + numberText(s.band.high_hz) + " Hz";
    if (!std::isfinite(s.band.low_hz) || !std::isfinite(s.band.high_hz) || s.band.low_hz > s.band.high_hz)
        return "the band " + band + " runs backwards; give the lower frequency first";
    const size_t points = bandGrid(s.stepFactor, s.band).size();
    if (points < 2)
        return "the band " + band + " holds " + std::to_string(points) +
               (points == 1 ? " frequency" : " frequencies") +
               " of the sweep, which runs from 21 Hz to just below 700 Hz; a score needs at least two";
    if (points > UINT16_MAX) return "the band " + band + " holds too many frequencies of the sweep";
    return {};
}

BandSpread bandSpread(const float* level_db, size_t count, SpreadMetric metric) {
    BandSpread spread;
    spread.lowest_db = spread.highest_db = level_db[0];
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float level = level_db[i];
        sum += level;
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

SearchResult searchPlacements(const PlacementSearch& search, unsigned jobs, const SearchProgress& onProgress) {
    const auto start = std::chrono::steady_clock::now();
    SearchResult result;
    result.band = bandGrid(search.stepFactor, search.band);
    const int64_t total = placementCount(search);
    result.spreads.resize(size_t(total));

    // Threads take chunks of placements in turn; a chunk is a few
    // milliseconds of work, small enough to keep every thread busy to the end.
    constexpr int64_t kChunk = 64;
    const int64_t chunks = (total + kChunk - 1) / kChunk;
    const unsigned threads = unsigned(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(chunks, 1)));
    std::atomic<int64_t> nextChunk{0}, done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;

    // Every buffer a thread uses is made here, before it starts: the loop over
    // the placements allocates nothing.
    std::vector<std::vector<float>> levels(threads, std::vector<float>(result.band.size()));
    std::vector<shell::RoomSettings> settings(threads);
    for (shell::RoomSettings& s : settings)
        for (std::string* entry : {&s.floorEntry, &s.sideEntry, &s.rearEntry}) entry->reserve(8);

    auto work = [&](unsigned thread) {
        float* level = levels[thread].data();
        shell::RoomSettings& room = settings[thread];
        for (int64_t chunk; (chunk = nextChunk.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const int64_t first = chunk * kChunk, end = std::min(total, first + kChunk);
            for (int64_t i = first; i < end; ++i) {
                placementSettings(search, placementAt(search, i), room);
                const PathTable table = computePathTable(room);
                size_t n = 0;
                sweepResponse(table, result.band, [&](const SweepPoint& p) { level[n++] = p.levelDb; });
                result.spreads[size_t(i)] = bandSpread(level, n, search.metric);
            }
            done.fetch_add(end - first, std::memory_order_relaxed);
        }
        const std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_one();
    };

    // A thread the system cannot start (its limit of threads or of memory
    // reached) leaves its chunks to the others; with none started, this one
    // does the work.
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.size() < threads) {
        {
            const std::lock_guard lock(mutex);
            running -= threads - unsigned(pool.size());
            if (pool.empty()) running = 1;
        }
        if (pool.empty()) work(0);
    }
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            if (!onProgress) continue;
            lock.unlock();
            onProgress(done.load(std::memory_order_relaxed), total, std::chrono::steady_clock::now() - start);
            lock.lock();
        }
    }
    for (std::thread& t : pool) t.join();
    if (onProgress) onProgress(total, total, std::chrono::steady_clock::now() - start);
    return result;
}

std::vector<int64_t> bestPlacements(const SearchResult& result, size_t count) {
    const auto& spreads = result.spreads;
    count = std::min(count, spreads.size());
    // A heap of the best so far with the worst of them on top: one pass over
    // the grid, memory for count positions only.
    std::vector<int64_t> best;
    best.reserve(count);
    auto before = [&](int64_t a, int64_t b) { return ranksBefore(spreads, a, b); };
    for (int64_t i = 0; i < int64_t(spreads.size()) && count > 0; ++i) {
        if (best.size() < count) {
            best.push_back(i);
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(i, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            best.back() = i;
            std::push_heap(best.begin(), best.end(), before);
        }
    }
    std::sort_heap(best.begin(), best.end(), before);
    return best;
}

} // namespace muravel::model
