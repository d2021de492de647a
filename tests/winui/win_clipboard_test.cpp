// The clipboard: open and close, the two text forms made from each other in the machine's
// code page, the blocks it owns, and the edit control's paste.
#include <cstring>
#include <string>
#include <thread>

#include "tests/winui/ctl_fixture.h"
#include "vxp/machine.h"
#include "vxp/memory.h"

using namespace ctl_test;

namespace {

// Fixture for the clipboard tests, and the place where each test's data is stored and read back.
// Put and the two readers each open and close the clipboard themselves, so a test must not hold it
// open when it calls them. The tests store one text form and read either, which exercises the
// conversion in both directions, and the last one sends the same data through an edit control's
// paste.
class ClipboardTest : public CtlTest {
 protected:
  // Empties the clipboard before the base teardown, so that no test starts with the data of the
  // one before. When the clipboard cannot be opened the step is passed over.
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    CtlTest::TearDown();
  }
  static HANDLE Block(const void* bytes, SIZE_T size) {
    // A moveable block is known by a handle, not an address, so it has to be locked to be filled
    // and unlocked before it is handed on.
    HANDLE block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
  }
  static void Put(UINT format, const void* bytes, SIZE_T size) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(format, Block(bytes, size)), nullptr);
    CloseClipboard();
  }
  static void PutWide(const std::u16string& text) {
    // The size is in bytes and counts the terminator: u"x" makes a block of (1 + 1) * 2 = 4 bytes.
    Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  static std::string ReadAnsi() {
    std::string out;
    // The marker tells a clipboard that would not open from one that holds no text, which gives an
    // empty string.
    if (!OpenClipboard(nullptr)) return "<closed>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) out = static_cast<const char*>(GlobalLock(data));
    CloseClipboard();
    return out;
  }
  static std::u16string ReadWide() {
    std::u16string out;
    if (!OpenClipboard(nullptr)) return u"<closed>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
      out = static_cast<const WCHAR*>(GlobalLock(data));
    CloseClipboard();
    return out;
  }
};

TEST_F(ClipboardTest, EveryCallButTheQueryNeedsItOpen) {
  SetLastError(0);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  HANDLE block = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  GlobalFree(block);  // refused: still the caller's
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  PutWide(u"x");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(2));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // delayed rendering: not offered
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, AnotherThreadWaitsUntilItIsClosed) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  BOOL other = TRUE;
  DWORD error = 0;
  // Joined before the clipboard is closed, so the second open has to fail rather than wait, or the
  // test would hang. The error is fetched inside the thread because each thread has its own last
  // error.
  std::thread([&] {
    other = OpenClipboard(nullptr);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseClipboard());
  std::thread([&] {
    other = OpenClipboard(nullptr);
    if (other) CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
}

TEST_F(ClipboardTest, TextFormsAreMadeInTheMachinesCodePage) {
  struct Case {
    const char* codePage;
    std::u16string wide;
    std::string ansi;
  };
  // The 932 bytes are written as two literals because a hex escape takes every hex digit after it:
  // in one literal the letter a would join \xA0.
  const Case cases[] = {
      {"1252", u"caf\u00E9", "caf\xE9"},
      {"932", u"\u3042a", "\x82\xA0" "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    PutWide(c.wide);
    EXPECT_EQ(ReadAnsi(), c.ansi);
    EXPECT_EQ(ReadWide(), c.wide);  // the original stays as it was given
    // Put empties the clipboard first, so the wide text read next can come only from these bytes.
    Put(CF_TEXT, c.ansi.c_str(), c.ansi.size() + 1);
    EXPECT_EQ(ReadWide(), c.wide);
  }
}

TEST_F(ClipboardTest, NewDataReplacesTheFormsMadeFromTheOld) {
  PutWide(u"old");
  EXPECT_EQ(ReadAnsi(), "old");
  // Opened by hand because Put would empty the clipboard. Here the new wide text alone must
  // displace the "old" that ReadAnsi has just read.
  ASSERT_TRUE(OpenClipboard(nullptr));
  const char16_t next[] = u"new";
  SetClipboardData(CF_UNICODETEXT, Block(next, sizeof next));
  CloseClipboard();
  EXPECT_EQ(ReadAnsi(), "new");
  // A block without a terminator is read within its size.
  Put(CF_TEXT, "abc", 3);
  EXPECT_EQ(ReadWide(), u"abc");
}

TEST_F(ClipboardTest, AnEditPastesInPlaceOfItsSelection) {
  struct Case {
    DWORD style;
    std::u16string before, pasted, after;
  };
  const Case cases[] = {
      {ES_AUTOHSCROLL, u"abcd", u"XY", u"aXYd"},
      {ES_AUTOHSCROLL, u"abcd", u"1\r\n2", u"a1d"},  // one line takes the first line
      {ES_AUTOHSCROLL | ES_READONLY, u"abcd", u"XY", u"abcd"},
      {ES_MULTILINE, u"abcd", u"1\r\n2", u"a1\r\n2d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pasted.begin(), c.pasted.end()));
    HWND e = Control(u"Edit", c.before.c_str(), WS_BORDER | c.style, 10, 10, 200,
                     c.style & ES_MULTILINE ? 80 : 20, 5);
    // Selects characters 1 and 2, the "bc" of "abcd", so pasting "XY" leaves "aXYd".
    SendMessageW(e, EM_SETSEL, 1, 3);
    PutWide(c.pasted);
    // Takes the notes left by the setup, so that the count below covers the paste alone: one
    // EN_CHANGE for a replaced selection, none for the read-only edit.
    Take();
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), c.after);
    const Notes seen = Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), N("cmd", 5, EN_CHANGE)),
              c.after == c.before ? 0 : 1);
    DestroyWindow(e);
  }
}

}  // namespace
