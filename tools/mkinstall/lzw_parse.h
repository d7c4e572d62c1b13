// The LZW coder of `mkinstall build`: the same stream as the greedy coder of
// lzw_encode.h, but each block's phrases chosen by a look-ahead parse so that the
// block takes fewer codes. Each block keeps whichever of greedy and the look-ahead
// parses is the smallest, so no block is ever larger than greedy's.
#ifndef MKINSTALL_LZW_PARSE_H
#define MKINSTALL_LZW_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mkinstall {

// How hard the coder tries: greedy alone (lzw_encode), the default, or more
// look-ahead runs per block for the last few tenths of a percent.
enum class lzw_effort { greedy, normal, best };

// The CPUs this process may run on (its affinity mask, as taskset sets it), at least 1.
unsigned usable_cpus();

// Appends the stream of data[0..size) (all its blocks) to `out`. Blocks are coded on
// up to `threads` threads (0: usable_cpus()); the bytes do not depend on it.
void lzw_encode_parsed(const uint8_t *data, size_t size, lzw_effort effort, std::vector<uint8_t> *out,
                       unsigned threads = 0);

}  // namespace mkinstall

#endif
