// The installable-options page: the option rows with their switching and dependency rules, the
// tray index map, and the page's controls (the option list, the tray list view and the selected
// tray's settings) driven through the module's control handler on page 1011.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// Every item the option rows read or write.
constexpr uint32_t kOptionItems[] = {
    kItmId_vdmMemoryType,
    kItmId_vdmPrinterMemory,
    kItmId_vdmSourceOptionType31,
    kItmId_vdmSourceOptionTypeLCT1,
    kItmId_vdm1StepOptionNum,
    kItmId_vdmOutputOption2TypeFin100,
    kItmId_vdmOutputOption2TypeFinMF,
    kItmId_vdmOutputOptionTypePunch,
    kItmId_vdmOutputOption2TypeCvrFeeder,
    kItmId_vdmOutputOptionTypeFinBF,
    kItmId_vdmOutputOptionTypePunch2,
    kItmId_vdmOutputOption3TypeFoldingUnit,
    kItmId_vdmSourceOptionTypeExSize1,
};

using Settings = std::vector<std::pair<uint32_t, uint32_t>>;

class OptionRowsTest : public UiPageTest {
 protected:
  uint32_t Shown(uint32_t item) {
    return static_cast<uint32_t>(ItmGetShownValue(ctx_, item, nullptr));
  }
  // Every option item off (memory type 1 is the printer without added memory), then settings.
  void Start(const Settings& settings) {
    for (uint32_t item : kOptionItems) ItmSetShownValue(ctx_, item, 0);
    ItmSetShownValue(ctx_, kItmId_vdmMemoryType, 1);
    for (const auto& [item, value] : settings) ItmSetShownValue(ctx_, item, value);
  }
  void Expect(const Settings& settings) {
    for (const auto& [item, value] : settings) EXPECT_EQ(Shown(item), value) << "item " << item;
  }
  const PgOptionRow* Row(uint32_t option) {
    const PgOptionRow* row = PgFindOptionRow(option, PgModelNumber(ctx_));
    EXPECT_NE(row, nullptr) << option;
    return row;
  }
};

struct SwitchCase {
  const char* name;
  Settings before;
  uint32_t option;
  uint32_t flags;
  Settings after;
};

