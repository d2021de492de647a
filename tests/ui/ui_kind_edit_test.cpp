// Edits and numeric edits: the decimal parser, text limits and masks, texts kept in step with
// their items, numbers shown and stored in the user's unit, typing that does not fit undone
// and the checks when the focus leaves.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_parse.h"
#include "tests/ui/ui_control_proc_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/machine.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kPageFreeSize = 1017;
constexpr uint16_t kEditName = 2388;        // kind 61 on 1002
constexpr uint16_t kEditBrightness = 2263;  // kind 63 on 1038
constexpr uint16_t kEditWidth = 2224;       // kind 63 on 1017, a length
// A 32-bit item, wide enough for every number the numeric cases show.
constexpr uint32_t kNumberItem = kItmId_wdmFreeSizeLength;
constexpr uint32_t kLanguageDot = 1;
constexpr uint32_t kLanguageComma = 3;
constexpr UINT kUnitStringId = kUiStrUnitMetric;

using UiParseDecimalTest = ui_test::UiContextTest;

// A text for a failure message (ASCII shown as is, anything else as '?').
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

TEST_F(UiParseDecimalTest, TextsToFixedPointValues) {
  struct Case {
    uint32_t language;
    const char16_t* text;
    int32_t divisor;
    int32_t expected;
  };
  const Case cases[] = {
      {kLanguageDot, u"12", 100, 1200},
      {kLanguageComma, u"12,345", 100, 1234},  // decimals past the divisor's are dropped
      {kLanguageDot, u"-0.5", 10, -5},
      {kLanguageDot, u".5", 10, 50},           // the mark before the first digit is skipped
      {kLanguageDot, u"5.7", 1, 5},
      {kLanguageDot, u"5.", 1, 5},
      {kLanguageDot, u"7", 0, 7},
      {kLanguageDot, u"2.", 100, 200},
      {kLanguageDot, u"3.14159", 100, 314},
      {kLanguageDot, u"12.5 mm", 10, 125},     // the unit suffix is ignored
      {kLanguageDot, u"x-3", 1, -3},
      {kLanguageDot, u"3-4", 1, 3},            // a '-' after the first digit ends the number
      {kLanguageComma, u"1.5", 10, 10},        // '.' is not the mark in a comma language
      {kLanguageDot, u"1,5", 10, 10},
      {kLanguageDot, u"", 100, 0},
      {kLanguageDot, u"mm", 100, 0},
      {kLanguageDot, u"-", 10, 0},
      {kLanguageDot, u"21474836.47", 100, INT32_MAX},
      // Too many digits saturate instead of wrapping.
      {kLanguageDot, u"21474836.48", 100, INT32_MAX},
      {kLanguageDot, u"99999999999999999999999999", 1, INT32_MAX},
      {kLanguageDot, u"-99999999999999999999999999", 1, INT32_MIN},
      {kLanguageDot, u"4294967296", 1, INT32_MAX},
      {kLanguageDot, u"99999999", 10000, INT32_MAX},  // the missing decimals overflow too
  };
  for (const Case& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmLanguageID, c.language);
    EXPECT_EQ(UiParseDecimal(c.text, c.divisor, ctx_), c.expected)
        << "\"" << Narrow(c.text)
        << "\" / " << c.divisor << " language " << c.language;
  }
  EXPECT_EQ(UiParseDecimal(nullptr, 10, ctx_), 0);
}

// ---- Edits bound to items, with a module that answers and records the edit events ----

struct EditEvents {
  int64_t displayAnswer = 0;  // 38
  int64_t focusAnswer = 0;    // 40
  int64_t inchAnswer = 0;     // 51
  std::vector<ui_test::SeenEvent> seen;
};
EditEvents g_events;

int AnswerEditEvents(DriverContext*, uint32_t code, void* record, void*) {
  auto* r = static_cast<UcfControlValueRecord*>(record);
  switch (code) {
    case kUcfEvEditDisplayValue: r->value = g_events.displayAnswer; break;
    case kUcfEvEditFocusValue: r->value = g_events.focusAnswer; break;
    case kUcfEvInchDisplay: r->value = g_events.inchAnswer; break;
    case kUcfEvEditTyping:
    case kUcfEvEditReplaced: g_events.seen.push_back({code, r->value}); break;
    default: break;
  }
  return 0;
}

