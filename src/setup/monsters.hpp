// The monster phase: the monster file and the monster list.
#pragma once

#include "analysis/tally.hpp"
#include "setup/setupfile.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// Asks for the monster file, then reads its names or takes typed ones and creates it.
phase_status monsterphase(byte_source& input, byte_source& monster_file, line_buffer& buffer, monster_list& list,
                          file_name& monster_file_name);

}  // namespace braxmore
