// The automatic order held to the converged sum: over lively, dead and mixed
// rooms, the levels at the chosen order lie within the tolerance of the sum
// at orders high enough that doubling them changes no level by more than
// 0.05 dB, and the choice is not far above the lowest order that would do.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "room/ImageOrder.h"

using namespace muravel::room;

namespace {

using Absorption = std::array<OctaveCoefficients, kBoundaryCount>;

Absorption flat(double a) {
    Absorption bands;
    bands.fill(flatAbsorption(a));
    return bands;
}

Absorption with(Absorption bands, Boundary b, const OctaveCoefficients& a) {
    bands[size_t(b)] = a;
    return bands;
}

Absorption with(Absorption bands, Boundary b, const char* material) {
    return with(bands, b, findMaterial(material)->absorption);
}

// Levels in dB at each of the orders (ascending, kEarlyOrder or more), the
// images above the early ones through the late impulse response (itself held
// to the exact sum elsewhere), each order's shell added to the last.
std::vector<std::vector<double>> levelsAt(const RoomSpec& spec, const std::vector<int>& orders) {
    RoomSpec early = spec;
    early.order = kEarlyOrder;
    const PairModel model = makePairModel(early);
    const LateModel late =
        makeLateModel(spec.size, spec.absorption, spec.frequencies_hz, spec.speedOfSound_mps, orders.back());
    const size_t nf = spec.frequencies_hz.size();
    std::vector<std::vector<double>> levels(orders.size());
    LateImpulse impulse;
    for (const Point& seat : spec.seats) {
        std::vector<double> re(nf, 0.0), im(nf, 0.0);
        for (const Point& speaker : spec.speakers)
            addPairPressure(model, placeImages(model.lattice, spec.size, speaker), speaker, seat, re, im, impulse);
        int done = kEarlyOrder;
        for (size_t k = 0; k < orders.size(); ++k) {
            for (const Point& speaker : spec.speakers)
                scatterLateImages(late, speaker, seat, done, orders[k], impulse);
            addLateTransform(late, impulse, re, im);
            impulse.clear();
            done = orders[k];
            for (size_t f = 0; f < nf; ++f) levels[k].push_back(20.0 * std::log10(std::hypot(re[f], im[f])));
        }
    }
    return levels;
}


// The largest difference in dB over the levels within the range of their
// seat's highest (of the reference), and over every level.
struct Difference {
    double inRange_db = 0.0;
    double all_db = 0.0;
};

Difference differenceOf(const std::vector<double>& a, const std::vector<double>& reference, size_t nf) {
    Difference d;
    for (size_t s = 0; s * nf < reference.size(); ++s) {
        double highest = -1e300;
        for (size_t f = 0; f < nf; ++f) highest = std::max(highest, reference[s * nf + f]);
        for (size_t f = 0; f < nf; ++f) {
            const double diff = std::fabs(a[s * nf + f] - reference[s * nf + f]);
            d.all_db = std::max(d.all_db, diff);
            if (reference[s * nf + f] >= highest - kOrderRange_db) d.inRange_db = std::max(d.inRange_db, diff);
        }
    }
    return d;
}

struct OrderCase {
    const char* name;
    RoomSize size;
    Absorption absorption;
    std::vector<Point> speakers, seats;
};


// The table: lively, dead and mixed rooms, the one of the default settings
// among them and the same with a floor and ceiling that hardly absorb.
std::vector<OrderCase> orderCases() {
    const std::vector<Point> pair = {{1.4, 0.7, 0.9}, {3.8, 0.7, 0.9}};
    Absorption hardFloors = with(with(flat(0.1), Boundary::Floor, flatAbsorption(0.02)), Boundary::Ceiling,
                                 flatAbsorption(0.02));
    std::vector<OrderCase> cases = {
        {"dead, 0.4 everywhere", {5.2, 6.8, 2.6}, flat(0.4), pair, {{2.6, 3.9, 1.1}}},
        {"the default room", {5.2, 6.8, 2.6}, flat(0.1), {{1.4, 0.7, 0.9}}, {{2.6, 3.9, 1.1}}},
        {"lively, 0.05 everywhere", {4.1, 5.3, 2.4}, flat(0.05), {{0.9, 0.6, 1.0}}, {{2.05, 3.3, 1.1}}},
        {"one lively axis: side walls 0.1, the rest 0.4", {4.5, 6.0, 2.7},
         with(with(flat(0.4), Boundary::Left, flatAbsorption(0.1)), Boundary::Right, flatAbsorption(0.1)),
         {{1.1, 0.8, 0.9}}, {{2.0, 3.6, 1.2}, {2.9, 4.2, 1.1}}},
        {"furnished", {5.2, 6.4, 2.7},
         with(with(with(flat(0.1), Boundary::Floor, "carpet-on-pad"), Boundary::Back, "heavy-velour"),
              Boundary::Ceiling, "gypsum-board"),
         {{1.4, 0.9, 0.95}, {3.8, 0.9, 0.95}}, {{2.6, 3.9, 1.1}, {2.6, 5.0, 1.1}}},
        {"the default room, floor and ceiling 0.02", {5.2, 6.8, 2.6}, hardFloors, {{1.4, 0.7, 0.9}},
         {{2.6, 3.9, 1.1}}},
    };
#ifndef NDEBUG
    // The sanitizers' build is many times slower: the room that converges
    // soonest only.
    cases.resize(1);
#endif
    return cases;
}

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class ImageOrderTable : public testing::TestWithParam<OrderCase> {};

} // namespace

