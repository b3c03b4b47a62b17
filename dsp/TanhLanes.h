#pragma once

// tanhf over arrays, many values at a time. The stages' sound is defined by the platform's
// tanhf; glibc's is the classic float algorithm (tanh from expm1 of 2|x|, expm1 by reduction
// with ln 2 and a short rational polynomial). tanhOf is that algorithm with every lane taking
// the same correctly rounded steps in the same order and the branches turned into selects, so
// each value equals tanhf bit for bit (checked over all 2^32 inputs by the tanh sweep, sampled
// in the tests). Elsewhere it is tanhf itself.
namespace tindermoor
{

// out[i] = tanhf (in[i]) for n values; in and out may be the same array.
void tanhOf (const float* in, float* out, int n) noexcept;
// The same in the build for processors without AVX2 (which tanhOf picks on those), for checks.
void tanhOfPlain (const float* in, float* out, int n) noexcept;

} // namespace tindermoor
