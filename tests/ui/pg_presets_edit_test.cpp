// The edit-presets dialog: moving, deleting and loading entries, the duplicate-name message,
// the name and comment edits and the greying of its buttons, on the sample printer's page 1007.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kEditPage = 1007;
constexpr uint16_t kList = 2139;
constexpr uint16_t kDelete = 2140;
constexpr uint16_t kRefresh = 2141;
constexpr uint16_t kLoad = 2142;
constexpr uint16_t kMoveUp = 2143;
constexpr uint16_t kMoveDown = 2144;
constexpr uint16_t kName = 2145;
constexpr uint16_t kSave = 2705;
constexpr uint16_t kStapleType = 2100;  // its feature carries an OK/Cancel Alert
constexpr const WCHAR* kMissing = u"<missing>";

class EditPresetsTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    CreateDirectoryW(u"C:\\_vrax", nullptr);
    page_ = OpenPage(kEditPage);
    ASSERT_NE(page_, nullptr);
    list_ = UiFindControl(ctx_, page_, kList);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    if (ctx_ && page_) {
      if (ControlDesc* button = UiFindControl(ctx_, page_, kDelete)) button->feature = nullptr;
    }
    UiPageTest::TearDown();
  }

  static std::u16string File(int i) {
    return u"C:\\_vrax\\p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".vst";
  }
  // A settings file of the current settings at path, loadable as a preset; with a name when
  // given (in the printer's section, as a saved preset carries it).
  void WriteSettingsFile(const std::u16string& path, const std::u16string& name = u"") {
    ASSERT_NE(StgSaveSettingsFile(ctx_->printer, path.c_str(), kStgFilePreset, ctx_), 0)
        << std::string(path.begin(), path.end());
    WCHAR section[260];
    VxpWcsCopy(section, 260, EnvGetPrinterSectionName(ctx_));
    StgSanitizeSectionName(section);
    EnvIniWriteString(section, u"wdmPresetName", name.empty() ? nullptr : name.c_str(),
                      path.c_str());
  }
  // n entries: p<i>.vst named "Name <i>" with comment "Comment <i>".
  void MakePresets(int n) {
    PgClearPresetList(ctx_);
    for (int i = 0; i < n; ++i) {
      WriteSettingsFile(File(i));
      const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
      PgAddPresetEntry(ctx_, File(i).c_str(), (u"Name " + digit).c_str(),
                       (u"Comment " + digit).c_str());
    }
    ASSERT_EQ(StgGetPresetCount(ctx_), n);
  }
  std::u16string Value(const std::u16string& key) {
    WCHAR text[1025];
    EnvIniGetString(EnvGetPrinterSectionName(ctx_), key.c_str(), kMissing, text, 1025,
                    EnvGetSettingsIniPath(ctx_));
    return text;
  }
  // Path, name and comment of entry i.
  std::vector<std::u16string> Entry(int i) {
    std::vector<std::u16string> values;
    for (int type = kStgPresetKeyPath; type <= kStgPresetKeyComment; ++type) {
      WCHAR key[64];
      values.push_back(Value(StgFormatPresetKey(key, 64, i, type)));
    }
    return values;
  }
  void Choose(int index) {
    ItmSetControlShownValue(ctx_, list_, kUiPresetFirst + static_cast<uint32_t>(index));
  }
  int Chosen() {
    return static_cast<int16_t>(ItmGetControlShownValue(ctx_, list_)) -
           static_cast<int>(kUiPresetFirst);
  }
  int Command(uint16_t id, uint16_t code = BN_CLICKED) {
    ControlDesc* control = UiFindControl(ctx_, page_, id);
    EXPECT_NE(control, nullptr) << id;
    return PgEditPresetsHandler(ctx_, page_, control, WM_COMMAND, MAKEWPARAM(id, code),
                                reinterpret_cast<LPARAM>(control ? control->window : nullptr));
  }
  // Gives the delete button a feature whose OK/Cancel Alert holds.
  void ArmDeleteAlert() {
    ControlDesc* staple = UiFindControl(ctx_, nullptr, kStapleType);
    ASSERT_NE(staple, nullptr);
    const FeatureNode* node =
        MdlFindFeatureByItem(static_cast<uint32_t>(staple->uiNumber), ctx_);
    ASSERT_NE(node, nullptr);
    ASSERT_GT(static_cast<int32_t>(MdlGetActiveAlertId(node, ctx_)), 0)
        << "the sample model's staple Alert does not hold";
    ControlDesc* button = UiFindControl(ctx_, page_, kDelete);
    ASSERT_NE(button, nullptr);
    button->feature = node;
  }
  void Answer(std::initializer_list<int> answers) {
    std::vector<int> list(answers);
    VxpScriptMessageBoxAnswers(list.data(), static_cast<DWORD>(list.size()));
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<VxpMessageBoxRecord> records(8);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 8);
    std::vector<std::u16string> texts;
    for (DWORD i = 0; i < n && i < 8; ++i) texts.emplace_back(records[i].text);
    return texts;
  }
  std::u16string Text(UINT id) {
    WCHAR text[1025] = {};
    UiLoadString(ctx_, id, text, 1025, 0);
    return text;
  }
  static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
  std::string FileBytes(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    std::string bytes(65536, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

  PageDesc* page_ = nullptr;
  ControlDesc* list_ = nullptr;
};

// Event 3 greys the buttons by the chosen entry e and the entry count n; entry 0 can be
// neither moved nor deleted, and one entry greys moving and deleting.
TEST_F(EditPresetsTest, ButtonsGreyByChosenEntryAndCount) {
  const struct {
    int n, e;
    int up, down, del, load, save;  // 1 grey
  } kCases[] = {
      {1, 0, 1, 1, 1, 0, 0},  {6, 0, 1, 1, 1, 0, 0},   {6, 1, 1, 0, 0, 0, 0},
      {6, 2, 0, 0, 0, 0, 0},  {6, 5, 0, 1, 0, 0, 0},   {6, 6, 1, 1, 1, 0, 0},
      {6, -1, 1, 1, 1, 0, 1}, {16, 3, 0, 0, 0, 1, 0},  {15, 14, 0, 1, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " e " << c.e);
    PgClearPresetList(ctx_);
    for (int i = 0; i < c.n; ++i) PgAddPresetEntry(ctx_, u"C:\\_vrax\\x.vst", u"x", u"");
    Choose(c.e);
    const struct {
      uint16_t id;
      int grey;
    } kButtons[] = {{kMoveUp, c.up}, {kMoveDown, c.down}, {kDelete, c.del}, {kLoad, c.load},
                    {kSave, c.save}};
    for (const auto& b : kButtons) {
      ControlDesc* button = UiFindControl(ctx_, page_, b.id);
      ASSERT_NE(button, nullptr);
      button->state = static_cast<uint16_t>(kUiStateGreyMask | 0x1);  // grey 3, hidden 1
      UcfGreyStateRecord record{button, page_, 0};
      EXPECT_EQ(PgPresetEventHook(ctx_, kUcfEvGreyState, &record, nullptr), 1) << b.id;
      EXPECT_EQ(record.handled, 1u);
      EXPECT_EQ((button->state & kUiStateGreyMask) >> kUiStateGreyShift, b.grey) << b.id;
      EXPECT_EQ(button->state & kUiStateHideMask, 1) << "the hide state stays";
    }
  }
}

// Other events, other controls and a page without the list leave the query to others.
TEST_F(EditPresetsTest, GreyHookAnswersOnlyForItsButtonsBesideTheList) {
  ControlDesc* refresh = UiFindControl(ctx_, page_, kRefresh);
  ControlDesc* up = UiFindControl(ctx_, page_, kMoveUp);
  ASSERT_NE(refresh, nullptr);
  ASSERT_NE(up, nullptr);
  UcfGreyStateRecord other{refresh, page_, 0};
  EXPECT_EQ(PgPresetEventHook(ctx_, kUcfEvGreyState, &other, nullptr), 0);
  UcfGreyStateRecord wrong_event{up, page_, 0};
  EXPECT_EQ(PgPresetEventHook(ctx_, kUcfEvSetUp, &wrong_event, nullptr), 0);
  UcfGreyStateRecord no_list{up, UiFindPage(ctx_, 1001), 0};
  up->state = 0;
  EXPECT_EQ(PgPresetEventHook(ctx_, kUcfEvGreyState, &no_list, nullptr), 0);
  EXPECT_EQ(no_list.handled, 0u);
  EXPECT_EQ(up->state, 0);
  EXPECT_EQ(PgPresetEventHook(ctx_, kUcfEvGreyState, nullptr, nullptr), 0);
}

// Deleting entry 3 of 6: the entries after it move up, index 5 keeps its keys with empty
// values, Count is 5, entry 3 is chosen and no preset file is written.
TEST_F(EditPresetsTest, DeletingAMiddleEntryLeavesTheExactList) {
  MakePresets(6);
  ArmDeleteAlert();
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) files.push_back(FileBytes(File(i)));
  const std::vector<std::vector<std::u16string>> before = {Entry(0), Entry(1), Entry(2),
                                                           Entry(3), Entry(4), Entry(5)};
  Choose(3);
  Answer({IDOK});
  EXPECT_EQ(Command(kDelete), 1);
  EXPECT_EQ(Value(u"Count"), u"5");
  EXPECT_EQ(Entry(0), before[0]);
  EXPECT_EQ(Entry(1), before[1]);
  EXPECT_EQ(Entry(2), before[2]);
  EXPECT_EQ(Entry(3), before[4]);
  EXPECT_EQ(Entry(4), before[5]);
  EXPECT_EQ(Entry(5), (std::vector<std::u16string>{u"", u"", u""})) << "keys kept, emptied";
  EXPECT_EQ(Chosen(), 3);
  EXPECT_EQ(BoxTexts().size(), 1u) << "the Alert alone";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(FileBytes(File(i)), files[static_cast<size_t>(i)]) << i;
}

