// Message boxes as the stand-in records them: the composer (text as written, formats with one
// text or numbers, prefix and suffix paragraphs, refusals, formats that ask for more than they
// are given), the wrappers and their answers, the modeless wait window and the system error
// box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/store/env_msgbox.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/user.h"

namespace {

// Gives a null pointer a printable value, since building a string from null is undefined.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// The strings of the test's resource module.
enum : uint16_t {
  // These ids must match the STRING entries in kResources. kMissing has no entry there on purpose.
  kPercent = 100,    // "Use 100% of the paper."
  kThree = 101,      // "%d-%d-%d"
  kTwo = 102,        // "%u-%u"
  kFile = 103,       // "File %s not found."
  kGreedy = 104,     // "[%s][%s][%d][%ls]"
  kCaption = 105,    // "Printer settings"
  kWait = 106,       // "Please wait..."
  kMissing = 999,
};

// Text form of a resource module, which SetUp writes in place of the driver's DLL. Dialog 200 is
// the plain visible window that the owner and modeless tests open as their sheet.
constexpr char kResources[] =
    "VXPRES 1\n"
    "STRING 100 \"Use 100% of the paper.\"\n"
    "STRING 101 \"%d-%d-%d\"\n"
    "STRING 102 \"%u-%u\"\n"
    "STRING 103 \"File %s not found.\"\n"
    "STRING 104 \"[%s][%s][%d][%ls]\"\n"
    "STRING 105 \"Printer settings\"\n"
    "STRING 106 \"Please wait...\"\n"
    "DIALOG 4006 0 0 160 40\n"
    "  CONTROL \"\" 5005 STATIC 0 8 8 140 12\n"
    "END\n"
    "DIALOG 200 0 0 200 120\n"
    "  STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
    "END\n";

// Own copy of a recorded box. The texts are strings of their own, so they stay valid after the
// records are cleared.
struct Box {
  UINT type;
  int answer;
  HWND owner;
  std::u16string text;
  std::u16string caption;
};

class EnvMsgBoxTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the machine and printer are used.
    if (HasFatalFailure()) return;
    // Written before the context exists, so the strings are in place when the resource module is
    // first asked for.
    vrax_test::TestMachine::WriteFile(
        machine_.Map((vrax_test::SampleDriverDirectory() + u"\\QX19R1us.DLL").c_str()),
        kResources);
    VxpClearRecordedMessageBoxes();
    // An empty script removes answers left over from earlier, so boxes give their default answer.
    VxpScriptMessageBoxAnswers(nullptr, 0);
    tc_ = std::make_unique<env_test::TestContext>(printer_);
  }
  void TearDown() override {
    // Freeing the modules needs the context, so it comes before the reset; the base class then
    // tears down the printer last.
    UiFreeResourceModules(tc_->get());
    tc_.reset();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    vrax_test::SamplePrinterTest::TearDown();
  }
  DriverContext* ctx() { return tc_->get(); }
  // Reads and clears the records, so each call returns just the boxes shown since the last one. At
  // most 8 are copied, and the loop also stops there if the reported count is higher.
  std::vector<Box> Boxes() {
    std::vector<VxpMessageBoxRecord> raw(8);
    DWORD n = VxpGetRecordedMessageBoxes(raw.data(), static_cast<DWORD>(raw.size()));
    std::vector<Box> out;
    for (DWORD i = 0; i < n && i < raw.size(); ++i)
      out.push_back({raw[i].type, raw[i].answer, raw[i].owner, raw[i].text, raw[i].caption});
    VxpClearRecordedMessageBoxes();
    return out;
  }
  // Shows one request and returns what the box showed.
  Box Show(const MessageBoxRequest& r) {
    EnvMessageBoxEx(ctx(), &r, nullptr);
    std::vector<Box> boxes = Boxes();
    EXPECT_EQ(boxes.size(), 1u);
    // With no box recorded, an empty Box lets the test go on and report its mismatches instead of
    // reading past the end.
    return boxes.empty() ? Box{} : boxes[0];
  }
  std::unique_ptr<env_test::TestContext> tc_;
};

TEST_F(EnvMsgBoxTest, TextWithoutArgumentIsShownAsWritten) {
  // A zeroed request has no caption id, argument or flags: the caption is then "Sample", and flags
  // of 0 mean MB_OK.
  MessageBoxRequest r{};
  r.textId = kPercent;
  Box b = Show(r);
  EXPECT_EQ(b.text, u"Use 100% of the paper.");
  EXPECT_EQ(b.caption, u"Sample");
  EXPECT_EQ(b.type, MB_OK);
  EXPECT_EQ(b.answer, IDOK);
  // A format with no argument is not formatted either.
  r.textId = kThree;
  EXPECT_EQ(Show(r).text, u"%d-%d-%d");
}

