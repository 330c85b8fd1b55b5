// A monster name as the table shows it: as it stands (the dialogue's table), or made visible, its
// control bytes escaped as in messages and its width counted in display columns (a wide East
// Asian character two, a combining mark none), cut to a column without splitting an escape or a
// character.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// A name ready for its column.
struct shown_name {
    /// No cut: the whole name.
    static constexpr std::size_t whole = ~std::size_t{0};

    std::array<char, 8 * text_size> bytes{};  // every byte escaped, at most 8 bytes for 2
    std::size_t length = 0;
    std::size_t columns = 0;  // display columns it takes

    std::string_view text() const { return {bytes.data(), length}; }
};

/// `name` as shown: with `visible`, escaped and counted in display columns, else as it stands and
/// counted in bytes; at most `most_columns` columns of it.
shown_name show_name(std::string_view name, bool visible, std::size_t most_columns);

/// The display columns of a character: 2 for East Asian Wide and Fullwidth, 0 for combining marks
/// and zero-width characters, 1 for the rest.
std::size_t display_columns(char32_t character);

}  // namespace braxmore
