// End-to-end: the command line. Its table is the dialogue's report to the byte; CSV and JSON,
// read back, give the same counts and the very floats the table rounds; usage errors and run
// failures each have their status, one line on standard error and nothing on standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Runs the tool with file names as arguments and checks its table against the report of its own
// question-and-answer dialogue on the same files. That table then becomes the measure for the
// exports: small CSV and JSON readers turn each row into the same list of cells, which one helper
// compares with the table's row. The remaining tests cover joined and standard-input captures,
// escape sequences, file lookup, options and failures. The samples must be copied into the folder
// before either kind of run, as both find them there by name.
void write_samples(const temp_folder& folder) {
    for (const char* name : {"SWORD.CFG", "ORCS.DAT", "FIGHT.LOG"}) {
        folder.write(name, read_source_file(std::string("examples/") + name));
    }
}

// The report part of a dialogue run on the files in `folder`.
std::string dialogue_report(const temp_folder& folder, const std::string& capture) {
    // The input answers the dialogue's questions in order: weapon file, monster file, capture.
    run_result result = run_tool(folder, "sword\norcs\n" + capture + "\nk");
    EXPECT_EQ(result.status, 0) << capture;
    std::size_t start = result.output.find(processing);
    // Without the check for npos, adding the marker's length would wrap round to a small offset
    // and return some other piece of the output. An empty string makes the caller's comparison
    // fail plainly instead.
    return start == std::string::npos ? "" : result.output.substr(start + processing.size());
}

// `input` becomes standard input, which the tool reads where a capture is given as "-".
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments,
                       const std::string& input = "") {
    return run_tool(folder, input, output_to::capture, arguments);
}

// A line's place decides its kind: the first is the miss text, the second the hit text, the third
// the crit text. A file that stops early leaves the later kinds without a text, which other tests
// use.
const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
// The third name needs quoting in CSV and escaping in JSON, and is longer than the table's
// nine-column name field, where it shows as "goblin, t". "cave bear" fills that field exactly.
const std::string orcs_file = "orc\r\ncave bear\r\ngoblin, the \"big\" one\r\n";

// `what` only labels failures; `capture` is the content of the log, written byte for byte.
struct capture_case {
    const char* what;
    std::string capture;
};

// Shared by the table, CSV and JSON tests, so a case added here is run through all three. In the
// rounding case the orc's hits of 12 and 13 average 12.5, which ties to even give as 12, not 13;
// the cave bear's 1 hit in 3 swings gives a rate that must be rounded to 33.3.
const capture_case capture_cases[] = {
    {"an empty capture", ""},
    {"misses only", "You swing at the orc\nYou swing at the orc\n"},
    {"every kind, CR LF ends",
     "You swing at the orc\r\nYou smash the orc for 12 damage!\r\nYou critically smash the orc for 40 damage!\r\n"
     "You surprise smash the cave bear for 88 damage!\r\nYou lunge at the cave bear\r\n"},
    {"a backstab only, so no table row", "You surprise smash the goblin, the \"big\" one for 30 damage!\n"},
    {"halves that round to even",
     "You smash the orc for 12 damage!\nYou smash the orc for 13 damage!\n"
     "You smash the cave bear for 5 damage!\nYou swing at the cave bear\n"
     "You swing at the cave bear\n"},
    {"a last line without its end", "You smash the orc for 7 damage!"},
    {"data after a Ctrl-Z", "You smash the orc for 7 damage!\n\x1aYou smash the orc for 9 damage!\n"},
};

