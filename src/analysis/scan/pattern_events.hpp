// What follows a pattern rule's match: the event it counts, the then lines it waits for, the
// fight it belongs to and the time of its line, and the explained lines held until events are
// decided. Shared by the pattern scan's two sources; not for other callers.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/rules/patterns.hpp"
#include "analysis/scan/scan_context.hpp"

namespace braxmore::pattern_detail {

inline const pattern_rule& rule_at(const pattern_set& set, int index) {
    return set.rules[static_cast<std::size_t>(index)];
}

// ---- From the pattern scan: the rows of a list read from a file ----

/// The index of the first listed name that stands as a word in `text`, or -1.
int listed_row(const scan_context& context, std::string_view text);

/// The row of a then rule's {monster} text in a list read from the file, or -1.
int listed_row_of(scan_context& context, const pattern_rule& rule, std::string_view text);

// ---- Events ----

/// The event a line that matched `rule` counts, at `row`.
inline pattern_event event_of(const pattern_rule& rule, int row, extreme damage, bool has_damage,
                              std::uint64_t line_number) {
    pattern_event event;
    event.row = row;
    event.kind = rule.kind;
    event.avoid = rule.avoid;
    event.declared = rule.declared;
    event.attack = rule.attack;
    event.damage = damage;
    event.has_damage = has_damage;
    event.line_number = line_number;
    return event;
}

/// Adds an event of a fight to the fight.
void add_to_fight(scan_context& context, const pattern_event& event);

/// Adds an event to its row, or past the rows to the totals only, and to its fight. Inline: the
/// scan's every event comes here.
inline void add_pattern_event(scan_context& context, const pattern_event& event) {
    event_tally& record =
        event.row >= 0 ? context.list.monsters[static_cast<std::size_t>(event.row)].events : context.list.past_rows;
    if (event.row < 0) ++context.lines.past_row_events;
    add_event(record, event.kind, event.damage, event.has_damage);
    if (event.avoid) ++record.avoided;
    if (event.declared >= 0)
        add_declared_event(context.list, event.row, event.declared, event.damage, event.has_damage);
    if (event.fight >= 0) add_to_fight(context, event);
}

/// A line that matched rule `index` counts as one of its kind in the line counts.
inline void count_rule_line(scan_context& context, int index) {
    ++context.lines.text_lines;
    ++context.lines.kind_lines[static_cast<std::size_t>(rule_at(*context.patterns, index).kind)];
    ++context.lines.rule_lines[static_cast<std::size_t>(index)];
}

/// The name of `row`, or `otherwise` without one.
std::string_view row_name(const scan_context& context, int row, std::string_view otherwise);

// ---- Lines explained ----

/// Hands a line to the explain sink, at once or, with then rules, behind the lines held before
/// it; `sequence` is the event it counted (UINT64_MAX: none).
void explain_line(scan_context& context, std::string_view text, bool cut, const line_verdict& verdict,
                  std::uint64_t sequence = UINT64_MAX);

/// Hands a line that matched rule `index` to the explain sink: the event it counted, or why none.
void explain_rule_line(scan_context& context, std::string_view text, bool cut, int index, const pattern_event& event,
                       bool counted, const rule_match& match, std::uint64_t sequence = UINT64_MAX);

// ---- Events that wait for then lines ----

/// An event that may wait for a then line: its monster's row (or, with rows the scan names, its
/// monster as written, the row found when it is added), or none yet.
struct event_monster {
    bool known = true;
    std::string_view text;  // with rows the scan names
};

/// Whether a waiting event's row, with rows the scan names, is named only when the event is
/// added: when a then rule may name the monster of an event whose line named none, so that rows
/// still come in the order of the events' lines. Else (and for fights, which open at the event's
/// line) the row is named at the event's own line.
inline bool rows_named_when_added(const scan_context& context) {
    return context.list.named_by_scan && context.fights.store == nullptr && context.patterns->then_names_monster;
}

/// Holds an event back for the lines a then rule may turn it on; its sequence.
std::uint64_t wait_for_then_lines(scan_context& context, const pattern_event& event, const event_monster& monster);

/// After each line (or piece): events past their last line are decided as they stand, and the
/// decided ones at the front are added, in the order of their lines; `last` decides them all.
void close_step(scan_context& context, bool last);

/// Tries the then rules on a line while events wait: false when none turned one, and the line
/// is counted as any other.
bool turn_waiting_event(scan_context& context, std::string_view text, bool cut);

// ---- Fights and time ----

/// The fight an event at `row` belongs to, at its own line; -1 without fights.
int fight_of_event(scan_context& context, int row);

/// An end line: ends the open fight of the monster its {monster} text names, or the latest.
void end_fight_of_line(scan_context& context, const pattern_rule& rule, const rule_match& match);

/// Ends every open fight for `why`.
void end_every_fight(scan_context& context, fight_end why);

/// Ends the open fights whose last event is more than the gap before `now`.
void end_fights_past_gap(scan_context& context, const time_stamp& now);

/// The time a time of day `of_day` read after another stands for: without a date in the layout,
/// the day moves on when a time comes more than 12 hours before the last one (a session past
/// midnight).
inline std::int64_t time_on_day(bool timed, std::int64_t& last_of_day, std::int64_t& day_start, std::int64_t of_day) {
    if (timed && of_day < last_of_day - 12 * 3600) day_start += 86400;
    last_of_day = of_day;
    return of_day + day_start;
}

/// The latest time a line may have before the gap ends an open fight.
inline std::int64_t gap_ends_fights_after(const scan_context& context) {
    const fight_progress& progress = context.pattern.fight;
    const std::int64_t gap = context.fights.gap;
    if (progress.earliest_key < 0 || gap <= 0) return INT64_MAX;
    const std::int64_t earliest = progress.open_last[static_cast<std::size_t>(progress.earliest_key)];
    return earliest > INT64_MAX - gap ? INT64_MAX : earliest + gap;
}

/// The time of a line read from its start with the rules' layout (a pause past the gap ends
/// fights); the rest of the line, which the rules are matched on. A line that begins with a
/// stamp has it, any other the time of the last that had one. Inline: every line comes here.
inline std::string_view read_line_time(scan_context& context, std::string_view text) {
    const time_layout& layout = context.patterns->time;
    fight_progress& progress = context.pattern.fight;
    time_stamp& time = progress.time;  // read in place: a copy through the stack stalls on its parts
    std::size_t length = layout.fixed_length;
    if (layout.only_fixed) {
        const time_of_day_reading reading =
            read_time_of_day(layout, text, progress.stamp_kept, progress.stamp, progress.last_of_day);
        if (reading.same) {  // the time, the day and the fights stay as they are
            ++context.lines.stamped_lines;
            return text.substr(length);
        }
        if (reading.of_day < 0) return text;
        time = time_stamp{reading.of_day, 0, 0};
    } else {
        length = read_time_stamp(layout, text, time);
        if (length == 0) return text;
    }
    ++context.lines.stamped_lines;
    if (!layout.has_date)
        time.seconds = time_on_day(progress.timed, progress.last_of_day, progress.day_start, time.seconds);
    progress.timed = true;
    // The open fights are looked at only when the stamp is past the gap after the earliest one's
    // last event.
    if (time.seconds > gap_ends_fights_after(context)) end_fights_past_gap(context, time);
    return text.substr(length);
}

}  // namespace braxmore::pattern_detail
