// The sources held to closed forms: a subwoofer's gain, delay and polarity,
// the Linkwitz-Riley crossover and the boxes' roll-offs, each applied to its
// source's pressure before the sources add, in a room whose images make the
// pressure anything but simple.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "room/RoomResponse.h"
#include "room/RoomSetup.h"
#include "room/SourceFilters.h"

using namespace muravel::room;

namespace {

const double kHalfPower_db = -10.0 * std::log10(2.0);     // -3.01 dB
const double kHalfAmplitude_db = -20.0 * std::log10(2.0);  // -6.02 dB

double level_db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

RoomSpec reflectingRoom() {
    RoomSpec spec;
    spec.size = {4.7, 6.1, 2.6};
    for (OctaveCoefficients& a : spec.absorption) a = flatAbsorption(0.15);
    spec.order = 8;
    spec.seats = {{2.0, 4.1, 1.1}, {3.1, 3.7, 1.0}};
    spec.frequencies_hz = bandFrequencies(20.0, 200.0, 12);
    return spec;
}

const Point kSpeaker{1.1, 0.7, 0.4};

} // namespace

TEST(Sources, PlainSubwooferIsTheSpeakerAtItsPlaceAndInvertedItCancelsIt) {
    RoomSpec one = reflectingRoom();
    one.speakers = {kSpeaker};
    const RoomResponse speaker = computeRoomResponse(one);

    // The same point given as a subwoofer through the settings: gain 0,
    // delay 0, no crossover, no roll-off.
    RoomSetup setup;
    setup.size = one.size;
    setup.subs = {SubSetting{kSpeaker}};
    setup.seats = one.seats;
    setup.order = one.order;
    setup.bandHigh_hz = 200.0;
    setup.pointsPerOctave = 12;
    for (AbsorptionSetting& a : setup.absorption) a.value = 0.15;
    const RoomSpec subSpec = roomSpecOf(setup);
    EXPECT_TRUE(subSpec.chains.empty());
    EXPECT_EQ(subSpec.subwoofers, 1u);
    const RoomResponse sub = computeRoomResponse(subSpec);
    ASSERT_EQ(sub.level_db.size(), speaker.level_db.size());
    for (size_t i = 0; i < sub.level_db.size(); ++i) EXPECT_EQ(sub.level_db[i], speaker.level_db[i]);

    // Gain 0 dB written out as a chain that does nothing but is applied.
    RoomSpec unit = one;
    unit.chains = {SourceChain{}};
    unit.chains[0].rollOff = RollOff{RollOff::Kind::Sealed, 1e-9};  // a corner far below the band: |H| = 1 - 1e-20
    const RoomResponse applied = computeRoomResponse(unit);
    for (size_t i = 0; i < applied.level_db.size(); ++i) EXPECT_NEAR(applied.level_db[i], speaker.level_db[i], 1e-12);

    // The speaker and an inverted subwoofer at its point: nothing left.
    setup.speakers = {kSpeaker};
    setup.subs[0].invert = true;
    RoomSpec both = roomSpecOf(setup);
    std::vector<double> re, im;
    computeRoomPressure(both, re, im);
    std::vector<double> reOne, imOne;
    computeRoomPressure(one, reOne, imOne);
    for (size_t i = 0; i < re.size(); ++i) {
        EXPECT_EQ(re[i], 0.0);
        EXPECT_EQ(im[i], 0.0);
    }
    // And not by accident: the speaker alone is loud there.
    for (size_t i = 0; i < reOne.size(); ++i) EXPECT_GT(std::hypot(reOne[i], imOne[i]), 1e-3);
}

TEST(Sources, GainScalesAndDelayedTwinCombsAsTheClosedForm) {
    RoomSpec one = reflectingRoom();
    one.speakers = {kSpeaker};
    const RoomResponse single = computeRoomResponse(one);

    struct Case {
        double gain_db, delay_ms;
    };
    for (const Case c : {Case{-6.0, 0.0}, Case{4.5, 0.0}, Case{0.0, 2.5}, Case{0.0, 7.0}, Case{0.0, 13.1}}) {
        RoomSpec twin = one;
        twin.speakers = {kSpeaker, kSpeaker};
        twin.chains.resize(2);
        twin.chains[1].gain_db = c.gain_db;
        twin.chains[1].delay_s = c.delay_ms / 1000.0;
        const RoomResponse r = computeRoomResponse(twin);
        for (size_t s = 0; s < r.seatCount; ++s)
            for (size_t f = 0; f < r.frequencies_hz.size(); ++f) {
                const double t = c.delay_ms / 1000.0, fr = r.frequencies_hz[f];
                // 1 + g e^{-i 2 pi f t}: with no delay 1 + g, with g = 1
                // |2 cos(pi f t)|.
                const double g = std::pow(10.0, c.gain_db / 20.0);
                const double expected =
                    c.delay_ms == 0.0 ? 20.0 * std::log10(1.0 + g) : 20.0 * std::log10(std::abs(2.0 * std::cos(std::numbers::pi * fr * t)));
                const double above = r.level(s, f) - single.level(s, f);
                // Near a null of the comb the level falls without bound; there the pressure is compared.
                if (expected < -40.0) EXPECT_LT(above, -30.0) << fr << " Hz";
                else EXPECT_NEAR(above, expected, 1e-9) << "gain " << c.gain_db << " delay " << c.delay_ms << " at " << fr << " Hz";
            }
    }
}

