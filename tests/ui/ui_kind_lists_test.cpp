// The list controls of the pages: the preset icon list (an owner-drawn list box on the pages;
// a list view in its place works too) filled up to the preset count and storing the user's
// choice only, the drawn list items (text, bitmaps, greyed options) and the check-list rows
// with their boxes and toggling, on the test pages and on the real pages under the engine's
// page procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

constexpr int kItemWidth = 120, kItemHeight = 24;

// A 32-bit memory canvas filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetPixel(dc_, x, y, fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  int CountOther(const RECT& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) != colour ? 1 : 0;
    return n;
  }
  std::vector<COLORREF> Pixels(const RECT& r) const {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(At(x, y));
    return out;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
};

COLORREF Sys(int index) { return static_cast<COLORREF>(GetSysColor(index)) & 0xFFFFFF; }

class ListKindTest : public UiPageTest {
 protected:
  ControlDesc* Bound(PageDesc* page, uint16_t id, uint32_t item_id) {
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << id;
    if (control) control->feature = MdlGetFeatureNode(item_id, ctx_);
    return control;
  }
  // The preset icon list's window (an owner-drawn list box) under a control bound like the
  // paper source combo: the sample model gives the preset number no options of its own.
  ControlDesc* IconList(PageDesc* page) {
    ControlDesc* list = UiFindControl(ctx_, page, kUiCtlPresetIconList);
    ControlDesc* source = Bound(page, 2007, kItmId_dmDefaultSource);
    EXPECT_NE(list, nullptr);
    if (!list || !source) return nullptr;
    icon_ = *source;
    icon_.controlId = list->controlId;
    icon_.kind = list->kind;
    icon_.window = list->window;
    return &icon_;
  }
  ControlDesc icon_{};
  std::vector<uint32_t> OptionIds(const ControlDesc* control) {
    std::vector<uint32_t> ids;
    UiKindForEachOption(ctx_, control, [&](uint32_t id) { ids.push_back(id); });
    return ids;
  }
  std::u16string Label(uint32_t id) {
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx_, id, text, kUiKindTextChars, 1);
    return text;
  }
  void SetPresetCount(int count) {
    WCHAR text[16];
    VxpFormatW(text, 16, u"%d", count);
    CreateDirectoryW(u"C:\\_vrax", nullptr);  // the settings ini's folder
    ASSERT_TRUE(EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Count", text,
                                  EnvGetSettingsIniPath(ctx_)));
  }
  static LPARAM ListViewData(HWND list, int at) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = at;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
  }
  static DRAWITEMSTRUCT Item(const ControlDesc* control, HDC dc, UINT row, ULONG_PTR data,
                             UINT state) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = control->controlId;
    item.itemID = row;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = control->window;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, kItemWidth, kItemHeight};
    item.itemData = data;
    return item;
  }
  void EnsureBrushes() {
    if (!ctx_->work->brushes[0]) ctx_->work->brushes[0] = CreateSolidBrush(Sys(COLOR_BTNFACE));
    if (!ctx_->work->brushes[1]) ctx_->work->brushes[1] = CreateSolidBrush(RGB(255, 255, 255));
  }
};

// ---- The preset icon list ----

// The list never shows more entries than the printer has presets, whatever the options.
TEST_F(ListKindTest, IconListIsCappedAtThePresetCount) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = IconList(page);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->feature, nullptr);
  const std::vector<uint32_t> ids = OptionIds(list);
  ASSERT_GE(ids.size(), 3u);
  HWND w = list->window;
  ASSERT_NE(w, nullptr);
  const int all = static_cast<int>(ids.size());
  const struct {
    int presets;
    int shown;
  } kCases[] = {{0, 0}, {1, 1}, {2, 2}, {all, all}, {all + 5, all}, {-3, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.presets);
    SetPresetCount(c.presets);
    ItmSetControlShownValue(ctx_, list, ids[0]);
    EXPECT_EQ(UiIconListSetup(ctx_, page, list), 0);
    ASSERT_EQ(SendMessageW(w, LB_GETCOUNT, 0, 0), c.shown);
    for (int i = 0; i < c.shown; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(SendMessageW(w, LB_GETITEMDATA, i, 0)),
                ids[static_cast<size_t>(i)]);
      WCHAR text[kUiKindTextChars] = {};
      ASSERT_LT(SendMessageW(w, LB_GETTEXTLEN, i, 0), kUiKindTextChars);
      SendMessageW(w, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), Label(ids[static_cast<size_t>(i)])) << "the entry's key";
    }
    // The selection follows the setting: the first entry, or none in an empty list.
    EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), c.shown > 0 ? 0 : -1);
  }
  // A control without a setting item stays as it is.
  SetPresetCount(2);
  UiIconListSetup(ctx_, page, list);
  ControlDesc unbound = *list;
  unbound.uiNumber = 0;
  unbound.row = nullptr;
  SetPresetCount(all);
  UiIconListSetup(ctx_, page, &unbound);
  EXPECT_EQ(SendMessageW(w, LB_GETCOUNT, 0, 0), 2);
}

