// What the stand-in only notes or keeps as data: beeps, help requests and window lookups
// (recorded for tests), menus (from RT_MENU templates or made empty; TrackPopupMenu answers
// from a script), icons and cursors (the system's fixed ones, or a module's resources).
#include <algorithm>
#include <cstring>

#include "platform/src/win_manager.h"
#include "vxp/module.h"

namespace vxp {

namespace {

// One entry of a menu. A non-null sub marks a popup: its id stays 0, and a lookup by command goes
// into the sub-menu instead of comparing that id.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
  HMENU sub = nullptr;
};
struct Menu {
  std::vector<MenuItem> items;
};
// For a system icon only the handle matters, and data stays empty.
struct Icon {
  bool system = false;
  std::vector<BYTE> data;  // the resource's bytes
};

// Menus and icons draw their handles from the one counter next, which moves on by 4 per object and
// is not wound back, so a freed menu's number is not given out again.
struct Objects {
  std::map<uintptr_t, std::unique_ptr<Menu>> menus;
  std::map<uintptr_t, std::unique_ptr<Icon>> icons;
  uintptr_t next = 0x00030000;
};

// The tables are never deleted, so a call made while static objects are being destroyed still
// finds them. Callers hold Ws().lock.
Objects& Obj() {
  static Objects* o = new Objects;
  return *o;
}

// The handle is only a key into the map and is never dereferenced. The pointer lasts until that
// menu is erased; adding other menus does not move it.
Menu* FindMenu(HMENU m) {
  auto it = Obj().menus.find(reinterpret_cast<uintptr_t>(m));
  return it == Obj().menus.end() ? nullptr : it->second.get();
}

// Lock held: the counter and the table change together.
HMENU NewMenu() {
  Objects& o = Obj();
  uintptr_t h = o.next;
  o.next += 4;
  o.menus.emplace(h, std::make_unique<Menu>());
  return reinterpret_cast<HMENU>(h);
}

// Digits are put in front, lowest first: 0x1F gives "F", then "1F", then "0x1F". The do loop runs
// once even for 0, which gives "0x0".
std::u16string Hex(uintptr_t v) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s;
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  return u"0x" + s;
}

// Makes a name printable for the call record: a resource number 5 becomes "#0x5", while null or a
// string that NameView refuses becomes empty text.
std::u16string Text(LPCWSTR s) {
  if (!s) return std::u16string();
  if (IS_INTRESOURCE(s)) return u"#" + Hex(reinterpret_cast<uintptr_t>(s));
  std::u16string_view v;
  return NameView(s, v) ? std::u16string(v) : std::u16string();
}

// The binary menu template: a header (version, offset), then items; a popup item has no id
// and its items follow; MF_END (0x80) marks the last item of a level.
bool ParseMenu(const BYTE* p, size_t n, size_t& at, HMENU menu, int depth) {
  // Reads one 16-bit value through memcpy, as the bytes need not be aligned. At the end of the
  // data it returns false and leaves at where it was.
  auto word = [&](WORD& v) {
    if (at + 2 > n) return false;
    std::memcpy(&v, p + at, 2);
    at += 2;
    return true;
  };
  // The top level is depth 0, so 17 levels are accepted. The limit keeps nested template data from
  // driving the recursion without end.
  if (depth > 16) return false;
  for (;;) {
    WORD option = 0, id = 0;
    if (!word(option)) return false;
    bool popup = (option & MF_POPUP) != 0;
    // Option has to be read first, because its popup bit decides whether an id follows at all.
    if (!popup && !word(id)) return false;
    std::u16string text;
    for (WORD c; word(c) && c;) text.push_back(static_cast<char16_t>(c));
    if (at > n) return false;
    MenuItem item;
    // The end marker belongs to the template, not to the item's state, so it is dropped here;
    // option keeps it for the test at the bottom of the loop.
    item.flags = option & ~0x80u;
    item.id = id;
    item.text = text;
    if (popup) {
      // The nested level moves the same cursor on, so after it returns, at stands on the item that
      // follows the popup's last one.
      item.sub = NewMenu();
      if (!ParseMenu(p, n, at, item.sub, depth + 1)) return false;
    } else if (text.empty() && id == 0) {
      // A separator is written in the template as an item with no text and id 0; the flag makes it
      // look like one added through AppendMenuW.
      item.flags |= MF_SEPARATOR;
    }
    FindMenu(menu)->items.push_back(item);
    if (option & 0x80) return true;
  }
}