// The dialogue is the reference, so no expected table has to be kept here. The cases reach both
// runs through the same files, and only the way of asking differs.
TEST(CommandLine, TableIsTheDialoguesReportToTheByte) {
    {
        temp_folder folder;
        write_samples(folder);
        run_result result = run_command(folder, {"sword", "orcs", "fight.log"});
        EXPECT_EQ(result.output, dialogue_report(folder, "fight.log")) << "the README's sample";
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error_output, "");
        // Naming the default format must change nothing.
        EXPECT_EQ(run_command(folder, {"--format=table", "sword", "orcs", "fight.log"}).output, result.output);
    }
    for (const capture_case& c : capture_cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("LOG.TXT", c.capture);
        run_result result = run_command(folder, {"sword", "orcs", "LOG.TXT"});
        // The dialogue gets the capture's name in another letter case than the command line did,
        // and must still find LOG.TXT.
        EXPECT_EQ(result.output, dialogue_report(folder, "log.txt")) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

// The cells of the table's rows, by the name of their first column.
std::map<std::string, std::vector<std::string>> table_rows(const std::string& table) {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream lines(table);
    std::string line;
    // Three dashed lines divide the table: one under the title, one under the column names and one
    // after the totals. The rows are what lies between the second and the third.
    int dashes = 0;
    while (std::getline(lines, line)) {
        // Five dashes are enough to know such a line, whether the table is 80 or 81 columns wide.
        if (line.rfind("-----", 0) == 0) {
            if (++dashes == 3) break;
            continue;
        }
        if (dashes != 2) continue;
        std::vector<std::string> cells;
        // Names may hold blanks, as "cave bear" does, so the name is cut off by position and only
        // the figures after it are split at blanks. That leaves 15 cells.
        std::istringstream words(line.substr(10));
        for (std::string word; words >> word;) cells.push_back(word);
        std::string name = line.substr(0, 9);
        // Removes the padding. For a field of blanks only, npos + 1 is 0 and the name becomes
        // empty.
        name.erase(name.find_last_not_of(' ') + 1);
        // Rows are keyed by the cut name, so the monsters of a test must differ within their first
        // nine bytes or one row would replace the other.
        rows[name] = cells;
    }
    return rows;
}

// A float written with the table's decimals: the exact value rounded, ties to even.
std::string with_decimals(float value, int decimals) {
    // Room enough for the largest float, which has 39 digits before the point.
    char digits[64];
    auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, decimals)
            .ptr;
    return std::string(digits, end);
}

float read_float(const std::string& text) {
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);  // the C locale: a point for the decimals
    // An empty text has to be refused by itself: strtof reads nothing there, and its end pointer
    // would equal the end of the text as if all had been read.
    EXPECT_TRUE(!text.empty() && end == text.c_str() + text.size()) << "not a float: " << text;
    return value;
}

// Holds one exported row against the table's: counts and extremes equal, floats round to its text.
// `cells` are the export's 26 figures in column order (empty: missing); four of them, the rates'
// confidence bounds, lie around the rates they bound; with nothing avoided, the accuracy of the
// unavoided swings is the accuracy.
void expect_row_matches(const std::vector<std::string>& table, const std::vector<std::string>& cells,
                        const std::string& row) {
    // The sizes keep the fixed indexes below in range. ASSERT returns from this helper only, so
    // the calling test goes on with its next row.
    ASSERT_EQ(table.size(), 15u) << row;
    ASSERT_EQ(cells.size(), 26u) << row;
    EXPECT_EQ(cells[22], "0") << row << ": avoided";
    // Compared as text, which also demands the same digits in both columns.
    EXPECT_EQ(cells[23], cells[14]) << row << ": accuracy of the unavoided swings";
    for (std::size_t rate = 13; rate < 15; ++rate) {
        // The bounds stand in pairs: the crit rate in cell 13 has cells 17 and 18, the accuracy in
        // cell 14 has 19 and 20.
        const std::size_t low = 17 + 2 * (rate - 13);
        // A rate over no swings has no interval, so its bounds must be left empty rather than
        // written as 0.
        if (cells[0] == "0") {
            EXPECT_TRUE(cells[low].empty() && cells[low + 1].empty()) << row << ": bounds without a swing";
            continue;
        }
        EXPECT_LE(read_float(cells[low]), read_float(cells[rate])) << row << " column " << low;
        EXPECT_GE(read_float(cells[low + 1]), read_float(cells[rate])) << row << " column " << low + 1;
    }
    for (std::size_t column = 0; column < 10; ++column) {
        // The table prints 0 for an extreme that has no event, where the export leaves the cell
        // empty.
        EXPECT_EQ(cells[column].empty() ? "0" : cells[column], table[column]) << row << " column " << column;
    }
    for (std::size_t column = 10; column < 15; ++column) {
        // Cells 10 to 12 are averages, shown as whole numbers; 13 and 14 are rates with one
        // decimal. An exported 12.5 must therefore appear in the table as "12".
        int decimals = column < 13 ? 0 : 1;
        std::string shown =
            cells[column].empty() ? with_decimals(0, decimals) : with_decimals(read_float(cells[column]), decimals);
        EXPECT_EQ(shown, table[column]) << row << " column " << column;
    }
    // A missing extreme or average is exactly the one of a kind with no event.
    for (auto [extreme, count] :
         {std::pair{4, 15}, {5, 15}, {6, 2}, {7, 2}, {8, 1}, {9, 1}, {10, 15}, {11, 2}, {12, 1}}) {
        // Each pair joins a cell to the count it depends on: backstabs in cell 15, crits in 2,
        // hits in 1. It is checked both ways, so a kind with events must have a value and one
        // without must not show a 0 that could be read as real damage.
        EXPECT_EQ(cells[static_cast<std::size_t>(extreme)].empty(), cells[static_cast<std::size_t>(count)] == "0")
            << row << " column " << extreme;
    }
}

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line ends; lines end CR LF.
std::vector<std::vector<std::string>> parse_csv(const std::string& text, bool& crlf) {
    // Starts with one empty record to fill. A field is stored when its comma or CR LF is met, so
    // the text has to end with CR LF for its last field to count.
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    crlf = true;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char byte = text[at];
        if (quoted) {
            // Must come before the test for a closing quote. In "goblin, the ""big"" one" the
            // first quote of each pair would otherwise end the field early.
            if (byte == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (byte == '"') {
                quoted = false;
            } else {
                field += byte;
            }
        } else if (byte == '"') {
            quoted = true;
        } else if (byte == ',') {
            records.back().push_back(field);
            // Only a CR LF outside quotes ends a record; inside quotes both bytes are kept as part
            // of the field by the branch above.
            field.clear();
        } else if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            records.back().push_back(field);
            field.clear();
            records.emplace_back();
            ++at;
        } else {
            // A bare line feed doesn't end the record. It stays in the field and is reported
            // through `crlf`, so the caller can tell wrong line ends from wrong fields.
            if (byte == '\n') crlf = false;
            field += byte;
        }
    }
    // The last CR LF has already opened another record, which holds nothing and is dropped.
    if (records.back().empty()) records.pop_back();
    return records;
}

