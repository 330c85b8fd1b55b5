// Tally records: what was counted for each monster of the list, and the lines behind the counts.
//
// Counts are exact 64-bit integers (a 32-bit float count would stop rising at 16,777,216), damage
// sums exact 128-bit ones; extremes are whole damages: 0 to 999 from a weapon file's lines, up to
// `largest_damage` from a pattern's {damage}. The run totals are an `event_tally` too: the
// records added up (see `totals_of`), since every counted event belongs to exactly one monster
// or, past the rows a list can hold, to none.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace braxmore {

/// Most monsters a monster file or a pattern file's list can name.
inline constexpr int max_monsters = 50;

/// Most rows a list can hold: the names a pattern scan finds for itself.
inline constexpr int max_rows = 1000;

/// Characters of a monster name or action text, terminator included.
inline constexpr std::size_t text_size = 80;

/// A count or damage sum.
using tally = std::uint64_t;

/// A damage extreme.
using extreme = std::int64_t;

/// A sum of damages: 128 bits, so that no count of the largest damages can wrap it. Every
/// compiler and target the tool is built with has the type.
__extension__ using damage_sum = unsigned __int128;

/// The largest damage a line can carry: a longer number counts as this.
inline constexpr extreme largest_damage = 999'999'999'999;

/// Starting value of every least damage: above any damage a line can carry.
inline constexpr extreme no_minimum = largest_damage + 1;

/// The events of one damaging kind: hits, crits or backstabs.
struct damage_tally {
    tally count = 0;        // every event of the kind
    tally with_damage = 0;  // those that carried a damage number: the sum and extremes are theirs
    damage_sum sum = 0;
    damage_sum squares = 0;  // the sum of the damages' squares, for their spread
    extreme least = no_minimum;
    extreme greatest = 0;
};

/// Most kinds of outcome of its own a pattern file can declare.
inline constexpr int max_kinds = 16;

/// Everything counted against one monster, or against all of them.
struct event_tally {
    tally misses = 0;  // avoided swings among them
    damage_tally hits;
    damage_tally crits;
    damage_tally backstabs;
    tally missed_backstabs = 0;
    tally avoided = 0;        // swings the target dodged, parried, blocked or absorbed
    tally fight_seconds = 0;  // the lengths of the fights this row's events opened
    // Bit k says the record's events of the pattern file's declared kind k (counted also under
    // the kind's class) are tallied in its list's kind tallies: those of the others are not
    // made, so that a file that declares no kinds writes and reads none.
    std::uint16_t kinds_met = 0;
};

/// The events of each kind a pattern file declared, of one row.
using kind_tallies = std::array<damage_tally, max_kinds>;

/// Most attacks a pattern file can name.
inline constexpr int max_attacks = 16;

/// A monster of the list and what was counted against it by one attack.
struct monster_tally {
    std::array<char, text_size> monster_name{};
    std::int8_t attack = 0;  // of the pattern file's attacks, in file order
    event_tally events;
};

/// The monster list: the first `monster_count` records are in use, in list order. A pattern
/// file without a list of its own has its rows named by the scan, in the order the names first
/// appear; the events of names past the last row count in the totals only.
/// With several attacks a row is a monster's records under one attack: a list read from a file
/// holds its names once an attack, attack by attack (so its first rows are the names); rows the
/// scan names are named by monster and attack together.
struct monster_list {
    /// Tag of the constructor that leaves the rows unmade.
    struct rows_made_as_used {};

    union {
        std::array<monster_tally, max_rows> monsters;
    };
    // Each row's declared kinds, kept apart from the rows: a row is a few hundred bytes, and a
    // scan on many rows touches only those. A kind's tally is made when the row's first event of
    // it counts (bit k of its events' kinds_met), and read only where that bit is set.
    union {
        std::array<kind_tallies, max_rows> row_kinds;
    };
    std::int16_t monster_count = 0;
    bool named_by_scan = false;    // rows are added as the scan meets new names
    std::int8_t attack_count = 1;  // attacks the rows are of
    event_tally past_rows;         // events of names that found no row free
    kind_tallies past_row_kinds;   // their declared kinds, made as row_kinds are

    /// Every row fresh.
    constexpr monster_list() : monsters{} {}
    /// No row made: each is written whole as it comes into use (copy_records, or a row the scan
    /// adds), so a list that holds a few names touches the memory of a few rows, not of all it
    /// can hold. For the lists of the scan's worker threads.
    constexpr explicit monster_list(rows_made_as_used) {}
};

/// Most rules a pattern file can hold.
inline constexpr int max_rules = 64;

/// The five things a weapon can do, in the order a line is tested for them: the kinds of event
/// a tally counts.
enum action_kind : int { miss = 0, hit = 1, crit = 2, backstab = 3, missed_backstab = 4 };

/// Number of action kinds.
inline constexpr int action_kinds = 5;