// The page procedure of the test hands WM_COMMAND of its controls to their store handler, as
// the page engine does, so typing reaches the stores.
DriverContext* g_ctx = nullptr;
PageDesc* g_page = nullptr;
WNDPROC g_pageProc = nullptr;
LRESULT RoutePageCommands(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && g_ctx && g_page) {
    if (ControlDesc* control = UiFindControl(g_ctx, g_page, LOWORD(wparam))) {
      UiStoreControlValue(g_ctx, g_page, control, wparam, lparam);
    }
  }
  return CallWindowProcW(g_pageProc, window, message, wparam, lparam);
}

class UiKindEditTest : public ui_test::UiControlProcTest {
 protected:
  void SetUp() override {
    UiControlProcTest::SetUp();
    if (HasFatalFailure()) return;
    g_events = EditEvents{};
    UiTermUcfModules(ctx_);
    static const UcfModule kModules[] = {{0, nullptr, nullptr, nullptr, &AnswerEditEvents}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
    ItmSetValue(ctx_, kItmId_vdmLanguageID, kLanguageDot);
    ItmSetValue(ctx_, kItmId_vdmDspUnit, 0);
  }
  void TearDown() override {
    if (g_page && g_page->window && g_pageProc) {
      SetWindowLongPtrW(g_page->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pageProc));
    }
    g_ctx = nullptr;
    g_page = nullptr;
    g_pageProc = nullptr;
    UiControlProcTest::TearDown();
  }

  // The page with its control subclassed and its commands routed to the stores.
  ControlDesc* OpenControl(uint16_t page_id, uint16_t control_id, uint32_t item_id) {
    PageDesc* page = OpenPage(page_id);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    ControlDesc* control = Control(page, control_id);
    if (!control) return nullptr;
    Subclass(control);
    control->row = Row(item_id);
    g_ctx = ctx_;
    g_page = page;
    g_pageProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        page->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RoutePageCommands)));
    page_ = page;
    return control;
  }

  const FeatureNode* Numeric(uint16_t divisor, uint16_t digits, uint16_t unit, int32_t minimum,
                             int32_t maximum) {
    numeric_.push_back(std::make_unique<NumericValueRecord>());
    NumericValueRecord* r = numeric_.back().get();
    r->divisor = divisor;
    r->digits = digits;
    r->unitStringId = unit;
    r->minimum = minimum;
    r->maximum = maximum;
    return Node(kMdlUiNumeric, r);
  }
  const FeatureNode* Text(uint16_t max_length, uint16_t show_flags) {
    strings_.push_back(std::make_unique<StringValueRecord>());
    strings_.back()->maxLength = max_length;
    strings_.back()->showFlags = show_flags;
    return Node(kMdlUiString, strings_.back().get());
  }
  // A copy of the item's row with another type and byte size (0: the item's own size).
  const SettingItem* TypedRow(uint32_t item_id, uint32_t type, uint32_t size = 0) {
    const SettingItem* row = Row(item_id);
    rows_.push_back(std::make_unique<SettingItem>(row ? *row : SettingItem{}));
    uint64_t d = rows_.back()->descriptor;
    d &= ~(uint64_t{kItmTypeMask} << kItmTypeShift);
    d |= uint64_t{type} << kItmTypeShift;
    if (size) d = (d & ~uint64_t{kItmSizeMask}) | size;
    rows_.back()->descriptor = d;
    return rows_.back().get();
  }

  std::u16string TextOf(const ControlDesc* control) {
    WCHAR text[1100] = {};
    GetWindowTextW(control->window, text, 1100);
    return text;
  }
  std::u16string ItemTextOf(const ControlDesc* control) {
    WCHAR text[1100] = {};
    ItmGetItemText(ctx_, control->row, text, 1100);
    return text;
  }
  void SetShown(const ControlDesc* control, int32_t value) {
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(control->row),
                         static_cast<uint32_t>(value));
  }
  // Takes the item's changed mark away, as after the refresh that followed its change.
  static void Settle(const ControlDesc* control) {
    const_cast<SettingItem*>(control->row)->stateBits &= ~kItmStateChangedMask;
  }
  void Type(const ControlDesc* control, std::u16string_view text) {
    for (char16_t ch : text) {
      SendMessageW(control->window, WM_CHAR, ch, 0);
      Pump();
    }
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  std::u16string Unit() {
    WCHAR unit[32] = {};
    UiLoadString(ctx_, kUnitStringId, unit, 17, 1);
    return unit;
  }
  static LPARAM Limit(const ControlDesc* control) {
    return SendMessageW(control->window, EM_GETLIMITTEXT, 0, 0);
  }

  PageDesc* page_ = nullptr;

 private:
  const FeatureNode* Node(uint16_t ui_type, void* record) {
    nodes_.push_back(std::make_unique<FeatureNode>());
    nodes_.back()->uiType = ui_type;
    nodes_.back()->options = record;
    return nodes_.back().get();
  }
  std::vector<std::unique_ptr<NumericValueRecord>> numeric_;
  std::vector<std::unique_ptr<StringValueRecord>> strings_;
  std::vector<std::unique_ptr<FeatureNode>> nodes_;
  std::vector<std::unique_ptr<SettingItem>> rows_;
};

