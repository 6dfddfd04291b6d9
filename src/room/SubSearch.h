#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "room/PlacementScore.h"
#include "room/SubOptimiser.h"
#include "room/SubPressures.h"

namespace muravel::room {

// The subwoofer search of `muravel place --subs N`: every combination of N
// of the candidate positions (the subwoofers are alike, so the order within a
// combination does not matter: each is taken once, its positions in the
// candidates' order), each with its gains, delays and polarities chosen by
// optimiseSubs, all scored on one table of the positions' pressures.

inline constexpr size_t kMostSubs = 4;
// What one search may ask: the combinations, and the terms of their trials
// (each trial a sum of every subwoofer at every seat and frequency).
inline constexpr int64_t kMostSubCombinations = 1000000;
inline constexpr double kMostSubTrialTerms = 2e11;

// How many combinations of `subs` of `positions` there are (the binomial
// coefficient), or INT64_MAX where that is more.
int64_t subCombinationCount(size_t positions, size_t subs);

// Why a search of `subs` subwoofers (1 to kMostSubs) at `positions`
// candidates, `seats` seats and `frequencies` frequencies asks more than one
// search may, or too little (fewer candidates than subwoofers), or nullopt
// when it does not; the message names the limit.
std::optional<std::string> subSearchProblem(size_t positions, size_t subs, size_t seats, size_t frequencies);

// One combination scored.
struct ScoredSubs {
    int64_t index = 0;              // its place among the combinations, lexicographic
    std::vector<size_t> positions;  // indices into the table's positions, rising
    std::vector<SubTuning> settings;
    double before_db = 0.0;  // every subwoofer at 0 dB, 0 ms, normal polarity
    double score_db = 0.0;   // with the settings chosen
    std::vector<SeatExtremes> seats;  // at the settings chosen
};

// True when a ranks before b: the lower score, ties (and scores that are no
// number) to the earlier combination.
bool subsRankBefore(const ScoredSubs& a, const ScoredSubs& b);

// After each combination: how many of how many are done, and the time since
// the start; called on the calling thread only, at most about ten times a
// second and once at the end.
using SubSearchProgress =
    std::function<void(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed)>;

struct SubSearchSummary {
    std::vector<ScoredSubs> scored;  // every combination, in their order
    std::vector<size_t> ranking;     // indices into scored, best first
    std::chrono::steady_clock::duration elapsed{};
    unsigned threads = 0;
};

// Searches every combination of `subs` of the table's positions (free of
// subSearchProblem) on up to `jobs` threads: each combination worked out
// alone, so the result is the same bits for any number of threads.
SubSearchSummary searchSubs(const SubPressureTable& table, size_t subs, PlaceMetric metric, unsigned jobs,
                            const SubSearchProgress& onProgress = {});

} // namespace muravel::room
