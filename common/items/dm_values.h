// Allowed-value lists and fixed value sets. Owns the static table of the 259 items whose
// values are checked against a fixed list (validation repairs any other value), and the 13
// value sets the duplex derivation, the settings files and the merge test membership in.
// Values are the stored values of the items. Never writes a table; a lookup of an unknown id
// or set answers "not listed", never a neighbouring row.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// A row of the allowed-value lists or of the value sets: the item id (-1 in a value set, 0 in
// the end row), the number of values and the values themselves.
struct DmValueList {
  int16_t itemId;
  int32_t count;
  const int32_t* values;
};
VXP_CHECK_SIZE(DmValueList, 16);
VXP_CHECK_OFFSET(DmValueList, count, 4);
VXP_CHECK_OFFSET(DmValueList, values, 8);

constexpr int32_t kDmValueListCount = 259;    // rows before the end row
constexpr int32_t kDmValueListValues = 15068; // values of all rows together
constexpr int32_t kDmValueSetCount = 13;      // sets 0-12
constexpr int32_t kDmValueSetRows = 14;       // with the end row

// The value sets by number. Sets 9-12 are subsets of sets 0 and 1 for the merge and
// defaults code; 3 and 4 hold the same members.
enum DmValueSet : int32_t {
  kDmSetDuplexClass1 = 0,      // vdmDuplexType: dmDuplex 3 in portrait, 2 in landscape
  kDmSetDuplexClass2 = 1,      // vdmDuplexType: dmDuplex 2 in portrait, 3 in landscape
  kDmSetFontListItems = 2,     // items 10004-10009, kept out of settings passes
  kDmSetHeaderItems = 3,       // the public header members 1-5
  kDmSetHeaderItems2 = 4,
  kDmSetLocalExtItems = 5,     // extension items that stay with the printer
  kDmSetSourceOptionItems = 6, // installed input options
  kDmSetOutputOptionItems = 7, // installed output options
  kDmSetTrayFieldItems = 8,    // tray fields and orientations
};

// The allowed-value lists, ended by a row whose item id is 0.
const DmValueList* DmGetValueListTable();
// The value sets, ended by a row with count 0; the number of rows with the end row (14) goes
// to out_rows when given.
const DmValueList* DmGetValueSetTable(int32_t* out_rows);

// The allowed-value row of the item, or null when the item has no static list.
const DmValueList* DmFindValueList(uint32_t item_id);
// Value set n (0-12), or null for any other number.
const DmValueList* DmGetValueSet(int32_t n);
// 1 when the value is one of the row's values; 0 for a null row or a miss.
int DmIsInValueList(const DmValueList* row, int32_t value);
// 1 when the item has a list and the value is in it; 0 otherwise (also for items without one).
int DmIsValidValue(uint32_t item_id, int32_t value);
// 1 when the value is in value set n.
int DmIsInValueSet(int32_t n, int32_t value);