// ---- Text edits ----

TEST_F(UiKindEditTest, TextLimitComesFromTheRecordElseFromTheItem) {
  ControlDesc* edit = OpenControl(kPageBasic, kEditName, kItmId_wdmPresetName);
  ASSERT_NE(edit, nullptr);
  struct Case {
    const FeatureNode* feature;
    uint32_t type;
    uint32_t size;
    uint32_t flags;
    LPARAM limit;
  };
  const Case cases[] = {
      {Text(40, 0), kItmTypeBytes, 16, 0, 40},
      {Text(300, 0), kItmTypeBytes, 16, 0, 300},
      {Text(300, 0), kItmTypeBytes, 16, kUiCtlEditCap260, 260},
      {Text(200, 0), kItmTypeBytes, 16, kUiCtlEditCap260, 200},
      {nullptr, kItmTypeBytes, 16, 0, 15},
      {nullptr, kItmTypeAnsiAlt, 16, 0, 15},
      {nullptr, kItmTypeWide, 32, 0, 15},
      {nullptr, kItmTypeWideAlt, 32, 0, 15},
  };
  for (const Case& c : cases) {
    edit->feature = c.feature;
    edit->flags = c.flags;
    edit->row = TypedRow(kItmId_wdmPresetName, c.type, c.size);
    SendMessageW(edit->window, EM_LIMITTEXT, 1, 0);
    EXPECT_EQ(UiEditSetup(ctx_, page_, edit), 0);
    EXPECT_EQ(Limit(edit), c.limit) << "type " << c.type << " flags " << c.flags;
  }
}

// The record's password kind masks the edit, and so does any item that holds a password or a
// network key, whatever record the model gives it.
TEST_F(UiKindEditTest, PasswordsAreMaskedWhateverTheModelSays) {
  ControlDesc* edit = OpenControl(kPageBasic, kEditName, kItmId_wdmPresetName);
  ASSERT_NE(edit, nullptr);
  struct Case {
    uint32_t item;
    const FeatureNode* feature;
    bool masked;
  };
  const Case cases[] = {
      {kItmId_wdmPresetName, Text(15, kMdlShowPassword), true},
      {kItmId_wdmPresetName, Text(15, 0), false},
      {kItmId_wdmPresetName, nullptr, false},
      {kItmId_vdmJOBPassword, nullptr, true},
      {kItmId_vdmJOBPassword, Text(15, 0), true},
      {kItmId_vdmStoredPassword, Text(15, kMdlShowCapital), true},
      {kItmId_wdmAuthenticationPassword, nullptr, true},
      {kItmId_wdmAuthenticationNetworkKey, nullptr, true},
      {1551, nullptr, true},  // the password-input dialog's text
  };
  for (const Case& c : cases) {
    edit->row = Row(c.item);
    edit->feature = c.feature;
    for (int show = 0; show < 2; ++show) {
      SendMessageW(edit->window, EM_SETPASSWORDCHAR, 0, 0);
      if (show) {
        UiEditShow(ctx_, page_, edit);
      } else {
        UiEditSetup(ctx_, page_, edit);
      }
      const auto mask = static_cast<WCHAR>(SendMessageW(edit->window, EM_GETPASSWORDCHAR, 0, 0));
      EXPECT_EQ(mask, c.masked ? u'*' : 0) << "item " << c.item << (show ? " show" : " set-up");
    }
  }
}

