#pragma once

// sinf over arrays, four values at a time where the platform's sinf allows it. glibc's sinf
// (the float one evaluated in double precision: reduction by pi/2, short polynomials) runs its
// FMA build on processors with AVX2 and FMA; there sinOf is that computation with every lane
// taking the same double-precision steps, fused where it fuses, so each value equals sinf bit
// for bit (checked over all 2^32 inputs by the lane sweep, sampled in the tests). Arguments of
// 120 and more, non-finite ones, and every value on other processors or platforms go to sinf.
namespace tindermoor
{

// out[i] = sinf (in[i]) for n values; in and out may be the same array.
void sinOf (const float* in, float* out, int n) noexcept;
// Whether sinOf takes the lanes on this processor (otherwise it calls sinf).
bool sinLanesInUse() noexcept;

} // namespace tindermoor
