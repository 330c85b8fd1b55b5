#include "analysis/scan/scan.hpp"
#include "support/scan_testing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/rules/classify.hpp"
#include "analysis/rules/damage.hpp"
#include "analysis/scan/lettercase.hpp"
#include "analysis/vector/finder.hpp"
#include "support/tally_check.hpp"
#include "sys/faults.hpp"

namespace braxmore {
namespace {

action_table make_actions(std::vector<const char*> texts) {
    action_table actions;
    for (std::size_t kind = 0; kind < texts.size() && kind < action_kinds; ++kind) {
        std::strcpy(actions.action_string[kind].data(), texts[kind]);
        actions.present[kind] = true;
    }
    return actions;
}

const action_table sword =
    make_actions({"You swing", "You smash", "You critically smash", "You surprise smash", "You lunge at"});

void set_names(monster_list& list, const std::vector<std::string>& names) {
    list.monster_count = static_cast<std::int16_t>(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::memcpy(list.monsters[index].monster_name.data(), names[index].c_str(), names[index].size() + 1);
    }
    reset_records(list);
}

// Each vector finder (one this processor does not run scans per line instead), and with the
// portable path.
constexpr scan_finder vector_finders[] = {scan_finder::narrow, scan_finder::wide, scan_finder::widest};
constexpr scan_finder every_finder[] = {scan_finder::narrow, scan_finder::wide, scan_finder::widest,
                                        scan_finder::per_line};

struct tallies {
    // On the heap: a list is larger than a thread's stack on some systems (1 MiB on Windows).
    std::unique_ptr<monster_list> owned = std::make_unique<monster_list>();
    monster_list& list = *owned;
    line_tally lines;
};

std::unique_ptr<capture_storage> storage = std::make_unique<capture_storage>();

tallies scan(const std::string& capture, const action_table& actions, const std::vector<std::string>& names,
             scan_finder finder = scan_finder::automatic, std::size_t slice = capture_block_size) {
    tallies result;
    start_totals(result.list, result.lines);
    set_names(result.list, names);
    scanmemory(capture, slice, *storage, actions, result.list, result.lines, scan_options{finder});
    return result;
}

tallies scan_baseline(const std::string& capture, const action_table& actions, const std::vector<std::string>& names) {
    tallies result;
    start_totals(result.list, result.lines);
    set_names(result.list, names);
    byte_source source;
    attach_memory(source, capture.data(), capture.size());
    line_buffer buffer{};
    EXPECT_EQ(scan_capture_baseline(source, buffer, actions, result.list, result.lines), scan_status::complete);
    result.lines.escape_lines = escape_lines_in(capture);
    return result;
}

void expect_invariants(const tallies& t) {
    std::string why;
    EXPECT_TRUE(testing_support::tallies_consistent(t.list, t.lines, why)) << why;
}

void expect_same(const tallies& a, const tallies& b, const std::string& context) {
    EXPECT_TRUE(testing_support::same_tallies(a.list, a.lines, b.list, b.lines)) << context;
}

tallies scan_parallel(const std::string& capture, const action_table& actions, const std::vector<std::string>& names,
                      int workers, std::size_t chunk, std::size_t block,
                      scan_status expected_status = scan_status::complete,
                      std::uint64_t failing_offset = ~std::uint64_t{0}, scan_finder finder = scan_finder::automatic) {
    tallies result;
    start_totals(result.list, result.lines);
    set_names(result.list, names);
    scan_options options;
    options.finder = finder;
    EXPECT_EQ(scanmemory_parallel(capture, workers, chunking{chunk, block}, actions, result.list, result.lines, options,
                                  failing_offset),
              expected_status)
        << workers << " workers, chunk " << chunk << ", block " << block;
    return result;
}

// Threads and chunkings that put chunk borders everywhere: inside long lines, next to carriage
// returns, on a byte 26, before a last line without its line end.
struct cut_case {
    int workers;
    std::size_t chunk;
    std::size_t block;
};
const cut_case cuts[] = {{1, 1 << 20, 1 << 16}, {2, 1, 1},     {3, 2, 1},      {7, 3, 3}, {16, 5, 1}, {2, 17, 4},
                         {3, 64, 64},           {7, 300, 100}, {16, 1000, 250}};

// Holds the parallel scan equal to `expected` under every cut, or (with `every` > 1) every
// `every`th cut starting at `first`, which keeps long loops short.
void expect_parallel_same(const std::string& capture, const action_table& actions,
                          const std::vector<std::string>& names, const tallies& expected, const std::string& context,
                          std::size_t every = 1, std::size_t first = 0) {
    for (std::size_t index = first % every; index < std::size(cuts); index += every) {
        const cut_case& cut = cuts[index];
        expect_same(scan_parallel(capture, actions, names, cut.workers, cut.chunk, cut.block), expected,
                    context + ": " + std::to_string(cut.workers) + " threads, chunks of " + std::to_string(cut.chunk) +
                        ", blocks of " + std::to_string(cut.block));
    }
}

// The tallies of one monster, in a form a table can spell out.
struct counts {
    tally swings, misses, hits, crits, backstabs, missed_bs;
    tally hit_damage, crit_damage, bs_damage;
    extreme min_hit, max_hit, min_crit, max_crit, min_bs, max_bs;
    bool operator==(const counts&) const = default;
};

counts counts_of(const monster_tally& record) {
    const event_tally& e = record.events;
    return {swings(e),
            e.misses,
            e.hits.count,
            e.crits.count,
            e.backstabs.count,
            e.missed_backstabs,
            static_cast<tally>(e.hits.sum),
            static_cast<tally>(e.crits.sum),
            static_cast<tally>(e.backstabs.sum),
            e.hits.least,
            e.hits.greatest,
            e.crits.least,
            e.crits.greatest,
            e.backstabs.least,
            e.backstabs.greatest};
}

void PrintTo(const counts& c, std::ostream* os) {
    *os << "swings " << c.swings << " misses " << c.misses << " hits " << c.hits << " crits " << c.crits << " bs "
        << c.backstabs << " missed bs " << c.missed_bs << " dmg " << c.hit_damage << "/" << c.crit_damage << "/"
        << c.bs_damage << " hit " << c.min_hit << ".." << c.max_hit << " crit " << c.min_crit << ".." << c.max_crit
        << " bs " << c.min_bs << ".." << c.max_bs;
}

constexpr counts untouched{0, 0, 0, 0, 0, 0, 0, 0, 0, no_minimum, 0, no_minimum, 0, no_minimum, 0};

counts with_miss(counts c) {
    ++c.swings;
    ++c.misses;
    return c;
}
counts with_hit(counts c, extreme d) {
    ++c.swings;
    ++c.hits;
    c.hit_damage += static_cast<tally>(d);
    c.min_hit = std::min(c.min_hit, d);
    c.max_hit = std::max(c.max_hit, d);
    return c;
}
counts with_crit(counts c, extreme d) {
    ++c.swings;
    ++c.crits;
    c.crit_damage += static_cast<tally>(d);
    c.min_crit = std::min(c.min_crit, d);
    c.max_crit = std::max(c.max_crit, d);
    return c;
}
counts with_backstab(counts c, extreme d) {
    ++c.backstabs;
    c.bs_damage += static_cast<tally>(d);
    c.min_bs = std::min(c.min_bs, d);
    c.max_bs = std::max(c.max_bs, d);
    return c;
}
counts with_missed_bs(counts c) {
    ++c.missed_bs;
    return c;
}

struct scan_case {
    const char* fault;
    std::string capture;
    action_table actions;
    std::vector<std::string> names;
    std::vector<counts> expected;  // per monster, in list order
};

class Scan : public testing::TestWithParam<scan_case> {};

TEST_P(Scan, CountsEachLineAsItsRulesSay) {
    const scan_case& c = GetParam();
    for (scan_finder finder : every_finder) {
        for (std::size_t slice : {capture_block_size, std::size_t{1}, std::size_t{7}}) {
            tallies t = scan(c.capture, c.actions, c.names, finder, slice);
            for (std::size_t index = 0; index < c.expected.size(); ++index) {
                EXPECT_EQ(counts_of(t.list.monsters[index]), c.expected[index])
                    << c.fault << " (monster " << index << ", slice " << slice << ")";
            }
            expect_invariants(t);
            expect_same(t, scan_baseline(c.capture, c.actions, c.names), c.fault);
        }
    }
    expect_parallel_same(c.capture, c.actions, c.names, scan_baseline(c.capture, c.actions, c.names), c.fault);
}

const std::string piece_254(254, 'x');

INSTANTIATE_TEST_SUITE_P(
    Classification, Scan,
    testing::Values(
        scan_case{
            "the five kinds not told apart",
            "You swing at the orc\nYou smash the orc for 12 damage!\nYou critically smash the orc for 40 damage!\n"
            "You surprise smash the orc for 88 damage!\nYou lunge at the orc\n",
            sword,
            {"orc"},
            {with_missed_bs(with_backstab(with_crit(with_hit(with_miss(untouched), 12), 40), 88))}},
        scan_case{"a miss text inside the hit text taken as a hit",
                  "You hit the orc\nYou hit hard the orc for 9 damage!\nYou hit hard the orc\n",
                  make_actions({"You hit", "You hit hard", "x", "y", "z"}),
                  {"orc"},
                  {with_miss(with_miss(with_hit(untouched, 9)))}},
        scan_case{"a text that is the others' common beginning missed where no byte of theirs follows it",
                  "You hit, the orc\nYou hit! The orc for 3 damage!\n",
                  make_actions({"You hit", "You hit hard"}),
                  {"orc"},
                  {with_hit(with_miss(untouched), 3)}},
        scan_case{"lines that begin as the texts do but go on otherwise counted, or texts after them lost",
                  "You are near the orc\nYou see the orc. You swing at the orc\nYou smash the orc for 4 damage!\n",
                  sword,
                  {"orc"},
                  {with_hit(with_miss(untouched), 4)}},
        scan_case{"a later text tried once the miss text was found",
                  "You swing at the goblin and You smash the orc\nYou lunge at the rat, You swing at the orc\n",
                  sword,
                  {"orc"},
                  {with_miss(with_miss(untouched))}},
        scan_case{"a line without a listed name counted",
                  "You smash the goblin for 5 damage!\n",
                  sword,
                  {"orc"},
                  {untouched}},
        scan_case{"a later name taking the event",
                  "You smash the dark avenger for 7 damage!\n",
                  sword,
                  {"avenger", "dark avenger"},
                  {with_hit(untouched, 7), untouched}},
        scan_case{"a zero-damage hit counted, or not passed over",
                  "You smash the orc and the rat for no damage!\nYou critically smash the orc for 1000 damage!\n",
                  sword,
                  {"orc", "rat"},
                  {untouched, untouched}},
        scan_case{"a miss with \" damage!\" not counted as a hit",
                  "You swing at the orc for 6 damage!\nYou swing at the orc for no damage!\n",
                  sword,
                  {"orc"},
                  {with_hit(untouched, 6)}},
        scan_case{"a backstab without a number not counted at 0",
                  "You surprise smash the orc!\nYou surprise smash the orc for 30 damage!\n",
                  sword,
                  {"orc"},
                  {with_backstab(with_backstab(untouched, 0), 30)}},
        scan_case{"a missing action text matching every line",
                  "You lunge at the orc\nanything about the orc\n",
                  make_actions({"You swing", "You smash"}),
                  {"orc"},
                  {untouched}},
        scan_case{"an empty action text not claiming every line",
                  "the orc waves\nYou swing at the orc\n",
                  make_actions({"You swing", "", "a", "b", "c"}),
                  {"orc"},
                  {with_miss(untouched)}},
        scan_case{"an empty miss text not making every line a miss",
                  "the orc waves\nYou smash the orc for 3 damage!\n",
                  make_actions({"", "You smash", "a", "b", "c"}),
                  {"orc"},
                  {with_hit(with_miss(untouched), 3)}},
        scan_case{"an empty name not matching every line",
                  "You swing at the rat\n",
                  sword,
                  {"orc", ""},
                  {untouched, with_miss(untouched)}},
        scan_case{"an empty list counting something", "You swing at the rat\n", sword, {}, {}},
        scan_case{"carriage returns not dropped, a lone one not joining",
                  "You sw\ring at the orc\r\nYou smash the \ror\rc for 4 damage!\r\n",
                  sword,
                  {"orc"},
                  {with_hit(with_miss(untouched), 4)}},
        scan_case{"data read past a byte 26",
                  "You swing at the orc\nYou swing at the o\x1arc\nYou swing at the orc\n",
                  sword,
                  {"orc"},
                  {with_miss(untouched)}},
        scan_case{"text read past a zero byte",
                  std::string("You swing at the rat\0 orc\nYou smash the orc\0 for 5 damage!\n", 58),
                  sword,
                  {"orc"},
                  {untouched}},
        scan_case{"a 253-character line split, or a 254-character one not split",
                  "You swing at the orc" + std::string(233, ' ') + "\n" + "You swing at the orc" +
                      std::string(234, ' ') + "\n",
                  make_actions({"You swing", "x", "y", "z", ""}),
                  {"orc", ""},
                  {with_miss(with_miss(untouched)), with_missed_bs(untouched)}},
        scan_case{"a text across a piece boundary found",
                  std::string(250, '.') + "You swing at the orc\n" + piece_254 + "orc You swing\n",
                  sword,
                  {"orc"},
                  {with_miss(untouched)}},
        scan_case{"a last line without line end lost, or its last character dropped",
                  "You swing at the orc\nYou swing at the orc for 8 damage!",
                  sword,
                  {"orc"},
                  {with_hit(with_miss(untouched), 8)}},
        scan_case{"equal extremes moved, or minima and maxima mixed up",
                  "You smash orc for 9 damage!\nYou smash orc for 3 damage!\nYou smash orc for 9 damage!\n"
                  "You smash orc for 999 damage!\n",
                  sword,
                  {"orc"},
                  {with_hit(with_hit(with_hit(with_hit(untouched, 9), 3), 9), 999)}}));

// Captures built from pieces that overlap each other: texts inside texts, names inside names,
// long lines, carriage returns, zero bytes, high bytes, damage numbers of every shape.
std::string random_capture(std::mt19937& random, std::size_t lines) {
    static const std::vector<std::string> parts = {"You swing",
                                                   "You swing at",
                                                   "You smash",
                                                   "You critically smash",
                                                   "You surprise smash",
                                                   "You lunge at",
                                                   "orc",
                                                   "dark avenger",
                                                   "avenger",
                                                   "the ",
                                                   " for 12 damage!",
                                                   " for 1000 damage!",
                                                   " damage!",
                                                   " damage",
                                                   "45 damage!",
                                                   " for -7 damage.",
                                                   " for 1 2 damage!",
                                                   "\r",
                                                   "\r\n",
                                                   std::string(1, '\0'),
                                                   "\x1a",
                                                   "\xe9\xb3",
                                                   "Gossip: hi",
                                                   "[HP=45]:",
                                                   std::string(120, 'x'),
                                                   " ",
                                                   "You",
                                                   "Y",
                                                   "g"};
    std::string capture;
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (std::size_t line = 0; line < lines; ++line) {
        int count = length(random);
        for (int part = 0; part < count; ++part) {
            const std::string& chosen = parts[pick(random)];
            if (chosen == "\x1a" && random() % 20 != 0) continue;  // keep most captures going
            capture += chosen;
        }
        if (random() % 30 != 0) capture += random() % 2 ? "\n" : "\r\n";
    }
    return capture;
}

TEST(ScanAgreement, FastScanEqualsBaselineOnGeneratedCaptures) {
    std::mt19937 random(20261222);
    const std::vector<action_table> weapons = {
        sword,
        make_actions({"You swing", "You swing at", "You smash", "", "You lunge at"}),
        make_actions({"Y", "g", "orc", "You surprise smash", "\xe9"}),
        make_actions({"You swing", "You smash"}),
    };
    const std::vector<std::vector<std::string>> lists = {
        {"orc", "dark avenger"}, {"avenger", "dark avenger", "orc"}, {"", "orc"}, {"x"}, {}};
    for (int round = 0; round < 400; ++round) {
        std::string capture = random_capture(random, 1 + random() % 60);
        const action_table& actions = weapons[static_cast<std::size_t>(round) % weapons.size()];
        const auto& names = lists[static_cast<std::size_t>(round / 4) % lists.size()];
        tallies expected = scan_baseline(capture, actions, names);
        expect_invariants(expected);
        for (std::size_t slice : {capture_block_size, std::size_t{1} + random() % 300}) {
            for (scan_finder finder : every_finder) {
                expect_same(scan(capture, actions, names, finder, slice), expected,
                            "round " + std::to_string(round) + " slice " + std::to_string(slice));
            }
        }
        if (round % 2 == 0) {
            expect_parallel_same(capture, actions, names, expected, "round " + std::to_string(round), 3,
                                 static_cast<std::size_t>(round / 2));
        }
        if (HasFailure()) break;
    }
}

// Names and texts made from a few shared pieces, so that many share their first bytes and
// crowd the same buckets; lengths from one byte to 79; high bytes, also "orc" with the top bit
// of each byte set (a look-up of a byte's low seven bits finds it where "orc" is in a bucket);
// lines well past 64 bytes.
std::string random_text(std::mt19937& random, std::size_t longest) {
    static const std::vector<std::string> pieces = {
        "o",           "orc",  "or",       "Yo", "You ", "dark ", "a", "ave", "nger", " da", " damage",
        "mage",        "\xe9", "\xff\x80", "g",  "the ", "wolf",  "w", "lf",  "12",   "!",   "You swing at the orc ",
        "\xef\xf2\xe3"};
    std::string text;
    std::size_t parts = 1 + random() % 6;
    for (std::size_t part = 0; part < parts; ++part) text += pieces[random() % pieces.size()];
    if (random() % 8 == 0) text += std::string(random() % 70, static_cast<char>('a' + random() % 3));
    text.resize(std::min<std::size_t>(text.size(), 1 + random() % longest));
    return text;
}

TEST(ScanAgreement, FastScanEqualsBaselineWithManyNamesAndLongTexts) {
    std::mt19937 random(4422);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> texts;
        for (int kind = 0; kind < action_kinds; ++kind) texts.push_back(random_text(random, text_size - 1));
        action_table actions =
            make_actions({texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str()});
        std::vector<std::string> names;
        std::size_t count = round % 3 == 0 ? max_monsters : 1 + random() % max_monsters;
        for (std::size_t index = 0; index < count; ++index) names.push_back(random_text(random, text_size - 1));
        std::string capture;
        for (int line = 0; line < 40; ++line) {
            std::size_t parts = random() % 9;
            for (std::size_t part = 0; part < parts; ++part) {
                switch (random() % 5) {
                    case 0: capture += texts[random() % texts.size()]; break;
                    case 1: capture += names[random() % names.size()]; break;
                    case 2: capture += " for " + std::to_string(random() % 1200) + " damage!"; break;
                    case 3: capture += random_text(random, 90); break;
                    default: capture += std::string(random() % 40, ' '); break;
                }
            }
            capture += random() % 3 == 0 ? "\r\n" : "\n";
        }
        tallies expected = scan_baseline(capture, actions, names);
        for (scan_finder finder : every_finder) {
            expect_same(scan(capture, actions, names, finder), expected, "round " + std::to_string(round));
        }
        if (HasFailure()) break;
    }
}

// The finder stops at a byte 26 itself. One inserted before every byte of a capture lands on a
// stop, inside a found line after its text, in a line the finder passes over, in a piece a
// block continues and in the tail after a block's last line feed (the slices make borders
// everywhere); the data must end there as the baseline ends it.
TEST(ScanAgreement, ByteTwentySixEndsTheDataWhereverItStands) {
    const std::string capture = std::string("You swing at the orc\r\n") + "Obvious exits: north.\n" +
                                "You smash the orc for 12 damage!\r\n" + "You sw\ring at the orc\n" +
                                "You smash the orc\0 for 3 damage!\n" + "You smash the dark avenger for 7 damage!" +
                                std::string(60, ' ') + "\n" + "orc You swing\nYou swing at the orc";
    const std::vector<std::string> names = {"orc", "dark avenger"};
    for (std::size_t at = 0; at <= capture.size(); ++at) {
        const std::string ended = capture.substr(0, at) + "\x1a" + capture.substr(at);
        const tallies expected = scan_baseline(ended, sword, names);
        for (scan_finder finder : vector_finders) {
            for (std::size_t slice : {capture_block_size, std::size_t{7}, std::size_t{64}}) {
                expect_same(scan(ended, sword, names, finder, slice), expected,
                            "byte 26 at " + std::to_string(at) + ", slices of " + std::to_string(slice));
            }
        }
        if (HasFailure()) break;
    }
}

// A read error counts where one thread reading from the start would meet it: at the block that
// holds the failing byte, unless a byte 26 ended the data in an earlier block.
TEST(ParallelScan, ReadErrorCountsWhereTheSequentialScanMeetsIt) {
    std::string capture;
    for (int line = 0; line < 200; ++line)
        capture += "You smash the orc for " + std::to_string(line % 90 + 1) + " damage!\n";
    const std::size_t block = 64;
    struct error_case {
        const char* what;
        std::uint64_t failing;
        std::size_t data_end;  // where a byte 26 stands; npos: nowhere
        scan_status expected;
    };
    const error_case cases[] = {
        {"an error in the first block", 10, std::string::npos, scan_status::read_failed},
        {"an error in the middle", capture.size() / 2, std::string::npos, scan_status::read_failed},
        {"an error in the last block", capture.size() - 1, std::string::npos, scan_status::read_failed},
        {"a byte 26 in an earlier block", capture.size() / 2, capture.size() / 4, scan_status::complete},
        {"a byte 26 in the block of the error, before it", capture.size() / 2 + 10, capture.size() / 2 + 5,
         scan_status::read_failed},
        {"a byte 26 after the error", capture.size() / 4, capture.size() / 2, scan_status::read_failed},
    };
    for (const error_case& c : cases) {
        std::string bytes = capture;
        if (c.data_end != std::string::npos) bytes[c.data_end] = 26;
        for (const cut_case& cut :
             {cut_case{1, 1 << 20, block}, cut_case{2, block, block}, cut_case{3, 3 * block, block},
              cut_case{7, block, block}, cut_case{16, 2 * block, block}}) {
            tallies t = scan_parallel(bytes, sword, {"orc"}, cut.workers, cut.chunk, cut.block, c.expected, c.failing);
            if (c.expected == scan_status::complete) {
                expect_same(t, scan_baseline(bytes, sword, {"orc"}), c.what);
            }
        }
    }
}

// Escape sequences are removed chunk by chunk as in one pass: a sequence never crosses a line
// feed, and every chunk starts after one.
TEST(ParallelScan, StripsEscapeSequencesAsOneThreadDoes) {
    std::string capture;
    for (int line = 0; line < 120; ++line) {
        capture += line % 2 == 0
                       ? "\x1b[1;31mYou sm\x1b[0mash the \x1b]0;t\x07orc for " + std::to_string(line) + " damage!\r\n"
                       : "\x1b[33mYou swing at the orc\x1b[\n";
    }
    tallies expected;
    start_totals(expected.list, expected.lines);
    set_names(expected.list, {"orc"});
    scan_options options;
    options.strip_ansi = true;
    scanmemory(capture, capture_block_size, *storage, sword, expected.list, expected.lines, options);
    EXPECT_EQ(totals_of(expected.list).hits.count, 59u);  // the 0 damage of line 0 counts for nothing
    for (const cut_case& cut : cuts) {
        tallies t;
        start_totals(t.list, t.lines);
        set_names(t.list, {"orc"});
        EXPECT_EQ(
            scanmemory_parallel(capture, cut.workers, chunking{cut.chunk, cut.block}, sword, t.list, t.lines, options),
            scan_status::complete);
        expect_same(t, expected, std::to_string(cut.workers) + " threads, chunks of " + std::to_string(cut.chunk));
    }
}

// A regular file large enough for the scan to use threads, written to a fresh temporary name.
struct capture_file {
    std::string path;
    explicit capture_file(const std::string& bytes) {
        path = (std::filesystem::temp_directory_path() / ("braxmore-scan-" + std::to_string(std::random_device{}())))
                   .string();
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~capture_file() { std::remove(path.c_str()); }
};

std::string large_capture() {
    std::string capture;
    for (std::size_t line = 0; capture.size() < parallel_minimum + 3 * capture_block_size; ++line) {
        capture += line % 3 == 0 ? "You smash the orc for " + std::to_string(line % 97 + 1) + " damage!\r\n"
                                 : "Gossip: nothing to see here, line " + std::to_string(line) + "\n";
    }
    return capture;
}

tallies scan_file(const std::string& path, int jobs, scan_status expected) {
    tallies result;
    start_totals(result.list, result.lines);
    set_names(result.list, {"orc"});
    platform::file_handle file;
    EXPECT_EQ(platform::open_for_reading(path.c_str(), file), platform::open_status::found);
    scan_options options;
    options.jobs = jobs;
    EXPECT_EQ(scan_capture_file(file, *storage, sword, result.list, result.lines, options), expected)
        << jobs << " jobs";
    platform::close_file(file);
    return result;
}

TEST(ParallelScan, FileGivesWhatOneThreadGives) {
    capture_file file(large_capture());
    tallies one = scan_file(file.path, 1, scan_status::complete);
    EXPECT_GT(totals_of(one.list).hits.count, 0u);
    for (int jobs : {2, 3, 7, 16, 0})
        expect_same(scan_file(file.path, jobs, scan_status::complete), one, std::to_string(jobs) + " jobs");
}

TEST(ParallelScan, ReadErrorInAFileCountsAsForOneThread) {
    std::string bytes = large_capture();
    for (std::uint64_t failing : {std::uint64_t{5}, std::uint64_t{bytes.size() / 2}, std::uint64_t{bytes.size() - 1}}) {
        capture_file file(bytes);
        faults::fail_reads_covering(failing);
        for (int jobs : {1, 4, 16}) scan_file(file.path, jobs, scan_status::read_failed);
        faults::fail_reads_covering(faults::no_offset);
    }
    bytes[bytes.size() / 3] = 26;  // the data ends before the bad place: no error
    capture_file file(bytes);
    faults::fail_reads_covering(bytes.size() / 3 * 2);
    tallies one = scan_file(file.path, 1, scan_status::complete);
    for (int jobs : {4, 16})
        expect_same(scan_file(file.path, jobs, scan_status::complete), one, std::to_string(jobs) + " jobs");
    faults::fail_reads_covering(faults::no_offset);
}

// A capture that grows while it is scanned (the game client still writing) is read to its
// real end, past the size it had when the scan began.
std::string growing_path;
std::atomic<bool> grown{false};
void grow_once(std::uint64_t) {  // called by every reading thread
    if (grown.exchange(true)) return;
    std::ofstream(growing_path, std::ios::binary | std::ios::app) << "You critically smash the orc for 77 damage!\n";
}

TEST(ParallelScan, GrowingFileIsReadToItsRealEnd) {
    for (int jobs : {1, 4}) {
        capture_file file(large_capture());
        growing_path = file.path;
        grown = false;
        faults::set_read_probe(grow_once);
        tallies t = scan_file(file.path, jobs, scan_status::complete);
        faults::set_read_probe(nullptr);
        EXPECT_EQ(totals_of(t.list).crits.count, 1u) << jobs << " jobs: the line written during the scan";
        EXPECT_EQ(totals_of(t.list).crits.greatest, 77) << jobs << " jobs";
    }
}

// A file cut short while its chunks are read: the chunks read before the cut still hold the old
// bytes, those after it find the end. The tallies must be those of a reading in order that met
// the end at the cut, never later lines without the earlier ones.
TEST(ParallelScan, FileCutShortCountsAsAReadingInOrderThatMetTheCut) {
    std::string capture;
    for (int line = 0; line < 3000; ++line) {
        capture += line % 2 == 0 ? "You smash the orc for " + std::to_string(line % 90 + 1) + " damage!\n"
                                 : "You swing at the orc\n";
    }
    constexpr std::size_t chunk = 8192;
    struct cut_short_case {
        const char* what;
        std::uint64_t from;  // where the file ends for the chunks that read after the cut
        std::uint64_t to;    // from here on the bytes were read before the cut
    };
    const cut_short_case cases[] = {
        {"cut inside a line of the second chunk", chunk + 1000, 5 * chunk},
        {"cut inside a line of the first chunk", 1234, 3 * chunk},
        {"cut just after a line feed", capture.find('\n', 3 * chunk) + 1, 9 * chunk},
        {"cut in the last chunk but one", capture.size() - chunk - 10, capture.size() - 20},
    };
    for (const cut_short_case& c : cases) {
        tallies expected = scan(capture.substr(0, c.from), sword, {"orc"});
        for (int workers : {1, 2, 4, 16}) {
            tallies t;
            start_totals(t.list, t.lines);
            set_names(t.list, {"orc"});
            EXPECT_EQ(scanmemory_parallel(capture, workers, chunking{chunk, 1024}, sword, t.list, t.lines, {},
                                          ~std::uint64_t{0}, vanished_bytes{c.from, c.to}),
                      scan_status::complete);
            expect_same(t, expected, std::string(c.what) + ", " + std::to_string(workers) + " threads");
        }
    }
}

// When a worker's blocks cannot be had, the scan runs on fewer threads, down to the caller's own.
TEST(ParallelScan, BlocksThatCannotBeHadMeanFewerThreads) {
    const std::string capture = large_capture();
    const tallies expected = scan(capture, sword, {"orc"});
    for (int failing : {1, 2, 5}) {
        faults::fail_operation(faults::fault_point::allocate, failing);
        tallies t;
        start_totals(t.list, t.lines);
        set_names(t.list, {"orc"});
        EXPECT_EQ(scanmemory_parallel(capture, 8, chunking{1 << 16, 1 << 12}, sword, t.list, t.lines),
                  scan_status::complete);
        faults::fail_operation(faults::fault_point::allocate, 0);
        expect_same(t, expected, "the blocks of worker " + std::to_string(failing) + " refused");
    }
}

// Lines longer than a chunk: the chunk whose line runs over the later ones scans them, and they
// are not read again; the progress counts each byte once and never passes the size.
std::atomic<std::uint64_t> greatest_progress{0};
std::atomic<std::uint64_t> progress_reports{0};
void note_progress(std::uint64_t bytes, void*) {
    ++progress_reports;
    std::uint64_t seen = greatest_progress.load();
    while (bytes > seen && !greatest_progress.compare_exchange_weak(seen, bytes)) {
    }
}

TEST(ParallelScan, LinesLongerThanChunksAreReadOnceAndProgressStopsAtTheSize) {
    std::string one_line;  // no line feed at all
    while (one_line.size() < 400 * 4096) one_line += "You smash the orc for 5 damage! ";
    std::string two_lines = one_line + "\n" + one_line;
    for (const std::string* capture : {&one_line, &two_lines}) {
        const tallies expected = scan(*capture, sword, {"orc"});
        for (int workers : {2, 4}) {
            greatest_progress = 0;
            progress_reports = 0;
            memory_reads reads;
            tallies t;
            start_totals(t.list, t.lines);
            set_names(t.list, {"orc"});
            EXPECT_EQ(scanmemory_parallel(*capture, workers, chunking{4096, 1024}, sword, t.list, t.lines, {},
                                          ~std::uint64_t{0}, {}, progress_sink{note_progress, nullptr}, &reads),
                      scan_status::complete);
            expect_same(t, expected, std::to_string(workers) + " threads");
            // For each long line, only the chunks a ring ahead of the one that holds it are read
            // before it is known to run over them.
            const std::uint64_t lines = capture == &one_line ? 1 : 2;
            const std::uint64_t ring_ahead = 2 * static_cast<std::uint64_t>(workers) * 4096;
            EXPECT_LE(reads.bytes.load(), capture->size() + lines * ring_ahead) << workers << " threads";
            EXPECT_GT(progress_reports.load(), 0u);
            EXPECT_EQ(greatest_progress.load(), capture->size()) << workers << " threads";
        }
    }
}

// Whole captures side by side: opened in order, scanned on several threads, taken back in
// order. The tallies are those of the captures scanned one after another; a large capture or one
// that fails to open ends the feed there; a failed read is handed back as such.
struct side_feed {
    std::vector<std::unique_ptr<capture_file>> files;
    std::vector<bool> large;  // opened as large: the feed must end before it
    int bad_handle = -1;      // the capture handed out with a handle no read can use
    tallies taken;
    std::vector<int> order;
    std::vector<scan_status> statuses;
};

capture_open open_for_feed(void* context, int index, platform::file_handle& file) {
    auto& feed = *static_cast<side_feed*>(context);
    if (feed.large[static_cast<std::size_t>(index)]) return capture_open::large;
    if (index == feed.bad_handle) {
        file = platform::file_handle{};
        return capture_open::opened;
    }
    return platform::open_for_reading(feed.files[static_cast<std::size_t>(index)]->path.c_str(), file) ==
                   platform::open_status::found
               ? capture_open::opened
               : capture_open::failed;
}

bool take_from_feed(void* context, int index, platform::file_handle file, scan_status status, const monster_list& list,
                    const line_tally& lines, const char*) {
    auto& feed = *static_cast<side_feed*>(context);
    if (index != feed.bad_handle) platform::close_file(file);
    feed.order.push_back(index);
    feed.statuses.push_back(status);
    add_tallies(feed.taken.list, feed.taken.lines, list, lines);
    return status == scan_status::complete;
}

void drop_from_feed(void* context, int index, platform::file_handle file) {
    if (index != static_cast<side_feed*>(context)->bad_handle) platform::close_file(file);
}

TEST(SideBySide, WholeCapturesGiveTheTalliesOfOneAfterAnother) {
    std::mt19937 random(7);
    std::vector<std::string> captures;
    for (int capture = 0; capture < 23; ++capture) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 200);
        for (int line = 0; line < lines; ++line) {
            bytes += line % 3 == 0 ? "You smash the orc for " + std::to_string(random() % 99 + 1) + " damage!\r\n"
                                   : "You swing at the cave bear\n";
        }
        if (capture % 5 == 1) bytes += "You smash the orc for 5 dam";         // a last line without its end
        if (capture == 9) bytes += "\x1aYou smash the orc for 77 damage!\n";  // ends this capture's data only
        captures.push_back(bytes);
    }
    struct feed_case {
        const char* what;
        int large;       // -1: none
        int bad_handle;  // -1: none
        int ends_at;     // the index scan_side_by_side returns
    };
    const feed_case cases[] = {
        {"every capture", -1, -1, 23},
        {"a large capture ends the feed before it", 14, -1, 14},
        {"a failed read ends it after it", -1, 6, 7},
    };
    for (const feed_case& c : cases) {
        for (int workers : {1, 2, 7}) {
            side_feed feed;
            for (const std::string& bytes : captures) feed.files.push_back(std::make_unique<capture_file>(bytes));
            feed.large.assign(captures.size(), false);
            if (c.large >= 0) feed.large[static_cast<std::size_t>(c.large)] = true;
            feed.bad_handle = c.bad_handle;
            start_totals(feed.taken.list, feed.taken.lines);
            set_names(feed.taken.list, {"orc", "cave bear"});
            const capture_feed callbacks{
                open_for_feed, take_from_feed, drop_from_feed, nullptr, &feed, 0, static_cast<int>(captures.size())};
            const std::string context = std::string(c.what) + ", " + std::to_string(workers) + " threads";
            EXPECT_EQ(scan_side_by_side(callbacks, workers, sword, feed.taken.list, {}), c.ends_at) << context;
            std::string before;
            for (int index = 0; index < c.ends_at; ++index) {
                EXPECT_EQ(feed.order[static_cast<std::size_t>(index)], index) << context << ": taken in order";
                if (index != c.bad_handle)
                    before += captures[static_cast<std::size_t>(index)].substr(
                        0, captures[static_cast<std::size_t>(index)].find('\x1a'));
                if (index != c.bad_handle && !before.empty() && before.back() != '\n') before += '\n';
            }
            EXPECT_EQ(feed.order.size(), static_cast<std::size_t>(c.ends_at)) << context;
            if (c.bad_handle >= 0) {
                EXPECT_EQ(feed.statuses.back(), scan_status::read_failed) << context;
                continue;
            }
            expect_same(feed.taken, scan(before, sword, {"orc", "cave bear"}), context);
        }
    }
}

