#include "analysis/scan/pattern_scan.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/classify.hpp"
#include "analysis/rules/damage.hpp"
#include "analysis/rules/search.hpp"
#include "analysis/tally/rows.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

constexpr std::size_t carried_capacity = longest_matched_line + 1;  // and a carriage return after

const pattern_rule& rule_at(const pattern_set& set, int index) { return set.rules[static_cast<std::size_t>(index)]; }

bool is_word_byte(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Whether the `length` bytes at `place` of `text` stand as a word: no ASCII letter or digit
// right before or after them, so that "orc" is found in "the orc's axe" and not in "sorcerer".
bool stands_as_word(std::string_view text, std::size_t place, std::size_t length) {
    const std::size_t after = place + length;
    return (place == 0 || !is_word_byte(text[place - 1])) && (after >= text.size() || !is_word_byte(text[after]));
}

// The names below index `best` (all when it is 64 or more).
std::uint64_t below(int best) { return best >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << best) - 1; }

// The index of the first listed name that stands as a word in `text`, or -1. Each place is a candidate
// only for the names that begin with its two bytes, and only for those before the best found.
int listed_row(const scan_context& context, std::string_view text) {
    const listed_names& names = context.pattern.names;
    const monster_list& list = context.list;
    const int listed = listed_name_count(list);
    int best = names.empty >= 0 ? names.empty : listed;
    for (std::size_t place = 0; place < text.size() && best > 0; ++place) {
        const auto byte = static_cast<unsigned char>(text[place]);
        const std::uint64_t seconds =
            place + 1 < text.size() ? names.second[static_cast<unsigned char>(text[place + 1])] : names.one_byte;
        for (std::uint64_t candidates = names.first[byte] & seconds & below(best); candidates != 0;
             candidates &= candidates - 1) {
            const int index = std::countr_zero(candidates);
            const std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
            if (text.substr(place).starts_with(name) && stands_as_word(text, place, name.size())) {
                best = index;  // the lowest candidate: those after it are no better
                break;
            }
        }
    }
    return best < listed ? best : -1;
}

// The row of listed name `name` (or -1) under `attack`: a list holds its names once an attack.
int attack_row(const monster_list& list, int attack, int name) {
    return name < 0 ? name : attack * listed_name_count(list) + name;
}

// The row of a then rule's {monster} text in a list read from the file, or -1.
int listed_row_of(scan_context& context, const pattern_rule& rule, std::string_view text) {
    return attack_row(context.list, rule.attack, listed_row(context, text));
}

// listed_row of a whole line the vector search classified: its first listed name found anywhere
// is the answer when it stands as a word at its first place (no name before it in the list stands
// anywhere); else the line is searched name by name.
int listed_row_of_found_line(const scan_context& context, const found_line& line, std::string_view text) {
    if (line.monster < 0 || line.monster == context.pattern.names.empty) return line.monster;
    const std::string_view name = name_of(context.list.monsters[static_cast<std::size_t>(line.monster)]);
    if (line.name_place != no_name_place && stands_as_word(text, line.name_place, name.size())) return line.monster;
    return listed_row(context, text);
}

// Sorts the list's names by their first two bytes for listed_row.
void index_listed_names(scan_context& context) {
    listed_names& names = context.pattern.names;
    names = listed_names{};
    for (int index = 0; index < listed_name_count(context.list); ++index) {
        const std::string_view name = name_of(context.list.monsters[static_cast<std::size_t>(index)]);
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (name.empty()) {
            if (names.empty < 0) names.empty = index;
            continue;
        }
        names.first[static_cast<unsigned char>(name[0])] |= bit;
        if (name.size() == 1) {
            names.one_byte |= bit;
            for (std::uint64_t& any_second : names.second) any_second |= bit;
        } else {
            names.second[static_cast<unsigned char>(name[1])] |= bit;
        }
    }
}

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

// Ends open fight `fight` for `why`: its seconds go to the row of the event that opened it.
void end_fight(scan_context& context, int key, fight_end why) {
    fight_progress& progress = context.pattern.fight;
    const int fight = progress.open_of_row[static_cast<std::size_t>(key)];
    fight_record& record = fight_at(context, fight);
    record.ended_by = why;
    if (record.row >= 0) {
        context.list.monsters[static_cast<std::size_t>(record.row)].events.fight_seconds +=
            static_cast<tally>(fight_seconds(record));
    } else {
        context.list.past_rows.fight_seconds += static_cast<tally>(fight_seconds(record));
    }
    progress.open_of_row[static_cast<std::size_t>(key)] = -1;
    --progress.open;
}

