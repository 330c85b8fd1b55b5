// End-to-end: --follow on a capture that a writer appends to in steps, and --by-file. The JSON
// feed after each step is the report of the file as it stands; a half-written line waits; a
// file cut short starts the counts over, a rotated one goes on in the new file; a byte 26 or
// SIGTERM ends the following with the last report and status 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
const std::string orcs_file = "orc\r\ncave bear\r\n";

// One line of the tool's output pipe, without its line feed; empty after 20 s without one.
std::string next_line(running_tool& tool) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready {
            tool.output_pipe, POLLIN, 0
        };
        if (poll(&ready, 1, 100) <= 0) continue;
        char byte = 0;
        if (read(tool.output_pipe, &byte, 1) != 1) break;
        if (byte == '\n') return line;
        line += byte;
    }
    return "";
}

// The counts of a JSON report, from "monsters" on, with its line breaks and indentation dropped.
std::string counts_of(const std::string& json) {
    std::string flat;
    for (std::size_t at = 0; at < json.size(); ++at) {
        if (json[at] != '\n') {
            flat += json[at];
            continue;
        }
        while (at + 1 < json.size() && json[at + 1] == ' ') ++at;
    }
    const std::size_t monsters = flat.rfind("\"monsters\": [");  // the whole run's, after any sessions
    return monsters == std::string::npos ? flat : flat.substr(monsters);
}

// The counts --format=json gives for `bytes` as one capture file.
std::string report_of(const std::string& bytes) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    folder.write("NOW.LOG", bytes);
    return counts_of(run_tool(folder, "", output_to::capture, {"--format=json", "sword", "orcs", "now.log"}).output);
}

void append(const temp_folder& folder, const std::string& name, const std::string& bytes) {
    FILE* file = std::fopen((folder.path + "/" + name).c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

const std::string first_part =
    "You swing at the orc\nYou smash the orc for 7 damage!\nYou critically smash the cave bear for 20 damage!\n";

TEST(Follow, JsonFeedIsTheReportOfTheFileAsItStandsAfterEachStep) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    running_tool tool = start_tool(folder, output_to::pipe,
                                   {"--follow", "--format=json", "--interval=0.05", "sword", "orcs", "live.log"});
    // The capture does not exist yet: it is waited for.
    std::string written = first_part;
    folder.write("live.log", written);
    EXPECT_EQ(counts_of(next_line(tool)), report_of(written)) << "the file as it appeared";
    // A half-written line waits for its line feed: the next line shows it complete, not before.
    append(folder, "live.log", "You smash the cave bear for 1");
    append(folder, "live.log", "5 damage!\n");
    written += "You smash the cave bear for 15 damage!\n";
    EXPECT_EQ(counts_of(next_line(tool)), report_of(written)) << "the line once complete";
    // Lines that count nothing change nothing: no line for them; the next shows the next count.
    append(folder, "live.log", "The orc growls.\n");
    append(folder, "live.log", "You swing at the orc\n");
    written += "The orc growls.\nYou swing at the orc\n";
    EXPECT_EQ(counts_of(next_line(tool)), report_of(written)) << "one line per change";
    // Cut short (the client started again): the counts start over from its beginning.
    folder.write("live.log", "You smash the orc for 3 damage!\n");
    written = "You smash the orc for 3 damage!\n";
    EXPECT_EQ(counts_of(next_line(tool)), report_of(written)) << "the counts after the file was cut short";
    // Rotated: the old file is read to its end, then the new one from its start, the counts going on.
    append(folder, "live.log", "You smash the orc for 4 damage!\n");
    std::filesystem::rename(folder.path + "/live.log", folder.path + "/live.log.1");
    folder.write("live.log", "You surprise smash the orc for 60 damage!\n");
    written += "You smash the orc for 4 damage!\nYou surprise smash the orc for 60 damage!\n";
    std::string after_rotation = counts_of(next_line(tool));
    if (after_rotation != report_of(written)) after_rotation = counts_of(next_line(tool));  // the old file's end first
    EXPECT_EQ(after_rotation, report_of(written)) << "the counts going on in the new file";
    // A byte 26 ends the data: following stops, and the tool ends by itself.
    append(folder, "live.log", "You swing at the orc\n\x1aYou swing at the orc\n");
    written += "You swing at the orc\n";
    EXPECT_TRUE(ends_within(tool, std::chrono::seconds(20))) << "following went on after a byte 26";
    run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(counts_of(result.output.substr(0, result.output.find('\n'))), report_of(written));
    EXPECT_NE(result.error_output.find("braxmore: note: 'live.log' was cut short: the counts start over\n"),
              std::string::npos)
        << result.error_output;
}

// Waits until the tool holds the capture open, so that a signal comes once it is following.
bool wait_until_open(const running_tool& tool, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(tool.pid) + "/fd", error)) {
            std::error_code link_error;
            const std::string target = std::filesystem::read_symlink(entry.path(), link_error).string();
            if (target.size() >= name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0)
                return true;
        }
        usleep(10000);
    }
    return false;
}

