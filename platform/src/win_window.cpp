// Windows as objects: the window table, creation and the destroy order, the tree and Z order,
// styles and longs (subclassing through GWLP_WNDPROC), texts, rectangles, visibility,
// enabling, update regions and DefWindowProcW. Owns WinState; a handle is an opaque number
// never reused, so a stale or forged handle is refused instead of dereferenced.
#include <algorithm>
#include <cstring>

#include "platform/src/win_gdi.h"
#include "platform/src/win_manager.h"
#include "vxp/sync.h"
#include "vxp/system.h"

namespace vxp {

namespace {

// The desktop: a fixed handle that stands for the screen in coordinate calls.
const uintptr_t kDesktop = 0x00010010;

// No table entry is made for the desktop, so functions that accept it compare with this handle
// before they try WinFind.
HWND DesktopHandle() { return reinterpret_cast<HWND>(kDesktop); }

// Sizes as messages carry them (16 bits), and the largest surface a top-level window gets.
constexpr int kMaxExtent = 32767;
constexpr int kMaxSurface = 4096;

// Rectangles that do not meet give a zero size, not a negative one: 0 to 10 with 20 to 30 starts
// at 20, and its right side is pulled from 10 up to 20. Widths computed from the result are
// therefore never below 0.
RECT Inter(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The bounding rectangle of both. An empty one is left out, or its corner would stretch the
// result.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Frame thickness on each side and the caption height, from the styles.
void Frame(DWORD style, DWORD ex, int& side, int& caption) {
  // The first matching border style decides the base thickness and the edge styles add to it:
  // WS_BORDER with WS_EX_STATICEDGE gives 1 + 1 = 2.
  side = 0;
  if (style & WS_THICKFRAME)
    side = kThickFrame;
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    side = kDlgFrame;
  else if (style & WS_BORDER)
    side = 1;
  if (ex & WS_EX_CLIENTEDGE) side += kEdge;
  if (ex & WS_EX_STATICEDGE) side += 1;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be there; a plain border
  // alone must not gain a caption.
  caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

// Returns a copy, and empty text for null, a resource number or a string that NameView refuses, so
// callers need no null test.
std::u16string TextOf(LPCWSTR s) {
  if (!s || IS_INTRESOURCE(s) || s[0] == 0xFFFF) return std::u16string();  // an ordinal title
  std::u16string_view v;
  return NameView(s, v) ? std::u16string(v) : std::u16string();
}

// Lock held: unlinks a window from its parent's child list or the top-level list.
void Unlink(WinState& s, Wnd& w) {
  // The list is chosen by w.parent, so a window must be unlinked before its parent field changes.
  std::vector<HWND>* list = &s.tops;
  if (w.parent)
    if (Wnd* p = WinFind(w.parent)) list = &p->children;
  list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
}

// Lock held. The front of a list is the top of the Z order. The window must not be in the list
// already, or it would stand there twice, so callers that move one call Unlink first.
void Link(WinState& s, Wnd& w, HWND after) {
  std::vector<HWND>* list = &s.tops;
  if (w.parent)
    if (Wnd* p = WinFind(w.parent)) list = &p->children;
  if (after == HWND_BOTTOM) {
    list->push_back(w.handle);
    return;
  }
  // No separate topmost band is kept: these values all put the window at the front.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
    list->insert(list->begin(), w.handle);
    return;
  }
  auto it = std::find(list->begin(), list->end(), after);
  // The window goes directly beneath its named sibling, or to the bottom if that handle is not in
  // the list.
  list->insert(it == list->end() ? list->end() : it + 1, w.handle);
}

// Lock held: the window and its descendants, parents before children.
void Subtree(HWND h, std::vector<HWND>& out) {
  Wnd* w = WinFind(h);
  if (!w) return;
  out.push_back(h);
  for (HWND c : w->children) Subtree(c, out);
}

// WM_DESTROY reaches a parent before its children. The child list is copied and the lock released
// before sending, because the procedure may create or destroy windows; a child that is gone by its
// turn is skipped.
void SendDestroyTree(HWND h) {
  std::vector<HWND> kids;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(h);
    if (!w) return;
    kids = w->children;
  }
  SendMessageW(h, WM_DESTROY, 0, 0);
  for (HWND c : kids) SendDestroyTree(c);
}

void Remove(HWND h);

// The reverse order of SendDestroyTree: children go first, and a window is removed from the table
// only after its own WM_NCDESTROY, so its handle still works inside that message.
void SendNcDestroyTree(HWND h) {
  std::vector<HWND> kids;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(h);
    if (!w) return;
    kids = w->children;
  }
  for (HWND c : kids) SendNcDestroyTree(c);
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  Remove(h);
}

// Forgets a window: its table entry, its timers, its queued messages, focus and capture.
void Remove(HWND h) {
  WinState& s = Ws();
  bool top = false;
  HFONT font = nullptr;
  {
    WinLock g(s.lock);
    Wnd* w = WinFind(h);
    if (!w) return;
    // What is needed after the entry is erased has to be copied now, as erasing it destroys the
    // Wnd.
    top = !w->parent;
    font = w->ownFont;
    Unlink(s, *w);
    for (HWND c : w->children)
      if (Wnd* cw = WinFind(c)) cw->parent = nullptr;  // gone with it; no dangling links
    // Undoes the count that CreateWindowExW added to the class.
    w->cls->windows--;
    // Every thread's queue is searched, so no timer, posted message or focus keeps naming the dead
    // handle.
    for (auto& [tid, q] : s.queues) {
      q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                     [&](const WinTimer& t) { return t.window == h; }),
                      q->timers.end());
      q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                     [&](const MSG& m) { return m.hwnd == h; }),
                      q->posted.end());
      if (q->focus == h) q->focus = nullptr;
      if (q->capture == h) q->capture = nullptr;
      if (q->active == h) q->active = nullptr;
    }
    s.windows.erase(reinterpret_cast<uintptr_t>(h));
  }
  // Only a top-level window gets a surface from ResizeSurface; this call is the counterpart. Both
  // calls here come after the lock is released and use only the copied values.
  if (top) UgdiResizeWindowSurface(h, 0, 0);
  if (font) DeleteObject(font);
}

// Marks the window and its descendants for painting with erase. The handles are collected under
// the lock and looked up again by InvalidateRect, so one destroyed in between merely fails there.
void Repaint(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  std::vector<HWND> all;
  {
    WinLock g(Ws().lock);
    Subtree(h, all);
  }
  for (HWND c : all)
    if (c != h) InvalidateRect(c, nullptr, TRUE);
}