// A list view in the list's place reports every selection change; only the user's choice of
// another entry is stored, never the selection the code itself sets to follow the setting.
TEST_F(ListKindTest, IconListStoresOnlyTheUsersChoice) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = IconList(page);
  ASSERT_NE(list, nullptr);
  const std::vector<uint32_t> ids = OptionIds(list);
  ASSERT_GE(ids.size(), 2u);
  HWND w = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_ICON | LVS_SINGLESEL, 0, 0,
                           300, 120, page->window, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  list->window = w;
  SetPresetCount(2);
  ItmSetControlShownValue(ctx_, list, ids[0]);
  UiIconListSetup(ctx_, page, list);
  ASSERT_EQ(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(static_cast<uint32_t>(ListViewData(w, 1)), ids[1]);
  auto notify = [&](int row, UINT old_state, UINT new_state) {
    NMLISTVIEW change{};
    change.hdr.hwndFrom = w;
    change.hdr.idFrom = list->controlId;
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = row;
    change.uChanged = LVIF_STATE;
    change.uOldState = old_state;
    change.uNewState = new_state;
    return UiIconListOnMessage(ctx_, page, list, WM_NOTIFY, list->controlId,
                               reinterpret_cast<LPARAM>(&change));
  };
  // The entry already shown, a lost selection and another window's change do nothing.
  EXPECT_EQ(notify(0, 0, LVIS_SELECTED), 0);
  EXPECT_EQ(notify(1, LVIS_SELECTED, 0), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), ids[0]);
  // The user picks the second entry: it becomes the setting.
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageW(w, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(notify(1, 0, LVIS_SELECTED), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), ids[1]);
  // Other messages and other notifications are not the icon list's.
  EXPECT_EQ(UiIconListStore(ctx_, page, list, MAKEWPARAM(list->controlId, LBN_DBLCLK), 0), 0);
  EXPECT_EQ(UiIconListOnMessage(ctx_, page, list, WM_LBUTTONUP, 0, 0), 0);
}

// Drawing a preset item tries the preset on a copy of the settings: nothing stays changed.
TEST_F(ListKindTest, DrawingAPresetItemChangesNoSetting) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = IconList(page);
  ASSERT_NE(list, nullptr);
  const std::vector<uint32_t> ids = OptionIds(list);
  ASSERT_GE(ids.size(), 2u);
  SetPresetCount(2);
  ItmSetControlShownValue(ctx_, list, ids[0]);
  UiIconListSetup(ctx_, page, list);
  const uint64_t source = ItmGetValue(ctx_, kItmId_dmDefaultSource, nullptr);
  const uint64_t preset = ItmGetControlShownValue(ctx_, list);
  Canvas canvas(kItemWidth, kItemHeight, RGB(1, 2, 3));
  for (UINT action : {ODA_DRAWENTIRE, ODA_SELECT}) {
    DRAWITEMSTRUCT item = Item(list, canvas.dc(), 1, ids[1], ODS_SELECTED);
    item.itemAction = action;
    EXPECT_EQ(UiIconListOnMessage(ctx_, page, list, WM_DRAWITEM, list->controlId,
                                  reinterpret_cast<LPARAM>(&item)),
              1);
    EXPECT_EQ(canvas.At(kItemWidth - 1, 0), Sys(COLOR_HIGHLIGHT)) << "the selected colour";
  }
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmDefaultSource, nullptr), source);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), preset);
  DRAWITEMSTRUCT focus = Item(list, canvas.dc(), 1, ids[1], 0);
  focus.itemAction = ODA_FOCUS;
  EXPECT_EQ(UiIconListOnMessage(ctx_, page, list, WM_DRAWITEM, list->controlId,
                                reinterpret_cast<LPARAM>(&focus)),
            0);
}

