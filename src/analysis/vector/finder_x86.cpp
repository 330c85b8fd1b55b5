// The line finders of x86-64: SSE2, which every such processor has, and AVX2 and AVX-512 where
// they run.
#include "analysis/vector/finder.hpp"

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
std::uint64_t count_escape_lines_sse2(const char* data, std::size_t size, bool& counted);
std::uint64_t count_escape_lines_avx2(const char* data, std::size_t size, bool& counted);
std::uint64_t count_escape_lines_avx512(const char* data, std::size_t size, bool& counted);
void strip_colour_windows_avx512(char* data, std::size_t size, std::size_t& at, std::size_t& kept);
int list_line_feeds_sse2(const char* begin, const char* end, std::uint32_t* feeds);
int list_line_feeds_avx2(const char* begin, const char* end, std::uint32_t* feeds);
int list_line_feeds_avx512(const char* begin, const char* end, std::uint32_t* feeds);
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

std::array<vector_kernels, 3> runnable_kernels() {
    using namespace finder_detail;
    const vector_kernels none_avx2{"avx2", nullptr, nullptr, nullptr, nullptr, nullptr};
    const vector_kernels none_avx512{"avx512", nullptr, nullptr, nullptr, nullptr, nullptr};
    return {vector_kernels{"sse2", find_lines_sse2, classify_lines_sse2, nullptr, count_escape_lines_sse2,
                           list_line_feeds_sse2},
            has_avx2() ? vector_kernels{"avx2", find_lines_avx2, classify_lines_avx2, strip_colour_windows_avx2,
                                        count_escape_lines_avx2, list_line_feeds_avx2}
                       : none_avx2,
            has_avx512()
                ? vector_kernels{"avx512", find_lines_avx512, classify_lines_avx512, strip_colour_windows_avx512,
                                 count_escape_lines_avx512, list_line_feeds_avx512}
                : none_avx512};
}

}  // namespace braxmore