TEST(Follow, SigtermEndsWithTheLastReportAndStatusZero) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    for (const char* format : {"--format=table", "--format=csv"}) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("LIVE.LOG", first_part + "You smash the orc for 9 dam");  // a last line without its end
        const run_result expected = run_tool(folder, "", output_to::capture, {format, "sword", "orcs", "live.log"});
        running_tool tool = start_tool(folder, output_to::pipe, {"--follow", format, "sword", "orcs", "live.log"});
        ASSERT_TRUE(wait_until_open(tool, "/LIVE.LOG")) << format;
        EXPECT_FALSE(ends_within(tool, std::chrono::milliseconds(50))) << format << ": ended by itself";
        kill(tool.pid, SIGTERM);
        run_result result = finish(tool);
        EXPECT_EQ(result.status, 0) << format;
        EXPECT_EQ(result.signal, 0) << format;
        EXPECT_EQ(result.output, expected.output) << format << ": the report once, at the end";
        EXPECT_NE(
            result.error_output.find("braxmore: warning: the backstab text 'You surprise smash' never occurred\n"),
            std::string::npos)
            << format << ": the warnings after the following: " << result.error_output;
    }
}

// With pattern rules the event a then rule may turn waits for its next line, and the last one
// for the end of the following: the report is that of the whole file read at once.
TEST(Follow, PatternRulesGiveTheReportOfTheWholeFile) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    temp_folder folder;
    folder.write("w.pat", "hit: You slash {monster}.\nthen crit: CRITICAL\n");
    folder.write("live.log", "You slash rat.\nCRITICAL\nYou slash orc.\n");
    running_tool tool = start_tool(folder, output_to::pipe, {"--follow", "--format=csv", "w.pat", "live.log"});
    ASSERT_TRUE(wait_until_open(tool, "/live.log"));
    append(folder, "live.log", "CRITICAL\nYou slash bat.");
    const run_result expected = run_tool(folder, "", output_to::capture, {"--format=csv", "w.pat", "live.log"});
    EXPECT_FALSE(ends_within(tool, std::chrono::milliseconds(300)));
    kill(tool.pid, SIGTERM);
    const run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected.output);
    EXPECT_NE(expected.output.find("\nrat,1,0,1,0,"), std::string::npos) << expected.output;
    EXPECT_NE(expected.output.find("\norc,1,0,1,0,"), std::string::npos) << expected.output;
    EXPECT_NE(expected.output.find("\nbat,1,1,0,0,"), std::string::npos) << expected.output;
}

// The feed's last object is the report printed at the end: also when the last line has no line
// feed, or its event waits for a then line; and the warnings speak of every session.
TEST(Follow, JsonFeedsLastObjectIsTheFinalReport) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    struct feed_case {
        const char* fault;
        std::vector<std::string> setup;  // the files: a weapon and a monster file, or a pattern file
        std::string capture;
    };
    const feed_case cases[] = {
        {"a last line without its line feed", {"sword", "orcs"}, first_part + "You smash the orc for 9 dam"},
        {"a last event that waits for a then line", {"w.pat"}, "You slash rat.\nCRITICAL\nYou slash orc.\n"},
    };
    for (const feed_case& c : cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("w.pat", "hit: You slash {monster}.\nthen crit: CRITICAL\n");
        folder.write("LIVE.LOG", c.capture);
        std::vector<std::string> arguments = {"--follow", "--format=json", "--interval=0.05"};
        arguments.insert(arguments.end(), c.setup.begin(), c.setup.end());
        arguments.push_back("live.log");
        running_tool tool = start_tool(folder, output_to::pipe, arguments);
        ASSERT_TRUE(wait_until_open(tool, "/LIVE.LOG")) << c.fault;
        const std::string first = next_line(tool);
        EXPECT_FALSE(ends_within(tool, std::chrono::milliseconds(100))) << c.fault;
        kill(tool.pid, SIGTERM);
        const run_result result = finish(tool);
        std::vector<std::string> once = c.setup;
        once.insert(once.begin(), "--format=json");
        once.push_back("live.log");
        const run_result expected = run_tool(folder, "", output_to::capture, once);
        std::string last = first;
        for (std::size_t at = 0, end; (end = result.output.find('\n', at)) != std::string::npos; at = end + 1) {
            last = result.output.substr(at, end - at);
        }
        EXPECT_EQ(counts_of(last), counts_of(expected.output)) << c.fault;
        EXPECT_EQ(result.status, 0) << c.fault;
    }
}