/// The capture lines a scan looked at closely, whether or not they added to a record: what
/// tells a user that a count may be wrong.
struct line_tally {
    // Lines that held an action text, whether or not a listed monster was in them.
    tally text_lines = 0;
    // Of those, by the kind whose text was found first in the line: none of a kind usually
    // means its text was typed otherwise than the game prints it.
    std::array<tally, action_kinds> kind_lines{};
    // Lines that held the text of a kind though an earlier kind's text decided them, looked for
    // only while the kind has neither: what tells a text that never counted from one that never
    // stood in a line.
    std::array<tally, action_kinds> later_text_lines{};
    // Lines that held a text but counted for nothing, by why.
    tally no_monster = 0;        // no listed name in the line
    tally no_damage_number = 0;  // a hit or crit whose " damage" had no number above 0 before it
    tally no_damage_marker = 0;  // a hit or crit without " damage"
    // Lines that held an escape byte (ESC), when escape sequences were not removed.
    tally escape_lines = 0;
    // Hit, crit and backstab lines (by the kind they counted as) whose number before " damage"
    // has more than the three digits a weapon file reads, counted or not.
    std::array<tally, 3> long_damage_lines{};
    // With a pattern file: the lines each rule counted, in the file's order of rules, and the
    // events of names that found no row free.
    std::array<tally, max_rules> rule_lines{};
    tally past_row_events = 0;
    // Events that waited for a then line to name their monster, and none did.
    tally unnamed_events = 0;
    // With a time layout: the lines that began with a stamp.
    tally stamped_lines = 0;
    // Scans (a capture's, or a chunk's) that met a line feed, and those that met carriage
    // returns before any line feed: a capture with the second and none of the first has lines
    // that end in a carriage return alone.
    tally line_feed_scans = 0;
    tally carriage_return_scans = 0;
    // Scans whose data began as UTF-16 does (a UTF-16 mark, or zero bytes at every other place).
    tally utf16_scans = 0;
    // With a weapon file: the lines counted for each listed name where it stands in none of its
    // places as a word, and the word around its first such place in the first of them.
    std::array<tally, max_monsters> inside_word_lines{};
    std::array<std::array<char, text_size>, max_monsters> inside_word_example{};
};

/// Whether the scans counted in `lines` met carriage returns but never a line feed.
inline bool carriage_returns_alone(const line_tally& lines) {
    return lines.carriage_return_scans > 0 && lines.line_feed_scans == 0;
}

/// The lines that held a text but counted for nothing.
inline tally uncounted_lines(const line_tally& lines) {
    return lines.no_monster + lines.no_damage_number + lines.no_damage_marker;
}

/// Swings: misses, hits and crits.
inline tally swings(const event_tally& events) { return events.misses + events.hits.count + events.crits.count; }

/// Events: swings, backstabs and missed backstabs.
inline tally events_counted(const event_tally& events) {
    return swings(events) + events.backstabs.count + events.missed_backstabs;
}

/// Adds one event of a damaging kind that carried `damage`.
inline void add_damage(damage_tally& into, extreme damage) {
    ++into.count;
    ++into.with_damage;
    into.sum += static_cast<damage_sum>(damage);
    into.squares += static_cast<damage_sum>(damage) * static_cast<damage_sum>(damage);
    if (damage < into.least) into.least = damage;
    if (damage > into.greatest) into.greatest = damage;
}

/// Adds one event of `Kind` to `record` (a monster's or a fight's): the one writer of events,
/// for every rule set. A hit, crit or backstab adds `damage` to the sum and extremes when
/// `has_damage`, else counts alone.
template <int Kind, typename Record>
inline void add_event(Record& record, extreme damage, bool has_damage) {
    if constexpr (Kind == miss) {
        ++record.misses;
    } else if constexpr (Kind == missed_backstab) {
        ++record.missed_backstabs;
    } else {
        damage_tally& into = Kind == hit ? record.hits : Kind == crit ? record.crits : record.backstabs;
        if (has_damage) {
            add_damage(into, damage);
        } else {
            ++into.count;
        }
    }
}

/// The damage of a record (a monster's or a fight's): the sum of every number its hits, crits
/// and backstabs carried.
template <typename Record>
inline damage_sum damage_of(const Record& record) {
    return record.hits.sum + record.crits.sum + record.backstabs.sum;
}

/// A damage as a whole figure: past 2^64 the largest (a sum of that size needs 18 million hits of
/// the largest damage).
inline tally whole_damage(damage_sum sum) { return sum > UINT64_MAX ? UINT64_MAX : static_cast<tally>(sum); }

/// The events of `row` of `list`; -1: those of names past the rows.
inline event_tally& events_at(monster_list& list, int row) {
    return row >= 0 ? list.monsters[static_cast<std::size_t>(row)].events : list.past_rows;
}

/// The declared kinds' tallies of `row` of `list`, as far as made; -1: those past the rows.
inline kind_tallies& kinds_at(monster_list& list, int row) {
    return row >= 0 ? list.row_kinds[static_cast<std::size_t>(row)] : list.past_row_kinds;
}