TEST_F(OptionRowsTest, SwitchingARowAppliesItsListsAndItsRequirements) {
  const uint32_t both = kPgOptionRebuildTrays | kPgOptionRepaintList;
  const SwitchCase cases[] = {
      // The cover feeder needs a finisher: the 100-sheet one comes with it (its flags too).
      {"811 on without a finisher", {}, 811, both,
       {{kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOption2TypeFin100, 1},
        {kItmId_vdmOutputOption2TypeFinMF, 0}}},
      {"860 on with 844 off", {{kItmId_vdmOutputOptionTypePunch, 1}}, 860, both,
       {{kItmId_vdmOutputOptionTypePunch2, 1}, {kItmId_vdmOutputOptionTypePunch, 0},
        {kItmId_vdmOutputOption2TypeFin100, 1}}},
      {"860 on with 844 on", {{kItmId_vdmOutputOption2TypeFinMF, 1}}, 860, both,
       {{kItmId_vdmOutputOptionTypePunch2, 1}, {kItmId_vdmOutputOption2TypeFinMF, 1},
        {kItmId_vdmOutputOption2TypeFin100, 0}}},
      // The off list clears everything that needed the finisher: nothing is enforced, the
      // tray list is not rebuilt.
      {"13295 off with 844 off",
       {{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOptionTypePunch, 1},
        {kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOptionTypeFinBF, 1},
        {kItmId_vdmOutputOptionTypePunch2, 1}, {kItmId_vdmOutputOption3TypeFoldingUnit, 1}},
       13295, kPgOptionRepaintList,
       {{kItmId_vdmOutputOption2TypeFin100, 0}, {kItmId_vdmOutputOptionTypePunch, 0},
        {kItmId_vdmOutputOption2TypeCvrFeeder, 0}, {kItmId_vdmOutputOptionTypeFinBF, 0},
        {kItmId_vdmOutputOptionTypePunch2, 0}, {kItmId_vdmOutputOption3TypeFoldingUnit, 0},
        {kItmId_vdmOutputOption2TypeFinMF, 0}}},
      {"844 on",
       {{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOptionTypeFinBF, 1},
        {kItmId_vdmOutputOptionTypePunch, 1}, {kItmId_vdmOutputOption3TypeFoldingUnit, 1}},
       844, kPgOptionRepaintList,
       {{kItmId_vdmOutputOption2TypeFinMF, 1}, {kItmId_vdmOutputOptionTypePunch2, 1},
        {kItmId_vdmOutputOption2TypeFin100, 0}, {kItmId_vdmOutputOptionTypeFinBF, 0},
        {kItmId_vdmOutputOptionTypePunch, 0}, {kItmId_vdmOutputOption3TypeFoldingUnit, 0}}},
      {"613 off", {{kItmId_vdmMemoryType, 181}, {kItmId_vdmPrinterMemory, 613}}, 613,
       kPgOptionRepaintList, {{kItmId_vdmMemoryType, 1}, {kItmId_vdmPrinterMemory, 613}}},
      {"613 on", {{kItmId_vdmPrinterMemory, 602}}, 613, kPgOptionRepaintList,
       {{kItmId_vdmMemoryType, 181}, {kItmId_vdmPrinterMemory, 613}}},
      {"837 on", {}, 837, both,
       {{kItmId_vdmSourceOptionType31, 1}, {kItmId_vdmSourceOptionTypeLCT1, 1},
        {kItmId_vdm1StepOptionNum, 1}}},
      {"838 off", {{kItmId_vdmSourceOptionTypeLCT1, 1}, {kItmId_vdmSourceOptionType31, 1},
                   {kItmId_vdm1StepOptionNum, 1}}, 838, both,
       {{kItmId_vdmSourceOptionTypeLCT1, 0}, {kItmId_vdmSourceOptionType31, 0},
        {kItmId_vdm1StepOptionNum, 0}}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.before);
    EXPECT_EQ(PgSwitchOptionRow(ctx_, Row(c.option)), c.flags);
    Expect(c.after);
  }
}

// A row whose requirement lapsed gets its first required row, or the second when the first is
// the row just switched; only the required row's own item is set (not its on list).
TEST_F(OptionRowsTest, EnforcementPicksTheFirstRequiredRowUnlessItWasJustSwitched) {
  Start({{kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOptionTypePunch, 1}});
  EXPECT_EQ(PgEnforceOptionRows(ctx_, nullptr), kPgOptionRepaintList);
  Expect({{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOption2TypeFinMF, 0},
          {kItmId_vdmOutputOptionTypePunch, 1}});

  Start({{kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOptionTypeFinBF, 1}});
  EXPECT_EQ(PgEnforceOptionRows(ctx_, Row(13295)), kPgOptionRepaintList);
  // 844 switched on by the rule keeps the saddle finisher its on list would have cleared.
  Expect({{kItmId_vdmOutputOption2TypeFinMF, 1}, {kItmId_vdmOutputOption2TypeFin100, 0},
          {kItmId_vdmOutputOptionTypeFinBF, 1}});

  // The saddle finisher itself needs the second punch unit.
  Start({{kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOption2TypeFinMF, 1}});
  EXPECT_EQ(PgEnforceOptionRows(ctx_, nullptr), kPgOptionRebuildTrays | kPgOptionRepaintList);
  Expect({{kItmId_vdmOutputOptionTypePunch2, 1}, {kItmId_vdmOutputOption2TypeFin100, 0}});
  // Satisfied requirements and rows that are off switch nothing.
  EXPECT_EQ(PgEnforceOptionRows(ctx_, nullptr), 0u);
  Start({});
  EXPECT_EQ(PgEnforceOptionRows(ctx_, nullptr), 0u);
  Expect({{kItmId_vdmOutputOption2TypeFin100, 0}, {kItmId_vdmOutputOption2TypeFinMF, 0}});
  EXPECT_EQ(PgEnforceOptionRows(nullptr, nullptr), 0u);
}