// Fights go on while the capture grows: the feed gives an open one as open, its end unknown; the
// report at the end ends it with the capture.
TEST(Follow, FightsInTheFeedAreOpenUntilTheyEnd) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster}.\nend: {monster} dies.\n");
    folder.write("live.log", "You hit orc.\nYou hit rat.\nrat dies.\n");
    running_tool tool = start_tool(folder, output_to::pipe,
                                   {"--follow", "--fights", "--format=json", "--interval=0.05", "w.pat", "live.log"});
    ASSERT_TRUE(wait_until_open(tool, "/live.log"));
    const std::string first = next_line(tool);
    EXPECT_NE(first.find("{\"fight\": 1, \"monster\": \"orc\", \"start\": null, \"end\": null, \"seconds\": null, "
                         "\"ended_by\": \"open\""),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("\"monster\": \"rat\", \"start\": null, \"end\": null, \"seconds\": null, \"ended_by\": "
                         "\"end line\""),
              std::string::npos)
        << first;
    kill(tool.pid, SIGTERM);
    const run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("\"monster\": \"orc\", \"start\": null, \"end\": null, \"seconds\": null, "
                                 "\"ended_by\": \"capture end\""),
              std::string::npos)
        << result.output;
}

TEST(Follow, WarningsSpeakOfEverySession) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    temp_folder folder;
    folder.write("w.pat", "hit: You slash {monster}.\nmiss: You miss {monster}.\n");
    folder.write("live.log", "You slash rat.\nYou miss rat.\n");
    running_tool tool =
        start_tool(folder, output_to::pipe, {"--follow", "--format=json", "--interval=0.05", "w.pat", "live.log"});
    EXPECT_NE(next_line(tool), "");
    folder.write("live.log", "You slash bat.\n");  // cut short: a new session
    EXPECT_NE(next_line(tool), "");
    kill(tool.pid, SIGTERM);
    const run_result result = finish(tool);
    EXPECT_EQ(result.error_output.find("the rule never matched"), std::string::npos)
        << "the miss rule matched in the first session: " << result.error_output;
    EXPECT_EQ(result.status, 0);
}

// A client that rewrites its whole log larger in one go, or saves it again by rename: the counts
// are those of the file as it stands, never of bytes read twice or from the middle of a line.
TEST(Follow, ARewrittenOrResavedLogIsCountedOnce) {
    if (under_runner("wine")) GTEST_SKIP() << "no POSIX signals there";
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    const std::string before = "You smash the orc for 3 damage!\nYou smash the orc for 4 damage!\n";
    folder.write("live.log", before);
    running_tool tool = start_tool(folder, output_to::pipe,
                                   {"--follow", "--format=json", "--interval=0.05", "sword", "orcs", "live.log"});
    EXPECT_EQ(counts_of(next_line(tool)), report_of(before));
    // Saved again by rename, with a line more: read on from where reading stood.
    const std::string resaved = before + "You swing at the orc\n";
    folder.write("live.tmp", resaved);
    std::filesystem::rename(folder.path + "/live.tmp", folder.path + "/live.log");
    EXPECT_EQ(counts_of(next_line(tool)), report_of(resaved)) << "a resaved log counted twice";
    // Rewritten larger with other lines: the counts start over on what it holds.
    const std::string rewritten =
        "You critically smash the cave bear for 20 damage!\nYou critically smash the cave bear for 21 damage!\n"
        "You swing at the cave bear\n";
    folder.write("live.log", rewritten);
    EXPECT_EQ(counts_of(next_line(tool)), report_of(rewritten)) << "read on from the old offset";
    kill(tool.pid, SIGTERM);
    const run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error_output.find("braxmore: note: 'live.log' was cut short: the counts start over\n"),
              std::string::npos)
        << result.error_output;
}

