// End-to-end: --format=html writes one self-contained page whose charts and table say what the
// CSV of the same run says; the browser checks are in tests/report/html_check.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// The empty input is closed straight away, so a read from it meets the end at once.
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

// Steps on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

const std::string rules =
    "hit: You hit {monster} for {damage}.\nmiss: You miss {monster}.\n"
    "crit: You crush {monster} for {damage}.\n";

// Three names and four swings stand behind the counts below: orc has a hit and a miss, rat a crit,
// and the third name, made of HTML's special characters, a hit.
TEST(Html, ASelfContainedPageOfEveryChart) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("c.log", "You hit orc for 5.\nYou miss orc.\nYou crush rat for 20.\nYou hit <b>&\"x for 3.\n");
    const run_result page = run_command(folder, {"--format=html", "r.pat", "c.log"});
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.output.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0U);
    // This policy lets the page load nothing but its own inline styles and scripts and data:
    // images, so a stray outside reference would not be fetched.
    EXPECT_NE(page.output.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                               "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"),
              std::string::npos);
    // The empty data: icon keeps a browser from asking a server for a favicon.
    EXPECT_NE(page.output.find("<link rel=\"icon\" href=\"data:,\">"), std::string::npos);
    EXPECT_EQ(page.output.find("http:"), std::string::npos) << "a link to elsewhere";
    for (const char* kind : {"forest", "settle", "histogram"}) {
        EXPECT_EQ(count_of(page.output, std::string("<figure class=\"chart\" data-chart=\"") + kind + "\">"), 1U)
            << kind;
    }
    EXPECT_EQ(count_of(page.output, "<circle class=\"mark accuracy\" data-measure=\"accuracy\""), 3U);
    EXPECT_EQ(count_of(page.output, "<circle class=\"mark crit_rate\" data-measure=\"crit_rate\""), 3U);
    // Three names times two measures, accuracy and crit rate.
    EXPECT_EQ(count_of(page.output, "<line class=\"interval"), 6U);
    // The damages are 5 and 3 as hits and 20 as a crit, so the two hits must fall in different
    // bins.
    EXPECT_EQ(count_of(page.output, "<rect class=\"bar"), 3U) << "one bar a non-empty bin and kind";
    EXPECT_EQ(count_of(page.output, "<circle class=\"point\""), 4U) << "orc's two swings, rat's and <b>'s one";
    EXPECT_EQ(page.output.find("<b>&"), std::string::npos) << "a name not escaped";
    EXPECT_NE(page.output.find("<tr><td>&lt;b&gt;&amp;&quot;x</td><td>1</td><td>1</td>"), std::string::npos);
    // In the CSV's column order: 2 swings, 1 hit, 0 crits, 1 whiff, then an empty cell for the
    // backstab maximum, not a 0.
    EXPECT_NE(page.output.find("<tr><td>orc</td><td>2</td><td>1</td><td>0</td><td>1</td><td></td>"), std::string::npos)
        << "the table's fields are the CSV's";
    // The two closing lines are 8 characters each with their newlines, hence 16: nothing may
    // follow them.
    EXPECT_EQ(page.output.substr(page.output.size() - 16), "</body>\n</html>\n");
}

// SOURCE_DATE_EPOCH counts seconds in UTC. The value lies 45296 seconds past a midnight, which is
// 12 hours, 34 minutes and 56 seconds. The variable is unset right after the run, so that later
// tests do not inherit it.
TEST(Html, TheTimeItWasMadeComesFromSourceDateEpoch) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("c.log", "You hit orc for 5.\n");
    ::setenv("SOURCE_DATE_EPOCH", "1798806896", 1);  // the tool inherits it
    const run_result page = run_command(folder, {"--format=html", "r.pat", "c.log"});
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_NE(page.output.find("<time>2027-01-01T12:34:56Z</time>"), std::string::npos);
}

TEST(Html, ItsSizeGrowsWithTheMonstersNotTheCapture) {
    temp_folder folder;
    folder.write("r.pat", rules);
    std::string log;
    // Each name gets 667 misses and 1333 hits with 60 different damages, the numbers from 1 to 89
    // that 3 does not divide. Doubling the log adds swings but no new name or damage.
    for (int swing = 0; swing < 2000; ++swing) {
        for (const char* name : {"orc", "rat"}) {
            log += swing % 3 == 0 ? std::string("You miss ") + name + ".\n"
                                  : std::string("You hit ") + name + " for " + std::to_string(swing % 90) + ".\n";
        }
    }
    folder.write("once.log", log);
    folder.write("twice.log", log + log);
    const std::size_t once = run_command(folder, {"--format=html", "r.pat", "once.log"}).output.size();
    const std::size_t twice = run_command(folder, {"--format=html", "r.pat", "twice.log"}).output.size();
    // The slack is 5% or 64 KiB, whichever is larger: a page of 1000000 bytes may grow by 65536,
    // not by 50000.
    EXPECT_LE(twice, once + std::max<std::size_t>(once / 20, 64 * 1024)) << once << " then " << twice;
}

TEST(Html, EachCaptureByFileThenAllAndTheComparison) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("a.log", "You hit orc for 5.\nYou miss orc.\n");
    folder.write("b.log", "You crush orc for 9.\n");
    const run_result by_file = run_command(folder, {"--format=html", "--by-file", "r.pat", "a.log", "b.log"});
    EXPECT_EQ(count_of(by_file.output, "<!DOCTYPE html>"), 1U);
    EXPECT_NE(by_file.output.find("<h2>a.log</h2>"), std::string::npos);
    EXPECT_NE(by_file.output.find("<h2>b.log</h2>"), std::string::npos);
    EXPECT_NE(by_file.output.find("<h2>all captures</h2>"), std::string::npos);
    // One chart for a.log, one for b.log and one for both together, all under the single doctype
    // counted above.
    EXPECT_EQ(count_of(by_file.output, "data-chart=\"forest\""), 3U);
    const run_result compared = run_command(folder, {"--compare", "--format=html", "r.pat", "a.log", "--vs", "b.log"});
    EXPECT_EQ(compared.status, 0);
    EXPECT_EQ(count_of(compared.output, "<figure class=\"chart\" data-chart=\"compare\">"), 1U);
    EXPECT_NE(compared.output.find("<th>swings_needed</th>"), std::string::npos);
    // The pair of options is refused with status 2, so the run ends by itself instead of following
    // the log.
    const run_result followed = run_command(folder, {"--follow", "--format=html", "r.pat", "a.log"});
    EXPECT_EQ(followed.error_output, "braxmore: --format=html cannot be given with --follow; try 'braxmore --help'\n");
    EXPECT_EQ(followed.status, 2);
}

}  // namespace
}  // namespace braxmore::e2e
