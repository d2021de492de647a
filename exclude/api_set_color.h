// The status set handlers of colour and quality: resolution, toner planes, colour mode and the
// colour adjustments, the user print macros, toner saving and colour matching. Each has the
// SET signature of the status tables: 1 done, -1 refused (the last error says why: 100 for a
// missing resolution feature or row, 1000 when toner saving needs user macro 160, else the 7
// the core left). While the adjustment mode is per object, a colour value goes to the variant
// of its setting for the object chosen; the value check always asks the setting itself.
#pragma once

#include "exclude/api_set_rows.h"

// 34: the resolution, a value (numeric feature) or a row of the resolution table (list).
int32_t ApiSetResolution(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);
// 35: the four toner planes; all four off is refused.
int32_t ApiSetTonerPlanes(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                          int32_t mode);
// 39: the colour mode; 255 only when the colour-mode list offers it and, per object, for
// images only.
int32_t ApiSetColorMode(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// 40, 41, 42, 46, 267, 269: one signed 16-bit colour value at byte 8.
int32_t ApiSetColorValue(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);
// 43: red, green and blue at bytes 8, 10 and 12.
int32_t ApiSetColorBalance(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
// 262: the print and balance macros, or a user print macro (a stored print quality).
int32_t ApiSetMacros(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode);
// 264: toner saving and its switch.
int32_t ApiSetTonerSave(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// 266: the colour-matching method, while colour matching is on.
int32_t ApiSetIcmType(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);

inline constexpr ApiSetHandlerRow kApiColorSetHandlers[] = {
    {34, ApiSetResolution},   {35, ApiSetTonerPlanes}, {39, ApiSetColorMode},
    {40, ApiSetColorValue},   {41, ApiSetColorValue},  {42, ApiSetColorValue},
    {43, ApiSetColorBalance}, {46, ApiSetColorValue},  {262, ApiSetMacros},
    {264, ApiSetTonerSave},   {266, ApiSetIcmType},    {267, ApiSetColorValue},
    {269, ApiSetColorValue},
};
