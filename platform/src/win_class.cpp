// Window classes: the registered classes of the process and the system classes. Owns the
// class list of WinState; the system classes (the dialog class here, the controls through
// CtlRegisterSystemClasses) are registered once, before the first lookup.
#include <cstring>

#include "platform/src/win_manager.h"

namespace vxp {

namespace {

// Upper limits in bytes for the extra storage a caller may ask for: 40 class bytes pass, 41 are
// refused.
constexpr int kMaxClassExtra = 40;
constexpr int kMaxWindowExtra = 4096;

// A name can be an atom carried in the pointer's low bits instead of text, so that test must come
// first: reading such a value as a string would touch an invalid address. The value 0x8002 matches
// the dialog class by atom, while text is compared without regard to case.
bool SameClassName(const WinClass& c, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  std::u16string_view v;
  return NameView(name, v) && WEqualNoCase(v, c.name);
}

// The caller must hold the WinState lock. The first match wins, so the order of the list decides
// which of two classes with the same name is found.
std::shared_ptr<WinClass> FindLocked(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& c : Ws().classes)
    if (SameClassName(*c, name)) return c;
  return nullptr;
}

// The caller must hold the lock. A name already in the list, whether local or system, yields 0 and
// leaves the list as it was. Any atom set by the caller is overwritten with the next free one.
ATOM AddClass(WinClass cls) {
  WinState& s = Ws();
  if (FindLocked(cls.name.c_str())) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  cls.atom = s.nextAtom++;
  cls.classBytes.assign(static_cast<size_t>(cls.clsExtra), 0);
  s.classes.push_back(std::make_shared<WinClass>(std::move(cls)));
  return s.classes.back()->atom;
}

}  // namespace

// Runs inside the one-time setup, so it searches with FindLocked; going through WinFindClass would
// enter the same call_once again and wait on itself.
void WinRegisterSystemClass(const WinSystemClass& sys) {
  WinState& s = Ws();
  WinLock g(s.lock);
  WinClass c;
  c.name = sys.name ? sys.name : u"";
  c.proc = sys.proc;
  c.style = sys.style | CS_GLOBALCLASS;
  // A negative size counts as no extra bytes.
  c.wndExtra = sys.windowExtra < 0 ? 0 : sys.windowExtra;
  c.system = true;
  // An entry without a name or procedure, or with a name already taken, is dropped silently; the
  // earlier registration stays.
  if (c.name.empty() || !c.proc || FindLocked(c.name.c_str())) return;
  AddClass(std::move(c));
}

void WinEnsureSystemClasses() {
  // Once for the process; a thread arriving meanwhile waits for the classes to be there.
  static std::once_flag once;
  std::call_once(once, [] {
    {
      // This block ends before the controls are registered, so the lock is released by then;
      // WinRegisterSystemClass takes it for itself.
      WinLock g(Ws().lock);
      // The dialog class keeps its well-known atom.
      WinClass dlg;
      dlg.name = u"#32770";
      dlg.proc = DefDlgProcW;
      dlg.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
      dlg.wndExtra = DLGWINDOWEXTRA;
      dlg.system = true;
      dlg.atom = 0x8002;
      // Added directly because AddClass would replace the fixed atom with one from the counter.
      Ws().classes.push_back(std::make_shared<WinClass>(std::move(dlg)));
    }
    CtlRegisterSystemClasses();
  });
}

std::shared_ptr<WinClass> WinFindClass(LPCWSTR name) {
  // Must come before the lock is taken. The setup needs that lock, so a thread holding it while
  // waiting for another thread's setup would deadlock.
  WinEnsureSystemClasses();
  WinLock g(Ws().lock);
  return FindLocked(name);
}

}  // namespace vxp

using namespace vxp;

VXP_API ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // Arguments are checked before any state is touched, so a refused call leaves the class list
  // unchanged. The structure size must match exactly.
  return Guarded<ATOM>(0, [&]() -> ATOM {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
        wc->cbWndExtra < 0 || wc->cbClsExtra > kMaxClassExtra ||
        wc->cbWndExtra > kMaxWindowExtra || !wc->lpszClassName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    WinClass c;
    // An atom can look up a class but cannot name a new one.
    if (IS_INTRESOURCE(wc->lpszClassName)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string_view name;
    // Names of 1 to 255 characters are accepted; 256 is refused.
    if (!NameView(wc->lpszClassName, name) || name.empty() || name.size() > 255) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Done before taking the lock, for the same reason as in WinFindClass.
    WinEnsureSystemClasses();
    c.name = std::u16string(name);
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.clsExtra = wc->cbClsExtra;
    c.wndExtra = wc->cbWndExtra;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.iconSmall = wc->hIconSm;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
      std::u16string_view m;
      if (NameView(wc->lpszMenuName, m)) c.menuName = std::u16string(m);
    }
    WinLock g(Ws().lock);
    // A system class name may be taken over by the process, as a local class would.
    for (auto& existing : Ws().classes)
      if (!existing->system && WEqualNoCase(existing->name, c.name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
    c.atom = Ws().nextAtom++;
    c.classBytes.assign(static_cast<size_t>(c.clsExtra), 0);
    // Local classes are found before system ones.
    Ws().classes.insert(Ws().classes.begin(), std::make_shared<WinClass>(std::move(c)));
    // The new class was put at the front, and c has been moved from, so the atom is read from the
    // list.
    return Ws().classes.front()->atom;
  });
}

VXP_API ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Zeroing leaves the small icon null, since WNDCLASSW has no such field. All checks beyond the
  // null test are left to RegisterClassExW.
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExW(&ex);
}

