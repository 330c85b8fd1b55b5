// Processors without a vector line finder: every line is looked at in turn.
#include "analysis/vector/finder.hpp"

namespace braxmore {

std::array<vector_kernels, 3> runnable_kernels() { return {}; }

}  // namespace braxmore