TEST_F(OptionRowsTest, TheTableHasElevenRowsForEveryModel) {
  const uint32_t ids[] = {613, 837, 838, 13295, 840, 844, 811, 842, 841, 860, 13096};
  const PgOptionRow* table = PgGetOptionTable();
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(table[i].optionId, ids[i]) << i;
    for (uint32_t model : {0u, PgModelNumber(ctx_), 12345u})
      EXPECT_EQ(PgFindOptionRow(ids[i], model), &table[i]) << ids[i];
  }
  EXPECT_EQ(table[std::size(ids)].optionId, 0u);
  for (uint32_t unknown : {0u, 285u, 612u, 65536u + 613u})
    EXPECT_EQ(PgFindOptionRow(unknown, 0), nullptr) << unknown;
  EXPECT_EQ(PgSwitchOptionRow(ctx_, nullptr), 0u);
  EXPECT_EQ(PgIsOptionRowOn(nullptr, &table[0]), 0);
}

// ---- The tray index map ----

TEST(PgTrayMap, PaperSourcesGiveTheirTrayIndex) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {7, 25},       {169, 25},     {800, 25},     {801, 25},     {13552, 299},
      {13551, 286},  {2, 0},        {3, 1},        {13624, 1},    {5, 2},
      {13625, 2},    {6, 3},        {865, 3},      {13626, 3},    {439, 4},
      {866, 4},      {13627, 4},    {839, 5},      {837, 6},      {13364, 13},
      {13738, 14},   {13254, 14},   {13663, 15},   {13255, 15},   {13260, 16},
      {13261, 17},   {13262, 18},   {13263, 19},   {4, 27},       {618, 27},
      {8, 28},       {823, 29},
      // Unknown sources, and an id whose low 16 bits name a tray.
      {0, 0},        {9999, 0},     {31007, 0},    {65536 + 7, 0},
  };
  for (const auto& [source, tray] : cases) {
    EXPECT_EQ(PgGetTrayIndex(source), tray) << source;
    const PgTrayRow* row = PgFindTrayRow(source);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->trayIndex, tray) << source;
  }
  // The first tray's label is its own string; every other row is labelled by its source.
  EXPECT_EQ(PgFindTrayRow(2)->labelId, 13445);
  EXPECT_EQ(PgFindTrayRow(801)->labelId, 801);
  // An unknown source finds the ending row.
  EXPECT_EQ(PgFindTrayRow(9999)->paperSource, 0);
  EXPECT_EQ(PgFindTrayRow(9999), PgFindTrayRow(0));
}

TEST(PgTrayMap, PerTrayItemsExistOnlyForTheFirstThirtyTwoTrays) {
  EXPECT_EQ(PgTrayItem(kItmId_vdmTrayLock0, 0), kItmId_vdmTrayLock0);
  EXPECT_EQ(PgTrayItem(kItmId_vdmTrayLock0, 31), kItmId_vdmTrayLock31);
  EXPECT_EQ(PgTrayItem(kItmId_vdmTrayField0, 31), kItmId_vdmTrayField31);
  for (int32_t tray : {32, 286, 299, -1}) EXPECT_EQ(PgTrayItem(kItmId_vdmTrayLock0, tray), 0u);
}

// ---- The page ----

constexpr uint32_t kTray1 = 2, kTray2 = 3;