TEST(Sources, LinkwitzRileyHalvesAtTheCrossoverAndSumsFlat) {
    for (double fc : {40.0, 80.0, 120.0}) {
        EXPECT_NEAR(level_db(linkwitzRileyLowPass(fc, fc)), kHalfAmplitude_db, 1e-9);
        EXPECT_NEAR(level_db(linkwitzRileyHighPass(fc, fc)), kHalfAmplitude_db, 1e-9);
        // In phase with each other at every frequency (both -180 degrees at fc), so they add.
        for (double f = 1.0; f < 20000.0; f *= 1.07) {
            const std::complex<double> sum = linkwitzRileyLowPass(f, fc) + linkwitzRileyHighPass(f, fc);
            EXPECT_NEAR(std::abs(sum), 1.0, 1e-12) << f;
            // The all-pass it adds to, (s^2 - sqrt2 s + 1) / (s^2 + sqrt2 s + 1).
            const std::complex<double> s(0.0, f / fc);
            const std::complex<double> allPass = (s * s - std::sqrt(2.0) * s + 1.0) / (s * s + std::sqrt(2.0) * s + 1.0);
            EXPECT_NEAR(std::abs(sum - allPass), 0.0, 1e-12) << f;
        }
        // 24 dB an octave: far from the crossover each falls as the 4th power.
        EXPECT_NEAR(level_db(linkwitzRileyLowPass(fc * 100.0, fc)), -160.0, 1e-3);
        EXPECT_NEAR(level_db(linkwitzRileyHighPass(fc / 100.0, fc)), -160.0, 1e-3);
    }

    // In the room: a speaker and a subwoofer at the same point crossed at
    // 80 Hz are the one speaker unfiltered, to rounding, at every frequency,
    // and each alone is 6.02 dB down at the crossover.
    RoomSpec one = reflectingRoom();
    one.frequencies_hz = {30.0, 55.0, 80.0, 101.0, 160.0};
    one.speakers = {kSpeaker};
    const RoomResponse single = computeRoomResponse(one);
    RoomSpec crossed = one;
    crossed.speakers = {kSpeaker, kSpeaker};
    crossed.chains.resize(2);
    crossed.chains[0].half = CrossoverHalf::High;
    crossed.chains[1].half = CrossoverHalf::Low;
    crossed.chains[0].crossover_hz = crossed.chains[1].crossover_hz = 80.0;
    const RoomResponse sum = computeRoomResponse(crossed);
    for (size_t i = 0; i < sum.level_db.size(); ++i) EXPECT_NEAR(sum.level_db[i], single.level_db[i], 1e-9);
    for (size_t half = 0; half < 2; ++half) {
        RoomSpec alone = one;
        alone.chains = {crossed.chains[half]};
        const RoomResponse r = computeRoomResponse(alone);
        for (size_t s = 0; s < r.seatCount; ++s) EXPECT_NEAR(r.level(s, 2) - single.level(s, 2), kHalfAmplitude_db, 1e-9);
    }
}

