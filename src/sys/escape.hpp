// Text from outside (a file name, a capture's monster name, a capture line) made safe to print:
// each byte that could drive a terminal or hide what is there is written as an escape, so that
// what is printed is always one line of visible text.
//
//   a backslash                 \\   (where backslashes are escaped too)
//   line feed, tab, CR          \n \t \r
//   other bytes below 32, 127   \x1b
//   U+0080-U+009F in UTF-8      \xc2\x9b  (the C1 controls some terminals obey)
//   a lone byte 0x80-0x9F       \x9b      (not part of a UTF-8 sequence)
//
// Everything else, valid UTF-8 above U+009F and other bytes of 128 or more, stands as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace braxmore {

/// Room for the longest escape of one piece.
struct escape_room {
    char bytes[8];
};

/// The escape of the piece of `text` at `at`: one byte, or the two bytes of a UTF-8 C1 control;
/// `taken` receives the piece's length. Empty when the piece stands as it is.
std::string_view escape_at(std::string_view text, std::size_t at, bool backslash_too, escape_room& room,
                           std::size_t& taken);

}  // namespace braxmore
