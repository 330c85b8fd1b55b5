// Counting the lines that hold an escape byte, 64 bytes at a time, for the warning about coloured
// captures. Part of the finder's templates (see finder_impl.hpp): in an unnamed namespace, so
// that each instruction set's object has its own copy of every function here.
//
// Each window gives two bit masks, its escape bytes and its line feeds. A window without an
// escape byte only ends the line in progress if it holds a feed. Else each escape byte counts
// its line unless the line was counted already; the escapes after it up to the line's feed
// belong to the same line and are passed over at once.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder_vector.hpp"
#include "sys/textbytes.hpp"

namespace braxmore::finder_detail {
namespace {

/// The lines that `escapes` (bit i: an escape byte at place i of a window) counts, with `feeds`
/// the window's line feeds; `counted` says whether the line in progress was counted, before
/// the window and after it.
inline std::uint64_t escape_lines_in_window(std::uint64_t escapes, std::uint64_t feeds, bool& counted) {
    std::uint64_t lines = 0;
    while (escapes != 0) {
        const int place = __builtin_ctzll(escapes);
        const std::uint64_t before = (std::uint64_t{1} << place) - 1;
        if ((feeds & before) != 0) counted = false;  // a feed ended the line before this escape
        lines += counted ? 0 : 1;
        counted = true;
        const std::uint64_t later_feeds = feeds & ~before;
        if (later_feeds == 0) return lines;  // the rest of the window is this escape's line
        const int feed = __builtin_ctzll(later_feeds);
        const std::uint64_t after_feed = feed == 63 ? 0 : ~std::uint64_t{0} << (feed + 1);
        escapes &= after_feed;
        feeds &= after_feed;
        counted = false;
    }
    if (feeds != 0) counted = false;
    return lines;
}

/// An instruction set that can also pack the bits of a mask (BMI2's pext, which every AVX2
/// processor has).
///
///   extract_bits(v, m)     the bits of v where m is set, packed to the low end in order
template <class V>
concept bit_extract_ops = vector_ops<V> && requires(std::uint64_t bits) {
    { V::extract_bits(bits, bits) } -> std::same_as<std::uint64_t>;
};

/// escape_lines_in_window without a branch: the window's escapes and feeds as one sequence of
/// events in order (bit k: the k-th), an escape starts its line's count when the event before it
/// is a feed, or, for the first, when the line in progress was not counted; the last event says
/// whether the line the window ends in was.
template <bit_extract_ops V>
inline std::uint64_t escape_lines_by_events(std::uint64_t escapes, std::uint64_t feeds, bool& counted) {
    const std::uint64_t events = escapes | feeds;
    const std::uint64_t escape_events = V::extract_bits(escapes, events);
    const std::uint64_t feed_events = V::extract_bits(feeds, events);
    const std::uint64_t first_escapes = escape_events & ((feed_events << 1) | (counted ? 0U : 1U));
    const int last = V::count_bits(events) - 1;  // -1: no event, and nothing changes
    counted = last < 0 ? counted : ((escape_events >> last) & 1U) != 0;
    return static_cast<std::uint64_t>(V::count_bits(first_escapes));
}

/// The lines of [data, data + size) that hold an escape byte, `counted` carried from the block
/// before and on to the next as in escape_lines_in_window.
template <vector_ops V>
inline std::uint64_t count_escape_lines(const char* data, std::size_t size, bool& counted) {
    const auto escape_bytes = V::splat(escape_byte);
    const auto feed_bytes = V::splat(line_feed);
    std::uint64_t lines = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        std::uint64_t escapes = 0;
        std::uint64_t feeds = 0;
        window_masks<V>(
            [&](int offset) {
                const auto bytes = V::load(data + at + offset);
                return mask_pair<V>{V::equal(bytes, escape_bytes), V::equal(bytes, feed_bytes)};
            },
            escapes, feeds);
        if constexpr (bit_extract_ops<V>) {
            lines += escape_lines_by_events<V>(escapes, feeds, counted);
        } else if (escapes == 0) {
            counted = counted && feeds == 0;  // the usual window: at most the line's end
        } else {
            lines += escape_lines_in_window(escapes, feeds, counted);
        }
    }
    std::uint64_t escapes = 0;  // the last bytes, fewer than a window
    std::uint64_t feeds = 0;
    for (std::size_t place = 0; at + place < size; ++place) {
        escapes |= std::uint64_t{data[at + place] == escape_byte} << place;
        feeds |= std::uint64_t{data[at + place] == line_feed} << place;
    }
    return lines + escape_lines_in_window(escapes, feeds, counted);
}

}  // namespace
}  // namespace braxmore::finder_detail
