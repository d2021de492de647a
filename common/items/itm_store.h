// The setting store: the one way a setting is read or written. Finds an item's storage in the
// current settings, the saved copy or the printer-default copy of a context (only through the
// checked addresses of dm_layout.h), reads and writes it by type and width, translates stored
// and shown values through the item's value map and moves text between the item and wide
// strings. A write into the current settings marks the item changed and raises its refresh
// requests. Owns no state of its own. Never runs a rule, never writes outside an item's bytes
// or past a caller's capacity, never allocates on the read and write paths.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;
struct SettingItem;
struct ControlDesc;

// Scale type whose two scales stay equal.
constexpr uint32_t kItmScaleTypeLinked = 1;

// The text ItmGetItemText writes for an item that holds no text.
constexpr const WCHAR* kItmWrongText = u"wrong";

// ---- Addresses ----
// The item's storage in the current settings; null for a null context or row, an item of area
// 0, no settings, or settings whose area header does not check out.
uint8_t* ItmGetItemAddress(const DriverContext* ctx, const SettingItem* row);
// The same in the saved copy and in the printer-default copy; also null when the copy does
// not exist.
uint8_t* ItmGetSavedItemAddress(const DriverContext* ctx, const SettingItem* row);
uint8_t* ItmGetPrinterDefaultItemAddress(const DriverContext* ctx, const SettingItem* row);

// ---- Reading ----
// Values are 64-bit: integers in the low 32 bits (types 1, 2 sign-extended, 4, 5
// zero-extended), one-bit items 0 or 1, text and block items the address of their storage.
// 0 when the item has no address.
uint64_t ItmGetItemValue(const DriverContext* ctx, const SettingItem* row);
uint64_t ItmGetItemSavedValue(const DriverContext* ctx, const SettingItem* row);
uint64_t ItmGetItemPrinterDefaultValue(const DriverContext* ctx, const SettingItem* row);
// By item id; out_row (may be null) receives the row, null for an id not in the table.
uint64_t ItmGetValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row);
uint64_t ItmGetSavedValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row);
uint64_t ItmGetPrinterDefaultValue(const DriverContext* ctx, uint32_t item_id,
                                   SettingItem** out_row);

// Shown values: the numbers by which pages and the model description know a value.
uint64_t ItmGetItemShownValue(const DriverContext* ctx, const SettingItem* row);
uint64_t ItmGetShownValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row);
uint64_t ItmGetShownValueByUiNumber(const DriverContext* ctx, uint32_t ui_number,
                                    SettingItem** out_row);
// The shown value of the item bound to the control (its row, else its UI item number).
uint64_t ItmGetControlShownValue(const DriverContext* ctx, const ControlDesc* control);

// Value-map translation on the block in force (the second block of vdmNUPType and
// vdmDuplexType while dmOrientation is 2, of vdmPunchType and vdmStapleType while the
// effective paper orientation flag is 1). Without a row or a map the value is returned as is;
// so is a value the map does not know. A shown value that only the other block of a two-block
// map knows (a portrait picture while the page is landscape, or the reverse) gives that
// block's stored value: both blocks name the same stored choices.
uint64_t ItmMapToShownValue(const DriverContext* ctx, const SettingItem* row, uint64_t stored);
uint64_t ItmMapToStoredValue(const DriverContext* ctx, const SettingItem* row, uint64_t shown);
// The stored value of a shown value as ItmMapToStoredValue finds it: 1 with *stored set when
// a block of the row's map knows the shown value, 0 without a row, a map or such a pair.
int ItmFindStoredValue(const DriverContext* ctx, const SettingItem* row, uint64_t shown,
                       uint64_t* stored);
// 1 when the map in force gives the stored value a shown value, else 0 (also without a map).
int ItmHasShownValue(const DriverContext* ctx, const SettingItem* row, uint64_t stored);