// ---- Drawn lists ----

// The item's background follows the control and the item state; bitmap items draw their
// option's picture; an item without data draws nothing; a greyed option of a list whose
// data refuses greyed options carries its mark in the square at the left.
TEST_F(ListKindTest, DrawnListItemsByTable) {
  ItmSetValue(ctx_, kItmId_vdmOutputOption2TypeFinMF, 1);
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  ControlDesc* original = Bound(page, 2100, kItmId_vdmStapleType);
  ASSERT_NE(original, nullptr);
  const std::vector<uint32_t> ids = OptionIds(original);
  ASSERT_EQ(ids.size(), 3u);
  const COLORREF canvas_colour = RGB(1, 2, 3);
  const RECT square{0, 0, kItemHeight, kItemHeight};
  const RECT whole{0, 0, kItemWidth, kItemHeight};
  const struct {
    const char* name;
    bool bitmaps;
    bool greyed;
    UINT state;
    ULONG_PTR data;
    COLORREF back;  // the item's far corner; canvas_colour: untouched
    bool marked;    // pixels other than the background in the left square
  } kCases[] = {
      {"plain", false, false, 0, ids[1], Sys(COLOR_WINDOW), false},
      {"selected", false, false, ODS_SELECTED, ids[1], Sys(COLOR_HIGHLIGHT), false},
      {"greyed control", false, true, ODS_SELECTED, ids[1], Sys(COLOR_BTNFACE), false},
      {"no data", false, false, 0, 0, canvas_colour, false},
      {"bitmap", true, false, 0, ids[1], Sys(COLOR_WINDOW), true},
      {"bitmap greyed", true, true, 0, ids[2], Sys(COLOR_BTNFACE), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ControlDesc control = *original;
    control.flags = c.bitmaps ? (1u << 27) : 0;
    control.state = c.greyed ? static_cast<uint16_t>(1 << kUiStateGreyShift) : 0;
    Canvas canvas(kItemWidth, kItemHeight, canvas_colour);
    DRAWITEMSTRUCT item = Item(&control, canvas.dc(), 1, c.data, c.state);
    EXPECT_EQ(UiDrawListItem(ctx_, page, &control, WM_DRAWITEM, control.controlId,
                             reinterpret_cast<LPARAM>(&item)),
              1);
    EXPECT_EQ(canvas.At(kItemWidth - 1, kItemHeight - 1), c.back);
    const COLORREF back = canvas.At(kItemWidth - 1, kItemHeight - 1);
    EXPECT_EQ(canvas.CountOther(c.bitmaps ? whole : square, back) > 0, c.marked);
  }
  // The mark of a greyed option: only with the rule and a mark bitmap, and only for an option
  // the rules grey (tray 2 holds another paper than the output's).
  PageDesc* first = OpenPage(1001);
  ASSERT_NE(first, nullptr);
  ControlDesc* trays = Bound(first, 2007, kItmId_dmDefaultSource);
  ASSERT_NE(trays, nullptr);
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
  ItmSetValue(ctx_, kItmId_dmPaperSize, 9);
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 9);
  ItmSetValue(ctx_, kItmId_vdmTray2Paper, 8);
  const std::vector<uint32_t> sources = OptionIds(trays);
  ASSERT_EQ(sources.size(), 4u);
  ASSERT_NE(MdlIsOptionGrayed(trays->feature, sources[2], ctx_), 0);
  ASSERT_EQ(MdlIsOptionGrayed(trays->feature, sources[1], ctx_), 0);
  static const uint16_t kMarked[] = {kUiKindDataList, 1, 0, kUiBitmapLockMark};
  static const uint16_t kNoRule[] = {kUiKindDataList, 0, 0, kUiBitmapLockMark};
  static const uint16_t kNoMark[] = {kUiKindDataList, 1, 0, 0};
  const struct {
    const char* name;
    const uint16_t* data;
    uint32_t option;
    bool marked;
  } kMarks[] = {{"greyed option", kMarked, sources[2], true},
                {"usable option", kMarked, sources[1], false},
                {"no rule", kNoRule, sources[2], false},
                {"no mark", kNoMark, sources[2], false}};
  for (const auto& c : kMarks) {
    SCOPED_TRACE(c.name);
    ControlDesc control = *original;
    control.feature = trays->feature;
    control.kindData = c.data;
    control.flags = 0;
    control.state = 0;
    Canvas canvas(kItemWidth, kItemHeight, canvas_colour);
    DRAWITEMSTRUCT item = Item(&control, canvas.dc(), 0, c.option, 0);
    UiDrawListItem(ctx_, page, &control, WM_DRAWITEM, control.controlId,
                   reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(canvas.CountOther(square, Sys(COLOR_WINDOW)) > 0, c.marked);
  }
}

TEST_F(ListKindTest, DrawnListAnswersItsColourOnlyForItsOwnWindow) {
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Bound(page, 2100, kItmId_vdmStapleType);
  ASSERT_NE(list, nullptr);
  EnsureBrushes();
  for (bool greyed : {false, true}) {
    SCOPED_TRACE(greyed);
    list->state = greyed ? static_cast<uint16_t>(1 << kUiStateGreyShift) : 0;
    SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 0);
    EXPECT_EQ(UiDrawListItem(ctx_, page, list, WM_CTLCOLORLISTBOX, 0,
                             reinterpret_cast<LPARAM>(list->window)),
              1);
    EXPECT_EQ(reinterpret_cast<HANDLE>(GetWindowLongPtrW(page->window, DWLP_MSGRESULT)),
              greyed ? ctx_->work->brushes[0] : GetStockObject(WHITE_BRUSH));
  }
  list->state = 0;
  EXPECT_EQ(UiDrawListItem(ctx_, page, list, WM_CTLCOLORLISTBOX, 0,
                           reinterpret_cast<LPARAM>(page->window)),
            0);
}