// Does nothing for a child, which is drawn into its top-level window's surface. The lower bound of
// 1 leaves even a window of zero size with a surface.
void ResizeSurface(HWND h) {
  int cx = 0, cy = 0;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(h);
    if (!w || w->parent) return;
    cx = w->rect.right - w->rect.left;
    cy = w->rect.bottom - w->rect.top;
  }
  // A window may be larger than any screen; its surface is not (what lies beyond is clipped).
  UgdiResizeWindowSurface(h, std::clamp(cx, 1, kMaxSurface), std::clamp(cy, 1, kMaxSurface));
}

}  // namespace

WinState& Ws() {
  static WinState* s = new WinState;  // outlives every static destructor that may use a window
  return *s;
}

// Caller holds the lock. The pointer is good only as long as the lock is kept; after a message has
// been sent the window may be gone, so callers look it up again.
Wnd* WinFind(HWND window) {
  auto it = Ws().windows.find(reinterpret_cast<uintptr_t>(window));
  return it == Ws().windows.end() ? nullptr : it->second.get();
}

// Made on first use by a thread. The map holds pointers, so the reference stays good when queues
// are added for other threads. Callers here hold the lock.
WinQueue& WinQueueOf(DWORD thread) {
  auto& q = Ws().queues[thread];
  if (!q) {
    q = std::make_unique<WinQueue>();
    q->thread = thread;
  }
  return *q;
}

WinQueue& WinMyQueue() { return WinQueueOf(GetCurrentThreadId()); }

// The client area in the window's own coordinates: a 100 by 50 window with only WS_BORDER gives 1,
// 1, 99, 49. A window smaller than its frame gets a client area of zero size instead of a negative
// one.
RECT WinClientInWindow(const Wnd& w) {
  int side = 0, caption = 0;
  Frame(w.style, w.exStyle, side, caption);
  LONG cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
  RECT r{side, side + caption, cx - side, cy - side};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A child's rect is relative to its parent's client area and a top-level one is in screen
// coordinates, so this and WinClientOrigin call each other up to the top. With a top-level window
// at 100, 100 and a frame of 1, a child at 10, 10 lies at 111, 111 on the screen.
POINT WinWindowOrigin(const Wnd& w) {
  POINT p{w.rect.left, w.rect.top};
  if (w.parent)
    if (Wnd* parent = WinFind(w.parent)) {
      POINT o = WinClientOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  return p;
}

POINT WinClientOrigin(const Wnd& w) {
  POINT o = WinWindowOrigin(w);
  RECT c = WinClientInWindow(w);
  return POINT{o.x + c.left, o.y + c.top};
}

// A window whose own bit is set still does not count as visible while one of its ancestors is
// hidden.
bool WinVisible(const Wnd& w) {
  for (const Wnd* p = &w; p; p = p->parent ? WinFind(p->parent) : nullptr)
    if (!(p->style & WS_VISIBLE)) return false;
  return true;
}

// Follows parents only, not owners. An unknown window gives null.
HWND WinTopOf(HWND window) {
  Wnd* w = WinFind(window);
  while (w && w->parent) w = WinFind(w->parent);
  return w ? w->handle : nullptr;
}

// Returns the procedure by value, so a caller can run it without holding the lock.
WNDPROC WinProcOf(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w ? w->proc : nullptr;
}

// Only the newest 256 lines are kept while the count goes on: after 300 calls there are 256 lines
// and a count of 300.
void WinRecordCall(const std::u16string& line) {
  WinLock g(Ws().lock);
  auto& r = Ws().recordedCalls;
  r.push_back(line);
  if (r.size() > 256) r.erase(r.begin());
  Ws().recordedCount++;
}

// Tells where a window's drawing goes: the top-level window that owns the surface, the area's
// origin on that surface and the rectangle drawing is limited to. With client false the area is
// the whole window with its frame. Output pointers may be null.
bool WinGetPaintTarget(HWND window, bool client, HWND* top, POINT* origin, RECT* clip) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return false;
  HWND t = WinTopOf(window);
  Wnd* tw = WinFind(t);
  // Surface coordinates start at the top-level window's corner, so its screen position is taken
  // off each origin.
  POINT base{tw->rect.left, tw->rect.top};
  POINT o = client ? WinClientOrigin(*w) : WinWindowOrigin(*w);
  o.x -= base.x;
  o.y -= base.y;
  // The area itself, then every parent's client area.
  RECT area;
  if (client) {
    RECT c = WinClientInWindow(*w);
    area = RECT{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
  } else {
    area = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left),
                o.y + (w->rect.bottom - w->rect.top)};
  }
  // A child reaching past its parent is cut at each level up. Siblings lying on top do not narrow
  // the clip.
  for (Wnd* p = w->parent ? WinFind(w->parent) : nullptr; p;
       p = p->parent ? WinFind(p->parent) : nullptr) {
    POINT po = WinClientOrigin(*p);
    RECT pc = WinClientInWindow(*p);
    RECT pr{po.x - base.x, po.y - base.y, po.x - base.x + (pc.right - pc.left),
            po.y - base.y + (pc.bottom - pc.top)};
    area = Inter(area, pr);
  }
  if (top) *top = t;
  if (origin) *origin = o;
  if (clip) *clip = area;
  return true;
}

}  // namespace vxp

using namespace vxp;

// ---- Creation and destruction ----

