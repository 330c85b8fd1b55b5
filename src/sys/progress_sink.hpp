// How a long job tells whoever shows its progress how far it got.
#pragma once

#include <cstdint>

namespace braxmore {

/// Told the bytes done so far; an empty sink is told nothing.
struct progress_sink {
    void (*report)(std::uint64_t bytes_done, void* context) = nullptr;
    void* context = nullptr;
};

}  // namespace braxmore
