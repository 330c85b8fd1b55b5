#include "analysis/textfilter.hpp"

namespace braxmore {

#if defined(BRAXMORE_X86_FILTERS)
namespace filter_detail {
const char* find_mark_sse2(const filter_texts& texts, const char* at, const char* end, int& kind);
const char* find_mark_avx2(const filter_texts& texts, const char* at, const char* end, int& kind);
}  // namespace filter_detail

namespace {
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
}  // namespace

mark_finder best_mark_finder() { return has_avx2() ? filter_detail::find_mark_avx2 : filter_detail::find_mark_sse2; }

std::array<mark_finder, 2> runnable_mark_finders() {
    return {filter_detail::find_mark_sse2, has_avx2() ? filter_detail::find_mark_avx2 : nullptr};
}
#else
mark_finder best_mark_finder() { return nullptr; }

std::array<mark_finder, 2> runnable_mark_finders() { return {nullptr, nullptr}; }
#endif

}  // namespace braxmore
