#pragma once
#include <cstddef>
#include <vector>

#include "room/PlacementScore.h"
#include "room/SubPressures.h"

namespace muravel::room {

// The ranges the subwoofers' settings are chosen from.
inline constexpr double kSubGainLow_db = -10.0;
inline constexpr double kSubGainHigh_db = 6.0;
inline constexpr double kSubDelayHigh_ms = 20.0;
// The deterministic starts of the local optimiser for each polarity pattern:
// the first at 0 dB and 0 ms, the others at 0 dB with delays spread over the
// range (a delay's score repeats with the period of each frequency, so one
// start finds only the nearest of its minima).
inline constexpr size_t kSubStarts = 6;
// The settings are kept to hundredths of a decibel and of a millisecond,
// finer than any room's response changes by, so that what is printed is what
// was scored and a command line gives them back exactly.
inline constexpr double kSubSettingSteps = 100.0;
// The most evaluations one local run takes, per variable.
inline constexpr size_t kSubEvaluationsPerVariable = 150;

// The settings chosen for the subwoofers at one combination of positions.
struct SubChoice {
    std::vector<SubTuning> settings;  // one per subwoofer, in the order of the positions
    double score_db = 0.0;
    size_t evaluations = 0;  // trials made
};

// The gains (kSubGainLow_db..kSubGainHigh_db) and delays (0..kSubDelayHigh_ms)
// of `subs` subwoofers at the table's positions[position[i]] that give the
// lowest score by the metric, with each of the 2^subs polarity patterns tried
// (the mains play in the band too, so no subwoofer's polarity is fixed), and
// for each pattern NLopt's BOBYQA, a derivative-free local
// optimiser within bounds, runs from each of kSubStarts starts; each run's
// settings are rounded to the steps of kSubSettingSteps and scored there.
// The lowest score found wins, an earlier pattern and start on a tie. Deterministic: the
// same table and positions give the same bits on any thread.
SubChoice optimiseSubs(SubTrial& trial, const size_t* position, size_t subs, PlaceMetric metric);

// The trials optimiseSubs makes at most for that many subwoofers.
double subTrialsAtMost(size_t subs);

} // namespace muravel::room