// ---- Writing ----
// Writes into the current settings by type (integers cut to the width, bits set for any
// non-zero value, text and blocks copied from the address or zero-filled for null), marks the
// row and the context changed, keeps vdmScaleV equal to vdmScaleH under scale type 1 and
// raises the row's refresh requests. Returns 1 when written, 0 when the item has no address
// or a text or block item is given a small number (below 0x10000) instead of an address.
int ItmSetItemValue(DriverContext* ctx, SettingItem* row, uint64_t value);
// By id; nothing happens for an id that is not in the table.
void ItmSetValue(DriverContext* ctx, uint32_t item_id, uint64_t value);
// Writes into the saved copy by type, with no marks, flags or follow-up steps.
void ItmSetItemSavedValue(DriverContext* ctx, const SettingItem* row, uint64_t value);
void ItmSetSavedValue(DriverContext* ctx, uint32_t item_id, uint64_t value);
// Writes into the printer-default copy by type, with no marks, flags or follow-up steps.
void ItmSetItemPrinterDefaultValue(DriverContext* ctx, const SettingItem* row, uint64_t value);
void ItmSetPrinterDefaultValue(DriverContext* ctx, uint32_t item_id, uint64_t value);
// ItmSetItemValue of the stored value that the shown value maps to.
void ItmSetItemShownValue(DriverContext* ctx, SettingItem* row, uint64_t shown);
void ItmSetShownValue(DriverContext* ctx, uint32_t item_id, uint64_t shown);
void ItmSetControlShownValue(DriverContext* ctx, const ControlDesc* control, uint64_t shown);
// For a text item (types 7, 8, 10, 11, 13-15) the value is a resource string id whose
// decorated text is stored; for any other item the value is a shown value.
void ItmSetShownValueOrText(DriverContext* ctx, uint32_t item_id, uint64_t value);
// 1 when ItmSetShownValueOrText takes the row's value for a string id (a text item), else 0.
int ItmIsTextItem(const SettingItem* row);

// ---- Text ----
// Copies the item's text into buffer as wide text, never more than capacity characters with
// the terminator: ANSI types (7, 10) converted within the item's size, wide types (8, 11)
// copied up to the item's size; any other type gives "wrong". Returns the item's address;
// null (buffer untouched) for a null argument, capacity below 1 or no address.
uint8_t* ItmGetItemText(const DriverContext* ctx, const SettingItem* row, WCHAR* buffer,
                        int capacity);
// Zero-fills the item through ItmSetItemValue (marked, notified), then stores the text cut to
// the item's size with its terminator: ANSI types converted, wide types copied; other types
// stay zero-filled. Returns the address, null for a null argument or no address.
uint8_t* ItmSetItemText(DriverContext* ctx, SettingItem* row, const WCHAR* text);
// The same on the item bound to the control with that id on any page of the context; null
// when no page has such a control.
uint8_t* ItmGetTextByControlId(DriverContext* ctx, uint16_t control_id, WCHAR* buffer,
                               int capacity);
uint8_t* ItmSetTextByControlId(DriverContext* ctx, uint16_t control_id, const WCHAR* text);

// The display text of the current value of the item with the UI item number, as the controls
// show it (option string, Boolean string, number with unit, text). A text item without a
// feature shows its text, never its value (the address of its storage). Always terminated
// within capacity characters. Returns the characters written (0 for a null buffer or capacity < 1).
int ItmFormatValueText(DriverContext* ctx, uint32_t ui_number, WCHAR* buffer, int capacity);

// The display table of list options: the string id that shows the shown value, applying every
// matching pair in table order; values without a pair come back unchanged.
uint32_t ItmMapDisplayString(uint32_t shown);
// {control id, string id} of the radio and check controls whose labels name list values; the
// table ItmMapDisplayString applies, ended by a row whose control id is 0.
struct ItmControlLabel {
  uint16_t control;
  uint16_t stringId;
};
extern const ItmControlLabel ItmControlLabelTable[];
