// The line read on any stream: every piece is checked against the rule worked out directly on
// the bytes (cut at byte 26, carriage returns dropped, at most limit-1 characters a read, the
// text up to a zero byte, only a real line end removed), and nothing may be lost or left over.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sys/linereader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t limit = 2 + data[0] % (braxmore::line_buffer_size - 1);  // 2..255
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string stream;  // what the rule lets through
    for (char byte : input) {
        if (byte == 26) break;
        if (byte != 13) stream += byte;
    }
    braxmore::byte_source source;
    braxmore::attach_memory(source, input.data(), input.size());
    braxmore::line_buffer buffer{};
    std::size_t at = 0;
    for (;;) {
        braxmore::line_read read = braxmore::read_line(source, buffer, limit);
        if (read.status != braxmore::read_status::line) break;
        std::size_t line_end = stream.find('\n', at);
        std::size_t taken = line_end == std::string::npos ? stream.size() - at : line_end - at + 1;
        if (taken > limit - 1) taken = limit - 1;
        if (taken == 0) std::abort();  // a line from nothing
        std::string chunk = stream.substr(at, taken);
        bool ends_line = chunk.back() == '\n';
        std::string text = ends_line ? chunk.substr(0, chunk.size() - 1) : chunk;
        text = text.substr(0, text.find('\0'));
        if (read.took_line_end != ends_line) std::abort();
        if (read.length != text.size() || text.compare(0, text.size(), buffer.data(), read.length) != 0) std::abort();
        if (buffer[read.length] != 0 || read.length > limit - 2 + (ends_line ? 0 : 1)) std::abort();
        at += taken;
    }
    if (at != stream.size()) std::abort();  // bytes lost or left unread
    return 0;
}