VXP_API HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                             DWORD style, int x, int y, int width, int height, HWND parent,
                             HMENU menu, HINSTANCE instance, LPVOID param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    // The shared pointer is also stored in the window, which keeps the class alive as long as the
    // window needs it.
    std::shared_ptr<WinClass> cls = WinFindClass(class_name);
    if (!cls) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    // A message-only window is kept as an ordinary top-level one.
    if (parent == HWND_MESSAGE) parent = nullptr;
    WinState& s = Ws();
    HWND handle = nullptr;
    CREATESTRUCTW cs{};
    std::u16string name = TextOf(window_name);
    {
      WinLock g(s.lock);
      if (parent == DesktopHandle()) parent = nullptr;
      // Tested after the desktop has been turned into no parent, so a child of the desktop is
      // refused as well.
      if ((style & WS_CHILD) && !parent) return SetLastError(ERROR_TLW_WITH_WSCHILD), nullptr;
      if (parent && !WinFind(parent)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
      auto w = std::make_unique<Wnd>();
      w->cls = cls;
      w->style = style & ~WS_VISIBLE;  // shown at the end, as the system does
      w->exStyle = ex_style;
      // The menu argument is the control id for a child and a menu handle otherwise. For a window
      // that is not a child, parent names an owner, and the owner stored is the top-level window
      // above it.
      if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
      } else {
        w->owner = parent ? WinTopOf(parent) : nullptr;
        w->menu = menu;
        if ((style & WS_CAPTION) == WS_CAPTION || !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS;
      }
      // CW_USEDEFAULT is the lowest int, so it has to be replaced before x + width is computed. A
      // default x keeps a given y, while a default width sets the height too.
      if (x == CW_USEDEFAULT) x = 0, y = y == CW_USEDEFAULT ? 0 : y;
      if (width == CW_USEDEFAULT) width = 400, height = 300;
      width = std::clamp(width, 0, kMaxExtent);
      height = std::clamp(height, 0, kMaxExtent);
      w->rect = RECT{x, y, x + width, y + height};
      // Copied from the class, so replacing one window's procedure later leaves other windows
      // alone.
      w->proc = cls->proc;
      w->instance = instance;
      w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
      w->thread = GetCurrentThreadId();
      w->text = name;
      handle = reinterpret_cast<HWND>(s.next);
      s.next += 4;
      w->handle = handle;
      cls->windows++;
      // Moving the pointer into the table leaves w empty, but the object itself stays where it is,
      // so this reference can still be linked.
      Wnd& ref = *w;
      s.windows.emplace(reinterpret_cast<uintptr_t>(handle), std::move(w));
      // A new child goes beneath its siblings, a new top-level window above the others.
      Link(s, ref, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
      // The structure gets the adjusted position and size, but the caller's style, still with
      // WS_VISIBLE, and the caller's own name pointers.
      cs.lpCreateParams = param;
      cs.hInstance = instance;
      cs.hMenu = menu;
      cs.hwndParent = parent;
      cs.cx = width;
      cs.cy = height;
      cs.x = x;
      cs.y = y;
      cs.style = static_cast<LONG>(style);
      cs.lpszName = window_name;
      cs.lpszClass = class_name;
      cs.dwExStyle = ex_style;
    }
    // The surface has to exist before the first message, since the window's procedure may draw at
    // once.
    if (!(style & WS_CHILD)) ResizeSurface(handle);
    auto fail = [&]() -> HWND {
      // The procedure may already have destroyed the window. The error is set after the clean-up,
      // so that nothing done there replaces it.
      if (IsWindow(handle)) DestroyWindow(handle);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    };
    // Sent ahead of WM_NCCREATE, as Windows does, so a procedure can get this message before it
    // has set up its data.
    if (!(style & WS_CHILD)) {
      MINMAXINFO mm{};
      mm.ptMaxSize = POINT{UgdiScreenWidth(), UgdiScreenHeight()};
      mm.ptMaxTrackSize = mm.ptMaxSize;
      SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    }
    // A zero answer refuses the window. DefWindowProcW answers TRUE and stores the title.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
    {
      WinLock g(s.lock);
      // Looked up again because the procedure has just run and may have destroyed the window.
      if (Wnd* w = WinFind(handle)) w->created = true;
    }
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
    // The procedure can destroy the window inside WM_CREATE and still return 0, so the answer
    // alone does not show that it exists.
    if (!IsWindow(handle)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    RECT client{};
    GetClientRect(handle, &client);
    // Width in the low word, height in the high word: a 320 by 200 client area gives 0x00C80140.
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>(
        (static_cast<DWORD>(client.bottom) << 16) | static_cast<WORD>(client.right)));
    POINT org{0, 0};
    {
      WinLock g(s.lock);
      if (Wnd* w = WinFind(handle)) {
        RECT c = WinClientInWindow(*w);
        // The client area's corner in the coordinates of rect: the parent's client area for a
        // child, the screen for a top-level window.
        org = POINT{w->rect.left + c.left, w->rect.top + c.top};
      }
    }
    SendMessageW(handle, WM_MOVE, 0, static_cast<LPARAM>(
        (static_cast<DWORD>(static_cast<WORD>(org.y)) << 16) | static_cast<WORD>(org.x)));
    // The parent gets the child's id in the high word and the event in the low word, with the
    // handle in lparam.
    if ((style & WS_CHILD) && !(ex_style & WS_EX_NOPARENTNOTIFY))
      SendMessageW(parent, WM_PARENTNOTIFY,
                   (static_cast<WPARAM>(static_cast<WORD>(reinterpret_cast<uintptr_t>(menu)))
                    << 16) | WM_CREATE,
                   reinterpret_cast<LPARAM>(handle));
    // Shown last, when the creation messages are done. Any of them may have destroyed the window,
    // hence the tests here and on return.
    if ((style & WS_VISIBLE) && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
  });
}

// The order is fixed: owned windows first, then hiding, then the notice to the parent, then
// WM_DESTROY down the tree, and last WM_NCDESTROY with the removal. Hiding and notifying need the
// handle, so they come before the removal.
VXP_API BOOL DestroyWindow(HWND window) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WinState& s = Ws();
    std::vector<HWND> owned;
    HWND parent = nullptr;
    LONG_PTR id = 0;
    bool notify = false;
    {
      WinLock g(s.lock);
      Wnd* w = WinFind(window);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      // Only the thread that created a window may destroy it, so the messages run on the window's
      // own thread.
      if (w->thread != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
      // A procedure may call DestroyWindow again from one of the messages sent below. The mark
      // makes that inner call succeed without starting a second round.
      if (w->destroying) return TRUE;
      w->destroying = true;
      parent = w->parent;
      id = w->id;
      notify = parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY);
      // Collected before any of them is destroyed, because that changes the list being walked.
      for (HWND t : s.tops)
        if (Wnd* o = WinFind(t))
          if (o->owner == window) owned.push_back(t);
    }
    for (HWND o : owned) DestroyWindow(o);
    // Hidden first, so the parent repaints where it was.
    {
      WinLock g(s.lock);
      if (Wnd* w = WinFind(window)) w->style &= ~WS_VISIBLE;
      // The focus or capture inside the doomed tree goes away with it.
      std::vector<HWND> all;
      Subtree(window, all);
      // The fields are cleared directly, so no focus or capture message is sent to the doomed
      // windows.
      WinQueue& q = WinMyQueue();
      if (std::find(all.begin(), all.end(), q.capture) != all.end()) q.capture = nullptr;
      if (std::find(all.begin(), all.end(), q.focus) != all.end()) q.focus = nullptr;
      if (std::find(all.begin(), all.end(), q.active) != all.end()) q.active = nullptr;
    }
    if (parent) {
      if (notify)
        SendMessageW(parent, WM_PARENTNOTIFY,
                     (static_cast<WPARAM>(static_cast<WORD>(id)) << 16) | WM_DESTROY,
                     reinterpret_cast<LPARAM>(window));
      // The window is already hidden, so the parent can repaint the place it covered.
      InvalidateRect(parent, nullptr, TRUE);
    }
    // Two passes, so a procedure handling WM_DESTROY can still reach its children; handles start
    // to disappear only in the second.
    SendDestroyTree(window);
    SendNcDestroyTree(window);
    return TRUE;
  });
}

