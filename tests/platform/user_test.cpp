// The stand-in's message boxes (default buttons, the answer script, what is recorded), its
// headless windows, the system error texts and the reparse attribute of symbolic links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/module.h"
#include "vxp/user.h"

namespace {

// The recorded boxes and the answer script sit behind free functions, outside the fixture object,
// so a leftover would reach the next test. Clearing both before and after each test keeps its
// answers and totals its own.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
  }
  void TearDown() override { SetUp(); }
  // Copies out at most four records. The count that comes back is the number recorded, not the
  // number copied: after eight boxes it is 8, so the resize must cap it at 4 or it would add blank
  // records at the end.
  std::vector<VxpMessageBoxRecord> Records(DWORD* total = nullptr) {
    std::vector<VxpMessageBoxRecord> r(4);
    DWORD n = VxpGetRecordedMessageBoxes(r.data(), 4);
    if (total) *total = n;
    r.resize(n < 4 ? n : 4);
    return r;
  }
};

TEST_F(MessageBoxTest, DefaultButtonAnswersWithoutAScript) {
  // The type's low bits choose the buttons and MB_DEFBUTTONn the position among them: for
  // MB_OKCANCEL the second is Cancel. Icon bits must not disturb that choice.
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // beyond the buttons: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONWARNING, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
  // Reset first, so that the error read below can only come from the refused call. Type 7 is one
  // past the last button set, MB_CANCELTRYCONTINUE (6).
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD total = 0;
  Records(&total);
  EXPECT_EQ(total, 8u) << "a refused type records nothing";
}

TEST_F(MessageBoxTest, ScriptAnswersInOrderThenTheDefault) {
  // Each box uses up one entry, even one it cannot apply: IDRETRY is spent on the second box, so
  // the 0 falls to the third and makes that call fail.
  const int script[] = {IDNO, IDRETRY, 0, IDYES};
  VxpScriptMessageBoxAnswers(script, 4);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"b", u"c", MB_YESNO), IDYES) << "not a button: the default";
  EXPECT_EQ(MessageBoxW(nullptr, u"c", u"c", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // A scripted answer wins over the default button, which would be No here.
  EXPECT_EQ(MessageBoxW(nullptr, u"d", u"c", MB_YESNO | MB_DEFBUTTON2), IDYES);
  // The four entries are used up, so the second button answers.
  EXPECT_EQ(MessageBoxW(nullptr, u"e", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(MessageBoxTest, RecordsHoldTextsCaptionsAndAnswers) {
  // An invented handle: it is only recorded and compared, and no window stands behind it.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  MessageBoxW(owner, u"Hello", u"Caption", MB_OKCANCEL | MB_ICONWARNING);
  // The ANSI form is recorded as UTF-16 like the other, and a null caption reads back as an empty
  // one.
  MessageBoxA(nullptr, "ansi text", nullptr, MB_OK);
  // Ten characters more than the record's text array holds. textLength keeps the full length,
  // while the stored text is cut to leave room for its terminator.
  std::u16string longText(VXP_MSGBOX_TEXT_CHARS + 10, u'x');
  MessageBoxW(nullptr, longText.c_str(), u"", MB_OK);
  DWORD total = 0;
  std::vector<VxpMessageBoxRecord> r = Records(&total);
  ASSERT_EQ(total, 3u);
  EXPECT_EQ(r[0].owner, owner);
  EXPECT_EQ(r[0].type, MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_EQ(r[0].answer, IDOK);
  EXPECT_EQ(std::u16string(r[0].text), u"Hello");
  EXPECT_EQ(std::u16string(r[0].caption), u"Caption");
  EXPECT_EQ(std::u16string(r[1].text), u"ansi text");
  EXPECT_EQ(std::u16string(r[1].caption), u"");
  EXPECT_EQ(r[2].textLength, longText.size());
  EXPECT_EQ(std::u16string(r[2].text).size(), size_t{VXP_MSGBOX_TEXT_CHARS - 1});
  VxpClearRecordedMessageBoxes();
  // A null buffer with room for 0 records just asks for the count.
  EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), 0u);
}

TEST(SystemMessageText, KnownCodesInBothForms) {
  WCHAR buf[64];
  // The count leaves out the terminator: 42 characters of text plus CR and LF give 44.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, buf, 64, nullptr);
  EXPECT_EQ(std::u16string(buf), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(n, 44u);
  // Room for 44 is one short, because the terminator needs a 45th character.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, 44,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  WCHAR* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the
  // cast. The caller owns the text and frees it with LocalFree.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                     ERROR_ACCESS_DENIED, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  EXPECT_EQ(n, 19u);
  LocalFree(text);
  // Starts as a non-null value, so the check below proves that the failed call itself cleared the
  // pointer.
  text = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           0xDEAD, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr),
            0u);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, buf, 64, nullptr), 0u);
}

class HeadlessWindowTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    // A dialog with one item of a class that keeps its text as any window does.
    WNDCLASSEXW wc{};
    // The class must be registered before a dialog is created, since the template names it for its
    // item.
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"UserTestItem";
    RegisterClassExW(&wc);
    // The module is a text file and must exist before LoadLibraryW. The tests rely on its numbers:
    // dialog 10, item 5.
    vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\res.dll"),
                                      "VXPRES 1\n"
                                      "DIALOG 10 0 0 100 40\n"
                                      "  STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
                                      "  CONTROL \"\" 5 \"UserTestItem\" WS_TABSTOP 4 4 60 12\n"
                                      "END\n");
    module_ = LoadLibraryW(u"C:\\res.dll");
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override { FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(HeadlessWindowTest, DialogsNeedTheirTemplate) {
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(11), nullptr, nullptr, 0), nullptr);
  HWND owner = CreateDialogParamW(module_, MAKEINTRESOURCEW(10), nullptr, nullptr, 0);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(GetActiveWindow(), owner);
  // Owned by the first dialog, which matters when that one is destroyed below.
  HWND child = CreateDialogParamW(module_, MAKEINTRESOURCEW(10), owner, nullptr, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetActiveWindow(), child);
  // EnableWindow returns whether the window was disabled before, not whether the call worked, so
  // FALSE is right for a window still enabled.
  EXPECT_FALSE(EnableWindow(owner, FALSE));
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_TRUE(EnableWindow(owner, TRUE)) << "it was disabled before";
  EXPECT_TRUE(SetWindowTextW(child, u"Title"));
  EXPECT_TRUE(SetDlgItemTextW(child, 5, u"Item text"));
  // Room for five characters and the terminator: "Title" just fits, "Item text" is cut to "Item ".
  WCHAR buf[6];
  EXPECT_EQ(GetWindowTextW(child, buf, 6), 5);
  EXPECT_EQ(std::u16string(buf), u"Title");
  EXPECT_EQ(GetDlgItemTextW(child, 5, buf, 6), 5u);
  EXPECT_EQ(std::u16string(buf), u"Item ");
  EXPECT_EQ(GetDlgItemTextW(child, 6, buf, 6), 0u);
  // Destroying the owner takes the owned dialog with it. From here both handles are stale, and
  // calls on the owner must fail rather than act on a dead window.
  EXPECT_TRUE(DestroyWindow(owner));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(owner));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(SetWindowTextW(owner, u"x"));
  EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(HeadlessWindowTest, SymbolicLinksAreReparsePoints) {
  std::filesystem::create_directories(machine_.Map(u"C:\\dir"));
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\file.txt"), "x");
  std::filesystem::create_directory_symlink(machine_.Map(u"C:\\dir"),
                                            machine_.Map(u"C:\\dirlink"));
  std::filesystem::create_symlink(machine_.Map(u"C:\\file.txt"),
                                  machine_.Map(u"C:\\filelink"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // Compared whole, not masked: a link to a directory carries just these two bits, and a link to a
  // file the reparse bit alone.
  EXPECT_EQ(GetFileAttributesW(u"C:\\dirlink"),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(u"C:\\filelink"), FILE_ATTRIBUTE_REPARSE_POINT);
  WIN32_FIND_DATAW found{};
  // The search must describe the link itself, not its target, and so agree with
  // GetFileAttributesW.
  HANDLE find = FindFirstFileW(u"C:\\filelink", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
  FindClose(find);
}

}  // namespace
