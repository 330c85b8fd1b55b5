// Benchmark of the capture scan (not a test): generates a realistic capture log, then
// measures the scan, the plain baseline scan, `grep -c -F` with the five action texts and
// `wc -l` on the same file, each in a child process so that its peak memory is its own.
//
//   braxmore_bench [MiB] [file] [scan-only [threads]]    default: 1024 MiB in $TMPDIR/braxmore-bench-<MiB>.log
//
// Each figure is the best of three interleaved rounds; peak memory is the highest seen.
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
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/scan.hpp"
#include "analysis/scan_testing.hpp"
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

// Writes a capture of about `bytes` bytes: a fifth combat lines, the rest room text, chat,
// prompts and other players' fights; CR LF line ends.
void generate(const std::string& path, std::uint64_t bytes) {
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
        const std::string& monster = monsters[random() % monsters.size()];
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
    resetrecords(list);
}

enum class which { fast, portable, baseline, sse2 };

// Rounds of measurements.
constexpr int rounds = 3;

// Runs one scan in this (child) process; the tallies are printed as a checksum.
void scan_once(const std::string& path, which mode, bool checksum = true, int jobs = 1) {
    auto storage = std::make_unique<capture_storage>();
    auto source = std::make_unique<byte_source>();
    line_buffer buffer{};
    action_table actions = sword_actions();
    monster_list list;
    line_tally lines;
    starttotals(list, lines);
    load_monsters(list);
    platform::file_handle file;
    if (platform::open_for_reading(path.c_str(), file) != platform::open_status::found) std::exit(1);
    if (mode == which::baseline) {
        attach_source(*source, file);
        scancapture_baseline(*source, buffer, actions, list, lines);
    } else {
        scan_finder finder = mode == which::fast   ? scan_finder::automatic
                             : mode == which::sse2 ? scan_finder::narrow
                                                   : scan_finder::per_line;
        scan_options options;
        options.finder = finder;
        options.jobs = mode == which::fast ? jobs : 1;
        scancapture(file, *storage, actions, list, lines, options);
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

void report(const char* what, const measurement& m, double megabytes) {
    std::printf("%-34s %8.0f MB/s %8.2f s  peak %6ld KiB\n", what, megabytes / m.seconds, m.seconds, m.peak_kib);
}

void run_command(const std::vector<std::string>& arguments) {
    // Not /dev/null: grep notices that and stops at the first match.
    char sink[] = "/tmp/braxmore-bench-output-XXXXXX";
    int output = mkstemp(sink);
    unlink(sink);
    dup2(output, STDOUT_FILENO);
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("LC_ALL", "C", 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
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

    if (argc > 3) {  // for profilers: one scan in this process
        int jobs = argc > 4 ? std::atoi(argv[4]) : 1;
        scan_once(path, std::strcmp(argv[3], "scan-only-sse2") == 0 ? which::sse2 : which::fast, true, jobs);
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
        const char* what;
        std::function<void()> work;
        measurement best{1e30, 0};
    };
    std::vector<entry> entries = {
        {"scan, 1 thread (fastest finder)", [&] { scan_once(path, which::fast, round == 0, 1); }},
        {"scan (16-byte finder: SSE2, NEON)", [&] { scan_once(path, which::sse2, round == 0); }},
        {"scan (portable, per line)", [&] { scan_once(path, which::portable, round == 0); }},
        {"baseline (line by line)", [&] { scan_once(path, which::baseline, round == 0); }},
        {"LC_ALL=C grep -c -F (5 texts)", [&] { run_command(grep); }},
        {"wc -l",
         [&] {
             run_command({"wc", "-l", path});
         }},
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
            entry{thread_labels[index].c_str(), [&, threads] { scan_once(path, which::fast, round == 0, threads); }});
    }
    // The machine's speed drifts, so every figure is the best of interleaved rounds.
    for (; round < rounds; ++round) {
        for (entry& each : entries) {
            measurement m = in_child(each.work);
            each.best.seconds = std::min(each.best.seconds, m.seconds);
            each.best.peak_kib = std::max(each.best.peak_kib, m.peak_kib);
        }
    }
    std::printf("best of %d rounds:\n", rounds);
    for (const entry& each : entries) report(each.what, each.best, megabytes);
    return 0;
}