// A clean line longer than one read counts in the pieces line reads make of it (254 characters,
// the line feed one of them): a text across a piece border counts in neither piece.
TEST(ScanAgreement, LongCleanLinesCountInThePiecesLineReadsMake) {
    const std::string text = "You smash the orc for 7 damage!";
    std::string capture;
    for (std::size_t length : {253, 254, 255, 256, 507, 508, 509, 762, 1000, 2100}) {
        for (std::size_t place : {std::size_t{0}, std::size_t{223}, std::size_t{224}, std::size_t{230},
                                  std::size_t{253}, std::size_t{254}, std::size_t{480}, length - text.size()}) {
            if (place + text.size() > length) continue;
            std::string line(length, 'x');
            line.replace(place, text.size(), text);
            capture += line + (place % 2 == 0 ? "\r\n" : "\n");
        }
    }
    const tallies expected = scan_baseline(capture, sword, {"orc"});
    EXPECT_GT(totals_of(expected.list).hits.count, 0u);
    for (scan_finder finder : every_finder) {
        for (std::size_t slice : {std::size_t{97}, capture_block_size}) {
            expect_same(scan(capture, sword, {"orc"}, finder, slice), expected,
                        "finder " + std::to_string(static_cast<int>(finder)) + ", slices of " + std::to_string(slice));
        }
    }
    expect_parallel_same(capture, sword, {"orc"}, expected, "long clean lines");
}

