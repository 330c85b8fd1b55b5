// Text compares of the line finder: whether a text stands at a place, and where a text first
// occurs in a line. Part of the finder's templates (see finder_impl.hpp).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder.hpp"
#include "analysis/vector/finder_vector.hpp"

namespace braxmore::finder_detail {
namespace {

/// Whether the whole text stands at `at`, compared a vector at a time; reads up to
/// text_padding bytes past the text's end at `at`, which finder_overread allows.
template <vector_ops V>
inline bool same_bytes(const char* at, const padded_text& text) {
    constexpr std::uint64_t all = ~std::uint64_t{0} >> (64 - V::width);
    if (text.length <= V::width) {  // most texts and names: one compare, under a mask made once
        const std::uint64_t wanted = text.length_bits & all;
        return (V::bits(V::equal(V::load(at), V::load(text.bytes))) & wanted) == wanted;
    }
    for (std::size_t offset = 0;; offset += V::width) {
        const std::uint64_t equal = V::bits(V::equal(V::load(at + offset), V::load(text.bytes + offset)));
        std::size_t left = text.length - offset;
        if (left <= V::width) {
            const std::uint64_t wanted = left == V::width ? all : (std::uint64_t{1} << left) - 1;
            return (equal & wanted) == wanted;
        }
        if (equal != all) return false;
    }
}

/// Whether the text, whose first eight bytes (or fewer) are known to stand at `at`, stands
/// there whole, where `room` bytes of the line are left.
template <vector_ops V>
[[gnu::always_inline]] inline bool rest_stands_at(const char* at, std::size_t room, const padded_text& text) {
    return text.length <= room && (text.length <= sizeof text.head || same_bytes<V>(at, text));
}

/// The window mask of the places among the 64 from `at`, `wanted` of them at least, where the
/// text's bytes at `first` and at `second` both stand: the candidates for where it starts.
template <vector_ops V>
inline std::uint64_t candidates(const char* at, std::size_t wanted, const padded_text& text, std::size_t first,
                                std::size_t second) {
    const auto first_byte = V::splat(text.bytes[first]);
    const auto second_byte = V::splat(text.bytes[second]);
    return window_mask<V>(
        [&](int offset) {
            return V::both(V::equal(V::load(at + offset + first), first_byte),
                           V::equal(V::load(at + offset + second), second_byte));
        },
        parts_for<V>(wanted));
}

/// Where a non-empty text no longer than the line first occurs in it, or `length`. Candidates
/// are the places where its bytes at `first` and `second` both stand.
template <vector_ops V>
inline std::size_t first_place(const char* line, std::size_t length, const padded_text& text, std::size_t first,
                               std::size_t second) {
    assert(text.length > 0 && text.length <= length && first < text.length && second < text.length);
    const std::size_t starts = length - text.length + 1;  // places the text can start at
    for (std::size_t base = 0; base < starts; base += 64) {
        // Places past the last start are read from the bytes after the line; they are
        // passed over without a compare (rarely are both bytes there).
        for (std::uint64_t found = candidates<V>(line + base, starts - base, text, first, second); found != 0;
             found &= found - 1) {
            std::size_t start = base + static_cast<std::size_t>(V::trailing_zeros(found));
            if (start >= starts) return length;
            if (same_bytes<V>(line + start, text)) return start;
        }
    }
    return length;
}

/// Whether a non-empty text no longer than the line occurs in it.
template <vector_ops V>
inline bool occurs_in(const char* line, std::size_t length, const padded_text& text) {
    return first_place<V>(line, length, text, 0, text.length - 1) < length;
}

/// Where the damage marker " damage" first starts in the line, or npos. Candidates are the
/// places of its 'd' and 'g', rarer together than the blank and the 'e'.
template <vector_ops V>
inline std::size_t first_marker(const padded_text& marker, const char* line, std::size_t length) {
    if (marker.length > length) return ~std::size_t{0};
    std::size_t place = first_place<V>(line, length, marker, 1, 5);
    return place < length ? place : ~std::size_t{0};
}

/// Where the damage marker first starts in a line of at most 64 bytes, or npos. Whether a line
/// holds it differs from line to line, so the common cases, one place or none, take no branch
/// on it.
template <vector_ops V>
inline std::size_t marker_in_short_line(const padded_text& marker, const char* line, std::size_t length) {
    assert(length <= 64);
    if (marker.length > length) return ~std::size_t{0};
    const std::size_t starts = length - marker.length + 1;  // places the marker can start at
    // All 64 places: no branch on how many of them the line holds.
    std::uint64_t places = candidates<V>(line, 64, marker, 1, 5);
    if (starts < 64) places &= (std::uint64_t{1} << starts) - 1;
    const int place = V::trailing_zeros(places);       // 64 when there is none
    const std::uint64_t head = head_at(line + place);  // within the bytes a finder may read
    const bool there = static_cast<bool>(static_cast<int>(places != 0) &
                                         static_cast<int>(((head ^ marker.head) & marker.head_mask) == 0));
    if (!there && places != 0) return first_marker<V>(marker, line, length);  // its 'd' and 'g' alone
    return there ? static_cast<std::size_t>(place) : ~std::size_t{0};
}

}  // namespace
}  // namespace braxmore::finder_detail