// The desktop counts as a window. The lock is released on return, so a window of another thread
// may be gone right after a TRUE.
VXP_API BOOL IsWindow(HWND window) {
  if (reinterpret_cast<uintptr_t>(window) == kDesktop) return TRUE;
  WinLock g(Ws().lock);
  return WinFind(window) ? TRUE : FALSE;
}

// ---- The tree ----

VXP_API BOOL IsChild(HWND parent, HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  // Starts with the parent, so a window is not its own child; callers that want to include it
  // compare the handles themselves. Any depth of descent counts.
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = WinFind(w->parent);
  }
  return FALSE;
}

VXP_API HWND GetParent(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  // A child gives its parent and a popup its owner. A plain overlapped window gives null even if
  // it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

VXP_API HWND SetParent(HWND window, HWND new_parent) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (new_parent == DesktopHandle()) new_parent = nullptr;
  // Placing a window under itself or a descendant would close a circle, and the walks up through
  // parent would never end.
  if (new_parent && (!WinFind(new_parent) || new_parent == window || IsChild(window, new_parent)))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // A former top-level window reports the desktop as its old parent, so null is left to mean
  // failure.
  HWND old = w->parent ? w->parent : DesktopHandle();
  bool was_top = !w->parent;
  // Unlink picks the list by the old parent and Link by the new one, so the field has to change
  // between the two calls.
  Unlink(Ws(), *w);
  w->parent = new_parent;
  if (new_parent) w->style |= WS_CHILD;
  Link(Ws(), *w, HWND_TOP);
  // From here on w must not be used, as another thread could remove the window.
  g.unlock();
  // True only when the window changes between top-level and child. A new child gives up its
  // surface and a new top-level window gets one; a move from one parent to another needs neither.
  if (was_top != !new_parent) {
    if (new_parent)
      UgdiResizeWindowSurface(window, 0, 0);
    else
      ResizeSurface(window);
  }
  return old;
}

VXP_API HWND GetWindow(HWND window, UINT relation) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (relation == GW_ENABLEDPOPUP) return nullptr;
  // Siblings are the parent's children, or the top-level windows when there is no parent. The
  // front is the topmost, so the next window is the one below.
  std::vector<HWND>* list = &Ws().tops;
  if (w->parent)
    if (Wnd* p = WinFind(w->parent)) list = &p->children;
  auto it = std::find(list->begin(), list->end(), window);
  switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->begin() || it == list->end()) ? nullptr : *(it - 1);
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
}

// Null or the desktop asks for the topmost top-level window, anything else for the topmost child.
// An empty list gives null with no error set.
VXP_API HWND GetTopWindow(HWND window) {
  WinLock g(Ws().lock);
  if (!window || window == DesktopHandle()) return Ws().tops.empty() ? nullptr : Ws().tops.front();
  Wnd* w = WinFind(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return w->children.empty() ? nullptr : w->children.front();
}

VXP_API HWND GetDesktopWindow() { return DesktopHandle(); }

VXP_API HWND GetAncestor(HWND window, UINT flags) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent : DesktopHandle();
  HWND root = WinTopOf(window);
  if (flags == GA_ROOT) return root;
  // Past GA_ROOT the walk goes on through the owners. If an owner's handle is no longer found, the
  // plain root is returned.
  Wnd* r = WinFind(root);
  while (r && r->owner) r = WinFind(r->owner);
  return r ? r->handle : root;
}

// Works on a copy of the list taken under the lock, since proc may create or destroy windows;
// handles that die meanwhile are skipped. Descendants at any depth are visited, parents first, and
// the result is TRUE even if proc stops early.
VXP_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    WinLock g(Ws().lock);
    if (!parent || parent == DesktopHandle()) {
      for (HWND t : Ws().tops) Subtree(t, all);
    } else {
      Subtree(parent, all);
      // Subtree puts the window itself first, and only its descendants are wanted.
      if (!all.empty()) all.erase(all.begin());
    }
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lparam)) break;
  return TRUE;
}

// Top-level windows of one thread only, topmost first. Unlike EnumChildWindows, it returns FALSE
// when proc stops the walk.
VXP_API BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  {
    WinLock g(Ws().lock);
    for (HWND t : Ws().tops)
      if (Wnd* w = WinFind(t))
        if (w->thread == thread_id) tops.push_back(t);
  }
  for (HWND h : tops)
    if (IsWindow(h) && !proc(h, lparam)) return FALSE;
  return TRUE;
}

// All windows in the table belong to this process; a result of 0 means an unknown handle.
VXP_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread;
}

VXP_API HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    // A class given by its atom number has no text, so its field in the record stays empty.
    std::u16string cn = IS_INTRESOURCE(class_name) ? std::u16string() : TextOf(class_name);
    std::u16string wn = TextOf(window_name);
    // Recorded before the search, so a lookup that finds nothing shows up as well.
    WinRecordCall(u"FindWindowW\t" + cn + u"\t" + wn);
    WinLock g(Ws().lock);
    for (HWND t : Ws().tops) {
      Wnd* w = WinFind(t);
      if (!w) continue;
      // An atom is compared by number, a name without regard to case; a null class matches any
      // window. The top of the Z order is searched first, so the topmost match wins.
      if (class_name && !(IS_INTRESOURCE(class_name)
                              ? w->cls->atom == static_cast<ATOM>(
                                                    reinterpret_cast<uintptr_t>(class_name))
                              : WEqualNoCase(w->cls->name, cn)))
        continue;
      // Compares the stored text and sends no WM_GETTEXT, so no procedure runs while the lock is
      // held.
      if (window_name && !WEqualNoCase(w->text, wn)) continue;
      return t;
    }
    return nullptr;
  });
}

// ---- Longs ----

VXP_API LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // An index from 0 up is a byte offset into the class's extra bytes, and the whole value must
  // fit: with 12 bytes and an 8-byte value, 4 is the last valid index. Negative indices name the
  // fixed fields.
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
      return Fail(ERROR_INVALID_INDEX);
    LONG_PTR v = 0;
    // An offset need not be aligned for this type, hence memcpy.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Going through LONG extends the sign, so a style with WS_POPUP, the top bit, comes back
    // negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return Fail(ERROR_INVALID_INDEX);
  }
}

