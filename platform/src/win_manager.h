// The window manager's own state, shared by win_*.cpp: the class list, the window table and
// the per-thread queues, all under one lock. The rule of the whole manager: copy what is
// needed under the lock, release it, then call window procedures (they re-enter freely).
#pragma once

#ifndef VXP_BUILDING
#error "platform/src headers are private to the platform library"
#endif

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "platform/src/win_internal.h"
#include "vxp/user.h"

namespace vxp {

struct WinClass {
  std::u16string name;      // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  bool system = false;
  std::vector<BYTE> classBytes;
  int windows = 0;          // live windows of the class
};

struct WinTimer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;
  TIMERPROC proc;
};

// Raw input waiting in a thread's queue; routed when taken, as the system does.
struct WinInput {
  UINT kind;                // WM_MOUSEMOVE, WM_LBUTTONDOWN..., WM_KEYDOWN, WM_KEYUP
  POINT screen;             // mouse
  UINT vk;                  // keys
  WCHAR ch;                 // the character a VxpSendChar key makes (0: from the key)
  bool dbl;                 // a double click's second down
};

struct WinQueue {
  DWORD thread = 0;
  std::deque<MSG> posted;
  std::deque<WinInput> input;
  std::vector<WinTimer> timers;
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keys[256] = {};      // as of the last message taken: 0x80 down, 0x01 toggled
  BYTE asyncKeys[256] = {};
  std::deque<WCHAR> pendingChars;  // characters the next TranslateMessage of a key makes
  VxpIdleHook idle = nullptr;
  void* idleContext = nullptr;
  int inIdle = 0;
  LONG lastTime = 0;
  DWORD lastPos = 0;
  int sendDepth = 0;
};

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WinClass> cls;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // Z order: the top child first
  std::u16string text;
  RECT rect{};                 // in the parent's client coordinates (screen for top-level)
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  DWORD thread = 0;
  bool destroying = false;
  bool created = false;        // WM_NCCREATE answered
  // Update region (bounds, client coordinates).
  bool invalid = false;
  bool erase = false;
  RECT update{};
  // Dialog state.
  bool dialog = false;
  bool ended = false;
  bool modal = false;
  INT_PTR result = 0;
  WPARAM font = 0;
  HFONT ownFont = nullptr;     // the template's font, deleted with the dialog
  int baseX = 6;
  int baseY = 13;
  UINT defId = 0;
  HWND lastFocus = nullptr;
  HMENU menu = nullptr;
};

struct WinState {
  std::recursive_mutex lock;
  std::condition_variable_any wake;
  std::map<uintptr_t, std::unique_ptr<Wnd>> windows;
  std::vector<HWND> tops;      // top-level windows, Z order (top first)
  std::vector<std::shared_ptr<WinClass>> classes;
  std::map<DWORD, std::unique_ptr<WinQueue>> queues;
  uintptr_t next = 0x00020010;
  ATOM nextAtom = 0xC000;
  uint64_t clockOffset = 0;
  bool clockFrozen = false;     // the clock moves only by VxpAdvanceClock
  uint64_t clockFrozenAt = 0;   // the real tick count when it was frozen
  std::map<std::u16string, UINT> registeredMessages;
  std::vector<std::u16string> recordedCalls;
  DWORD recordedCount = 0;
  std::deque<UINT> menuScript;
};

WinState& Ws();
using WinLock = std::unique_lock<std::recursive_mutex>;

// Lookups under the lock (the caller holds it).
Wnd* WinFind(HWND window);
WinQueue& WinQueueOf(DWORD thread);
WinQueue& WinMyQueue();
std::shared_ptr<WinClass> WinFindClass(LPCWSTR name);  // registers the system classes first
void WinEnsureSystemClasses();

// Geometry (lock held): the client area inside the window rectangle, and the screen origins.
RECT WinClientInWindow(const Wnd& w);  // client rect in window coordinates
POINT WinClientOrigin(const Wnd& w);   // screen position of the client's top-left
POINT WinWindowOrigin(const Wnd& w);   // screen position of the window's top-left
bool WinVisible(const Wnd& w);         // it and every parent WS_VISIBLE
HWND WinTopOf(HWND window);

// The manager's clock for timers and message times.
uint64_t WinNow();
DWORD WinMessageTime();

// The procedure of a window (null when gone), read under the lock.
WNDPROC WinProcOf(HWND window);
// Records a call the stand-in only notes.
void WinRecordCall(const std::u16string& line);

// Dialog helpers the other parts use.
bool WinIsDialog(HWND window);
HWND WinDialogOf(HWND window);  // the nearest dialog at or above window

// The deepest visible window under a screen point (disabled ones skipped on request), passing
// over the windows in skip.
HWND WinHitWindow(POINT screen, bool skip_disabled, const std::vector<HWND>& skip);
// Input taken from the queue becomes a message (win_input.cpp): false when it goes nowhere.
// remove: the input is being taken (key state, cursor, activation follow).
bool WinRouteInput(const WinInput& in, MSG& out, bool remove);
// Timers and posted messages wake a waiting thread.
void WinWake();
// A loop with nothing to take: runs the thread's idle hook, else waits a little for another
// thread's message or a timer.
void WinIdle();

// Drawing the frame of a window (win_render.cpp).
void WinPaintNonClient(HWND window);

}  // namespace vxp
