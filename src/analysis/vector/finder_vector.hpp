// The vector contract of the line finder, and the 64-byte window built on it.
//
// Part of the finder's templates (see finder_impl.hpp): in an unnamed namespace, so that each
// instruction set's object has its own copy of every function here.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace braxmore::finder_detail {
namespace {

/// What the finder needs of an instruction set: a vector of `width` bytes and the operations
/// below. A compare gives a "mask": one flag a byte, as a vector whose bytes are each 0x00 or
/// 0xFF (SSE2, AVX2, NEON), or as a bit mask (AVX-512); both, either and but_not take masks as
/// well as vectors. Bit i of a bit mask stands for byte i, the byte at the lowest address in
/// bit 0.
///
///   operation              meaning                                 SSE2 / AVX2 / AVX-512 / NEON
///   width                  bytes in a vector: 16, 32 or 64         16 / 32 / 64 / 16
///   load(p)                the `width` bytes at p, any alignment   loadu / loadu / loadu / ld1
///   store(p, a)            writes a to the `width` bytes at p      storeu / storeu / storeu / st1
///   splat(c)               every byte c                            set1_epi8 (all) / dup
///   none()                 the mask of no byte                     setzero / setzero / 0 / dup
///   equal(a, b)            mask: bytes where a == b                cmpeq_epi8 (all) / cmeq
///   both(a, b)             a AND b                                 and / and / and, kand / and
///   either(a, b)           a OR b                                  or / or / or, kor / orr
///   but_not(a, b)          a AND NOT b (note the order)            andnot(b, a) (all) / bic
///   bits(m)                bit mask of mask m                      movemask / movemask / m / addv
///   trailing_zeros(m)      index of m's lowest set bit, 64 for 0   ctz / tzcnt / tzcnt / rbit + clz
///   count_bits(m)          set bits of a 64-bit m                  bit sums / popcnt (all) / cnt
///   heads_at(h, H, M)      bit e set when (h AND M[e]) == H[e],    scalar / cmpeq_epi64 / the same,
///                          for the eight entries e                 one compare / scalar
template <class V>
concept vector_ops = requires(const char* from, char* to, typename V::vector a, typename V::mask m, char byte,
                              std::uint64_t mask, const std::uint64_t* heads) {
    { V::width } -> std::convertible_to<int>;
    { V::load(from) } -> std::same_as<typename V::vector>;
    {V::store(to, a)};
    { V::splat(byte) } -> std::same_as<typename V::vector>;
    { V::none() } -> std::same_as<typename V::mask>;
    { V::equal(a, a) } -> std::same_as<typename V::mask>;
    { V::both(a, a) } -> std::same_as<typename V::vector>;
    { V::either(a, a) } -> std::same_as<typename V::vector>;
    { V::but_not(a, a) } -> std::same_as<typename V::vector>;
    { V::both(m, m) } -> std::same_as<typename V::mask>;
    { V::either(m, m) } -> std::same_as<typename V::mask>;
    { V::but_not(m, m) } -> std::same_as<typename V::mask>;
    { V::bits(m) } -> std::convertible_to<std::uint64_t>;
    { V::trailing_zeros(mask) } -> std::same_as<int>;
    { V::count_bits(mask) } -> std::same_as<int>;
    { V::heads_at(mask, heads, heads) } -> std::same_as<unsigned>;
};

/// An instruction set that can also look bytes up in a 16-byte table (AVX2, AVX-512, NEON; not SSE2),
/// which the name search by buckets needs.
///
///   table(t)               the 16 bytes at t, in every 16-byte lane   broadcast / ld1
///   look_up(t, i)          each byte: t's byte at index i (i < 16)    shuffle_epi8 / tbl
///   low_nibbles(a)         each byte AND 15                           and / and
///   high_nibbles(a)        each byte shifted right by 4               srli + and / ushr
template <class V>
concept table_lookup_ops = vector_ops<V> && requires(const std::uint8_t* table, typename V::vector a) {
    { V::table(table) } -> std::same_as<typename V::vector>;
    { V::look_up(a, a) } -> std::same_as<typename V::vector>;
    { V::low_nibbles(a) } -> std::same_as<typename V::vector>;
    { V::high_nibbles(a) } -> std::same_as<typename V::vector>;
};

/// An instruction set that can also look a byte's low seven bits up in a 128-byte table
/// (AVX-512 VBMI), which makes the name search's class of an ASCII byte exact in one step.
///
///   class_table_at(t)      the 128 bytes at t, as classes_of takes them   two loads
///   classes_of(T, a)       each byte: T's byte at index (a's byte AND 127) permutex2var_epi8
template <class V>
concept class_lookup_ops = table_lookup_ops<V> &&
    requires(const std::uint8_t* table, typename V::vector a, typename V::class_table classes) {
    { V::class_table_at(table) } -> std::same_as<typename V::class_table>;
    { V::classes_of(classes, a) } -> std::same_as<typename V::vector>;
};

/// An instruction set that can also pack bytes by a shuffle and compare bytes unsigned (AVX2,
/// AVX-512, NEON; not SSE2), which the colour removal and the quick test of windows in long
/// lines need.
///
///   at_most(a, b)          mask: bytes where a <= b, unsigned      min_epu8 + cmpeq / cmple / cmhs
///   holds_any(m)           whether any byte of mask m is set       testz / m != 0 / umaxv
///   pack_eight(p, c, q)    writes to q the eight bytes p[c's byte k],  shuffle_epi8 / tbl
///                          k = 0 to 7 (each of c's bytes below 8)
template <class V>
concept packing_ops = vector_ops<V> &&
    requires(const char* from, char* to, typename V::vector a, std::uint64_t control) {
    { V::at_most(a, a) } -> std::same_as<typename V::mask>;
    { V::holds_any(V::at_most(a, a)) } -> std::same_as<bool>;
    {V::pack_eight(from, control, to)};
};

/// Vectors in a 64-byte window.
template <vector_ops V>
inline constexpr int window_parts = 64 / V::width;

/// The 64-bit mask of a window: bit i set where byte i passes. `part_mask(offset)` gives the mask
/// of the part of the window that starts `offset` bytes in; only the first `parts` parts
/// are looked at (the bits of the others stay 0).
template <vector_ops V, class PartMask>
[[gnu::always_inline]] inline std::uint64_t window_mask(PartMask part_mask, int parts = window_parts<V>) {
    std::uint64_t mask = 0;
    for (int part = 0; part < window_parts<V> && part < parts; ++part) {
        mask |= std::uint64_t{V::bits(part_mask(part * V::width))} << (part * V::width);
    }
    return mask;
}

/// Two masks of one part of a window.
template <vector_ops V>
struct mask_pair {
    typename V::mask first;
    typename V::mask second;
};

/// Two masks of a window from one look at each part: `part_masks(offset)` gives both masks of
/// a part, as a mask_pair.
template <vector_ops V, class PartMasks>
[[gnu::always_inline]] inline void window_masks(PartMasks part_masks, std::uint64_t& first, std::uint64_t& second) {
    first = 0;
    second = 0;
    for (int part = 0; part < window_parts<V>; ++part) {
        const mask_pair<V> masks = part_masks(part * V::width);
        first |= std::uint64_t{V::bits(masks.first)} << (part * V::width);
        second |= std::uint64_t{V::bits(masks.second)} << (part * V::width);
    }
}

/// The parts of a window that hold the first `bytes` of it.
template <vector_ops V>
[[gnu::always_inline]] inline int parts_for(std::size_t bytes) {
    return bytes >= 64 ? window_parts<V> : static_cast<int>((bytes + V::width - 1) / V::width);
}

/// Bit e set when `head` under masks[e] equals heads[e], for the eight entries, one by one: for
/// instruction sets without a quick compare of 64-bit lanes.
inline unsigned heads_at_each(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
    unsigned found = 0;
    for (int entry = 0; entry < 8; ++entry)
        found |= static_cast<unsigned>((head & masks[entry]) == heads[entry]) << entry;
    return found;
}

/// The first eight bytes at `at`, as a load from memory gives them.
inline std::uint64_t head_at(const char* at) {
    std::uint64_t head;
    __builtin_memcpy(&head, at, sizeof head);
    return head;
}

/// The bits of places 0 to `place` (0 to 63).
inline std::uint64_t through(int place) { return ~std::uint64_t{0} >> (63 - place); }

}  // namespace
}  // namespace braxmore::finder_detail