// A long line with two or three texts: a later one in the first one's piece, in the next piece
// (within a vector of the first or not), across a piece's border, far on, or in the last piece.
// The first text's piece and every piece from a later text's on must count.
TEST(ScanAgreement, LaterTextsOfALongLineCountInTheirPieces) {
    const std::string hit = "You smash the orc for 7 damage!";
    const std::string miss = "You swing at the orc";
    std::string capture;
    for (std::size_t first : {std::size_t{5}, std::size_t{215}}) {
        for (std::size_t second :
             {std::size_t{40}, std::size_t{250}, std::size_t{260}, std::size_t{600}, std::size_t{2050}}) {
            for (std::size_t third : {std::size_t{0}, std::size_t{1262}}) {
                if (second < first + hit.size()) continue;
                std::string line(2100, 'x');
                line.replace(first, hit.size(), hit);
                line.replace(second, miss.size(), miss);
                if (third > second + miss.size()) line.replace(third, hit.size(), hit);
                capture += line + "\r\n";
            }
        }
    }
    const tallies expected = scan_baseline(capture, sword, {"orc"});
    EXPECT_GT(totals_of(expected.list).misses, 0u);
    for (scan_finder finder : vector_finders) {
        expect_same(scan(capture, sword, {"orc"}, finder), expected,
                    "finder " + std::to_string(static_cast<int>(finder)));
    }
}

