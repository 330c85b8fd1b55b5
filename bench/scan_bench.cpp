// Benchmark of the capture scan (not a test): generates a realistic capture log, then
// measures the scan, the plain baseline scan, `grep -c -F` with the five action texts and
// `wc -l` on the same file, each in a child process so that its peak memory is its own; then
// the tool itself on the shapes of log players have: a week of session files, colour on every
// line, lines of 2 KB, many monster names, a pattern file in place of the weapon and monster
// files, time stamps on every line, each beside `grep -F` (and ripgrep where installed).
//
//   braxmore_bench [MiB] [file] [scan-only [threads]]    default: 1024 MiB in $TMPDIR/braxmore-bench-<MiB>.log
//                                                        (scan-only-avx2, scan-only-sse2: that finder)
//   braxmore_bench MiB file shapes-only                   writes the shapes of log and leaves them
//   braxmore_bench realistic DIR [PATTERNS]               the log gen_capture.py wrote to DIR, with the
//                                                        pattern files made for it (default: in DIR)
//
// Each figure is the median of seven interleaved rounds, with the slowest and fastest beside
// it, since the speed of a shared machine drifts; peak memory is the highest seen.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/scan/scan.hpp"
#include "analysis/vector/finder.hpp"
#include "support/scan_testing.hpp"
#include "sys/linereader.hpp"
#include "sys/platform.hpp"

namespace {

using namespace braxmore;

const char* const texts[action_kinds] = {"You swing at", "You slash", "You critically slash", "You surprise",
                                         "You lunge at"};
const std::vector<std::string> monsters = {"dark avenger", "avenger",  "orc chieftain", "orc",   "goblin",
                                           "cave bear",    "bear",     "giant rat",     "rat",   "troll",
                                           "kobold",       "skeleton", "zombie",        "ghoul", "wraith",
                                           "dragon whelp", "dragon",   "bandit",        "thief", "wolf"};
const char* const adjectives[] = {"", "nasty ", "big ", "angry ", "fierce ", "small ", "sly "};
const char* const players[] = {"Thorn", "Mira", "Grak", "Elowen", "Bram"};
const char* const rooms[] = {
    "You are standing in a dark corridor. Water drips from the ceiling.",
    "Obvious exits: north, south, east.",
    "A flickering torch lights the narrow passage ahead of you.",
    "The smell of damp earth fills this small cave.",
    "Also here: a rusty dagger, a torn cloak.",
    "You notice 12 silver coins here.",
};

// The sword's messages as a pattern file, the monster's name and the damage read where they
// stand, and the longest literal part of each rule, for grep.
const char* const sword_rules =
    "miss: You swing at the {monster}!\n"
    "hit: You slash the {monster} for {damage} damage!\n"
    "crit: You critically slash the {monster} for {damage} damage!\n"
    "backstab: You surprise the {monster} and stab it for {damage} damage!\n"
    "missed-backstab: You lunge at the {monster} but it sidesteps.\n";
const char* const rule_literals[] = {"You swing at the ", "You slash the ", "You critically slash the ",
                                     "You surprise the ", " but it sidesteps."};

// Thirty more monsters, for a log in which fifty names occur.
const std::vector<std::string> more_monsters = {
    "lich",      "wyvern",     "harpy",   "basilisk", "minotaur", "centaur", "gargoyle",  "golem",
    "imp",       "banshee",    "spectre", "ogre",     "ettin",    "hydra",   "kraken",    "manticore",
    "chimera",   "griffin",    "sphinx",  "naga",     "yeti",     "gnoll",   "hobgoblin", "bugbear",
    "lizardman", "cockatrice", "wight",   "mummy",    "vampire",  "werewolf"};

// Writes a capture of about `bytes` bytes: a fifth combat lines, the rest room text, chat,
// prompts and other players' fights, with the monsters of `names`; CR LF line ends.
void generate(const std::string& path, std::uint64_t bytes, const std::vector<std::string>& names = monsters) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    std::mt19937 random(42);
    std::uint64_t written = 0;
    char line[512];
    while (written < bytes) {
        const std::string& monster = names[random() % names.size()];
        const char* adjective = adjectives[random() % 7];
        int damage = static_cast<int>(random() % 60) + 1;
        int length = 0;
        switch (random() % 20) {
            case 0:
            case 1:
            case 2:
            case 3: {  // combat of the player
                int kind = static_cast<int>(random() % 10);
                if (kind < 3)
                    length = std::snprintf(line, sizeof line, "You swing at the %s%s!", adjective, monster.c_str());
                else if (kind < 7)
                    length = std::snprintf(line, sizeof line, "You slash the %s%s for %d damage!", adjective,
                                           monster.c_str(), damage);
                else if (kind < 8)
                    length = std::snprintf(line, sizeof line, "You critically slash the %s%s for %d damage!", adjective,
                                           monster.c_str(), damage * 3);
                else if (kind < 9)
                    length = std::snprintf(line, sizeof line, "You surprise the %s%s and stab it for %d damage!",
                                           adjective, monster.c_str(), damage * 4);
                else
                    length = std::snprintf(line, sizeof line, "You lunge at the %s%s but it sidesteps.", adjective,
                                           monster.c_str());
                break;
            }
            case 4:
            case 5:
                length = std::snprintf(line, sizeof line, "The %s%s hits you for %d damage!", adjective,
                                       monster.c_str(), damage);
                break;
            case 6:
            case 7:
                length = std::snprintf(line, sizeof line, "%s slashes the %s%s for %d damage!", players[random() % 5],
                                       adjective, monster.c_str(), damage);
                break;
            case 8:
            case 9:
            case 10: length = std::snprintf(line, sizeof line, "[HP=%d/MA=%d]:", 20 + damage, damage % 13); break;
            case 11:
            case 12:
                length =
                    std::snprintf(line, sizeof line, "Gossip from %s: anyone seen a %s around here? I need %d more.",
                                  players[random() % 5], monster.c_str(), damage);
                break;
            case 13:
                length = std::snprintf(line, sizeof line, "%s tells you: nice fight, that %s was tough",
                                       players[random() % 5], monster.c_str());
                break;
            default: length = std::snprintf(line, sizeof line, "%s", rooms[random() % 6]); break;
        }
        line[length++] = '\r';
        line[length++] = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(length), file);
        written += static_cast<std::uint64_t>(length);
    }
    std::fclose(file);
}