TEST(Follow, ADirectoryIsRefusedAsWithoutFollow) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    std::filesystem::create_directory(folder.path + "/sub");
    const run_result without = run_tool(folder, "", output_to::capture, {"sword", "orcs", "sub"});
    const run_result directory = run_tool(folder, "", output_to::capture, {"--follow", "sword", "orcs", "sub"});
    EXPECT_EQ(directory.status, 99) << "waited for it to appear";
    EXPECT_EQ(directory.error_output, without.error_output);
    EXPECT_EQ(directory.output, "");
}

// A FIFO is read as a stream, as bytes come: never cut short, never waited on in a read, and
// read on when a writer comes again after one went.
TEST(Follow, AFifoIsReadAsAStream) {
    if (under_runner("wine")) GTEST_SKIP() << "no FIFOs there";
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    ASSERT_EQ(mkfifo((folder.path + "/pipe.log").c_str(), 0600), 0);
    running_tool tool = start_tool(folder, output_to::pipe,
                                   {"--follow", "--format=json", "--interval=0.05", "sword", "orcs", "pipe.log"});
    FILE* writer = std::fopen((folder.path + "/pipe.log").c_str(), "w");
    ASSERT_NE(writer, nullptr);
    std::fputs(first_part.c_str(), writer);
    std::fflush(writer);
    EXPECT_EQ(counts_of(next_line(tool)), report_of(first_part));
    std::fputs("You smash the orc for 5 damage!\n", writer);
    std::fflush(writer);
    EXPECT_EQ(counts_of(next_line(tool)), report_of(first_part + "You smash the orc for 5 damage!\n"))
        << "a FIFO taken for a file cut short, or a read that waited";
    std::fclose(writer);  // the writer goes: what was read stands, and a next one is waited for
    EXPECT_FALSE(ends_within(tool, std::chrono::milliseconds(100)));
    FILE* next_writer = std::fopen((folder.path + "/pipe.log").c_str(), "w");
    ASSERT_NE(next_writer, nullptr);
    std::fputs("You swing at the orc\n", next_writer);
    std::fflush(next_writer);
    EXPECT_EQ(counts_of(next_line(tool)),
              report_of(first_part + "You smash the orc for 5 damage!\nYou swing at the orc\n"))
        << "the FIFO not read again after its first writer went";
    std::fclose(next_writer);
    kill(tool.pid, SIGTERM);
    const run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error_output.find("cut short"), std::string::npos) << result.error_output;
}

// A reader that goes away (`| head -1`) ends the following, though nothing more is written.
TEST(Follow, ReaderThatWentAwayEndsTheFollowing) {
    if (under_runner("wine")) GTEST_SKIP() << "a gone reader is seen there only by the next write";
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    folder.write("LIVE.LOG", first_part);
    running_tool tool = start_tool(folder, output_to::pipe,
                                   {"--follow", "--format=json", "--interval=0.05", "sword", "orcs", "live.log"});
    EXPECT_EQ(counts_of(next_line(tool)), report_of(first_part));
    close_output_pipe(tool);
    EXPECT_TRUE(ends_within(tool, std::chrono::seconds(20))) << "went on following for nobody";
    run_result result = finish(tool);
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.error_output, "braxmore: could not write standard output: Broken pipe\n");
}

TEST(Follow, UsageErrors) {
    temp_folder folder;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--follow", "sword", "orcs", "a.log", "b.log"},
          std::vector<std::string>{"--follow", "sword", "orcs", "-"},
          std::vector<std::string>{"--follow", "--explain", "sword", "orcs", "a.log"},
          std::vector<std::string>{"--follow", "--interval=0", "sword", "orcs", "a.log"}}) {
        run_result result = run_tool(folder, "", output_to::capture, arguments);
        EXPECT_EQ(result.status, 2) << arguments[1];
        EXPECT_EQ(result.output, "");
    }
}

