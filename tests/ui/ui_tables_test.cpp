// The static page and control tables of the property-sheet engine, the item sizes and the
// printer picture's click zones, and the lookups over a context's copy of the pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"

namespace {

// Every test below reads the pages through this one accessor. Tests that need controls flatten it
// with AllControls, and tests that need one page pick it with StaticPage. The context tests at the
// end compare the addresses they get back with rows of this same table, so it must return a
// reference to the global and not a copy.
const PageTable& Static() { return g_UiStaticPageTable; }

// Every static control in table order, with its page.
std::vector<std::pair<const PageDesc*, const ControlDesc*>> AllControls() {
  // The pairs point into the static table itself, so they stay valid after the vector is gone. A
  // control id used on two pages gives two entries, which is why most checks name a control by
  // page and id together.
  std::vector<std::pair<const PageDesc*, const ControlDesc*>> all;
  for (int64_t p = 0; p < Static().count; ++p) {
    const PageDesc& page = Static().rows[p];
    for (int i = 0; i < page.controlCount; ++i) all.emplace_back(&page, &page.controls[i]);
  }
  return all;
}

// The static page with that dialog id, or null.
const PageDesc* StaticPage(uint16_t dialog) {
  // A linear scan that returns the first row with the id. Callers assert the result before using
  // it, because an unknown dialog id yields null.
  for (int64_t i = 0; i < Static().count; ++i) {
    if (Static().rows[i].dialogId == dialog) return &Static().rows[i];
  }
  return nullptr;
}

// The item a control's UI item number binds (0 for none), through the symbol table.
uint16_t BoundItem(const ControlDesc& control) {
  // Zero covers two cases: no symbol has this UI number, or the symbol exists but binds no item. A
  // test expecting 0 cannot tell them apart; BoundRowsAndSymbols closes that gap by asserting that
  // every control's symbol exists.
  const SymbolEntry* symbol = ItmFindSymbolByUiNumber(static_cast<uint16_t>(control.uiNumber));
  return symbol ? symbol->itemId : 0;
}

// The page table as the driver's design gives it: dialog id, symbol, UI item number, flags,
// help id, control count.
struct PageRow {
  // The rows below are filled by position, so the order of these fields must match the columns.
  // The symbol serves twice: it is compared with the page's own text and is also the key for the
  // symbol lookup.
  uint16_t dialog;
  const char* symbol;
  uint16_t ui;
  uint16_t flags;
  uint16_t help;
  int16_t controls;
};
// Row order is part of the expectation, since row i here is compared with row i of the static
// table. The UI numbers run without a gap from 369 for the first page to 447 for the last, so a
// page added or moved changes the numbers of those after it. Other tests rely on both ends: 1001
// is row 0, 4013 is the last row, and 447 is the highest page number.
constexpr PageRow kPages[] = {
    {1001, "QLX_IDD_PRESET", 369, 0x0001, 20101, 42},
    {1002, "QLX_IDD_BASIC", 370, 0x0011, 22001, 54},
    {1003, "QLX_IDD_EDIT", 371, 0x0011, 22301, 45},
    {1004, "QLX_IDD_FINISH", 372, 0x0011, 22701, 30},
    {1042, "QLX_IDD_CVRMARK", 373, 0x0011, 24001, 26},
    {1005, "QLX_IDD_OTHERS", 374, 0x0011, 22801, 20},
    {1006, "QLX_IDD_PRINTQUALITY", 375, 0x0001, 21401, 39},
    {1010, "QLX_IDD_DIALOG_INIT", 376, 0x0005, 20301, 49},
    {1011, "QLX_IDD_DIALOG_OPTION", 377, 0x0006, 21001, 27},
    {1009, "QLX_IDD_TTF", 378, 0x0002, 23201, 10},
    {1008, "QLX_IDD_USER_CODE", 379, 0x0002, 23301, 5},
    {1015, "QLX_IDD_DIALOG_PRINTPOST", 380, 0x0006, 20801, 23},
    {1007, "QLX_IDD_MAINTENANCE", 381, 0x0004, 20201, 14},
    {1012, "QLX_IDD_DIALOG_ROTATION", 382, 0x0004, 20401, 8},
    {1013, "QLX_IDD_DIALOG_UNIT", 383, 0x0004, 20501, 6},
    {1014, "QLX_IDD_DIALOG_SORT", 384, 0x0004, 20601, 11},
    {1016, "QLX_IDD_DIALOG_ACTION", 385, 0x0004, 20701, 14},
    {1017, "QLX_IDD_DIALOG_FREESIZE", 386, 0x0004, 20901, 40},
    {1018, "QLX_IDD_DIALOG_SCALE", 387, 0x0004, 21101, 13},
    {1019, "QLX_IDD_DIALOG_PRINTTYPE", 388, 0x0004, 21201, 27},
    {1020, "QLX_IDD_DIALOG_STATUS", 389, 0x0004, 0, 3},
    {1021, "QLX_IDD_DIALOG_USER_PQC", 390, 0x0020, 21601, 36},
    {1038, "QLX_IDD_DIALOG_USER_BALANCE", 391, 0x0020, 23601, 25},
    {4004, "QLX_IDD_DIALOG_USER_TTF", 392, 0x0004, 21402, 13},
    {1029, "QLX_IDD_DIALOG_USER_OTHERS", 393, 0x0020, 21801, 15},
    {1022, "QLX_IDD_DIALOG_STAMP_CHAR", 394, 0x0004, 22401, 33},
    {1023, "QLX_IDD_DIALOG_STAMP_IMAGE", 395, 0x0004, 22501, 20},
    {1024, "QLX_IDD_DIALOG_MARGIN", 396, 0x0004, 22601, 68},
    {1030, "QLX_IDD_DIALOG_COVER", 397, 0x0004, 22101, 23},
    {1044, "QLX_IDD_DIALOG_CHAPTER", 398, 0x0004, 24013, 37},
    {1031, "QLX_IDD_DIALOG_MARK", 399, 0x0004, 22201, 21},
    {1034, "QLX_IDD_DIALOG_REMOTE", 400, 0x0004, 23001, 10},
    {1043, "QLX_IDD_DIALOG_BACKCOVER", 401, 0x0004, 24012, 24},
    {4014, "QLX_IDD_DIALOG_REVERSECOVER", 402, 0x0004, 24014, 22},
    {4015, "QLX_IDD_DIALOG_CREATE_MIDFILES", 403, 0x8000, 0, 10},
    {4016, "QLX_IDD_MASTERPRINT", 404, 0x0004, 0, 26},
    {4017, "QLX_IDD_DIALOG_ILLEGALCOPY_PROTECT", 405, 0x0004, 21501, 45},
    {4018, "QLX_IDD_DIALOG_PAPER_POS", 406, 0x0004, 0, 10},
    {4019, "QLX_IDD_ADVANCED", 407, 0x0004, 0, 12},
    {4020, "QLX_IDD_DIALOG_ATPASSWORD_INPUT", 408, 0x0004, 0, 5},
    {4021, "QLX_IDD_DIALOG_NETWORK_KEY_INPUT", 409, 0x0004, 0, 5},
    {4022, "QLX_IDD_DIALOG_AUTHENTICATION", 410, 0x0004, 0, 12},
    {4023, "QLX_IDD_UTILITY", 411, 0x0004, 0, 11},
    {4024, "QLX_IDD_DIALOG_DENSITY", 412, 0x0004, 0, 18},
    {4025, "QLX_IDD_DIALOG_IMAGEOVERLAY", 413, 0x0004, 0, 18},
    {4026, "QLX_IDD_DIALOG_ROTATION2", 414, 0x0004, 0, 11},
    {4027, "QLX_IDD_DIALOG_VERSION2", 415, 0x0004, 0, 3},
    {4028, "QLX_IDD_DIALOG_ROTATION3", 416, 0x0004, 0, 21},
    {4029, "QLX_IDD_DIALOG_DISKLIMIT", 417, 0x0004, 0, 3},
    {4030, "QLX_IDD_MASTERPRINT2", 418, 0x0004, 0, 35},
    {4031, "QLX_IDD_DIALOG_LIMITATION", 419, 0x0004, 0, 21},
    {4032, "QLX_IDD_DIALOG_LIMITATION_STATUS", 420, 0x0004, 0, 3},
    {4033, "QLX_IDD_DIALOG_EXTENSIONS", 421, 0x0004, 0, 2},
    {4034, "QLX_IDD_DIALOG_FOLDING", 422, 0x0004, 0, 21},
    {1035, "QLX_IDD_DIALOG_ADDRESS", 423, 0x0004, 23101, 13},
    {1036, "QLX_IDD_DIALOG_ICM", 424, 0x0004, 23401, 4},
    {1037, "QLX_IDD_DIALOG_OVERLAY", 425, 0x0004, 23501, 12},
    {1039, "QLX_IDD_DIALOG_INPUT_HFSTRING", 426, 0x0004, 0, 5},
    {1040, "QLX_IDD_DIALOG_COMMAND", 427, 0x0004, 23701, 10},
    {1041, "QLX_IDD_DIALOG_FREESIZE_INPUT", 428, 0x0004, 23901, 37},
    {1065, "QLX_IDD_DIALOG_HIDDEN_FUNC", 429, 0x0004, 0, 3},
    {1032, "QLX_IDD_DIALOG_SAVE_PRESET", 430, 0x0004, 21301, 7},
    {1033, "QLX_IDD_DIALOG_SAVE_USER", 431, 0x0004, 21901, 8},
    {1025, "QLX_IDD_DIALOG_VERSION", 432, 0x0004, 0, 13},
    {1026, "QLX_IDD_DIALOG_USERCODE_CHANGE", 433, 0x0004, 0, 3},
    {1027, "QLX_IDD_DIALOG_USERCODE_INPUT", 434, 0x0004, 0, 6},
    {1028, "QLX_IDD_DIALOG_USERCODE_CONFIRMATION", 435, 0x0004, 0, 5},
    {4005, "QLX_IDD_DIALOG_PASSWORD_INPUT", 436, 0x0004, 0, 5},
    {4006, "QLX_IDD_DLG_STATUS", 437, 0x0004, 0, 1},
    {4001, "QLX_FILEOPEN", 438, 0x0100, 0, 12},
    {4002, "QLX_VSTOPENSAVE", 439, 0x0200, 0, 15},
    {4003, "QLX_FILEREFER", 440, 0x0400, 0, 12},
    {4007, "QLX_VPOSAVE", 441, 0x0800, 0, 13},
    {4008, "QLX_VPOREFER", 442, 0x1000, 0, 12},
    {4009, "QLX_FILESAVE", 443, 0x2000, 0, 12},
    {4010, "QLX_IDD_DIALOG_USER_ICMMODE", 444, 0x0004, 0, 17},
    {4011, "QLX_IDD_CMMADDPROFILE", 445, 0x0004, 0, 8},
    {4012, "QLX_IDD_CMMMODPROFILE", 446, 0x0004, 0, 8},
    {4013, "QLX_IDD_DIALOG_ORIENTATION", 447, 0x0004, 0, 11},
};

TEST(UiStaticTables, PagesInTableOrderWithTheirControlCounts) {
  // Both sizes are asserted before the loop, because it indexes the two tables with one counter
  // and a shorter one would be read past its end.
  ASSERT_EQ(Static().count, kUiPageCount);
  ASSERT_EQ(std::size(kPages), static_cast<size_t>(kUiPageCount));
  // The controls are summed over the pages so that the total constant is checked against the same
  // rows. The expected column adds up to 1397, which is also the sum of the kind counts in the
  // histogram test.
  int total = 0;
  for (int i = 0; i < kUiPageCount; ++i) {
    const PageDesc& page = Static().rows[i];
    const PageRow& want = kPages[i];
    SCOPED_TRACE(want.symbol);
    EXPECT_EQ(page.dialogId, want.dialog);
    EXPECT_STREQ(page.symbol, want.symbol);
    EXPECT_EQ(page.uiNumber, want.ui);
    EXPECT_EQ(page.flags, want.flags);
    EXPECT_EQ(page.helpId, want.help);
    EXPECT_EQ(page.controlCount, want.controls);
    EXPECT_NE(page.controls, nullptr);
    // The window handle and the modal word are filled while a page is in use, so a static row must
    // hold them empty for every context copied from it to start clean.
    EXPECT_EQ(page.window, nullptr);
    EXPECT_EQ(page.modal, 0u);
    // The page's symbol carries its UI item number.
    const SymbolEntry* symbol = ItmFindSymbolByName(want.symbol);
    // The lookup goes from name to number, the reverse of what the page row states:
    // "QLX_IDD_PRESET" must lead to 369. This ties the page table to the symbol table, so a number
    // changed in only one of them fails here.
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->value, want.ui);
    total += page.controlCount;
  }
  EXPECT_EQ(total, kUiControlCount);
}

