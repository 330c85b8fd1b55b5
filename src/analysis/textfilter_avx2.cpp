// The mark finder for AVX2; this file alone is built with -mavx2 and runs only where the
// processor reports AVX2.
#include <immintrin.h>

#include "analysis/textfilter_impl.hpp"

namespace braxmore::filter_detail {

struct avx2 {
    using vector = __m256i;
    static constexpr int width = 32;
    static vector load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static vector splat(char byte) { return _mm256_set1_epi8(byte); }
    static vector equal(vector a, vector b) { return _mm256_cmpeq_epi8(a, b); }
    static vector both(vector a, vector b) { return _mm256_and_si256(a, b); }
    static vector either(vector a, vector b) { return _mm256_or_si256(a, b); }
    static vector but_not(vector a, vector b) { return _mm256_andnot_si256(b, a); }
    static unsigned bits(vector a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};

const char* find_mark_avx2(const filter_texts& texts, const char* at, const char* end, int& kind) {
    return find_mark<avx2>(texts, at, end, kind);
}

const char* find_line_end_avx2(const char* at, const char* end, bool& clean) { return find_line_end<avx2>(at, end, clean); }

}  // namespace braxmore::filter_detail
