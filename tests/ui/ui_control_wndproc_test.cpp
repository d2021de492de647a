// The common window procedure of the controls: filters, painting, presses and releases, hot
// areas and stepping keys.
#include <gtest/gtest.h>

#include <string>

#include "common/items/itm_ids.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "tests/ui/ui_control_proc_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "vxp/commctrl.h"
#include "vxp/machine.h"
#include "vxp/text.h"

namespace {

using ui_test::g_mirrorAnswer;
using ui_test::g_seenEvents;
using UiNumberCharTest = ui_test::UiContextTest;
using UiControlWndProcTest = ui_test::UiControlProcTest;

constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kEditName = 2388;        // kind 61 on 1002
constexpr uint16_t kEditBrightness = 2263;  // kind 63 on 1038
constexpr uint16_t kBarRed = 2273;          // kind 84 on 1038

TEST_F(UiNumberCharTest, DigitsBackspaceAndTheLanguagesDecimalMark) {
  struct Case {
    uint32_t language;
    uint32_t ch;
    int expected;
  };
  // Language 1 takes '.' as its decimal mark and language 3 takes ','; each refuses the other's.
  // Character 8 is backspace, which has to pass or typed digits could not be removed. In the last
  // row 0x012E keeps only 0x2E, which is '.'.
  const Case cases[] = {
      {1, u'0', 1},  {1, u'9', 1}, {1, 8, 1},       {1, u'.', 1},  {1, u',', 0},
      {1, u'x', 0},  {1, u'-', 0}, {1, u' ', 0},    {3, u',', 1},  {3, u'.', 0},
      {3, u'5', 1},
      // Only the low byte counts: U+0137 is taken for '7'.
      {1, 0x0137, 1}, {1, 0x012E, 1},
  };
  for (const Case& c : cases) {
    // The decimal mark follows the language item, so the item is set before each call.
    ItmSetValue(ctx_, kItmId_vdmLanguageID, c.language);
    EXPECT_EQ(UiIsNumberChar(ctx_, c.ch), c.expected)
        << "language " << c.language << " char " << c.ch;
  }
}

TEST_F(UiControlWndProcTest, NumericEditDropsLettersAndKeepsDigits) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditBrightness);
  ASSERT_NE(edit, nullptr);
  Subclass(edit);
  SetWindowTextW(edit->window, u"");
  // SendMessageW runs the subclassed procedure at once, so no message loop is needed. 'a' and 'x'
  // are dropped, while '1', '.' and '2' go on to the edit class and leave "1.2". The '.' passes
  // only while the context's language uses it as decimal mark.
  for (char16_t ch : std::u16string(u"1a.x2")) SendMessageW(edit->window, WM_CHAR, ch, 0);
  WCHAR text[32] = {};
  GetWindowTextW(edit->window, text, 32);
  EXPECT_EQ(std::u16string(text), u"1.2");
}