TEST(UiStaticTables, ControlKindsHistogram) {
  std::map<uint16_t, int> kinds;
  // The map's index operator starts a new kind at 0, so a kind missing from the expected list
  // still gets an entry and makes the map comparison fail. Changing one control's kind alters two
  // counts, while adding a control alters one count and the total.
  for (const auto& [page, control] : AllControls()) ++kinds[control->kind];
  const std::map<uint16_t, int> want = {
      {1, 361}, {21, 308}, {22, 141}, {2, 125}, {48, 101}, {41, 94}, {61, 94},
      {63, 46}, {4, 39},   {47, 27},  {23, 22}, {84, 14},  {42, 6},  {43, 6},
      {81, 4},  {82, 4},   {50, 2},   {105, 2}, {49, 1}};
  EXPECT_EQ(kinds, want);
}

// Run-time members start empty; only the 0x80000000 flag is static.
TEST(UiStaticTables, RunTimeMembersStartEmpty) {
  for (const auto& [page, control] : AllControls()) {
    SCOPED_TRACE(std::to_string(page->dialogId) + "/" + std::to_string(control->controlId));
    EXPECT_EQ(control->aliasId, 0);
    EXPECT_EQ(control->feature, nullptr);
    EXPECT_EQ(control->row, nullptr);
    EXPECT_EQ(control->savedWndProc, nullptr);
    EXPECT_EQ(control->window, nullptr);
    EXPECT_EQ(control->state, 0);
    EXPECT_EQ(control->runtimeBits, 0u);
    EXPECT_EQ(control->lockMessageId, 0);
    EXPECT_EQ(control->lockItemId, 0);
    // Masking the length flag out leaves 0 only when no other bit is set, so a new static flag has
    // to be allowed here on purpose.
    EXPECT_EQ(control->flags & ~kUiCtlLength, 0u);
  }
}

