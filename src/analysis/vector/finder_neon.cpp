// The line finder and the colour removal for NEON, which every aarch64 processor has.
#include <arm_neon.h>

#include "analysis/vector/finder_impl.hpp"

namespace braxmore::finder_detail {
namespace {

// The vector operations of NEON (see vector_ops in finder_vector.hpp).
struct neon {
    using vector = uint8x16_t;
    using mask = vector;  // a compare gives 0x00 or 0xFF a byte
    static constexpr int width = 16;
    static vector load(const char* at) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)); }
    static vector splat(char byte) { return vdupq_n_u8(static_cast<std::uint8_t>(byte)); }
    static mask none() { return vdupq_n_u8(0); }
    static vector equal(vector a, vector b) { return vceqq_u8(a, b); }
    static vector both(vector a, vector b) { return vandq_u8(a, b); }
    static vector either(vector a, vector b) { return vorrq_u8(a, b); }
    static vector but_not(vector a, vector b) { return vbicq_u8(a, b); }
    // One bit a byte from the bytes' top bits, as SSE2's movemask gives them.
    static unsigned bits(vector a) {
        static const std::uint8_t place_bits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t masked = vandq_u8(vtstq_u8(a, vdupq_n_u8(0x80)), vld1q_u8(place_bits));
        return static_cast<unsigned>(vaddv_u8(vget_low_u8(masked))) |
               (static_cast<unsigned>(vaddv_u8(vget_high_u8(masked))) << 8);
    }
    static void store(char* at, vector a) { vst1q_u8(reinterpret_cast<std::uint8_t*>(at), a); }
    // Compiled to a bit reversal and a count of leading zeros, which gives 64 for 0.
    static int trailing_zeros(std::uint64_t bits) { return bits != 0 ? __builtin_ctzll(bits) : 64; }
    static int count_bits(std::uint64_t bits) { return __builtin_popcountll(bits); }  // one CNT instruction
    static vector table(const std::uint8_t* bytes) { return vld1q_u8(bytes); }
    static vector look_up(vector table, vector indices) { return vqtbl1q_u8(table, indices); }
    static vector low_nibbles(vector a) { return vandq_u8(a, vdupq_n_u8(15)); }
    static vector high_nibbles(vector a) { return vshrq_n_u8(a, 4); }
    static vector at_most(vector a, vector b) { return vcleq_u8(a, b); }
    static bool holds_any(vector a) { return vmaxvq_u8(a) != 0; }
    static void pack_eight(const char* from, std::uint64_t control, char* to) {
        const uint8x8_t bytes = vld1_u8(reinterpret_cast<const std::uint8_t*>(from));
        vst1_u8(reinterpret_cast<std::uint8_t*>(to), vtbl1_u8(bytes, vcreate_u8(control)));
    }
    static unsigned heads_at(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
        return heads_at_each(head, heads, masks);
    }
};
static_assert(table_lookup_ops<neon> && packing_ops<neon>);

}  // namespace

const char* find_lines_neon(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found, bool& escapes) {
    return find_lines<neon>(texts, names, at, end, longest, lines, found, escapes);
}

std::uint64_t count_escape_lines_neon(const char* data, std::size_t size, bool& counted) {
    return count_escape_lines<neon>(data, size, counted);
}

int list_line_feeds_neon(const char* begin, const char* end, std::uint32_t* feeds) {
    return list_line_feeds<neon>(begin, end, feeds);
}

void classify_lines_neon(const finder_texts& texts, const finder_names& names, found_line* lines, int count) {
    classify_lines<neon>(texts, names, lines, count);
}

void strip_colour_windows_neon(char* data, std::size_t size, std::size_t& at, std::size_t& kept) {
    strip_colour_windows<neon>(data, size, at, kept);
}

}  // namespace braxmore::finder_detail

namespace braxmore {

// NEON is part of every aarch64 processor: no choice at run time.
std::array<vector_kernels, 3> runnable_kernels() {
    using namespace finder_detail;
    return {vector_kernels{"neon", find_lines_neon, classify_lines_neon, strip_colour_windows_neon,
                           count_escape_lines_neon, list_line_feeds_neon},
            vector_kernels{"neon", nullptr, nullptr, nullptr, nullptr, nullptr},
            vector_kernels{"neon", nullptr, nullptr, nullptr, nullptr, nullptr}};
}

}  // namespace braxmore
