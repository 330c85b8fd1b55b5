// The capture scan with a pattern file's rules: whole lines, each tried against the rules in file
// order; an event waits for the next line when a then rule could turn it.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/rules/patterns.hpp"
#include "analysis/scan/scan_context.hpp"

namespace braxmore {

/// Readies a context whose `patterns` are set: the rows the list has, and the search for the
/// rules' longest literal parts, with the finder of `kernels` when it can take them (none:
/// without a vector finder).
void start_pattern_scan(scan_context& context, const vector_kernels& kernels);

/// Counts the lines of a block, the text-file rule applied; a line may run on into the next one.
void scan_pattern_block(scan_context& context, const char* data, std::size_t size);

/// Counts one piece a line read made under "rules: classic": the first rule in file order that
/// matches it decides its kind, counted as a weapon file counts (a then rule may turn it first).
void count_classic_piece(scan_context& context, std::string_view text);

/// Counts the line in progress, if any (with every character), and the event held back.
void finish_pattern_scan(scan_context& context);

/// Drops the line in progress and the event held back, as when the capture starts over.
void drop_pattern_lines(scan_context& context);

}  // namespace braxmore