// A line longer than the finder's group of windows (2 KB) with a zero byte or a carriage return
// after its first text, in the group's windows or past them: the line must go through the exact
// splitting of line reads. A zero byte in the text ends the piece's text before its damage
// marker; a carriage return is dropped, so a miss that a cut at 254 bytes would split stands
// whole in its piece and counts.
TEST(ScanAgreement, OddBytesAfterTheTextOfAVeryLongLineCountAsLineReadsTakeThem) {
    const std::string hit = "You smash the orc for 7 damage!";
    const std::string miss = "You swing at the orc";
    std::string capture;
    for (std::size_t first : {std::size_t{5}, std::size_t{60}, std::size_t{290}, std::size_t{1500}}) {
        std::string line(6000, 'x');
        line.replace(first, hit.size(), hit);
        std::string with_zero = line;
        with_zero[first + 18] = '\0';  // "You smash the orc \0or 7 damage!"
        capture += with_zero + "\r\n";
        std::string with_return = line;
        with_return[first + 100] = '\r';
        const std::size_t cut = (first + 100) / 254 * 254 + 254;  // the end of its piece, were nothing dropped
        with_return.replace(cut + 1 - miss.size(), miss.size(), miss);
        capture += with_return + "\r\n";
        for (std::size_t far : {std::size_t{1900}, std::size_t{2500}, std::size_t{4000}}) {
            for (char odd : {'\0', '\r'}) {
                std::string with_far = line;
                with_far[first + far - 30] = odd;
                with_far.replace(first + far, hit.size(), hit);
                capture += with_far + "\r\n";
            }
        }
    }
    const tallies expected = scan_baseline(capture, sword, {"orc"});
    EXPECT_GT(totals_of(expected.list).misses, 0u);
    for (scan_finder finder : vector_finders) {
        expect_same(scan(capture, sword, {"orc"}, finder), expected,
                    "finder " + std::to_string(static_cast<int>(finder)));
    }
}