// An edit bound to a 16-byte text item: 15 ANSI bytes fit, a double-byte character needs two
// free bytes, a selection makes room, and the letters-and-digits class refuses the rest.
TEST_F(UiControlWndProcTest, EditKeepsTheTextWithinTheItemsBytes) {
  PageDesc* page = OpenPage(kPageBasic);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditName);
  ASSERT_NE(edit, nullptr);
  Subclass(edit);
  // The control gets a copy of the row with its size set to 16, which leaves 15 bytes beside the
  // terminator. The context's own row keeps its size. The fixture owns the copy and the feature
  // nodes below, so they outlive the loop.
  edit->row = SizedRow(kItmId_wdmPresetName, 16);
  const FeatureNode* any_text = StringFeature(0);
  const FeatureNode* letters_digits = StringFeature(kMdlCharAscii);
  struct Case {
    const char* codePage;
    const FeatureNode* feature;
    const char16_t* text;
    bool selectAll;
    char16_t typed;
    bool accepted;
  };
  // Worked for code page 932: 13 digits plus a two-byte character make 15 bytes and fit, while 14
  // digits plus the same character make 16 and are refused. A one-byte 'a' after 14 digits still
  // fits. Backspace passes in a full edit and also in the letters-and-digits class.
  const Case cases[] = {
      {"1252", any_text, u"12345678901234", false, u'a', true},
      {"1252", any_text, u"123456789012345", false, u'a', false},
      {"1252", any_text, u"123456789012345", true, u'a', true},
      {"1252", any_text, u"123456789012345", false, 8, true},
      {"1252", any_text, u"", false, u'-', true},
      {"1252", letters_digits, u"", false, u'-', false},
      {"1252", letters_digits, u"", false, u'Z', true},
      {"1252", letters_digits, u"", false, u'7', true},
      {"1252", letters_digits, u"ab", false, 8, true},
      {"932", any_text, u"1234567890123", false, u'\u3042', true},
      {"932", any_text, u"12345678901234", false, u'\u3042', false},
      {"932", any_text, u"12345678901234", false, u'a', true},
      // Bytes, not characters: seven double-byte characters take 14 of the 15 bytes.
      {"932", any_text, u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D", false, u'\u3042', false},
      {"932", any_text, u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D", false, u'a', true},
  };
  for (const Case& c : cases) {
    // The machine's ANSI code page decides how many bytes a character takes, so it must be in
    // place before the key is sent.
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    edit->feature = c.feature;
    SetWindowTextW(edit->window, c.text);
    const int before = GetWindowTextLengthW(edit->window);
    // 0 to -1 selects the whole text. Equal start and end put the caret behind the last character
    // with nothing selected.
    SendMessageW(edit->window, EM_SETSEL, c.selectAll ? 0 : before, c.selectAll ? -1 : before);
    SendMessageW(edit->window, WM_CHAR, c.typed, 0);
    const int after = GetWindowTextLengthW(edit->window);
    // Backspace and typing over a selection can shorten the text, so for them a different length
    // counts as accepted: 15 selected characters replaced by 'a' leave 1. Plain typing must add
    // exactly one character.
    const bool changed = c.selectAll || c.typed == 8 ? after != before : after == before + 1;
    EXPECT_EQ(changed, c.accepted) << c.codePage << " typed " << int(c.typed) << " after "
                                   << before << " characters";
  }
  // The code page is a machine value and not part of the page, so 932 would otherwise stay in
  // force after this test.
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));
}

// The procedure that CountPastes hands on to. A window procedure takes no extra argument, so it is
// kept in a global, and it must stay set as long as the window lives because the window's last
// messages pass through it too.
WNDPROC g_editProc = nullptr;
int g_pastes = 0;
// Counts the WM_PASTE messages that get this far and passes every message on unchanged.
LRESULT CountPastes(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PASTE) ++g_pastes;
  return CallWindowProcW(g_editProc, window, message, wparam, lparam);
}

TEST_F(UiControlWndProcTest, PasteIntoAFullEditWithoutSelectionIsDropped) {
  PageDesc* page = OpenPage(kPageBasic);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditName);
  ASSERT_NE(edit, nullptr);
  // CountPastes must go in before Subclass, which then saves it as the control's previous
  // procedure. Messages run from UiControlWndProc to CountPastes to the edit class, so the counter
  // sees only what the control procedure lets through. In the reverse order it would count the
  // dropped pastes as well.
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountPastes)));
  Subclass(edit);
  edit->row = SizedRow(kItmId_wdmPresetName, 16);
  edit->feature = StringFeature(0);
  struct Case {
    const char16_t* text;
    bool select;
    bool reaches;
  };
  // 15 bytes fill the 16-byte item and 16 overfill it, so both drop the paste; 14 leave one byte
  // free. With the full text selected the paste has room again.
  const Case cases[] = {
      {u"123456789012345", false, false},
      {u"1234567890123456", false, false},
      {u"12345678901234", false, true},
      {u"123456789012345", true, true},
  };
  for (const Case& c : cases) {
    SetWindowTextW(edit->window, c.text);
    const int length = GetWindowTextLengthW(edit->window);
    SendMessageW(edit->window, EM_SETSEL, c.select ? 0 : length, length);
    g_pastes = 0;
    SendMessageW(edit->window, WM_PASTE, 0, 0);
    // Only the arrival of the message is checked, so the contents of the clipboard do not matter.
    EXPECT_EQ(g_pastes == 1, c.reaches) << length << " characters";
  }
}