// A greyed option chosen in a drawn list whose data refuses greyed options: "Information"
// with the control's message, the previous option selected again and nothing stored.
TEST_F(ListKindTest, DrawnListRefusesAGreyedOptionAndSelectsThePreviousOne) {
  PageDesc* finish = OpenPage(1004);
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(finish, nullptr);
  ASSERT_NE(page, nullptr);
  ControlDesc* staple = UiFindControl(ctx_, finish, 2100);
  ControlDesc* source = Bound(page, 2007, kItmId_dmDefaultSource);
  ASSERT_NE(staple, nullptr);
  ASSERT_NE(source, nullptr);
  // The paper sources in the staple list's window, drawn from their data.
  ControlDesc list = *source;
  list.kind = 47;
  list.controlId = staple->controlId;
  list.window = staple->window;
  static const uint16_t kRefuse[] = {kUiKindDataList, 1, 0, kUiBitmapLockMark};
  list.kindData = kRefuse;
  list.markMessageId = 19006;
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
  ItmSetValue(ctx_, kItmId_dmPaperSize, 9);
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 9);
  ItmSetValue(ctx_, kItmId_vdmTray2Paper, 8);
  const std::vector<uint32_t> ids = OptionIds(&list);
  ASSERT_EQ(ids.size(), 4u);
  ASSERT_NE(MdlIsOptionGrayed(list.feature, ids[2], ctx_), 0);
  ItmSetControlShownValue(ctx_, &list, ids[1]);
  UiListSetup(ctx_, finish, &list);
  ASSERT_EQ(SendMessageW(list.window, LB_GETCURSEL, 0, 0), 1);
  SendMessageW(list.window, LB_SETCURSEL, 2, 0);
  VxpClearRecordedMessageBoxes();
  EXPECT_EQ(UiListStore(ctx_, finish, &list, MAKEWPARAM(list.controlId, LBN_SELCHANGE), 0), 1);
  VxpMessageBoxRecord box{};
  ASSERT_EQ(VxpGetRecordedMessageBoxes(&box, 1), 1u);
  EXPECT_EQ(std::u16string(box.caption), u"Information");
  EXPECT_EQ(std::u16string(box.text), Label(19006));
  EXPECT_EQ(SendMessageW(list.window, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, &list), ids[1]);
  // Without the control's message the greyed option is taken.
  list.markMessageId = 0;
  SendMessageW(list.window, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(UiListStore(ctx_, finish, &list, MAKEWPARAM(list.controlId, LBN_SELCHANGE), 0), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, &list), ids[2]);
}