TEST_F(EnvMsgBoxTest, FormatsWithTheirArguments) {
  // The ninth number, 65535, is reached through numbers + 8 and shows that values are taken as
  // unsigned: "%u-%u" with a count of 1 gives "65535-".
  const uint16_t numbers[9] = {1, 2, 3, 4, 5, 6, 7, 8, 65535};
  struct Case {
    uint16_t text;
    uint16_t kind;
    uint16_t count;
    const void* argument;
    std::u16string shown;
  };
  // A placeholder without a matching argument prints as nothing while the text around it stays.
  // With "[%s][%s][%d][%ls]" and the single text "x", the first slot takes it and the rest stay
  // empty, giving "[x][][][]".
  const Case cases[] = {
      {kThree, kEnvMsgArgNumbers, 3, numbers, u"1-2-3"},
      {kThree, kEnvMsgArgNumbers, 9, numbers, u"1--"},   // an impossible count: the first only
      {kThree, kEnvMsgArgNumbers, 2, numbers, u"1-2-"},  // no third number is read
      {kTwo, kEnvMsgArgNumbers, 1, numbers + 8, u"65535-"},
      {kFile, kEnvMsgArgText, 0, u"a.ini", u"File a.ini not found."},
      {kGreedy, kEnvMsgArgText, 0, u"x", u"[x][][][]"},
      {kFile, kEnvMsgArgNumbers, 1, numbers, u"File  not found."},  // a number for %s
      {kFile, 7, 0, u"ignored", u""},  // an unknown kind appends nothing
  };
  for (const Case& c : cases) {
    MessageBoxRequest r{};
    r.textId = c.text;
    r.argKind = c.kind;
    r.numberCount = c.count;
    r.argument = c.argument;
    EXPECT_EQ(Show(r).text, c.shown) << c.text << "/" << c.count;
  }
}

TEST_F(EnvMsgBoxTest, PrefixAndSuffixAreParagraphs) {
  MessageBoxRequest r{};
  r.textId = kCaption;
  // A blank line follows the prefix, and one stands before and after the suffix. Without a suffix
  // the text ends with no line break.
  r.prefix = u"P";
  r.suffix = u"S";
  EXPECT_EQ(Show(r).text, u"P\r\n\r\nPrinter settings\r\n\r\nS\r\n\r\n");
  r.suffix = nullptr;
  EXPECT_EQ(Show(r).text, u"P\r\n\r\nPrinter settings");
}

TEST_F(EnvMsgBoxTest, CaptionFromItsStringAndFlagsCombined) {
  MessageBoxRequest r{};
  r.textId = kWait;
  // A caption id replaces the "Sample" caption; the icon and button flags are joined into one type
  // value.
  r.captionId = kCaption;
  r.iconFlags = MB_ICONWARNING;
  r.buttonFlags = MB_OKCANCEL;
  Box b = Show(r);
  EXPECT_EQ(b.caption, u"Printer settings");
  EXPECT_EQ(b.type, MB_ICONWARNING | MB_OKCANCEL);
}

TEST_F(EnvMsgBoxTest, RefusedRequestsShowNothing) {
  const uint16_t numbers[1] = {1};
  // 0 is no button's id, so a caller can tell a refusal from an answer.
  EXPECT_EQ(EnvMessageBoxEx(ctx(), nullptr, nullptr), 0);
  MessageBoxRequest r{};
  r.textId = kThree;
  r.argument = numbers;  // an argument without a kind
  EXPECT_EQ(EnvMessageBoxEx(ctx(), &r, nullptr), 0);
  // A count of 0 is refused, whereas a count that is too high, such as 9, still shows a box with
  // the first number.
  r.argKind = kEnvMsgArgNumbers;  // numbers without a count
  EXPECT_EQ(EnvMessageBoxEx(ctx(), &r, nullptr), 0);
  // Checks the records too, since a return value of 0 alone would not prove that nothing was
  // shown.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EnvMsgBoxTest, MissingStringsStillShowABox) {
  MessageBoxRequest r{};
  r.textId = kMissing;
  // A caption id that finds no string gives an empty caption; it does not fall back to "Sample".
  r.captionId = kMissing;
  Box b = Show(r);
  EXPECT_EQ(b.text, u"");
  EXPECT_EQ(b.caption, u"");
}