TEST_F(UiKindEditTest, ShowPutsTheItemsTextWithLineBreaks) {
  ControlDesc* edit = OpenControl(kPageBasic, kEditName, kItmId_wdmPresetName);
  ASSERT_NE(edit, nullptr);
  ItmSetItemText(ctx_, const_cast<SettingItem*>(edit->row), u"one\\ntwo");
  UiEditShow(ctx_, page_, edit);
  EXPECT_EQ(TextOf(edit), u"one\\ntwo");

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(edit->window, GWL_STYLE));
  SetWindowLongPtrW(edit->window, GWL_STYLE, style | ES_MULTILINE);
  UiEditShow(ctx_, page_, edit);
  EXPECT_EQ(TextOf(edit), u"one\r\ntwo");
  // Typing a line break stores it as a backslash and an "n".
  SetWindowTextW(edit->window, u"a\r\nb\r\nc");
  EXPECT_EQ(ItemTextOf(edit), u"a\\nb\\nc");

  // List data (tag 4) keeps the edit out of the show.
  static const uint16_t kListData[] = {kUiKindDataList, 0, 0, 0};
  edit->kindData = kListData;
  ItmSetItemText(ctx_, const_cast<SettingItem*>(edit->row), u"other");
  UiEditShow(ctx_, page_, edit);
  EXPECT_EQ(TextOf(edit), u"a\r\nb\r\nc");
}

TEST_F(UiKindEditTest, TypingIsStoredCutToTheItemsBytes) {
  ControlDesc* edit = OpenControl(kPageBasic, kEditName, kItmId_wdmPresetName);
  ASSERT_NE(edit, nullptr);
  struct Case {
    const char* codePage;
    uint32_t type;
    uint32_t size;
    const char16_t* typed;
    const char16_t* stored;
  };
  const Case cases[] = {
      {"1252", kItmTypeBytes, 16, u"123456789012345", u"123456789012345"},
      {"1252", kItmTypeBytes, 16, u"1234567890123456789", u"123456789012345"},
      {"1252", kItmTypeWide, 32, u"abcdefghijklmnopq", u"abcdefghijklmno"},
      // A double-byte character that would not fit whole is left out.
      {"932", kItmTypeBytes, 16, u"a\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F",
       u"a\u3042\u3044\u3046\u3048\u304A\u304B\u304D"},
      {"932", kItmTypeBytes, 16, u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F",
       u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    edit->row = TypedRow(kItmId_wdmPresetName, c.type, c.size);
    SetWindowTextW(edit->window, c.typed);  // the page routes EN_CHANGE to the store
    EXPECT_EQ(ItemTextOf(edit), c.stored) << c.codePage << " type " << c.type;
  }
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));

  // The store answers 1 for changes only, and not without storage.
  edit->row = Row(kItmId_wdmPresetName);
  EXPECT_EQ(UiEditStore(ctx_, page_, edit, MAKEWPARAM(kEditName, EN_CHANGE), 0), 1);
  EXPECT_EQ(UiEditStore(ctx_, page_, edit, MAKEWPARAM(kEditName, EN_UPDATE), 0), 1);
  EXPECT_EQ(UiEditStore(ctx_, page_, edit, MAKEWPARAM(kEditName, EN_SETFOCUS), 0), 0);
  SettingItem no_storage = *edit->row;
  no_storage.descriptor &= ~(uint64_t{0x3} << kItmAreaShift);
  edit->row = &no_storage;
  EXPECT_EQ(UiEditStore(ctx_, page_, edit, MAKEWPARAM(kEditName, EN_CHANGE), 0), 0);
}