// ---- The check list ----

class CheckListTest : public ListKindTest {
 protected:
  void SetUp() override {
    ListKindTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = OpenPage(1001);
    ASSERT_NE(page_, nullptr);
    // A check list over the paper sources: four rows, the first three bound to items.
    ControlDesc* source = Bound(page_, 2007, kItmId_dmDefaultSource);
    ASSERT_NE(source, nullptr);
    control_ = *source;
    control_.kind = 49;
    control_.controlId = 4901;
    control_.kindData = kRows;
    control_.state = 0;
    control_.window = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0,
                                      200, 100, page_->window, nullptr, nullptr, nullptr);
    ASSERT_NE(control_.window, nullptr);
    options_ = OptionIds(&control_);
    ASSERT_EQ(options_.size(), 4u);
    for (uint32_t id : options_) {
      const LRESULT at = SendMessageW(control_.window, LB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(u""));
      SendMessageW(control_.window, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
    }
    for (uint32_t item : {kItmId_vdmHiddenFunc0, kItmId_vdmHiddenFunc1, kItmId_vdmHiddenFunc2})
      ItmSetShownValue(ctx_, item, 0);
  }
  void TearDown() override {
    if (control_.window) DestroyWindow(control_.window);
    ListKindTest::TearDown();
  }
  // The box drawn for the row into a fresh canvas.
  std::vector<COLORREF> DrawnBox(UINT row) {
    Canvas canvas(kItemWidth, kItemHeight, RGB(1, 2, 3));
    DRAWITEMSTRUCT item = Item(&control_, canvas.dc(), row, options_[row], 0);
    EXPECT_EQ(UiDrawCheckListItem(ctx_, page_, &control_, WM_DRAWITEM, control_.controlId,
                                  reinterpret_cast<LPARAM>(&item)),
              1);
    return canvas.Pixels(RECT{0, 0, 13, 13});
  }
  // The picture id drawn alone the way a row draws its box, on the row's background.
  std::vector<COLORREF> Reference(uint16_t id, COLORREF back) {
    Canvas canvas(kItemWidth, kItemHeight, back);
    const RECT rect{0, 0, kItemWidth, kItemHeight};
    PgDrawBitmapElement(ctx_, page_, &control_, canvas.dc(), &rect, 0, 0, id, 1, 0);
    return canvas.Pixels(RECT{0, 0, 13, 13});
  }

  static constexpr uint16_t kRows[] = {kItmId_vdmHiddenFunc0, kItmId_vdmHiddenFunc1,
                                       kItmId_vdmHiddenFunc2, 0};
  PageDesc* page_ = nullptr;
  ControlDesc control_{};
  std::vector<uint32_t> options_;
};

// Each row shows the box of its item's state: 7007 off, 7003 on, and their greyed forms 7008
// and 7004 when the control or the row's option is greyed.
TEST_F(CheckListTest, RowBoxesFollowTheItemAndTheGreyState) {
  const COLORREF window = Sys(COLOR_WINDOW), face = Sys(COLOR_BTNFACE);
  const std::vector<COLORREF> off = Reference(7007, window), on = Reference(7003, window),
                              off_grey = Reference(7008, face), on_grey = Reference(7004, face);
  ASSERT_NE(off, on);
  ASSERT_NE(off_grey, on_grey);
  ASSERT_NE(off, off_grey);
  ASSERT_NE(on, on_grey);
  // Tray 2 holds another paper than the output's: its row (2) is greyed by the rules.
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
  ItmSetValue(ctx_, kItmId_dmPaperSize, 9);
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 9);
  ItmSetValue(ctx_, kItmId_vdmTray2Paper, 8);
  ASSERT_NE(MdlIsOptionGrayed(control_.feature, options_[2], ctx_), 0);
  const struct {
    const char* name;
    UINT row;
    uint64_t value;
    bool control_greyed;
    const std::vector<COLORREF>* want;
  } kCases[] = {
      {"off", 0, 0, false, &off},
      {"on", 1, 1, false, &on},
      {"any non-zero is on", 1, 5, false, &on},
      {"greyed control, off", 0, 0, true, &off_grey},
      {"greyed control, on", 1, 1, true, &on_grey},
      {"greyed option, off", 2, 0, false, &off_grey},
      {"greyed option, on", 2, 1, false, &on_grey},
      {"row past the array", 3, 0, false, &off},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ItmSetShownValue(ctx_, kRows[c.row < 3 ? c.row : 0], c.value);
    control_.state = c.control_greyed ? static_cast<uint16_t>(1 << kUiStateGreyShift) : 0;
    EXPECT_EQ(DrawnBox(c.row), *c.want);
    ItmSetShownValue(ctx_, kRows[c.row < 3 ? c.row : 0], 0);
  }
}

