// The monster phase: the monster file and the monster list.
#pragma once

#include "analysis/tally/tally.hpp"
#include "setup/setupfile.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// How reading a monster file ended.
enum class list_status { read, too_many, read_failed };

/// Reads the names of an open monster file into the list, one a line, at most max_monsters.
list_status read_monster_list(byte_source& monster_file, line_buffer& buffer, monster_list& list);

/// Asks for the monster file, then reads its names or takes typed ones and creates it.
phase_status monster_phase(byte_source& input, byte_source& monster_file, line_buffer& buffer, monster_list& list,
                           file_name& monster_file_name);

}  // namespace braxmore