// Ends every open fight for `why`.
void end_every_fight(scan_context& context, fight_end why) {
    fight_progress& progress = context.pattern.fight;
    for (int key = 0; progress.open > 0 && key < context.list.monster_count; ++key) {
        if (progress.open_of_row[static_cast<std::size_t>(key)] >= 0) end_fight(context, key, why);
    }
}

// Before a line's rules: a stamp more than the gap after a fight's last event ends it. The open
// fights are looked at only when the stamp is past the gap after the earliest last event any of
// them may have: a bound that only rises as their events come.
void end_fights_past_gap(scan_context& context, const time_stamp& now) {
    fight_progress& progress = context.pattern.fight;
    if (context.fights.gap <= 0 || progress.open == 0 || now.seconds - progress.earliest_last <= context.fights.gap) {
        return;
    }
    std::int64_t earliest = INT64_MAX;
    for (int key = 0; progress.open > 0 && key < context.list.monster_count; ++key) {
        const int fight = progress.open_of_row[static_cast<std::size_t>(key)];
        if (fight < 0) continue;
        const fight_record& record = fight_at(context, fight);
        if (!record.timed) continue;
        if (now.seconds - record.last.seconds > context.fights.gap) {
            end_fight(context, key, fight_end::gap);
        } else {
            earliest = std::min(earliest, record.last.seconds);
        }
    }
    progress.earliest_last = earliest;
}

