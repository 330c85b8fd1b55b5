// The bytes the text-file rule gives a meaning: every file and answer is read by them.
#pragma once

namespace braxmore {

/// Ends a line.
inline constexpr char line_feed = 10;

/// Dropped wherever it stands, so CR LF and LF line ends read alike.
inline constexpr char carriage_return = 13;

/// Ctrl-Z: ends the data; neither it nor anything after it is read.
inline constexpr char data_end_byte = 26;

/// ESC: starts an escape sequence (a colour, say), which --strip-ansi removes.
inline constexpr char escape_byte = 27;

}  // namespace braxmore
