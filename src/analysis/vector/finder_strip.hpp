// Removing colour sequences 64 bytes at a time, for --strip-ansi. Part of the finder's templates
// (see finder_impl.hpp): in an unnamed namespace, so that each instruction set's object has its
// own copy of every function here.
//
// A colour sequence is ESC [ parameters, up to a final byte (0x40-0x7E) or a line feed, which
// stays. In a window whose every ESC starts one, the bytes a sequence may end at are marked;
// adding, at the place after each ESC's '[', one to the marks' complement carries through the
// parameters and stops at the first end: the bits it cleared are the parameters, the one it set
// the end. The bytes kept are packed eight at a time by a shuffle. A window whose last sequence
// runs on past it is taken up to the group of eight bytes that sequence starts in, and the next
// window starts there; any other window is left to the byte rule (ansi.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder_vector.hpp"
#include "sys/textbytes.hpp"

namespace braxmore::finder_detail {
namespace {

/// Shuffle controls that move the bytes a mask keeps to the front of eight: entry m lists the
/// places of m's set bits in order (the places after them take byte 0: what lands there is left
/// over, beyond the bytes kept).
struct packing_table {
    std::uint64_t control[256];
};

constexpr packing_table make_packing() {
    packing_table table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int out = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if ((mask & (1U << place)) != 0) table.control[mask] |= std::uint64_t{place} << (8 * out++);
        }
    }
    return table;
}

alignas(64) constexpr packing_table colour_packing = make_packing();

/// The bytes of the first `cut` of a window (64, or fewer at a group's border) that stay when its
/// colour sequences are removed, in `keep`; false when a sequence that starts there is not a
/// colour, runs to `cut` or past it, or holds an ESC among its parameters. `escape_all` marks the
/// window's ESCs, `bracket` its '[' bytes, `ends` the bytes a sequence may end at (final bytes
/// and line feeds), `feed` the line feeds.
inline bool colour_keep(std::uint64_t escape_all, int cut, std::uint64_t bracket, std::uint64_t ends,
                        std::uint64_t feed, std::uint64_t& keep) {
    const std::uint64_t before_cut = cut >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << cut) - 1;
    const std::uint64_t escape = escape_all & before_cut;
    const std::uint64_t after_escape = escape << 1U;
    if ((escape >> 62U) != 0 || (after_escape & ~bracket) != 0) return false;  // cut by the end, or no colour
    const std::uint64_t may_end = ends & ~after_escape;
    std::uint64_t carried;
    if (__builtin_add_overflow(~may_end, escape << 2U, &carried)) return false;  // runs past the window
    const std::uint64_t parameters = ~may_end & ~carried;
    if ((parameters & escape_all) != 0) return false;  // an ESC among a sequence's parameters
    const std::uint64_t sequence_ends = carried & may_end;
    if (((after_escape | parameters | sequence_ends) & ~before_cut) != 0) return false;  // runs to the cut
    keep = ~(escape | after_escape | parameters | (sequence_ends & ~feed));
    return true;
}

/// Writes the bytes `keep` marks in the first `groups` groups of eight of `window` to
/// data[kept] on. Each group is stored as eight bytes, of which those after the kept ones are
/// left over: a group is stored at or before its own place, so what it overwrites has been read,
/// and nothing is stored past the last group.
template <packing_ops V>
inline void pack_groups(const char* window, std::uint64_t keep, int groups, char* data, std::size_t& kept) {
    for (int group = 0; group < groups; ++group) {
        const auto wanted = static_cast<unsigned>(keep >> (8 * group)) & 0xffU;
        V::pack_eight(window + 8 * group, colour_packing.control[wanted], data + kept);
        kept += static_cast<std::size_t>(V::count_bits(wanted));
    }
}

/// The colour removal for instruction set V (see colour_window_stripper in ansi.hpp).
template <packing_ops V>
inline void strip_colour_windows(char* data, std::size_t size, std::size_t& at_start, std::size_t& kept_start) {
    std::size_t at = at_start;
    std::size_t kept = kept_start;
    const auto escapes = V::splat(escape_byte);
    const auto brackets = V::splat('[');
    const auto feeds = V::splat(line_feed);
    const auto final_first = V::splat(0x40);
    const auto final_last = V::splat(0x7E);
    while (size - at >= 64) {
        const char* window = data + at;
        const std::uint64_t escape =
            window_mask<V>([&](int offset) { return V::equal(V::load(window + offset), escapes); });
        if (escape == 0) {  // plain text: each part is read before it is stored, at or before its place
            for (int offset = 0; offset < 64; offset += V::width)
                V::store(data + kept + offset, V::load(window + offset));
            kept += 64;
            at += 64;
            continue;
        }
        const std::uint64_t bracket =
            window_mask<V>([&](int offset) { return V::equal(V::load(window + offset), brackets); });
        const std::uint64_t feed =
            window_mask<V>([&](int offset) { return V::equal(V::load(window + offset), feeds); });
        const std::uint64_t ends = window_mask<V>([&](int offset) {
            const auto bytes = V::load(window + offset);
            return V::either(V::both(V::at_most(final_first, bytes), V::at_most(bytes, final_last)),
                             V::equal(bytes, feeds));
        });
        std::uint64_t keep;
        if (colour_keep(escape, 64, bracket, ends, feed, keep)) {
            pack_groups<V>(window, keep, 8, data, kept);
            at += 64;
            continue;
        }
        const int cut = (63 - __builtin_clzll(escape)) / 8 * 8;  // the group the last ESC stands in
        if (cut == 0 || !colour_keep(escape, cut, bracket, ends, feed, keep)) break;
        pack_groups<V>(window, keep, cut / 8, data, kept);
        at += static_cast<std::size_t>(cut);
    }
    at_start = at;
    kept_start = kept;
}

}  // namespace
}  // namespace braxmore::finder_detail
