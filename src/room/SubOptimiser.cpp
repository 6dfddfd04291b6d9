#include "room/SubOptimiser.h"

#include <nlopt.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace muravel::room {

namespace {

// The variables of a run: every subwoofer's gain in dB, then its delay in ms.
struct Objective {
    SubTrial* trial;
    const size_t* position;
    size_t subs;
    PlaceMetric metric;
    std::vector<SubTuning>* settings;  // the polarities set, the gains and delays written here
    size_t evaluations = 0;
};

void settingsOf(const double* x, size_t subs, std::vector<SubTuning>& settings) {
    for (size_t i = 0; i < subs; ++i) {
        settings[i].gain_db = x[i];
        settings[i].delay_ms = x[subs + i];
    }
}

double objective(unsigned, const double* x, double*, void* data) {
    auto& o = *static_cast<Objective*>(data);
    settingsOf(x, o.subs, *o.settings);
    ++o.evaluations;
    const double score = o.trial->score(o.position, o.settings->data(), o.subs, o.metric);
    // A score that is not a number (a level that is none) ranks last.
    return std::isnan(score) ? std::numeric_limits<double>::max() : score;
}

// The fractional parts of the square roots of the first primes: each
// subwoofer's delays over the starts fill the range evenly, unlike another's.
constexpr double kStartSpread[] = {0.41421356237309505, 0.7320508075688772, 0.2360679774997898,
                                   0.6457513110645907};

struct OptDeleter {
    void operator()(nlopt_opt opt) const { nlopt_destroy(opt); }
};

} // namespace

double subTrialsAtMost(size_t subs) {
    const double patterns = std::ldexp(1.0, int(subs));
    return patterns * double(kSubStarts) * double(kSubEvaluationsPerVariable * 2 * subs + 1);
}

SubChoice optimiseSubs(SubTrial& trial, const size_t* position, size_t subs, PlaceMetric metric) {
    const unsigned n = unsigned(2 * subs);
    const std::unique_ptr<nlopt_opt_s, OptDeleter> opt(nlopt_create(NLOPT_LN_BOBYQA, n));
    if (!opt) throw std::bad_alloc();
    std::vector<double> low(n), high(n), step(n), tolerance(n);
    for (size_t i = 0; i < subs; ++i) {
        low[i] = kSubGainLow_db, high[i] = kSubGainHigh_db, step[i] = 2.0, tolerance[i] = 1e-4;
        low[subs + i] = 0.0, high[subs + i] = kSubDelayHigh_ms, step[subs + i] = 1.0, tolerance[subs + i] = 1e-5;
    }
    nlopt_set_lower_bounds(opt.get(), low.data());
    nlopt_set_upper_bounds(opt.get(), high.data());
    nlopt_set_initial_step(opt.get(), step.data());
    nlopt_set_xtol_abs(opt.get(), tolerance.data());
    nlopt_set_maxeval(opt.get(), int(kSubEvaluationsPerVariable * n));

    std::vector<SubTuning> settings(subs);
    Objective o{&trial, position, subs, metric, &settings};
    nlopt_set_min_objective(opt.get(), objective, &o);

    SubChoice best;
    best.score_db = std::numeric_limits<double>::infinity();
    std::vector<double> x(n);
    // Every pattern, the first subwoofer's polarity too: the mains play in
    // the subwoofers' band as well (crossed over, they still overlap), so the
    // subwoofers' polarity against theirs matters, not only against each other.
    const size_t patterns = size_t(1) << subs;
    for (size_t pattern = 0; pattern < patterns; ++pattern) {
        for (size_t i = 0; i < subs; ++i) settings[i].invert = ((pattern >> i) & 1u) != 0;
        for (size_t start = 0; start < kSubStarts; ++start) {
            for (size_t i = 0; i < subs; ++i) {
                x[i] = 0.0;
                const double spread = double(start) * kStartSpread[i % std::size(kStartSpread)];
                x[subs + i] = kSubDelayHigh_ms * (spread - std::floor(spread));
            }
            double found = 0.0;
            const nlopt_result result = nlopt_optimize(opt.get(), x.data(), &found);
            if (result == NLOPT_OUT_OF_MEMORY) throw std::bad_alloc();
            if (result < 0) continue;  // a run that failed keeps nothing
            // The score at the settings rounded, the one room gives them.
            for (double& v : x) v = std::round(v * kSubSettingSteps) / kSubSettingSteps;
            settingsOf(x.data(), subs, settings);
            const double score = trial.score(position, settings.data(), subs, metric);
            ++o.evaluations;
            if (score < best.score_db) {
                best.score_db = score;
                best.settings = settings;
            }
        }
    }
    best.evaluations = o.evaluations;
    if (best.settings.empty()) {
        // No run succeeded: the plain settings and their score.
        best.settings.assign(subs, SubTuning{});
        best.score_db = trial.score(position, best.settings.data(), subs, metric);
    }
    return best;
}

} // namespace muravel::room
