/*
 * Feeds argument lists to the command line parser and checks the result: which command it chose,
 * how the file names were shared out, and the exact message of a refusal. Every list goes through
 * one helper, which puts the program name in front and builds an argv like the one main gets. That
 * helper keeps a single set of strings, so a result has to be looked at before the next list is
 * parsed.
 */
#include "run/cmdline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace braxmore {
namespace {

command_line parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "braxmore");
    // Static, so that pointers from the result into argv outlive this call. The next call replaces
    // the strings, and names held from an earlier result are then no longer valid.
    static std::vector<std::string> kept;
    kept = arguments;
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& argument : kept) argv.push_back(argument.data());
    // As in main, argv ends with a null pointer that the count does not include. Pointers are
    // taken only after kept has its final content, as a later change could move the strings.
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(kept.size()), argv.data());
}

TEST(CommandLineOptions, HelpNamesEveryOptionTheParserTakes) {
    const std::string_view help(help_text);
    for (std::string_view option : long_option_names()) {
        EXPECT_NE(help.find(option), std::string_view::npos) << option;
        std::string typed(option);
        // An option listed with a closing = needs a value, so 1 stands in for one. The value need
        // not suit the option.
        if (typed.ends_with("=")) typed += "1";
        // rfind with position 0 asks whether the message starts with these words. Other errors are
        // let through, since an option typed alone may well lack its file names.
        EXPECT_NE(std::string(parse({typed}).error.data()).rfind("unknown option", 0), 0u)
            << option << " is listed but not taken";
    }
}

TEST(CommandLineOptions, ConvertTakesAWeaponAndAMonsterFile) {
    const command_line taken = parse({"--convert", "sword", "orcs"});
    EXPECT_EQ(taken.what, command::convert);
    EXPECT_STREQ(taken.weapon_file, "sword");
    EXPECT_STREQ(taken.monster_file, "orcs");
    // Too few names, one too many, and a second option among the names: all get the same message.
    for (const auto& names : std::vector<std::vector<std::string>>{{"--convert"},
                                                                   {"--convert", "sword"},
                                                                   {"--convert", "sword", "orcs", "fight.log"},
                                                                   {"--convert", "--patterns=a.pat", "b", "c"}}) {
        const command_line refused = parse(names);
        EXPECT_EQ(refused.what, command::usage_error) << names.size();
        EXPECT_STREQ(refused.error.data(), "--convert takes a weapon file and a monster file");
    }
}

struct sides_case {
    const char* fault;
    std::vector<std::string> arguments;
    std::vector<std::string> side_a;
    std::vector<std::string> side_b;
};

// Takes the half-open range from up to, but not including, to, so side_b_first can end one side
// and begin the other.
std::vector<std::string> names_of(const command_line& line, int from, int to) {
    std::vector<std::string> names;
    for (int at = from; at < to; ++at) names.emplace_back(line.capture_files[at]);
    return names;
}

TEST(CommandLineOptions, VsSplitsTheCapturesOfCompareIntoTwoSides) {
    // A name ending in .pat fills the place of both setup files. In the first case w and m are the
    // setup files and the captures have indexes 0 to 2, with side_b_first at 2; in the second the
    // captures begin right after w.pat. After -- a name may start with dashes, but --vs still
    // splits.
    const sides_case cases[] = {
        {"the sides not split at --vs",
         {"--compare", "w", "m", "a.log", "b.log", "--vs", "c.log"},
         {"a.log", "b.log"},
         {"c.log"}},
        {"an option after --vs taken for a capture",
         {"--compare", "w.pat", "a.log", "--vs", "c.log", "--jobs=2"},
         {"a.log"},
         {"c.log"}},
        {"--vs after -- not splitting the sides",
         {"--compare", "--", "w.pat", "a.log", "--vs", "--x.log"},
         {"a.log"},
         {"--x.log"}},
        {"options before the names lost", {"--jobs=3", "w.pat", "--compare", "a", "--vs", "b", "c"}, {"a"}, {"b", "c"}},
    };
    for (const sides_case& c : cases) {
        const command_line line = parse(c.arguments);
        ASSERT_EQ(line.what, command::report) << c.fault << ": " << line.error.data();
        EXPECT_TRUE(line.compare) << c.fault;
        EXPECT_EQ(names_of(line, 0, line.side_b_first), c.side_a) << c.fault;
        EXPECT_EQ(names_of(line, line.side_b_first, line.capture_count), c.side_b) << c.fault;
    }
    EXPECT_EQ(parse({"--compare", "w.pat", "a", "--vs", "b", "--jobs=2"}).jobs, 2) << "an option after --vs dropped";
}

struct compare_error_case {
    std::vector<std::string> arguments;
    const char* message;
};

TEST(CommandLineOptions, CompareUsageErrors) {
    // In the case w --vs m b.log, w is no pattern file, so m is taken as the monster file although
    // it stands after --vs. Side A is then left without a capture, and the message speaks of that.
    const compare_error_case cases[] = {
        {{"--compare", "w.pat", "a.log"}, "--compare needs --vs between the captures of the two sides"},
        {{"--compare", "w.pat", "a.log", "--vs"}, "--compare needs at least one capture on each side of --vs"},
        {{"--compare", "w.pat", "--vs", "b.log"}, "--compare needs at least one capture on each side of --vs"},
        {{"--compare", "w", "--vs", "m", "b.log"}, "--compare needs at least one capture on each side of --vs"},
        {{"w.pat", "a.log", "--vs", "b.log"}, "--vs separates the two sides of --compare"},
        {{"--compare=spear,bow", "w.pat", "a.log", "--vs", "b.log"},
         "--compare=ATTACK,ATTACK compares two attacks of the same captures: no --vs"},
        {{"--compare=spear", "w.pat", "a.log"}, "--compare= takes two attack names, as --compare=ATTACK,ATTACK"},
        {{"--compare=,bow", "w.pat", "a.log"}, "--compare= takes two attack names, as --compare=ATTACK,ATTACK"},
        {{"--compare", "--follow", "w.pat", "a.log", "--vs", "b.log"}, "--follow cannot be given with --compare"},
        {{"--compare", "w.pat", "a.log", "--vs", "b.log", "--by-file"}, "--by-file cannot be given with --compare"},
        {{"--compare", "w.pat", "-", "--vs", "-"}, "'-' (standard input) can be given only once"},
    };
    for (const compare_error_case& c : cases) {
        const command_line line = parse(c.arguments);
        EXPECT_EQ(line.what, command::usage_error) << c.message;
        EXPECT_STREQ(line.error.data(), c.message);
    }
}

}  // namespace
}  // namespace braxmore