// A click or a space toggles the selected row's item between 0 and 1; a greyed list, another
// key, no selection or a row without an item changes nothing. The list box always goes on.
TEST_F(CheckListTest, ClickAndSpaceToggleTheSelectedRow) {
  const struct {
    const char* name;
    UINT message;
    WPARAM key;
    int row;
    bool greyed;
    uint64_t before;
    uint64_t after;
  } kCases[] = {
      {"click", WM_LBUTTONUP, 0, 1, false, 0, 1},
      {"click again", WM_LBUTTONUP, 0, 1, false, 1, 0},
      {"space", WM_CHAR, ' ', 1, false, 1, 0},
      {"other key", WM_CHAR, 'a', 1, false, 0, 0},
      {"greyed", WM_LBUTTONUP, 0, 1, true, 0, 0},
      {"no selection", WM_LBUTTONUP, 0, -1, false, 0, 0},
      {"other value", WM_LBUTTONUP, 0, 1, false, 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ItmSetShownValue(ctx_, kItmId_vdmHiddenFunc1, c.before);
    control_.state = c.greyed ? static_cast<uint16_t>(1 << kUiStateGreyShift) : 0;
    SendMessageW(control_.window, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    EXPECT_EQ(UiDrawCheckListItem(ctx_, page_, &control_, c.message, c.key, 0), 0);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmHiddenFunc1, nullptr), c.after);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmHiddenFunc0, nullptr), 0u) << "other rows stay";
  }
  // The last row has no item: a click there is harmless.
  SendMessageW(control_.window, LB_SETCURSEL, 3, 0);
  EXPECT_EQ(UiDrawCheckListItem(ctx_, page_, &control_, WM_LBUTTONUP, 0, 0), 0);
  // Drawing asks for the control's own id.
  Canvas canvas(kItemWidth, kItemHeight, RGB(1, 2, 3));
  DRAWITEMSTRUCT item = Item(&control_, canvas.dc(), 0, options_[0], 0);
  EXPECT_EQ(UiDrawCheckListItem(ctx_, page_, &control_, WM_DRAWITEM, 2007,
                                reinterpret_cast<LPARAM>(&item)),
            0);
  EXPECT_EQ(canvas.At(0, 0), RGB(1, 2, 3));
}

// ---- The lists of the real pages, under the engine's page procedure ----

// Pages made from the printer's own templates by the engine's page procedure, so that the
// list boxes measure and draw their items through the page and tell it their selection.
class RealPageListTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    InitCommonControls();
    sheet_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet_, nullptr);
  }
  void TearDown() override {
    for (PageDesc* page : pages_) {
      if (page->window && IsWindow(page->window)) DestroyWindow(page->window);
      page->window = nullptr;
      for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i)
        control->window = nullptr;
    }
    if (sheet_) DestroyWindow(sheet_);
    MSG drop;
    while (PeekMessageW(&drop, nullptr, 0, 0, PM_REMOVE)) {
    }
    UiContextTest::TearDown();
  }
  PageDesc* Open(uint16_t dialog_id) {
    PageDesc* page = UiFindPage(ctx_, dialog_id);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    ctx_->pageId = dialog_id;
    HWND window = CreateDialogParamW(UiGetResourceModule(ctx_), MAKEINTRESOURCEW(dialog_id),
                                     sheet_, &UiPageDlgProc, reinterpret_cast<LPARAM>(ctx_));
    EXPECT_NE(window, nullptr) << "page " << dialog_id;
    if (!window) return nullptr;
    pages_.push_back(page);
    VxpPumpMessages(200);
    return page;
  }
  // The page's control rebound to the paper-source options (the sample model has no options
  // for the preset number or the hidden functions); its id, kind, kind data and window stay.
  ControlDesc* BindToPaperSources(PageDesc* page, uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << id;
    if (!control) return nullptr;
    const ControlDesc* source = UiFindControl(ctx_, UiFindPage(ctx_, 1001), 2007);
    EXPECT_NE(source, nullptr);
    if (!source) return nullptr;
    control->feature = MdlGetFeatureNode(kItmId_dmDefaultSource, ctx_);
    control->uiNumber = source->uiNumber;
    control->row = source->row;
    EXPECT_NE(control->feature, nullptr);
    return control;
  }
  std::vector<uint32_t> OptionIds(const ControlDesc* control) {
    std::vector<uint32_t> ids;
    UiKindForEachOption(ctx_, control, [&](uint32_t id) { ids.push_back(id); });
    return ids;
  }
  // A user's click at the point of the list's client area.
  static void Click(HWND list, int x, int y) {
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

  HWND sheet_ = nullptr;
  std::vector<PageDesc*> pages_;
};