TEST_F(UiKindEditTest, LeavingTrimsBlanksUnlessTheControlKeepsThem) {
  ControlDesc* edit = OpenControl(kPageBasic, kEditName, kItmId_wdmPresetName);
  ASSERT_NE(edit, nullptr);
  struct Case {
    uint32_t flags;
    const char16_t* typed;
    const char16_t* after;
  };
  const Case cases[] = {
      {0, u"  name  ", u"name"},
      {0, u"name", u"name"},
      {0, u"   ", u""},
      {0, u" two words ", u"two words"},
      {0, u"\tname", u"\tname"},  // only spaces are blanks
      {kUiCtlKeepBlanks, u"  name  ", u"  name  "},
  };
  for (const Case& c : cases) {
    edit->flags = c.flags;
    SetWindowTextW(edit->window, c.typed);
    ASSERT_EQ(ItemTextOf(edit), c.typed);
    EXPECT_EQ(UiEditStore(ctx_, page_, edit, MAKEWPARAM(kEditName, EN_KILLFOCUS), 0), 0);
    EXPECT_EQ(ItemTextOf(edit), c.after) << "flags " << c.flags;
    EXPECT_EQ(TextOf(edit), c.after) << "flags " << c.flags;
  }
}

// ---- Numeric edits ----

TEST_F(UiKindEditTest, NumericLimitIsTheDigitsAndTheUnit) {
  ControlDesc* edit = OpenControl(kPageBalance, kEditBrightness, kNumberItem);
  ASSERT_NE(edit, nullptr);
  ASSERT_FALSE(Unit().empty());
  edit->feature = Numeric(1, 4, kUnitStringId, 0, 100);
  UiNumEditSetup(ctx_, page_, edit);
  EXPECT_EQ(static_cast<size_t>(Limit(edit)), 4 + Unit().size());
  edit->feature = Numeric(1, 4, 0, 0, 100);
  UiNumEditSetup(ctx_, page_, edit);
  EXPECT_EQ(Limit(edit), 4);
  edit->feature = nullptr;
  UiNumEditSetup(ctx_, page_, edit);
  EXPECT_EQ(Limit(edit), 6);

  // While typing, the unit counts only while the text still ends with it.
  edit->feature = Numeric(1, 4, kUnitStringId, 0, 100);
  SetWindowTextW(edit->window, (u"12" + Unit()).c_str());
  EXPECT_EQ(static_cast<size_t>(Limit(edit)), 4 + Unit().size());
  SetWindowTextW(edit->window, u"12");
  EXPECT_EQ(Limit(edit), 4);
}

TEST_F(UiKindEditTest, NumbersAreShownWithTheMarkAndTheUnit) {
  ControlDesc* edit = OpenControl(kPageBalance, kEditBrightness, kNumberItem);
  ASSERT_NE(edit, nullptr);
  struct Case {
    uint32_t language;
    uint16_t divisor;
    uint16_t unit;
    int32_t value;
    std::u16string shown;
  };
  const Case cases[] = {
      {kLanguageDot, 100, 0, 1234, u"12.34"},
      {kLanguageComma, 100, 0, 1234, u"12,34"},
      {kLanguageDot, 10, 0, -5, u"-0.5"},
      {kLanguageDot, 1, 0, 42, u"42"},
      {kLanguageDot, 0, 0, 42, u"42"},
      {kLanguageDot, 10, kUnitStringId, 75, u"7.5" + Unit()},
  };
  for (const Case& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmLanguageID, c.language);
    edit->feature = Numeric(c.divisor, 6, c.unit, -100000, 100000);
    SetShown(edit, c.value);
    UiNumEditShow(ctx_, page_, edit);
    EXPECT_EQ(TextOf(edit), c.shown) << c.value << " / " << c.divisor;
  }
  // A module's display value replaces the item's.
  ItmSetValue(ctx_, kItmId_vdmLanguageID, kLanguageDot);
  edit->feature = Numeric(1, 6, 0, 0, 1000);
  g_events.displayAnswer = 77;
  UiNumEditShow(ctx_, page_, edit);
  EXPECT_EQ(TextOf(edit), u"77");
}