// Lines of 1.5 to 9 KB, many groups of windows long, which the finder looks at with its quick
// test of windows inside long lines and whose line feeds it finds groups after their first
// texts, with short lines between them (which take it out of that test). Each holds, at random
// places, texts of every kind, names, damage markers, and bytes the quick test must not pass
// over: a lone carriage return, a zero byte, a tab, a carriage return before the line feed, and
// now and then a byte 26, which ends the data.
TEST(ScanAgreement, WindowsInsideVeryLongLinesHideNoStopAndNoLineEnd) {
    std::mt19937 random(20270102);
    const std::vector<std::string> parts = {"You swing at the orc",
                                            "You smash the dark avenger for 12 damage!",
                                            "You critically smash the orc for 40 damage!",
                                            "You surprise smash the orc",
                                            "You lunge at the avenger",
                                            " damage",
                                            "orc",
                                            "Y",
                                            "You",
                                            "\r",
                                            std::string(1, '\0'),
                                            "\t",
                                            "\r\n"};
    for (int round = 0; round < 24; ++round) {
        std::string capture;
        for (int line = 0; line < 12; ++line) {
            const bool short_line = random() % 4 == 0;
            std::string text(short_line ? 1 + random() % 120 : 1500 + random() % 7500, 'x');
            for (int count = static_cast<int>(random() % 12); count > 0; --count) {
                const std::string& part = parts[random() % parts.size()];
                const std::size_t place = random() % text.size();
                text.replace(place, std::min(part.size(), text.size() - place), part);
            }
            if (random() % 40 == 0) text[random() % text.size()] = '\x1a';
            capture += text + (random() % 2 ? "\r\n" : "\n");
        }
        const tallies expected = scan_baseline(capture, sword, {"orc", "dark avenger"});
        for (scan_finder finder : vector_finders) {
            for (std::size_t slice : {capture_block_size, std::size_t{1} + random() % 5000}) {
                expect_same(scan(capture, sword, {"orc", "dark avenger"}, finder, slice), expected,
                            "round " + std::to_string(round) + ", finder " + std::to_string(static_cast<int>(finder)) +
                                ", slices of " + std::to_string(slice));
            }
        }
        if (HasFailure()) break;
    }
}

