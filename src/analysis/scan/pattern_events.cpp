#include "analysis/scan/pattern_events.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/tally/rows.hpp"

namespace braxmore::pattern_detail {

// ---- Fights ----

fight_record& fight_at(const scan_context& context, int fight) {
    return context.fights.store->fights[static_cast<std::size_t>(fight)];
}

// The row fights of `row`'s monster are kept under: its first attack's, since a fight is a
// monster's across attacks (named here when the scan names rows).
int fight_key(scan_context& context, int row) {
    const monster_list& list = context.list;
    if (list.attack_count <= 1 || row < 0) return row;
    if (!list.named_by_scan) return row % listed_name_count(list);
    return row_named(context.storage.row_lookup, context.list, name_of(list.monsters[static_cast<std::size_t>(row)]),
                     0);
}

// ---- The open fights in the order of their last events' times ----

// Takes timed open fight `key` out of the order.
void unlink_fight(fight_progress& progress, int key) {
    const int before = progress.earlier[static_cast<std::size_t>(key)];
    const int after = progress.later[static_cast<std::size_t>(key)];
    (before >= 0 ? progress.later[static_cast<std::size_t>(before)] : progress.earliest_key) = after;
    (after >= 0 ? progress.earlier[static_cast<std::size_t>(after)] : progress.latest_key) = before;
}

// Puts timed open fight `key` in its place: after the last whose time is not later than its own,
// found from the latest, which nearly always is that one, as times rise.
void link_fight(fight_progress& progress, int key) {
    const std::int64_t last = progress.open_last[static_cast<std::size_t>(key)];
    int before = progress.latest_key;
    while (before >= 0 && progress.open_last[static_cast<std::size_t>(before)] > last)
        before = progress.earlier[static_cast<std::size_t>(before)];
    const int after = before >= 0 ? progress.later[static_cast<std::size_t>(before)] : progress.earliest_key;
    progress.earlier[static_cast<std::size_t>(key)] = before;
    progress.later[static_cast<std::size_t>(key)] = after;
    (before >= 0 ? progress.later[static_cast<std::size_t>(before)] : progress.earliest_key) = key;
    (after >= 0 ? progress.earlier[static_cast<std::size_t>(after)] : progress.latest_key) = key;
}

// Fight `key`'s last event now has time `seconds`, later than its last one or its first.
void move_fight_last(fight_progress& progress, int key, std::int64_t seconds) {
    const bool linked = progress.open_last[static_cast<std::size_t>(key)] != INT64_MAX;
    progress.open_last[static_cast<std::size_t>(key)] = seconds;
    if (linked && progress.latest_key == key) return;  // the latest stays the latest
    if (linked) unlink_fight(progress, key);
    link_fight(progress, key);
}

// Ends the open fight of `key` for `why`: its seconds go to the row of the event that opened it.
void end_fight(scan_context& context, int key, fight_end why) {
    fight_progress& progress = context.pattern.fight;
    const auto at = static_cast<std::size_t>(key);
    if (progress.open_of_row[at] >= 0) fight_at(context, progress.open_of_row[at]).ended_by = why;
    const bool timed = progress.open_last[at] != INT64_MAX;
    const auto seconds = static_cast<tally>(timed ? fight_length(progress.open_first[at], progress.open_last[at]) : 0);
    const int row = progress.open_row[at];
    (row >= 0 ? context.list.monsters[static_cast<std::size_t>(row)].events : context.list.past_rows).fight_seconds +=
        seconds;
    progress.open_of_row[at] = -1;
    if (timed) {
        unlink_fight(progress, key);
        progress.open_last[at] = INT64_MAX;
    }
    --progress.open;
}

// Ends every open fight for `why`.
void end_every_fight(scan_context& context, fight_end why) {
    fight_progress& progress = context.pattern.fight;
    for (int key = 0; progress.open > 0 && key < context.list.monster_count; ++key) {
        if (progress.open_of_row[static_cast<std::size_t>(key)] != -1) end_fight(context, key, why);
    }
}

// Before a line's rules: a stamp more than the gap after a fight's last event ends it. The open
// fights are in the order of their last events' times, so the earliest are looked at only.
void end_fights_past_gap(scan_context& context, const time_stamp& now) {
    fight_progress& progress = context.pattern.fight;
    const std::int64_t ends_before = now.seconds - context.fights.gap;  // a last event before it ends its fight
    while (progress.earliest_key >= 0 &&
           progress.open_last[static_cast<std::size_t>(progress.earliest_key)] < ends_before) {
        end_fight(context, progress.earliest_key, fight_end::gap);
    }
}

// Writes the record of a fight that opens, field by field: the bytes past the name's end are
// never read, so they are left as they are (a record made whole costs a long store a fight).
void start_fight_record(fight_record& record, std::string_view monster, int row) {
    const std::size_t length = monster.copy(record.monster.data(), text_size - 1);
    record.monster[length] = 0;
    record.row = row;
    record.timed = false;
    record.first = record.last = time_stamp{};
    record.ended_by = fight_end::open;
    record.last_event = 0;
    record.misses = record.avoided = record.missed_backstabs = 0;
    record.hits = record.crits = record.backstabs = damage_tally{};
}

// The fight an event at `row` belongs to, at its own line: its monster's open one, or one it
// opens. Returns its record; -1 without fights, or for a fight without a record (not kept for a
// list, or past the last the store holds), which only times.
int fight_of_event(scan_context& context, int row) {
    fight_store* store = context.fights.store;
    if (store == nullptr || row < 0) return -1;
    fight_progress& progress = context.pattern.fight;
    const int key = fight_key(context, row);
    if (key < 0) return -1;
    const auto at = static_cast<std::size_t>(key);
    if (progress.open_of_row[at] == -1) {
        int fight = no_fight_record;
        if (context.fights.kept && store->count == max_fights) {
            ++store->past_last;
        } else if (context.fights.kept) {
            fight = store->count++;
            start_fight_record(store->fights[static_cast<std::size_t>(fight)],
                               name_of(context.list.monsters[static_cast<std::size_t>(row)]), row);
        }
        progress.open_of_row[at] = fight;
        progress.open_row[at] = row;
        progress.open_last[at] = INT64_MAX;
        ++progress.open;
    }
    progress.open_last_event[at] = progress.events++;
    if (progress.timed) {  // a time before its last event does not move its end
        if (progress.open_last[at] == INT64_MAX) {
            progress.open_first[at] = progress.time.seconds;
            move_fight_last(progress, key, progress.time.seconds);
        } else if (progress.time.seconds > progress.open_last[at]) {
            move_fight_last(progress, key, progress.time.seconds);
        }
    }
    const int fight = progress.open_of_row[at];
    if (fight < 0) return -1;
    fight_record& record = fight_at(context, fight);
    record.last_event = progress.open_last_event[at];
    if (progress.timed) {
        if (!record.timed) {
            record.first = record.last = progress.time;
            record.timed = true;
        } else if (progress.time.seconds > record.last.seconds ||
                   (progress.time.seconds == record.last.seconds && progress.time.micros > record.last.micros)) {
            record.last = progress.time;
        }
    }
    return fight;
}

// An end line: ends the open fight of the monster its {monster} text names, or without one the
// fight whose last event is the latest.
void end_fight_of_line(scan_context& context, const pattern_rule& rule, const rule_match& match) {
    fight_progress& progress = context.pattern.fight;
    if (context.fights.store == nullptr || progress.open == 0) return;
    int key = -1;
    if (rule.has_monster) {  // a name the scan met has its fights under its first attack's row
        key = context.list.named_by_scan ? row_found(context.storage.row_lookup, context.list, match.monster, 0)
                                         : fight_key(context, listed_row(context, match.monster));
    } else {
        std::uint64_t latest = 0;
        for (int at = 0; at < context.list.monster_count; ++at) {
            const auto place = static_cast<std::size_t>(at);
            if (progress.open_of_row[place] != -1 && (key < 0 || progress.open_last_event[place] >= latest)) {
                key = at;
                latest = progress.open_last_event[place];
            }
        }
    }
    if (key >= 0 && progress.open_of_row[static_cast<std::size_t>(key)] != -1)
        end_fight(context, key, fight_end::end_line);
}

void add_to_fight(scan_context& context, const pattern_event& event) {
    fight_record& fight = fight_at(context, event.fight);
    add_event(fight, event.kind, event.damage, event.has_damage);
    if (event.avoid) ++fight.avoided;
}

std::string_view row_name(const scan_context& context, int row, std::string_view otherwise) {
    return row >= 0 ? name_of(context.list.monsters[static_cast<std::size_t>(row)]) : otherwise;
}

// ---- Explained lines, held while an earlier event waits ----

// Copies `text` into `into` (a part of the hold's bytes) and gives the copy.
std::string_view keep_text(char* into, std::string_view text) {
    text.copy(into, text.size());
    return {into, text.size()};
}

// Keeps `name` (cut as a row holds it) in `into` and gives the copy.
std::string_view keep_name(std::array<char, text_size>& into, std::string_view name) {
    const std::size_t length = std::min(name.size(), text_size - 1);
    name.copy(into.data(), length);
    return {into.data(), length};
}

held_explanation& held_at(explanation_hold& hold, int index) {
    return hold.slots[static_cast<std::size_t>((hold.first + index) % most_held_lines)];
}

char* held_bytes(explanation_hold& hold, const held_explanation& slot, bool turn) {
    const auto place = static_cast<std::size_t>(&slot - hold.slots.data());
    return hold.bytes.data() + (2 * place + (turn ? 1 : 0)) * longest_matched_line;
}

// Writes the held lines from the oldest on while each one's event is added (or it counted none).
void write_held_lines(scan_context& context, bool all) {
    explanation_hold& hold = *context.hold;
    const std::uint64_t added =
        context.pattern.waiting.count == 0
            ? UINT64_MAX
            : context.pattern.waiting.slots[static_cast<std::size_t>(context.pattern.waiting.first)].sequence;
    while (hold.count > 0) {
        held_explanation& slot = held_at(hold, 0);
        if (!all && slot.sequence != UINT64_MAX && slot.sequence >= added) return;
        context.explain->line(slot.line, context.explain->context);
        if (slot.has_turn) context.explain->line(slot.turn, context.explain->context);
        hold.first = (hold.first + 1) % most_held_lines;
        --hold.count;
    }
}

// Hands a line to the explain sink, at once or, with then rules, behind the lines held before
// it; `sequence` is the event it counted (UINT64_MAX: none).
void explain_line(scan_context& context, std::string_view text, bool cut, const line_verdict& verdict,
                  std::uint64_t sequence) {
    const explain_sink* sink = context.explain;
    if (sink == nullptr) return;
    explained_line line{context.line_number, text, verdict, cut, context.pattern.whole_length};
    if (context.hold == nullptr) {
        sink->line(line, sink->context);
        return;
    }
    explanation_hold& hold = *context.hold;
    if (hold.count == most_held_lines) write_held_lines(context, true);  // not reached: a line holds one
    held_explanation& slot = held_at(hold, hold.count++);
    slot.line = line;
    slot.line.text = keep_text(held_bytes(hold, slot, false), text);
    slot.line.verdict.monster_text = keep_name(slot.monster, verdict.monster_text);
    slot.sequence = sequence;
    slot.has_turn = false;
    write_held_lines(context, false);
}

// The held line of event `sequence`, or null.
held_explanation* held_line_of(scan_context& context, std::uint64_t sequence) {
    if (context.hold == nullptr) return nullptr;
    for (int index = 0; index < context.hold->count; ++index) {
        held_explanation& slot = held_at(*context.hold, index);
        if (slot.sequence == sequence) return &slot;
    }
    return nullptr;
}

// Keeps the then line that turned event `sequence` with that event's held line.
void explain_turn(scan_context& context, std::uint64_t sequence, std::string_view text, bool cut,
                  const line_verdict& verdict) {
    held_explanation* slot = held_line_of(context, sequence);
    if (slot == nullptr) return;
    slot->turn = explained_line{context.line_number, keep_text(held_bytes(*context.hold, *slot, true), text), verdict,
                                cut, context.pattern.whole_length};
    slot->has_turn = true;
}

// Hands a line that matched rule `index` to the explain sink: the event it counted, or why none.
void explain_rule_line(scan_context& context, std::string_view text, bool cut, int index, const pattern_event& event,
                       bool counted, const rule_match& match, std::uint64_t sequence) {
    line_verdict verdict;
    verdict.text_kind = event.kind;
    verdict.rule = index;
    verdict.monster_text = match.monster;
    if (!counted) {
        verdict.outcome = line_outcome::no_monster;
    } else {
        verdict.kind = event.kind;
        verdict.monster = event.row;
        verdict.damage = event.damage;
        verdict.has_damage = event.has_damage;
        verdict.monster_text = row_name(context, event.row, match.monster);
    }
    explain_line(context, text, cut, verdict, sequence);
}

// ---- Events that wait for then lines ----

waiting_event& waiting_at(waiting_events& waiting, int index) {
    return waiting.slots[static_cast<std::size_t>((waiting.first + index) & (waiting_events::slot_count - 1))];
}

// Holds an event back for the lines a then rule may turn it on; its sequence.
std::uint64_t wait_for_then_lines(scan_context& context, const pattern_event& event, const event_monster& monster) {
    waiting_events& waiting = context.pattern.waiting;
    waiting_event& slot = waiting_at(waiting, waiting.count++);
    slot.event = event;
    slot.last_line = context.pattern.step + static_cast<std::uint64_t>(context.patterns->then_lines);
    slot.sequence = waiting.next_sequence++;
    slot.decided = false;
    slot.monster_known = monster.known;
    slot.named_by_then = false;
    // A list read from the file has the row already, rows the scan names mostly too; the text is
    // kept where the row is named later, a then rule compares it, or a line explained shows it.
    const bool text_wanted = context.patterns->then_names_monster || context.hold != nullptr;
    slot.monster_length = context.list.named_by_scan && text_wanted ? keep_name(slot.monster, monster.text).size() : 0;
    return slot.sequence;
}

// Adds a decided event: to its row, named now when the scan names rows; an event whose monster no
// then line named counts for nothing.
void add_decided_event(scan_context& context, waiting_event& slot) {
    held_explanation* held = held_line_of(context, slot.sequence);
    if (!slot.monster_known) {
        ++context.lines.unnamed_events;
        if (held != nullptr) held->line.verdict.outcome = line_outcome::no_monster;
        return;
    }
    const std::string_view written(slot.monster.data(), slot.monster_length);
    if (rows_named_when_added(context)) {
        slot.event.row = row_named(context.storage.row_lookup, context.list, written, slot.event.attack);
    }
    add_pattern_event(context, slot.event);
    if (held == nullptr) return;
    const std::string_view name = keep_name(held->monster, row_name(context, slot.event.row, written));
    held->line.verdict.monster = slot.event.row;
    held->line.verdict.monster_text = name;
    held->turn.verdict.monster = slot.event.row;
    held->turn.verdict.monster_text = name;
}

// After each line (or piece): events past their last line are decided as they stand, and the
// decided ones at the front are added, in the order of their lines.
void close_step(scan_context& context, bool last) {
    waiting_events& waiting = context.pattern.waiting;
    if (waiting.count == 0 && context.hold == nullptr) {
        ++context.pattern.step;
        return;
    }
    for (int index = 0; index < waiting.count; ++index) {
        waiting_event& slot = waiting_at(waiting, index);
        if (last || slot.last_line <= context.pattern.step) slot.decided = true;
    }
    while (waiting.count > 0 && waiting_at(waiting, 0).decided) {
        add_decided_event(context, waiting_at(waiting, 0));
        waiting.first = (waiting.first + 1) & (waiting_events::slot_count - 1);
        --waiting.count;
    }
    ++context.pattern.step;
    if (context.hold != nullptr) write_held_lines(context, last);
}

// Whether waiting event `slot` is of the monster a then rule's {monster} text names.
bool same_monster(scan_context& context, const waiting_event& slot, const pattern_rule& rule, std::string_view text) {
    if (context.list.named_by_scan) {
        return std::string_view(slot.monster.data(), slot.monster_length) ==
               text.substr(0, std::min(text.find('\0'), text_size - 1));
    }
    const int row = listed_row_of(context, rule, text);
    return row >= 0 && row == slot.event.row;
}

// The event then rule `rule` would turn: the oldest undecided of its attack that is of the
// monster its {monster} text names or of none yet; without {monster}, the oldest of its attack.
int event_to_turn(scan_context& context, const pattern_rule& rule, const rule_match& match) {
    waiting_events& waiting = context.pattern.waiting;
    for (int index = 0; index < waiting.count; ++index) {
        const waiting_event& slot = waiting_at(waiting, index);
        if (slot.decided || slot.event.attack != rule.attack) continue;
        if (!rule.has_monster) return index;
        if (slot.monster_known ? same_monster(context, slot, rule, match.monster)
                               : context.list.named_by_scan || listed_row_of(context, rule, match.monster) >= 0) {
            return index;
        }
    }
    return -1;
}

// Tries the then rules on a line while events wait: the first that matches and has an event to
// turn turns it (and with {monster}, names it where its own line named none), and uses the line
// up. False when none did: the line is counted as any other.
bool turn_waiting_event(scan_context& context, std::string_view text, bool cut) {
    const pattern_set& set = *context.patterns;
    rule_match match;
    for (int then_rule = 0; then_rule < context.pattern.then_rule_count; ++then_rule) {
        const int index = context.pattern.then_rules[static_cast<std::size_t>(then_rule)];
        const pattern_rule& rule = rule_at(set, index);
        if (!match_rule(set, rule, text, match)) continue;
        const int target = event_to_turn(context, rule, match);
        if (target < 0) continue;
        waiting_event& slot = waiting_at(context.pattern.waiting, target);
        pattern_event& event = slot.event;
        count_rule_line(context, index);
        event.kind = rule.kind;
        event.avoid = rule.avoid;
        event.declared = rule.declared;
        if (event.kind == miss || event.kind == missed_backstab) {
            event.damage = 0;  // a turn to a kind without damage drops the number
            event.has_damage = false;
        }
        if (rule.has_damage) {
            event.damage = match.damage;
            event.has_damage = true;
        }
        if (rule.has_monster && !slot.monster_known) {
            slot.monster_known = true;
            slot.named_by_then = true;
            slot.monster_length = keep_name(slot.monster, match.monster).size();
            if (!context.list.named_by_scan) {
                event.row = listed_row_of(context, rule, match.monster);
            } else if (context.fights.store != nullptr) {  // its fight is its monster's now
                event.row = row_named(context.storage.row_lookup, context.list, match.monster, event.attack);
            }
            event.fight = fight_of_event(context, event.row);
        }
        slot.decided = true;
        if (context.explain != nullptr) {
            line_verdict verdict;
            verdict.text_kind = verdict.kind = event.kind;
            verdict.monster = event.row;
            verdict.damage = event.damage;
            verdict.has_damage = event.has_damage;
            verdict.rule = index;
            verdict.turned_line = event.line_number;
            verdict.names_monster = slot.named_by_then;
            explain_turn(context, slot.sequence, text, cut, verdict);
        }
        return true;
    }
    return false;
}

}  // namespace braxmore::pattern_detail