TEST(UiStaticTables, LengthControlsAreTheCustomSizeAndMarginSpinsAndEdits) {
  int length = 0;
  for (const auto& [page, control] : AllControls()) {
    // The flag is tested from both sides. Each flagged control must be of one of three kinds, the
    // total must be 27, and the twelve custom size edits listed below must be among them, which
    // leaves fifteen on other controls.
    if (!(control->flags & kUiCtlLength)) continue;
    ++length;
    SCOPED_TRACE(std::to_string(page->dialogId) + "/" + std::to_string(control->controlId));
    EXPECT_TRUE(control->kind == kUiKindNumericEdit || control->kind == kUiKindSpin ||
                control->kind == kUiKindSpinButton);
  }
  EXPECT_EQ(length, 27);
  // The custom size edits the size module converts.
  for (uint16_t id : {2682, 2683, 2684, 2685, 2686, 2687, 2689, 2690, 2691, 2692, 2693, 2694}) {
    ASSERT_NE(StaticPage(1041), nullptr);
    // The page is looked up and asserted first because the reference would otherwise be bound to a
    // null pointer.
    const PageDesc& page = *StaticPage(1041);
    // The found marker separates two failures: an id that has left page 1041, and an id that is
    // still there but has lost its flag. Without it a removed control would pass unnoticed, since
    // the flag check would never run.
    bool found = false;
    for (int i = 0; i < page.controlCount; ++i) {
      if (page.controls[i].controlId == id) {
        found = true;
        EXPECT_NE(page.controls[i].flags & kUiCtlLength, 0u) << id;
      }
    }
    EXPECT_TRUE(found) << id;
  }
}

TEST(UiStaticTables, LockMarksOnTheElevenNamedControls) {
  // Marks are collected as page and control pairs, because a control id may stand on several pages
  // and only the named page's copy may carry the mark. The message ids go into a second set:
  // eleven pairs and eleven ids together prove that no two controls share a message.
  std::set<std::pair<uint16_t, uint16_t>> marked;
  std::set<uint16_t> ids;
  for (const auto& [page, control] : AllControls()) {
    if (control->markMessageId == 0) continue;
    marked.emplace(page->dialogId, control->controlId);
    ids.insert(control->markMessageId);
  }
  const std::set<std::pair<uint16_t, uint16_t>> want = {
      {1001, 2006}, {1002, 2046}, {1002, 2075}, {1002, 2061}, {1003, 2086}, {1004, 2099},
      {1004, 2101}, {1004, 2894}, {1042, 2071}, {1010, 2517}, {1030, 2436}};
  EXPECT_EQ(marked, want);
  EXPECT_EQ(ids.size(), 11u) << "each mark has its own message";
}