// The preset list of the preset page is a list box whose items are as tall as the item size
// table says; painting it makes the page draw each item (the driver's colours, never the
// list's own), and a click on another entry makes that preset the setting.
TEST_F(RealPageListTest, PresetListDrawsItsItemsAndStoresTheClickedEntry) {
  PageDesc* page = Open(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = BindToPaperSources(page, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  HWND w = GetDlgItem(page->window, kUiCtlPresetIconList);
  ASSERT_NE(w, nullptr);
  WCHAR cls[32] = {};
  GetClassNameW(w, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"ListBox");
  const ItemSizeEntry* cell = UiFindItemSize(kUiCtlPresetIconList);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0), cell->height);
  RECT client{};
  GetClientRect(w, &client);
  ASSERT_GT(client.bottom, cell->height + 8) << "the second entry shows below the first";

  const std::vector<uint32_t> ids = OptionIds(list);
  ASSERT_GE(ids.size(), 2u);
  WCHAR count[8] = {u'2', 0};
  CreateDirectoryW(u"C:\\_vrax", nullptr);
  ASSERT_TRUE(EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Count", count,
                                EnvGetSettingsIniPath(ctx_)));
  ItmSetControlShownValue(ctx_, list, ids[0]);
  UiIconListSetup(ctx_, page, list);
  ASSERT_EQ(SendMessageW(w, LB_GETCOUNT, 0, 0), 2);
  ASSERT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 0);

  // Painted into a canvas: the selected first entry on the highlight colour to its far
  // corner; the second greyed with the control.
  const auto paint = [&](int x, int y) {
    Canvas canvas(client.right, client.bottom, RGB(1, 2, 3));
    SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    return canvas.At(x, y);
  };
  const int right = client.right - 1, first_bottom = cell->height - 1;
  EXPECT_EQ(paint(right, first_bottom), Sys(COLOR_HIGHLIGHT));
  list->state = static_cast<uint16_t>(1 << kUiStateGreyShift);
  EXPECT_EQ(paint(right, cell->height + 1), Sys(COLOR_BTNFACE));
  EXPECT_EQ(paint(right, first_bottom), Sys(COLOR_BTNFACE));
  list->state = 0;

  // The user clicks the second entry.
  Click(w, 5, cell->height + 4);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), ids[1]);
  EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 1);
  // The code's own selection is no choice of the user's.
  ItmSetControlShownValue(ctx_, list, ids[0]);
  UiSelectListValue(ctx_, page, list);
  EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), ids[0]);
}

// The hidden-function check list is owner-drawn on its dialog: a click on a row toggles the
// item the table names for that row (vdmHiddenFunc0 for the first, vdmHiddenFunc1 for the
// second) and no other.
TEST_F(RealPageListTest, HiddenFunctionRowsToggleTheirItems) {
  PageDesc* page = Open(1065);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = BindToPaperSources(page, 2817);
  ASSERT_NE(list, nullptr);
  HWND w = GetDlgItem(page->window, 2817);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(GetWindowLongPtrW(w, GWL_STYLE) & LBS_OWNERDRAWFIXED, 0);
  UiListSetup(ctx_, page, list);
  ASSERT_GE(SendMessageW(w, LB_GETCOUNT, 0, 0), 2);
  const auto height = static_cast<int>(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(height, 0);
  for (uint32_t item : {kItmId_vdmHiddenFunc0, kItmId_vdmHiddenFunc1, kItmId_vdmHiddenFunc2})
    ItmSetShownValue(ctx_, item, 0);
  const struct {
    int row;
    uint64_t func0, func1;
  } kClicks[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.row);
    Click(w, 20, c.row * height + height / 2);
    EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), c.row);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmHiddenFunc0, nullptr), c.func0);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmHiddenFunc1, nullptr), c.func1);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmHiddenFunc2, nullptr), 0u);
  }
}

