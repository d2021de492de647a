// Headless windows: the little the driver needs before the window system exists (modeless
// dialogs made from a resource module's RT_DIALOG resource, enabling, window and item texts,
// the active window). Owns the window table; an HWND is an opaque number never reused, so a
// stale or forged handle is refused instead of dereferenced. Never lays out a template and
// never sends a message: nothing here runs a dialog procedure.
#include <map>
#include <mutex>
#include <string>

#include "platform/src/internal.h"
#include "vxp/module.h"
#include "vxp/sync.h"
#include "vxp/user.h"

using namespace vxp;

namespace {

struct Window {
  HWND owner = nullptr;
  DWORD thread = 0;
  uint64_t seq = 0;  // creation order, for the active window
  bool enabled = true;
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  std::u16string text;
  std::map<int, std::u16string> items;
};

struct Windows {
  std::mutex lock;
  std::map<uintptr_t, Window> table;
  uintptr_t next = 0x00020000;  // window handles are small even numbers on Windows too
  uint64_t seq = 0;
};

Windows& W() {
  static Windows* w = new Windows;
  return *w;
}

Window* Find(Windows& w, HWND window) {
  auto it = w.table.find(reinterpret_cast<uintptr_t>(window));
  return it == w.table.end() ? nullptr : &it->second;
}

std::u16string TextOf(LPCWSTR s) {
  std::u16string_view v;
  return s && NameView(s, v) ? std::u16string(v) : std::u16string();
}

int CopyOut(const std::u16string& s, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
  s.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

VXP_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!template_name) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // The dialog must exist in the module, as the real call needs its template.
    if (!FindResourceW(instance, template_name, RT_DIALOG)) return nullptr;
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if (owner && !Find(w, owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    Window win;
    win.owner = owner;
    win.thread = GetCurrentThreadId();
    win.seq = ++w.seq;
    win.proc = dialog_proc;
    win.param = init_param;
    uintptr_t value = w.next;
    w.next += 4;
    w.table.emplace(value, std::move(win));
    return reinterpret_cast<HWND>(value);
  });
}

VXP_API BOOL DestroyWindow(HWND window) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if (!Find(w, window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // The window and, transitively, every window it owns.
    std::map<uintptr_t, bool> doomed{{reinterpret_cast<uintptr_t>(window), true}};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [value, win] : w.table)
        if (!doomed.count(value) && doomed.count(reinterpret_cast<uintptr_t>(win.owner))) {
          doomed.emplace(value, true);
          grew = true;
        }
    }
    for (const auto& d : doomed) w.table.erase(d.first);
    return TRUE;
  });
}

VXP_API BOOL IsWindow(HWND window) {
  Windows& w = W();
  std::lock_guard<std::mutex> g(w.lock);
  return Find(w, window) ? TRUE : FALSE;
}

VXP_API BOOL EnableWindow(HWND window, BOOL enable) {
  Windows& w = W();
  std::lock_guard<std::mutex> g(w.lock);
  Window* win = Find(w, window);
  if (!win) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  BOOL was_disabled = win->enabled ? FALSE : TRUE;
  win->enabled = enable != 0;
  return was_disabled;
}

VXP_API BOOL IsWindowEnabled(HWND window) {
  Windows& w = W();
  std::lock_guard<std::mutex> g(w.lock);
  Window* win = Find(w, window);
  return win && win->enabled ? TRUE : FALSE;
}

VXP_API HWND GetActiveWindow() {
  Windows& w = W();
  std::lock_guard<std::mutex> g(w.lock);
  DWORD thread = GetCurrentThreadId();
  uintptr_t best = 0;
  uint64_t best_seq = 0;
  for (const auto& [value, win] : w.table)
    if (win.thread == thread && win.seq > best_seq) {
      best = value;
      best_seq = win.seq;
    }
  return reinterpret_cast<HWND>(best);
}

VXP_API BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string t = TextOf(text);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    Window* win = Find(w, window);
    if (!win) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    win->text = std::move(t);
    return TRUE;
  });
}

VXP_API int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  return Guarded<int>(0, [&]() -> int {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    Window* win = Find(w, window);
    if (!win) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return CopyOut(win->text, buffer, size);
  });
}

VXP_API BOOL SetDlgItemTextW(HWND dialog, int item_id, LPCWSTR text) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string t = TextOf(text);
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    Window* win = Find(w, dialog);
    if (!win) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    win->items[item_id] = std::move(t);
    return TRUE;
  });
}

VXP_API UINT GetDlgItemTextW(HWND dialog, int item_id, LPWSTR buffer, int size) {
  return Guarded<UINT>(0, [&]() -> UINT {
    Windows& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    Window* win = Find(w, dialog);
    if (!win) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    auto it = win->items.find(item_id);
    if (it == win->items.end()) {
      if (buffer && size > 0) buffer[0] = 0;
      return 0;
    }
    return static_cast<UINT>(CopyOut(it->second, buffer, size));
  });
}