class OptionsPageTest : public OptionRowsTest {
 protected:
  void SetUp() override {
    OptionRowsTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = OpenPage(kPgPageOptions);
    ASSERT_NE(page_, nullptr);
    list_ = UiFindControl(ctx_, page_, kPgCtlOptionList);
    trays_ = UiFindControl(ctx_, page_, kPgCtlOptionTrayList);
    ASSERT_TRUE(list_ && list_->window && trays_ && trays_->window);
    // The sample model lists no trays for the page: the paper sources stand in.
    trays_->feature = MdlGetFeatureNode(kItmId_dmDefaultSource, ctx_);
    ASSERT_NE(trays_->feature, nullptr);
  }
  int Send(ControlDesc* control, uint32_t message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return PgOptionListControlHandler(ctx_, page_, control, message, wparam, lparam, nullptr);
  }
  int Command(ControlDesc* control, uint16_t id, uint16_t code = BN_CLICKED) {
    return Send(control, WM_COMMAND, MAKEWPARAM(id, code),
                reinterpret_cast<LPARAM>(control->window));
  }
  ControlDesc* Control(uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, page_, id);
    EXPECT_TRUE(control && control->window) << id;
    return control;
  }
  // The option list holding these rows, the one of option selected.
  void ListRows(const std::vector<uint32_t>& options, uint32_t selected) {
    SendMessageW(list_->window, LB_RESETCONTENT, 0, 0);
    for (uint32_t option : options) {
      const LRESULT at = SendMessageW(list_->window, LB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(u"row"));
      SendMessageW(list_->window, LB_SETITEMDATA, static_cast<WPARAM>(at), option);
      if (option == selected) SendMessageW(list_->window, LB_SETCURSEL, at, 0);
    }
  }
  std::vector<uint32_t> TrayRows() {
    std::vector<uint32_t> rows;
    const auto count = SendMessageW(trays_->window, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageW(trays_->window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      rows.push_back(static_cast<uint32_t>(item.lParam));
    }
    return rows;
  }
  int TrayColumns() {
    int n = 0;
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    while (SendMessageW(trays_->window, LVM_GETCOLUMNW, n, reinterpret_cast<LPARAM>(&column))) ++n;
    return n;
  }
  // The tray list's selection moved to the row of tray, as the list view reports it.
  int SelectTray(uint32_t tray) {
    NMLISTVIEW change{};
    change.hdr.hwndFrom = trays_->window;
    change.hdr.idFrom = kPgCtlOptionTrayList;
    change.hdr.code = LVN_ITEMCHANGED;
    change.uNewState = LVIS_SELECTED;
    change.uChanged = LVIF_STATE;
    change.lParam = static_cast<LPARAM>(tray);
    return Send(trays_, WM_NOTIFY, kPgCtlOptionTrayList, reinterpret_cast<LPARAM>(&change));
  }

  PageDesc* page_ = nullptr;
  ControlDesc* list_ = nullptr;
  ControlDesc* trays_ = nullptr;
};

// A click on the list switches the selected row with its requirements, and the list's value
// goes through the store; the click itself is passed on so the list box moves its selection.
TEST_F(OptionsPageTest, ClickOrSpaceSwitchesTheSelectedRow) {
  Start({});
  ListRows({13295, 844, 811}, 811);
  EXPECT_EQ(Send(list_, WM_LBUTTONUP), 0);
  Expect({{kItmId_vdmOutputOption2TypeCvrFeeder, 1}, {kItmId_vdmOutputOption2TypeFin100, 1}});
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list_), 811u);

  // A space is a click; any other key switches nothing.
  EXPECT_EQ(Send(list_, WM_CHAR, 'a'), 0);
  EXPECT_EQ(Shown(kItmId_vdmOutputOption2TypeCvrFeeder), 1u);
  EXPECT_EQ(Send(list_, WM_CHAR, ' '), 0);
  EXPECT_EQ(Shown(kItmId_vdmOutputOption2TypeCvrFeeder), 0u);
}

TEST_F(OptionsPageTest, GreyedListOrRowWithoutATableRowSwitchesNothing) {
  Start({});
  ListRows({285, 844}, 285);
  Send(list_, WM_LBUTTONUP);
  ListRows({285, 844}, 844);
  list_->state = static_cast<uint16_t>(list_->state | (1 << kUiStateGreyShift));
  Send(list_, WM_LBUTTONUP);
  EXPECT_EQ(Shown(kItmId_vdmOutputOption2TypeFinMF), 0u);
  Expect({{kItmId_vdmOutputOptionTypePunch2, 0}});
  list_->state = static_cast<uint16_t>(list_->state & ~kUiStateGreyMask);
  Send(list_, WM_LBUTTONUP);
  EXPECT_EQ(Shown(kItmId_vdmOutputOption2TypeFinMF), 1u);
}