// Which entry is chosen after a delete, and when nothing is deleted at all.
TEST_F(EditPresetsTest, DeleteChoosesTheNextEntryAndNeedsTheAlertsOk) {
  const struct {
    int chosen;
    int answer;        // 0: no Alert armed
    int count_after;
    int chosen_after;
    size_t boxes;
  } kCases[] = {
      {5, IDOK, 5, 4, 1},      // the last entry: the one before it
      {1, IDOK, 5, 1, 1},      // the first deletable entry
      {3, IDCANCEL, 6, 3, 1},  // the Alert refused
      {3, 0, 6, 3, 0},         // no Alert: nothing is deleted
      {0, IDOK, 6, 0, 0},      // entry 0 is never deleted, not even asked
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << " answer " << c.answer);
    MakePresets(6);
    if (c.answer) ArmDeleteAlert();
    const std::vector<std::u16string> last = Entry(5);
    VxpClearRecordedMessageBoxes();
    Choose(c.chosen);
    if (c.answer) Answer({c.answer});
    EXPECT_EQ(Command(kDelete), 1);
    EXPECT_EQ(StgGetPresetCount(ctx_), c.count_after);
    EXPECT_EQ(Chosen(), c.chosen_after);
    EXPECT_EQ(BoxTexts().size(), c.boxes);
    if (c.count_after == 6) {
      EXPECT_EQ(Entry(5), last);
    }
    UiFindControl(ctx_, page_, kDelete)->feature = nullptr;
  }
}

