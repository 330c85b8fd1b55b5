#include "analysis/textfilter.hpp"

namespace braxmore {

#if defined(BRAXMORE_X86_FILTERS)
namespace filter_detail {
const char* find_mark_sse2(const filter_texts& texts, const char* at, const char* end, int& kind);
const char* find_mark_avx2(const filter_texts& texts, const char* at, const char* end, int& kind);
const char* find_line_end_sse2(const char* at, const char* end, bool& clean);
const char* find_line_end_avx2(const char* at, const char* end, bool& clean);
}  // namespace filter_detail

namespace {
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}


constexpr vector_finders sse2{filter_detail::find_mark_sse2, filter_detail::find_line_end_sse2};
constexpr vector_finders avx2{filter_detail::find_mark_avx2, filter_detail::find_line_end_avx2};
}  // namespace

vector_finders best_finders() { return has_avx2() ? avx2 : sse2; }

std::array<vector_finders, 2> runnable_finders() { return {sse2, has_avx2() ? avx2 : vector_finders{}}; }
#else
vector_finders best_finders() { return {}; }

std::array<vector_finders, 2> runnable_finders() { return {}; }
#endif

}  // namespace braxmore
