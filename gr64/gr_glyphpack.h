// The packed glyph format: zero runs, repeated bytes and literals. Free of the PDEV and the
// platform, so that the fuzz target links it alone.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kGrPackFailed = -1;

// Packs in_length bytes into at most capacity bytes. The packed length (0 for all zeros), or
// kGrPackFailed when it does not fit the capacity or a 16-bit count.
int32_t GrPackGlyph(const uint8_t* in, size_t in_length, uint8_t* out, size_t capacity);
// A glyph bitmap of rows * row_bytes bytes: the packed length, or 0 to send it unpacked.
int32_t GrPackGlyphBits(const uint8_t* bits, uint8_t* out, size_t capacity, uint32_t rows,
                        uint32_t row_bytes);