VXP_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return Guarded<LONG_PTR>(0, [&]() -> LONG_PTR {
    // Styles are changed between two messages, which are sent without the lock because they run
    // the window's procedure; the window is therefore looked up again before the write.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
      STYLESTRUCT ss{};
      {
        WinLock g(Ws().lock);
        Wnd* w = WinFind(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
      }
      ss.styleNew = static_cast<DWORD>(value);
      // The procedure gets a pointer to ss and may alter styleNew; what it leaves there is what
      // gets stored.
      SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&ss));
      {
        WinLock g(Ws().lock);
        Wnd* w = WinFind(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
      }
      SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&ss));
      // Zero can be a real old value, so a caller tells failure by the last error. It is cleared
      // after the messages, which may have set it.
      SetLastError(0);
      return static_cast<LONG>(ss.styleOld);
    }
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    LONG_PTR old = 0;
    // Cleared first, so that an old value of 0 can be told from a failure, where Fail sets an
    // error.
    SetLastError(0);
    if (index >= 0) {
      if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return Fail(ERROR_INVALID_INDEX);
      std::memcpy(&old, w->extra.data() + index, sizeof old);
      std::memcpy(w->extra.data() + index, &value, sizeof value);
      return old;
    }
    switch (index) {
      case GWLP_WNDPROC:
        // A null procedure is refused, so the window keeps one that can be called. The old one is
        // returned for a subclass to pass messages on through CallWindowProcW.
        if (!value) return Fail(ERROR_INVALID_PARAMETER);
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_HWNDPARENT: {
        HWND nv = reinterpret_cast<HWND>(value);
        if (w->parent) return Fail(ERROR_INVALID_PARAMETER);  // SetParent's job
        if (nv && !WinFind(nv)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // The owner is stored as a top-level window, as at creation; DestroyWindow relies on this
        // when it compares owners with the window being destroyed.
        w->owner = nv ? WinTopOf(nv) : nullptr;
        return old;
      }
      case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      default: return Fail(ERROR_INVALID_INDEX);
    }
  });
}

