#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "model/BlockMath.h"

using namespace muravel;

namespace {

float floatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The processors this process may run on, one thread to each.
std::vector<int> allowedCpus() {
    std::vector<int> cpus;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    if (cpus.empty()) cpus.push_back(-1);
    return cpus;
}

struct Mismatch {
    const char* function;
    uint32_t input, vector, library;
};

// The library's value of each function, value by value; sinf and cosf once
// apart and once from sincosf, since a compiler may join a sine and a cosine
// of the same value into that one call.
struct LibraryFunction {
    const char* name;
    void (*library)(const float* x, float* out);
    void (*vector)(const float* x, float* out);
};

void sineOfSinCos(const float* x, float* out) {
    float cosine;
    for (size_t i = 0; i < model::kMathBlock; ++i) sincosf(x[i], &out[i], &cosine);
}
void cosineOfSinCos(const float* x, float* out) {
    float sine;
    for (size_t i = 0; i < model::kMathBlock; ++i) sincosf(x[i], &sine, &out[i]);
}
void vectorSine(const float* x, float* out) {
    float cosine[model::kMathBlock];
    model::sinCosBlockVector(x, out, cosine);
}
void vectorCosine(const float* x, float* out) {
    float sine[model::kMathBlock];
    model::sinCosBlockVector(x, sine, out);
}

// Whether sinf and cosf fall below 0, as -1 or 0.
void vectorSineSign(const float* x, float* out) {
    int32_t sine[model::kMathBlock], cosine[model::kMathBlock];
    model::sinCosSignsBlockVector(x, sine, cosine);
    for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = float(sine[i]);
}
void vectorCosineSign(const float* x, float* out) {
    int32_t sine[model::kMathBlock], cosine[model::kMathBlock];
    model::sinCosSignsBlockVector(x, sine, cosine);
    for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = float(cosine[i]);
}

const LibraryFunction kFunctions[] = {
    {"atan", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::atan(x[i]); },
     model::atanBlockVector},
    {"tan", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::tan(x[i]); },
     model::tanBlockVector},
    {"sin", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::sin(x[i]); },
     vectorSine},
    {"cos", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::cos(x[i]); },
     vectorCosine},
    {"sin of sincos", sineOfSinCos, vectorSine},
    {"cos of sincos", cosineOfSinCos, vectorCosine},
    {"log", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::log(x[i]); },
     model::logBlockVector},
    {"sign of sin", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::sin(x[i]) < 0.0f ? -1.0f : 0.0f; },
     vectorSineSign},
    {"sign of cos", [](const float* x, float* out) { for (size_t i = 0; i < model::kMathBlock; ++i) out[i] = std::cos(x[i]) < 0.0f ? -1.0f : 0.0f; },
     vectorCosineSign},
};

} // namespace

// Every one of the 2^32 single-precision bit patterns, NaNs and infinities
// included, through every vector form, compared bit for bit with the
// library's atanf, tanf, sinf, cosf, sincosf and logf, and the signs of the
// sines and cosines with those of the library's. Every processor the process
// may use takes part, each thread held to its own, so a processor that
// computed differently would show.
TEST(BlockMath, EveryFloatGivesTheLibrarysValuesBitForBit) {
    if (!model::vectorMathBuiltIn()) GTEST_SKIP() << "this build has no vector forms; the blocks call the library";
    constexpr uint64_t kInputs = uint64_t(1) << 32;
    constexpr uint64_t kChunk = uint64_t(1) << 20;
    std::atomic<uint64_t> nextChunk{0}, checked{0}, mismatches{0};
    std::mutex mutex;
    std::vector<Mismatch> firstFew;

    auto work = [&](int cpu) {
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        }
        float x[model::kMathBlock], vector[model::kMathBlock], library[model::kMathBlock];
        uint64_t done = 0;
        for (uint64_t chunk; (chunk = nextChunk.fetch_add(1)) < kInputs / kChunk;) {
            const uint64_t end = (chunk + 1) * kChunk;
            for (uint64_t first = chunk * kChunk; first < end; first += model::kMathBlock) {
                // A chunk's last block may run past it: its extra lanes
                // repeat the chunk's last input and are not counted.
                const size_t lanes = size_t(std::min<uint64_t>(model::kMathBlock, end - first));
                for (size_t i = 0; i < model::kMathBlock; ++i)
                    x[i] = floatOfBits(uint32_t(first + std::min<size_t>(i, lanes - 1)));
                for (const LibraryFunction& function : kFunctions) {
                    function.vector(x, vector);
                    function.library(x, library);
                    if (std::memcmp(vector, library, sizeof vector) == 0) continue;
                    for (size_t i = 0; i < lanes; ++i) {
                        if (bitsOf(vector[i]) == bitsOf(library[i])) continue;
                        mismatches.fetch_add(1);
                        const std::lock_guard lock(mutex);
                        if (firstFew.size() < 10)
                            firstFew.push_back({function.name, uint32_t(first + i), bitsOf(vector[i]), bitsOf(library[i])});
                    }
                }
                done += lanes;
            }
        }
        checked.fetch_add(done);
    };
    std::vector<std::thread> threads;
    for (int cpu : allowedCpus()) threads.emplace_back(work, cpu);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(checked.load(), kInputs);
    EXPECT_EQ(mismatches.load(), 0u);
    for (const Mismatch& m : firstFew)
        ADD_FAILURE() << m.function << " of " << std::hexfloat << floatOfBits(m.input) << " (0x" << std::hex
                      << m.input << "): vector 0x" << m.vector << ", library 0x" << m.library;
}

// What the search calls: the checked forms where they hold, else the library;
// either way the library's values, in place as well.
TEST(BlockMath, TheBlocksGiveTheLibrarysValuesInPlace) {
    const float values[model::kMathBlock] = {0.0f,  -0.0f,   1e-30f,  0.4375f, -0.6744f, 1.1875f,  2.4375f, -3.0f,
                                             1e8f,  -1e30f,  119.9f, 120.0f,  1e38f,    -1e-6f,  0.785398f, 7.0f};
    float block[model::kMathBlock];
    std::memcpy(block, values, sizeof block);
    model::atanBlock(block, block);
    for (size_t i = 0; i < model::kMathBlock; ++i) EXPECT_EQ(bitsOf(block[i]), bitsOf(std::atan(values[i]))) << values[i];
    std::memcpy(block, values, sizeof block);
    model::tanBlock(block, block);
    for (size_t i = 0; i < model::kMathBlock; ++i) EXPECT_EQ(bitsOf(block[i]), bitsOf(std::tan(values[i]))) << values[i];
    float cosine[model::kMathBlock];
    std::memcpy(block, values, sizeof block);
    model::sinCosBlock(block, block, cosine);
    for (size_t i = 0; i < model::kMathBlock; ++i) {
        EXPECT_EQ(bitsOf(block[i]), bitsOf(std::sin(values[i]))) << values[i];
        EXPECT_EQ(bitsOf(cosine[i]), bitsOf(std::cos(values[i]))) << values[i];
    }
    std::memcpy(block, values, sizeof block);
    model::logBlock(block, block);
    for (size_t i = 0; i < model::kMathBlock; ++i) EXPECT_EQ(bitsOf(block[i]), bitsOf(std::log(values[i]))) << values[i];
}