action_table sword_actions() {
    action_table actions;
    for (int kind = 0; kind < action_kinds; ++kind) {
        std::strcpy(actions.action_string[static_cast<std::size_t>(kind)].data(), texts[kind]);
        actions.present[static_cast<std::size_t>(kind)] = true;
    }
    return actions;
}

void load_monsters(monster_list& list) {
    list.monster_count = static_cast<std::int16_t>(monsters.size());
    for (std::size_t index = 0; index < monsters.size(); ++index) {
        std::strcpy(list.monsters[index].monster_name.data(), monsters[index].c_str());
    }
    reset_records(list);
}

enum class which { fast, portable, baseline, sse2, avx2 };

// Rounds of measurements.
constexpr int rounds = 7;

// Runs one scan in this (child) process; the tallies are printed as a checksum.
void scan_once(const std::string& path, which mode, bool checksum = true, int jobs = 1) {
    auto storage = std::make_unique<capture_storage>();
    auto source = std::make_unique<byte_source>();
    line_buffer buffer{};
    action_table actions = sword_actions();
    monster_list list;
    line_tally lines;
    start_totals(list, lines);
    load_monsters(list);
    platform::file_handle file;
    if (platform::open_for_reading(path.c_str(), file) != platform::open_status::found) std::exit(1);
    if (mode == which::baseline) {
        attach_source(*source, file);
        scan_capture_baseline(*source, buffer, actions, list, lines);
    } else {
        scan_finder finder = mode == which::fast   ? scan_finder::automatic
                             : mode == which::sse2 ? scan_finder::narrow
                             : mode == which::avx2 ? scan_finder::wide
                                                   : scan_finder::per_line;
        scan_options options;
        options.finder = finder;
        options.jobs = mode == which::fast ? jobs : 1;
        scan_capture_file(file, *storage, actions, list, lines, options);
    }
    if (!checksum) return;
    const event_tally totals = totals_of(list);
    std::printf("  swings %llu hits %llu crits %llu backstabs %llu\n", static_cast<unsigned long long>(swings(totals)),
                static_cast<unsigned long long>(totals.hits.count), static_cast<unsigned long long>(totals.crits.count),
                static_cast<unsigned long long>(totals.backstabs.count));
    std::fflush(stdout);
}