VXP_API LONG GetWindowLongW(HWND window, int index) {
  // Extra bytes are read as 4 bytes here, so the last valid index differs from the Ptr form: with
  // 12 bytes it is 8.
  if (index >= 0) {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return Fail(ERROR_INVALID_INDEX);
    LONG v = 0;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  // Keeps the low 32 bits, which is enough for styles but cuts a 64-bit pointer.
  return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

VXP_API LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (index >= 0) {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return Fail(ERROR_INVALID_INDEX);
    LONG old = 0;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT ||
      index == GWLP_USERDATA)
    return Fail(ERROR_INVALID_INDEX);  // a pointer cut to 32 bits: use the Ptr form
  // What gets here is the two styles, the id, and indices that the Ptr form refuses.
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// Reads extra bytes only; a negative index names nothing here and is refused.
VXP_API WORD GetWindowWord(HWND window, int index) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return static_cast<WORD>(Fail(ERROR_INVALID_WINDOW_HANDLE));
  if (index < 0 || static_cast<size_t>(index) + sizeof(WORD) > w->extra.size())
    return static_cast<WORD>(Fail(ERROR_INVALID_INDEX));
  WORD v = 0;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

VXP_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) {
  if (!proc) return 0;
  // An exception thrown by the procedure ends here as a 0 result, so it does not travel on into
  // the caller.
  try {
    return proc(window, message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

// ---- Texts ----

VXP_API BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // The text goes through a message, so a window whose procedure keeps its own text gets to see
  // it; DefWindowProcW is what stores it in the table.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

VXP_API int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Ended first, so the caller has a valid empty string even if the handle is bad or the procedure
  // writes nothing.
  buffer[0] = 0;
  if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

VXP_API int GetWindowTextLengthW(HWND window) {
  if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Showing, enabling, placing ----

VXP_API BOOL ShowWindow(HWND window, int command) {
  // Every command except SW_HIDE counts as showing. The result is whether the window was visible
  // before, not whether the call worked.
  bool was = false, show = command != SW_HIDE, top = false;
  HWND parent = nullptr;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    was = (w->style & WS_VISIBLE) != 0;
    top = !w->parent;
    parent = w->parent;
  }
  // A window already in the wanted state gets no message and no repaint, though it can still be
  // activated below.
  if (was != show) {
    // Sent before the style bit changes, so the procedure still sees the old state. It may destroy
    // the window, hence the second lookup.
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
      WinLock g(Ws().lock);
      Wnd* w = WinFind(window);
      if (!w) return was ? TRUE : FALSE;
      if (show)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
    }
    // Showing repaints the window with its descendants. Hiding a child leaves a gap that its
    // parent has to paint; a top-level window has no parent to ask.
    if (show)
      Repaint(window);
    else if (parent)
      InvalidateRect(parent, nullptr, TRUE);
  }
  // These three commands show a window without taking the activation from another one.
  if (top && show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
      command != SW_SHOWMINNOACTIVE)
    SetActiveWindow(window);
  // The hidden window just stops being active; no other window is chosen in its place.
  if (top && !show && GetActiveWindow() == window) {
    WinLock g(Ws().lock);
    WinMyQueue().active = nullptr;
  }
  return was ? TRUE : FALSE;
}

VXP_API BOOL IsWindowVisible(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w && WinVisible(*w) ? TRUE : FALSE;
}

VXP_API BOOL IsIconic(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

VXP_API BOOL IsZoomed(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// The result tells whether the window was disabled before, so enabling an enabled window returns
// FALSE without that being a failure.
VXP_API BOOL EnableWindow(HWND window, BOOL enable) {
  bool was_disabled = false;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    was_disabled = (w->style & WS_DISABLED) != 0;
  }
  // Already in the wanted state: no message and no repaint.
  if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
  if (!enable) {
    // The focus leaves a window being disabled.
    HWND focus = GetFocus();
    // Done before the style changes and without the lock, since SetFocus may run window
    // procedures.
    if (focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
  }
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return was_disabled ? TRUE : FALSE;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(window, nullptr, TRUE);
  return was_disabled ? TRUE : FALSE;
}

VXP_API BOOL IsWindowEnabled(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Works in stages: fill in a WINDOWPOS, let the procedure alter it, store the rectangle and Z
// order under the lock, then fix the surface, visibility and painting, and report last with
// WM_WINDOWPOSCHANGED.
VXP_API BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height,
                          UINT flags) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WINDOWPOS pos{};
    RECT before{};
    {
      WinLock g(Ws().lock);
      Wnd* w = WinFind(window);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      before = w->rect;
    }
    pos.hwnd = window;
    pos.hwndInsertAfter = insert_after;
    // Under SWP_NOMOVE and SWP_NOSIZE the caller's numbers mean nothing, so the current ones are
    // put in; the procedure then sees real values and the code below needs no special case.
    pos.x = (flags & SWP_NOMOVE) ? before.left : x;
    pos.y = (flags & SWP_NOMOVE) ? before.top : y;
    pos.cx = (flags & SWP_NOSIZE) ? before.right - before.left : std::clamp(width, 0, kMaxExtent);
    pos.cy = (flags & SWP_NOSIZE) ? before.bottom - before.top : std::clamp(height, 0, kMaxExtent);
    pos.flags = flags;
    // The procedure may write other values into pos, so from here on pos counts and not the
    // arguments, and the size is clamped again.
    if (!(flags & SWP_NOSENDCHANGING))
      SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool moved = false, sized = false, top = false;
    HWND parent = nullptr;
    {
      WinLock g(Ws().lock);
      Wnd* w = WinFind(window);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      RECT r{pos.x, pos.y, pos.x + std::clamp(pos.cx, 0, kMaxExtent),
             pos.y + std::clamp(pos.cy, 0, kMaxExtent)};
      // Compared with the rectangle from the start, so a call that asks for the present place
      // counts as no change.
      moved = r.left != before.left || r.top != before.top;
      sized = (r.right - r.left) != (before.right - before.left) ||
              (r.bottom - r.top) != (before.bottom - before.top);
      w->rect = r;
      top = !w->parent;
      parent = w->parent;
      // A window cannot be placed after itself: once unlinked it would not be found and would drop
      // to the bottom.
      if (!(pos.flags & SWP_NOZORDER) && pos.hwndInsertAfter != window) {
        Unlink(Ws(), *w);
        Link(Ws(), *w, pos.hwndInsertAfter);
      }
    }
    // The surface must have its new size before the window is shown or painted into it.
    if (top && sized) ResizeSurface(window);
    if (pos.flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
    if (pos.flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    if ((moved || sized) && !(pos.flags & SWP_NOREDRAW)) {
      // The parent has to repaint what the window uncovered by moving or shrinking.
      if (parent) InvalidateRect(parent, nullptr, TRUE);
      Repaint(window);
    }
    // The flags now say what really changed. DefWindowProcW reads them to decide on WM_SIZE and
    // WM_MOVE, so a pure move does not produce a WM_SIZE.
    pos.flags |= (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
  });
}

VXP_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

VXP_API BOOL BringWindowToTop(HWND window) {
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// In screen coordinates for children too, although a child's stored rect is relative to its
// parent.
VXP_API BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  if (reinterpret_cast<uintptr_t>(window) == kDesktop) {
    *rect = RECT{0, 0, UgdiScreenWidth(), UgdiScreenHeight()};
    return TRUE;
  }
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  POINT o = WinWindowOrigin(*w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

// Left and top are always 0, so right and bottom are the width and height.
VXP_API BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  if (reinterpret_cast<uintptr_t>(window) == kDesktop) {
    *rect = RECT{0, 0, UgdiScreenWidth(), UgdiScreenHeight()};
    return TRUE;
  }
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  RECT c = WinClientInWindow(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

// The inverse of WinClientInWindow, built on the same Frame: WS_BORDER turns 0, 0, 100, 50 into
// -1, -1, 101, 51. The menu argument adds no height, as Frame counts no menu bar either.
VXP_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  int side = 0, caption = 0;
  Frame(style, ex_style, side, caption);
  rect->left -= side;
  rect->right += side;
  rect->top -= side + caption;
  rect->bottom += side;
  return TRUE;
}

VXP_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  WinLock g(Ws().lock);
  // A null or desktop handle stands for the screen, whose origin is 0, 0.
  POINT a{0, 0}, b{0, 0};
  if (from && reinterpret_cast<uintptr_t>(from) != kDesktop) {
    Wnd* w = WinFind(from);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    a = WinClientOrigin(*w);
  }
  if (to && reinterpret_cast<uintptr_t>(to) != kDesktop) {
    Wnd* w = WinFind(to);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    b = WinClientOrigin(*w);
  }
  // Taking both client origins on the screen reduces the mapping to a single shift for all the
  // points.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  if (points)
    for (UINT i = 0; i < count; ++i) {
      points[i].x += dx;
      points[i].y += dy;
    }
  // A shift of 0 is a normal result, so the cleared error is what sets it apart from a failure.
  SetLastError(0);
  // The low word holds the horizontal shift and the high word the vertical one: 5 and -1 give
  // 0xFFFF0005.
  return static_cast<int>((static_cast<DWORD>(static_cast<WORD>(dy)) << 16) | static_cast<WORD>(dx));
}

// The desktop passes IsWindow and maps with a shift of 0, so its point stays as it is.
VXP_API BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point || !IsWindow(window)) return FALSE;
  MapWindowPoints(window, nullptr, point, 1);
  return TRUE;
}

VXP_API BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point || !IsWindow(window)) return FALSE;
  MapWindowPoints(nullptr, window, point, 1);
  return TRUE;
}

namespace {

// Right and bottom are outside, so a point on the line between two neighbours belongs to one of
// them only.
bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT ScreenRect(const Wnd& w) {
  POINT o = WinWindowOrigin(w);
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// Lock held: the deepest visible child of h under a screen point (h itself when none),
// passing over the windows in skip (they answered HTTRANSPARENT: the ones beneath get it).
HWND Deepest(HWND h, POINT p, bool skip_disabled, const std::vector<HWND>& skip) {
  Wnd* w = WinFind(h);
  if (!w) return nullptr;
  POINT co = WinClientOrigin(*w);
  RECT c = WinClientInWindow(*w);
  RECT client{co.x, co.y, co.x + (c.right - c.left), co.y + (c.bottom - c.top)};
  // A point on the frame belongs to this window, since children lie only inside the client area.
  if (!Contains(client, p)) return h;
  // The front of the list is the top of the Z order, so the first child that fits is the one seen
  // there. Hidden, disabled or skipped children let the point through to a lower sibling.
  for (HWND k : w->children) {
    Wnd* kw = WinFind(k);
    if (!kw || !(kw->style & WS_VISIBLE) || !Contains(ScreenRect(*kw), p)) continue;
    if (skip_disabled && (kw->style & WS_DISABLED)) continue;
    if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
    return Deepest(k, p, skip_disabled, skip);
  }
  return h;
}

}  // namespace

namespace vxp {
// Searches the top-level windows from the top down, then descends into the first that fits. A
// disabled top-level window can still be returned, because skip_disabled is applied to children
// only. Null means no window is there.
HWND WinHitWindow(POINT p, bool skip_disabled, const std::vector<HWND>& skip) {
  WinLock g(Ws().lock);
  for (HWND t : Ws().tops) {
    Wnd* w = WinFind(t);
    if (!w || !(w->style & WS_VISIBLE) || !Contains(ScreenRect(*w), p)) continue;
    if (std::find(skip.begin(), skip.end(), t) != skip.end()) continue;
    return Deepest(t, p, skip_disabled, skip);
  }
  return nullptr;
}
}  // namespace vxp

VXP_API HWND WindowFromPoint(POINT point) { return WinHitWindow(point, true, {}); }

// The point is in the parent's client coordinates. Only direct children are tried, hidden and
// disabled ones included. Without a match the parent itself is returned, and null for a point
// outside its client area.
VXP_API HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(parent);
  if (!w) return nullptr;
  POINT co = WinClientOrigin(*w);
  POINT p{point.x + co.x, point.y + co.y};
  RECT c = WinClientInWindow(*w);
  if (!Contains(RECT{co.x, co.y, co.x + c.right - c.left, co.y + c.bottom - c.top}, p))
    return nullptr;
  for (HWND k : w->children) {
    Wnd* kw = WinFind(k);
    if (kw && Contains(ScreenRect(*kw), p)) return k;
  }
  return parent;
}

// ---- Update regions and painting ----

VXP_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WinLock g(Ws().lock);
  // No window means every one in the table, each with its whole client area.
  if (!window) {
    for (auto& [k, w] : Ws().windows) {
      RECT c = WinClientInWindow(*w);
      w->update = RECT{0, 0, c.right - c.left, c.bottom - c.top};
      w->invalid = true;
      w->erase = w->erase || erase;
    }
    Ws().wake.notify_all();
    return TRUE;
  }
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  RECT c = WinClientInWindow(*w);
  RECT whole{0, 0, c.right - c.left, c.bottom - c.top};
  RECT r = rect ? Inter(*rect, whole) : whole;
  // A given rectangle wholly outside the client area changes nothing. Without a rectangle the
  // window is marked even if its client area is empty.
  if (Empty(r) && rect) return TRUE;
  // Only one bounding rectangle is kept: 0, 0, 10, 10 joined with 50, 50, 60, 60 gives 0, 0, 60,
  // 60. The old rectangle counts only while invalid is set, since validating leaves its numbers
  // behind.
  w->update = w->invalid ? Union(w->update, r) : r;
  w->invalid = true;
  // Once asked for, the erase stays pending until the window is painted or validated, even if
  // later calls do not ask for it.
  w->erase = w->erase || erase;
  Ws().wake.notify_all();
  return TRUE;
}

// The region is not examined; the whole client area is marked instead, which covers at least as
// much.
VXP_API BOOL InvalidateRgn(HWND window, HRGN, BOOL erase) {
  return InvalidateRect(window, nullptr, erase);
}

VXP_API BOOL ValidateRect(HWND window, const RECT* rect) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!rect) {
    w->invalid = false;
    w->erase = false;
    return TRUE;
  }
  // A bounding rectangle: validated only when the rectangle covers it.
  RECT i = Inter(*rect, w->update);
  // An update area of 0, 0, 10, 10 stays whole if only its upper half is validated, so at worst
  // too much is painted again.
  if (i.left == w->update.left && i.top == w->update.top && i.right == w->update.right &&
      i.bottom == w->update.bottom) {
    w->invalid = false;
    w->erase = false;
  }
  return TRUE;
}