/// events_at of a list only read.
inline const event_tally& events_at(const monster_list& list, int row) {
    return row >= 0 ? list.monsters[static_cast<std::size_t>(row)].events : list.past_rows;
}

/// kinds_at of a list only read.
inline const kind_tallies& kinds_at(const monster_list& list, int row) {
    return row >= 0 ? list.row_kinds[static_cast<std::size_t>(row)] : list.past_row_kinds;
}

/// Adds one event of declared kind `declared` to `row` of `list` (-1: past the rows): a count,
/// and `damage` when it carried one.
inline void add_declared_event(monster_list& list, int row, int declared, extreme damage, bool has_damage) {
    event_tally& record = events_at(list, row);
    damage_tally& into = kinds_at(list, row)[static_cast<std::size_t>(declared)];
    const unsigned bit = 1U << static_cast<unsigned>(declared);
    if ((record.kinds_met & bit) == 0) {  // the kind's first event in the record: its tally is made
        into = damage_tally{};
        record.kinds_met = static_cast<std::uint16_t>(record.kinds_met | bit);
    }
    if (has_damage) {
        add_damage(into, damage);
    } else {
        ++into.count;
    }
}

/// Swings the target did not avoid: those an unavoided accuracy is of.
inline tally unavoided_swings(const event_tally& events) { return swings(events) - events.avoided; }

/// add_event for a kind known only at run time.
template <typename Record>
inline void add_event(Record& record, int kind, extreme damage, bool has_damage) {
    switch (kind) {
        case miss: add_event<miss>(record, damage, has_damage); break;
        case hit: add_event<hit>(record, damage, has_damage); break;
        case crit: add_event<crit>(record, damage, has_damage); break;
        case backstab: add_event<backstab>(record, damage, has_damage); break;
        default: add_event<missed_backstab>(record, damage, has_damage); break;
    }
}

/// Adds the events of `from` to `into`: counts and sums add up, extremes take the more extreme.
/// The declared kinds are their lists' (add_row_tallies adds those too).
void add_tallies(event_tally& into, const event_tally& from);

/// Adds the events of row `from_row` of `from` to row `into_row` of `into` (-1: the events past
/// the rows), their declared kinds with them.
void add_row_tallies(monster_list& into, int into_row, const monster_list& from, int from_row);

/// The declared kinds of `row` of `list` (-1: past the rows), fresh where none counted.
kind_tallies kinds_of(const monster_list& list, int row);

/// The declared kinds of every row in use and of the events past them, added up.
kind_tallies kind_totals_of(const monster_list& list);

struct row_index;

/// Adds the records of `from` (the same monsters, scanned over another part of the capture) and
/// its line counts to `into` and `into_lines`. Rows the scan named are found by name: through
/// `into_rows` when given, the caller's index of `into`'s rows, kept from one call to the next
/// (rows added here come into it), else through an index made for the call.
void add_tallies(monster_list& into, line_tally& into_lines, const monster_list& from, const line_tally& from_lines,
                 row_index* into_rows = nullptr);

/// Adds the line counts of `from` to `into`.
void add_tallies(line_tally& into, const line_tally& from);

/// The run totals: the records in use added up.
event_tally totals_of(const monster_list& list);

/// Run-total start: an empty list and no lines counted.
void start_totals(monster_list& list, line_tally& lines);

/// Record reset: every record in use takes its starting tallies; names stay, but for rows the
/// scan named, which go.
void reset_records(monster_list& list);

/// Adds a row named `name` (its first text_size - 1 bytes) of `attack` with fresh records after
/// those in use; the list must have room for it.
monster_tally& add_row(monster_list& list, std::string_view name, int attack = 0);

/// The names of a list read from a file: its first rows, those of the first attack.
inline int listed_name_count(const monster_list& list) { return list.monster_count / list.attack_count; }

/// The events counted for name `index` of a list read from a file, by every attack.
inline tally listed_name_events(const monster_list& list, int index) {
    const int names = listed_name_count(list);
    tally events = 0;
    for (int attack = 0; attack < list.attack_count; ++attack) {
        events += events_counted(list.monsters[static_cast<std::size_t>(attack * names + index)].events);
    }
    return events;
}

/// Repeats the names of a list read from a file for each of `attacks`, attack by attack.
void repeat_names_for_attacks(monster_list& list, int attacks);

/// The rows of one attack of `rows` (all attacks added up by monster when `attack` < 0) into
/// `view`, as a list of one attack: in list order, or for rows the scan named in the order the
/// names first appeared. Events past the rows are in the view of all attacks only.
void select_attack(const monster_list& rows, int attack, monster_list& view);

/// Copies the names and records in use of `from` into `into`, leaving the rows after them alone.
void copy_records(monster_list& into, const monster_list& from);

/// The name of a record as text, up to its terminator.
std::string_view name_of(const monster_tally& record);

}  // namespace braxmore