// What was typed survives a refresh while it means the value; a changed item or a text that
// means another value is shown anew.
TEST_F(UiKindEditTest, ShowLeavesATextThatMeansTheValue) {
  ControlDesc* edit = OpenControl(kPageBalance, kEditBrightness, kNumberItem);
  ASSERT_NE(edit, nullptr);
  edit->feature = Numeric(100, 6, 0, 0, 100000);
  struct Case {
    const char16_t* text;
    bool settled;
    bool focused;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"12.3", true, false, u"12.3"},
      {u"12.3", false, false, u"12.30"},  // the item was changed: shown anew
      {u"12.3", false, true, u"12.3"},    // unless the user is typing it
      {u"12.4", true, true, u"12.30"},    // another value: shown anew
      {u"", true, false, u"12.30"},
      {u"", true, true, u"12.30"},        // an empty text stands for 0
  };
  for (const Case& c : cases) {
    SetFocus(nullptr);
    SetWindowTextW(edit->window, c.text);
    SetShown(edit, 1230);
    if (c.settled) Settle(edit);
    if (c.focused) SetFocus(edit->window);
    ASSERT_EQ(GetFocus() == edit->window, c.focused);
    UiNumEditShow(ctx_, page_, edit);
    EXPECT_EQ(TextOf(edit), c.shown) << "settled " << c.settled << " focused " << c.focused;
  }
  SetFocus(nullptr);
}

// Lengths are shown in the display unit: tenths of a millimetre or hundredths of an inch.
TEST_F(UiKindEditTest, LengthsAreShownInTheDisplayUnit) {
  ControlDesc* edit = OpenControl(kPageFreeSize, kEditWidth, kItmId_wdmFreeSizeWidth);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->flags & kUiCtlLength);
  edit->feature = Numeric(1, 6, 0, 0, 0x7FFFFFF);
  struct Case {
    uint32_t unit;
    int32_t dots;
    int64_t answer;   // event 38, display unit
    const char16_t* shown;
  };
  const Case cases[] = {
      {0, 1200, 0, u"25.4"},
      {1, 1200, 0, u"1.00"},
      {1, 2400, 0, u"2.00"},
      {0, 1200, 300, u"30.0"},
      {1, 1200, 250, u"2.50"},
  };
  for (const Case& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmDspUnit, c.unit);
    g_events.displayAnswer = c.answer;
    SetWindowTextW(edit->window, u"");
    SetShown(edit, c.dots);
    UiNumEditShow(ctx_, page_, edit);
    EXPECT_EQ(TextOf(edit), c.shown) << "unit " << c.unit << " dots " << c.dots;
  }
}

// A cleared length edit gets the item's value back, held in the feature's range and written.
TEST_F(UiKindEditTest, ClearedLengthIsRestoredWithinTheRange) {
  ControlDesc* edit = OpenControl(kPageFreeSize, kEditWidth, kItmId_wdmFreeSizeWidth);
  ASSERT_NE(edit, nullptr);
  const int32_t minimum = ItmDisplayToDots(kItmUnitMetric, 1000, 1200);  // 100.0 mm
  const int32_t maximum = ItmDisplayToDots(kItmUnitMetric, 3000, 1200);
  edit->feature = Numeric(1, 6, 0, minimum, maximum);
  struct Case {
    int32_t dots;
    int32_t kept;
  };
  const Case cases[] = {{0, minimum}, {maximum + 5000, maximum}, {(minimum + maximum) / 2,
                                                                 (minimum + maximum) / 2}};
  for (const Case& c : cases) {
    SetWindowTextW(edit->window, u"");
    SetShown(edit, c.dots);
    UiNumEditShow(ctx_, page_, edit);
    EXPECT_EQ(Shown(edit), c.kept) << c.dots;
    EXPECT_FALSE(TextOf(edit).empty());
  }
  // A hidden edit's item is left alone.
  edit->state = 1;
  SetWindowTextW(edit->window, u"");
  SetShown(edit, 0);
  UiNumEditShow(ctx_, page_, edit);
  EXPECT_EQ(Shown(edit), 0);
}

