// End-to-end: a reader that goes away, a file-size limit and a non-blocking standard input.
// Each ends the run the way a plain failure does, or does not disturb it at all.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
const std::string output_failed = "braxmore: could not write standard output: Broken pipe\n";
constexpr auto prompt_time = std::chrono::seconds(10);

struct broken_reader_case {
    const char* fault;        // what went wrong before the fix
    output_to output;         // broken_pipe: the reader is gone before the first prompt
    std::size_t bytes_read;   // what the reader takes before it goes (like head -c)
    std::string input_after;  // answered after the reader went
    std::vector<std::string> files_after;
};

// The reader of standard output leaves; standard input stays open, so a tool that went on
// asking would wait for ever: it must end at its next flush.
TEST(Limits, ReaderThatWentAwayEndsTheRunAtTheNextFlush) {
    const broken_reader_case cases[] = {
        {"waited for an answer with nobody reading",
         output_to::broken_pipe,
         0,
         "",
         {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
        {"asked for the other files after the reader left",
         output_to::pipe,
         weapon_prompt.size(),
         "sword\n",
         {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
        {"asked for the action texts after the reader left",
         output_to::pipe,
         weapon_prompt.size(),
         "new\n",
         {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
    };
    for (const broken_reader_case& c : cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", "orc\r\n");
        folder.write("LOG.TXT", "");
        running_tool tool = start_tool(folder, c.output);
        EXPECT_EQ(read_output_pipe(tool, c.bytes_read).size(), c.bytes_read) << c.fault;
        close_output_pipe(tool);
        send(tool, c.input_after);
        EXPECT_TRUE(ends_within(tool, prompt_time)) << c.fault;
        run_result result = finish(tool);
        EXPECT_EQ(result.status, 99) << c.fault;
        EXPECT_EQ(result.error_output, output_failed) << c.fault;
        EXPECT_EQ(folder.names(), c.files_after) << c.fault;
    }
}

// With a file-size limit a write past it fails (instead of SIGXFSZ killing the tool), and the
// ordinary paths for a failed write take over.
TEST(Limits, FileSizeLimitFailsTheWriteInsteadOfKillingTheTool) {
    launch_options no_room;
    no_room.file_size_limit = 0;
    {  // a typed weapon file: its message, no file left, and the run goes on
        temp_folder folder;
        folder.write("ORCS.DAT", "orc\r\n");
        folder.write("LOG.TXT", "");
        run_result result = run_tool(folder, "sword\na\nb\nc\nd\ne\norcs\nlog.txt\nk", output_to::pipe, {}, no_room);
        EXPECT_EQ(result.signal, 0) << "killed by a signal";
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Unable to write Config file [SWORD.CFG]\n"), std::string::npos) << result.output;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"LOG.TXT", "ORCS.DAT"}));
    }
    {  // a typed monster file likewise
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("LOG.TXT", "");
        run_result result = run_tool(folder, "sword\nogres\nogre\n\nlog.txt\nk", output_to::pipe, {}, no_room);
        EXPECT_EQ(result.signal, 0) << "killed by a signal";
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Unable to write monster file: OGRES.DAT\n"), std::string::npos) << result.output;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"LOG.TXT", "SWORD.CFG"}));
    }
    {  // standard output redirected to a file that reaches the limit: 99 and the one line
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", "orc\r\n");
        launch_options small;
        small.file_size_limit = 64;
        running_tool tool = start_tool(folder, output_to::capture, {}, small);
        EXPECT_TRUE(ends_within(tool, prompt_time)) << "went on asking after the output was cut";
        run_result result = finish(tool);
        EXPECT_EQ(result.signal, 0) << "killed by a signal";
        EXPECT_EQ(result.status, 99);
        EXPECT_EQ(result.error_output, "braxmore: could not write standard output: File too large\n");
        EXPECT_EQ(result.output, weapon_prompt.substr(0, 64));
    }
}

// Standard input left non-blocking by an earlier program: no answer has come yet, which is
// not the end of the input.
TEST(Limits, NonBlockingInputWaitsForTheAnswers) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", "orc\r\n");
    folder.write("LOG.TXT", "You swing at the orc\r\n");
    launch_options options;
    options.nonblocking_input = true;
    running_tool tool = start_tool(folder, output_to::capture, {}, options);
    EXPECT_TRUE(wait_for_output_end(tool, weapon_prompt));
    EXPECT_TRUE(still_running_after(tool, std::chrono::milliseconds(300))) << "took no input for the end of it";
    send(tool, "sword\norcs\nlog.txt\n");
    EXPECT_TRUE(wait_for_output_end(tool, processing));
    EXPECT_TRUE(still_running_after(tool, std::chrono::milliseconds(300))) << "the key wait did not wait";
    send(tool, "k");
    EXPECT_TRUE(ends_within(tool, prompt_time));
    run_result result = finish(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("orc           1     0     0     1"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace braxmore::e2e
