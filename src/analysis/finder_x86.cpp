// The line finders of x86-64: SSE2, which every such processor has, and AVX2 and AVX-512 where
// they run.
#include "analysis/ansi.hpp"
#include "analysis/finder.hpp"

namespace braxmore {
namespace finder_detail {
const char* find_lines_sse2(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found, bool& escapes);
const char* find_lines_avx2(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found, bool& escapes);
const char* find_lines_avx512(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                              std::size_t longest, found_line* lines, int& found, bool& escapes);
void classify_lines_sse2(const finder_texts& texts, const finder_names& names, found_line* lines, int count);
void classify_lines_avx2(const finder_texts& texts, const finder_names& names, found_line* lines, int count);
void classify_lines_avx512(const finder_texts& texts, const finder_names& names, found_line* lines, int count);
void strip_colour_windows_avx2(char* data, std::size_t size, std::size_t& at, std::size_t& kept);
void strip_colour_windows_avx512(char* data, std::size_t size, std::size_t& at, std::size_t& kept);
}  // namespace finder_detail

namespace {
// The AVX2 finder is also built for the bit instructions that came with it.
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

// The AVX-512 finder needs its foundation, its byte instructions and its byte permutes; the
// check also holds that the system saves the wide registers (else the flags read as absent).
bool has_avx512() {
    __builtin_cpu_init();
    return has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
}  // namespace

std::string_view best_finder_name() {
    if (has_avx512()) return "avx512";
    return has_avx2() ? "avx2" : "sse2";
}

line_finder best_finder() {
    if (has_avx512()) return finder_detail::find_lines_avx512;
    return has_avx2() ? finder_detail::find_lines_avx2 : finder_detail::find_lines_sse2;
}

line_classifier classifier_for(line_finder finder) {
    if (finder == finder_detail::find_lines_avx512) return finder_detail::classify_lines_avx512;
    if (finder == finder_detail::find_lines_avx2) return finder_detail::classify_lines_avx2;
    return finder == finder_detail::find_lines_sse2 ? finder_detail::classify_lines_sse2 : nullptr;
}

colour_window_stripper best_colour_window_stripper() {
    if (has_avx512()) return finder_detail::strip_colour_windows_avx512;
    return has_avx2() ? finder_detail::strip_colour_windows_avx2 : nullptr;
}

std::array<line_finder, 3> runnable_finders() {
    return {finder_detail::find_lines_sse2, has_avx2() ? finder_detail::find_lines_avx2 : nullptr,
            has_avx512() ? finder_detail::find_lines_avx512 : nullptr};
}

std::array<colour_window_stripper, 2> runnable_colour_window_strippers() {
    return {has_avx2() ? finder_detail::strip_colour_windows_avx2 : nullptr,
            has_avx512() ? finder_detail::strip_colour_windows_avx512 : nullptr};
}

}  // namespace braxmore
