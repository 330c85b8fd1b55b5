// Fuzz harness of the scan with pattern rules: whatever the rules and the capture, every way of
// reading it (each finder, reads of any size, chunks on several threads) counts the same, and no
// count is out of place.
//
// Input: rule lines ("K:TEMPLATE" with K a kind digit 0-4 or 5 for avoid, "tK:TEMPLATE" for a
// then rule, "m:NAME" for a listed monster, "c" for "rules: classic": pieces and the weapon
// file's counting, "a" to begin the next attack, "nX" for then-lines of 1 + X % 20, "T" and a
// time layout, "e:TEMPLATE" for an end rule),
// then a byte 0xfe, a byte whose low bits set the read size and
// whose high bit asks for --strip-ansi, and the capture.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/scan/scan.hpp"
#include "support/scan_testing.hpp"

namespace {
using namespace braxmore;

// Both halves live on the heap and are owned here. One setup serves a whole input: the scans read
// the rules in place, while the names are copied before each scan and so stay as parsed.
struct setup {
    std::unique_ptr<pattern_set> rules = std::make_unique<pattern_set>();
    std::unique_ptr<monster_list> names = std::make_unique<monster_list>();
};

// Takes the header a line at a time and never rejects it: a line of no known form, or one whose
// template or layout is not taken, is passed over. Order counts, because a rule joins the attack
// that is open when its line is reached.
void parse_rules(std::string_view header, setup& into) {
    while (!header.empty()) {
        const std::size_t end = std::min(header.find('\n'), header.size());
        std::string_view line = header.substr(0, end);
        // The last line may lack its newline, and then end + 1 would reach past the view, so the
        // step is held to what is left.
        header.remove_prefix(std::min(end + 1, header.size()));
        if (line == "c") {
            into.rules->classic = true;
            continue;
        }
        if (line == "a") {
            pattern_set& rules = *into.rules;
            // Once the attacks are full, further "a" lines are ignored and later rules go on
            // joining the last one.
            if (rules.attack_count < max_attacks)
                rules.attacks[static_cast<std::size_t>(rules.attack_count++)].named = true;
            continue;
        }
        if (line.starts_with("T")) {
            std::string_view field;
            // time_line stays unset unless the layout was taken; tracking() goes by it to decide
            // whether fights are followed.
            if (read_time_layout(line.substr(1), into.rules->time, field) == layout_status::taken) {
                into.rules->time_line = 1;
            }
            continue;
        }
        if (line.starts_with("e:")) {
            std::string_view placeholder;
            pattern_set& rules = *into.rules;
            if (add_rule(rules, miss, false, 1, line.substr(2), placeholder) != template_status::taken) continue;
            // add_rule leaves the new rule last, at rule_count - 1. An end rule goes in under the
            // kind miss, but is marked as an end and given attack -1, so it belongs to no attack
            // and leaves attack_count alone.
            rules.rules[static_cast<std::size_t>(rules.rule_count - 1)].end = true;
            rules.rules[static_cast<std::size_t>(rules.rule_count - 1)].attack = -1;
            rules.has_end = true;
            continue;
        }
        if (line.size() == 2 && line[0] == 'n') {
            // The cast keeps a byte above 127 from giving a negative remainder, so the result runs
            // from 1 to max_then_lines. With 20 as the most, "n0" gives 1 + 48 % 20 = 9.
            into.rules->then_lines = 1 + static_cast<unsigned char>(line[1]) % max_then_lines;
            continue;
        }
        if (line.starts_with("m:")) {
            monster_list& list = *into.names;
            if (list.monster_count == max_monsters) continue;
            monster_tally& row = list.monsters[static_cast<std::size_t>(list.monster_count++)];
            // copy adds no ending zero, so the name is cut at text_size - 1 characters to leave
            // room for one.
            line.substr(2, text_size - 1).copy(row.monster_name.data(), text_size - 1);
            continue;
        }
        const bool then = line.starts_with("t");
        if (then) line.remove_prefix(1);
        if (line.size() < 2 || line[0] < '0' || line[0] > '5' || line[1] != ':') continue;
        const bool avoid = line[0] == '5';
        std::string_view placeholder;
        pattern_set& rules = *into.rules;
        // An avoid rule is added as a miss and told apart only by its flag, which is why
        // counts_in_place can hold the avoided events to no more than the misses.
        if (add_rule(rules, avoid ? miss : line[0] - '0', then, 1, line.substr(2), placeholder) !=
            template_status::taken) {
            continue;
        }
        // A rule ahead of the first "a" line opens attack 0 without marking it named. An "a" line
        // after it then opens attack 1, so "1:x", "a", "1:y" puts the two rules in attacks 0 and
        // 1.
        if (rules.attack_count == 0) rules.attack_count = 1;
        pattern_rule& rule = rules.rules[static_cast<std::size_t>(rules.rule_count - 1)];
        rule.avoid = avoid;
        rule.attack = rules.attack_count - 1;
    }
    monster_list& list = *into.names;
    // With no "m:" line the scan finds the names itself, so there are no rows to repeat and the
    // list is only told how many attacks there are.
    list.named_by_scan = list.monster_count == 0;
    if (into.rules->attack_count > 1) {  // as the pattern file's reading leaves the list
        if (list.named_by_scan) {
            list.attack_count = static_cast<std::int8_t>(into.rules->attack_count);
        } else {
            repeat_names_for_attacks(list, into.rules->attack_count);
        }
    }
}

bool same_events(const event_tally& a, const event_tally& b) {
    const auto same_kind = [](const damage_tally& x, const damage_tally& y) {
        // Sums alone could hide a difference: damages 3 and 5 add up to the same 8 as 4 and 4, but
        // their least and greatest differ.
        return x.count == y.count && x.with_damage == y.with_damage && x.sum == y.sum && x.squares == y.squares &&
               x.least == y.least && x.greatest == y.greatest;
    };
    return a.misses == b.misses && a.missed_backstabs == b.missed_backstabs && a.avoided == b.avoided &&
           a.fight_seconds == b.fight_seconds && same_kind(a.hits, b.hits) && same_kind(a.crits, b.crits) &&
           same_kind(a.backstabs, b.backstabs);
}

bool same_counts(const monster_list& a, const line_tally& a_lines, const monster_list& b, const line_tally& b_lines) {
    if (a.monster_count != b.monster_count || !same_events(a.past_rows, b.past_rows)) return false;
    // Rows are compared by position, so the same names in another order count as a difference. The
    // equal counts checked above keep the index inside both lists.
    for (int index = 0; index < a.monster_count; ++index) {
        const auto at = static_cast<std::size_t>(index);
        if (name_of(a.monsters[at]) != name_of(b.monsters[at]) || a.monsters[at].attack != b.monsters[at].attack ||
            !same_events(a.monsters[at].events, b.monsters[at].events))
            return false;
    }
    return a_lines.text_lines == b_lines.text_lines && a_lines.no_monster == b_lines.no_monster &&
           a_lines.rule_lines == b_lines.rule_lines && a_lines.past_row_events == b_lines.past_row_events &&
           a_lines.escape_lines == b_lines.escape_lines && a_lines.unnamed_events == b_lines.unnamed_events &&
           a_lines.stamped_lines == b_lines.stamped_lines;
}

// No event without its line, no damage without an event that carried one.
bool counts_in_place(const monster_list& list, const line_tally& lines) {
    const event_tally totals = totals_of(list);
    // A line may give one event at most, so the events of every kind together cannot outnumber the
    // lines of text.
    const tally events = swings(totals) + totals.backstabs.count + totals.missed_backstabs;
    for (const damage_tally* kind : {&totals.hits, &totals.crits, &totals.backstabs}) {
        if (kind->with_damage > kind->count) return false;
        // The least and greatest mean something only once a damage was counted, so a kind without
        // any is not held to their order.
        if (kind->with_damage > 0 && (kind->least > kind->greatest || kind->greatest > largest_damage)) return false;
    }
    return events <= lines.text_lines && lines.no_monster <= lines.text_lines && totals.avoided <= totals.misses;
}

// Shared by the one-thread scans of every input; the parallel scan is not handed it.
std::unique_ptr<capture_storage> storage = std::make_unique<capture_storage>();

// The fights of the reading every other is held against, and of the one in hand.
std::unique_ptr<fight_store> expected_fights(new fight_store);
std::unique_ptr<fight_store> fights_in_hand(new fight_store);

// Fights must agree in order as well as content, and so must past_last. Only the first count
// records are read, so what an earlier scan left behind them does no harm.
bool same_fights(const fight_store& a, const fight_store& b) {
    if (a.count != b.count || a.past_last != b.past_last) return false;
    for (int index = 0; index < a.count; ++index) {
        const fight_record& x = a.fights[static_cast<std::size_t>(index)];
        const fight_record& y = b.fights[static_cast<std::size_t>(index)];
        if (std::string_view(x.monster.data()) != std::string_view(y.monster.data()) || x.timed != y.timed ||
            x.ended_by != y.ended_by || x.misses != y.misses || x.hits.count != y.hits.count ||
            x.hits.sum != y.hits.sum || x.crits.count != y.crits.count || x.missed_backstabs != y.missed_backstabs ||
            x.backstabs.count != y.backstabs.count) {
            return false;
        }
        // Times are compared only for timed fights; both sides are known to agree on timed by now.
        if (x.timed && (x.first.seconds != y.first.seconds || x.last.seconds != y.last.seconds ||
                        x.first.micros != y.first.micros || x.last.micros != y.last.micros)) {
            return false;
        }
    }
    return true;
}

// The fights of a reading, when the rules make any.
fight_tracking tracking(const pattern_set& rules, fight_store& store, std::size_t slice) {
    // Without a time layout or an end rule the tracking is empty and the store is left untouched.
    if (rules.time_line == 0 && !rules.has_end) return {};
    // The stores outlast each scan and each input, so they are emptied before every use.
    store.count = 0;
    store.past_last = 0;
    // The second value is 0, 10, 20 or 30, and a slice of 7 gives 30. It hangs on the slice alone,
    // so the reference and the scans held against it get the same one.
    return fight_tracking{&store, static_cast<std::int64_t>(slice % 4) * 10};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t header_end = input.find('\xfe');
    // The first 0xfe ends the rules, and later ones belong to the capture. The control byte must
    // follow it, but the capture itself may be empty.
    if (header_end == std::string_view::npos || header_end + 1 >= input.size()) return 0;
    setup base;
    parse_rules(input.substr(0, header_end), base);
    if (base.rules->rule_count == 0) return 0;
    const auto control = static_cast<unsigned char>(input[header_end + 1]);
    // Reads are 1 to 128 bytes long. A control byte of 0x83 gives reads of 4 bytes with escapes
    // stripped.
    const std::size_t slice = 1 + (control & 0x7f);
    const std::string_view capture = input.substr(header_end + 2);
    action_table actions;
    actions.patterns = base.rules.get();
    scan_options options;
    options.strip_ansi = (control & 0x80) != 0;

    auto expected = std::make_unique<monster_list>();
    // A scan writes its counts into the list it is given, so each one starts from a fresh copy of
    // the parsed names.
    copy_records(*expected, *base.names);
    line_tally expected_lines;
    options.finder = scan_finder::per_line;
    scanmemory(capture, capture_block_size, *storage, actions, *expected, expected_lines, options);
    // Without stripping, the escape lines are counted straight from the capture on both sides;
    // with it, the scan's own count is what gets compared.
    if (!options.strip_ansi) expected_lines.escape_lines = escape_lines_in(capture);
    if (!counts_in_place(*expected, expected_lines)) std::abort();

    for (scan_finder finder : {scan_finder::automatic, scan_finder::narrow, scan_finder::per_line}) {
        auto list = std::make_unique<monster_list>();
        copy_records(*list, *base.names);
        line_tally lines;
        options.finder = finder;
        scanmemory(capture, slice, *storage, actions, *list, lines, options);
        if (!options.strip_ansi) lines.escape_lines = escape_lines_in(capture);
        if (!same_counts(*list, lines, *expected, expected_lines)) std::abort();
    }
    // With fights (one thread): every finder and cut gives the same fights and counts.
    if (base.rules->time_line != 0 || base.rules->has_end) {
        // Following fights can change fight_seconds, which same_events compares, so these scans
        // get a reference of their own instead of the one above.
        auto with_fights = std::make_unique<monster_list>();
        copy_records(*with_fights, *base.names);
        line_tally fight_lines;
        options.finder = scan_finder::per_line;
        options.fights = tracking(*base.rules, *expected_fights, slice);
        scanmemory(capture, capture_block_size, *storage, actions, *with_fights, fight_lines, options);
        if (!options.strip_ansi) fight_lines.escape_lines = escape_lines_in(capture);
        for (scan_finder finder : {scan_finder::automatic, scan_finder::narrow, scan_finder::per_line}) {
            for (std::size_t size : {slice, capture_block_size}) {
                auto list = std::make_unique<monster_list>();
                copy_records(*list, *base.names);
                line_tally lines;
                options.finder = finder;
                options.fights = tracking(*base.rules, *fights_in_hand, slice);
                scanmemory(capture, size, *storage, actions, *list, lines, options);
                if (!options.strip_ansi) lines.escape_lines = escape_lines_in(capture);
                if (!same_counts(*list, lines, *with_fights, fight_lines)) std::abort();
                if (!same_fights(*expected_fights, *fights_in_hand)) std::abort();
            }
            // Fights not kept for a list give the rows the same lengths.
            auto list = std::make_unique<monster_list>();
            copy_records(*list, *base.names);
            line_tally lines;
            options.finder = finder;
            options.fights = tracking(*base.rules, *fights_in_hand, slice);
            options.fights.kept = false;
            scanmemory(capture, slice, *storage, actions, *list, lines, options);
            if (!options.strip_ansi) lines.escape_lines = escape_lines_in(capture);
            if (!same_counts(*list, lines, *with_fights, fight_lines)) std::abort();
        }
        // The options are used again below, where the parallel scans are held against the
        // reference made without fights.
        options.fights = {};
    }
    options.finder = scan_finder::automatic;
    for (int workers : {2, 5}) {
        auto list = std::make_unique<monster_list>();
        copy_records(*list, *base.names);
        line_tally lines;
        // Blocks are 1 to 7 bytes and a chunk is 1 to 5 whole blocks, so even a short capture is
        // cut many times, within lines and between an event and its then line. A slice of 9 gives
        // blocks of 3 and chunks of 15.
        const std::size_t block = 1 + slice % 7;
        if (scanmemory_parallel(capture, workers, chunking{block * (1 + slice % 5), block}, actions, *list, lines,
                                options) != scan_status::complete) {
            std::abort();
        }
        if (!options.strip_ansi) lines.escape_lines = escape_lines_in(capture);
        if (!same_counts(*list, lines, *expected, expected_lines)) std::abort();
    }
    return 0;
}
