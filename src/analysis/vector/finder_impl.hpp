// The line finder and classifier (and the colour removal, finder_strip.hpp), written once over a
// vector type, for the files that build them for one instruction set each (finder_sse2.cpp,
// finder_avx2.cpp, finder_avx512.cpp, finder_neon.cpp).
//
// Everything it includes is in an unnamed namespace, and its tables are plain arrays (see
// finder.hpp): each of those objects has its own copy of every function, compiled with its own
// instruction set, and shares no symbol with another, so no copy built for a wider instruction
// set can be picked by the linker for code that runs everywhere. A test holds this true.
//
// Overview, for a range of whole lines (it ends with a line feed):
//
//   for each group of 32 windows:                                  look_at_group
//       for each window: stops and line feeds, as bit masks,       window_at
//           and whether an escape byte stands in it
//       (after a group in long lines: first every window put to a quick
//       test whether it holds anything at all, without a branch, window_is_plain
//       then only those that do looked at in full)                 look_at_long_group
//       list the places of the stops
//       a line still open from the group before: its end is the group's first line feed
//       for each stop not in a line already found:
//           a byte 26: return there, the data ends
//           a text's pair of bytes: the slot of the text that stands whole there, else skip it
//           its line's bounds from the feed bits of its window and the two around it
//                                                                  near_line_bounds
//               (a long line: its start from the feed bits of the group's windows before
//               it; its end from those after it, or else the line stays open into the
//               next group)                                        open_line_end
//           keep the line; a full batch: stop after it
//   for each kept line that is clean and short enough:             classify_batch
//       its first listed monster, its lowest kind, its damage marker   classify_line
//
// Words:
//   window   64 bytes of the range, looked at as 64 / width vectors (its parts; one with AVX-512)
//   group    32 windows looked at before their stops are taken in turn
//   stop     a place where a text may start (the text's first and last bytes stand where they
//            would; where all texts share a beginning, its first byte and one of the bytes that
//            follow it in the texts, or its first and last bytes) or an odd byte stands
//   odd byte a zero byte, a byte 26, or a carriage return without its line feed: a line with one
//            goes through the exact splitting of line reads instead of being classified here
//   slot     a present, non-empty action text's index in finder_texts, in kind order
//   kind     the action kind of a slot (miss, hit, crit, backstab, missed backstab)
//   head     the first eight bytes of a text or of a place, compared masked in one step
//   bucket   one of sixteen groups of names (or, bucket 7, the texts and the damage marker) that
//            share table bits for their first three bytes' nibbles; an entry is one of its texts;
//            each set of eight has tables of its own, and the second set is looked at only when
//            a name is in it
//   batch    up to found_batch lines found, then classified in one pass
//   piece    what one line read takes of a line: at most 254 bytes (scan.cpp)
#pragma once

#include "analysis/vector/finder_classify.hpp"
#include "analysis/vector/finder_compare.hpp"
#include "analysis/vector/finder_escapes.hpp"
#include "analysis/vector/finder_feeds.hpp"
#include "analysis/vector/finder_lines.hpp"
#include "analysis/vector/finder_strip.hpp"
#include "analysis/vector/finder_vector.hpp"
