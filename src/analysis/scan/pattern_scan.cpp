#include "analysis/scan/pattern_scan.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/classify.hpp"
#include "analysis/rules/damage.hpp"
#include "analysis/rules/search.hpp"
#include "analysis/scan/pattern_events.hpp"
#include "analysis/tally/rows.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {

using namespace pattern_detail;

namespace {

constexpr std::size_t carried_capacity = longest_matched_line + 1;  // and a carriage return after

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

// The row of listed name `name` (or -1) under `attack`: a list holds its names once an attack.
int attack_row(const monster_list& list, int attack, int name) {
    return name < 0 ? name : attack * listed_name_count(list) + name;
}

}  // namespace

// Each place is a candidate only for the names that begin with its two bytes, and only for those
// before the best found.
int pattern_detail::listed_row(const scan_context& context, std::string_view text) {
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

int pattern_detail::listed_row_of(scan_context& context, const pattern_rule& rule, std::string_view text) {
    return attack_row(context.list, rule.attack, listed_row(context, text));
}

namespace {

// listed_row of a whole line the vector search classified: its first listed name found anywhere
// is the answer when it stands as a word at its first place (no name before it in the list stands
// anywhere); else the line is searched name by name.
int listed_row_of_found_line(const scan_context& context, const found_line& line, std::string_view text) {
    if (line.monster < 0 || line.monster == context.pattern.names.empty) return line.monster;
    // The vector search's copy of the name has its length at hand.
    const std::size_t length = context.storage.names.name[static_cast<std::size_t>(line.monster)].length;
    if (line.name_place != no_name_place && stands_as_word(text, line.name_place, length)) return line.monster;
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

// What the vector finder found in a classified line, for the rules' matches in the text after
// its first `stamp` bytes: the first of its texts bounds where any stands, and the first damage
// marker is the first of the text's unless it reaches into the stamp.
line_hints hints_of_found_line(const found_line& found, std::size_t stamp) {
    line_hints hints;
    hints.first_block_from = found.first_text >= stamp ? found.first_text - stamp : 0;
    hints.marker_known = found.marker == std::string_view::npos || found.marker >= stamp;
    hints.marker = found.marker == std::string_view::npos ? found.marker : found.marker - stamp;
    return hints;
}

// Counts one line by the rules other than then rules: the first that matches it.
// A rule whose longest literal part stands in a slot before `first_slot` is not tried: the
// finder found none of those in the line. `found` (the line as the finder classified it, or
// nullptr) spares the matches some searches.
void count_by_event_rules(scan_context& context, std::string_view text, bool cut, int first_slot,
                          const found_line* found, std::size_t stamp) {
    if (first_slot >= finder_slots) return;  // a line the finder passed over
    const pattern_set& set = *context.patterns;
    rule_match match;
    unsigned slots_looked_at = 0;  // of a found line: the finder's texts looked for in it, and found
    unsigned slots_found = 0;
    const bool classified = found != nullptr && found->classified;
    const line_hints found_hints = classified ? hints_of_found_line(*found, stamp) : line_hints{};
    const auto& candidates = context.pattern.rules_from_slot[static_cast<std::size_t>(first_slot)];
    const int candidate_count = context.pattern.rules_from_slot_count[static_cast<std::size_t>(first_slot)];
    for (int candidate = 0; candidate < candidate_count; ++candidate) {
        const int index = candidates[static_cast<std::size_t>(candidate)];
        const pattern_rule& rule = rule_at(set, index);
        const int slot = context.pattern.anchor_slot[static_cast<std::size_t>(index)];
        if (found != nullptr && slot > first_slot && !slot_text_in(context, text, slot, slots_looked_at, slots_found)) {
            continue;  // the line holds not even the text the rule's literal holds
        }
        line_hints hints = found_hints;
        const int in_literal = context.pattern.slot_in_first_literal[static_cast<std::size_t>(index)];
        const auto shift = static_cast<std::size_t>(in_literal);
        hints.first_block_hinted = classified && in_literal >= 0 && hints.first_block_from >= shift;
        hints.first_block_from = hints.first_block_hinted ? hints.first_block_from - shift : 0;
        if (!match_rule(set, rule, text, hints, match)) continue;
        if (rule.end) {  // counts no event: ends a fight
            ++context.lines.rule_lines[static_cast<std::size_t>(index)];
            end_fight_of_line(context, rule, match);
            return;
        }
        count_rule_line(context, index);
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
        // With rows the scan names, a waiting event's row may be named only when it is added.
        const bool row_later = waits && rows_named_when_added(context);
        const int row = !named ? listed
                        : unnamed || row_later
                            ? -1
                            : row_named(context.storage.row_lookup, context.list, match.monster, rule.attack);
        const bool counted = row >= 0 || named || unnamed;
        const bool carries = rule.has_damage && rule.kind != miss && rule.kind != missed_backstab;
        pattern_event event = event_of(rule, row, carries ? match.damage : 0, carries, context.line_number);
        if (counted && context.fights.store != nullptr) event.fight = fight_of_event(context, row);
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
    std::size_t stamp = 0;  // the bytes of the line's time stamp
    if (context.patterns->time_line != 0) {
        const std::string_view rest = read_line_time(context, text);
        stamp = text.size() - rest.size();
        if (stamp > 0 && found != nullptr && found->name_place != no_name_place) {  // a place of the whole line
            if (found->name_place >= stamp) {
                after_stamp = *found;
                after_stamp.name_place -= stamp;
                found = &after_stamp;
            } else {
                found = nullptr;  // the name it found stands in the stamp: the rest is searched
            }
        }
        text = rest;
    }
    if (!context.patterns->has_then) {
        count_by_event_rules(context, text, cut, first_slot, found, stamp);
        return;
    }
    if (!events_wait(context.pattern) || !turn_waiting_event(context, text, cut)) {
        count_by_event_rules(context, text, cut, first_slot, found, stamp);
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

// The time of the line at `from`, up to its feed; where the next line starts.
const char* note_line_time(scan_context& context, const char* from, const char* to) {
    const char* feed = line_feed_in(from, to);
    read_line_time(context, std::string_view(from, static_cast<std::size_t>(feed - from)));
    return feed + 1;
}

// The stamps of `count` lines from `from` on, their feeds at `feeds`, under a layout of a time
// of day alone whose fixed start is `Words` words: what they change, the held stamp too, stays
// in registers over the stretch and is written back once, as most change only the time (see
// read_time_of_day).
template <int Words>
void note_times_of_day_in(scan_context& context, const char* from, const std::uint32_t* feeds, int count) {
    const time_layout& layout = context.patterns->time;
    fight_progress& progress = context.pattern.fight;
    bool kept = progress.stamp_kept;                  // a stamp was read
    std::int64_t kept_of_day = progress.last_of_day;  // ... its time of day
    held_stamp held = progress.stamp;                 // ... and its fixed start, in registers
    const char* line = from;
    for (int index = 0; index < count;) {
        bool timed = progress.timed;
        std::int64_t last_of_day = progress.last_of_day;
        std::int64_t day_start = progress.day_start;
        std::int64_t seconds = progress.time.seconds;
        std::uint64_t stamped = 0;
        const std::int64_t ends_after = gap_ends_fights_after(context);
        bool pause = false;
        for (; index < count && !pause; ++index) {  // up to a pause that ends fights, in the lines' order
            const char* feed = from + feeds[static_cast<std::size_t>(index)];
            const auto length = static_cast<std::size_t>(feed - line);
            const char* begin = line;
            line = feed + 1;
            const time_of_day_reading reading =
                read_time_of_day<Words>(layout, std::string_view(begin, length), kept, held, kept_of_day);
            if (reading.same) {
                ++stamped;  // the time, the day and the fights stay as they are
                continue;
            }
            if (reading.of_day < 0) continue;  // no stamp
            kept_of_day = reading.of_day;
            seconds = time_on_day(timed, last_of_day, day_start, reading.of_day);
            timed = true;
            ++stamped;
            pause = seconds > ends_after;
        }
        if (stamped == 0) continue;
        progress.time = time_stamp{seconds, 0, 0};
        progress.timed = timed;
        progress.last_of_day = last_of_day;
        progress.day_start = day_start;
        progress.stamp = held;
        progress.stamp_kept = kept;
        context.lines.stamped_lines += stamped;
        if (pause) end_fights_past_gap(context, progress.time);
    }
}

// note_times_of_day_in for the layout's number of words.
void note_times_of_day(scan_context& context, const char* from, const std::uint32_t* feeds, int count) {
    switch (context.patterns->time.fixed_words) {
        case 1: note_times_of_day_in<1>(context, from, feeds, count); break;
        case 2: note_times_of_day_in<2>(context, from, feeds, count); break;
        case 3: note_times_of_day_in<3>(context, from, feeds, count); break;
        default: note_times_of_day_in<4>(context, from, feeds, count); break;
    }
}

// With a time layout, the stamps of the lines in [from, to) that no rule can match: each line's
// time counts (a pause ends fights), though its rules need no look. With the vector finder the
// feeds are listed a stretch at a time (the block's bytes past `to` may be read): a search a
// line would often take the wrong branch, as lines differ in length.
void note_times_between(scan_context& context, const char* from, const char* to) {
    if (context.patterns->time_line == 0 || from == to) return;
    if (context.feed_lister == nullptr) {
        while (from < to) from = note_line_time(context, from, to);
        return;
    }
    std::array<std::uint32_t, feed_list_room> feeds;
    while (from < to) {
        const char* stop = std::min(to, from + feed_list_span);
        const int count = context.feed_lister(from, stop, feeds.data());
        if (count == 0) {  // a line longer than the stretch
            from = note_line_time(context, from, to);
            continue;
        }
        if (context.patterns->time.only_fixed) {
            note_times_of_day(context, from, feeds.data(), count);
        } else {
            const char* line = from;
            for (int index = 0; index < count; ++index) {
                const char* feed = from + feeds[static_cast<std::size_t>(index)];
                read_line_time(context, std::string_view(line, static_cast<std::size_t>(feed - line)));
                line = feed + 1;
            }
        }
        from += feeds[static_cast<std::size_t>(count - 1)] +
                1;  // a line that runs past `stop` is listed with the next stretch
    }
}

// Only a line that holds the longest literal part of a rule can match it: each rule's is looked
// for in the block, and only the lines where one stands are tried, in order. The place each was
// last found at is kept until the lines before it are done. The lines an event waits for are
// always tried, for the then rules.
void count_searched_lines(scan_context& context, const char* begin, const char* end) {
    const pattern_set& set = *context.patterns;
    std::array<const char*, max_rules> found{};
    for (const char* at = begin; at < end;) {
        if (events_wait(context.pattern)) {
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

// The first slot of a line the vector finder passed over: it holds none of the finder's texts,
// so no rule but the then rules can match it.
constexpr int passed_over_line = std::numeric_limits<int>::max();

// The same with the vector finder looking for the rules' longest literal parts. A line it did not
// stop in can hold none, so it can only be a line an event waits for, for a then rule: those are
// tried before the next line found, and only they.
void count_found_pattern_lines(scan_context& context, const char* begin, const char* end) {
    found_line* const found_lines = context.storage.found_lines.data();
    const bool timed = context.patterns->time_line != 0;  // the lines between found ones have stamps to read
    const char* done = begin;                             // the lines before it are counted
    for (const char* search = begin;;) {
        if (events_wait(context.pattern) && done < end) {
            const char* feed = line_feed_in(done, end);
            // A line the last search went past whole and did not stop in holds no rule's text.
            count_line_at(context, done, feed, feed < search ? passed_over_line : 0);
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
            while (events_wait(context.pattern) && done < line.begin) {  // the lines an event waits for
                const char* feed = line_feed_in(done, end);
                count_line_at(context, done, feed, passed_over_line);
                done = feed + 1;
            }
            if (line.begin < done) continue;  // counted already, as a line an event waited for
            if (timed && done < line.begin) note_times_between(context, done, line.begin);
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
        const template_part* first = first_block_part(set, rule_at(set, index));
        if (best >= 0 && first != nullptr && first->kind == part_kind::literal &&
            first->search == block_search::by_first_literal) {
            const std::string_view literal(set.text.data() + first->offset, first->length);
            const std::size_t place = literal.find(wanted[static_cast<std::size_t>(best)]);
            if (place != std::string_view::npos) {
                context.pattern.slot_in_first_literal[static_cast<std::size_t>(index)] = static_cast<int>(place);
            }
        }
    }
    pad_text(texts.marker, damage_marker);
    pad_text(texts.common, common_beginning(texts));
    // A list's names go to the vector name search too: for a rule without {monster}, whose
    // monster text is the whole line, its answer stands for the name search of the line.
    static const monster_list no_names{monster_list::rows_made_as_used{}};
    prepare_names(context.storage.names, context.list.named_by_scan ? no_names : context.list, texts);
    return texts.count > 0;
}

// The rules each line is tried on: the then rules, and by the first slot of a found line the
// others that can match it, so that a line's loop passes over no rule it need not try.
void list_rules_to_try(scan_context& context) {
    const pattern_set& set = *context.patterns;
    pattern_progress& progress = context.pattern;
    progress.then_rule_count = 0;
    for (int index = 0; index < set.rule_count; ++index) {
        if (rule_at(set, index).then)
            progress.then_rules[static_cast<std::size_t>(progress.then_rule_count++)] = static_cast<std::int8_t>(index);
    }
    for (int first_slot = 0; first_slot < finder_slots; ++first_slot) {
        int& count = progress.rules_from_slot_count[static_cast<std::size_t>(first_slot)];
        count = 0;
        for (int index = 0; index < set.rule_count; ++index) {
            if (rule_at(set, index).then || progress.anchor_slot[static_cast<std::size_t>(index)] < first_slot)
                continue;
            progress.rules_from_slot[static_cast<std::size_t>(first_slot)][static_cast<std::size_t>(count++)] =
                static_cast<std::int8_t>(index);
        }
    }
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
        if (!events_wait(context.pattern) || !turn_waiting_event(context, text, false))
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
            // A miss holding " damage!" counts as a hit: neither avoided nor of the rule's own kind.
            if (event.kind != rule.kind) {
                event.avoid = false;
                event.declared = -1;
            }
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

void start_pattern_scan(scan_context& context, const vector_kernels& kernels) {
    const line_finder finder = kernels.finder;
    const pattern_set& set = *context.patterns;
    context.pattern.fight.open_of_row.fill(-1);
    context.pattern.fight.open_last.fill(INT64_MAX);
    context.pattern.fight.earliest_key = context.pattern.fight.latest_key = -1;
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
    context.pattern.slot_in_first_literal.fill(-1);
    // Under "rules: classic" every piece is tried: a line's pieces are made as it is read.
    context.finder = finder != nullptr && !set.classic && prepare_vector_search(context) ? finder : nullptr;
    if (context.finder == nullptr) context.pattern.anchor_slot.fill(0);
    list_rules_to_try(context);
    context.feed_lister = context.finder != nullptr ? kernels.feed_lister : nullptr;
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
    context.pattern.fight.stamp_kept = false;
    context.pattern.fight.day_start = 0;
    context.storage.piece = piece_builder{};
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
