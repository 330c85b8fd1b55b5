/*
 * Checks number and text formatting against literal strings. The fixed-point cases call the
 * formatter on a local buffer, while the print_format cases redirect the program's output into a
 * string, flush it and put the redirection back.
 */
#include "report/format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sys/output.hpp"

namespace braxmore {
namespace {

std::string fixed(float value, int width, int precision) {
    char out[64];
    // The text is cut by the returned length, so no terminator is needed.
    return std::string(out, format_fixed(out, value, width, precision));
}

struct fixed_case {
    float value;
    int width, precision;
    const char* expected;
};

TEST(FormatFixed, ExactValueTiesToEven) {
    // The float's exact value decides: 0.25 is a true tie and gives 0.2, but 0.35F is slightly
    // below 0.35 and gives 0.3, and 0.05F slightly above and gives 0.1.
    const fixed_case cases[] = {
        {0.5F, 3, 0, "  0"},   {1.5F, 3, 0, "  2"},        {2.5F, 3, 0, "  2"},       {3.5F, 3, 0, "  4"},
        {12.5F, 3, 0, " 12"},  {0.25F, 4, 1, " 0.2"},      {0.75F, 4, 1, " 0.8"},     {0.35F, 4, 1, " 0.3"},
        {0.0F, 4, 1, " 0.0"},  {33.333332F, 4, 1, "33.3"}, {66.66667F, 4, 1, "66.7"}, {100.0F, 4, 1, "100.0"},
        {999.0F, 3, 0, "999"}, {1234.5F, 3, 0, "1234"},    {0.05F, 4, 1, " 0.1"},     {16777216.0F, 5, 0, "16777216"},
    };
    for (const fixed_case& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.precision), c.expected)
            << c.value << " %" << c.width << "." << c.precision << "f";
    }
}

bool append_to_string(const char* data, std::size_t size, void* context) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

std::string formatted(std::string_view format, std::initializer_list<field> values) {
    std::string text;
    output::redirect(append_to_string, &text);
    print_format(format, values);
    // Flushing comes before the redirection ends, so that buffered text still reaches the string.
    output::flush();
    output::redirect(nullptr, nullptr);
    return text;
}

TEST(PrintFormat, FillsConversionsInOrder) {
    EXPECT_EQ(formatted("%-9s|", {text_field("orc")}), "orc      |");
    EXPECT_EQ(formatted("%-9s|", {text_field("dark aven")}), "dark aven|");
    // The width is a minimum: 123456 overruns its three columns uncut.
    EXPECT_EQ(formatted("%5.0f|%3.0f", {whole_field(7), whole_field(123456)}), "    7|123456");
    EXPECT_EQ(formatted("[%4.1f] %%", {real_field(2.25F)}), "[ 2.2] %");
    EXPECT_EQ(formatted("no conversions\n", {}), "no conversions\n");
}

}  // namespace
}  // namespace braxmore
