#include "analysis/lines/line_model.hpp"

#include <algorithm>

namespace braxmore {

const char* last_line_end(const char* begin, const char* end) {
    // Most lines are short: a look back over the last bytes finds it.
    const char* near = end - std::min<std::ptrdiff_t>(end - begin, 256);
    for (const char* at = end; at > near; --at) {
        if (at[-1] == line_feed) return at - 1;
    }
    // In a long line: searches forwards, a stretch at a time going back, rather than byte by byte.
    for (const char* stretch_end = near; stretch_end > begin;) {
        const char* from = stretch_end - std::min<std::ptrdiff_t>(stretch_end - begin, 4096);
        const char* last = nullptr;
        for (const char* at = from;; ++at) {
            at = static_cast<const char*>(std::memchr(at, line_feed, static_cast<std::size_t>(stretch_end - at)));
            if (at == nullptr) break;
            last = at;
        }
        if (last != nullptr) return last;
        stretch_end = from;
    }
    return nullptr;
}

std::string_view first_piece_of(std::string_view line, line_buffer& text) {
    piece_builder piece;
    std::size_t consumed = 0;
    if (feed_piece(piece, line.data(), line.size(), text.data(), line_buffer_size, consumed) != feed_status::complete) {
        finish_piece(piece, text.data());  // the whole line is one piece
    }
    return std::string_view(text.data(), piece.text_length);
}

}  // namespace braxmore