TEST(UiStaticTables, BuiltInFunctionRows) {
  int rows = 0;
  int paperChange = 0;
  std::set<int16_t> numbers;
  for (const auto& [page, control] : AllControls()) {
    // A zero number means the control has no built-in function. Of the 56 rows that have one, 20
    // use number 1, so the other 36 are spread over the remaining fifteen numbers of the expected
    // set.
    if (control->builtInFunc == 0) continue;
    ++rows;
    if (control->builtInFunc == 1) ++paperChange;
    numbers.insert(control->builtInFunc);
  }
  EXPECT_EQ(rows, 56);
  EXPECT_EQ(paperChange, 20);
  const std::set<int16_t> want = {1,   100, 101, 102, 103, 104, 105, 106, 107,
                                  108, 109, 205, 250, 300, 301, 302};
  EXPECT_EQ(numbers, want);
}

// The scroll-bar records (tag 3): every drawn bar has one, nothing else does, and the page
// step and track pictures differ only where the driver's design says.
TEST(UiStaticTables, ScrollBarRecordsOnTheDrawnBars) {
  // Steps are signed and the picture id is unsigned, matching how the words of a record are read
  // below. A picture of 0 is a valid expected value and appears in twelve of the fourteen rows.
  struct Record {
    int16_t line, page;
    uint16_t bitmap;
  };
  const std::map<uint16_t, Record> want = {
      {2264, {1, 10, 6162}}, {2267, {1, 10, 6163}}, {2273, {1, 10, 0}}, {2275, {1, 10, 0}},
      {2277, {1, 10, 0}},    {2323, {1, 10, 0}},    {2326, {1, 10, 0}}, {2329, {1, 10, 0}},
      {2345, {1, 10, 0}},    {2650, {1, 10, 0}},    {2934, {1, 2, 0}},  {2952, {1, 10, 0}},
      {2955, {1, 10, 0}},    {2964, {1, 10, 0}}};
  std::map<uint16_t, Record> found;
  for (const auto& [page, control] : AllControls()) {
    SCOPED_TRACE(std::to_string(page->dialogId) + "/" + std::to_string(control->controlId));
    // The getter is called for every control, not just the bars, so that a record on any other
    // kind is caught by the kind check below. For those controls a null answer is the normal
    // result and the loop moves on.
    const uint16_t* words = UiGetKindExtra(control, kUiKindDataScrollBar);
    if (control->kind == kUiKindDrawnScrollBar) {
      ASSERT_NE(words, nullptr);
      // The record answers its own tag only.
      EXPECT_EQ(UiGetKindExtra(control, kUiKindDataList), nullptr);
      EXPECT_EQ(UiGetKindExtra(control, kUiKindDataPicture), nullptr);
    }
    if (!words) continue;
    EXPECT_EQ(control->kind, kUiKindDrawnScrollBar);
    EXPECT_EQ(words[0], kUiKindDataScrollBar);
    // A record is four words: the tag, the line step, the page step and the track picture. The
    // casts are required, since brace initialisation refuses to narrow an unsigned word to
    // int16_t, and they turn a stored 0xFFFF back into a step of -1. The map is keyed by control
    // id alone, so a bar used on two pages would be refused by emplace and reported.
    EXPECT_TRUE(found.emplace(control->controlId, Record{static_cast<int16_t>(words[1]),
                                                          static_cast<int16_t>(words[2]),
                                                          words[3]}).second)
        << "control id twice";
  }
  // With equal sizes and every wanted id present, no extra bar can be hidden in the found map.
  ASSERT_EQ(found.size(), want.size());
  for (const auto& [id, record] : want) {
    SCOPED_TRACE(id);
    // The count is asserted first because indexing the map with a missing id would insert an
    // all-zero record, and the failure would then show wrong values instead of a missing bar.
    ASSERT_EQ(found.count(id), 1u);
    EXPECT_EQ(found[id].line, record.line);
    EXPECT_EQ(found[id].page, record.page);
    EXPECT_EQ(found[id].bitmap, record.bitmap);
  }
}

// The check list of the hidden-function dialog names the item of each row, vdmHiddenFunc0
// to vdmHiddenFunc31 in order, and ends with 0 so that a row past it finds no item; every
// check list has its rows.
TEST(UiStaticTables, CheckListRowsAreTheHiddenFunctionItems) {
  int lists = 0;
  for (const auto& [page, control] : AllControls()) {
    if (control->kind != 49) continue;
    SCOPED_TRACE(std::to_string(page->dialogId) + "/" + std::to_string(control->controlId));
    ++lists;
    // For a check list the kind data is a bare array of item ids without a leading tag, unlike the
    // scroll-bar records, so it is read directly and not through UiGetKindExtra.
    const auto* rows = static_cast<const uint16_t*>(control->kindData);
    ASSERT_NE(rows, nullptr);
    // Any check list must have an array, but only control 2817 has a known content. The check
    // below then covers indexes 0 to 31 for the items and index 32 for the closing 0, so the array
    // needs 33 words.
    if (control->controlId != 2817) continue;
    EXPECT_EQ(page->dialogId, 1065);
    // The expected ids are computed from the first one, which holds only while the 32 item ids are
    // consecutive. The separate check of row 31 against its own constant proves that the last one
    // still fits the sequence.
    for (uint16_t row = 0; row < 32; ++row)
      EXPECT_EQ(rows[row], kItmId_vdmHiddenFunc0 + row) << "row " << row;
    EXPECT_EQ(rows[31], kItmId_vdmHiddenFunc31);
    EXPECT_EQ(rows[32], 0);
  }
  EXPECT_EQ(lists, 1);
}