// VK_UP / VK_DOWN step a numeric edit within its feature's range; at an end nothing happens
// and no event is raised.
TEST_F(UiControlWndProcTest, ArrowKeysStepANumericEditWithinItsRange) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditBrightness);
  ASSERT_NE(edit, nullptr);
  Subclass(edit);
  edit->row = Row(kItmId_vdmBrightness);
  edit->feature = NumericFeature(2, 9);
  struct Case {
    uint32_t flags;
    int start;
    UINT key;
    int expected;
    bool event;
  };
  // At 9 with VK_UP and at 2 with VK_DOWN the value has no room to move, so no event follows. From
  // 12 the value does change, to 9, and the event is raised even though the key was VK_UP. With
  // kUiCtlNoArrowStep set the key leaves 5 as it is.
  const Case cases[] = {
      {0, 5, VK_UP, 6, true},       {0, 5, VK_DOWN, 4, true},
      {0, 9, VK_UP, 9, false},      {0, 2, VK_DOWN, 2, false},
      {0, 12, VK_UP, 9, true},      // above the range: held at the maximum
      {kUiCtlNoArrowStep, 5, VK_UP, 5, false},
  };
  for (const Case& c : cases) {
    edit->flags = c.flags;
    // The control holds its row as const, but the row itself belongs to the context and can be
    // written, so the cast is valid here.
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(edit->row), c.start);
    ASSERT_EQ(Shown(edit), c.start);
    // Cleared after the start value is set, so that only events raised by the key press are looked
    // at.
    g_seenEvents.clear();
    SendMessageW(edit->window, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Shown(edit), c.expected) << c.start << " key " << c.key;
    bool stepped = false;
    // Other events may be recorded as well. Only kUcfEvEditStepped counts, and its record must
    // already carry the new value.
    for (const auto& e : g_seenEvents) {
      if (e.code == kUcfEvEditStepped) {
        stepped = true;
        EXPECT_EQ(e.value, c.expected);
      }
    }
    EXPECT_EQ(stepped, c.event) << c.start << " key " << c.key;
  }
}

// Takes one posted message of exactly this kind for the window and does not wait, so false means
// that none was queued. Sent messages do not show up here, as they go straight to the window
// procedure.
bool TakePosted(HWND window, UINT message, MSG* out) {
  return PeekMessageW(out, window, message, message, PM_REMOVE) != FALSE;
}

TEST_F(UiControlWndProcTest, RightPressDuringALeftPressEndsIt) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, 2644);
  ASSERT_NE(button, nullptr);
  Subclass(button, &UiButtonWndProc);
  MSG msg{};
  // With only the right button down there is no left press to end, so no release may be queued.
  SendMessageW(button->window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
  EXPECT_FALSE(TakePosted(button->window, WM_LBUTTONUP, &msg));
  // MK_LBUTTON says the left button is still held. The procedure then posts a left release
  // carrying the coordinates of the right press.
  SendMessageW(button->window, WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, MAKELPARAM(3, 4));
  ASSERT_TRUE(TakePosted(button->window, WM_LBUTTONUP, &msg));
  EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
}

TEST_F(UiControlWndProcTest, ReleaseEndsAutoRepeatAndTurnsThePressedCursorBack) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditBrightness);
  ASSERT_NE(edit, nullptr);
  Subclass(edit);
  // Setting the pressed cursor by hand puts the control in the middle of a press without sending
  // one.
  SetCursor(pressed_);
  SendMessageW(edit->window, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(GetCursor(), hand_);
  MSG msg{};
  // The release posts kUiMsgAutoRepeat instead of sending it, so it has to be fetched from the
  // queue; its wParam is 0.
  ASSERT_TRUE(TakePosted(edit->window, kUiMsgAutoRepeat, &msg));
  EXPECT_EQ(msg.wParam, WPARAM{0});
}

