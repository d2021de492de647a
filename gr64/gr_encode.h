// Printer command encoders: each reserves its bytes in the command buffer and fills them.
#pragma once

#include <cstdint>

struct GrJobWriter;

constexpr uint8_t kGrCmdBeginPage = 96;
constexpr uint8_t kGrCmdEndPage = 97;
constexpr uint32_t kGrBeginPageBytes = 16;
constexpr uint32_t kGrEndPageBytes = 4;

// Begin page: {96, 0, 0, 0, u32 width, u32 length, u16 res_x, u16 res_y}. The command, or null.
uint8_t* GrEncodeBeginPage(GrJobWriter* w, int32_t width, int32_t length, uint16_t res_x,
                           uint16_t res_y);
// End page: {97, 0, 0, 0}. The command, or null.
uint8_t* GrEncodeEndPage(GrJobWriter* w);
