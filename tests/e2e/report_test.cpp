// End-to-end: complete runs on the sample files, the whole output byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Lower-case answers have to find the upper-case files, and the final "x" is the key that ends the
// wait. The folder listing at the end shows that the run leaves no extra file behind.
TEST(CompleteRun, SampleFilesGiveTheExpectedReport) {
    temp_folder folder;
    for (const char* name : {"SWORD.CFG", "ORCS.DAT", "FIGHT.LOG"})
        folder.write(name, read_source_file(std::string("examples/") + name));
    run_result result = run_tool(folder, "sword\norcs\nfight.log\nx");
    EXPECT_EQ(result.output, read_source_file("tests/e2e/expected/sample_run.txt"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"FIGHT.LOG", "ORCS.DAT", "SWORD.CFG"}));
}

TEST(CompleteRun, ReadmeShowsTheSampleReport) {
    std::string expected = read_source_file("tests/e2e/expected/sample_run.txt");
    // Cuts off the prompts. The README must hold the rest between code fences exactly, so a
    // changed report means changing both files.
    std::string report = expected.substr(expected.find("This Accuracy Determination"));
    EXPECT_NE(read_source_file("README.md").find("```\n" + report + "```\n"), std::string::npos)
        << "the README's example session must show the report the sample files give";
}

}  // namespace
}  // namespace braxmore::e2e