// The fight an event at `row` belongs to, at its own line: its monster's open one, or one it
// opens; -1 without fights, or past the last the store holds.
int fight_of_event(scan_context& context, int row) {
    fight_store* store = context.fights.store;
    if (store == nullptr || row < 0) return -1;
    fight_progress& progress = context.pattern.fight;
    const int key = fight_key(context, row);
    if (key < 0) return -1;
    int fight = progress.open_of_row[static_cast<std::size_t>(key)];
    if (fight < 0) {
        if (store->count == max_fights) {
            ++store->past_last;
            return -1;
        }
        fight = store->count++;
        fight_record& record = store->fights[static_cast<std::size_t>(fight)];
        record = fight_record{};
        name_of(context.list.monsters[static_cast<std::size_t>(row)]).copy(record.monster.data(), text_size - 1);
        record.row = row;
        record.ended_by = fight_end::open;
        record.hits = record.crits = record.backstabs = damage_tally{};
        progress.open_of_row[static_cast<std::size_t>(key)] = fight;
        ++progress.open;
    }
    fight_record& record = fight_at(context, fight);
    record.last_event = progress.events++;
    if (progress.timed) {
        if (!record.timed) {
            record.first = record.last = progress.time;
            record.timed = true;
            progress.earliest_last = std::min(progress.earliest_last, progress.time.seconds);
        } else if (progress.time.seconds > record.last.seconds ||
                   (progress.time.seconds == record.last.seconds && progress.time.micros > record.last.micros)) {
            record.last = progress.time;  // a time before its last event does not move its end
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
    if (rule.has_monster) {
        const std::string_view name = match.monster.substr(0, std::min(match.monster.find('\0'), text_size - 1));
        int row = -1;
        if (context.list.named_by_scan) {
            for (int at = 0; at < context.list.monster_count && row < 0; ++at) {  // no row is made for it
                if (name_of(context.list.monsters[static_cast<std::size_t>(at)]) == name) row = at;
            }
        } else {
            row = listed_row(context, match.monster);
        }
        key = fight_key(context, row);
    } else {
        std::uint64_t latest = 0;
        for (int at = 0; at < context.list.monster_count; ++at) {
            const int fight = progress.open_of_row[static_cast<std::size_t>(at)];
            if (fight >= 0 && (key < 0 || fight_at(context, fight).last_event >= latest)) {
                key = at;
                latest = fight_at(context, fight).last_event;
            }
        }
    }
    if (key >= 0 && progress.open_of_row[static_cast<std::size_t>(key)] >= 0)
        end_fight(context, key, fight_end::end_line);
}

// The time of a line, read from its start when the rules have a layout: a line that begins with
// a stamp has it (and a pause past the gap ends fights before its rules), any other the time of
// the last that had one. The rest of the line is what the rules are matched on.
std::string_view read_line_time(scan_context& context, std::string_view text) {
    const pattern_set& set = *context.patterns;
    fight_progress& progress = context.pattern.fight;
    time_stamp stamp;
    const std::size_t length = read_time_stamp(set.time, text, stamp);
    if (length == 0) return text;
    ++context.lines.stamped_lines;
    if (!set.time.has_date) {  // a time more than 12 hours before the last is of the next day
        if (progress.timed && stamp.seconds < progress.last_of_day - 12 * 3600) progress.day_start += 86400;
        progress.last_of_day = stamp.seconds;
        stamp.seconds += progress.day_start;
    }
    progress.time = stamp;
    progress.timed = true;
    if (context.fights.store != nullptr) end_fights_past_gap(context, stamp);
    return text.substr(length);
}

// Adds an event to its row, or past the rows to the totals only, and to its fight.
void add_pattern_event(scan_context& context, const pattern_event& event) {
    event_tally& record =
        event.row >= 0 ? context.list.monsters[static_cast<std::size_t>(event.row)].events : context.list.past_rows;
    if (event.row < 0) ++context.lines.past_row_events;
    add_event(record, event.kind, event.damage, event.has_damage);
    if (event.avoid) ++record.avoided;
    if (event.declared >= 0) add_declared_event(record, event.declared, event.damage, event.has_damage);
    if (event.fight < 0) return;
    fight_record& fight = fight_at(context, event.fight);
    if (event.avoid) ++fight.avoided;
    if (event.kind == miss) {
        ++fight.misses;
    } else if (event.kind == missed_backstab) {
        ++fight.missed_backstabs;
    } else {
        damage_tally& into = event.kind == hit ? fight.hits : event.kind == crit ? fight.crits : fight.backstabs;
        if (event.has_damage) {
            add_damage(into, event.damage);
        } else {
            ++into.count;
        }
    }
}

// The event a line that matched `rule` counts, at `row`.
pattern_event event_of(const pattern_rule& rule, int row, extreme damage, bool has_damage, std::uint64_t line_number) {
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

// A line that matched rule `index` counts as one of its kind in the line counts.
void count_rule_line(scan_context& context, int index) {
    ++context.lines.text_lines;
    ++context.lines.kind_lines[static_cast<std::size_t>(rule_at(*context.patterns, index).kind)];
    ++context.lines.rule_lines[static_cast<std::size_t>(index)];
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
                  std::uint64_t sequence = UINT64_MAX) {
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
    if (context.hold == nullptr) {  // written as it comes
        const explained_line line{context.line_number, text, verdict, cut, context.pattern.whole_length};
        context.explain->line(line, context.explain->context);
        return;
    }
    held_explanation* slot = held_line_of(context, sequence);
    if (slot == nullptr) return;
    slot->turn = explained_line{context.line_number, keep_text(held_bytes(*context.hold, *slot, true), text), verdict,
                                cut, context.pattern.whole_length};
    slot->has_turn = true;
}

// Hands a line that matched rule `index` to the explain sink: the event it counted, or why none.
void explain_rule_line(scan_context& context, std::string_view text, bool cut, int index, const pattern_event& event,
                       bool counted, const rule_match& match, std::uint64_t sequence = UINT64_MAX) {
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

// An event that may wait for a then line: its monster's row (or, with rows the scan names, its
// monster as written, the row found when it is added), or none yet.
struct event_monster {
    bool known = true;
    std::string_view text;  // with rows the scan names
};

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
    // A list read from the file has the row already; rows the scan names are found by the text.
    slot.monster_length = context.list.named_by_scan ? keep_name(slot.monster, monster.text).size() : 0;
    context.pattern.pending = true;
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
    if (context.list.named_by_scan && context.fights.store == nullptr) {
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
    context.pattern.pending = waiting.count > 0;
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
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = rule_at(set, index);
        if (!rule.then || !match_rule(set, rule, text, match)) continue;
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

// Whether the finder's text of `slot` stands in a found line, looked for once a line.
bool slot_text_in(const scan_context& context, std::string_view text, int slot, unsigned& looked_at, unsigned& found) {
    const unsigned bit = 1U << slot;
    if ((looked_at & bit) == 0) {
        looked_at |= bit;
        const padded_text& wanted = context.texts.text[static_cast<std::size_t>(slot)];
        if (text.find(std::string_view(wanted.bytes, wanted.length)) != std::string_view::npos) found |= bit;
    }
    return (found & bit) != 0;
}

// Counts one line by the rules other than then rules: the first that matches it.
// A rule whose longest literal part stands in a slot before `first_slot` is not tried: the
// finder found none of those in the line.
void count_by_event_rules(scan_context& context, std::string_view text, bool cut, int first_slot,
                          const found_line* found) {
    const pattern_set& set = *context.patterns;
    rule_match match;
    unsigned slots_looked_at = 0;  // of a found line: the finder's texts looked for in it, and found
    unsigned slots_found = 0;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = rule_at(set, index);
        const int slot = context.pattern.anchor_slot[static_cast<std::size_t>(index)];
        if (rule.then || slot < first_slot) continue;
        if (found != nullptr && slot > first_slot && !slot_text_in(context, text, slot, slots_looked_at, slots_found)) {
            continue;  // the line holds not even the text the rule's literal holds
        }
        if (!match_rule(set, rule, text, match)) continue;
        count_rule_line(context, index);
        if (rule.end) {  // counts no event: ends a fight
            ++context.lines.rule_lines[static_cast<std::size_t>(index)];
            end_fight_of_line(context, rule, match);
            return;
        }
        const bool named = context.list.named_by_scan;
        const bool waits = set.has_then;
        const int listed = named ? -1
                                 : attack_row(context.list, rule.attack,
                                              !rule.has_monster && found != nullptr && found->classified
                                                  ? listed_row_of_found_line(context, *found, text)
                                                  : listed_row(context, match.monster));
        // An event whose own rule names no monster may have it named by a then line.
        const bool unnamed =
            waits && !rule.has_monster && (named || listed < 0) && context.pattern.then_names[rule.attack];
        // With rows the scan names, a waiting event's row is named when it is added, so that rows
        // come in the order of the events' lines; but fights open at the event's own line.
        const bool row_later = waits && context.fights.store == nullptr;
        const int row = !named ? listed
                        : unnamed || row_later
                            ? -1
                            : row_named(context.storage.row_lookup, context.list, match.monster, rule.attack);
        const bool counted = row >= 0 || named || unnamed;
        const bool carries = rule.has_damage && rule.kind != miss && rule.kind != missed_backstab;
        pattern_event event = event_of(rule, row, carries ? match.damage : 0, carries, context.line_number);
        if (counted) event.fight = fight_of_event(context, row);
        std::uint64_t sequence = UINT64_MAX;
        if (!counted) {
            ++context.lines.no_monster;
        } else if (waits) {
            sequence = wait_for_then_lines(context, event, event_monster{!unnamed, unnamed ? "" : match.monster});
        } else {
            add_pattern_event(context, event);
        }
        if (context.explain != nullptr) explain_rule_line(context, text, cut, index, event, counted, match, sequence);
        return;
    }
}

// Counts one line: a then rule's turn of an event that waits, or the first other rule that
// matches it; then the events past their last line count.
void count_pattern_line(scan_context& context, std::string_view text, bool cut, int first_slot = 0,
                        const found_line* found = nullptr) {
    found_line after_stamp;
    if (context.patterns->time_line != 0) {
        const std::string_view rest = read_line_time(context, text);
        const auto stamp = static_cast<std::uint32_t>(text.size() - rest.size());
        if (stamp > 0 && found != nullptr) {  // its places are of the whole line
            after_stamp = *found;
            if (after_stamp.name_place != no_name_place && after_stamp.name_place >= stamp) {
                after_stamp.name_place -= stamp;
                found = &after_stamp;
            } else if (after_stamp.name_place != no_name_place) {
                found = nullptr;  // the name it found stands in the stamp: the rest is searched
            }
        }
        text = rest;
    }
    if (!context.patterns->has_then) {
        count_by_event_rules(context, text, cut, first_slot, found);
        return;
    }
    if (!context.pattern.pending || !turn_waiting_event(context, text, cut)) {
        count_by_event_rules(context, text, cut, first_slot, found);
    }
    close_step(context, false);
}

// Under "rules: classic", while a kind has neither counted a line nor been seen in one, the
// rules after the one that took a line are tried on it: so a rule that never counted is told
// apart from one that never stood in a line, as with a weapon file's texts.
void note_later_rules(scan_context& context, std::string_view text, int taken) {
    const pattern_set& set = *context.patterns;
    line_tally& lines = context.lines;
    rule_match match;
    for (int index = taken + 1; index < set.rule_count; ++index) {
        const pattern_rule& rule = rule_at(set, index);
        const auto kind = static_cast<std::size_t>(rule.kind);
        if (rule.then || rule.end || rule.kind == rule_at(set, taken).kind || lines.kind_lines[kind] != 0 ||
            lines.later_text_lines[kind] != 0) {
            continue;
        }
        if (match_rule(set, rule, text, match)) ++lines.later_text_lines[kind];
    }
}

// Counts the line in [begin, end), `end` at its line feed.
void count_line_at(scan_context& context, const char* begin, const char* end, int first_slot = 0,
                   const found_line* found = nullptr) {
    bool cut = false;
    const std::string_view text = matched_text(begin, static_cast<std::size_t>(end - begin), cut);
    context.pattern.whole_length =
        whole_line_length(static_cast<std::uint64_t>(end - begin), begin != end ? end[-1] : 0);
    count_pattern_line(context, text, cut, first_slot, found);
    ++context.line_number;
}

// Every line of [begin, end) in turn; `end` is just after a line feed.
void count_each_line(scan_context& context, const char* begin, const char* end) {
    while (begin < end) {
        const char* feed = line_feed_in(begin, end);
        count_line_at(context, begin, feed);
        begin = feed + 1;
    }
}

// Only a line that holds the longest literal part of a rule can match it: each rule's is looked
// for in the block, and only the lines where one stands are tried, in order. The place each was
// last found at is kept until the lines before it are done. The line right after an event is
// always tried, for the then rules.
// With a time layout, the stamps of the lines in [from, to) that no rule can match: each line's
// time counts (a pause ends fights), though its rules need no look.
void note_times_between(scan_context& context, const char* from, const char* to) {
    if (context.patterns->time_line == 0) return;
    while (from < to) {
        const char* feed = line_feed_in(from, to);
        read_line_time(context, std::string_view(from, static_cast<std::size_t>(feed - from)));
        from = feed + 1;
    }
}

void count_searched_lines(scan_context& context, const char* begin, const char* end) {
    const pattern_set& set = *context.patterns;
    std::array<const char*, max_rules> found{};
    for (const char* at = begin; at < end;) {
        if (context.pattern.pending) {
            const char* feed = line_feed_in(at, end);
            count_line_at(context, at, feed);
            at = feed + 1;
            continue;
        }
        const char* first = end;
        for (int index = 0; index < set.rule_count; ++index) {
            const pattern_rule& rule = rule_at(set, index);
            if (rule.then) continue;
            const char*& place = found[static_cast<std::size_t>(index)];
            if (place == nullptr || place < at) {
                const std::size_t offset =
                    find_text_anchored(std::string_view(at, static_cast<std::size_t>(end - at)), anchor_of(set, rule),
                                       context.pattern.anchor_pick[static_cast<std::size_t>(index)]);
                place = offset == std::string_view::npos ? end : at + offset;
            }
            first = std::min(first, place);
        }
        if (first == end) {
            note_times_between(context, at, end);
            return;
        }
        const char* line_begin = first;
        while (line_begin > at && line_begin[-1] != line_feed) --line_begin;
        note_times_between(context, at, line_begin);
        const char* feed = line_feed_in(first, end);
        count_line_at(context, line_begin, feed);
        at = feed + 1;
    }
}

// The same with the vector finder looking for the rules' longest literal parts. A line it did not
// stop in can hold none, so it can only be a line an event waits for, for a then rule: those are
// tried before the next line found.
void count_found_pattern_lines(scan_context& context, const char* begin, const char* end) {
    found_line* const found_lines = context.storage.found_lines.data();
    const char* done = begin;  // the lines before it are counted
    for (const char* search = begin;;) {
        if (context.pattern.pending && done < end) {
            const char* feed = line_feed_in(done, end);
            count_line_at(context, done, feed);
            done = feed + 1;
            search = std::max(search, done);
            continue;
        }
        if (search >= end) {
            note_times_between(context, done, end);
            return;
        }
        int found = 0;
        bool escapes = false;  // counted for the whole block before the pattern scan
        search = context.finder(context.texts, context.storage.names, search, end, longest_matched_line, found_lines,
                                found, escapes);
        for (int index = 0; index < found; ++index) {
            const found_line& line = found_lines[index];
            while (context.pattern.pending && done < line.begin) {  // the lines an event waits for
                const char* feed = line_feed_in(done, end);
                count_line_at(context, done, feed);
                done = feed + 1;
            }
            if (line.begin < done) continue;  // counted already, as a line an event waited for
            note_times_between(context, done, line.begin);
            count_line_at(context, line.begin, line.end, line.classified ? line.kind : 0, &line);
            done = line.end + 1;
        }
    }
}

// Keeps the bytes of a line that runs across blocks, as many as can be matched.
void carry(scan_context& context, const char* data, std::size_t size) {
    pattern_progress& progress = context.pattern;
    const std::size_t kept = std::min(size, carried_capacity - progress.carried_kept);
    std::memcpy(context.storage.carried_line.data() + progress.carried_kept, data, kept);
    progress.carried_kept += kept;
    progress.carried_all += size;
    if (size > 0) progress.carried_last = data[size - 1];
    progress.carrying = true;
}

// Counts the carried line, at its line feed or, as a last line, with every character.
void count_carried_line(scan_context& context, bool at_line_feed) {
    pattern_progress& progress = context.pattern;
    const char* text = context.storage.carried_line.data();
    bool cut = false;
    std::string_view line;
    if (progress.carried_all > carried_capacity) {  // longer than can be matched whatever it ends with
        line = std::string_view(text, longest_matched_line);
        cut = true;
    } else if (at_line_feed) {
        line = matched_text(text, progress.carried_kept, cut);
    } else {
        line = matched_last_text(text, progress.carried_kept, cut);
    }
    progress.whole_length =
        at_line_feed ? whole_line_length(progress.carried_all, progress.carried_last) : progress.carried_all;
    count_pattern_line(context, line, cut);
    ++context.line_number;
    progress.carrying = false;
    progress.carried_kept = 0;
    progress.carried_all = 0;
}

// The text the vector search looks for on behalf of rule `index`: its longest literal part, or
// the shortest other rule's that stands inside it, since every line that holds the one holds the
// other: so rules that begin alike ("You swing at the {monster}, but miss!", "You swing at
// {monster}!") share one text, and more files fit the search's few texts.
std::string_view finder_text_of(const pattern_set& set, int index) {
    std::string_view text = anchor_of(set, rule_at(set, index));
    const std::string_view own = text;
    for (int other = 0; other < set.rule_count; ++other) {
        const pattern_rule& rule = rule_at(set, other);
        if (rule.then) continue;
        const std::string_view candidate = anchor_of(set, rule);
        if (candidate.size() < text.size() && own.find(candidate) != std::string_view::npos) text = candidate;
    }
    return text;
}

// Bytes two texts begin with alike.
std::size_t common_start(std::string_view a, std::string_view b) {
    std::size_t length = 0;
    while (length < a.size() && length < b.size() && a[length] == b[length]) ++length;
    return length;
}

// Shortest beginning that texts put together for the vector search may have: a shorter one would
// stop the search at nearly every line.
constexpr std::size_t shortest_shared_start = 3;

// Puts together, while `texts` are more than `room`, the two that begin alike the longest, as that
// beginning: a line that holds either holds it. False when no two begin alike enough.
bool fit_texts(std::array<std::string_view, max_rules>& texts, int& count, int room) {
    while (count > room) {
        int first = -1;
        int second = -1;
        std::size_t longest = 0;
        for (int a = 0; a < count; ++a) {
            for (int b = a + 1; b < count; ++b) {
                const std::size_t shared =
                    common_start(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)]);
                if (shared > longest) {
                    longest = shared;
                    first = a;
                    second = b;
                }
            }
        }
        if (longest < shortest_shared_start) return false;
        texts[static_cast<std::size_t>(first)] = texts[static_cast<std::size_t>(first)].substr(0, longest);
        texts[static_cast<std::size_t>(second)] = texts[static_cast<std::size_t>(--count)];
        for (int other = count - 1; other >= 0; --other) {  // a text now there twice is kept once
            if (other != first && texts[static_cast<std::size_t>(other)] == texts[static_cast<std::size_t>(first)]) {
                texts[static_cast<std::size_t>(other)] = texts[static_cast<std::size_t>(--count)];
            }
        }
    }
    return true;
}

// The texts the vector finder looks for: each rule's finder_text_of, each once, put together by
// their beginnings where more than the finder holds; each rule's slot is that of the longest text
// standing inside its own. False when they do not fit the finder.
bool prepare_vector_search(scan_context& context) {
    const pattern_set& set = *context.patterns;
    finder_texts& texts = context.texts;
    texts = finder_texts{};
    std::array<std::string_view, max_rules> wanted;
    int count = 0;
    for (int index = 0; index < set.rule_count; ++index) {
        if (rule_at(set, index).then) continue;
        const std::string_view text = finder_text_of(set, index);
        // A line's text as the finder bounds it ends before a carriage return that a line feed
        // follows: a text holding one is left to the line-by-line path.
        if (text.find(carriage_return) != std::string_view::npos) return false;
        if (std::find(wanted.begin(), wanted.begin() + count, text) == wanted.begin() + count) {
            wanted[static_cast<std::size_t>(count++)] = text;
        }
    }
    if (!fit_texts(wanted, count, static_cast<int>(std::size(texts.text)))) return false;
    for (int slot = 0; slot < count; ++slot) {
        const std::string_view text = wanted[static_cast<std::size_t>(slot)];
        if (text.size() > text_size - 1) return false;
        pad_text(texts.text[static_cast<std::size_t>(slot)], text);
        texts.kind[static_cast<std::size_t>(slot)] = slot;
    }
    texts.count = count;
    for (int index = 0; index < set.rule_count; ++index) {
        if (rule_at(set, index).then) continue;
        const std::string_view own = finder_text_of(set, index);
        int best = -1;
        for (int slot = 0; slot < count; ++slot) {
            const std::string_view text = wanted[static_cast<std::size_t>(slot)];
            if (own.find(text) != std::string_view::npos &&
                (best < 0 || text.size() > wanted[static_cast<std::size_t>(best)].size())) {
                best = slot;
            }
        }
        context.pattern.anchor_slot[static_cast<std::size_t>(index)] = best;
    }
    pad_text(texts.marker, damage_marker);
    pad_text(texts.common, common_beginning(texts));
    // A list's names go to the vector name search too: for a rule without {monster}, whose
    // monster text is the whole line, its answer stands for the name search of the line.
    static const monster_list no_names{monster_list::rows_made_as_used{}};
    prepare_names(context.storage.names, context.list.named_by_scan ? no_names : context.list, texts);
    return texts.count > 0;
}

}  // namespace

// Under "rules: classic", counts one piece as a weapon file counts a line: the first rule in file
// order that matches it decides its kind, the first listed name in it its monster, and the
// number before its first " damage" its damage, unless the rule read one with {damage}. A then
// rule tries the piece after an event.
void count_classic_by_rules(scan_context& context, std::string_view text);

void count_classic_piece(scan_context& context, std::string_view text) {
    const pattern_set& set = *context.patterns;
    if (set.time_line != 0 && context.pattern.fight.piece_line != context.line_number) {
        context.pattern.fight.piece_line = context.line_number;  // a line's stamp is at its first piece's start
        text = read_line_time(context, text);
    }
    if (set.has_then) {
        if (!context.pattern.pending || !turn_waiting_event(context, text, false))
            count_classic_by_rules(context, text);
        close_step(context, false);
        return;
    }
    count_classic_by_rules(context, text);
}

// The rules other than then rules on one piece under "rules: classic": the first that matches.
void count_classic_by_rules(scan_context& context, std::string_view text) {
    const pattern_set& set = *context.patterns;
    rule_match match;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = rule_at(set, index);
        if (rule.then || !match_rule(set, rule, text, match)) continue;
        if (rule.end) {  // counts no event: ends a fight
            ++context.lines.rule_lines[static_cast<std::size_t>(index)];
            end_fight_of_line(context, rule, match);
            return;
        }
        count_rule_line(context, index);
        note_later_rules(context, text, index);
        line_verdict verdict =
            judge_weapon_line(text, rule.kind, context.list, context.lines, rule.has_damage ? &match.damage : nullptr);
        verdict.rule = index;
        const bool damaging = verdict.kind == hit || verdict.kind == crit || verdict.kind == backstab;
        std::uint64_t sequence = UINT64_MAX;
        if (verdict.outcome == line_outcome::counted) {
            pattern_event event = event_of(rule, attack_row(context.list, rule.attack, verdict.monster), verdict.damage,
                                           damaging, context.line_number);
            event.kind = verdict.kind;
            event.fight = fight_of_event(context, event.row);
            if (set.has_then) {
                sequence = wait_for_then_lines(context, event, event_monster{});
            } else {
                add_pattern_event(context, event);
            }
        }
        if (context.explain != nullptr) {
            verdict.has_damage = damaging;
            verdict.monster_text = row_name(context, verdict.monster, "");
            explain_line(context, text, false, verdict, sequence);
        }
        return;
    }
}