TEST_F(UiKindEditTest, TypedNumbersAreStoredWithTheRecordsDecimals) {
  ControlDesc* edit = OpenControl(kPageBalance, kEditBrightness, kNumberItem);
  ASSERT_NE(edit, nullptr);
  struct Case {
    uint16_t divisor;
    const char16_t* typed;
    int32_t stored;
    std::vector<int64_t> typing;  // event 39 values
  };
  const Case cases[] = {
      {1, u"5", 5, {5}},
      {1, u"5.7", 5, {5}},          // the mark and the 7 change nothing
      {10, u"2.5", 25, {20, 25}},     // "2" is 2.0
      {100, u"1.05", 105, {100, 105}},
  };
  for (const Case& c : cases) {
    edit->feature = Numeric(c.divisor, 8, 0, 0, 100000);
    g_page = nullptr;
    SetWindowTextW(edit->window, u"");
    g_page = page_;
    SetShown(edit, 0);
    g_events.seen.clear();
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.typed);
    EXPECT_EQ(Shown(edit), c.stored) << Narrow(c.typed) << " / " << c.divisor;
    std::vector<int64_t> typing;
    for (const auto& e : g_events.seen) {
      if (e.code == kUcfEvEditTyping) typing.push_back(e.value);
    }
    EXPECT_EQ(typing, c.typing) << Narrow(c.typed) << " / " << c.divisor;
  }
  // A hidden edit and an item that holds no number store nothing.
  edit->feature = Numeric(1, 8, 0, 0, 100000);
  SetShown(edit, 0);
  SetWindowTextW(edit->window, u"");
  edit->state = 1;
  Type(edit, u"7");
  EXPECT_EQ(Shown(edit), 0);
  edit->state = 0;
  const SettingItem* number = edit->row;
  edit->row = Row(kItmId_wdmPresetName);
  EXPECT_EQ(UiNumEditStore(ctx_, page_, edit, MAKEWPARAM(kEditBrightness, EN_CHANGE), 0), 0);
  edit->row = number;
}

// A length typed beyond what its item or the dot count can hold is taken back character by
// character; the item keeps the last value that fitted.
TEST_F(UiKindEditTest, OutOfRangeTypingIsUndone) {
  ControlDesc* edit = OpenControl(kPageFreeSize, kEditWidth, kItmId_wdmFreeSizeWidth);
  ASSERT_NE(edit, nullptr);
  edit->feature = Numeric(1, 12, 0, 0, 0x7FFFFFFF);
  struct Case {
    uint32_t unit;
    uint32_t type;
    const char16_t* typed;
    const char16_t* kept;
  };
  const Case cases[] = {
      {0, kItmTypeI16, u"700", u"70"},          // 700 mm is 33070 dots
      {0, kItmTypeI16, u"69", u"69"},
      {0, kItmTypeU16, u"1400", u"140"},        // 66141 dots
      {0, kItmTypeU16, u"1300", u"1300"},
      {0, kItmTypeU32, u"45455071", u"4545507"},
      {0, kItmTypeU32, u"45455070", u"45455070"},
      {1, kItmTypeU32, u"1789570", u"178957"},
      {1, kItmTypeU32, u"1789569", u"1789569"},
      {1, kItmTypeI16, u"27", u"27"},           // 27.3 inches fit 32767 dots
      {1, kItmTypeI16, u"28", u"2"},
  };
  for (const Case& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmDspUnit, c.unit);
    edit->row = TypedRow(kItmId_wdmFreeSizeWidth, c.type);  // another width
    g_page = nullptr;
    SetWindowTextW(edit->window, u"");
    g_page = page_;
    SetShown(edit, 0);
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.kept) << Narrow(c.typed) << " unit " << c.unit << " type " << c.type;
    const int32_t divisor = c.unit == 0 ? 10 : 100;
    const int32_t expected = ItmSetDisplayLength(ctx_, 0, UiParseDecimal(c.kept, divisor, ctx_));
    EXPECT_EQ(Shown(edit), expected) << Narrow(c.typed);
  }
}

