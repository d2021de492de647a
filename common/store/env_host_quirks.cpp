// Work-arounds for host applications that get in the way of the driver's windows.
#include "common/store/env_host_quirks.h"

#include "vxp/user.h"

namespace {

// Top-level window classes of the host applications that subclass every child window of the
// dialogs they show, the driver's pages included.
constexpr const WCHAR* kSubclassingHosts[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0"};
// Characters of a class name read from a child.
constexpr int kClassNameChars = 48;

int HostIsRunning() {
  for (const WCHAR* host : kSubclassingHosts) {
    if (FindWindowW(host, nullptr)) return 1;
  }
  return 0;
}

BOOL RestoreClassProc(HWND child, LPARAM) {
  WCHAR name[kClassNameChars];
  if (GetClassNameW(child, name, kClassNameChars) <= 0) return TRUE;
  name[kClassNameChars - 1] = 0;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  if (GetClassInfoExW(nullptr, name, &cls) && cls.lpfnWndProc)
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cls.lpfnWndProc));
  return TRUE;
}

// Without such a host there is nothing to undo.
void NoHostHook(DriverContext*, HWND) {}

}  // namespace

void EnvRestoreChildWndProcs(DriverContext* ctx, HWND window) {
  if (!window) return;
  if (!HostIsRunning()) {
    NoHostHook(ctx, window);
    return;
  }
  EnumChildWindows(window, &RestoreClassProc, 0);
}
