#include "run/cmdline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace braxmore {
namespace {

command_line parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "braxmore");
    static std::vector<std::string> kept;
    kept = arguments;
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& argument : kept) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(kept.size()), argv.data());
}

TEST(CommandLineOptions, HelpNamesEveryOptionTheParserTakes) {
    const std::string_view help(help_text);
    for (std::string_view option : long_option_names()) {
        EXPECT_NE(help.find(option), std::string_view::npos) << option;
        std::string typed(option);
        if (typed.ends_with("=")) typed += "1";
        EXPECT_NE(std::string(parse({typed}).error.data()).rfind("unknown option", 0), 0u)
            << option << " is listed but not taken";
    }
}

TEST(CommandLineOptions, ConvertTakesAWeaponAndAMonsterFile) {
    const command_line taken = parse({"--convert", "sword", "orcs"});
    EXPECT_EQ(taken.what, command::convert);
    EXPECT_STREQ(taken.weapon_file, "sword");
    EXPECT_STREQ(taken.monster_file, "orcs");
    for (const auto& names : std::vector<std::vector<std::string>>{{"--convert"},
                                                                   {"--convert", "sword"},
                                                                   {"--convert", "sword", "orcs", "fight.log"},
                                                                   {"--convert", "--patterns=a.pat", "b", "c"}}) {
        const command_line refused = parse(names);
        EXPECT_EQ(refused.what, command::usage_error) << names.size();
        EXPECT_STREQ(refused.error.data(), "--convert takes a weapon file and a monster file");
    }
}

}  // namespace
}  // namespace braxmore
