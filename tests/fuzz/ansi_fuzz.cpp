// Fuzz harness of the escape removal: whatever the bytes and however they are cut into blocks,
// the vector windows (where the processor has them) leave what the byte rule leaves, and the
// state carried to the next block is the same.
//
// Input: a byte whose value sets the block size (1 to 256), then the bytes to strip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/lines/ansi.hpp"
#include "analysis/vector/finder.hpp"

namespace {
using namespace braxmore;

std::string stripped(const std::string& raw, std::size_t block_size, colour_window_stripper windows,
                     ansi_state& state) {
    std::string out;
    for (std::size_t at = 0; at < raw.size(); at += block_size) {
        std::string block = raw.substr(at, block_size);
        block.resize(strip_ansi_with(windows, state, block.data(), block.size()));
        out += block;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t block_size = std::size_t{data[0]} + 1;
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    ansi_state by_rule = ansi_state::text;
    ansi_state by_windows = ansi_state::text;
    const std::string expected = stripped(raw, block_size, nullptr, by_rule);
    for (colour_window_stripper windows : runnable_colour_window_strippers()) {
        if (windows == nullptr) continue;
        by_windows = ansi_state::text;
        if (stripped(raw, block_size, windows, by_windows) != expected || by_windows != by_rule) std::abort();
        // One block of the whole input: windows at every offset of a long run.
        ansi_state whole_by_windows = ansi_state::text;
        ansi_state whole_by_rule = ansi_state::text;
        if (stripped(raw, raw.size() + 1, windows, whole_by_windows) !=
                stripped(raw, raw.size() + 1, nullptr, whole_by_rule) ||
            whole_by_windows != whole_by_rule)
            std::abort();
    }
    return 0;
}