// Only reports; the area stays invalid. The erase argument has no effect.
VXP_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (rect) *rect = w->invalid ? w->update : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

VXP_API BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  if (!window) return FALSE;
  std::vector<HWND> all;
  {
    WinLock g(Ws().lock);
    if (!WinFind(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (flags & RDW_ALLCHILDREN)
      Subtree(window, all);
    else
      all.push_back(window);
  }
  // A region is not examined and stands for the whole client area.
  const RECT* r = region ? nullptr : rect;
  for (HWND h : all) {
    // The rectangle is in this window's coordinates and would be wrong for its descendants, so
    // they are redrawn whole.
    const RECT* rr = h == window ? r : nullptr;
    if (flags & RDW_INVALIDATE) InvalidateRect(h, rr, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(h, rr);
  }
  // Painting starts only after the whole list has been marked. Subtree lists parents first, so
  // children are painted over them.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    for (HWND h : all) UpdateWindow(h);
  return TRUE;
}

VXP_API BOOL UpdateWindow(HWND window) {
  bool invalid = false;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // A hidden window, or one with a hidden ancestor, is not painted now but stays invalid.
    invalid = w->invalid && WinVisible(*w);
  }
  // Sent directly to the procedure, without the lock, so the painting is done when this call
  // returns.
  if (invalid) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

VXP_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  std::memset(paint, 0, sizeof *paint);
  bool erase = false;
  {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    RECT c = WinClientInWindow(*w);
    // Called outside a paint request, it offers the whole client area.
    paint->rcPaint = w->invalid ? w->update : RECT{0, 0, c.right - c.left, c.bottom - c.top};
    erase = w->invalid && w->erase;
    // Cleared before the painting starts, so an InvalidateRect made while painting is kept and
    // leads to another WM_PAINT.
    w->invalid = false;
    w->erase = false;
  }
  HDC dc = UgdiCreateWindowDC(window, true);
  paint->hdc = dc;
  paint->fErase = FALSE;
  // A nonzero answer means the background is done. Zero leaves fErase TRUE, which tells the
  // painter to fill it itself.
  if (erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)
                                 ? FALSE
                                 : TRUE;
  return dc;
}

// Matches BeginPaint by deleting the DC it made. The window was already validated there, so
// nothing is left to do with it.
VXP_API BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) DeleteDC(paint->hdc);
  return TRUE;
}

VXP_API HDC GetDC(HWND window) {
  if (!window || reinterpret_cast<uintptr_t>(window) == kDesktop)
    return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return UgdiCreateWindowDC(window, true);
}

VXP_API HDC GetWindowDC(HWND window) {
  if (!window || reinterpret_cast<uintptr_t>(window) == kDesktop) return GetDC(nullptr);
  if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return UgdiCreateWindowDC(window, false);
}

// GetDC and GetWindowDC create a new DC per call, so releasing one means deleting it.
VXP_API int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  DeleteDC(dc);
  return 1;
}

// Accepted without effect; updates go on as before.
VXP_API BOOL LockWindowUpdate(HWND) { return TRUE; }

// ---- The default window procedure ----