// By position, only this menu is searched. By command, the search goes depth first through the
// sub-menus and never returns a popup item. The pointer goes into the items vector, so it is good
// only while the lock is held and the menu's items are not added to or removed.
MenuItem* ItemOf(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& it : m->items) {
    if (!it.sub && it.id == item) return &it;
    if (it.sub)
      if (MenuItem* found = ItemOf(it.sub, item, flags)) return found;
  }
  return nullptr;
}

// The sub-menu handles are copied out first, since erasing the menu destroys its items. Erasing
// before descending also means that a menu met a second time is no longer found and ends the
// recursion.
void FreeMenu(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) return;
  std::vector<HMENU> subs;
  for (MenuItem& it : m->items)
    if (it.sub) subs.push_back(it.sub);
  Obj().menus.erase(reinterpret_cast<uintptr_t>(menu));
  for (HMENU s : subs) FreeMenu(s);
}

// Without an instance the name must be a number and the handle is computed from it; with one, the
// resource is copied into a new entry with a new handle on each call.
HICON LoadShared(HINSTANCE instance, LPCWSTR name, LPCWSTR group_type, LPCWSTR single_type) {
  WinLock g(Ws().lock);
  Objects& o = Obj();
  if (!instance) {
    if (!IS_INTRESOURCE(name)) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
    // The system's: one fixed handle per id.
    uintptr_t h = 0x00010000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF) * 4 +
                  (group_type == RT_GROUP_CURSOR ? 2 : 0) * 0x40000;
    // Id 32512 (0x7F00) gives 0x2FC00 as an icon and 0xAFC00 as a cursor. Indexing creates an
    // empty slot on the first load; later loads find it filled and return the same handle.
    auto& slot = o.icons[h];
    if (!slot) {
      slot = std::make_unique<Icon>();
      slot->system = true;
    }
    return reinterpret_cast<HICON>(h);
  }
  HRSRC res = FindResourceW(instance, name, group_type);
  // A module may hold a single image without a group around it.
  if (!res) res = FindResourceW(instance, name, single_type);
  if (!res) return nullptr;
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
  DWORD size = SizeofResource(instance, res);
  auto icon = std::make_unique<Icon>();
  // A resource whose bytes cannot be had still gets a handle, with empty data.
  if (bytes) icon->data.assign(bytes, bytes + size);
  uintptr_t h = o.next;
  o.next += 4;
  o.icons.emplace(h, std::move(icon));
  return reinterpret_cast<HICON>(h);
}

}  // namespace

}  // namespace vxp

using namespace vxp;

VXP_API BOOL MessageBeep(UINT type) {
  // A record line is the function's name and its arguments, separated by tabs: type 0x10 gives
  // "MessageBeep", a tab and "0x10".
  WinRecordCall(u"MessageBeep\t" + Hex(type));
  return TRUE;
}

VXP_API BOOL WinHelpW(HWND, LPCWSTR help_file, UINT command, ULONG_PTR data) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WinRecordCall(u"WinHelpW\t" + Text(help_file) + u"\t" + Hex(command) + u"\t" + Hex(data));
    return TRUE;
  });
}

// The result is the number of calls recorded since the last clear, not the length of the text. It
// can exceed the lines copied, as WinRecordCall keeps just the newest 256. A null buffer asks for
// the count alone.
VXP_API DWORD VxpGetRecordedCalls(LPWSTR buffer, DWORD capacity) {
  WinLock g(Ws().lock);
  if (buffer && capacity) {
    std::u16string all;
    for (const auto& line : Ws().recordedCalls) all += line + u"\n";
    // One place is kept for the terminator: capacity 4 with "ab", newline, "cd" stores "ab", the
    // newline and the zero. The check for a nonzero capacity keeps the subtraction from wrapping.
    size_t n = std::min<size_t>(all.size(), capacity - 1);
    all.copy(buffer, n);
    buffer[n] = 0;
  }
  return Ws().recordedCount;
}

VXP_API void VxpClearRecordedCalls() {
  WinLock g(Ws().lock);
  Ws().recordedCalls.clear();
  Ws().recordedCount = 0;
}