// The order matters beyond the header check: a figure's cell number in expect_row_matches is its
// place here less one, since the name is cut off first. The same names serve as the JSON keys, so
// a new column changes both readers and the fixed size of 26.
const std::vector<std::string> csv_header = {"monster",
                                             "swings",
                                             "hits",
                                             "crits",
                                             "whiffs",
                                             "max_bs",
                                             "min_bs",
                                             "max_crit",
                                             "min_crit",
                                             "max_hit",
                                             "min_hit",
                                             "avg_bs",
                                             "avg_crit",
                                             "avg_hit",
                                             "crit_rate",
                                             "accuracy_rate",
                                             "backstabs",
                                             "missed_backstabs",
                                             "crit_rate_low",
                                             "crit_rate_high",
                                             "accuracy_rate_low",
                                             "accuracy_rate_high",
                                             "damage",
                                             "avoided",
                                             "accuracy_unavoided",
                                             "accuracy_unavoided_low",
                                             "accuracy_unavoided_high"};

// Goes through the export's records and looks each up in the table, then compares the number of
// rows, so that neither side can have a row the other lacks.
TEST(CommandLine, CsvReadBackGivesTheTablesFigures) {
    for (const capture_case& c : capture_cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("LOG.TXT", c.capture);
        // Gives the option's value as a separate argument; the JSON test uses the form with an
        // equals sign.
        run_result csv = run_command(folder, {"--format", "csv", "sword", "orcs", "LOG.TXT"});
        EXPECT_EQ(csv.status, 0) << c.what;
        auto table = table_rows(run_command(folder, {"sword", "orcs", "LOG.TXT"}).output);
        bool crlf = false;
        auto records = parse_csv(csv.output, crlf);
        EXPECT_TRUE(crlf) << c.what << ": RFC 4180 ends lines with CR LF";
        // Even an empty capture gives a header and the totals, and the checks below read the first
        // and last records.
        ASSERT_GE(records.size(), 2u) << c.what;
        EXPECT_EQ(records.front(), csv_header);
        EXPECT_EQ(records.back().front(), "Totals") << c.what;
        std::size_t rows_with_swings = 0;
        for (std::size_t index = 1; index < records.size(); ++index) {
            const auto& record = records[index];
            // Cuts the full name to the table's nine columns, the key table_rows uses; "goblin,
            // the "big" one" is looked up as "goblin, t".
            std::string name = record.front().substr(0, 9);
            name.erase(name.find_last_not_of(' ') + 1);
            // The totals row is compared even with no swings, because the table shows it even
            // then.
            if (record[1] == "0" && name != "Totals") {  // only backstabbed: a row of its own, not in the table
                // Columns 16 and 17 count backstabs and missed backstabs. Joined as text they read
                // "00" only if both are zero, and a monster without any event should have no row
                // at all.
                EXPECT_NE(record[16] + record[17], "00") << c.what << ": a row without any event";
                continue;
            }
            ++rows_with_swings;
            // Checked before table[name] is used: on a missing name operator[] would add an empty
            // row and so spoil the row count compared after the loop.
            ASSERT_TRUE(table.count(name)) << c.what << ": " << name;
            // Leaves the monster's name out, so that cell 0 is the swings.
            expect_row_matches(table[name], std::vector<std::string>(record.begin() + 1, record.end()),
                               std::string(c.what) + ", " + name);
        }
        EXPECT_EQ(rows_with_swings, table.size()) << c.what << ": a row for each the table shows";
    }
}

