#include "SWaveFramePeaks.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TF_FRAME_PEAKS_AVX2 1
#endif

namespace {

using Frame = SWaveFramePeaks::Frame;

// The plain form, for any processor and for frames shorter than a vector.
inline Frame PlainPeaks(const float* s, uint32_t first, uint32_t end)
{
    float hi = 0.0f, lo = 0.0f;
    for (uint32_t i = first; i < end; ++i) {
        hi = s[i] > hi ? s[i] : hi;
        lo = s[i] < lo ? s[i] : lo;
    }
    return {hi, lo};
}

void PlainScan(const float* left, const float* right, uint32_t base, const uint32_t* firsts, const uint32_t* ends,
               size_t frames, Frame* outLeft, Frame* outRight)
{
    for (size_t k = 0; k < frames; ++k) {
        const uint32_t first = firsts[k] - base, end = std::max(ends[k], firsts[k]) - base;
        outLeft[k] = PlainPeaks(left, first, end);
        if (right)
            outRight[k] = PlainPeaks(right, first, end);
    }
}

#ifdef TF_FRAME_PEAKS_AVX2

// max(v, hi) is v > hi ? v : hi lane by lane (a NaN in v keeps hi): the
// plain form's rule. Lanes never hold a NaN or -0, so the order in which they
// are folded does not change the result.
__attribute__((target("avx2"))) inline float FoldMax(__m256 v)
{
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

__attribute__((target("avx2"))) inline float FoldMin(__m256 v)
{
    __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_min_ps(m, _mm_movehl_ps(m, m));
    m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// Frames of at least 8 samples go in vectors of 8; the last vector ends at
// the frame's end and may overlap the one before it, which changes nothing
// for a maximum or a minimum.
template <bool kTwo>
__attribute__((target("avx2"))) void VectorScan(const float* left, const float* right, uint32_t base,
                                                const uint32_t* firsts, const uint32_t* ends, size_t frames,
                                                Frame* outLeft, Frame* outRight)
{
    for (size_t k = 0; k < frames; ++k) {
        const uint32_t first = firsts[k] - base, end = std::max(ends[k], firsts[k]) - base;
        if (end - first < 8) {
            outLeft[k] = PlainPeaks(left, first, end);
            if (kTwo)
                outRight[k] = PlainPeaks(right, first, end);
            continue;
        }
        __m256 hiL = _mm256_setzero_ps(), loL = hiL, hiR = hiL, loR = hiL;
        for (uint32_t i = first;; i += 8) {
            const uint32_t at = i + 8 <= end ? i : end - 8;
            const __m256 l = _mm256_loadu_ps(left + at);
            hiL = _mm256_max_ps(l, hiL);
            loL = _mm256_min_ps(l, loL);
            if (kTwo) {
                const __m256 r = _mm256_loadu_ps(right + at);
                hiR = _mm256_max_ps(r, hiR);
                loR = _mm256_min_ps(r, loR);
            }
            if (i + 8 >= end)
                break;
        }
        outLeft[k] = {FoldMax(hiL), FoldMin(loL)};
        if (kTwo)
            outRight[k] = {FoldMax(hiR), FoldMin(loR)};
    }
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

void SWaveFramePeaks::Scan(const float* samples, uint32_t base, const uint32_t* firsts, const uint32_t* ends,
                           size_t frames, Frame* out)
{
#ifdef TF_FRAME_PEAKS_AVX2
    if (HasAvx2())
        return VectorScan<false>(samples, nullptr, base, firsts, ends, frames, out, nullptr);
#endif
    PlainScan(samples, nullptr, base, firsts, ends, frames, out, nullptr);
}

void SWaveFramePeaks::Scan(const float* left, const float* right, uint32_t base, const uint32_t* firsts,
                           const uint32_t* ends, size_t frames, Frame* outLeft, Frame* outRight)
{
#ifdef TF_FRAME_PEAKS_AVX2
    if (HasAvx2())
        return VectorScan<true>(left, right, base, firsts, ends, frames, outLeft, outRight);
#endif
    PlainScan(left, right, base, firsts, ends, frames, outLeft, outRight);
}