// Replaces the queue that TrackPopupMenu takes its answers from, one per call. Null commands just
// empty it.
VXP_API void VxpScriptMenuCommands(const UINT* commands, DWORD count) {
  WinLock g(Ws().lock);
  Ws().menuScript.clear();
  if (commands)
    for (DWORD i = 0; i < count; ++i) Ws().menuScript.push_back(commands[i]);
}

VXP_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HCURSOR>(nullptr, [&]() { return LoadShared(instance, name, RT_GROUP_CURSOR, RT_CURSOR); });
}

VXP_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HICON>(nullptr, [&]() { return LoadShared(instance, name, RT_GROUP_ICON, RT_ICON); });
}

VXP_API BOOL DestroyIcon(HICON icon) {
  WinLock g(Ws().lock);
  if (!Obj().icons.count(reinterpret_cast<uintptr_t>(icon))) return Fail(ERROR_INVALID_ICON_HANDLE);
  return TRUE;  // shared icons stay
}

// Cursors live in the icon table too. The entry stays, so the handle goes on being valid
// afterwards.
VXP_API BOOL DestroyCursor(HCURSOR cursor) {
  WinLock g(Ws().lock);
  if (!Obj().icons.count(reinterpret_cast<uintptr_t>(cursor))) return Fail(ERROR_INVALID_CURSOR_HANDLE);
  return TRUE;
}

VXP_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HMENU>(nullptr, [&]() -> HMENU {
    HRSRC res = FindResourceW(instance, name, RT_MENU);
    if (!res) return nullptr;
    auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    DWORD size = SizeofResource(instance, res);
    WinLock g(Ws().lock);
    HMENU menu = NewMenu();
    size_t at = 4;  // version and header offset
    // A size of exactly 4 is a bare header and gives an empty menu; anything longer has to parse.
    // On failure the half-filled menu is freed with the sub-menus already attached to it.
    if (!bytes || size < 4 || (size > 4 && !ParseMenu(bytes, size, at, menu, 0))) {
      FreeMenu(menu);
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    return menu;
  });
}

VXP_API HMENU CreatePopupMenu() {
  return Guarded<HMENU>(nullptr, [&]() {
    WinLock g(Ws().lock);
    return NewMenu();
  });
}

VXP_API HMENU CreateMenu() { return CreatePopupMenu(); }

VXP_API BOOL DestroyMenu(HMENU menu) {
  WinLock g(Ws().lock);
  // FreeMenu passes over an unknown handle silently, so the error has to be raised here.
  if (!FindMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  FreeMenu(menu);
  return TRUE;
}

// Null means either a bad position or an item that opens no sub-menu.
VXP_API HMENU GetSubMenu(HMENU menu, int position) {
  WinLock g(Ws().lock);
  Menu* m = FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

VXP_API int GetMenuItemCount(HMENU menu) {
  WinLock g(Ws().lock);
  Menu* m = FindMenu(menu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE), -1;
  return static_cast<int>(m->items.size());
}

// A popup has no command id and gives the same 0xFFFFFFFF as a position out of range.
VXP_API UINT GetMenuItemID(HMENU menu, int position) {
  WinLock g(Ws().lock);
  Menu* m = FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return it.sub ? 0xFFFFFFFFu : static_cast<UINT>(it.id);
}

VXP_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WinLock g(Ws().lock);
    Menu* m = FindMenu(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem it;
    it.flags = flags;
    // With MF_POPUP the id argument carries the sub-menu's handle. It is checked before the item
    // is stored, so a refused call leaves the menu unchanged.
    if (flags & MF_POPUP) {
      it.sub = reinterpret_cast<HMENU>(id);
      if (!FindMenu(it.sub)) return Fail(ERROR_INVALID_MENU_HANDLE);
    } else {
      it.id = id;
    }
    // For separators and owner-drawn items the text argument need not point to a string, so it is
    // not read.
    if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW))) it.text = Text(text);
    m->items.push_back(it);
    return TRUE;
  });
}

// Looks only at this menu's own items, and by command it passes over popups. A removed popup's
// sub-menu stays alive; DeleteMenu is the one that destroys it.
VXP_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
  WinLock g(Ws().lock);
  Menu* m = FindMenu(menu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  for (size_t i = 0; i < m->items.size(); ++i) {
    bool hit = (flags & MF_BYPOSITION) ? i == item : (!m->items[i].sub && m->items[i].id == item);
    if (hit) {
      m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
      return TRUE;
    }
  }
  return FALSE;
}