struct measurement {
    double seconds;
    long peak_kib;
};

// Runs `work` (a scan, or a command through exec) in a child; returns wall time and peak memory.
template <typename Work>
measurement in_child(Work work) {
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss};
}

// A figure's rounds: the median and the spread of the speed, and the highest peak memory.
struct figures {
    std::vector<double> seconds;
    long peak_kib = 0;
    void add(const measurement& m) {
        seconds.push_back(m.seconds);
        peak_kib = std::max(peak_kib, m.peak_kib);
    }
    double median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

void report(const std::string& what, const figures& f, double megabytes) {
    const double slowest = *std::max_element(f.seconds.begin(), f.seconds.end());
    const double fastest = *std::min_element(f.seconds.begin(), f.seconds.end());
    std::printf("%-42s %7.0f MB/s (%6.0f-%6.0f) %7.3f s  peak %6ld KiB\n", what.c_str(), megabytes / f.median(),
                megabytes / slowest, megabytes / fastest, f.median(), f.peak_kib);
}

bool installed(const char* command) {
    const std::string probe = std::string("command -v ") + command + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

std::string read_prefix(const std::string& path, std::size_t bytes) {
    std::string data(bytes, 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) std::exit(1);
    data.resize(std::fread(data.data(), 1, bytes, file));
    std::fclose(file);
    data.resize(data.rfind('\n') + 1);  // whole lines
    return data;
}

// The shapes of log the tool is measured on, made from the generated capture in `folder`.
struct shapes {
    std::string folder;
    std::string plain;                  // one file of whole lines
    std::vector<std::string> sessions;  // the same bytes as session files of 5 MB
    std::string colour;                 // the same lines, coloured at each end
    std::string long_lines;             // lines of about 2 KB, four in five with a message
    std::string fifty_names;            // a log of the same size in which fifty monster names occur
    std::string stamped;                // the same lines, each after a time stamp "[HH:MM:SS] ", a second a line
    std::string stamped_four;           // ... four lines a second, as a fight's round writes several
    double megabytes = 0;
    double stamped_megabytes = 0;
    double colour_megabytes = 0;
    double long_megabytes = 0;
};

// Stamps each line of `lines` with "[HH:MM:SS] ", the time moving on a second every
// `lines_a_second` lines.
std::string stamped_lines(const std::string& lines, int lines_a_second) {
    std::string stamped;
    stamped.reserve(lines.size() + lines.size() / 3);
    int line = 0;
    for (std::size_t at = 0; at < lines.size(); ++line) {
        const std::size_t end = lines.find('\n', at);
        const int second = line / lines_a_second;
        char text[16];
        std::snprintf(text, sizeof text, "[%02d:%02d:%02d] ", second / 3600 % 24, second / 60 % 60, second % 60);
        stamped.append(text).append(lines, at, end + 1 - at);
        at = end + 1;
    }
    return stamped;
}

shapes make_shapes(const std::string& capture, std::size_t bytes) {
    shapes made;
    char folder[] = "/tmp/braxmore-bench-shapes-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::exit(1);
    made.folder = folder;
    const std::string lines = read_prefix(capture, bytes);
    made.megabytes = static_cast<double>(lines.size()) / 1e6;
    made.plain = made.folder + "/plain.log";
    write_file(made.plain, lines);
    std::string colour;
    std::string long_lines;
    std::string session;
    std::string joined;
    int joined_lines = 0;
    bool message = false;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        const std::string_view line(lines.data() + at, end - at - 1);  // without its CR LF
        session.append(line).append("\r\n");
        if (session.size() >= 5000000) {
            made.sessions.push_back(made.folder + "/session-" + std::to_string(made.sessions.size()) + ".log");
            write_file(made.sessions.back(), session);
            session.clear();
        }
        colour.append("\x1b[1;3").append(1, static_cast<char>('1' + joined_lines % 7)).append("m");
        colour.append(line).append("\x1b[0m\r\n");
        // Long lines: a line's texts joined up to 2 KB; four in five keep one player's attack.
        const bool attack = line.rfind("You ", 0) == 0;
        if (!attack || (!message && joined_lines % 5 != 4)) {
            message = message || attack;
            joined.append(line).append(" ");
        }
        if (joined.size() >= 2000) {
            long_lines.append(joined).append("\r\n");
            joined.clear();
            message = false;
        }
        ++joined_lines;
        at = end + 1;
    }
    made.colour = made.folder + "/colour.log";
    write_file(made.colour, colour);
    made.colour_megabytes = static_cast<double>(colour.size()) / 1e6;
    const std::string stamped = stamped_lines(lines, 1);
    made.stamped = made.folder + "/stamped.log";
    write_file(made.stamped, stamped);
    made.stamped_four = made.folder + "/stamped-four.log";
    write_file(made.stamped_four, stamped_lines(lines, 4));
    made.stamped_megabytes = static_cast<double>(stamped.size()) / 1e6;
    made.long_lines = made.folder + "/long.log";
    write_file(made.long_lines, long_lines);
    made.long_megabytes = static_cast<double>(long_lines.size()) / 1e6;
    std::string weapon;
    for (const char* text : texts) weapon.append(text).append("\r\n");
    write_file(made.folder + "/SWORD.CFG", weapon);
    std::string one_name = "orc\r\n";
    std::string twenty;
    for (const std::string& name : monsters) twenty.append(name).append("\r\n");
    std::string fifty = twenty;
    for (const std::string& name : more_monsters) fifty.append(name).append("\r\n");
    write_file(made.folder + "/SWORD.pat", sword_rules);
    write_file(made.folder + "/SWORD-TIME.pat", std::string("time: [%H:%M:%S] \n") + sword_rules);
    write_file(made.folder + "/ONE.DAT", one_name);
    write_file(made.folder + "/TWENTY.DAT", twenty);
    write_file(made.folder + "/FIFTY.DAT", fifty);
    // A log of the same kind in which all fifty names occur, for the cost of the name search.
    std::vector<std::string> all_fifty = monsters;
    all_fifty.insert(all_fifty.end(), more_monsters.begin(), more_monsters.end());
    made.fifty_names = made.folder + "/fifty-names.log";
    generate(made.fifty_names, bytes, all_fifty);
    return made;
}

// The tool with the pattern file of the sword, whose rows the scan names: `options`, the captures;
// `rules` names another pattern file of the shapes' folder.
std::vector<std::string> pattern_tool(const shapes& made, const std::vector<std::string>& options,
                                      const std::vector<std::string>& captures, const char* rules = "SWORD.pat") {
    std::vector<std::string> command = {BRAXMORE_BINARY};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(made.folder + "/" + rules);
    command.insert(command.end(), captures.begin(), captures.end());
    return command;
}

// The tool itself, as a user runs it: `options`, the shapes' weapon file, a monster file, the captures.
std::vector<std::string> tool(const shapes& made, const char* monsters_file, const std::vector<std::string>& options,
                              const std::vector<std::string>& captures) {
    std::vector<std::string> command = {BRAXMORE_BINARY};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(made.folder + "/SWORD.CFG");
    command.push_back(made.folder + "/" + monsters_file);
    command.insert(command.end(), captures.begin(), captures.end());
    return command;
}

std::vector<std::string> searcher(const char* program, std::vector<std::string> options,
                                  const std::vector<std::string>& files) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), options.begin(), options.end());
    for (const char* text : texts) {
        command.push_back("-e");
        command.push_back(text);
    }
    command.insert(command.end(), files.begin(), files.end());
    return command;
}

