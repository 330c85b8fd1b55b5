// The row lookup: the rows of a list by a hash of their names, so that a name is found in a few
// steps however many rows there are. The scan that names its rows and the merge of such rows
// both go through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// The rows of one list by the hash of their names.
struct row_index {
    static constexpr std::size_t slot_count = 2048;  // a power of two, at least twice max_rows
    static_assert(slot_count >= 2 * max_rows && (slot_count & (slot_count - 1)) == 0);
    // Neither is read before index_rows writes it: left unmade, they cost no memory in a scan
    // that names no rows.
    std::array<std::int16_t, slot_count> rows;     // -1: a free slot
    std::array<std::uint32_t, slot_count> hashes;  // the hash of each used slot's name
    // The row row_named found last, or -1: a fight's lines name one monster after another, so
    // it is compared first.
    std::int16_t last_row;
};

/// Indexes the rows `list` holds now; later rows come in through row_named.
void index_rows(row_index& index, const monster_list& list);

/// The row of `list` named `name` (cut as row_named cuts it) of `attack`, or -1: none is added.
int row_found(const row_index& index, const monster_list& list, std::string_view name, int attack);

/// The row of `list` named `name` (cut as a row holds it: up to a zero byte, at most
/// text_size - 1 bytes) of `attack`, added with fresh records when there is none and a row is
/// free; -1 when none is.
int row_named(row_index& index, monster_list& list, std::string_view name, int attack = 0);

}  // namespace braxmore