VXP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // An exception ends here as a 0 result instead of leaving through the window procedure.
  try {
    switch (message) {
      case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        if (cs) {
          std::u16string t = TextOf(cs->lpszName);
          WinLock g(Ws().lock);
          if (Wnd* w = WinFind(window)) w->text = t;
        }
        // CreateWindowExW gives the window up when this answer is 0.
        return TRUE;
      }
      case WM_SETTEXT: {
        std::u16string t = TextOf(reinterpret_cast<LPCWSTR>(lparam));
        bool top = false;
        {
          WinLock g(Ws().lock);
          Wnd* w = WinFind(window);
          if (!w) return FALSE;
          w->text = t;
          top = !w->parent;
        }
        if (top) InvalidateRect(window, nullptr, FALSE);
        return TRUE;
      }
      case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPWSTR>(lparam);
        // A size of 0 has to leave here, since wparam - 1 below would wrap round to a huge count.
        if (!buf || wparam == 0) return 0;
        WinLock g(Ws().lock);
        Wnd* w = WinFind(window);
        if (!w) return 0;
        // The size counts the terminator: 4 with the text "Hello" copies "Hel" and returns 3.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wparam - 1));
        w->text.copy(buf, n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
      }
      case WM_GETTEXTLENGTH: {
        WinLock g(Ws().lock);
        Wnd* w = WinFind(window);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
      }
      // The empty pair still matters: BeginPaint clears the update state and has the background
      // erased. Without it the window would stay invalid.
      case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
      }
      case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        {
          WinLock g(Ws().lock);
          Wnd* w = WinFind(window);
          if (!w) return 0;
          brush = w->cls->background;
        }
        // A class without a background brush reports the erase as not done, which reaches the
        // painter through fErase.
        if (!brush) return 0;
        // A system colour index + 1 stands for that colour's brush, as on Windows.
        uintptr_t v = reinterpret_cast<uintptr_t>(brush);
        // Value 6 stands for index 5, COLOR_WINDOW. Zero was sorted out above, so v - 1 does not
        // wrap.
        if (v <= 31) brush = GetSysColorBrush(static_cast<int>(v - 1));
        RECT r;
        GetClientRect(window, &r);
        if (wparam) FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
        return 1;
      }
      // A program that wants to ask before closing has to handle WM_CLOSE itself; passing it on
      // here destroys the window.
      case WM_CLOSE: DestroyWindow(window); return 0;
      case WM_SYSCOMMAND:
        // The low four bits are reserved for the system, so they are masked off: 0xF063 still
        // counts as SC_CLOSE, 0xF060.
        if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      case WM_NCHITTEST: {
        // The coordinates are signed 16-bit values, so 0xFFFF means -1, a point just left of or
        // above the screen.
        POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        WinLock g(Ws().lock);
        Wnd* w = WinFind(window);
        if (!w) return HTNOWHERE;
        POINT o = WinWindowOrigin(*w);
        RECT c = WinClientInWindow(*w);
        LONG x = p.x - o.x, y = p.y - o.y;
        if (x < 0 || y < 0 || x >= w->rect.right - w->rect.left || y >= w->rect.bottom - w->rect.top)
          return HTNOWHERE;
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
        int side = 0, caption = 0;
        Frame(w->style, w->exStyle, side, caption);
        // The caption lies directly below the top border. What is neither client area nor caption
        // is frame.
        if (caption && y >= side && y < side + caption) return HTCAPTION;
        return HTBORDER;
      }
      case WM_MOUSEACTIVATE: return MA_ACTIVATE;
      case WM_ACTIVATE:
        // An activated top-level window takes the focus unless one of its windows has it.
        if (LOWORD(wparam) != WA_INACTIVE && !GetParent(window)) {
          HWND focus = GetFocus();
          if (focus != window && !IsChild(window, focus)) SetFocus(window);
        }
        return 0;
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: {
        // Edit fields and lists get the window colours, the others those of a button face. The
        // returned brush fills the control's background, so it must match the text background set
        // on the DC.
        bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        HDC dc = reinterpret_cast<HDC>(wparam);
        if (dc)
          SetTextColor(dc, GetSysColor(field ? kColorWindowText : kColorBtnText));
        if (dc)
          SetBkColor(dc, GetSysColor(field ? kColorWindow : kColorBtnFace));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? kColorWindow : kColorBtnFace));
      }
      // WM_SIZE and WM_MOVE after a SetWindowPos come from here alone. A procedure that handles
      // this message and does not pass it on gets neither of them.
      case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
        if (!pos) return 0;
        if (!(pos->flags & SWP_NOSIZE)) {
          RECT c;
          GetClientRect(window, &c);
          SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                       static_cast<LPARAM>((static_cast<DWORD>(c.bottom) << 16) |
                                           static_cast<WORD>(c.right)));
        }
        if (!(pos->flags & SWP_NOMOVE)) {
          POINT org{0, 0};
          {
            WinLock g(Ws().lock);
            if (Wnd* w = WinFind(window)) {
              RECT c = WinClientInWindow(*w);
              org = POINT{w->rect.left + c.left, w->rect.top + c.top};
            }
          }
          SendMessageW(window, WM_MOVE, 0,
                       static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(org.y)) << 16) |
                                           static_cast<WORD>(org.x)));
        }
        return 0;
      }
      case WM_HELP:
      case WM_CONTEXTMENU:
      // Passed up from child to parent until a procedure deals with it; at a window that is not a
      // child it ends with 0.
      case WM_MOUSEWHEEL: {
        HWND parent = nullptr;
        {
          WinLock g(Ws().lock);
          Wnd* w = WinFind(window);
          if (w && (w->style & WS_CHILD)) parent = w->parent;
        }
        return parent ? SendMessageW(parent, message, message == WM_CONTEXTMENU
                                                          ? wparam
                                                          : wparam,
                                     lparam)
                      : 0;
      }
      case WM_KEYDOWN:
        // F1 becomes a WM_HELP that names this window and its control id. If the window does not
        // handle it, the case above carries it to the parent.
        if (wparam == VK_F1) {
          HELPINFO hi{};
          hi.cbSize = sizeof hi;
          hi.iContextType = HELPINFO_WINDOW;
          hi.iCtrlId = GetDlgCtrlID(window);
          hi.hItemHandle = window;
          GetCursorPos(&hi.MousePos);
          SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        }
        return 0;
      case WM_PRINT: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        // The background goes first, or it would cover the content drawn by WM_PRINTCLIENT.
        if (lparam & PRF_ERASEBKGND) SendMessageW(window, WM_ERASEBKGND, wparam, 0);
        if (lparam & PRF_CLIENT) SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), lparam);
        return 0;
      }
      case WM_NCPAINT: WinPaintNonClient(window); return 0;
      case WM_NOTIFYFORMAT: return 2;  // NFR_UNICODE
      case WM_GETDLGCODE:
      case WM_SETFONT:
      case WM_GETFONT:
      default: return 0;
    }
  } catch (...) {
    return 0;
  }
}