// Each room of the table is a test of its own, so that they run side by side.
TEST_P(ImageOrderTable, TheAutomaticOrderGivesTheConvergedLevels) {
#ifdef NDEBUG
    const int pointsPerOctave = 12;
#else
    const int pointsPerOctave = 6;
#endif
    {
        const OrderCase& c = GetParam();
        RoomSpec spec;
        spec.size = c.size;
        spec.absorption = c.absorption;
        spec.speakers = c.speakers;
        spec.seats = c.seats;
        spec.frequencies_hz = bandFrequencies(20.0, 300.0, pointsPerOctave);
        const size_t nf = spec.frequencies_hz.size();
        const OrderChoice choice = chooseOrder(spec, 4);
        // The reference: an order well above the choice, converged in that
        // doubling it changes no level by more than 0.05 dB; and every step
        // of the choice up to it.
        const int reference = std::min(std::max(2 * choice.order, 60), 600);
        std::vector<int> orders;
        for (int n : orderSteps())
            if (n < reference) orders.push_back(n);
        orders.push_back(reference);
        orders.push_back(2 * reference);
        const std::vector<std::vector<double>> levels = levelsAt(spec, orders);
        const std::vector<double>& converged = levels[orders.size() - 2];
        const Difference doubling = differenceOf(levels.back(), converged, nf);
        Difference chosen;
        // The lowest step from which on every step is within the tolerance.
        int lowest = reference;
        for (size_t k = orders.size() - 2; k-- > 0;) {
            const Difference d = differenceOf(levels[k], converged, nf);
            if (orders[k] == choice.order) chosen = d;
            if (d.inRange_db > kOrderTolerance_db) break;
            lowest = orders[k];
        }
        if (choice.order >= reference) chosen = differenceOf(levels[orders.size() - 2], converged, nf);
        std::printf("%-50s order %3d (%s, %.2f dB left), lowest good %3d, ratio %.2f; off %.3f dB in range, "
                    "%.3f in all; doubling %d: %.4f dB\n",
                    c.name, choice.order, choice.converged ? "converged" : "limit", choice.remaining_db, lowest,
                    double(choice.order) / lowest, chosen.inRange_db, chosen.all_db, reference, doubling.all_db);
        EXPECT_LT(doubling.all_db, 0.05) << c.name;
        if (choice.converged) {
            EXPECT_LT(chosen.inRange_db, kOrderTolerance_db) << c.name;
            EXPECT_GE(choice.order, lowest) << c.name;
            EXPECT_LE(choice.order, int(1.34 * lowest) + 1) << c.name;
        } else {
            // Only a room with a boundary below 0.05 may take the limit.
            bool lively = false;
            for (const OctaveCoefficients& a : c.absorption) lively = lively || a[0] < 0.05;
            EXPECT_TRUE(lively) << c.name;
            EXPECT_EQ(choice.order, kMaxOrder) << c.name;
            EXPECT_GE(choice.remaining_db, kOrderTolerance_db) << c.name;
            EXPECT_NE(convergenceNote(choice).find("not converged: "), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, ImageOrderTable, testing::ValuesIn(orderCases()),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });
