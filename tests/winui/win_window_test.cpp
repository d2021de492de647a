// Windows as objects: the creation and destroy message order, a refused creation, subclassing
// chains, the longs and their bounds, client geometry and coordinate mapping, texts, enabling.
#include <thread>

#include "tests/winui/win_fixture.h"
#include "vxp/gdi_user.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

// Drives the window calls and compares what they cause with exact expectations. Windows from Make
// run a logging procedure that adds "name:message" strings to a shared log. Take returns that log
// and empties it, so a test calls it once after its setup and again after the step it checks.
// Return values, last errors and handles are checked beside the log. The second group of tests
// covers default colours, size limits, thread ownership and resources read from a module.
class WindowTest : public WinTest {};

TEST_F(WindowTest, CreationSendsItsMessagesInOrder) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, nullptr, 10, 20, 200, 100);
  Strings log = Take();
  Strings want = {"top:WM_GETMINMAXINFO", "top:WM_NCCREATE", "top:WM_CREATE", "top:WM_SIZE",
                  "top:WM_MOVE", "top:WM_SHOWWINDOW"};
  ASSERT_GE(log.size(), want.size());
  // Just the start of the log is compared, since showing a top-level window can add activation and
  // focus messages after these.
  EXPECT_EQ(Strings(log.begin(), log.begin() + static_cast<long>(want.size())), want);
  EXPECT_TRUE(IsWindowVisible(top));
  HWND child = Make("child", WS_CHILD, top, 5, 5, 50, 20, 77);
  EXPECT_EQ(Take(), (Strings{"child:WM_NCCREATE", "child:WM_CREATE", "child:WM_SIZE",
                             "child:WM_MOVE"}))
      << "a child gets no WM_GETMINMAXINFO, and no WM_SHOWWINDOW while hidden";
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(CreateWindowExW(0, u"WinTestLog", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr)
      << "a child needs a parent";
}

// Answering -1 to WM_CREATE makes creation fail when the window already exists, so it has to be
// torn down again. Other messages go on to LogProc, which records that teardown.
LRESULT RefuseCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) return -1;
  return LogProc(h, m, w, l);
}

TEST_F(WindowTest, RefusedCreationDestroysTheWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RefuseCreate;
  wc.lpszClassName = u"WinTestRefuse";
  RegisterClassExW(&wc);
  // This window is not made through Make, so its log name is set by hand; the entries below start
  // with "r". It is cleared afterwards so that it cannot name a later window.
  Pending() = "r";
  EXPECT_EQ(CreateWindowExW(0, u"WinTestRefuse", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                            nullptr, nullptr, nullptr),
            nullptr);
  Pending().clear();
  Strings log = Take();
  // Guards the size() - 2 index below, which would wrap round to a huge number on a shorter log.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "r:WM_DESTROY");
  EXPECT_EQ(log.back(), "r:WM_NCDESTROY");
  EXPECT_TRUE(UnregisterClassW(u"WinTestRefuse", nullptr)) << "no window of the class is left";
}

TEST_F(WindowTest, DestroyOrderIsParentFirstThenChildrenNcDestroyChildrenFirst) {
  HWND top = Make("top", WS_OVERLAPPED, nullptr, 0, 0, 100, 100);
  HWND a = Make("a", WS_CHILD, top, 0, 0, 10, 10, 1);
  Make("a1", WS_CHILD, a, 0, 0, 5, 5, 2);
  // For a WS_POPUP window the parent argument names an owner, so this is no child of top: it is
  // gone entirely before top gets its WM_DESTROY.
  HWND owned = Make("owned", WS_POPUP, top, 0, 0, 10, 10);
  Take();
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Take(), (Strings{"owned:WM_DESTROY", "owned:WM_NCDESTROY", "top:WM_DESTROY",
                             "a:WM_DESTROY", "a1:WM_DESTROY", "a1:WM_NCDESTROY",
                             "a:WM_NCDESTROY", "top:WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(DestroyWindow(top)) << "a stale handle is refused";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 0);
  EXPECT_FALSE(SetWindowTextW(top, u"x"));
}

// Each holds the procedure that its Sub function replaced, giving the chain Sub2, Sub1, LogProc.
// It must be filled in before the window gets its next message, because the Sub function calls
// through it.
WNDPROC g_prev1 = nullptr, g_prev2 = nullptr;
// Only WM_USER + 100 is logged and has its result changed; the rest passes through as it is.
// Adding 10 here and 100 in Sub2 lets the sum tell which procedures ran.
LRESULT Sub1(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 100) Log().push_back("sub1");
  LRESULT r = CallWindowProcW(g_prev1, h, m, w, l);
  return m == WM_USER + 100 ? r + 10 : r;
}
LRESULT Sub2(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 100) Log().push_back("sub2");
  LRESULT r = CallWindowProcW(g_prev2, h, m, w, l);
  return m == WM_USER + 100 ? r + 100 : r;
}

TEST_F(WindowTest, SubclassingChainsRunNewestFirstThroughCallWindowProc) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  g_prev1 = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1)));
  EXPECT_EQ(g_prev1, LogProc);
  g_prev2 = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub2)));
  EXPECT_EQ(g_prev2, Sub1);
  Take();
  // LogProc's result counts as 0 here, Sub1 adds 10 and Sub2 adds 100 on the way back.
  EXPECT_EQ(SendMessageW(w, WM_USER + 100, 0, 0), 110);
  EXPECT_EQ(Take(), (Strings{"sub2", "sub1", "w:WM_USER+100"}));
  // Unhooking the newest restores the chain below it.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prev2));
  EXPECT_EQ(SendMessageW(w, WM_USER + 100, 0, 0), 10);
  EXPECT_EQ(Take(), (Strings{"sub1", "w:WM_USER+100"}));
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_WNDPROC, 0), 0) << "a null procedure is refused";
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Sub1));
}

TEST_F(WindowTest, LongsKeepTheirValuesAndRefuseIndexesOutsideTheExtraBytes) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);  // 16 extra bytes
  struct Case {
    int index;
    LONG_PTR value;
  };
  // Indexes 0 and 8 are the two whole 8-byte slots of the extra bytes; the GWLP ones are negative
  // and name built-in fields. The wide values and the negative one would show a cut to 32 bits or
  // a lost sign.
  const Case ok[] = {{GWLP_USERDATA, 0x123456789ALL}, {0, -5}, {8, 0x7FFFFFFFFFFFLL},
                     {GWLP_ID, 12}};
  for (const Case& c : ok) {
    SetWindowLongPtrW(w, c.index, c.value);
    EXPECT_EQ(GetWindowLongPtrW(w, c.index), c.value) << c.index;
  }
  // A long at 9 would end at byte 17, past the 16 extra bytes, so it is refused although it starts
  // inside them.
  for (int bad : {9, 16, 1000, -99}) {
    // Zero is also a value a long may hold, so the last error is what tells a refusal from a
    // stored 0.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, bad), 0) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << bad;
    EXPECT_EQ(SetWindowLongPtrW(w, bad, 1), 0) << bad;
  }
  // Index 8 holds 0x00007FFFFFFFFFFF, and in little-endian order bytes 12 to 15 are its upper
  // 0x00007FFF.
  EXPECT_EQ(GetWindowLongW(w, 12), static_cast<LONG>(0x7FFF)) << "the high half of index 8";
  EXPECT_EQ(SetWindowLongW(w, GWLP_USERDATA, 1), 0) << "a pointer long never goes through 32 bits";
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x123456789ALL);
  SetWindowLongPtrW(w, GWL_STYLE, WS_OVERLAPPED | WS_BORDER);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & WS_BORDER, WS_BORDER);
}

TEST_F(WindowTest, ClientAreaAndCoordinatesFollowTheFrame) {
  HWND top = Make("top", WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr, 100, 50, 200, 150, 0,
                  WS_EX_DLGMODALFRAME);
  RECT frame{0, 0, 0, 0};
  // Growing an empty rectangle yields the frame alone: left and top turn negative, so right - left
  // is the whole width the frame takes, and subtracting frame.left below moves inwards.
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
  RECT c{};
  ASSERT_TRUE(GetClientRect(top, &c));
  EXPECT_EQ(c.right, 200 - (frame.right - frame.left));
  EXPECT_EQ(c.bottom, 150 - (frame.bottom - frame.top));
  HWND child = Make("child", WS_CHILD | WS_VISIBLE | WS_BORDER, top, 10, 20, 50, 30, 1);
  HWND inner = Make("inner", WS_CHILD | WS_VISIBLE, child, 3, 4, 10, 10, 2);
  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(inner, &p));
  // top's client origin, the child's place and border, the inner window's place.
  EXPECT_EQ(p.x, 100 - frame.left + 10 + 1 + 3 + 1);
  EXPECT_EQ(p.y, 50 - frame.top + 20 + 1 + 4 + 2);
  ASSERT_TRUE(ScreenToClient(inner, &p));
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  POINT q{0, 0};
  // Mapping from window to window leaves out top's own position and frame: x is 10 + 1 + 3 = 14
  // and y is 20 + 1 + 4 = 25.
  MapWindowPoints(inner, top, &q, 1);
  EXPECT_EQ(q.x, 10 + 1 + 3);
  EXPECT_EQ(q.y, 20 + 1 + 4);
  RECT wr{};
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr.right - wr.left, 50);
  POINT hit{p.x, p.y};
  ClientToScreen(inner, &hit);
  EXPECT_EQ(WindowFromPoint(hit), inner);
  ShowWindow(inner, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(hit), child) << "hidden windows are not hit";
  ASSERT_TRUE(MoveWindow(child, 0, 0, 80, 40, TRUE));
  GetClientRect(child, &c);
  // The border takes one pixel on each side: 80 - 2 = 78.
  EXPECT_EQ(c.right, 78);
}

TEST_F(WindowTest, TextsAreCutToTheBufferAndEnablingMovesTheFocus) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  HWND c = Make("c", WS_CHILD | WS_VISIBLE, w, 0, 0, 10, 10, 3);
  ASSERT_TRUE(SetWindowTextW(c, u"Hello"));
  EXPECT_EQ(GetWindowTextLengthW(c), 5);
  WCHAR buf[4];
  // Four elements hold three characters and the terminator, which the returned count leaves out.
  EXPECT_EQ(GetWindowTextW(c, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Hel");
  EXPECT_EQ(GetWindowTextW(c, buf, 0), 0);
  SetFocus(c);
  Take();
  EXPECT_FALSE(EnableWindow(c, FALSE)) << "it was enabled";
  EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
  EXPECT_EQ(Take(), (Strings{"c:WM_KILLFOCUS", "c:WM_ENABLE"}));
  EXPECT_TRUE(EnableWindow(c, TRUE)) << "it was disabled";
  EXPECT_TRUE(IsWindowEnabled(c));
}

TEST_F(WindowTest, ClassesRefuseDuplicatesAndBadRecords) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"WinTestOnce";
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // Copied from a record that registered, so each refusal comes from the one field changed: first
  // the size, then, with the size put back, the negative extra bytes.
  WNDCLASSEXW bad = wc;
  bad.lpszClassName = u"WinTestBad";
  bad.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&bad), 0);
  bad.cbSize = sizeof bad;
  bad.cbWndExtra = -1;
  EXPECT_EQ(RegisterClassExW(&bad), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  WNDCLASSEXW got{};
  got.cbSize = sizeof got;
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"wintestonce", &got)) << "names compare without case";
  EXPECT_EQ(got.lpfnWndProc, DefWindowProcW);
  HWND w = CreateWindowExW(0, MAKEINTRESOURCEW(atom), u"", 0, 0, 0, 5, 5, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr) << "a class by its atom";
  // The live window w blocks this; once it is destroyed the same call succeeds.
  EXPECT_FALSE(UnregisterClassW(u"WinTestOnce", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(u"WinTestOnce", nullptr));
  EXPECT_TRUE(GetClassInfoExW(nullptr, WC_DIALOG, &got)) << "the dialog class is always there";
  EXPECT_EQ(got.cbWndExtra, DLGWINDOWEXTRA);
}

}  // namespace

namespace {

class WindowDefaultsTest : public WinTest {};

TEST_F(WindowDefaultsTest, ControlColoursDefaultToTheSystemColours) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 50, 50);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  // The answer to a WM_CTLCOLOR message is the background brush, while the text and background
  // colours are set in the device context passed along, so both are checked.
  EXPECT_EQ(SendMessageW(w, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(SendMessageW(w, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ReleaseDC(w, dc), 1);
}

TEST_F(WindowDefaultsTest, HugeSizesAreCutToWhatMessagesCarry) {
  // WM_SIZE packs each side into 16 bits, so sides are held to 32767, the largest positive signed
  // word.
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 1 << 30, 1 << 30);
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 32767);
  // The two ends of the range in one call: -5 is raised to 0 and 1 << 20 is cut to 32767, yet the
  // call succeeds.
  EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, -5, 1 << 20, SWP_NOZORDER));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 32767);
  // Either outcome passes, but a refused render must leave an error code.
  EXPECT_TRUE(VxpRenderWindow(w, u"C:\\huge.png") || GetLastError() != 0) << "no crash";
}

TEST_F(WindowDefaultsTest, OnlyTheOwnerThreadDestroysAWindow) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  BOOL other = TRUE;
  DWORD err = 0;
  std::thread t([&] {
    other = DestroyWindow(w);
    // The last error belongs to the thread that made the call, so it is fetched here; after the
    // join the main thread would read its own.
    err = GetLastError();
  });
  t.join();
  EXPECT_FALSE(other);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(WindowDefaultsTest, BitmapsIconsAndCursorsComeFromTheModuleOrTheSystem) {
  // A 1x1 24-bit BMP: the 14-byte file header, then the DIB the resource keeps.
  std::string bmp = "BM";
  // Appends the low n bytes of v, lowest first, as BMP fields are stored: put(58, 4) adds 3A 00 00
  // 00.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // File size 58, a reserved zero, and the pixels' offset 54, which is the 14-byte file header
  // plus the 40-byte info header.
  put(58, 4), put(0, 4), put(54, 4);
  // Header size 40, width and height 1, one plane, 24 bits, no compression, and 4 image bytes
  // because the 3-byte row is padded to 4.
  put(40, 4), put(1, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(4, 4);
  bmp.append(16, '\0');  // resolutions and colour counts
  put(0x0000FF, 4);
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\one.bmp"), bmp);
  // Filler without the "BM" mark. The icon entry accepts it as it is, and bad.res below names the
  // same file as a bitmap to be refused.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\app.ico"), std::string(30, '\x01'));
  HMODULE m = Module(u"img.dll", "VXPRES 1\nBITMAP 5 \"one.bmp\"\nICON 7 \"app.ico\"\n");
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(5), RT_BITMAP);
  ASSERT_NE(r, nullptr);
  // The 58-byte file less its 14-byte file header.
  EXPECT_EQ(SizeofResource(m, r), 44u);
  auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(m, r)));
  EXPECT_EQ(dib[0], 40) << "the DIB starts with its header";
  EXPECT_NE(LoadIconW(m, MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(8)), nullptr);
  HICON warn = LoadIconW(nullptr, IDI_WARNING);
  EXPECT_NE(warn, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), warn) << "system icons are shared";
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
  EXPECT_TRUE(DestroyIcon(warn));
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(0x4242)));
  // A file that is no BMP is refused as a BITMAP.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\bad.res"),
                                    "VXPRES 1\nBITMAP 5 \"app.ico\"\n");
  DWORD line = 0;
  EXPECT_EQ(VxpCheckResourceFile(u"C:\\bad.res", &line), static_cast<DWORD>(ERROR_BAD_FORMAT));
  EXPECT_EQ(line, 2u);
  FreeLibrary(m);
}

}  // namespace
