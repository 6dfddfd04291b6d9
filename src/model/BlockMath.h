#pragma once
#include <cstddef>

namespace muravel::model {

// The arctangent and tangent of 16 single-precision values at a time, each
// result the very bits the C library's atanf and tanf give for that value.
//
// Where the program is built for x86-64 with the GNU C library, the two are
// the library's own algorithms written out lane by lane in vector code: the
// same single-precision (and, in the tangent's reduction, double-precision)
// operations in the same order, each lane taking its own branch by selection
// rather than by a jump. Values the library hands to a slower path of its
// own (the tangent of infinities, NaNs and magnitudes of 120 and more) go to
// the library call itself.
//
// That is exact only against the library those algorithms were read from.
// At first use the program checks that it runs on that library's version and
// that the vector forms agree with the library on a set of values taken at
// every branch of both algorithms; where either check fails, the blocks call
// the library value by value. The test suite compares the vector forms with
// the library on every one of the 2^32 inputs.
inline constexpr size_t kMathBlock = 16;

// out[i] = atanf(x[i]) and out[i] = tanf(x[i]) for i below kMathBlock; x and
// out may be the same array.
void atanBlock(const float* x, float* out);
void tanBlock(const float* x, float* out);

// True when atanBlock and tanBlock run the vector forms: they are built in
// and passed the checks at first use.
bool vectorMathInUse();

// The vector forms themselves, whatever the checks say, for the check over
// every input. vectorMathBuiltIn: they are built in and the processor can
// run them (AVX2); without, these call the library value by value.
bool vectorMathBuiltIn();
void atanBlockVector(const float* x, float* out);
void tanBlockVector(const float* x, float* out);

} // namespace muravel::model