TEST(UiStaticTables, BoundRowsAndSymbols) {
  int bound = 0;
  for (const auto& [page, control] : AllControls()) {
    SCOPED_TRACE(std::to_string(page->dialogId) + "/" + std::to_string(control->controlId));
    ASSERT_NE(control->uiNumber, 0);
    const SymbolEntry* symbol =
        ItmFindSymbolByUiNumber(static_cast<uint16_t>(control->uiNumber));
    ASSERT_NE(symbol, nullptr);
    // The sheet buttons use their button symbols, whose value is the control id.
    if (control->controlId <= 9 && control->kind == kUiKindPushButton) {
      EXPECT_EQ(symbol->value, control->controlId);
    } else {
      EXPECT_GT(symbol->value, 447) << "a control symbol, not a page or item symbol";
    }
    // Symbols without an item are legal and are simply not counted. The 345 bound controls are
    // therefore a minority of the 1397, and the number moves whenever a binding is added or lost.
    if (symbol->itemId != 0) ++bound;
  }
  EXPECT_EQ(bound, 345);
}

// A few rows with the item they must bind (by symbol), including a control shared by several
// pages and the items without a field name.
TEST(UiStaticTables, ControlsBindTheirItems) {
  struct Case {
    uint16_t page;
    uint16_t control;
    uint16_t kind;
    uint16_t item;
  };
  // An expected item of 0 means the control must exist with the given kind but bind nothing.
  // Control 2017 is listed for pages 1001 and 1002 because each page has its own row for it, and
  // both must bind the paper size.
  const Case cases[] = {
      {1001, 2001, 50, kItmId_vdmPresetNo},     {1001, 2017, 48, kItmId_dmPaperSize},
      {1002, 2017, 48, kItmId_dmPaperSize},     {1001, 2026, 41, kItmId_dmOrientation},
      {1001, 2027, 41, kItmId_dmOrientation},   {1002, 2067, 2, 1543},
      {1011, 2166, 105, 1546},                  {1065, 2817, 49, 1554},
      {1044, 2462, 1, kItmId_dmDefaultSource},  {1031, 2463, 1, kItmId_dmDefaultSource},
      {1003, 2403, 1, kItmId_wdmNUPType},       {4005, 2527, 61, 1551},
      {1041, 2686, 23, kItmId_vdmPaperFreeSizeLength},
      {4001, 1121, 47, 0},                      {4009, 1037, 21, 0},
      {1026, 6, 21, 0},                         {1035, 8, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.control));
    const PageDesc* page = StaticPage(c.page);
    ASSERT_NE(page, nullptr);
    const ControlDesc* control = nullptr;
    // The loop condition stops at the first match, so the pointer keeps the earliest row with the
    // id on that page.
    for (int i = 0; i < page->controlCount && !control; ++i) {
      if (page->controls[i].controlId == c.control) control = &page->controls[i];
    }
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, c.kind);
    EXPECT_EQ(BoundItem(*control), c.item);
  }
}

TEST(UiStaticTables, SpinsRelateToAControlOfTheirPageWithTheSameItem) {
  int spins = 0;
  for (int64_t p = 0; p < Static().count; ++p) {
    const PageDesc& page = Static().rows[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlDesc& spin = page.controls[i];
      if (spin.kind != kUiKindSpin) continue;
      ++spins;
      SCOPED_TRACE(std::to_string(page.dialogId) + "/" + std::to_string(spin.controlId));
      // The search stays inside the spin's own page, because the related id is only meaningful
      // there: the same control id on another page is a different row. A spin that names itself
      // would be found by this loop, so the test also requires the two addresses to differ.
      const ControlDesc* related = nullptr;
      for (int j = 0; j < page.controlCount; ++j) {
        if (page.controls[j].controlId == static_cast<uint16_t>(spin.relatedId)) {
          related = &page.controls[j];
        }
      }
      ASSERT_NE(related, nullptr);
      EXPECT_NE(related, &spin);
      // Comparing the bound items makes sure that the spin and its partner work on one value. Two
      // controls that both bind nothing compare equal as well, since BoundItem gives 0 for each.
      EXPECT_EQ(BoundItem(*related), BoundItem(spin));
    }
  }
  EXPECT_EQ(spins, 22);
}

// Hint and mark strings live in a range of their own, clear of every string the driver names.
TEST(UiStaticTables, HintAndMarkIdsInTheirRange) {
  std::set<uint16_t> hints;
  for (const auto& [page, control] : AllControls()) {
    if (control->hintId != 0) {
      EXPECT_GE(control->hintId, 17000);
      EXPECT_LT(control->hintId, 19000);
      // The set spans all pages, so a control placed on two pages needs a different hint on each.
      // Hints take 17000 to 18999 and marks 19000 to 19999; the two ranges touch but never
      // overlap.
      EXPECT_TRUE(hints.insert(control->hintId).second) << "hint id twice: " << control->hintId;
    }
    if (control->markMessageId != 0) {
      EXPECT_GE(control->markMessageId, 19000);
      EXPECT_LT(control->markMessageId, 20000);
    }
    // The sheet buttons keep the system's help and no hint.
    if (control->controlId <= 9 && control->kind == kUiKindPushButton) {
      // These buttons are singled out by the same id and kind test as in BoundRowsAndSymbols. A
      // hint or help id given to one of them fails even when its number lies in the permitted
      // range.
      EXPECT_EQ(control->hintId, 0);
      EXPECT_EQ(control->helpId, 0);
    }
  }
}

TEST(UiItemSizes, NamedSizes) {
  struct Case {
    uint16_t control;
    int16_t width;
    int16_t height;
  };
  const Case cases[] = {
      {2001, 108, 107}, {2139, 108, 107}, {2007, 16, 14}, {2009, 16, 14}, {2011, 16, 14},
      {2017, 16, 14},   {2023, 16, 14},   {2164, 16, 16}, {2384, 16, 16}, {2385, 16, 16},
      {2477, 16, 16},   {2085, 77, 78},   {2466, 77, 78}, {2087, 91, 51}, {2467, 91, 51},
      {2100, 49, 42},   {2102, 49, 42},   {2476, 49, 42}, {2895, 49, 42}, {2134, 42, 42},
      {2457, 42, 42},   {2941, 77, 45},
  };
  for (const Case& c : cases) {
    // The lookup takes only a control id and no page, so a control shared by several pages has one
    // size on all of them.
    const ItemSizeEntry* row = UiFindItemSize(c.control);
    ASSERT_NE(row, nullptr) << c.control;
    EXPECT_EQ(row->width, c.width) << c.control;
    EXPECT_EQ(row->height, c.height) << c.control;
  }
}