void run_command(const std::vector<std::string>& arguments) {
    // Not /dev/null: grep notices that and stops at the first match.
    char sink[] = "/tmp/braxmore-bench-output-XXXXXX";
    int output = mkstemp(sink);
    unlink(sink);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);  // the tool's warnings too
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("LC_ALL", "C", 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

// The lines of a text file without their CR LF or LF.
std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = read_prefix(path, 1 << 20);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The figures on the realistic log: `folder` holds what gen_capture.py writes (CAPTURE.TXT,
// SWORD.CFG, ORCS.DAT), `patterns` the pattern files made for it (five.pat, twelve.pat,
// twelve.ere). The tool as a user runs it, beside grep and ripgrep with the same texts, and the
// time stamps' cost on its first 256 MB stamped every line.
int measure_realistic(const std::string& folder, const std::string& patterns) {
    const std::string capture = folder + "/CAPTURE.TXT";
    struct stat info {};
    if (stat(capture.c_str(), &info) != 0) {
        std::fprintf(stderr, "no %s: run gen_capture.py --out %s first\n", capture.c_str(), folder.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(info.st_size) / 1e6;
    char made[] = "/tmp/braxmore-bench-realistic-XXXXXX";
    if (mkdtemp(made) == nullptr) return 1;
    const std::string scratch = made;
    double stamped_megabytes = 0;
    {  // freed before the rounds: a child's peak memory counts what it shares with this process
        const std::string lines =
            read_prefix(capture, std::min<std::size_t>(static_cast<std::size_t>(info.st_size), 256 << 20));
        const std::string stamped = stamped_lines(lines, 1);
        stamped_megabytes = static_cast<double>(stamped.size()) / 1e6;
        write_file(scratch + "/stamped.log", stamped);
        write_file(scratch + "/stamped-four.log", stamped_lines(lines, 4));  // as long: the same stamps' width
    }
    const std::string five = read_prefix(patterns + "/five.pat", 1 << 20);
    write_file(scratch + "/five-time.pat", "time: [%H:%M:%S] \n" + five);
    const std::vector<std::string> texts = lines_of(folder + "/SWORD.CFG");
    std::string expression = read_prefix(patterns + "/twelve.ere", 1 << 20);
    while (!expression.empty() && (expression.back() == '\n' || expression.back() == '\r')) expression.pop_back();
    const std::string cores = "--jobs=" + std::to_string(platform::available_cores());
    const auto tool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), BRAXMORE_BINARY);
        return arguments;
    };
    const auto fixed = [&](std::vector<std::string> command) {
        for (const std::string& text : texts) command.insert(command.end(), {"-e", text});
        command.push_back(capture);
        return command;
    };
    struct entry {
        std::string what;
        std::vector<std::string> command;
        double megabytes;
        figures measured{};
    };
    std::vector<entry> entries = {
        {"tool, 1 thread, weapon file", tool({"--jobs=1", folder + "/SWORD.CFG", folder + "/ORCS.DAT", capture}),
         megabytes},
        {"tool, all cores, weapon file", tool({cores, folder + "/SWORD.CFG", folder + "/ORCS.DAT", capture}),
         megabytes},
        {"LC_ALL=C grep -c -F (the five texts)", fixed({"grep", "-c", "-F"}), megabytes},
        {"tool, 1 thread, five.pat", tool({"--jobs=1", patterns + "/five.pat", capture}), megabytes},
        {"tool, all cores, five.pat", tool({cores, patterns + "/five.pat", capture}), megabytes},
        {"tool, 1 thread, twelve.pat", tool({"--jobs=1", patterns + "/twelve.pat", capture}), megabytes},
        {"LC_ALL=C grep -c -E (twelve.ere)", {"grep", "-c", "-E", "-e", expression, capture}, megabytes},
        {"tool, 1 thread, five.pat, stamped a second a line",
         tool({"--jobs=1", patterns + "/five.pat", scratch + "/stamped.log"}), stamped_megabytes},
        {"tool, 1 thread, five.pat with time:, a second a line",
         tool({"--jobs=1", scratch + "/five-time.pat", scratch + "/stamped.log"}), stamped_megabytes},
        {"tool, 1 thread, five.pat, stamped four lines a second",
         tool({"--jobs=1", patterns + "/five.pat", scratch + "/stamped-four.log"}), stamped_megabytes},
        {"tool, 1 thread, five.pat with time:, four lines a second",
         tool({"--jobs=1", scratch + "/five-time.pat", scratch + "/stamped-four.log"}), stamped_megabytes},
    };
    if (installed("rg")) {
        entries.push_back({"rg -c -F -j1 (the five texts)", fixed({"rg", "-c", "-F", "-j1"}), megabytes});
        entries.push_back({"rg -c -j1 (twelve.ere)", {"rg", "-c", "-j1", "-e", expression, capture}, megabytes});
    }
    in_child([&] { run_command({"cat", capture}); });  // into the page cache
    for (int round = 0; round < rounds; ++round) {
        for (entry& each : entries) each.measured.add(in_child([&each] { run_command(each.command); }));
    }
    std::printf("%s: %.0f MB; median of %d interleaved rounds (slowest-fastest):\n", capture.c_str(), megabytes,
                rounds);
    for (const entry& each : entries) report(each.what, each.measured, each.megabytes);
    std::filesystem::remove_all(scratch);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "realistic") == 0)
        return measure_realistic(argv[2], argc > 3 ? argv[3] : argv[2]);
    std::uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const char* folder = std::getenv("TMPDIR");
    std::string path = argc > 2 ? argv[2]
                                : std::string(folder != nullptr && folder[0] ? folder : "/tmp") + "/braxmore-bench-" +
                                      std::to_string(mebibytes) + ".log";
    if (access(path.c_str(), R_OK) != 0) {
        std::printf("generating %s (%llu MiB)\n", path.c_str(), static_cast<unsigned long long>(mebibytes));
        generate(path, mebibytes << 20);
    }
    struct stat info {};
    stat(path.c_str(), &info);
    double megabytes = static_cast<double>(info.st_size) / 1e6;
    std::printf("capture %s: %.0f MB\n", path.c_str(), megabytes);
    std::printf("vector search: %.*s\n", static_cast<int>(braxmore::chosen_kernels().name.size()),
                braxmore::chosen_kernels().name.data());

    if (argc > 3 && std::strcmp(argv[3], "shapes-only") == 0) {  // for side-by-side timing by hand
        const shapes made = make_shapes(path, std::min<std::size_t>(static_cast<std::size_t>(info.st_size), 256 << 20));
        std::printf("shapes of log left in %s\n", made.folder.c_str());
        return 0;
    }
    if (argc > 3) {  // for profilers: one scan in this process
        int jobs = argc > 4 ? std::atoi(argv[4]) : 1;
        const which mode = std::strcmp(argv[3], "scan-only-sse2") == 0   ? which::sse2
                           : std::strcmp(argv[3], "scan-only-avx2") == 0 ? which::avx2
                                                                         : which::fast;
        scan_once(path, mode, true, jobs);
        return 0;
    }
    // A first pass brings the file into the page cache, so every figure reads from memory.
    in_child([&] { run_command({"cat", path}); });

    std::vector<std::string> grep = {"grep", "-c", "-F"};
    for (const char* text : texts) {
        grep.push_back("-e");
        grep.push_back(text);
    }
    grep.push_back(path);
    int round = 0;
    struct entry {
        std::string what;
        std::function<void()> work;
        figures measured;
        double megabytes = 0;  // 0: the capture's
    };
    std::vector<entry> entries = {
        {"scan, 1 thread (fastest finder)", [&] { scan_once(path, which::fast, round == 0, 1); }, {}},
        {"scan (32-byte finder: AVX2)", [&] { scan_once(path, which::avx2, round == 0); }, {}},
        {"scan (16-byte finder: SSE2, NEON)", [&] { scan_once(path, which::sse2, round == 0); }, {}},
        {"scan (portable, per line)", [&] { scan_once(path, which::portable, round == 0); }, {}},
        {"baseline (line by line)", [&] { scan_once(path, which::baseline, round == 0); }, {}},
        {"LC_ALL=C grep -c -F (5 texts)", [&] { run_command(grep); }, {}},
        {"wc -l",
         [&] {
             run_command({"wc", "-l", path});
         },
         {}},
    };
    // The parallel scan: every power of two below the cores this process may use, then all of them.
    const int cores = platform::available_cores();
    std::vector<std::string> thread_labels;
    for (int threads = 2; threads < cores; threads *= 2)
        thread_labels.push_back("scan, " + std::to_string(threads) + " threads");
    thread_labels.push_back("scan, all " + std::to_string(cores) + " cores");
    for (std::size_t index = 0; index < thread_labels.size(); ++index) {
        int threads = index + 1 == thread_labels.size() ? cores : 2 << index;
        if (threads <= 1) continue;
        entries.insert(
            entries.begin() + static_cast<std::ptrdiff_t>(index) + 1,
            entry{thread_labels[index], [&, threads] { scan_once(path, which::fast, round == 0, threads); }, {}});
    }
    // The shapes of log, on at most 256 MB of the capture, through the tool as a user runs it.
    const shapes made = make_shapes(path, std::min<std::size_t>(static_cast<std::size_t>(info.st_size), 256 << 20));
    const bool ripgrep = installed("rg");
    const auto add = [&](std::string what, std::vector<std::string> command, double megabytes) {
        entries.push_back(entry{std::move(what), [command] { run_command(command); }, {}, megabytes});
    };
    const std::string jobs_all = "--jobs=" + std::to_string(cores);
    add("tool, one file, all cores", tool(made, "TWENTY.DAT", {jobs_all}, {made.plain}), made.megabytes);
    add("tool, " + std::to_string(made.sessions.size()) + " session files, all cores",
        tool(made, "TWENTY.DAT", {jobs_all}, made.sessions), made.megabytes);
    add("grep -c -F, the session files", searcher("grep", {"-c", "-F"}, made.sessions), made.megabytes);
    if (ripgrep) add("rg -c -F, the session files", searcher("rg", {"-c", "-F"}, made.sessions), made.megabytes);
    // Each shape beside the searchers looking for the five texts in the same file (ripgrep
    // searches a single file on one thread).
    const auto add_searchers = [&](const std::string& shape, const std::string& file, double megabytes) {
        add("grep -c -F, " + shape, searcher("grep", {"-c", "-F"}, {file}), megabytes);
        if (ripgrep) add("rg -c -F, " + shape, searcher("rg", {"-c", "-F"}, {file}), megabytes);
    };
    add("tool, 1 thread, plain", tool(made, "TWENTY.DAT", {"--jobs=1"}, {made.plain}), made.megabytes);
    if (ripgrep) add("rg -c -F, plain", searcher("rg", {"-c", "-F"}, {made.plain}), made.megabytes);
    add("tool, 1 thread, colour, --strip-ansi", tool(made, "TWENTY.DAT", {"--jobs=1", "--strip-ansi"}, {made.colour}),
        made.colour_megabytes);
    add_searchers("colour", made.colour, made.colour_megabytes);
    add("tool, 1 thread, 2 KB lines", tool(made, "TWENTY.DAT", {"--jobs=1"}, {made.long_lines}), made.long_megabytes);
    add_searchers("2 KB lines", made.long_lines, made.long_megabytes);
    add("tool, 1 thread, pattern file (5 rules)", pattern_tool(made, {"--jobs=1"}, {made.plain}), made.megabytes);
    add("tool, all cores, pattern file (5 rules)", pattern_tool(made, {jobs_all}, {made.plain}), made.megabytes);
    // Time stamps on every line: the same rules with and without a time layout (which splits the
    // log into fights and reads every line's stamp), a second a line and four lines a second.
    for (const auto& [what, file] :
         {std::pair{"a second a line", made.stamped}, {"four lines a second", made.stamped_four}}) {
        add(std::string("tool, 1 thread, pattern file, stamped ") + what, pattern_tool(made, {"--jobs=1"}, {file}),
            made.stamped_megabytes);
        add(std::string("tool, 1 thread, pattern file with time:, stamped ") + what,
            pattern_tool(made, {"--jobs=1"}, {file}, "SWORD-TIME.pat"), made.stamped_megabytes);
    }
    std::vector<std::string> literal_grep = {"grep", "-c", "-F"};
    for (const char* literal : rule_literals) {
        literal_grep.push_back("-e");
        literal_grep.push_back(literal);
    }
    literal_grep.push_back(made.plain);
    add("grep -c -F, the rules' longest literals", literal_grep, made.megabytes);
    for (const char* names : {"ONE.DAT", "TWENTY.DAT", "FIFTY.DAT"}) {
        const std::string count = names[0] == 'O' ? "1 name" : names[0] == 'T' ? "20 names" : "50 names";
        add("tool, 1 thread, " + count + " (50 in the log)", tool(made, names, {"--jobs=1"}, {made.fifty_names}),
            made.megabytes);
    }
    add_searchers("the 50-name log", made.fifty_names, made.megabytes);
    // The machine's speed drifts, so every figure is the median of interleaved rounds.
    for (; round < rounds; ++round) {
        for (entry& each : entries) each.measured.add(in_child(each.work));
    }
    std::printf("median of %d interleaved rounds (slowest-fastest):\n", rounds);
    for (const entry& each : entries) {
        report(each.what, each.measured, each.megabytes > 0 ? each.megabytes : megabytes);
    }
    std::filesystem::remove_all(made.folder);
    return 0;
}