// A small JSON reader, enough to read the report back.
struct json;
using json_object = std::map<std::string, json>;
using json_array = std::vector<json>;
// The first alternative is the null value, so a default-made json already stands for null. Keeping
// the number as written lets the checks compare its digits and read it as a float without a detour
// through double.
struct json {
    std::variant<std::nullptr_t, std::string, double, json_object, json_array> value;
    std::string number_text;  // a number as written
};

// Recursive descent over a text held by reference, which must outlive the reader. `at` is the next
// byte to read. `ok` goes false at the first error and is never set back, so a caller need only
// look at it once, after value() returns.
struct json_reader {
    const std::string& text;
    std::size_t at = 0;
    bool ok = true;
    void blanks() {
        while (at < text.size() && std::strchr(" \n\r\t", text[at]) != nullptr) ++at;
    }
    // Skips blanks, then consumes the byte only if it is `c`. On false nothing but blanks has been
    // passed, so another byte can be tried at the same place.
    bool take(char c) {
        blanks();
        if (at < text.size() && text[at] == c) return ++at, true;
        return false;
    }
    std::string string() {
        std::string out;
        if (!take('"')) return ok = false, out;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\') {
                char e = text[++at];
                if (e == 'u') {
                    unsigned code = std::stoul(text.substr(at + 1, 4), nullptr, 16);
                    if (code >= 0x80) ok = false;  // the tool escapes only control characters
                    out += static_cast<char>(code);
                    at += 4;
                } else {
                    // The quote and the backslash stand for themselves after a backslash.
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                ++at;
            } else {
                out += text[at++];
            }
        }
        // Passes the closing quote.
        ++at;
        return out;
    }
    // The first byte that isn't blank decides the kind of value, and objects and arrays call back
    // here for their members. On return `at` stands just after the value.
    json value() {
        blanks();
        json v;
        if (at >= text.size()) return ok = false, v;
        char c = text[at];
        if (c == '{') {
            ++at;
            json_object o;
            // An empty object is settled first, since the loop below expects at least one key.
            if (!take('}')) {
                do {
                    std::string key = string();
                    if (!take(':')) ok = false;
                    // Argument and key are read in this order on purpose: string() and then
                    // value() both move `at`.
                    o[key] = value();
                } while (ok && take(','));
                // The loop stops at the first error as well as at the last member, so malformed
                // text can't keep it going; the missing bracket then leaves `ok` false.
                if (!take('}')) ok = false;
            }
            v.value = o;
        } else if (c == '[') {
            ++at;
            json_array a;
            if (!take(']')) {
                do a.push_back(value());
                while (ok && take(','));
                if (!take(']')) ok = false;
            }
            v.value = a;
        } else if (c == '"') {
            v.value = string();
        } else if (text.compare(at, 4, "null") == 0) {
            // Nothing to store: `v` holds null from the start.
            at += 4;
        } else {
            std::size_t start = at;
            while (at < text.size() && std::strchr("+-.0123456789eE", text[at]) != nullptr) ++at;
            // Takes the longest run of bytes a number can have. An empty run means the text is no
            // value this reader knows, true and false included, and the "0" below only keeps stod
            // from throwing.
            v.number_text = text.substr(start, at - start);
            if (v.number_text.empty()) ok = false;
            v.value = std::stod(v.number_text.empty() ? "0" : v.number_text);
        }
        return v;
    }
};

