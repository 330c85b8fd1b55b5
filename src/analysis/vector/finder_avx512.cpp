// The line finder and the colour removal for AVX-512 (its byte and word instructions, BW, and
// its byte permutes, VBMI); this file alone is built for them and runs only where the processor
// and the system report them. A window is one vector, and a compare gives its 64-bit mask at once.
#include <immintrin.h>

#include "analysis/vector/finder_impl.hpp"

namespace braxmore::finder_detail {
namespace {

// The vector operations of AVX-512 (see vector_ops in finder_vector.hpp).
struct avx512 {
    using vector = __m512i;
    using mask = __mmask64;  // a compare gives a bit a byte
    static constexpr int width = 64;
    static vector load(const char* at) { return _mm512_loadu_si512(at); }
    static vector splat(char byte) { return _mm512_set1_epi8(byte); }
    static mask none() { return 0; }
    static mask equal(vector a, vector b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static vector both(vector a, vector b) { return _mm512_and_si512(a, b); }
    static vector either(vector a, vector b) { return _mm512_or_si512(a, b); }
    static vector but_not(vector a, vector b) { return _mm512_andnot_si512(b, a); }
    static mask both(mask a, mask b) { return a & b; }
    static mask either(mask a, mask b) { return a | b; }
    static mask but_not(mask a, mask b) { return a & ~b; }
    static std::uint64_t bits(mask a) { return a; }
    static void store(char* at, vector a) { _mm512_storeu_si512(at, a); }
    static int trailing_zeros(std::uint64_t bits) { return static_cast<int>(_tzcnt_u64(bits)); }
    static int count_bits(std::uint64_t bits) { return static_cast<int>(_mm_popcnt_u64(bits)); }
    // The bits of `value` where `mask` is set, packed to the low end in order (pext).
    static std::uint64_t extract_bits(std::uint64_t value, std::uint64_t mask) { return _pext_u64(value, mask); }
    static vector table(const std::uint8_t* bytes) {
        // The zero-masked form: the plain one trips a false warning of GCC 12's header.
        return _mm512_maskz_broadcast_i32x4(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static vector look_up(vector table, vector indices) { return _mm512_shuffle_epi8(table, indices); }
    struct class_table {
        vector first;   // entries 0 to 63
        vector second;  // entries 64 to 127
    };
    static class_table class_table_at(const std::uint8_t* bytes) {
        return {_mm512_loadu_si512(bytes), _mm512_loadu_si512(bytes + 64)};
    }
    // Bit 6 of each index picks the table, bits 0 to 5 the entry; bit 7 is not looked at.
    static vector classes_of(const class_table& table, vector indices) {
        return _mm512_permutex2var_epi8(table.first, indices, table.second);
    }
    static vector low_nibbles(vector a) { return _mm512_and_si512(a, _mm512_set1_epi8(15)); }
    static vector high_nibbles(vector a) { return _mm512_and_si512(_mm512_srli_epi16(a, 4), _mm512_set1_epi8(15)); }
    static mask at_most(vector a, vector b) { return _mm512_cmple_epu8_mask(a, b); }
    static bool holds_any(mask a) { return a != 0; }
    static void pack_eight(const char* from, std::uint64_t control, char* to) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        const __m128i packed = _mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(static_cast<long long>(control)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    }
    // Bit e set when `head` under masks[e] equals heads[e]: the eight entries in one compare.
    static unsigned heads_at(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
        const __m512i masked =
            _mm512_and_si512(_mm512_set1_epi64(static_cast<long long>(head)), _mm512_loadu_si512(masks));
        return _mm512_cmpeq_epi64_mask(masked, _mm512_loadu_si512(heads));
    }
};
static_assert(class_lookup_ops<avx512> && packing_ops<avx512>);

}  // namespace

void strip_colour_windows_avx512(char* data, std::size_t size, std::size_t& at, std::size_t& kept) {
    strip_colour_windows<avx512>(data, size, at, kept);
}

const char* find_lines_avx512(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                              std::size_t longest, found_line* lines, int& found, bool& escapes) {
    return find_lines<avx512>(texts, names, at, end, longest, lines, found, escapes);
}

std::uint64_t count_escape_lines_avx512(const char* data, std::size_t size, bool& counted) {
    return count_escape_lines<avx512>(data, size, counted);
}

int list_line_feeds_avx512(const char* begin, const char* end, std::uint32_t* feeds) {
    return list_line_feeds<avx512>(begin, end, feeds);
}

void classify_lines_avx512(const finder_texts& texts, const finder_names& names, found_line* lines, int count) {
    classify_lines<avx512>(texts, names, lines, count);
}

}  // namespace braxmore::finder_detail