// The tray list lists the model's trays in order and shows the first one; a switch whose row
// asks for it builds the list again (four columns still), other switches leave it alone.
TEST_F(OptionsPageTest, TrayListIsBuiltOnceAndRebuiltBySwitchesThatAskForIt) {
  WCHAR name[32] = {};
  GetClassNameW(trays_->window, name, 32);
  EXPECT_EQ(std::u16string(name), std::u16string(WC_LISTVIEWW));
  ASSERT_TRUE(TrayRows().empty());
  ItmSetShownValue(ctx_, kItmId_vdmTrayField0, 0);
  UiSetupControl(ctx_, page_, trays_);
  const std::vector<uint32_t> all = TrayRows();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(all.begin() + 1, all.begin() + 3),
            (std::vector<uint32_t>{kTray1, kTray2}));
  EXPECT_EQ(TrayColumns(), 4);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, trays_), all[0]);
  EXPECT_EQ(Shown(kItmId_vdmTrayField0), 1u);  // offered trays are installed

  // Built once: a second set-up of a list that has rows changes nothing.
  SendMessageW(trays_->window, LVM_DELETEITEM, 0, 0);
  UiSetupControl(ctx_, page_, trays_);
  EXPECT_EQ(TrayRows().size(), all.size() - 1);

  Start({});
  ListRows({13295, 837}, 13295);
  Send(list_, WM_LBUTTONUP);  // no rebuild asked for
  EXPECT_EQ(TrayRows().size(), all.size() - 1);
  ListRows({13295, 837}, 837);
  Send(list_, WM_LBUTTONUP);
  EXPECT_EQ(TrayRows(), all);
  EXPECT_EQ(TrayColumns(), 4);
}

// Choosing a tray shows its paper, media, orientation and lock; the tray's controls write back
// into that tray's items only.
TEST_F(OptionsPageTest, SelectedTraysSettingsAreShownAndWritten) {
  UiSetupControl(ctx_, page_, trays_);
  ControlDesc* lock = Control(kPgCtlOptionTrayLock);
  ControlDesc* portrait = Control(kPgCtlOptionPortrait);
  ControlDesc* landscape = Control(kPgCtlOptionLandscape);
  ASSERT_TRUE(lock && portrait && landscape);
  ItmSetShownValue(ctx_, kItmId_vdmTrayLock0 + 1, 1);
  ItmSetShownValue(ctx_, kItmId_vdmTrayOrient0 + 1, 1);
  ItmSetShownValue(ctx_, kItmId_vdmTrayLock0, 0);
  EXPECT_EQ(SelectTray(kTray2), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, trays_), kTray2);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, lock), 1u);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, portrait), kPgCtlOptionLandscape);

  SelectTray(kTray1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, lock), 0u);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, portrait), kPgCtlOptionPortrait);
  SendMessageW(lock->window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Command(lock, kPgCtlOptionTrayLock), 1);
  EXPECT_EQ(Shown(kItmId_vdmTrayLock0), 1u);
  SendMessageW(portrait->window, BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(landscape->window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Command(landscape, kPgCtlOptionLandscape), 1);
  EXPECT_EQ(Shown(kItmId_vdmTrayOrient0), 1u);
  EXPECT_EQ(Shown(kItmId_vdmTrayOrient0 + 1), 1u);

  // Displaying the radios brings the tray's orientation in line, and passes the message on.
  ItmSetControlShownValue(ctx_, portrait, kPgCtlOptionPortrait);
  EXPECT_EQ(Send(portrait, WM_PAINT), 0);
  EXPECT_EQ(Shown(kItmId_vdmTrayOrient0), 0u);

  // A remote tray has no per-tray items: nothing is written for it.
  ItmSetControlShownValue(ctx_, trays_, 13552);
  SendMessageW(lock->window, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Command(lock, kPgCtlOptionTrayLock), 1);
  EXPECT_EQ(Shown(kItmId_vdmTrayLock0), 1u);
}