TEST(UiItemSizes, TableEndsAfter131RowsAndTheFirstRowOfAnIdWins) {
  const ItemSizeEntry* table = UiGetItemSizeTable();
  ASSERT_NE(table, nullptr);
  // The table carries no count; a row with control id 0 ends it. Counting up to that row and
  // comparing with the constant catches both a lost row and an end marker placed too early.
  int rows = 0;
  while (table[rows].controlId != 0) ++rows;
  EXPECT_EQ(rows, kUiItemSizeRows);
  for (uint16_t id : {2017, 1121, 1137, 2007, 2384, 2385}) {
    // All rows with the id are gathered by hand so that the lookup can be held to the first. At
    // least two hits are required, because with a single row the first-wins rule would not be
    // tested at all.
    std::vector<const ItemSizeEntry*> hits;
    for (int i = 0; i < rows; ++i) {
      if (table[i].controlId == id) hits.push_back(&table[i]);
    }
    ASSERT_GE(hits.size(), 2u) << id << " has one row only";
    EXPECT_EQ(UiFindItemSize(id), hits.front()) << id;
  }
  // Id 0 is the end marker's own id, so a search that compared before checking for the end would
  // hand out the marker row as a real size.
  EXPECT_EQ(UiFindItemSize(0), nullptr);
  EXPECT_EQ(UiFindItemSize(2008), nullptr) << "a static text has no item size";
}

// Every owner-drawn list and combo answers WM_MEASUREITEM from the table.
TEST(UiItemSizes, EveryDrawnListHasARow) {
  for (const auto& [page, control] : AllControls()) {
    // Four kinds draw their own rows and need a height before the first one is painted. A new
    // control of one of these kinds therefore needs a row in the size table as well as in the
    // control table.
    if (control->kind == kUiKindDrawnList || control->kind == kUiKindDrawnCombo ||
        control->kind == kUiKindIconList || control->kind == kUiKindCheckList) {
      EXPECT_NE(UiFindItemSize(control->controlId), nullptr) << control->controlId;
    }
  }
}

// One expected zone, filled by position: rectangle, enabling item, tray value, second item and its
// value, then the horizontal offsets. An item id of 0 stands for no item, and an empty list stands
// for a zone that has no offsets.
struct ZoneCase {
  int32_t left, top, right, bottom;
  int16_t enable;
  uint16_t tray;
  int16_t second;
  int32_t secondValue;
  std::vector<std::pair<int16_t, int32_t>> dx;  // dy is 0 everywhere
};

// Walks a table that is ended by a tray value of 0 and compares it zone by zone, so the order
// counts too. The bound is asserted before the expected list is indexed, which also stops the walk
// if the end marker is missing. The size check after the loop catches the opposite case, a table
// that ends early. A failed assertion leaves only this helper, not the calling test.
void ExpectZones(const TrayZoneEntry* table, const std::vector<ZoneCase>& want) {
  ASSERT_NE(table, nullptr);
  size_t n = 0;
  for (; table[n].trayValue != 0; ++n) {
    ASSERT_LT(n, want.size()) << "more zones than expected";
    const TrayZoneEntry& z = table[n];
    const ZoneCase& w = want[n];
    SCOPED_TRACE("tray " + std::to_string(w.tray));
    EXPECT_EQ(z.pictureKind, kUiZonePicturePrinter);
    EXPECT_EQ(z.left, w.left);
    EXPECT_EQ(z.top, w.top);
    EXPECT_EQ(z.right, w.right);
    EXPECT_EQ(z.bottom, w.bottom);
    EXPECT_EQ(z.enableItemId, w.enable);
    EXPECT_EQ(z.trayValue, w.tray);
    EXPECT_EQ(z.secondItemId, w.second);
    EXPECT_EQ(z.secondValue, w.secondValue);
    std::vector<std::pair<int16_t, int32_t>> dx;
    // The offset list may be absent or may start with its end marker, an item id of 0; both give
    // an empty vector and match an empty expectation. The order of the offsets is compared along
    // with their values.
    for (const TrayZoneOffset* o = z.offsets; o && o->itemId != 0; ++o) {
      dx.emplace_back(o->itemId, o->dx);
      EXPECT_EQ(o->dy, 0);
    }
    EXPECT_EQ(dx, w.dx);
  }
  EXPECT_EQ(n, want.size());
}

TEST(UiZones, SourceZones) {
  // Trays 2, 3 and 5 share the columns 89 to 117 and meet edge to edge: one ends at 84 where the
  // next begins, and that one ends at 93. The same holds for 865, 866 and 839 at 62 and 79. Moving
  // one edge means moving its neighbour's edge too, or a gap or an overlap appears.
  ExpectZones(UiGetSourceZoneTable(nullptr),
              {
                  {140, 30, 164, 46, kItmId_vdmSourceOptionType31, 837, 0, 0, {}},
                  {89, 73, 117, 84, 0, 2, 0, 0, {}},
                  {89, 84, 117, 93, 0, 3, 0, 0, {}},
                  {89, 93, 117, 102, 0, 5, 0, 0, {}},
                  {135, 45, 152, 62, kItmId_vdmSourceOptionTypeLCT1, 865, 0, 0, {}},
                  {135, 62, 152, 79, kItmId_vdmSourceOptionTypeLCT1, 866, 0, 0, {}},
                  {135, 79, 152, 102, kItmId_vdmSourceOptionTypeLCT1, 839, 0, 0, {}},
              });
}