// The list function itself shortens the list only from its end and never drops entry 0.
TEST_F(EditPresetsTest, DeletingOnlyEverEmptiesTheLastEntry) {
  MakePresets(3);
  const std::vector<std::u16string> first = Entry(0), second = Entry(1);
  for (int index : {0, 1, 3, -1}) PgDeletePresetEntry(ctx_, list_, index);
  EXPECT_EQ(StgGetPresetCount(ctx_), 3);
  PgDeletePresetEntry(ctx_, list_, 2);
  EXPECT_EQ(StgGetPresetCount(ctx_), 2);
  PgDeletePresetEntry(ctx_, list_, 1);
  EXPECT_EQ(Value(u"Count"), u"1");
  EXPECT_EQ(Entry(1), (std::vector<std::u16string>{u"", u"", u""}));
  PgDeletePresetEntry(ctx_, list_, 0);
  EXPECT_EQ(Value(u"Count"), u"1");
  EXPECT_EQ(Entry(0), first);
  (void)second;
}

// Moves swap path, name and comment with the neighbour; entry 0 neither moves nor is displaced.
TEST_F(EditPresetsTest, MovesSwapWithTheNeighbourButNeverTouchEntryZero) {
  const struct {
    int chosen;
    uint16_t button;
    int target;  // -1: refused
  } kCases[] = {
      {1, kMoveUp, -1},   {0, kMoveUp, -1}, {0, kMoveDown, -1}, {5, kMoveDown, -1},
      {2, kMoveUp, 1},    {3, kMoveDown, 4}, {1, kMoveDown, 2},  {5, kMoveUp, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << " button " << c.button);
    MakePresets(6);
    std::vector<std::vector<std::u16string>> before;
    for (int i = 0; i < 6; ++i) before.push_back(Entry(i));
    Choose(c.chosen);
    EXPECT_EQ(Command(c.button), 1);
    std::vector<std::vector<std::u16string>> expected = before;
    if (c.target >= 0) std::swap(expected[c.chosen], expected[c.target]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Entry(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Chosen(), c.target >= 0 ? c.target : c.chosen);
    if (c.target >= 0) {
      WCHAR name[64] = {};
      GetDlgItemTextW(page_->window, kName, name, 64);
      EXPECT_EQ(std::u16string(name), expected[c.target][1]) << "the moved entry's name shown";
    }
  }
}

// The open dialog's answer: one path, or the folder and the names after it (the folder with
// or without its final backslash). A file without a name in it is named after the file.
TEST_F(EditPresetsTest, LoadedFilesBecomeEntriesInTheirOrder) {
  WriteSettingsFile(u"C:\\_vrax\\office.vst");
  WriteSettingsFile(u"C:\\_vrax\\a.vst", u"Alpha");
  WriteSettingsFile(u"C:\\_vrax\\b.vst");
  const struct {
    const char16_t* chosen;
    uint16_t offset;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> names;
  } kCases[] = {
      {u"C:\\_vrax\\office.vst", 9, {u"C:\\_vrax\\office.vst"}, {u"office"}},
      {u"C:\\_vrax a.vst b.vst", 9, {u"C:\\_vrax\\a.vst", u"C:\\_vrax\\b.vst"}, {u"Alpha", u"b"}},
      {u"C:\\_vrax\\ a.vst b.vst", 10, {u"C:\\_vrax\\a.vst", u"C:\\_vrax\\b.vst"},
       {u"Alpha", u"b"}},
      {u"C:\\_vrax\\a.vst", 0, {u"C:\\_vrax\\a.vst"}, {u"Alpha"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.chosen));
    MakePresets(2);
    VxpClearRecordedMessageBoxes();
    PgImportPresetFiles(ctx_, page_, list_, c.chosen, c.offset);
    ASSERT_EQ(StgGetPresetCount(ctx_), 2 + static_cast<int>(c.paths.size()));
    for (size_t i = 0; i < c.paths.size(); ++i) {
      const std::vector<std::u16string> entry = Entry(2 + static_cast<int>(i));
      EXPECT_EQ(entry[0], c.paths[i]);
      EXPECT_EQ(entry[1], c.names[i]);
      EXPECT_EQ(entry[2], u"");
    }
    EXPECT_EQ(Chosen(), 1 + static_cast<int>(c.paths.size())) << "the last one added";
    EXPECT_TRUE(BoxTexts().empty()) << "every file loaded";
  }
}

// Two files fill a list of 14 to 16; a third name finds the list full and is not added.
TEST_F(EditPresetsTest, LoadingStopsAtSixteenEntries) {
  WriteSettingsFile(u"C:\\_vrax\\a.vst");
  WriteSettingsFile(u"C:\\_vrax\\b.vst");
  WriteSettingsFile(u"C:\\_vrax\\c.vst");
  PgClearPresetList(ctx_);
  WriteSettingsFile(File(0));
  for (int i = 0; i < 14; ++i) PgAddPresetEntry(ctx_, File(0).c_str(), u"n", u"");
  PgImportPresetFiles(ctx_, page_, list_, u"C:\\_vrax a.vst b.vst", 9);
  EXPECT_EQ(Value(u"Count"), u"16");
  EXPECT_EQ(Entry(15)[0], u"C:\\_vrax\\b.vst");
  PgImportPresetFiles(ctx_, page_, list_, u"C:\\_vrax c.vst", 9);
  PgImportPresetFiles(ctx_, page_, list_, u"C:\\_vrax\\c.vst", 9);
  EXPECT_EQ(Value(u"Count"), u"16");
  EXPECT_EQ(Value(u"PresetList16"), kMissing);
  // A full list makes the load button do nothing at all.
  EXPECT_EQ(Command(kLoad), 1);
  EXPECT_EQ(Value(u"Count"), u"16");
}

// Only a dialog the load command itself opened and the user confirmed adds files: an OK left
// over from an earlier dialog does not.
TEST_F(EditPresetsTest, LoadIgnoresAnOkLeftFromAnEarlierDialog) {
  MakePresets(2);
  WriteSettingsFile(u"C:\\_vrax\\a.vst");
  VxpWcsCopy(ctx_->work->lastFilePath, kWorkLastFileChars, u"C:\\_vrax\\a.vst");
  PgSetFileNameOffset(9);
  ctx_->work->sheetApplyState = 1;
  EXPECT_EQ(Command(kLoad), 1);
  EXPECT_EQ(StgGetPresetCount(ctx_), 2);
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
}

// The first pair of equal names gives the later entry; names compare with case.
TEST_F(EditPresetsTest, DuplicateNamesGiveTheLaterEntry) {
  const struct {
    std::vector<std::u16string> names;
    int duplicate;
  } kCases[] = {
      {{u"A", u"B", u"C"}, -1},
      {{u"A", u"B", u"A"}, 2},
      {{u"A", u"B", u"B", u"A"}, 3},  // the pair of entry 0 comes first
      {{u"A", u"b", u"B"}, -1},
      {{u"A", u"", u"C", u""}, 3},
      {{u"A"}, -1},
  };
  for (const auto& c : kCases) {
    PgClearPresetList(ctx_);
    for (const auto& name : c.names) PgAddPresetEntry(ctx_, u"C:\\_vrax\\x.vst", name.c_str(), u"");
    EXPECT_EQ(PgFindDuplicatePresetName(ctx_, nullptr), c.duplicate) << c.names.size();
  }
}

// A duplicate is posted to the dialog as message 32772; the dialog then shows 10052 and
// chooses the later entry.
TEST_F(EditPresetsTest, DuplicateMessageShowsTheNoteAndChoosesTheLaterEntry) {
  MakePresets(4);
  PgWritePresetNameComment(ctx_, list_, 3, u"Name 1", u"again");
  EXPECT_EQ(Entry(3)[1], u"Name 1");
  EXPECT_EQ(Entry(3)[2], u"again");
  MSG msg{};
  while (PeekMessageW(&msg, page_->window, kUiMsgDuplicatePreset, kUiMsgDuplicatePreset,
                      PM_REMOVE)) {
  }
  EXPECT_EQ(PgReportDuplicatePresetName(ctx_, page_->window), 3);
  ASSERT_TRUE(PeekMessageW(&msg, page_->window, kUiMsgDuplicatePreset, kUiMsgDuplicatePreset,
                           PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  Choose(0);
  VxpClearRecordedMessageBoxes();
  EXPECT_EQ(PgEditPresetsHandler(ctx_, page_, nullptr, kUiMsgDuplicatePreset, msg.wParam, 0), 1);
  const std::vector<std::u16string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Text(10052));
  EXPECT_EQ(Chosen(), 3);
  EXPECT_EQ(GetFocus(), GetDlgItem(page_->window, kName));
  // No duplicate: nothing is posted.
  PgWritePresetNameComment(ctx_, list_, 3, u"Name 3", u"");
  EXPECT_EQ(PgReportDuplicatePresetName(ctx_, page_->window), -1);
  EXPECT_FALSE(PeekMessageW(&msg, page_->window, kUiMsgDuplicatePreset, kUiMsgDuplicatePreset,
                            PM_REMOVE));
}

// The refresh command keeps the printer values the edit-presets command puts back, rebuilds
// the list and chooses the later of two entries named alike, posting the duplicate note.
TEST_F(EditPresetsTest, RefreshKeepsPrinterValuesAndChoosesADuplicate) {
  MakePresets(4);
  PgWritePresetNameComment(ctx_, list_, 3, u"Name 1", u"");
  MSG msg{};
  while (PeekMessageW(&msg, page_->window, kUiMsgDuplicatePreset, kUiMsgDuplicatePreset,
                      PM_REMOVE)) {
  }
  Choose(0);
  EXPECT_EQ(Command(kRefresh), 1);
  const int32_t duplicate = PgFindDuplicatePresetName(ctx_, nullptr);
  ASSERT_GE(duplicate, 1) << "the rebuilt list keeps both entries";
  EXPECT_EQ(Chosen(), duplicate);
  ASSERT_TRUE(PeekMessageW(&msg, page_->window, kUiMsgDuplicatePreset, kUiMsgDuplicatePreset,
                           PM_REMOVE));
  EXPECT_EQ(static_cast<int32_t>(msg.wParam), duplicate);
  const auto* pairs = static_cast<const uint32_t*>(ctx_->work->presetPageState);
  ASSERT_NE(pairs, nullptr);
  int kept = 0;
  for (; pairs[0] != 0 || pairs[1] != 0; pairs += 2, ++kept) {
    const SettingItem* row = &ctx_->itemTable->rows[pairs[0]];
    ASSERT_LT(static_cast<int64_t>(pairs[0]), ctx_->itemTable->count);
    EXPECT_TRUE(StgIsExtensionFileItem(row) || StgIsCustomMediaDataItem(ctx_, row)) << row->id;
    EXPECT_EQ(pairs[1], static_cast<uint32_t>(ItmGetItemShownValue(ctx_, row))) << row->id;
  }
  EXPECT_GT(kept, 0);
  // A second refresh replaces the list rather than adding to it; the dialog's start drops it.
  EXPECT_EQ(Command(kRefresh), 1);
  EXPECT_NE(ctx_->work->presetPageState, nullptr);
  EXPECT_EQ(PgEditPresetsHandler(ctx_, page_, nullptr, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(ctx_->work->presetPageState, nullptr);
}

// Leaving the name edit saves the chosen entry under its new name; entry 0 is never saved.
TEST_F(EditPresetsTest, LeavingTheNameEditSavesTheChosenEntryButNeverEntryZero) {
  MakePresets(3);
  HWND name = GetDlgItem(page_->window, kName);
  ASSERT_NE(name, nullptr);
  const struct {
    int chosen;
    const char16_t* expected;
  } kCases[] = {{2, u"Renamed"}, {0, u"Name 0"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.chosen);
    Choose(c.chosen);
    SetWindowTextW(name, u"Renamed");
    EXPECT_EQ(Command(kName, EN_CHANGE), 1);
    WCHAR stored[64] = {};
    ItmGetTextByControlId(ctx_, kName, stored, 64);
    EXPECT_EQ(std::u16string(stored), u"Renamed");
    EXPECT_EQ(Command(kName, EN_KILLFOCUS), 1);
    EXPECT_EQ(Entry(c.chosen)[1], c.expected);
  }
  EXPECT_EQ(Command(kName, EN_SETFOCUS), 0);
}

// The dialog's start drops saved printer values a broken-off dialog left; commands of other
// controls and commands whose id is not the control's are not handled.
TEST_F(EditPresetsTest, StartClearsTheSavedValuesAndForeignCommandsPass) {
  ctx_->work->presetPageState = EnvAllocZeroed(16);
  EXPECT_EQ(PgEditPresetsHandler(ctx_, page_, nullptr, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(ctx_->work->presetPageState, nullptr);
  EXPECT_EQ(Command(kList, LBN_SELCHANGE), 0);
  ControlDesc* up = UiFindControl(ctx_, page_, kMoveUp);
  MakePresets(3);
  Choose(2);
  EXPECT_EQ(PgEditPresetsHandler(ctx_, page_, up, WM_COMMAND, MAKEWPARAM(kMoveDown, 0), 0), 0);
  EXPECT_EQ(Chosen(), 2);
}


// The sample model's own rules on the dialog's buttons, clicked through the engine's command
// path (module handlers, then the button's own command): no feature is lent to a button here.
class EditPresetsSampleTest : public EditPresetsTest {
 protected:
  void SetUp() override {
    EditPresetsTest::SetUp();
    if (HasFatalFailure()) return;
    // The context's first page start binds every control to its feature.
    UiInitPage(ctx_, page_);
  }
  void Click(uint16_t id) {
    ControlDesc* button = UiFindControl(ctx_, page_, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_NE(button->feature, nullptr) << "the sample model gives button " << id << " no rules";
    UiOnControlCommand(ctx_, page_, button, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button->window));
  }
};

TEST_F(EditPresetsSampleTest, DeleteButtonAsksAndRemovesTheEntryOnOk) {
  ASSERT_NE(page_->window, nullptr);
  struct {
    int answer;
    int count;
    const char16_t* nameAt2;
  } const kCases[] = {{IDCANCEL, 4, u"Name 2"}, {IDOK, 3, u"Name 3"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    MakePresets(4);
    Choose(2);
    VxpClearRecordedMessageBoxes();
    Answer({c.answer});
    Click(kDelete);
    EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{Text(10016)});
    EXPECT_EQ(StgGetPresetCount(ctx_), c.count);
    EXPECT_EQ(Entry(2)[1], c.nameAt2);
  }
  EXPECT_EQ(Entry(3), (std::vector<std::u16string>{u"", u"", u""}));
  EXPECT_EQ(Chosen(), 2);
}

struct OpenDialogUser {
  std::u16string name;  // typed into the file name; empty: cancel
  std::u16string title;
  int turns = 0;
};

void UseOpenDialog(void* context) {
  auto* user = static_cast<OpenDialogUser*>(context);
  HWND d = GetActiveWindow();
  if (!d) return;
  if (user->turns++ == 0) {
    WCHAR title[128] = {};
    GetWindowTextW(d, title, 128);
    user->title = title;
    if (!user->name.empty()) {
      SetDlgItemTextW(d, 1152, user->name.c_str());
      PostMessageW(d, WM_COMMAND, IDOK, 0);
      return;
    }
  }
  PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(EditPresetsSampleTest, LoadButtonOpensTheOpenDialogAndAddsTheChosenFile) {
  ASSERT_NE(page_->window, nullptr);
  MakePresets(2);
  WriteSettingsFile(u"C:\\_vrax\\office.vst");
  struct {
    const char16_t* typed;
    int count;
  } const kCases[] = {{u"", 2}, {u"C:\\_vrax\\office.vst", 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.typed));
    OpenDialogUser user;
    user.name = c.typed;
    VxpSetIdleHook(&UseOpenDialog, &user);
    Click(kLoad);
    VxpSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(user.title, Text(5002));
    EXPECT_EQ(StgGetPresetCount(ctx_), c.count);
  }
  EXPECT_EQ(Entry(2), (std::vector<std::u16string>{u"C:\\_vrax\\office.vst", u"office", u""}));
  EXPECT_EQ(Chosen(), 2);
}

}  // namespace