// The background of icon lists, owner-drawn lists and the stamp preview: the face brush while
// greyed, else white (the stock brush for lists).
TEST_F(UiControlWndProcTest, EraseFillsWithTheFaceBrushWhileGreyed) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Control(page, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  Subclass(list);
  // This white is deliberately not 255, 255, 255: the pixel then tells brushes[1], used for the
  // icon list, from the stock white brush of the drawn list.
  const COLORREF face = RGB(10, 20, 30), white = RGB(250, 251, 252);
  ctx_->work->brushes[0] = CreateSolidBrush(face);
  ctx_->work->brushes[1] = CreateSolidBrush(white);
  // Erasing into a small 32-bit bitmap in a memory DC lets the test read the colour back without a
  // visible window.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HBITMAP old = SelectObject(dc, bitmap);
  struct Case {
    uint16_t kind;
    uint16_t state;
    COLORREF expected;
  };
  // Either greyed value, 1 or 2 above the shift, selects the face brush for both kinds of list.
  const Case cases[] = {
      {kUiKindIconList, 0, white},
      {kUiKindIconList, 1 << kUiStateGreyShift, face},
      {kUiKindDrawnList, 0, RGB(255, 255, 255)},
      {kUiKindDrawnList, 2 << kUiStateGreyShift, face},
  };
  // One window plays both kinds by having its record changed, so the real kind is kept and put
  // back before the page is torn down.
  const uint16_t kind = list->kind;
  for (const Case& c : cases) {
    list->kind = c.kind;
    list->state = c.state;
    // A result of 1 tells Windows that the background is done, so it is not erased again.
    EXPECT_EQ(SendMessageW(list->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, c.expected) << c.kind << "/" << c.state;
  }
  list->kind = kind;
  list->state = 0;
  // The bitmap has to leave the DC before it is deleted, as GDI does not delete a bitmap that is
  // still selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(static_cast<HGDIOBJ>(ctx_->work->brushes[0]));
  DeleteObject(static_cast<HGDIOBJ>(ctx_->work->brushes[1]));
  // The context must not keep handles of deleted brushes, since later painting would pick them up.
  ctx_->work->brushes[0] = ctx_->work->brushes[1] = nullptr;
}

// WM_NCHITTEST carries screen coordinates, unlike the button messages, which carry client ones.
// Every hit test below therefore goes through this conversion.
LPARAM ScreenPoint(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return MAKELPARAM(p.x, p.y);
}

// The hand cursor over a clickable control; the cursor before it comes back when the mouse
// is over something that is not clickable.
TEST_F(UiControlWndProcTest, HandCursorOverClickableAreasOnly) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Control(page, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  Subclass(list);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // A known start: the arrow is current and nothing is saved, so the arrow found in savedCursor
  // later can only come from the hit test.
  SetCursor(arrow);
  ctx_->work->savedCursor = nullptr;
  SendMessageW(list->window, WM_NCHITTEST, 0, ScreenPoint(list->window, 2, 2));
  EXPECT_EQ(GetCursor(), hand_);
  EXPECT_EQ(ctx_->work->savedCursor, arrow);
  // Still hot: the saved cursor stays the one before the hand.
  SendMessageW(list->window, WM_NCHITTEST, 0, ScreenPoint(list->window, 3, 3));
  EXPECT_EQ(ctx_->work->savedCursor, arrow);
  // A press turns the hand into the pressed cursor, which the window keeps.
  SendMessageW(list->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(GetCursor(), pressed_);
  // A nonzero answer to WM_SETCURSOR stops further handling, which would otherwise put the class
  // cursor back during the press.
  EXPECT_EQ(SendMessageW(list->window, WM_SETCURSOR, 0, 0), 1);
  SendMessageW(list->window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(GetCursor(), hand_);
  // Greyed: not clickable any more.
  list->state = 1 << kUiStateGreyShift;
  // Leaving the clickable state restores the saved arrow and empties savedCursor, so the next hot
  // area saves afresh.
  SendMessageW(list->window, WM_NCHITTEST, 0, ScreenPoint(list->window, 3, 3));
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(ctx_->work->savedCursor, nullptr);
  list->state = 0;
}

// A drawn scroll bar refuses a press on an arrow that cannot move its value (HTERROR), read
// through the mirror when a module asks for it.
TEST_F(UiControlWndProcTest, DrawnScrollBarArrowsAtTheEndsAreRefused) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* bar = Control(page, kBarRed);
  ASSERT_NE(bar, nullptr);
  // A real scroll bar in its place, so that it has a range of its own.
  bar->window = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10,
                                200, 17, page->window, nullptr, nullptr, nullptr);
  ASSERT_NE(bar->window, nullptr);
  Subclass(bar);
  bar->row = Row(kItmId_vdmBrightness);
  // The feature's range and the window's scroll range are both 0 to 10, so the ends are the same
  // whichever of them is read.
  bar->feature = NumericFeature(0, 10);
  SetScrollRange(bar->window, SB_CTL, 0, 10, FALSE);
  RECT client{};
  GetClientRect(bar->window, &client);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  // The bar must be wider than its two arrows, or the three points would not fall on the left
  // arrow, the right arrow and the part between.
  ASSERT_GT(client.right, 2 * arrow + 2);
  const LPARAM left = ScreenPoint(bar->window, 1, 1);
  const LPARAM right = ScreenPoint(bar->window, client.right - 2, 1);
  const LPARAM middle = ScreenPoint(bar->window, client.right / 2, 1);
  struct Case {
    int value;
    int mirror;
    LPARAM at;
    bool refused;
  };
  // Without the mirror, 0 blocks the left arrow and 10 the right one. Mirrored, 0 reads as 10 - 0
  // = 10, so the right arrow is refused and the left one works. Between the arrows nothing is
  // refused, even at an end.
  const Case cases[] = {
      {0, 0, left, true},    {0, 0, right, false},  {10, 0, right, true},
      {10, 0, left, false},  {5, 0, left, false},   {0, 0, middle, false},
      {0, 1, right, true},   {0, 1, left, false},   {10, 1, left, true},
  };
  for (const Case& c : cases) {
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(bar->row), c.value);
    // RecordEvent writes this into the record of event 58, which is how a module asks for the
    // mirrored reading.
    g_mirrorAnswer = c.mirror;
    const LRESULT hit = SendMessageW(bar->window, WM_NCHITTEST, 0, c.at);
    EXPECT_EQ(hit == HTERROR, c.refused) << c.value << " mirror " << c.mirror;
  }
}