// Takes the length of each sequence from its lead byte and checks that the right number of
// continuation bytes follows. The pair C3 A9 passes. A lone Latin-1 E9 before "crase" claims three
// bytes, but the "c" after it is no continuation byte, so the text is refused.
bool valid_utf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        // C0 and C1 could only begin overlong forms and F5 upwards lies beyond Unicode's range;
        // these, like a stray continuation byte, get length 0.
        std::size_t length = byte < 0x80                    ? 1
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || at + length > text.size()) return false;
        for (std::size_t more = 1; more < length; ++more) {
            if ((static_cast<unsigned char>(text[at + more]) & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

// Gives a JSON row the shape of a CSV record without its name: 26 cells in header order, with null
// as an empty cell. One comparison can then serve both formats.
std::vector<std::string> json_cells(const json_object& row) {
    std::vector<std::string> cells;
    for (std::size_t column = 1; column < csv_header.size(); ++column) {
        auto found = row.find(csv_header[column]);
        EXPECT_NE(found, row.end()) << csv_header[column];
        // A missing key has been reported above, but still gets an empty cell so that the later
        // figures keep their places.
        if (found == row.end() || std::holds_alternative<std::nullptr_t>(found->second.value)) {
            cells.emplace_back();
        } else {
            cells.push_back(found->second.number_text);
        }
    }
    return cells;
}

TEST(CommandLine, JsonReadBackGivesTheTablesFigures) {
    for (const capture_case& c : capture_cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("LOG.TXT", c.capture);
        run_result result = run_command(folder, {"--format=json", "sword", "orcs", "LOG.TXT"});
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_TRUE(valid_utf8(result.output)) << c.what;
        json_reader reader{result.output};
        json document = reader.value();
        // std::get throws when the value is of another kind, so the document must have been read
        // without error before it is taken apart.
        ASSERT_TRUE(reader.ok) << c.what << ":\n" << result.output;
        const auto& top = std::get<json_object>(document.value);
        const auto& weapon = std::get<json_object>(top.at("weapon").value);
        EXPECT_EQ(std::get<std::string>(weapon.at("crit").value), "You critically smash");
        const auto& files = std::get<json_object>(top.at("files").value);
        // The files as opened: "sword" and "orcs" were found as SWORD.CFG and ORCS.DAT.
        EXPECT_EQ(std::get<std::string>(files.at("weapon").value), "SWORD.CFG");
        EXPECT_EQ(std::get<std::string>(files.at("monsters").value), "ORCS.DAT");
        EXPECT_EQ(std::get<json_array>(files.at("captures").value).size(), 1u);
        auto table = table_rows(run_command(folder, {"sword", "orcs", "LOG.TXT"}).output);
        const auto& monsters = std::get<json_array>(top.at("monsters").value);
        // JSON keeps the totals outside the monsters array, so they are counted here beforehand;
        // the CSV test meets them as a record in its loop.
        std::size_t rows_with_swings = 1;  // the totals
        for (const json& entry : monsters) {
            const auto& row = std::get<json_object>(entry.value);
            std::string name = std::get<std::string>(row.at("monster").value).substr(0, 9);
            name.erase(name.find_last_not_of(' ') + 1);
            if (row.at("swings").number_text == "0") continue;  // only backstabbed: not in the table
            ++rows_with_swings;
            ASSERT_TRUE(table.count(name)) << c.what << ": " << name;
            expect_row_matches(table[name], json_cells(row), std::string(c.what) + ", " + name);
        }
        EXPECT_EQ(rows_with_swings, table.size()) << c.what;
        expect_row_matches(table["Totals"], json_cells(std::get<json_object>(top.at("totals").value)),
                           std::string(c.what) + ", totals");
    }
}

TEST(CommandLine, JsonStringsAreValidUtf8WithOtherBytesAsLatin1) {
    temp_folder folder;
    // The literal is split after \xe9 because a hex escape takes in all hex digits that follow,
    // and the "c" of "crase" is one.
    folder.write("SWORD.CFG",
                 "You swing\r\nYou smash\r\nYou \xe9"
                 "crase\r\n");                                               // a Latin-1 e-acute; two kinds absent
    folder.write("ORCS.DAT", "\xc3\xa9lan\r\nquote\"back\\slash\ttab\r\n");  // UTF-8 e-acute, escapes
    folder.write("LOG.TXT", "You smash \xc3\xa9lan for 3 damage!\nYou swing at quote\"back\\slash\ttab\n");
    run_result result = run_command(folder, {"--format=json", "sword", "orcs", "LOG.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(valid_utf8(result.output)) << result.output;
    // The single byte E9 is no valid UTF-8, so it is read as Latin-1 and written as C3 A9. The
    // monster name below already holds C3 A9 and must come out unchanged, not encoded a second
    // time.
    EXPECT_NE(result.output.find("\"crit\": \"You \xc3\xa9"
                                 "crase\""),
              std::string::npos)
        << result.output;
    // The weapon file has only three texts; the absent kind is null instead of an empty string.
    EXPECT_NE(result.output.find("\"backstab\": null"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"monster\": \"\xc3\xa9lan\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"monster\": \"quote\\\"back\\\\slash\\u0009tab\""), std::string::npos)
        << result.output;
    json_reader reader{result.output};
    reader.value();
    EXPECT_TRUE(reader.ok) << result.output;
}

// Each part ends with a line end, so joining the files makes no new line out of two. The parts mix
// CR LF and bare LF, and their events overlap on the orc, whose row has to add up across files.
TEST(CommandLine, SeveralCapturesGiveTheTalliesOfTheirConcatenation) {
    const std::string first = "You swing at the orc\r\nYou smash the orc for 12 damage!\r\n";
    const std::string second = "You critically smash the cave bear for 40 damage!\nYou lunge at the orc\n";
    const std::string third = "You surprise smash the orc for 61 damage!\n";
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    folder.write("A.LOG", first);
    folder.write("B.LOG", second);
    folder.write("C.LOG", third);
    folder.write("ALL.LOG", first + second + third);
    std::string whole = run_command(folder, {"sword", "orcs", "ALL.LOG"}).output;
    // The second part comes from standard input between two files, which shows that "-" keeps its
    // place in the order.
    run_result parts = run_command(folder, {"sword", "orcs", "A.LOG", "-", "C.LOG"}, second);
    EXPECT_EQ(parts.output, whole) << "'-' reads standard input in its place";
    EXPECT_EQ(parts.status, 0);
    EXPECT_EQ(run_command(folder, {"--format=csv", "sword", "orcs", "A.LOG", "B.LOG", "C.LOG"}).output,
              run_command(folder, {"--format=csv", "sword", "orcs", "ALL.LOG"}).output);
}

// A large capture on standard input that a shell has already read a part of: the scan starts
// where the input stands, as one thread reading on would, also when it could use threads.
TEST(CommandLine, PartReadStandardInputIsScannedFromWhereItStands) {
    std::string head, tail;
    // The part already read holds nothing but hits on the orc, and the rest never names the orc.
    // Should the scan start too early, an orc row would appear that the report for TAIL.LOG
    // doesn't have.
    for (int line = 0; head.size() < 6 * 1024 * 1024; ++line) {
        head += "You smash the orc for " + std::to_string(line % 50 + 1) + " damage!\n";
    }
    for (int line = 0; tail.size() < 6 * 1024 * 1024; ++line) {
        tail += line % 2 == 0 ? "You swing at the cave bear\n" : "Gossip: the bears are back\n";
    }
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    folder.write("ALL.LOG", head + tail);
    folder.write("TAIL.LOG", tail);
    launch_options options;
    options.input_file = folder.path + "/ALL.LOG";
    // Standard input is the whole file with its position set to the first byte of the tail.
    options.input_offset = static_cast<long>(head.size());
    run_result result = run_tool(folder, "", output_to::capture, {"sword", "orcs", "-"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, run_command(folder, {"sword", "orcs", "TAIL.LOG"}).output);
}

TEST(CommandLine, StripAnsiGivesTheReportOfTheCaptureWithoutColours) {
    const std::string plain =
        "You swing at the orc\nYou smash the orc for 12 damage!\nYou critically smash the cave bear for 40 damage!\n"
        "You surprise smash the orc for 61 damage!\nYou lunge at the cave bear\n";
    // Covers colour codes, window titles ended either by a BEL or by ESC and a backslash, a
    // two-byte escape, and one sequence cut short by the line end, which must not swallow the next
    // line. With the codes gone the second line reads "for 12 damage", the two digits joined
    // again.
    const std::string coloured =
        "\x1b[1;31mYou swing\x1b[0m at the \x1b[33morc\x1b[0m\n"
        "You sm\x1b[1mash the o\x1b[0mrc for 1\x1b[32m2 damage!\n"  // inside the words and the number
        "\x1b]0;window title\x07You critically smash the cave \x1b=bear for 40 damage!\n"
        "\x1b]2;title\x1b\\You surprise smash the orc for 61 damage!\x1b[\n"  // a sequence cut by the line end
        "You lunge at the cave bear\x1b[K\r\n";
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    folder.write("PLAIN.LOG", plain);
    folder.write("RAW.LOG", coloured);
    std::string expected = run_command(folder, {"sword", "orcs", "PLAIN.LOG"}).output;
    EXPECT_EQ(run_command(folder, {"--strip-ansi", "sword", "orcs", "RAW.LOG"}).output, expected);
    // Shows that the codes do disturb the matching; without this, equal reports above would say
    // nothing about the option.
    EXPECT_NE(run_command(folder, {"sword", "orcs", "RAW.LOG"}).output, expected) << "stripped without the option";
    EXPECT_EQ(run_command(folder, {"sword", "orcs", "RAW.LOG"}).output, dialogue_report(folder, "raw.log"))
        << "without the option the report is the dialogue's";
}

// A text that never matches is no failure: the report is still written and the status is 0. The
// warnings go to standard error, so a redirected report stays unchanged, and they come in the
// weapon file's order.
TEST(CommandLine, TextsInTheWrongLetterCaseWarnButSucceed) {
    temp_folder folder;
    folder.write("SWORD.CFG", "you swing\r\nyou smash\r\n");  // the wrong letter case
    folder.write("ORCS.DAT", orcs_file);
    folder.write("LOG.TXT", "You swing at the orc\nYou smash the orc for 3 damage!\n");
    run_result result = run_command(folder, {"sword", "orcs", "LOG.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error_output,
              "braxmore: warning: the miss text 'you swing' never occurred; it does occur in another letter case, "
              "and letter case counts\n"
              "braxmore: warning: the hit text 'you smash' never occurred; it does occur in another letter case, "
              "and letter case counts\n");
    EXPECT_FALSE(result.output.empty());
}

// A weapon or monster name without an extension gets its usual one, while "weapon.txt" has its own
// and is left alone. In "./sword" the dot belongs to the folder part and must not count as an
// extension. Names differing only in letter case from the file on disk are found.
TEST(CommandLine, PathsGetTheirExtensionAndAreFoundWhateverTheCase) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("Orcs.Dat", orcs_file);
    folder.write("weapon.txt", sword_file);
    folder.write("LOG.TXT", "You smash the orc for 3 damage!\n");
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"sword", "orcs", "log.txt"},
                                               {"SWORD.CFG", "ORCS.DAT", "LOG.TXT"},
                                               {"weapon.txt", "orcs", "log.txt"},
                                               {"./sword", folder.path + "/orcs", "./log.txt"}}) {
        run_result result = run_command(folder, arguments);
        EXPECT_EQ(result.status, 0) << arguments[0] << " " << arguments[1];
        // One swing and one hit for the orc show that the right weapon, monster and capture files
        // were all read.
        EXPECT_NE(result.output.find("orc           1     1"), std::string::npos) << arguments[0];
    }
}

// `stderr_begins` is only the start of the message; messages are compared in full in a separate
// test.
struct failure_case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string stderr_begins;
};

TEST(CommandLine, EveryUsageErrorAndRunFailureHasItsStatusAndOneLine) {
    std::string fifty_one;
    // Numbered from 0 to 50, that is 51 names, one more than a monster file may have.
    for (int index = 0; index < 51; ++index) fifty_one += "monster" + std::to_string(index) + "\r\n";
    // Status 2 means the arguments themselves are wrong, 99 that a run with well-formed arguments
    // failed on its files.
    const failure_case cases[] = {
        {"an unknown option", {"--colour", "sword", "orcs", "log.txt"}, 2, "braxmore: "},
        {"an unknown short option", {"-q", "sword", "orcs", "log.txt"}, 2, "braxmore: "},
        {"no names", {"--format=csv"}, 2, "braxmore: "},
        {"no capture", {"sword", "orcs"}, 2, "braxmore: "},
        {"a bad format", {"--format=xml", "sword", "orcs", "log.txt"}, 2, "braxmore: "},
        {"a format without its value", {"sword", "orcs", "log.txt", "--format"}, 2, "braxmore: "},
        {"a bad job count", {"--jobs=many", "sword", "orcs", "log.txt"}, 2, "braxmore: "},
        {"no job at all", {"--jobs=0", "sword", "orcs", "log.txt"}, 2, "braxmore: "},
        {"an absent weapon file", {"axe", "orcs", "log.txt"}, 99, "braxmore: "},
        {"an absent monster file", {"sword", "ogres", "log.txt"}, 99, "braxmore: "},
        {"a 51st monster name", {"sword", "many", "log.txt"}, 99, "braxmore: "},
        {"an absent capture", {"sword", "orcs", "log.txt", "none.txt"}, 99, "braxmore: "},
        {"a folder for a capture", {"sword", "orcs", "sub"}, 99, "braxmore: "},
        {"a folder for a weapon file", {"sub/", "orcs", "log.txt"}, 99, "braxmore: "},
    };
    for (const failure_case& c : cases) {
        // A new folder for each case, so a file created by one run can't be taken for another's.
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("MANY.DAT", fifty_one);
        folder.write("LOG.TXT", "You smash the orc for 3 damage!\n");
        std::filesystem::create_directory(folder.path + "/sub");
        run_result result = run_command(folder, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.what;
        // Holds also where a good capture comes before an absent one: no part of a report may be
        // written before the run is known to succeed.
        EXPECT_EQ(result.output, "") << c.what;
        EXPECT_EQ(result.error_output.rfind(c.stderr_begins, 0), 0u) << c.what << ": " << result.error_output;
        // Scripts can rely on one line for each failure, so the line ends are counted.
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1) << c.what;
        if (c.status == 2) {
            EXPECT_NE(result.error_output.find("--help"), std::string::npos) << c.what;
        }
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"LOG.TXT", "MANY.DAT", "ORCS.DAT", "SWORD.CFG", "sub"}))
            << c.what << ": nothing is created";
    }
}