TEST(UiZones, OutputZonesWithOffsets) {
  // The two items are held in int16_t because the offset pairs are brace-initialised with that
  // type. Tray 26 is the only zone here with a second item, and its expected second value is 0.
  const int16_t feeder = kItmId_vdmOutputOption2TypeCvrFeeder;
  const int16_t folding = kItmId_vdmOutputOption3TypeFoldingUnit;
  ExpectZones(UiGetOutputZoneTable(nullptr),
              {
                  {50, 29, 68, 46, kItmId_vdmOutputOption2TypeFin100, 27, 0, 0,
                   {{feeder, -8}, {folding, -13}}},
                  {43, 28, 60, 47, kItmId_vdmOutputOption2TypeFinMF, 430, 0, 0, {{feeder, -6}}},
                  {43, 47, 60, 66, kItmId_vdmOutputOption2TypeFinMF, 266, 0, 0, {{feeder, -6}}},
                  {43, 66, 60, 88, kItmId_vdmOutputOption2TypeFinMF, 267, 0, 0, {{feeder, -6}}},
                  {33, 46, 55, 71, kItmId_vdmOutputOption2TypeFin100, 26,
                   kItmId_vdmOutputOptionTypeFinBF, 0, {{feeder, -6}, {folding, -13}}},
                  {3, 62, 30, 83, kItmId_vdmOutputOptionTypeFinBF, 843, 0, 0,
                   {{feeder, -1}, {folding, -3}}},
              });
}

TEST(UiSettingsDialog, StatusAndVersionAreNotSettingsDialogs) {
  // The answer is compared as exactly 0 or 1. Page 4027 has a version symbol much like that of
  // 1025 and yet counts as a settings dialog, so the decision cannot be made from the wording of
  // the name.
  EXPECT_EQ(UiIsSettingsDialog(1020), 0);
  EXPECT_EQ(UiIsSettingsDialog(1025), 0);
  EXPECT_EQ(UiIsSettingsDialog(4009), 1);
  EXPECT_EQ(UiIsSettingsDialog(1001), 1);
  EXPECT_EQ(UiIsSettingsDialog(4027), 1);
}

// A null context searches the static pages (through the template context).
TEST(UiPageLookups, ByNameWithoutAContext) {
  PageDesc* page = UiFindPageByName(nullptr, "QLX_FILESAVE");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->dialogId, 4009);
  // The match is exact: another letter case, a trailing space, a shorter beginning and an empty
  // name all find nothing, and a null name is answered with null.
  EXPECT_EQ(UiFindPageByName(nullptr, "qlx_filesave"), nullptr);
  EXPECT_EQ(UiFindPageByName(nullptr, "QLX_FILESAVE "), nullptr);
  EXPECT_EQ(UiFindPageByName(nullptr, "QLX_FILE"), nullptr);
  EXPECT_EQ(UiFindPageByName(nullptr, ""), nullptr);
  EXPECT_EQ(UiFindPageByName(nullptr, nullptr), nullptr);
}

// A name given by its length is the span alone, whatever follows it; every static page is
// found by it as by its terminated name.
TEST(UiPageLookups, ByNameBytesFindsTheSpanAlone) {
  const char kText[] = "QLX_FILESAVE J1}";
  struct Case {
    // The name is 12 bytes long. A span of 8 gives "QLX_FILE" and one of 11 drops the last letter,
    // while 13 takes in the following space; each of these must miss. The text goes on after the
    // name, so a lookup that read up to the terminator would fail the first case.
    size_t length;
    bool found;
  } const kCases[] = {{12, true}, {8, false}, {11, false}, {13, false}, {0, false}};
  for (const Case& c : kCases) {
    PageDesc* page = UiFindPageByNameBytes(nullptr, kText, c.length);
    EXPECT_EQ(page != nullptr, c.found) << c.length;
    if (page != nullptr) {
      EXPECT_EQ(page->dialogId, 4009);
    }
  }
  EXPECT_EQ(UiFindPageByNameBytes(nullptr, nullptr, 3), nullptr);
  const PageTable& pages = g_UiStaticPageTable;
  for (int64_t i = 0; i < pages.count; ++i) {
    const char* name = pages.rows[i].symbol;
    if (name == nullptr) continue;
    // The suffix makes the terminator useless for finding the end of the name. The lookup must
    // also check that the row's own name ends with the span: the 22 bytes of
    // "QLX_IDD_DIALOG_VERSION" begin "QLX_IDD_DIALOG_VERSION2" too, and page 4027 comes before
    // page 1025 in the table, so comparing the span's bytes alone would return the wrong page.
    std::string followed = std::string(name) + "_X";
    EXPECT_EQ(UiFindPageByNameBytes(nullptr, followed.data(), std::strlen(name)),
              UiFindPageByName(nullptr, name))
        << name;
    EXPECT_EQ(UiFindPageByNameBytes(nullptr, followed.data(), followed.size()), nullptr) << name;
  }
}

TEST(UiPageLookups, NullArgumentsFindNothing) {
  // Unlike the lookups by name, the search by dialog id does not fall back to the static pages
  // when the context is null. Even an id that exists, such as 1001, gives null.
  EXPECT_EQ(UiFindPage(nullptr, 1001), nullptr);
  EXPECT_EQ(UiFindControl(nullptr, nullptr, 2017), nullptr);
  EXPECT_EQ(UiFindControlBySymbolName(nullptr, nullptr, "QLX_IDC_PRESET_ICONLIST"), nullptr);
  EXPECT_EQ(UiGetPageControl(nullptr, 0), nullptr);
}

class UiPageTableTest : public ui_test::UiContextTest {};