void start_pattern_scan(scan_context& context, line_finder finder) {
    const pattern_set& set = *context.patterns;
    context.pattern.fight.open_of_row.fill(-1);
    context.pattern.then_names.fill(false);
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = rule_at(set, index);
        if (rule.then && rule.has_monster) context.pattern.then_names[static_cast<std::size_t>(rule.attack)] = true;
    }
    for (int index = 0; index < set.rule_count; ++index) {
        context.pattern.anchor_pick[static_cast<std::size_t>(index)] =
            static_cast<std::uint32_t>(rarest_index(anchor_of(set, rule_at(set, index))));
    }
    context.pattern.anchor_slot.fill(0);
    // Under "rules: classic" every piece is tried: a line's pieces are made as it is read.
    context.finder = finder != nullptr && !set.classic && prepare_vector_search(context) ? finder : nullptr;
    if (context.finder == nullptr) context.pattern.anchor_slot.fill(0);
    if (!context.list.named_by_scan) {
        index_listed_names(context);
        return;
    }
    index_rows(context.storage.row_lookup, context.list);
}

void scan_pattern_block(scan_context& context, const char* data, std::size_t size) {
    const char* at = data;
    const char* end = data + size;
    if (context.pattern.carrying) {
        const char* feed = line_feed_in(at, end);
        carry(context, at, static_cast<std::size_t>((feed != nullptr ? feed : end) - at));
        if (feed == nullptr) return;
        count_carried_line(context, true);
        at = feed + 1;
    }
    if (const char* feed = last_line_end(at, end)) {
        const char* last = feed + 1;
        if (context.explain != nullptr)
            count_each_line(context, at, last);
        else if (context.finder != nullptr)
            count_found_pattern_lines(context, at, last);
        else
            count_searched_lines(context, at, last);
        at = last;
    }
    if (at < end) carry(context, at, static_cast<std::size_t>(end - at));
}

void drop_pattern_lines(scan_context& context) {
    if (context.fights.store != nullptr) end_every_fight(context, fight_end::start_over);
    context.pattern.fight.timed = false;
    context.pattern.fight.day_start = 0;
    context.storage.piece = piece_builder{};
    context.pattern.pending = false;
    context.pattern.waiting.count = 0;
    if (context.hold != nullptr) context.hold->count = 0;
    context.pattern.carrying = false;
    context.pattern.carried_kept = 0;
    context.pattern.carried_all = 0;
    context.line_number = 1;
}

void finish_pattern_scan(scan_context& context) {
    if (context.pattern.carrying) count_carried_line(context, false);
    if (context.patterns->has_then) close_step(context, true);
    if (context.fights.store != nullptr) end_every_fight(context, fight_end::capture_end);
}

}  // namespace braxmore