VXP_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  HMENU sub = nullptr;
  {
    // The sub-menu has to be noted before RemoveMenu drops the item that names it. A match by
    // command never has one, so the destroy below follows only a removal by position.
    WinLock g(Ws().lock);
    if (MenuItem* it = ItemOf(menu, item, flags)) sub = it->sub;
  }
  if (!RemoveMenu(menu, item, flags)) return FALSE;
  if (sub) DestroyMenu(sub);
  return TRUE;
}

// The flags argument carries both the way to look the item up and the new check state. The old
// state comes back, or 0xFFFFFFFF when there is no such item.
VXP_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  WinLock g(Ws().lock);
  MenuItem* it = ItemOf(menu, item, flags);
  if (!it) return 0xFFFFFFFFu;
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

VXP_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  WinLock g(Ws().lock);
  MenuItem* it = ItemOf(menu, item, flags);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enable the item. A grayed item
  // (1) then returns 1 and ends up with 0.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

VXP_API UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  WinLock g(Ws().lock);
  MenuItem* it = ItemOf(menu, item, flags);
  if (!it) return 0xFFFFFFFFu;
  if (it->sub) {
    Menu* sub = FindMenu(it->sub);
    // A popup packs its item count above the low byte of its flags: MF_POPUP (0x10) with 3 items
    // gives 0x310.
    return (it->flags & 0xFF) | ((sub ? static_cast<UINT>(sub->items.size()) : 0) << 8);
  }
  return it->flags;
}

VXP_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  WinLock g(Ws().lock);
  MenuItem* it = ItemOf(menu, item, flags);
  if (!it) return 0;
  // Without a usable buffer the answer is the full length; otherwise it is the number of
  // characters copied, cut to leave room for the terminator.
  if (!buffer || size <= 0) return static_cast<int>(it->text.size());
  size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
  it->text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

VXP_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT*) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UINT chosen = 0;
    {
      WinLock g(Ws().lock);
      if (!FindMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
      // Nothing is shown. One scripted answer is used up per call, even if the item check below
      // then refuses it; an empty script counts as a menu dismissed without a choice.
      if (!Ws().menuScript.empty()) {
        chosen = Ws().menuScript.front();
        Ws().menuScript.pop_front();
      }
      // Only an enabled command of this menu can be chosen.
      MenuItem* it = chosen ? ItemOf(menu, chosen, MF_BYCOMMAND) : nullptr;
      if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    }
    WinRecordCall(u"TrackPopupMenu\t" + Hex(flags) + u"\t" + Hex(static_cast<UINT>(x)) + u"\t" +
                  Hex(static_cast<UINT>(y)) + u"\t" + Hex(chosen));
    // With TPM_RETURNCMD the command is the result and no message is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the window handles it after this call. The high word is 0, which
    // marks a menu as the source.
    if (chosen && window) PostMessageW(window, WM_COMMAND, chosen & 0xFFFF, 0);
    return chosen ? TRUE : FALSE;
  });
}

VXP_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

VXP_API BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

VXP_API BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Negative amounts shrink, with no stop at zero: a side from 0 to 10 shrunk by 6 becomes 6 to 4,
// which IsRectEmpty counts as empty.
VXP_API BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

VXP_API BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Null counts as empty, which lets UnionRect take a missing rectangle.
VXP_API BOOL IsRectEmpty(const RECT* rect) {
  return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

VXP_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (!a || !b || IsRectEmpty(a) || IsRectEmpty(b)) return SetRectEmpty(dst), FALSE;
  // Built in a local first, so dst may be the same rectangle as a or b. Sides that only touch, 0
  // to 10 and 10 to 20, meet in 10 to 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) return SetRectEmpty(dst), FALSE;
  *dst = r;
  return TRUE;
}

VXP_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  // An empty rectangle is left out, so a zero one does not stretch the result to the origin.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) return SetRectEmpty(dst), FALSE;
  if (ea) return CopyRect(dst, b);
  if (eb) return CopyRect(dst, a);
  RECT r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
         std::max(a->bottom, b->bottom)};
  *dst = r;
  return TRUE;
}

VXP_API BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

// Right and bottom are outside: with a side from 0 to 10, 9 hits and 10 does not, so adjoining
// rectangles share no point.
VXP_API BOOL PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}
