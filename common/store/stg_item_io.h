// The one-item readers and writers of the setting store: one item's value between the
// context's settings and printer data, an ini file or an ini image, in the encoding its type
// and size fix (1, 2 or 4 little-endian bytes, the storage bytes of a text or block, wide text
// as REG_SZ; "vdmLogging" as REG_DWORD; numbers as decimal text in ini). Never writes outside
// the item's storage.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct SettingItem;
struct XferServiceSession;

// Mode bit of StgReadItemFromPrinterData: read through the print server.
constexpr uint32_t kStgReadRemote = 0x10;

// Reads the item's value from printer data under its key. A bit item's value goes through the
// setter (marks the item changed); other values are copied into its storage unmarked (a shorter
// stored value leaves zeros behind it). 1 when read or when the row has no key; 0 on failure
// (the item unchanged). With kStgReadRemote the value comes from the print server through the
// open service session remote_source (none: nothing arrives).
int StgReadItemFromPrinterData(HANDLE printer, DriverContext* ctx, SettingItem* row,
                               uint32_t mode, XferServiceSession* remote_source);
// User codes (vdmUserCode, vdmLogCode, vdmDllLogCode, wdmDllLogCode): printer data is read by
// every user of the printer, so these go there only as a blob protected for the user who
// wrote it. Reading takes such a blob back (another user's blob stays unread: 0, the item
// unchanged) and still takes an older clear value of at most the item's size, which is then
// rewritten protected when the printer allows it.
int StgIsProtectedPrinterDataItem(uint64_t id);
// Writes the item's value to printer data under its key. 1 when written, when the row has no
// key or a text item has no storage; 0 when the printer refused the value.
int StgWriteItemToPrinterData(HANDLE printer, DriverContext* ctx, SettingItem* row);
// Reads the item from the ini file at ini_path, or, when section_view is given, from that
// section of an ini image at *cursor (see StgReadIniImageString). The section is the row's,
// else the printer name. 1 when a value was taken; 0 when none (empty or missing values take
// nothing, except that a stored empty text clears a blankable item). 1 doing nothing when the
// row has no key, or when no image is given and the path is null, empty or has no drive
// letter.
int StgReadItemFromIni(DriverContext* ctx, SettingItem* row, const WCHAR* ini_path,
                       const char* section_view, uint32_t* cursor);
// Writes the item as key=value to the ini file at ini_path, or, when out_image is given,
// appends it to that block at *position within capacity. 1 when written or nothing to do (the
// checks of StgReadItemFromIni); 0 when the write failed or the block is full.
int StgWriteItemToIni(HANDLE printer, DriverContext* ctx, SettingItem* row,
                      const WCHAR* ini_path, char* out_image, uint32_t* position,
                      uint32_t capacity);
// Writes the item where its class and store kind put it: classes 1 and 3 to ini (store kind
// 2), class 2 to printer data (kind 1) or ini (kind 2). A null ini_path is the settings ini.
// The writer's answer; 1 when nothing is written.
int StgWriteItemToStore(HANDLE printer, DriverContext* ctx, SettingItem* row,
                        const WCHAR* ini_path);
// As StgReadItemFromPrinterData (mode 0) / StgWriteItemToPrinterData, under the item's field
// name (e.g. "vdmUserCode") instead of its key; the row's key is restored afterwards. 0 for a
// null row or a row without a field name.
int StgReadItemFromPrinterDataByName(HANDLE printer, DriverContext* ctx, SettingItem* row);
int StgWriteItemToPrinterDataByName(HANDLE printer, DriverContext* ctx, SettingItem* row);