// Writes to /dev/full fail with "no space left", so the tool must notice a failed write and not
// report success for a report that was lost. The help text goes the same way and is held to the
// same rule.
TEST(CommandLine, FailedStandardOutputIs99) {
    temp_folder folder;
    write_samples(folder);
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"sword", "orcs", "fight.log"}, {"--format=csv", "sword", "orcs", "fight.log"}, {"--help"}}) {
        run_result result = run_tool(folder, "", output_to::dev_full, arguments);
        EXPECT_EQ(result.status, 99) << arguments[0];
        EXPECT_EQ(result.error_output, "braxmore: could not write standard output: No space left on device\n")
            << arguments[0];
    }
}

TEST(CommandLine, HelpAndVersion) {
    temp_folder folder;
    for (const char* option : {"--help", "-h"}) {
        run_result help = run_command(folder, {option});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.output.find("--format"), std::string::npos);
        EXPECT_EQ(help.error_output, "");
    }
    run_result version = run_command(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("braxmore ", 0), 0u);
    // The second line names the vector search in use. It depends on the processor and the build,
    // so any of the five known names is accepted.
    EXPECT_EQ(std::count(version.output.begin(), version.output.end(), '\n'), 2);
    const std::string search = version.output.substr(version.output.find('\n') + 1);
    EXPECT_TRUE(search == "vector search: avx512\n" || search == "vector search: avx2\n" ||
                search == "vector search: sse2\n" || search == "vector search: neon\n" ||
                search == "vector search: portable\n")
        << search;
    // Neither option may leave a file behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