VXP_API BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WinLock g(Ws().lock);
    auto& list = Ws().classes;
    for (auto it = list.begin(); it != list.end(); ++it) {
      // System classes are passed over, not refused, so the search goes on. If the process took
      // over a system name, its own class is removed and later lookups find the system one again.
      if (!SameClassName(**it, class_name) || (*it)->system) continue;
      // A class stays registered while its window count is above zero.
      if ((*it)->windows > 0) return Fail(ERROR_CLASS_HAS_WINDOWS);
      list.erase(it);
      return TRUE;
    }
    return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  });
}

VXP_API BOOL GetClassInfoExW(HINSTANCE, LPCWSTR class_name, WNDCLASSEXW* out) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!out) return Fail(ERROR_INVALID_PARAMETER);
    // The shared pointer keeps the class alive while it is copied, even if another thread
    // unregisters it before the lock below is taken.
    std::shared_ptr<WinClass> c = WinFindClass(class_name);
    if (!c) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    WinLock g(Ws().lock);
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = nullptr;
    out->lpszClassName = c->name.c_str();  // the class outlives the caller's use
    out->hIconSm = c->iconSmall;
    // Success returns the atom, not TRUE; GetClassInfoW turns it into TRUE.
    return c->atom;
  });
}

VXP_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSW* out) {
  if (!out) return Fail(ERROR_INVALID_PARAMETER);
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  if (!GetClassInfoExW(instance, class_name, &ex)) return FALSE;
  out->style = ex.style;
  out->lpfnWndProc = ex.lpfnWndProc;
  out->cbClsExtra = ex.cbClsExtra;
  out->cbWndExtra = ex.cbWndExtra;
  out->hInstance = ex.hInstance;
  out->hIcon = ex.hIcon;
  out->hCursor = ex.hCursor;
  out->hbrBackground = ex.hbrBackground;
  out->lpszMenuName = ex.lpszMenuName;
  out->lpszClassName = ex.lpszClassName;
  return TRUE;
}

VXP_API int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  return Guarded<int>(0, [&]() -> int {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!buffer || size <= 0) return 0;
    // One place is kept for the terminator. With size 5, "Button" gives n = 4, so "Butt" is
    // written and 4 returned; with size 1 only the terminator is written.
    size_t n = std::min(w->cls->name.size(), static_cast<size_t>(size - 1));
    w->cls->name.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
  });
}

VXP_API ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  WinClass& c = *w->cls;
  if (index >= 0) {
    // The whole value must fit in the class bytes. With 16 bytes and an 8-byte ULONG_PTR, index 8
    // passes (8 + 8 = 16) and index 9 fails.
    if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.classBytes.size())
      return Fail(ERROR_INVALID_INDEX);
    ULONG_PTR v = 0;
    // Copied bytewise because the index need not be aligned for a ULONG_PTR.
    std::memcpy(&v, c.classBytes.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCLP_MENUNAME: return 0;
    default: return Fail(ERROR_INVALID_INDEX);
  }
}

VXP_API ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  WinClass& c = *w->cls;
  ULONG_PTR old = 0;
  // Stores the new value in a pointer or handle field and leaves the previous one in old, which
  // each case returns.
  auto swap = [&](auto& field) {
    old = reinterpret_cast<ULONG_PTR>(field);
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
  };
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.classBytes.size())
      return Fail(ERROR_INVALID_INDEX);
    std::memcpy(&old, c.classBytes.data() + index, sizeof old);
    std::memcpy(c.classBytes.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: swap(c.background); return old;
    case GCLP_HCURSOR: swap(c.cursor); return old;
    case GCLP_HICON: swap(c.icon); return old;
    case GCLP_HICONSM: swap(c.iconSmall); return old;
    case GCLP_WNDPROC: swap(c.proc); return old;
    // The style is an integer, so it cannot go through swap's pointer casts; only the low 32 bits
    // of the value are kept.
    case GCL_STYLE: old = c.style; c.style = static_cast<UINT>(value); return old;
    // The extra sizes and the module can be read by GetClassLongPtrW but not changed here.
    // classBytes is sized once at registration, so a changed clsExtra would no longer match it.
    default: return Fail(ERROR_INVALID_INDEX);
  }
}

VXP_API UINT RegisterWindowMessageW(LPCWSTR name) {
  return Guarded<UINT>(0, [&]() -> UINT {
    std::u16string_view v;
    if (!name || !NameView(name, v) || v.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Upper-casing the key makes names that differ only in case share one id.
    std::u16string key = WToUpper(v);
    WinLock g(Ws().lock);
    auto& m = Ws().registeredMessages;
    auto it = m.find(key);
    if (it != m.end()) return it->second;
    // Ids follow the number of names held: the first gets 0xC000, the second 0xC001. This stays
    // unique only while entries are never removed. After 16384 names the next id would be 0x10000,
    // which is refused.
    UINT id = 0xC000u + static_cast<UINT>(m.size());
    if (id > 0xFFFFu) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    m.emplace(key, id);
    return id;
  });
}