// One option row drawn into a memory canvas: its pixels.
std::vector<COLORREF> DrawRow(DriverContext* ctx, PageDesc* page, ControlDesc* list,
                              uint32_t option, int width, int height) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = kPgCtlOptionList;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = list->window;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, width, height};
  item.itemData = option;
  EXPECT_EQ(PgOptionListControlHandler(ctx, page, list, WM_DRAWITEM, kPgCtlOptionList,
                                       reinterpret_cast<LPARAM>(&item), nullptr),
            1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// A row shows its box checked while the option is on; the remote rows are greyed while the
// remote option is off (greyed rows are drawn on the button face, others on the window).
TEST_F(OptionsPageTest, OptionRowsShowTheirStateAndTheRemoteRowsTheirGreying) {
  constexpr int kWidth = 200, kHeight = 20;
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  const COLORREF window = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  ASSERT_NE(face, window);
  const int corner = kWidth * kHeight - 1;  // bottom right: background only
  Start({});
  const std::vector<COLORREF> off = DrawRow(ctx_, page_, list_, 13295, kWidth, kHeight);
  ItmSetShownValue(ctx_, kItmId_vdmOutputOption2TypeFin100, 1);
  const std::vector<COLORREF> on = DrawRow(ctx_, page_, list_, 13295, kWidth, kHeight);
  EXPECT_NE(on, off);
  EXPECT_EQ(on[corner], window);
  // The 13-pixel box stands clear of the text, which starts twice the text height in: nothing
  // else is drawn between them (a staple picture under the box's id once covered the text).
  for (const std::vector<COLORREF>* pixels : {&off, &on})
    for (int y = 0; y < kHeight; ++y)
      for (int x = 14; x < 24; ++x)
        ASSERT_EQ((*pixels)[size_t(y * kWidth + x)], window) << x << ", " << y;

  for (uint32_t remote : {0u, 1u}) {
    ItmSetShownValue(ctx_, kItmId_vdmOutputOptionTypeRemote, remote);
    for (uint32_t row : {285u, 288u}) {
      EXPECT_EQ(DrawRow(ctx_, page_, list_, row, kWidth, kHeight)[corner],
                remote ? window : face)
          << row << " remote " << remote;
    }
    EXPECT_EQ(DrawRow(ctx_, page_, list_, 289, kWidth, kHeight)[corner], window);
  }
}

// A command or notification reaches every control of the page: each control acts only on the
// one that carries its own id, and pages other than 1011 are not the module's.
TEST_F(OptionsPageTest, MessagesForAnotherControlAreNotHandled) {
  UiSetupControl(ctx_, page_, trays_);
  ControlDesc* lock = Control(kPgCtlOptionTrayLock);
  ASSERT_NE(lock, nullptr);
  ItmSetShownValue(ctx_, kItmId_vdmTrayLock0, 0);
  ItmSetControlShownValue(ctx_, trays_, kTray1);
  SendMessageW(lock->window, BM_SETCHECK, BST_CHECKED, 0);
  const std::pair<ControlDesc*, uint16_t> others[] = {
      {lock, kPgCtlOptionPaper}, {lock, kPgCtlOptionTrayList}, {trays_, kPgCtlOptionTrayLock},
      {Control(kPgCtlOptionDefault), kPgCtlOptionTrayLock}, {list_, kPgCtlOptionTrayLock}};
  for (const auto& [control, id] : others) {
    EXPECT_EQ(Command(control, id), 0) << control->controlId << " <- " << id;
  }
  EXPECT_EQ(Shown(kItmId_vdmTrayLock0), 0u);

  // The tray list's own notification from another control: not looked at.
  NMLISTVIEW change{};
  change.hdr.idFrom = kPgCtlOptionList;
  change.hdr.code = LVN_ITEMCHANGED;
  change.uNewState = LVIS_SELECTED;
  change.lParam = kTray2;
  EXPECT_EQ(Send(trays_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change)), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, trays_), kTray1);

  // The tray list takes its own commands and does nothing with them.
  EXPECT_EQ(Command(trays_, kPgCtlOptionTrayList), 1);
  PageDesc* other = UiFindPage(ctx_, 1001);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(PgOptionListControlHandler(ctx_, other, lock, WM_COMMAND,
                                       MAKEWPARAM(kPgCtlOptionTrayLock, BN_CLICKED), 0, nullptr),
            0);
  EXPECT_EQ(Shown(kItmId_vdmTrayLock0), 0u);
}

}  // namespace
