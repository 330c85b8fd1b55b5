// Buffered standard output with a sticky error state.
#pragma once

#include <string_view>

namespace braxmore::output {

/// Where flushed bytes go; returns false when the write failed.
using writer_function = bool (*)(const char* data, std::size_t size, void* context);

/// Appends text to the output buffer.
void say(std::string_view text);

/// Writes the buffered text out; done before every wait for input.
void flush();

/// Whether every write since the start succeeded.
bool healthy();

/// Why standard output is not healthy: the system's reason of the failed write, or that it was
/// closed when the process started.
const char* failure_reason();

/// Sends output to `writer` instead of standard output (for tests); null restores standard output.
void redirect(writer_function writer, void* context);

}  // namespace braxmore::output