// A second view of a feature (a drawn list whose model feature is an Identity of another
// list's on the page) shows the options as its first view does: the same items, each
// painted with its picture, never an empty box. Where the two lists have one geometry they
// paint alike.
TEST_F(RealPageListTest, SecondViewsOfAPictureListShowItsPictures) {
  // The finisher and its punch unit installed: the staple and punch lists show.
  ItmSetValue(ctx_, kItmId_vdmOutputOption2TypeFinMF, 1);
  ItmSetValue(ctx_, kItmId_vdmOutputOptionTypePunch, 1);
  const struct {
    uint16_t page;
    std::vector<uint16_t> seconds;  // the model's second views on the page, at least
  } kPages[] = {{1003, {2466, 2467}}, {1004, {2476, 2477}}};
  for (const auto& p : kPages) {
    SCOPED_TRACE(p.page);
    PageDesc* page = Open(p.page);
    ASSERT_NE(page, nullptr);
    std::vector<std::pair<ControlDesc*, ControlDesc*>> views;  // first, second
    for (int i = 0; ControlDesc* second = UiGetPageControl(page, i); ++i) {
      if (second->kind != kUiKindDrawnList || !second->feature) continue;
      const ImgFeature feature = MdlImgRead<ImgFeature>(second->feature);
      if (!(feature.uiType & kMdlUiIdentity)) continue;
      for (int j = 0; ControlDesc* first = UiGetPageControl(page, j); ++j) {
        if (first->kind == kUiKindDrawnList && first->uiNumber == feature.baseId)
          views.emplace_back(first, second);
      }
    }
    for (uint16_t id : p.seconds) {
      EXPECT_TRUE(std::any_of(views.begin(), views.end(),
                              [&](const auto& v) { return v.second->controlId == id; }))
          << id << " is no second view";
    }
    for (const auto& [first, second] : views) {
      SCOPED_TRACE(second->controlId);
      HWND first_list = GetDlgItem(page->window, first->controlId);
      HWND second_list = GetDlgItem(page->window, second->controlId);
      ASSERT_NE(first_list, nullptr);
      ASSERT_NE(second_list, nullptr);
      const LRESULT count = SendMessageW(second_list, LB_GETCOUNT, 0, 0);
      ASSERT_GT(count, 0);
      ASSERT_EQ(SendMessageW(first_list, LB_GETCOUNT, 0, 0), count);
      for (LRESULT at = 0; at < count; ++at) {
        EXPECT_EQ(SendMessageW(second_list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0),
                  SendMessageW(first_list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
      }
      // Each list painted: its top row holds more than the colour of its far corner (the
      // row's background, the highlight when it is the selected one).
      const auto paint = [&](HWND list, RECT* client) {
        GetClientRect(list, client);
        Canvas canvas(client->right, client->bottom, RGB(1, 2, 3));
        SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        const auto height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        const RECT row{0, 0, client->right, std::min(height, static_cast<int>(client->bottom))};
        EXPECT_GT(canvas.CountOther(row, canvas.At(row.right - 1, row.bottom - 1)), 0)
            << "an empty row in " << GetDlgCtrlID(list);
        return canvas.Pixels(*client);
      };
      RECT first_client{}, second_client{};
      const std::vector<COLORREF> first_pixels = paint(first_list, &first_client);
      const std::vector<COLORREF> second_pixels = paint(second_list, &second_client);
      if (first_client.right == second_client.right &&
          first_client.bottom == second_client.bottom &&
          SendMessageW(first_list, LB_GETITEMHEIGHT, 0, 0) ==
              SendMessageW(second_list, LB_GETITEMHEIGHT, 0, 0)) {
        EXPECT_TRUE(second_pixels == first_pixels) << "paints otherwise than " << first->controlId;
      }
    }
  }
}

}  // namespace