TEST_F(EnvMsgBoxTest, WrappersAndTheirAnswers) {
  // Answers are used in order, one for each box. The first IDCANCEL is returned as it is, the
  // second becomes IDOK because an MB_OK box has no such button, and 0 makes the third box fail.
  // The last two boxes run past the script and get the defaults IDYES and IDOK.
  const int script[] = {IDCANCEL, IDCANCEL, 0};
  VxpScriptMessageBoxAnswers(script, 3);
  EXPECT_EQ(EnvWarningBoxOkCancel(ctx(), nullptr, kWait), IDCANCEL);
  EXPECT_EQ(EnvWarningBox(ctx(), nullptr, kWait), IDOK) << "IDCANCEL is no button of MB_OK";
  EXPECT_EQ(EnvMessageBoxById(ctx(), nullptr, kWait, MB_ICONWARNING, MB_OK), 0)
      << "a box that could not be made";
  EXPECT_EQ(EnvWarningBoxButtons(ctx(), nullptr, kWait, MB_YESNO), IDYES);
  EXPECT_EQ(EnvWarningBoxWithText(ctx(), nullptr, kFile, u"b.vst"), IDOK);
  std::vector<Box> boxes = Boxes();
  // Five, because the box that could not be made is recorded as well.
  ASSERT_EQ(boxes.size(), 5u);
  // MB_OK is 0, so the boxes with a single button show only the icon flag.
  const UINT types[] = {MB_ICONWARNING | MB_OKCANCEL, MB_ICONWARNING, MB_ICONWARNING,
                        MB_ICONWARNING | MB_YESNO, MB_ICONWARNING};
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].type, types[i]) << i;
    EXPECT_EQ(boxes[i].caption, u"Sample") << i;
  }
  EXPECT_EQ(boxes[4].text, u"File b.vst not found.");
}

TEST_F(EnvMsgBoxTest, WrappersOwnTheActiveWindow) {
  HMODULE module = UiGetResourceModule(ctx());
  ASSERT_NE(module, nullptr);
  HWND sheet = CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, nullptr, 0);
  ASSERT_NE(sheet, nullptr);
  // No owner is passed, so the box takes the active window, which is the sheet just opened.
  EnvWarningBox(ctx(), nullptr, kWait);
  // A second, newer window, so that passing the sheet below shows an explicit owner being used
  // rather than the latest window.
  HWND given = CreateDialogParamW(module, MAKEINTRESOURCEW(200), sheet, nullptr, 0);
  EnvWarningBox(ctx(), sheet, kWait);
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, sheet);
  EXPECT_EQ(boxes[1].owner, sheet) << "a given owner is kept";
  DestroyWindow(sheet);
  EXPECT_FALSE(IsWindow(given)) << "owned windows go with their owner";
}

TEST_F(EnvMsgBoxTest, ModelessMessageDisablesAndEnablesTheWindow) {
  HMODULE module = UiGetResourceModule(ctx());
  ASSERT_NE(module, nullptr);
  HWND sheet = CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, nullptr, 0);
  ASSERT_NE(sheet, nullptr);
  // Shows the wait window and disables the sheet until EnvCloseModelessMessage is called with both
  // handles.
  HWND wait = EnvShowModelessMessage(ctx(), sheet, kWait);
  ASSERT_NE(wait, nullptr);
  EXPECT_FALSE(IsWindowEnabled(sheet));
  WCHAR text[64];
  GetWindowTextW(wait, text, 64);
  EXPECT_EQ(Str(text), u"Sample");
  GetDlgItemTextW(wait, kEnvModelessTextId, text, 64);
  EXPECT_EQ(Str(text), u"Please wait...");
  // The sheet is passed along with the wait window because closing also has to enable it again.
  EnvCloseModelessMessage(sheet, wait);
  EXPECT_TRUE(IsWindowEnabled(sheet));
  EXPECT_FALSE(IsWindow(wait));
  // Without a window to disable, and with nothing to close.
  wait = EnvShowModelessMessage(ctx(), nullptr, kWait);
  ASSERT_NE(wait, nullptr);
  EnvCloseModelessMessage(nullptr, wait);
  EXPECT_FALSE(IsWindow(wait));
  // Without a context no window is made, and the sheet must stay enabled: the caller gets no
  // handle to close, so nothing would enable it later.
  EXPECT_EQ(EnvShowModelessMessage(nullptr, sheet, kWait), nullptr);
  EXPECT_TRUE(IsWindowEnabled(sheet));
  DestroyWindow(sheet);
}

TEST_F(EnvMsgBoxTest, SystemErrorTextInAWarningBox) {
  // Both calls return 1, so the result does not tell whether a box appeared; the single record
  // below does.
  EXPECT_EQ(EnvShowSystemErrorBox(ctx(), ERROR_ACCESS_DENIED, nullptr), 1);
  EXPECT_EQ(EnvShowSystemErrorBox(ctx(), 0xDEAD, nullptr), 1);  // no text: no box
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The system's message text ends in a line break, which is kept in the box.
  EXPECT_EQ(boxes[0].text, u"Access is denied.\r\n");
  EXPECT_EQ(boxes[0].caption, u"Sample");
  EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
}

}  // namespace
