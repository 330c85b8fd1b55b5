// Listing the line feeds of a short stretch, for the time stamps of the lines the finder passed
// over. Part of the finder's templates (see finder_impl.hpp): in an unnamed namespace, so that
// each instruction set's object has its own copy of every function here.
//
// Each window of 64 bytes gives the bit mask of its feeds; the first four of them are written
// whether the window holds them or not (a place past the last is written but not counted), so
// that the usual window, with one feed or two, takes no branch that depends on its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder_vector.hpp"
#include "sys/textbytes.hpp"

namespace braxmore::finder_detail {
namespace {

/// The feeds of [begin, end) as offsets from `begin`, in order, into `feeds`; their count.
template <vector_ops V>
inline int list_line_feeds(const char* begin, const char* end, std::uint32_t* feeds) {
    const auto feed_bytes = V::splat(line_feed);
    const auto size = static_cast<std::size_t>(end - begin);
    int count = 0;
    for (std::size_t at = 0; at < size; at += 64) {
        std::uint64_t mask = window_mask<V>(
            [&](int offset) { return V::equal(V::load(begin + at + static_cast<std::size_t>(offset)), feed_bytes); },
            parts_for<V>(size - at));
        if (size - at < 64) mask &= (std::uint64_t{1} << (size - at)) - 1;  // bytes past `end` are not the range's
        const int here = V::count_bits(mask);
        for (int next = 0; next < 4 || next < here; ++next) {
            feeds[count + next] = static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(V::trailing_zeros(mask));
            mask &= mask - 1;
        }
        count += here;
    }
    return count;
}

}  // namespace
}  // namespace braxmore::finder_detail
