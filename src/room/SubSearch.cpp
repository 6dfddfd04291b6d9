/*
 * Scores every choice of subwoofer positions and ranks the results, best first. A caller is
 * expected to pass its numbers through subSearchProblem first, which counts the combinations
 * without building them; searchSubs then lists them all in memory. Worker threads share out that
 * list, each writing only to the slot of the combination it holds. The ranking is made after the
 * sharing out, as a sorted list of indices, so the scored combinations keep their lexicographic
 * order.
 */
#include "room/SubSearch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "room/RoomLimits.h"
#include "room/ShareOut.h"

namespace muravel::room {

namespace {

// Every combination of k of n, each rising, in lexicographic order.
std::vector<std::vector<size_t>> combinationsOf(size_t n, size_t k) {
    std::vector<std::vector<size_t>> all;
    if (k == 0 || k > n) return all;
    std::vector<size_t> c(k);
    for (size_t i = 0; i < k; ++i) c[i] = i;
    for (;;) {
        all.push_back(c);
        // Finds the rightmost entry that can still rise; entry i - 1 is at its top at n - k + i -
        // 1. For 2 of 4, {0,3} has its last entry at the top, so the first rises to 1 and the rest
        // restart just above it, giving {1,2}. When no entry can rise, the list is complete.
        size_t i = k;
        while (i > 0 && c[i - 1] == n - k + i - 1) --i;
        if (i == 0) return all;
        ++c[i - 1];
        for (size_t j = i; j < k; ++j) c[j] = c[j - 1] + 1;
    }
}

} // namespace

int64_t subCombinationCount(size_t positions, size_t subs) {
    if (subs > positions) return 0;
    // C(n, k) built as C(n - k + i, i), each step exact (the product of i
    // consecutive whole numbers divides by i!); saturating.
    uint64_t count = 1;
    for (uint64_t i = 1; i <= subs; ++i) {
        const uint64_t factor = positions - subs + i;
        // Testing by division keeps the product below within 64 bits. C(5, 2) goes 1 * 4 / 1 = 4,
        // then 4 * 5 / 2 = 10.
        if (count > uint64_t(INT64_MAX) / factor) return INT64_MAX;
        count = count * factor / i;
    }
    return int64_t(count);
}

std::optional<std::string> subSearchProblem(size_t positions, size_t subs, size_t seats, size_t frequencies) {
    if (subs < 1 || subs > kMostSubs)
        return std::to_string(subs) + " subwoofers: the search places 1 to " + std::to_string(kMostSubs);
    if (positions < subs)
        return std::to_string(subs) + " subwoofers and only " + std::to_string(positions) +
               (positions == 1 ? " position" : " positions") + " to put them at";
    // With at least as many positions as subwoofers, the count here is 1 or more.
    const int64_t combinations = subCombinationCount(positions, subs);
    if (combinations > kMostSubCombinations)
        return "the search would try " + (combinations == INT64_MAX ? std::string("more than 2^63") :
                                          std::to_string(combinations)) +
               " combinations of " + std::to_string(subs) + " of " + std::to_string(positions) +
               " positions, more than the " + std::to_string(kMostSubCombinations) + " one search may";
    // Worked in double because the product may pass the range of int64_t; the combinations,
    // already held to the limit above, convert exactly.
    const double terms = double(combinations) * subTrialsAtMost(subs) * double(subs * seats * frequencies);
    if (terms > kMostSubTrialTerms)
        return "the search would take " + limitNumberText(terms) + " terms (" + std::to_string(combinations) +
               " combinations x up to " + limitNumberText(subTrialsAtMost(subs)) + " trials x " + std::to_string(subs) +
               " subwoofers x " + std::to_string(seats) + (seats == 1 ? " seat x " : " seats x ") +
               std::to_string(frequencies) + " frequencies), more than the " + limitNumberText(kMostSubTrialTerms) +
               " one search may";
    return std::nullopt;
}

bool subsRankBefore(const ScoredSubs& a, const ScoredSubs& b) {
    // NaN compares false with everything, which would break the strict ordering std::sort
    // requires, so numbers are put ahead of it explicitly.
    const bool aNumber = !std::isnan(a.score_db), bNumber = !std::isnan(b.score_db);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.score_db != b.score_db) return a.score_db < b.score_db;
    return a.index < b.index;
}

SubSearchSummary searchSubs(const SubPressureTable& table, size_t subs, PlaceMetric metric, unsigned jobs,
                            const SubSearchProgress& onProgress) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::vector<size_t>> combinations = combinationsOf(table.positions.size(), subs);
    SubSearchSummary summary;
    summary.scored.resize(combinations.size());
    // Never more threads than combinations, and at least one: 8 jobs for 3 combinations gives 3
    // threads, and 0 jobs gives 1.
    const unsigned threads = unsigned(std::clamp<size_t>(jobs, 1, std::max<size_t>(combinations.size(), 1)));
    std::vector<SubTrial> trials;
    trials.reserve(threads);
    // One trial object for each worker, so that no two threads score on the same one.
    for (unsigned t = 0; t < threads; ++t) trials.emplace_back(table);
    std::atomic<int64_t> done{0};
    const auto total = int64_t(combinations.size());
    auto lastShown = start;
    shareOut(combinations.size(), threads, [&](size_t item, unsigned worker) {
        SubTrial& trial = trials[worker];
        // The slots were sized before the threads started, so this reference stays valid and needs
        // no lock.
        ScoredSubs& s = summary.scored[item];
        s.index = int64_t(item);
        s.positions = combinations[item];
        const std::vector<SubTuning> plain(subs);
        s.before_db = trial.score(s.positions.data(), plain.data(), subs, metric);
        const SubChoice choice = optimiseSubs(trial, s.positions.data(), subs, metric);
        s.settings = choice.settings;
        s.seats.resize(table.seats);
        // Scored once more at the chosen settings, this time also filling the extremes at each
        // seat.
        s.score_db = trial.score(s.positions.data(), s.settings.data(), subs, metric, s.seats.data());
        // fetch_add gives the count before this one, hence the + 1. Relaxed order is enough, as
        // the counter guards no other data.
        const int64_t now = done.fetch_add(1, std::memory_order_relaxed) + 1;
        // The calling thread shows the progress, between its own combinations.
        if (worker == 0 && onProgress) {
            const auto t = std::chrono::steady_clock::now();
            if (t - lastShown >= std::chrono::milliseconds(100)) {
                // Only worker 0 reaches this, so lastShown needs no synchronising.
                lastShown = t;
                onProgress(now, total, t - start);
            }
        }
    });
    if (onProgress) onProgress(total, total, std::chrono::steady_clock::now() - start);
    summary.ranking.resize(summary.scored.size());
    for (size_t i = 0; i < summary.ranking.size(); ++i) summary.ranking[i] = i;
    // The comparison falls back on the index, so no two entries tie and the unstable sort still
    // gives one definite ranking.
    std::sort(summary.ranking.begin(), summary.ranking.end(),
              [&](size_t a, size_t b) { return subsRankBefore(summary.scored[a], summary.scored[b]); });
    summary.elapsed = std::chrono::steady_clock::now() - start;
    summary.threads = threads;
    return summary;
}

} // namespace muravel::room
