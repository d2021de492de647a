// Surfaces of the screen and of top-level windows: each top-level window draws into a 32-bit
// surface of its own size, which follows the window's size (keeping what was drawn where it
// still fits) and can be written as a PNG. A context made on a window before a resize keeps
// the surface it was made on, so it never draws into freed memory.
#include <algorithm>
#include <map>

#include "platform/src/internal.h"
#include "platform/src/ugdi_internal.h"
#include "platform/src/win_internal.h"

namespace vxp {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

std::map<HWND, std::shared_ptr<UgBitmap>>& Surfaces() {  // guarded by UgLock()
  static auto* surfaces = new std::map<HWND, std::shared_ptr<UgBitmap>>;
  return *surfaces;
}
std::shared_ptr<UgBitmap> g_screen;  // guarded by UgLock()

// A new window area shows the window colour until it is painted.
void Blank(UgBitmap& b, const RECT& r) {
  RECT area = r;
  EngEraseSurface(b.so, &area, b.PixelOf(GetSysColor(COLOR_WINDOW)));
}

}  // namespace

std::shared_ptr<UgBitmap> UgWindowSurface(HWND top) {
  auto it = Surfaces().find(top);
  return it == Surfaces().end() ? nullptr : it->second;
}

std::shared_ptr<UgBitmap> UgScreenSurface() {
  if (!g_screen) {
    g_screen = UgNewBitmap(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                           BMF_32BPP, true);
    if (g_screen) Blank(*g_screen, RECT{0, 0, g_screen->so->sizlBitmap.cx,
                                        g_screen->so->sizlBitmap.cy});
  }
  return g_screen;
}

void UgdiResizeWindowSurface(HWND top, int width, int height) {
  Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<UgBitmap> old;  // dies after the lock is let go
    Hold hold(UgLock());
    auto it = Surfaces().find(top);
    if (it != Surfaces().end()) old = it->second;
    if (width <= 0 || height <= 0) {
      Surfaces().erase(top);
      return TRUE;
    }
    if (old && old->so->sizlBitmap.cx == width && old->so->sizlBitmap.cy == height) return TRUE;
    auto b = UgNewBitmap(width, height, BMF_32BPP, true);
    if (!b) return FALSE;
    Blank(*b, RECT{0, 0, width, height});
    if (old) {
      RECT keep{0, 0, std::min<LONG>(width, old->so->sizlBitmap.cx),
                std::min<LONG>(height, old->so->sizlBitmap.cy)};
      POINT from{0, 0};
      EngCopyBits(b->so, old->so, nullptr, nullptr, &keep, &from);
    }
    Surfaces()[top] = b;
    return TRUE;
  });
}

BOOL UgdiSaveWindowPng(HWND top, const RECT& rect, LPCWSTR path) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string_view name;
    if (!NameView(path, name)) return Fail(ERROR_INVALID_PARAMETER);
    std::string linux_path;
    DWORD err = PathMap(name, linux_path);
    if (err != ERROR_SUCCESS) return Fail(err);
    Hold hold(UgLock());
    auto b = UgWindowSurface(top);
    if (!b) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    RECT r = EngIntersect(rect, RECT{0, 0, b->so->sizlBitmap.cx, b->so->sizlBitmap.cy});
    if (EngRectEmpty(r)) return Fail(ERROR_INVALID_PARAMETER);
    UgSurface part;
    if (!part.Make(r.right - r.left, r.bottom - r.top, BMF_32BPP)) return FALSE;
    RECT to{0, 0, r.right - r.left, r.bottom - r.top};
    POINT from{r.left, r.top};
    if (!EngCopyBits(part.so, b->so, nullptr, nullptr, &to, &from)) return FALSE;
    return VxpEngWriteSurfacePng(part.so, nullptr, linux_path.c_str());
  });
}

}  // namespace vxp