// The printer picture's tray zones select their tray in the source combo (the hint shows the
// zone's tray while hovering); while the tray is locked only the locked tray's zone works.
TEST_F(UiControlWndProcTest, TrayZoneClicksSelectTheTray) {
  PageDesc* page = OpenPage(kPageBasic);
  ASSERT_NE(page, nullptr);
  ControlDesc* picture = Control(page, kUiCtlPrinterPicture);
  ControlDesc* combo = Control(page, kUiCtlSourceTrayCombo);
  ASSERT_TRUE(picture && combo);
  Subclass(picture);
  RECT r{};
  GetWindowRect(picture->window, &r);
  // GetWindowRect gives screen coordinates but MoveWindow wants those of the parent, hence the
  // conversion. The picture stays in place and gets a fixed size, so that the click points below
  // mean the same pixels each time.
  POINT at{r.left, r.top};
  ScreenToClient(page->window, &at);
  MoveWindow(picture->window, at.x, at.y, 200, 120, FALSE);
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  // The tray number sits in the item data and differs from the list index, for example tray 5 at
  // index 2 in an unsorted list. A selection by index would therefore show up as a wrong tray.
  for (uint32_t tray : {2u, 3u, 5u}) {
    const LRESULT i = SendMessageW(combo->window, CB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(u"tray"));
    SendMessageW(combo->window, CB_SETITEMDATA, i, tray);
  }
  // The stored tray whose shown value is 3: the value the lock keeps.
  SettingItem* source_row = nullptr;
  ItmGetValue(ctx_, kItmId_dmDefaultSource, &source_row);
  ASSERT_NE(source_row, nullptr);
  ItmSetItemShownValue(ctx_, source_row, 3);
  // The lock item takes the stored value while the combo and the zones use the shown one, so both
  // forms of tray 3 are needed.
  const uint64_t stored_three = ItmGetItemValue(ctx_, source_row);
  ASSERT_EQ(ItmMapToShownValue(ctx_, source_row, stored_three), 3u);
  // Gives the tray number of the selected entry. CB_GETCURSEL is negative with no selection, and
  // that must not be passed on as an index.
  auto selected = [&]() -> LRESULT {
    const LRESULT i = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : SendMessageW(combo->window, CB_GETITEMDATA, i, 0);
  };
  const POINT zone2{100, 78}, zone3{100, 88}, nowhere{5, 5};
  struct Case {
    bool locked;
    bool comboGreyed;
    POINT click;
    LRESULT expected;  // tray selected afterwards (-1: none)
  };
  // Locked to tray 3, a click on zone 2 selects nothing while zone 3 still works. A greyed combo
  // refuses the click even without a lock, and a point outside the zones changes nothing.
  const Case cases[] = {
      {false, false, zone2, 2}, {false, false, zone3, 3}, {false, false, nowhere, -1},
      {true, false, zone2, -1}, {true, false, zone3, 3},  {false, true, zone2, -1},
  };
  for (const Case& c : cases) {
    // The selection is cleared first, or a refused click would seem to select the tray of the case
    // before.
    SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ItmSetValue(ctx_, kItmId_vdmLock000InfoBitTray, c.locked ? 1 : 0);
    ItmSetValue(ctx_, kItmId_wdmLock001Info, stored_three);
    combo->state = c.comboGreyed ? 1 << kUiStateGreyShift : 0;
    SendMessageW(picture->window, WM_LBUTTONUP, 0, MAKELPARAM(c.click.x, c.click.y));
    EXPECT_EQ(selected(), c.expected)
        << "locked " << c.locked << " greyed " << c.comboGreyed << " at " << c.click.y;
  }
  // The last case leaves the combo greyed, which would affect the hover checks that follow.
  combo->state = 0;
  ItmSetValue(ctx_, kItmId_vdmLock000InfoBitTray, 0);
  // Hover: over a zone the picture's hint is the zone's tray and the hand shows.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  ctx_->work->savedCursor = nullptr;
  SendMessageW(picture->window, WM_NCHITTEST, 0, ScreenPoint(picture->window, 100, 88));
  EXPECT_EQ(picture->hintId, 3);
  EXPECT_EQ(GetCursor(), hand_);
  SendMessageW(picture->window, WM_NCHITTEST, 0, ScreenPoint(picture->window, 5, 5));
  EXPECT_EQ(picture->hintId, 0);
  EXPECT_NE(GetCursor(), hand_);
  UiShowHint(ctx_, nullptr, page->window, 0, 0, -1);
}