// The second look finds a text in another letter case, or as typed, within what the run's
// second looks may still read, and no further: the whole run reads at most that much again.
// A line whose escape byte stands at `place` of it, `length` bytes before its line feed.
std::string line_with_escape_at(std::size_t place, std::size_t length) {
    std::string line(length, 'a');
    line[place] = '\x1b';
    return line + "\n";
}

TEST(EscapeLines, CountWhereverTheLineFinderLooksOrPassesOver) {
    const std::string attack = "You swing at the orc\n";
    const struct {
        const char* fault;
        std::string capture;
    } rows[] = {
        {"an escape byte in a line the finder passes over lost", "You are \x1b[1mhere\n" + attack},
        {"an escape byte in a found line lost", "You swing at the \x1b[31morc\n" + attack},
        {"an escape byte at a window's first or last place lost",
         line_with_escape_at(63, 70) + line_with_escape_at(0, 64) + attack + line_with_escape_at(63, 64)},
        {"an escape byte at a group's first or last place lost",
         line_with_escape_at(2047, 2100) + line_with_escape_at(2048, 2100) + attack},
        {"an escape byte in a window the quick test of long lines passes over lost",
         attack + line_with_escape_at(5000, 9000) + attack + line_with_escape_at(6000, 6100)},
        {"an escape byte in a long line that holds a text lost",
         "You swing at the orc " + line_with_escape_at(4000, 4500)},
        {"an escape byte in a last line without a line feed lost", attack + "abc\x1b[0m"},
        {"an escape byte far into a block's unfinished last line lost", attack + std::string(300, 'c') + "\x1b[0m"},
        {"a line with two escape bytes counted twice", "\x1b[1mYou swing at the orc\x1b[0m\n" + attack},
        {"an escape byte after a byte 26 counted", attack + "\x1a\x1b[0m\n" + attack},
        {"a block without escapes after a counted line leaving it counted",
         line_with_escape_at(10, 300) + std::string(5000, 'b') + "\n" + line_with_escape_at(290, 300)},
    };
    for (const auto& row : rows) {
        const tally expected = escape_lines_in(row.capture);
        for (scan_finder finder : every_finder) {
            for (std::size_t slice :
                 {capture_block_size, std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096}}) {
                EXPECT_EQ(scan(row.capture, sword, {"orc"}, finder, slice).lines.escape_lines, expected)
                    << row.fault << " (finder " << static_cast<int>(finder) << ", slice " << slice << ")";
            }
        }
        expect_parallel_same(row.capture, sword, {"orc"}, scan_baseline(row.capture, sword, {"orc"}), row.fault);
    }
}

// Each instruction set's escape-line counter against the line-by-line count, on windows cut
// everywhere: escapes at a window's first and last byte, feeds right before and after them,
// lines across windows and across the calls a block's pieces make.
TEST(EscapeLines, EveryVectorCounterCountsAsLineByLine) {
    std::mt19937 random(35);
    const char pieces[] = {'\x1b', '\n', 'a', 'b', '[', 'm', '\r'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 700, 'x');
        for (char& byte : bytes) byte = random() % 3 == 0 ? pieces[random() % std::size(pieces)] : 'y';
        const tally expected = escape_lines_in(bytes);
        for (const vector_kernels& set : runnable_kernels()) {
            if (set.escape_lines == nullptr || set.finder == nullptr) continue;
            for (std::size_t slice :
                 {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, bytes.size()}) {
                tally counted_lines = 0;
                bool counted = false;
                for (std::size_t at = 0; at < bytes.size(); at += slice) {
                    const std::size_t length = std::min(slice, bytes.size() - at);
                    counted_lines += set.escape_lines(bytes.data() + at, length, counted);
                }
                EXPECT_EQ(counted_lines, expected) << set.name << ", round " << round << ", slice " << slice;
            }
        }
    }
}