// The context works on its own copy: nothing it hands out is a static row.
TEST_F(UiPageTableTest, LookupsAnswerFromTheContextsCopy) {
  ASSERT_NE(ctx_->pageTable, nullptr);
  ASSERT_EQ(ctx_->pageTable->count, kUiPageCount);
  PageDesc* page = UiFindPage(ctx_, 1001);
  ASSERT_NE(page, nullptr);
  // Page 1001 is the first row, so the exact address can be expected. The control array is
  // compared as well, because a copy of the page rows alone would leave their pointers on the
  // static controls, and run-time writes would then reach the shared table.
  EXPECT_EQ(page, &ctx_->pageTable->rows[0]);
  EXPECT_NE(page, &Static().rows[0]);
  EXPECT_NE(page->controls, Static().rows[0].controls);
  EXPECT_EQ(UiFindPageByName(ctx_, "QLX_FILESAVE"), UiFindPage(ctx_, 4009));
  EXPECT_EQ(UiFindPageByName(ctx_, "Qlx_FileSave"), nullptr);
  // The copy is walked: a span is compared with its end too.
  EXPECT_EQ(UiFindPageByNameBytes(ctx_, "QLX_FILESAVEX", 12), UiFindPage(ctx_, 4009));
  EXPECT_EQ(UiFindPageByNameBytes(ctx_, "QLX_FILESAVE", 11), nullptr);
  EXPECT_EQ(UiFindPage(ctx_, 4013), &ctx_->pageTable->rows[kUiPageCount - 1]);
  EXPECT_EQ(UiFindPage(ctx_, 1), nullptr);
  EXPECT_EQ(UiFindPage(ctx_, 0), nullptr);
}

TEST_F(UiPageTableTest, GetPageControlByIndex) {
  PageDesc* page = UiFindPage(ctx_, 1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* first = UiGetPageControl(page, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->controlId, 2001);
  // Valid indexes run from 0 to the control count less one, which is 41 for the 42 controls of
  // this page. The count itself and -1 must both give null and not an address outside the array.
  ControlDesc* last = UiGetPageControl(page, page->controlCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->controlId, 2018);
  EXPECT_EQ(UiGetPageControl(page, page->controlCount), nullptr);
  EXPECT_EQ(UiGetPageControl(page, -1), nullptr);
}

// Control 2017 is on pages 1001 and 1002: a search over all pages finds the earlier page's.
TEST_F(UiPageTableTest, FindControlPrefersTheEarlierPage) {
  PageDesc* preset = UiFindPage(ctx_, 1001);
  PageDesc* basic = UiFindPage(ctx_, 1002);
  ASSERT_NE(preset, nullptr);
  ASSERT_NE(basic, nullptr);
  ControlDesc* any = UiFindControl(ctx_, nullptr, 2017);
  ControlDesc* onBasic = UiFindControl(ctx_, basic, 2017);
  ASSERT_NE(any, nullptr);
  ASSERT_NE(onBasic, nullptr);
  EXPECT_EQ(any, UiFindControl(ctx_, preset, 2017));
  EXPECT_NE(any, onBasic);
  // The two comparisons place the result inside the page's own array, with the end excluded. This
  // shows that the row belongs to page 1002, which a check of the control id could not, since both
  // pages use 2017.
  EXPECT_GE(onBasic, basic->controls);
  EXPECT_LT(onBasic, basic->controls + basic->controlCount);
  // A control of another page is not found on this one.
  EXPECT_EQ(UiFindControl(ctx_, preset, 2036), nullptr);
  EXPECT_NE(UiFindControl(ctx_, nullptr, 2036), nullptr);
  EXPECT_EQ(UiFindControl(ctx_, nullptr, 65535), nullptr);
}

TEST_F(UiPageTableTest, FindControlBySymbolName) {
  ControlDesc* list = UiFindControlBySymbolName(ctx_, nullptr, "QLX_IDC_PRESET_ICONLIST");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->controlId, 2001);
  // The per-page symbol of a control shared by two pages names the later page's control.
  PageDesc* basic = UiFindPage(ctx_, 1002);
  ControlDesc* paper =
      UiFindControlBySymbolName(ctx_, nullptr, "QLX_IDC_PRESET_CHOICE_PAPERSIZE2");
  ASSERT_NE(paper, nullptr);
  // A search by id 2017 over all pages stops at page 1001, but this symbol belongs to the row on
  // page 1002. The search by name must therefore compare each row's symbol and not translate the
  // name to a control id first.
  EXPECT_EQ(paper, UiFindControl(ctx_, basic, 2017));
  // A radio list symbol finds the list's first button.
  ControlDesc* portrait = UiFindControl(ctx_, nullptr, 2026);
  ASSERT_NE(portrait, nullptr);
  // The name is taken from the button's own UI number, so the test follows the tables if the
  // symbol is renamed. The search is then limited to page 1001.
  const SymbolEntry* orientation =
      ItmFindSymbolByUiNumber(static_cast<uint16_t>(portrait->uiNumber));
  ASSERT_NE(orientation, nullptr);
  ControlDesc* radio = UiFindControlBySymbolName(ctx_, UiFindPage(ctx_, 1001), orientation->name);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->controlId, 2026);
  EXPECT_EQ(UiFindControlBySymbolName(ctx_, nullptr, "qlx_idc_preset_iconlist"), nullptr);
  EXPECT_EQ(UiFindControlBySymbolName(ctx_, nullptr, "QLX_NO_SUCH_SYMBOL"), nullptr);
  EXPECT_EQ(UiFindControlBySymbolName(ctx_, nullptr, nullptr), nullptr);
}

// Two contexts never share a row: a run-time write in one is not seen by the other.
TEST_F(UiPageTableTest, ContextsOwnTheirRows) {
  DriverContext* other = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(other, nullptr);
  ControlDesc* mine = UiFindControl(ctx_, nullptr, 2001);
  ControlDesc* theirs = UiFindControl(other, nullptr, 2001);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  // The write goes to the first context's row of control 2001. It must show up neither in the
  // second context nor in the static table, where the same control is the first one of the first
  // page.
  mine->state = 5;
  EXPECT_EQ(theirs->state, 0);
  EXPECT_EQ(Static().rows[0].controls[0].state, 0);
  // The second context was created by this test and is released by it. The comparisons stand
  // before this call because the second pointer refers to a row that the context owns.
  EnvReleaseContext(other);
}

}  // namespace