TEST(CommandLine, OptionsEndAtTheDoubleDashAndTakeSeparateValues) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
    // A capture whose name looks like an option, which only the double dash lets through.
    folder.write("--odd", "You smash the orc for 3 damage!\n");
    // Both options take their values as separate arguments. After "--" each argument is a file
    // name, so "--odd" is opened and not refused as unknown.
    run_result result = run_command(folder, {"--format", "csv", "--jobs", "2", "--", "sword", "orcs", "--odd"});
    EXPECT_EQ(result.status, 0) << result.error_output;
    EXPECT_EQ(result.output.rfind("monster,swings", 0), 0u);
    // One swing and one hit, so the file behind the double dash was really read.
    EXPECT_NE(result.output.find("orc,1,1,"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace braxmore::e2e

namespace braxmore::e2e {
namespace {

// Holds the whole message, where failure_case keeps only its beginning.
struct reason_case {
    const char* what;
    std::vector<std::string> arguments;
    std::string error_output;
};

TEST(CommandLine, FailureMessagesNameTheFileAndTheSystemsReason) {
    // The name in the message is the one the tool tried to open: "axe" appears as 'axe.CFG' with
    // its added extension, while a capture's name is quoted as given. The monster case uses
    // "sub.d" because a name with an extension gets none added, so the folder itself is tried.
    const reason_case cases[] = {
        {"a folder given as the capture",
         {"sword", "orcs", "sub"},
         "braxmore: cannot open capture file 'sub': Is a directory\n"},
        {"an absent capture",
         {"sword", "orcs", "none.txt"},
         "braxmore: cannot open capture file 'none.txt': No such file or directory\n"},
        {"an absent weapon file",
         {"axe", "orcs", "log.txt"},
         "braxmore: cannot open weapon file 'axe.CFG': No such file or directory\n"},
        {"a folder given as the monster file",
         {"sword", "sub.d", "log.txt"},
         "braxmore: cannot open monster file 'sub.d': Is a directory\n"},
    };
    for (const reason_case& c : cases) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", orcs_file);
        folder.write("LOG.TXT", "You smash the orc for 3 damage!\n");
        std::filesystem::create_directory(folder.path + "/sub");
        std::filesystem::create_directory(folder.path + "/sub.d");
        // The text after the last colon is the system's own wording for the error, so these
        // expectations rest on the messages of the C library in use.
        run_result result = run_command(folder, c.arguments);
        EXPECT_EQ(result.status, 99) << c.what;
        EXPECT_EQ(result.error_output, c.error_output) << c.what;
    }
}

}  // namespace
}  // namespace braxmore::e2e
