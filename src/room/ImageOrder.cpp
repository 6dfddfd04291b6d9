#include "room/ImageOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "room/PressureLevel.h"
#include "room/ShareOut.h"

namespace muravel::room {

namespace {

// The tail energies are summed to this order and the rest taken as the
// geometric series of the least damped axis.
constexpr int kTailTerms = 4 * kMaxOrder;
// The step compared against: about a third lower (two steps back).
constexpr size_t kStepsBack = 2;
// The estimate is doubled: the changes of the levels between steps rise and
// fall with the phases of what is added, and on the rooms of the table test
// the plain estimate fell short of the true change by up to twice.
constexpr double kOrderSafety = 2.0;

// The energy above order M, M = 0..kMaxOrder, at one frequency: of the
// whole lattice (the three axes combined) and of each axis's own images.
struct TailEnergies {
    std::array<std::vector<double>, 1 + kAxisCount> above;

    // The ratio sqrt(T(n) / (T(back) - T(n))) of the part decaying slowest.
    double scale(int back, int n) const {
        double worst = 0.0;
        for (const std::vector<double>& t : above) {
            const double piece = t[size_t(back)] - t[size_t(n)];
            if (!(piece > 0.0)) return t[size_t(n)] > 0.0 ? 1e300 : worst;
            worst = std::max(worst, std::sqrt(t[size_t(n)] / piece));
        }
        return worst;
    }
};

// Sums shell[m] / (m + 1)^2 above each order, the rest beyond the last term
// as a geometric series of ratio `slowest` per order.
std::vector<double> tailAbove(const std::vector<double>& shell, double slowest) {
    const size_t n = shell.size();
    std::vector<double> tail(size_t(kMaxOrder) + 1, 0.0);
    double sum = slowest >= 1.0 ? std::numeric_limits<double>::infinity()
                                : shell[n - 1] / (double(n) * double(n)) * slowest / (1.0 - slowest);
    for (size_t m = n - 1; m > 0; --m) {
        if (m <= size_t(kMaxOrder)) tail[m] = sum;
        sum += shell[m] / (double(m + 1) * double(m + 1));
    }
    tail[0] = sum;
    return tail;
}

TailEnergies tailEnergies(const PerBoundary& reflection) {
    const size_t n = size_t(kTailTerms) + 1;
    // Per axis, the energy of its axis images of order m: one image of
    // order 0; two of each order m >= 1, which at even m meet each wall m / 2
    // times and at odd m one wall once more than the other.
    std::vector<double> axis[kAxisCount];
    double slowest = 0.0;  // the most pressure an axis keeps per order, as a ratio
    for (size_t a = 0; a < kAxisCount; ++a) {
        const double lo = reflection[lowBoundaryOf(a)], hi = reflection[highBoundaryOf(a)];
        slowest = std::max(slowest, lo * hi);
        axis[a].assign(n, 0.0);
        axis[a][0] = 1.0;
        for (size_t m = 1; m < n; ++m) {
            const double both = std::pow(lo * hi, double(m % 2 == 1 ? m - 1 : m));
            axis[a][m] = m % 2 == 1 ? both * (lo * lo + hi * hi) : 2.0 * both;
        }
    }
    // The three axes combined: the energy of every image of order m.
    std::vector<double> xy(n, 0.0), shell(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        if (axis[0][i] != 0.0)
            for (size_t j = 0; i + j < n; ++j) xy[i + j] += axis[0][i] * axis[1][j];
    for (size_t i = 0; i < n; ++i)
        if (xy[i] != 0.0)
            for (size_t j = 0; i + j < n; ++j) shell[i + j] += xy[i] * axis[2][j];
    TailEnergies t;
    t.above[0] = tailAbove(shell, slowest);
    for (size_t a = 0; a < kAxisCount; ++a) {
        const double pair = reflection[lowBoundaryOf(a)] * reflection[highBoundaryOf(a)];
        t.above[1 + a] = tailAbove(axis[a], pair);
    }
    return t;
}


} // namespace

std::vector<int> orderSteps() {
    std::vector<int> steps{kEarlyOrder};
    while (steps.back() < kMaxOrder)
        steps.push_back(std::min(kMaxOrder, std::max(steps.back() + 2, int(std::lround(steps.back() * 1.15)))));
    return steps;
}

double tailEnergy(const PerBoundary& reflection, int above) {
    if (above < 0 || above > kMaxOrder) throw std::invalid_argument("tail energy beyond the order limit");
    return tailEnergies(reflection).above[0][size_t(above)];
}

OrderChoice chooseOrder(const RoomSpec& spec, unsigned jobs) {
    if (const auto e = checkRoomSpec(spec)) throw std::invalid_argument(*e);
    RoomSpec early = spec;
    early.order = kEarlyOrder;
    early.exact = false;
    const PairModel model = makePairModel(early);
    OrderChoice choice;
    choice.limit = std::min(kMaxOrder, lateOrderLimit(spec.size, spec.absorption, spec.frequencies_hz,
                                                      spec.speedOfSound_mps));
    if (choice.limit <= kEarlyOrder) {
        // Not even a step above the early orders fits: the early orders, unchecked.
        choice.limit = choice.order = kEarlyOrder;
        choice.converged = false;
        choice.remaining_db = std::numeric_limits<double>::infinity();
        return choice;
    }
    const LateModel late =
        makeLateModel(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps, choice.limit);
    const size_t nf = spec.frequencies_hz.size(), seats = spec.seats.size();

    // The tail energies of each frequency's reflection factors, shared by the
    // frequencies that have the same ones.
    const std::vector<PerBoundary> reflection = reflectionFactors(spec);
    std::map<PerBoundary, TailEnergies> tails;
    std::vector<const TailEnergies*> tailOf(nf);
    for (size_t f = 0; f < nf; ++f) {
        auto it = tails.find(reflection[f]);
        if (it == tails.end()) it = tails.emplace(reflection[f], tailEnergies(reflection[f])).first;
        tailOf[f] = &it->second;
    }

    std::vector<SourceImages> images(spec.speakers.size());
    for (size_t k = 0; k < spec.speakers.size(); ++k)
        placeImages(model.lattice, spec.size, spec.speakers[k], images[k]);
    // The pressure at every seat after each step: history[step][seat * nf + f].
    std::vector<std::vector<double>> re, im;
    re.emplace_back(seats * nf, 0.0);
    im.emplace_back(seats * nf, 0.0);
    std::vector<LateImpulse> impulses(std::max(1u, jobs));
    shareOut(seats, jobs, [&](size_t s, unsigned worker) {
        std::vector<double> pr(nf, 0.0), pi(nf, 0.0);
        for (size_t k = 0; k < spec.speakers.size(); ++k) {
            std::fill(pr.begin(), pr.end(), 0.0), std::fill(pi.begin(), pi.end(), 0.0);
            addPairPressure(model, images[k], spec.speakers[k], spec.seats[s], pr, pi, impulses[worker]);
            for (size_t f = 0; f < nf; ++f) re[0][s * nf + f] += pr[f], im[0][s * nf + f] += pi[f];
        }
    });

    std::vector<int> steps;
    for (int n : orderSteps())
        if (n < choice.limit) steps.push_back(n);
    steps.push_back(choice.limit);
    // Unless a step shows otherwise: the limit, unconverged.
    choice.order = choice.limit;
    choice.converged = false;
    choice.remaining_db = std::numeric_limits<double>::infinity();
    for (size_t step = 1; step < steps.size(); ++step) {
        re.push_back(re.back());
        im.push_back(im.back());
        shareOut(seats, jobs, [&](size_t s, unsigned worker) {
            LateImpulse& impulse = impulses[worker];
            for (size_t k = 0; k < spec.speakers.size(); ++k)
                scatterLateImages(late, spec.speakers[k], spec.seats[s], steps[step - 1], steps[step], impulse);
            addLateTransform(late, impulse, std::span<double>(re[step].data() + s * nf, nf),
                             std::span<double>(im[step].data() + s * nf, nf));
            impulse.clear();
        });
        if (step < kStepsBack) continue;
        const size_t back = step - kStepsBack;
        const int n = steps[step], nBack = steps[back];
        double worst = 0.0, worstAt = 0.0;
        size_t worstSeat = 0;
        for (size_t s = 0; s < seats; ++s) {
            double highest = -std::numeric_limits<double>::infinity();
            std::vector<double> level(nf), levelBack(nf);
            for (size_t f = 0; f < nf; ++f) {
                level[f] = pressureLevel_db(re[step][s * nf + f], im[step][s * nf + f]);
                levelBack[f] = pressureLevel_db(re[back][s * nf + f], im[back][s * nf + f]);
                highest = std::max(highest, level[f]);
            }
            for (size_t f = 0; f < nf; ++f) {
                if (!(level[f] >= highest - kOrderRange_db)) continue;
                const double change = kOrderSafety * std::fabs(level[f] - levelBack[f]) * tailOf[f]->scale(nBack, n);
                if (!(change <= worst)) worst = change, worstAt = spec.frequencies_hz[f], worstSeat = s;
            }
        }
        choice.order = n;
        choice.remaining_db = worst;
        choice.remainingAt_hz = worstAt;
        choice.remainingSeat = worstSeat;
        choice.converged = worst < kOrderTolerance_db;
        if (choice.converged) break;
    }
    return choice;
}

std::string convergenceNote(const OrderChoice& choice) {
    if (choice.converged) return {};
    std::ostringstream s;
    s.precision(2);
    const char* const why = choice.limit < kMaxOrder
                                ? " (a room this long at a band this high leaves the late reflections' impulse "
                                  "response room for no higher order)"
                                : " (the boundaries reflect too much for the image sum to settle)";
    if (!std::isfinite(choice.remaining_db)) {
        s << "not converged: the order is held at its limit " << choice.order << ", where the change still to come "
          << "cannot be estimated" << why;
        return s.str();
    }
    s << "not converged: at the order limit " << choice.order << " the reflections left out may still change seat "
      << choice.remainingSeat + 1 << " at " << std::fixed << choice.remainingAt_hz << " Hz by ";
    s << "about " << choice.remaining_db << " dB" << why;
    return s.str();
}

} // namespace muravel::room