// Each instruction set's feed lister against a byte-by-byte look: feeds at a window's first and
// last byte, windows full of them (more than the four written without a branch), stretches of
// every length up to the most a call takes, and feeds just past the stretch's end, which it may
// read but must not list.
TEST(FeedLists, EveryVectorListerListsTheFeedsInOrder) {
    std::mt19937 random(37);
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = random() % (feed_list_span + 1);
        const unsigned density = 1 + random() % 8;  // 1: every byte a feed
        std::string bytes(length + 64, 'x');        // the 63 bytes past the end a lister may read
        for (char& byte : bytes) byte = random() % density == 0 ? '\n' : 'y';
        std::vector<std::uint32_t> expected;
        for (std::size_t at = 0; at < length; ++at) {
            if (bytes[at] == '\n') expected.push_back(static_cast<std::uint32_t>(at));
        }
        for (const vector_kernels& set : runnable_kernels()) {
            if (set.feed_lister == nullptr || set.finder == nullptr) continue;
            std::vector<std::uint32_t> feeds(feed_list_room);
            const int count = set.feed_lister(bytes.data(), bytes.data() + length, feeds.data());
            feeds.resize(static_cast<std::size_t>(count));
            EXPECT_EQ(feeds, expected) << set.name << ", round " << round << ", " << length << " bytes";
        }
    }
}

// Whether a capture's lines may end in a carriage return alone is judged on what the scan reads,
// the same for every finder, slice and chunking.
TEST(LineEnds, CarriageReturnsWithoutALineFeedAreNoted) {
    struct line_end_case {
        const char* fault;
        std::string capture;
        bool alone;
    };
    const line_end_case cases[] = {
        {"carriage returns alone", "You swing at the orc\rYou slash the orc for 3 damage!\r", true},
        {"CR LF line ends", "You swing at the orc\r\nYou slash the orc for 3 damage!\r\n", false},
        {"a line feed far on", "You swing at the orc\r" + std::string(200, 'x') + "\n", false},
        {"a line feed only after a byte 26", "You swing at the orc\r\x1a\n", true},
        {"no line end at all", "You swing at the orc", false},
    };
    for (const line_end_case& c : cases) {
        for (scan_finder finder : every_finder) {
            for (std::size_t slice : {capture_block_size, std::size_t{7}}) {
                EXPECT_EQ(carriage_returns_alone(scan(c.capture, sword, {"orc"}, finder, slice).lines), c.alone)
                    << c.fault << " (finder " << static_cast<int>(finder) << ", slice " << slice << ")";
            }
        }
        for (const cut_case& cut : cuts) {
            EXPECT_EQ(carriage_returns_alone(
                          scan_parallel(c.capture, sword, {"orc"}, cut.workers, cut.chunk, cut.block).lines),
                      c.alone)
                << c.fault << ": " << cut.workers << " threads, chunks of " << cut.chunk;
        }
    }
}

const std::unique_ptr<monster_list> no_names = std::make_unique<monster_list>();

TEST(SecondLook, FindsTextsWithinWhatTheRunMayStillRead) {
    std::string bytes(1 << 20, 'x');
    bytes += "you critically smash the orc\nYou lunge at the orc\n";
    capture_file file(bytes);
    struct look_case {
        std::uint64_t bytes_left;
        bool found;
    };
    for (const look_case& c : {look_case{512 << 10, false}, look_case{2 << 20, true}}) {
        text_search search;
        search.bytes_left = c.bytes_left;
        search.wanted[crit] = search.wanted[missed_backstab] = true;
        platform::file_handle handle;
        ASSERT_EQ(platform::open_for_reading(file.path.c_str(), handle), platform::open_status::found);
        EXPECT_TRUE(search_texts(handle, *storage, sword, *no_names, search, "c.log"));
        platform::close_file(handle);
        EXPECT_EQ(search.other_case[crit], c.found) << c.bytes_left;
        EXPECT_EQ(search.as_typed[missed_backstab], c.found) << c.bytes_left;
        EXPECT_FALSE(search.as_typed[crit]);
        if (!c.found) {
            EXPECT_EQ(search.bytes_left, 0u) << "the budget is spent";
        }
    }
}

// A text that stands only after the first byte 26 is not part of the data: it is found apart, with
// the file's name, also where the byte 26 stands in the blocks' overlap.
TEST(SecondLook, TellsTextsOnlyAfterAByte26Apart) {
    struct data_end_case {
        const char* fault;
        std::size_t at;  // where the byte 26 stands
    };
    for (const data_end_case& c :
         {data_end_case{"in the first block", 100}, data_end_case{"in the blocks' overlap", capture_block_size - 20},
          data_end_case{"in a later block", capture_block_size + 500}}) {
        std::string bytes(c.at, 'x');
        bytes += "You swing at the orc\n";  // the miss text before the byte 26
        bytes.insert(c.at - 30, "You swing at\n");
        bytes[c.at] = '\x1a';
        bytes += "You lunge at the orc\nyou slash the orc\n";
        capture_file file(bytes);
        text_search search;
        search.wanted[miss] = search.wanted[hit] = search.wanted[missed_backstab] = true;
        platform::file_handle handle;
        ASSERT_EQ(platform::open_for_reading(file.path.c_str(), handle), platform::open_status::found);
        EXPECT_TRUE(search_texts(handle, *storage, sword, *no_names, search, "c.log"));
        platform::close_file(handle);
        EXPECT_TRUE(search.as_typed[miss]) << c.fault;
        EXPECT_FALSE(search.as_typed[missed_backstab]) << c.fault;
        EXPECT_TRUE(search.after_data_end[missed_backstab]) << c.fault;
        EXPECT_STREQ(search.after_data_end_file[missed_backstab].data(), "c.log") << c.fault;
        EXPECT_FALSE(search.other_case[hit]) << c.fault << ": a letter case after the byte 26 is no hint";
    }
}

// Listed names are looked for as typed and in any letter case, before the data's end only.
TEST(SecondLook, FindsNamesAsTypedOrInAnotherCase) {
    auto list = std::make_unique<monster_list>();
    set_names(*list, {"Vicar", "orc", "rat", "Bat", "cat"});
    capture_file file("You hit the vicar\nthe orc\nA BAT\n\x1a the cat\n");
    text_search search;
    search.names_wanted = 0b11011;  // the rat is not wanted
    platform::file_handle handle;
    ASSERT_EQ(platform::open_for_reading(file.path.c_str(), handle), platform::open_status::found);
    EXPECT_TRUE(search_texts(handle, *storage, sword, *list, search, "c.log"));
    platform::close_file(handle);
    EXPECT_EQ(search.names_as_typed, 0b00010u);
    EXPECT_EQ(search.names_other_case, 0b01001u);
}

