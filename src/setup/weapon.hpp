// The weapon phase: the weapon file and its five action texts.
#pragma once

#include <array>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "setup/setupfile.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// The prompts for typing the action texts, indexed by action kind.
inline constexpr std::array<std::string_view, action_kinds> action_string_desc = {
    "\nPlease enter the string received when you MISS ('You swing')\n",
    "\nPlease enter the string received when you HIT ('You smash')\n",
    "\nPlease enter the string received when you CRIT ('You critically smash')\n",
    "\nPlease enter the string received when you BS ('You surprise smash')\n",
    "\nPlease enter the string received when you miss a BS ('You lunge at')\n",
};

/// Reads the five action texts of an open weapon file; a kind without a line stays absent.
/// False on a read error.
bool read_weapon_texts(byte_source& config_file, line_buffer& buffer, action_table& actions);

/// Asks for the weapon file, then reads its action texts or creates it from typed ones.
phase_status weapon_phase(byte_source& input, byte_source& config_file, line_buffer& buffer, action_table& actions,
                          file_name& config_file_name);

}  // namespace braxmore