TEST(Sources, RollOffsAreThreeDecibelsDownAtF3) {
    for (double f3 : {25.0, 40.0, 63.0}) {
        EXPECT_NEAR(level_db(sealedHighPass(f3, f3, kButterworthQ)), kHalfPower_db, 1e-9);
        EXPECT_NEAR(level_db(portedHighPass(f3, f3)), kHalfPower_db, 1e-9);
        // F3 is the half-power point for any Q, the natural frequency moved to keep it there.
        for (double q : {0.5, 0.9, 1.2, 2.0}) EXPECT_NEAR(level_db(sealedHighPass(f3, f3, q)), kHalfPower_db, 1e-9) << q;
        // The slopes: 12 dB an octave for the sealed box, 24 for the ported, far below F3.
        EXPECT_NEAR(level_db(sealedHighPass(f3 / 100.0, f3, kButterworthQ)), -80.0, 1e-3);
        EXPECT_NEAR(level_db(portedHighPass(f3 / 100.0, f3)), -160.0, 1e-3);
        // Flat far above.
        EXPECT_NEAR(level_db(sealedHighPass(f3 * 1000.0, f3, 1.2)), 0.0, 1e-4);
        EXPECT_NEAR(level_db(portedHighPass(f3 * 1000.0, f3)), 0.0, 1e-9);
        // Butterworth: |H|^2 = x^4 / (1 + x^4) and x^8 / (1 + x^8), x = f / f3, at every frequency.
        for (double x = 0.1; x < 10.0; x *= 1.3) {
            EXPECT_NEAR(std::norm(sealedHighPass(x * f3, f3, kButterworthQ)), std::pow(x, 4) / (1.0 + std::pow(x, 4)), 1e-12);
            EXPECT_NEAR(std::norm(portedHighPass(x * f3, f3)), std::pow(x, 8) / (1.0 + std::pow(x, 8)), 1e-12);
        }
    }
    // A Q above 0.707 peaks: 20 log10(Q^2 / sqrt(Q^2 - 1/4)) at its top, for Q = 2 about 6.3 dB.
    double peak = -1e9;
    for (double f = 10.0; f < 1000.0; f *= 1.0005) peak = std::max(peak, level_db(sealedHighPass(f, 40.0, 2.0)));
    EXPECT_NEAR(peak, 20.0 * std::log10(4.0 / std::sqrt(4.0 - 0.25)), 1e-5);  // the grid of f finds the top to 1e-6

    // In the room through the settings: the speaker's roll-off at F3 is 3.01 dB down at every seat.
    RoomSpec one = reflectingRoom();
    one.frequencies_hz = {20.0, 40.0, 50.0};
    one.speakers = {kSpeaker};
    const RoomResponse single = computeRoomResponse(one);
    for (const RollOff r : {RollOff{RollOff::Kind::Sealed, 40.0}, RollOff{RollOff::Kind::Ported, 40.0}}) {
        RoomSpec rolled = one;
        rolled.chains = {SourceChain{}};
        rolled.chains[0].rollOff = r;
        const RoomResponse out = computeRoomResponse(rolled);
        for (size_t s = 0; s < out.seatCount; ++s) EXPECT_NEAR(out.level(s, 1) - single.level(s, 1), kHalfPower_db, 1e-9);
    }
}

TEST(Sources, SettingsGiveEachKindItsChain) {
    RoomSetup setup;
    setup.size = RoomSize{5.0, 6.0, 2.5};
    setup.speakers = {{1.0, 1.0, 1.0}, {4.0, 1.0, 1.0}};
    setup.subs = {SubSetting{{0.3, 0.3, 0.3}, -3.0, 2.0, true}, SubSetting{{4.7, 5.7, 0.3}}};
    setup.seats = {{2.5, 4.0, 1.1}};
    setup.crossover_hz = 80.0;
    setup.mainsRollOff = RollOff{RollOff::Kind::Sealed, 45.0, 0.9};
    setup.subRollOff = RollOff{RollOff::Kind::Ported, 18.0};
    const RoomSpec spec = roomSpecOf(setup);
    ASSERT_EQ(spec.speakers.size(), 4u);
    ASSERT_EQ(spec.chains.size(), 4u);
    EXPECT_EQ(spec.subwoofers, 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(spec.chains[k].half, CrossoverHalf::High);
        EXPECT_EQ(spec.chains[k].rollOff->q, 0.9);
    }
    EXPECT_EQ(spec.chains[2].half, CrossoverHalf::Low);
    EXPECT_EQ(spec.chains[2].gain_db, -3.0);
    EXPECT_EQ(spec.chains[2].delay_s, 0.002);
    EXPECT_TRUE(spec.chains[2].invert);
    EXPECT_EQ(spec.chains[3].rollOff->kind, RollOff::Kind::Ported);
    // The factor is the product of its parts.
    const double f = 63.0;
    const std::complex<double> expected = -std::pow(10.0, -3.0 / 20.0) * delayFactor(f, 0.002) *
                                          linkwitzRileyLowPass(f, 80.0) * portedHighPass(f, 18.0);
    EXPECT_NEAR(std::abs(chainFactor(spec.chains[2], f) - expected), 0.0, 1e-15);

    setup.subs.clear();
    EXPECT_THROW(roomSpecOf(setup), RoomSettingError);  // a crossover with no subwoofer to hand the bass to
    setup.crossover_hz.reset();
    setup.subRollOff.reset();
    EXPECT_EQ(roomSpecOf(setup).chains.size(), 2u);  // the mains' roll-off alone
}
