// Unpacking of the printer's packed glyph format.
#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks into exactly out_size bytes (bytes no token reaches are zero). The packed bytes
// consumed (all of in_size, or fewer when the output filled up exactly), or -1 for malformed
// data: a token writing past out_size, or a byte missing at the end of the input.
int64_t JdUnpackGlyph(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

// The same walk without an output: what JdUnpackGlyph would answer for an output of out_size
// bytes. The reader checks a glyph this way without allocating by the sizes the job gives.
int64_t JdCheckPackedGlyph(const uint8_t* in, size_t in_size, uint64_t out_size);
