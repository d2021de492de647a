// The status set handlers of paper, layout and finishing. Each has the SET signature of the
// status tables: 1 done, -1 refused (the last error says why). They read the caller's 32-byte
// status record (version at byte 0, values from byte 4, the requested switch at byte 28) and
// never read the change list or the mode.
#pragma once

#include <cstdint>

#include "common/base/context.h"
#include "exclude/api_set_rows.h"

// Custom sizes wider or longer than this (tenths of a millimetre) do not fit the public 16-bit
// paper fields: those are then 0 and the size lives in the driver-private fields only
// (vdmFuncSelectFreeShortOver on).
constexpr uint32_t kApiPublicPaperMax = 32760;

// 1 when a custom size typed in the user's display unit lies within the model's custom-size
// extent (tenths of a millimetre; from level 16 the 32-bit extents of capabilities 124 and 125,
// below it the 16-bit ones of 13 and 14), 0 otherwise and for a width or length of 0. The full
// values are compared, never only their low 16 bits.
int32_t ApiIsCustomSizeInRange(DriverContext* ctx, uint32_t width, uint32_t length);

int32_t ApiSetPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);  // 7
int32_t ApiSetOutPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);  // 8
int32_t ApiSetScale(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                    int32_t mode);  // 11
int32_t ApiSetCover(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                    int32_t mode);  // 12
int32_t ApiSetMarkSheet(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);  // 13
int32_t ApiSetNup(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                  int32_t mode);  // 14
int32_t ApiSetDuplex(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode);  // 15
int32_t ApiSetBindingMargin(DriverContext* ctx, uint32_t id, void* record,
                            uint8_t* change_list, int32_t mode);  // 18
int32_t ApiSetSort(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                   int32_t mode);  // 19
// Staple (20) and punch (21): one switch and one type item each.
int32_t ApiSetFinisherType(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
int32_t ApiSetPaperRotation(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);  // 28

// The handlers of this group by status id.
inline constexpr ApiSetHandlerRow kApiLayoutSetHandlers[] = {
    {7, ApiSetPaperSize},        {8, ApiSetOutPaperSize},   {11, ApiSetScale},
    {12, ApiSetCover},           {13, ApiSetMarkSheet},     {14, ApiSetNup},
    {15, ApiSetDuplex},          {18, ApiSetBindingMargin}, {19, ApiSetSort},
    {20, ApiSetFinisherType},    {21, ApiSetFinisherType},  {28, ApiSetPaperRotation},
};
