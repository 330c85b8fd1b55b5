// The table of the weapon's five action texts, one for each action kind (analysis/tally).
#pragma once

#include <array>
#include <string_view>

#include "analysis/tally/tally.hpp"

namespace braxmore {

struct pattern_set;

/// The weapon's messages, indexed by action kind.
struct action_table {
    std::array<std::array<char, text_size>, action_kinds> action_string{};
    // A kind the weapon file gave no line for matches no capture line
    // (an empty text would match every one).
    std::array<bool, action_kinds> present{};
    // When set, the weapon is a pattern file's rules, and the texts are not used.
    const pattern_set* patterns = nullptr;
    // When set, the texts are a "rules: classic" pattern file's, which the report and the
    // messages name.
    const pattern_set* classic_rules = nullptr;
};

/// The action text of `kind` as text, up to its terminator.
inline std::string_view action_text(const action_table& actions, int kind) {
    const auto& text = actions.action_string[static_cast<std::size_t>(kind)];
    return std::string_view(text.data()).substr(0, text_size - 1);
}

}  // namespace braxmore