// A found line starts after the line feed before it, also when that feed is the range's first
// byte: its line's text must not begin with the feed (a pattern's {monster} at the line's start
// would take it in).
TEST(LineFinder, LineAfterAnEmptyFirstLineStartsAfterItsFeed) {
    finder_texts texts;
    pad_text(texts.text[0], "L");
    pad_text(texts.marker, " damage");  // as every scan has it: a found line is classified
    texts.count = 1;
    auto names = std::make_unique<finder_names>();
    std::vector<char> block(512 + finder_overread, 0);
    const std::string long_line = std::string(200, 'y') + "CRITICAL";  // bounded by the group's bits
    struct range_case {
        std::string range;
        std::string line;
    };
    for (const range_case& c :
         {range_case{"\nCRITICAL\n", "CRITICAL"}, range_case{"\n\nCRITICAL\n", "CRITICAL"},
          range_case{"x\nCRITICAL\n", "CRITICAL"}, range_case{"\n" + long_line + "\n", long_line}}) {
        std::memcpy(block.data(), c.range.data(), c.range.size());
        std::array<found_line, found_batch> lines{};
        for (line_finder finder : runnable_finders()) {
            if (finder == nullptr) continue;
            int found = 0;
            bool escapes = false;
            finder(texts, *names, block.data(), block.data() + c.range.size(), 253, lines.data(), found, escapes);
            ASSERT_EQ(found, 1);
            EXPECT_EQ(std::string(lines[0].begin, lines[0].length), c.line) << c.range.size();
        }
    }
}

// A line many windows long, whose text stands at its start: its line feed, a later text and an
// odd byte at the borders of windows and of groups of windows (2 KB), which the finder sees
// groups after the text, in windows it looks at with its quick test for long lines.
TEST(LineFinder, LongLineEndsLaterTextsAndOddBytesAtWindowAndGroupBorders) {
    finder_texts texts;
    pad_text(texts.text[0], "LUNGE");
    pad_text(texts.marker, " damage");
    texts.count = 1;
    auto names = std::make_unique<finder_names>();
    struct border_case {
        const char* fault;
        std::size_t length;  // of the line, before its line feed
        std::size_t odd;     // where a zero byte stands; 0: none
        std::size_t later;   // where a later text stands; 0: none
    };
    const border_case cases[] = {
        {"a zero byte at a group's first place is missed", 5000, 2048, 0},
        {"a zero byte at the third group's first place is missed", 5000, 4096, 0},
        {"a zero byte at a group's last place is missed", 5000, 2047, 0},
        {"a zero byte at a window's last place is missed", 5000, 2048 + 64 * 7 + 63, 0},
        {"a later text at a group's first place is missed", 5000, 0, 2048},
        {"a later text at the third group's first place is missed", 5000, 0, 4096},
        {"a later text in a window's last places is missed", 5000, 0, 2048 + 64 * 9 + 60},
        {"a line feed at a window's first place is missed", 2048 + 64 * 5, 0, 0},
        {"a line feed at a group's first place is missed", 4096, 0, 0},
        {"a line feed at a window's last place is missed", 2048 + 64 * 5 + 63, 0, 0},
    };
    for (const border_case& c : cases) {
        std::string line(c.length, 'y');
        line.replace(3, 5, "LUNGE");
        if (c.odd != 0) line[c.odd] = '\0';
        if (c.later != 0) line.replace(c.later, 5, "LUNGE");
        const std::string range = line + "\nLUNGE\n";
        std::vector<char> block(range.size() + finder_overread, 0);
        std::memcpy(block.data(), range.data(), range.size());
        for (line_finder finder : runnable_finders()) {
            if (finder == nullptr) continue;
            std::array<found_line, found_batch> lines{};
            int found = 0;
            bool escapes = false;
            finder(texts, *names, block.data(), block.data() + range.size(), 253, lines.data(), found, escapes);
            ASSERT_EQ(found, 2) << c.fault;
            EXPECT_EQ(lines[0].begin, block.data()) << c.fault;
            EXPECT_EQ(lines[0].end, block.data() + c.length) << c.fault;
            EXPECT_EQ(lines[0].first_text, 3u) << c.fault;
            EXPECT_EQ(lines[0].clean, c.odd == 0) << c.fault;
            if (c.odd == 0) {
                EXPECT_EQ(lines[0].later_stop, c.later != 0 ? c.later : no_later_stop) << c.fault;
            }
            EXPECT_EQ(lines[1].begin, block.data() + c.length + 1) << c.fault;
        }
    }
}

// Nearly every line the name search looks at holds an action text and the damage marker, so a
// name bucket whose first-byte tables take a place of one of those makes a false candidate in
// nearly every line. With fifty names (which fill every bucket) none may: the whole bytes looked
// up where the processor has byte tables, and the nibbles elsewhere.
TEST(NameBuckets, TakeNoPlaceOfTheActionTextsOrTheDamageMarker) {
    const std::vector<std::string> names = {
        "dark avenger", "avenger", "orc chieftain", "orc",       "goblin",    "cave bear",  "bear",    "giant rat",
        "rat",          "troll",   "kobold",        "skeleton",  "zombie",    "ghoul",      "wraith",  "dragon whelp",
        "dragon",       "bandit",  "thief",         "wolf",      "lich",      "wyvern",     "harpy",   "basilisk",
        "minotaur",     "centaur", "gargoyle",      "golem",     "imp",       "banshee",    "spectre", "ogre",
        "ettin",        "hydra",   "kraken",        "manticore", "chimera",   "griffin",    "sphinx",  "naga",
        "yeti",         "gnoll",   "hobgoblin",     "bugbear",   "lizardman", "cockatrice", "wight",   "mummy",
        "vampire",      "werewolf"};
    const std::vector<std::string> texts = {"You swing at", "You slash",    "You critically slash",
                                            "You surprise", "You lunge at", std::string(damage_marker)};
    finder_texts prepared;
    for (std::size_t slot = 0; slot < 5; ++slot) pad_text(prepared.text[slot], texts[slot]);
    prepared.count = 5;
    pad_text(prepared.marker, damage_marker);
    auto owned = std::make_unique<monster_list>();  // larger than a Windows thread's stack
    monster_list& list = *owned;
    set_names(list, names);
    auto finder = std::make_unique<finder_names>();
    prepare_names(*finder, list, prepared);
    const name_buckets& buckets = finder->buckets;
    for (int bucket = 0; bucket < bucket_count; ++bucket) {
        if (bucket == text_bucket) continue;
        const auto half = static_cast<std::size_t>(bucket / 8);
        const auto bit = 1U << (bucket % 8);
        for (const std::string& text : texts) {
            for (std::size_t at = 0; at + fingerprint_bytes <= text.size(); ++at) {
                bool by_bytes = true;
                bool by_nibbles = true;
                for (std::size_t place = 0; place < fingerprint_bytes; ++place) {
                    const auto byte = static_cast<unsigned char>(text[at + place]);
                    by_bytes = by_bytes && (buckets.classes[half][place][byte & 127U] & bit) != 0;
                    by_nibbles = by_nibbles && (buckets.low[half][place][byte & 15U] & bit) != 0 &&
                                 (buckets.high[half][place][byte >> 4U] & bit) != 0;
                }
                EXPECT_FALSE(by_bytes) << "bucket " << bucket << " takes '" << text.substr(at, 3) << "'";
                EXPECT_FALSE(by_nibbles) << "bucket " << bucket << " takes '" << text.substr(at, 3) << "' by nibbles";
            }
        }
    }
}

// A line finder is only ever handed ranges that end with a line feed; one that does not must
// stop the program rather than let the line end search read past the range.
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(LineFinder, RangeWithoutALastLineFeedStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    finder_texts texts;
    pad_text(texts.text[0], "You swing");
    texts.count = 1;
    auto names = std::make_unique<finder_names>();
    std::vector<char> block(256 + finder_overread, 0);
    const std::string line = "You swing at the orc";
    std::memcpy(block.data(), line.data(), line.size());
    std::array<found_line, found_batch> lines{};
    int found = 0;
    bool escapes = false;
    bool any = false;
    for (line_finder finder : runnable_finders()) {
        if (finder == nullptr) continue;
        any = true;
        EXPECT_DEATH(finder(texts, *names, block.data(), block.data() + line.size(), 253, lines.data(), found, escapes),
                     "");
    }
    if (!any) GTEST_SKIP() << "no vector line finder on this processor";
}
#endif

}  // namespace
}  // namespace braxmore
