// Checks shared by the scan's tests and its fuzz harness.
#pragma once

#include <cstring>
#include <string>

#include "analysis/tally/tally.hpp"

namespace braxmore::testing_support {

/// Whether a kind's tallies are possible: the damaged events no more than all of them, and their
/// extremes within 0..999 and around their average. `why` says what broke.
inline bool kind_consistent(const damage_tally& kind, const std::string& what, std::string& why) {
    if (kind.with_damage > kind.count) {
        why = what + ": more events with damage than events";
        return false;
    }
    if (kind.with_damage == 0) {
        if (kind.sum != 0 || kind.squares != 0 || kind.least != no_minimum || kind.greatest != 0) {
            why = what + ": damage without a damaged event";
            return false;
        }
        return true;
    }
    if (kind.least < 0 || kind.greatest > 999 || kind.least > kind.greatest) {
        why = what + ": extremes outside 0..999 or crossed";
        return false;
    }
    if (kind.sum < static_cast<damage_sum>(kind.least) * kind.with_damage ||
        kind.sum > static_cast<damage_sum>(kind.greatest) * kind.with_damage) {
        why = what + ": a sum outside its extremes";
        return false;
    }
    if (kind.squares < kind.sum * static_cast<damage_sum>(kind.least) ||
        kind.squares > kind.sum * static_cast<damage_sum>(kind.greatest)) {
        why = what + ": a sum of squares outside what its sum and extremes allow";
        return false;
    }
    return true;
}

/// Whether every record in use, and the run totals made of them, holds possible tallies.
inline bool tallies_consistent(const monster_list& list, const line_tally& lines, std::string& why) {
    event_tally totals = totals_of(list);
    for (int index = 0; index <= list.monster_count; ++index) {
        const bool is_totals = index == list.monster_count;
        const event_tally& e = is_totals ? totals : list.monsters[static_cast<std::size_t>(index)].events;
        const std::string what = is_totals ? std::string("the totals") : "monster " + std::to_string(index);
        if (!kind_consistent(e.hits, what + " hits", why) || !kind_consistent(e.crits, what + " crits", why) ||
            !kind_consistent(e.backstabs, what + " backstabs", why)) {
            return false;
        }
    }
    if (swings(totals) + totals.backstabs.count + totals.missed_backstabs > lines.text_lines) {
        why = "more events than lines that held an action text";
        return false;
    }
    return true;
}

/// Whether two scans gave exactly the same records and line counts.
inline bool same_tallies(const monster_list& a, const line_tally& a_lines, const monster_list& b,
                         const line_tally& b_lines) {
    // How many scans met a line feed or a carriage return depends on how the capture was cut into
    // scans (chunks); only whether any did says something of the capture, and is tested apart.
    const auto line_facts = [](line_tally lines) {
        lines.line_feed_scans = lines.carriage_return_scans = lines.utf16_scans = 0;
        // A later kind's text is looked for only until the kind is met: whether it was seen is
        // what counts, and only for a kind that never decided a line.
        for (std::size_t kind = 0; kind < lines.kind_lines.size(); ++kind) {
            lines.later_text_lines[kind] = lines.kind_lines[kind] == 0 && lines.later_text_lines[kind] != 0 ? 1 : 0;
        }
        return lines;
    };
    const line_tally a_facts = line_facts(a_lines);
    const line_tally b_facts = line_facts(b_lines);
    if (a.monster_count != b.monster_count || std::memcmp(&a_facts, &b_facts, sizeof a_facts) != 0) return false;
    for (int index = 0; index < a.monster_count; ++index) {
        if (std::memcmp(&a.monsters[static_cast<std::size_t>(index)], &b.monsters[static_cast<std::size_t>(index)],
                        sizeof(monster_tally)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace braxmore::testing_support