TEST_F(UiKindEditTest, LeavingStoresWhatWasTypedAndAppliesIt) {
  ControlDesc* edit = OpenControl(kPageBalance, kEditBrightness, kNumberItem);
  ASSERT_NE(edit, nullptr);
  edit->feature = Numeric(10, 6, kUnitStringId, 0, 1000);
  struct Case {
    const std::u16string text;
    int32_t before;
    int64_t focusAnswer;
    int32_t after;
    bool replaced;  // event 41
  };
  const Case cases[] = {
      {u"2.5", 0, 0, 25, false},
      {u"2.5" + Unit(), 0, 0, 25, false},
      {u"2.5", 25, 0, 25, false},
      {u"2.5", 25, 30, 25, true},  // a module's value differs: it hears of the new one
      {u"2.5", 0, 25, 0, false},   // the module's value is the typed one: nothing written
  };
  for (const Case& c : cases) {
    g_page = nullptr;
    SetWindowTextW(edit->window, c.text.c_str());
    g_page = page_;
    SetShown(edit, c.before);
    g_events.focusAnswer = c.focusAnswer;
    g_events.seen.clear();
    UiNumEditOnMessage(ctx_, page_, edit, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(Shown(edit), c.after) << c.before << " answer " << c.focusAnswer;
    bool replaced = false;
    for (const auto& e : g_events.seen) {
      if (e.code == kUcfEvEditReplaced) {
        replaced = true;
        EXPECT_EQ(e.value, 25);
      }
    }
    EXPECT_EQ(replaced, c.replaced) << c.before << " answer " << c.focusAnswer;
  }
  // Other messages are not the handler's.
  EXPECT_EQ(UiNumEditOnMessage(ctx_, page_, edit, WM_SETFOCUS, 0, 0), 0);
}

// On the custom paper size dialog a length left outside the dialog's limits is replaced by the
// nearer limit, and the modules hear of it.
TEST_F(UiKindEditTest, LeavingACustomSizeHoldsItWithinTheLimits) {
  ControlDesc* edit = OpenControl(kPageFreeSize, kEditWidth, kItmId_wdmFreeSizeWidth);
  ASSERT_NE(edit, nullptr);
  const int32_t minimum = ItmDisplayToDots(kItmUnitMetric, 1000, 1200);  // 100.0 mm
  const int32_t maximum = ItmDisplayToDots(kItmUnitMetric, 3000, 1200);  // 300.0 mm
  edit->feature = Numeric(1, 8, 0, minimum, maximum);
  int32_t display_min = 0, display_max = 0;
  ItmGetControlDisplayRange(ctx_, edit, &display_min, &display_max);
  struct Case {
    const char16_t* text;
    int32_t display;
    bool replaced;
  };
  const Case cases[] = {
      {u"50", display_min, true},
      {u"999.9", display_max, true},
      {u"150", 1500, false},
  };
  for (const Case& c : cases) {
    g_page = nullptr;
    SetWindowTextW(edit->window, c.text);
    g_page = page_;
    SetShown(edit, minimum + 2);
    g_events.seen.clear();
    UiNumEditOnMessage(ctx_, page_, edit, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ItmGetDisplayLength(ctx_, 0, Shown(edit)), c.display) << Narrow(c.text);
    bool replaced = false;
    for (const auto& e : g_events.seen) replaced |= e.code == kUcfEvEditReplaced;
    EXPECT_EQ(replaced, c.replaced) << Narrow(c.text);
  }
}

}  // namespace
