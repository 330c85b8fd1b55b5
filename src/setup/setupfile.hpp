// Pieces both setup phases share: file names, entries read from a file, phase outcomes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "analysis/tally/tally.hpp"
#include "sys/console.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// A weapon, monster or capture file name as opened: at most 12 characters and a terminator.
using file_name = std::array<char, 20>;

/// How a phase ended.
enum class phase_status { done, aborted };

/// Sets `name` to the typed base name followed by `extension`.
void make_file_name(file_name& name, std::string_view base, std::string_view extension);

/// Asks by `rule` for a setup file's base name and makes `name` of it and `extension`; aborted,
/// with the end-of-input lines said, when the input ends first.
phase_status ask_file_name(byte_source& input, line_buffer& buffer, const console::answer_rule& rule,
                           std::string_view extension, file_name& name);

/// What reading one entry of a setup file gave.
enum class entry_status { entry, none, failed };

/// Reads one line of a setup file as an entry of at most 79 characters; the rest of a longer line is skipped.
entry_status read_entry(byte_source& file, line_buffer& buffer, std::array<char, text_size>& entry);

/// Prints `before`, the name and `after`.
void say_about(std::string_view before, const file_name& name, std::string_view after);

}  // namespace braxmore