// A lock mark shows the lock message while its control is locked, else the mark message, with
// the printer's name as caption; focus and hand cursor follow the mark.
TEST_F(UiControlWndProcTest, LockMarkShowsTheLockOrMarkMessage) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = Control(page, kEditBrightness);
  ASSERT_NE(control, nullptr);
  HWND mark = CreateWindowExW(0, u"STATIC", u"", 0x5081000E, 0, 0, 20, 20, page->window,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(mark, nullptr);
  // The mark carries the record of the control it belongs to, not one of its own. UiPictureWndProc
  // finds the messages and the lock state through it.
  SetWindowLongPtrW(mark, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  SetWindowLongPtrW(mark, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiPictureWndProc));
  control->markMessageId = 17564;
  control->lockMessageId = 17565;
  WCHAR mark_text[kUiTextBufferChars] = {}, lock_text[kUiTextBufferChars] = {};
  UiLoadString(ctx_, 17564, mark_text, kUiTextBufferChars, 1);
  UiLoadString(ctx_, 17565, lock_text, kUiTextBufferChars, 1);
  // If the two texts were equal, the cases below could not tell which message was shown.
  ASSERT_NE(std::u16string(mark_text), std::u16string(lock_text));
  struct Case {
    uint32_t runtimeBits;
    UINT message;
    WPARAM key;
    const WCHAR* expected;  // null: no box
  };
  // A click and the space key both open the box; Return does not. The kUiRuntimeAdminLock bit
  // alone switches from the mark message to the lock message.
  const Case cases[] = {
      {0, WM_LBUTTONUP, 0, mark_text},
      {kUiRuntimeAdminLock, WM_LBUTTONUP, 0, lock_text},
      {0, WM_KEYUP, VK_SPACE, mark_text},
      {0, WM_KEYUP, VK_RETURN, nullptr},
  };
  for (const Case& c : cases) {
    control->runtimeBits = c.runtimeBits;
    VxpClearRecordedMessageBoxes();
    SendMessageW(mark, c.message, c.key, 0);
    static VxpMessageBoxRecord box;
    const DWORD boxes = VxpGetRecordedMessageBoxes(&box, 1);
    ASSERT_EQ(boxes, c.expected ? 1u : 0u) << c.runtimeBits << "/" << c.message;
    // Without a box the record was not filled in this round, so its fields must not be read.
    if (!c.expected) continue;
    EXPECT_EQ(std::u16string(box.text), std::u16string(c.expected));
    EXPECT_EQ(std::u16string(box.caption), std::u16string(EnvGetPrinterName(ctx_)));
    // 0xF0 masks the icon bits of the box type, so the buttons and other flags are left out of the
    // comparison.
    EXPECT_EQ(box.type & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
  }
  control->runtimeBits = 0;
  EXPECT_EQ(SendMessageW(mark, WM_NCPAINT, 1, 0), 0);
  SetFocus(mark);
  EXPECT_EQ(UiGetFocusedLockMark(), mark);
  // Hovering captures the mouse with the hand; leaving the mark lets it go.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(SendMessageW(mark, WM_NCHITTEST, 0, ScreenPoint(mark, 5, 5)), HTCLIENT);
  EXPECT_EQ(GetCursor(), hand_);
  EXPECT_EQ(GetCapture(), mark);
  EXPECT_EQ(SendMessageW(mark, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)), 1);
  // The mark is 20 pixels wide, so x 30 is outside. It hears of such a move only because it holds
  // the capture, and it must then release it or it would keep the mouse from other windows.
  SendMessageW(mark, WM_MOUSEMOVE, 0, MAKELPARAM(30, 5));
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(mark);
}

TEST_F(UiControlWndProcTest, WithoutItsRecordTheWindowIsLeftAlone) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* edit = Control(page, kEditBrightness);
  ASSERT_NE(edit, nullptr);
  Subclass(edit);
  // A page window without a context: the saved procedure handles everything.
  SetWindowLongPtrW(page->window, DWLP_USER, 0);
  SetWindowTextW(edit->window, u"");
  SendMessageW(edit->window, WM_CHAR, u'x', 0);
  WCHAR text[8] = {};
  GetWindowTextW(edit->window, text, 8);
  EXPECT_EQ(std::u16string(text), u"x");
  SetWindowLongPtrW(page->window, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_));
  // No record: nothing at all.
  SetWindowLongPtrW(edit->window, GWLP_USERDATA, 0);
  // The text is still "x", so the edit class would answer 1. A 0 shows that without a record the
  // message is not even passed on; the saved procedure is known only through that record.
  EXPECT_EQ(UiControlWndProc(edit->window, WM_GETTEXTLENGTH, 0, 0), 0);
  // Back with its record, so that its destruction reaches the edit class.
  SetWindowLongPtrW(edit->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(edit));
}

}  // namespace