TEST(ByFile, EachFilesReportThenTheReportOfThemAll) {
    temp_folder folder;
    const std::string sample = read_source_file("examples/FIGHT.LOG");
    for (const char* name : {"SWORD.CFG", "ORCS.DAT"})
        folder.write(name, read_source_file(std::string("examples/") + name));
    const std::size_t half = sample.find('\n', sample.size() / 2) + 1;
    folder.write("ONE.LOG", sample.substr(0, half));
    folder.write("TWO.LOG", sample.substr(half));
    folder.write("BOTH.LOG", sample);
    const auto table = [&](const std::string& capture) {
        return run_tool(folder, "", output_to::capture, {"sword", "orcs", capture}).output;
    };
    run_result result = run_tool(folder, "", output_to::capture, {"--by-file", "sword", "orcs", "one.log", "two.log"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "==> one.log <==\n" + table("one.log") + "\n==> two.log <==\n" + table("two.log") +
                                 "\n==> all captures <==\n" + table("both.log"));
    run_result csv =
        run_tool(folder, "", output_to::capture, {"--by-file", "--format=csv", "sword", "orcs", "one.log", "two.log"});
    EXPECT_EQ(csv.output.rfind("file,monster,swings,", 0), 0u);
    EXPECT_NE(csv.output.find("\r\none.log,dark avenger,"), std::string::npos);
    EXPECT_NE(csv.output.find("\r\n,Totals,13,6,3,4,"), std::string::npos) << csv.output;
    run_result json =
        run_tool(folder, "", output_to::capture, {"--by-file", "--format=json", "sword", "orcs", "one.log", "two.log"});
    EXPECT_EQ(json.output.rfind("{\n  \"sessions\": [\n    {\"file\": \"one.log\",", 0), 0u) << json.output;
    EXPECT_EQ(
        counts_of(json.output),
        counts_of(run_tool(folder, "", output_to::capture, {"--format=json", "sword", "orcs", "both.log"}).output));
}

// Many captures at once go side by side on the cores; the report is the one of --jobs=1 to the
// byte, with standard input and a large capture in their places and a byte 26 ending one file.
TEST(SideBySide, ManyCapturesGiveTheReportOfOneThread) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    std::vector<std::string> captures;
    for (int index = 0; index < 14; ++index) {
        std::string bytes;
        for (int line = 0; line <= index * 7; ++line) {
            bytes += line % 2 == 0 ? "You smash the orc for " + std::to_string(line % 50 + index) + " damage!\n"
                                   : "You critically smash the cave bear for " + std::to_string(line) + " damage!\r\n";
        }
        if (index == 4) bytes += "\x1aYou smash the orc for 99 damage!\n";
        if (index == 6) bytes += "You swing at the orc";  // no line end
        const std::string name = "S" + std::to_string(index) + ".LOG";
        folder.write(name, bytes);
        captures.push_back(name);
    }
    std::string large;
    while (large.size() < 9 * 1024 * 1024) large += "You smash the cave bear for 3 damage!\nNothing happens.\n";
    folder.write("LARGE.LOG", large);
    captures.insert(captures.begin() + 9, "LARGE.LOG");
    captures.insert(captures.begin() + 5, "-");
    const std::string input = "You surprise smash the orc for 40 damage!\nYou lunge at the orc\n";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--by-file", "--format=csv"},
          std::vector<std::string>{"--format=json"}}) {
        std::vector<std::string> one = options;
        one.push_back("--jobs=1");
        std::vector<std::string> many = options;
        many.push_back("--jobs=4");
        for (std::vector<std::string>* arguments : {&one, &many}) {
            arguments->push_back("sword");
            arguments->push_back("orcs");
            arguments->insert(arguments->end(), captures.begin(), captures.end());
        }
        const run_result expected = run_tool(folder, input, output_to::capture, one);
        const run_result result = run_tool(folder, input, output_to::capture, many);
        EXPECT_EQ(expected.status, 0);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, expected.output) << (options.empty() ? "table" : options.back());
        EXPECT_EQ(result.error_output, expected.error_output);
    }
    // A capture that cannot be opened stops the run there, as one by one.
    std::vector<std::string> arguments = {"--jobs=4", "sword",  "orcs",     "S1.LOG",
                                          "S2.LOG",   "S3.LOG", "NONE.LOG", "S5.LOG"};
    const run_result failed = run_tool(folder, "", output_to::capture, arguments);
    EXPECT_EQ(failed.status, 99);
    EXPECT_EQ(failed.output, "");
    EXPECT_EQ(failed.error_output.rfind("braxmore: cannot open capture file 'NONE.LOG': ", 0), 0u)
        << failed.error_output;
}

}  // namespace
}  // namespace braxmore::e2e
