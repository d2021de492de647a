// The common-settings block of the device mode (bytes 276-348): an application that knows
// only this block writes a small request into it (duplex, sort, punch, staple, output tray,
// resolution, scale, N-up, output paper, or a reset or refresh) and hands the device mode back;
// the merge turns the request into items, runs the dependent rules and writes the result into
// the same device mode, leaving the context's own settings as they were. The driver also fills
// the block's capability part before a device mode is handed out. Never reads a request from a
// device mode that does not hold the driver's whole private part.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Block layout (device-mode offsets): mark "ZCOMMON" at 276 (8 bytes), version at 284, the
// request at 285 (32 bytes), the capabilities at 317 (32 bytes).
inline constexpr char kDmZcomMark[] = "ZCOMMON";
constexpr uint8_t kDmZcomVersion = 5;
constexpr int kDmZcomBlockBytes = 32;
constexpr int kDmZcomRequestOffset = 65;   // from the private part's start (220 + 65 = 285)

// Request byte 0.
constexpr uint8_t kDmZcomKindReset = 2;
constexpr uint8_t kDmZcomKindRefresh = 3;
constexpr uint8_t kDmZcomKindResetReloadRefresh = 4;
// Request byte 1: the block holds a request.
constexpr uint8_t kDmZcomPresent = 1;

// Option values of the available-option lists: 16 bits in the UI build, 32 in the others.
#if defined(VRAX_BUILD_UI)
using ItmOptionValue = uint16_t;
#else
using ItmOptionValue = uint32_t;
#endif

// Writes the ini-name and version strings before the block, then the mark and version (UI
// build only; the others write an empty mark and version 0) and zeroes request and
// capabilities.
void DmInitZcomBlock(DriverContext* ctx);
// Applies the request of the device mode to it. 1 when done or nothing was requested, 0 when
// memory ran out or a refresh failed.
int DmApplyZcomRequest(DriverContext* ctx, DEVMODEW* devmode);
// Stores the value; the item's bit in the change mask, or 0 (nothing stored) for an item the
// request does not set.
uint32_t DmApplyZcomItem(DriverContext* ctx, uint32_t item_id, uint64_t value);
// Runs the change Transacts of every item whose bit is in the mask, in mask order.
void DmRunZcomTransacts(DriverContext* ctx, uint32_t change_mask);
// Fills the capability part from the current settings and empties the request. 1 when done,
// 0 when memory ran out (nothing stored).
int DmWriteZcomCaps(DriverContext* ctx);

// The stored values of the PickOne feature's options that are not hidden now, in option order;
// their count, or -1 for an item without a row, node, PickOne feature or available option, or
// an option without a used option name. With null values only the count; at most capacity
// values are written.
int32_t ItmListAvailableOptionsN(DriverContext* ctx, ItmOptionValue* values, int32_t capacity,
                                 uint32_t item_id);
// The same for an array sized by a count asked just before.
int32_t ItmListAvailableOptions(DriverContext* ctx, ItmOptionValue* values, uint32_t item_id);
// ItmListAvailableOptions of vdmOutputTrayID.
int32_t ItmListAvailableOutputTrays(DriverContext* ctx, ItmOptionValue* values);
