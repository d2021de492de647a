// The common property-sheet host (the system library compstui.dll): calls a sheet callback
// and its children through their reasons, collects their pages and runs one property sheet.
#include <vector>

#include "cps_internal.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/text.h"

namespace cps {
namespace {

// The innermost host running on this thread: the sheet callback has no context word. A plain
// pointer: a thread-local with a destructor would keep the library loaded after FreeLibrary.
thread_local Host* t_host = nullptr;

struct HostScope {
  explicit HostScope(Host* h) : outer_(t_host) { t_host = h; }
  ~HostScope() { t_host = outer_; }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  Host* outer_;
};

// The sheet is up: remember its window (pages added or removed later go to it) and put the
// titles set before it existed on its tabs.
int SheetCallback(HWND window, UINT message, LPARAM) {
  Host* host = t_host;
  if (message != PSCB_INITIALIZED || !host) return 0;
  host->sheet = window;
  std::vector<Node*> pages;
  CollectPages(host->root, pages);
  for (Node* p : pages)
    if (p->has_title && p->taken) ApplyTitle(p);
  return 0;
}

// The caption the callback asked for: its title (a string id of its instance too), then
// " Default" and " Properties" as its flags say, unless it wants the title exactly.
std::u16string Caption(const PROPSHEETUI_INFO_HEADER& header) {
  std::u16string title;
  const auto id = reinterpret_cast<uintptr_t>(header.pTitle);
  if (header.pTitle && id < 0x10000) {
    WCHAR buffer[256] = {};
    int n = LoadStringW(header.hInst, static_cast<UINT>(id), buffer, 256);
    if (n > 0) title.assign(buffer, static_cast<size_t>(n));
  } else if (header.pTitle) {
    title.assign(header.pTitle, static_cast<size_t>(lstrlenW(header.pTitle)));
  }
  if (header.Flags & PSUIHDRF_EXACT_PTITLE) return title;
  if (header.Flags & PSUIHDRF_DEFTITLE) title += u" Default";
  if (header.Flags & PSUIHDRF_PROPTITLE) title += u" Properties";
  return title;
}

// PropertySheetW's answer as the host's.
LONG SheetAnswer(INT_PTR r) {
  if (r < 0) return ERR_CPSUI_GETLASTERROR;
  if (r == 0) return CPSUI_CANCEL;
  if ((r & ID_PSREBOOTSYSTEM) == ID_PSREBOOTSYSTEM) return CPSUI_REBOOTSYSTEM;
  if (r & ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
  return CPSUI_OK;
}

LONG Run(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam, DWORD* result) {
  Host host;
  host.owner = owner;
  host.thread = std::this_thread::get_id();
  HostScope scope(&host);
  struct Forgetter {
    Host& h;
    ~Forgetter() { ForgetHost(h); }
  } forgetter{host};

  host.root = NewGroup(host, nullptr, callback, lparam);
  if (CallGroup(host.root, PROPSHEETUI_REASON_INIT, lparam) <= 0) {
    DeleteNode(host.root, FALSE);
    return ERR_CPSUI_GETLASTERROR;
  }

  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.Flags = PSUIHDRF_PROPTITLE;  // the default the documentation gives
  header.hWndParent = owner;
  CallGroup(host.root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));

  std::vector<Node*> pages;
  CollectPages(host.root, pages);
  LONG answer = CPSUI_CANCEL;  // no page: no sheet
  BOOL ok = FALSE;
  if (!pages.empty()) {
    std::vector<HPROPSHEETPAGE> handles;
    UINT start = 0;
    for (Node* p : pages) {
      if (p == host.start) start = static_cast<UINT>(handles.size());
      handles.push_back(p->page);
      p->taken = true;  // the sheet releases what it is given
    }
    std::u16string caption = Caption(header);
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = PSH_USECALLBACK;
    if (header.Flags & PSUIHDRF_NOAPPLYNOW) sheet.dwFlags |= PSH_NOAPPLYNOW;
    sheet.hwndParent = header.hWndParent;
    sheet.hInstance = header.hInst;
    if (header.Flags & PSUIHDRF_USEHICON) {
      sheet.hIcon = header.hIcon;
    } else if (header.IconID) {
      // A missing icon leaves the sheet without one rather than failing it.
      sheet.hIcon = LoadIconW(header.hInst, MAKEINTRESOURCEW(header.IconID));
    }
    if (sheet.hIcon) sheet.dwFlags |= PSH_USEHICON;
    sheet.pszCaption = caption.c_str();
    sheet.nPages = static_cast<UINT>(handles.size());
    sheet.nStartPage = start;
    sheet.phpage = handles.data();
    sheet.pfnCallback = &SheetCallback;
    host.running = true;
    INT_PTR r = PropertySheetW(&sheet);
    host.running = false;
    host.sheet = nullptr;
    answer = SheetAnswer(r);
    ok = r > 0;
  }
  DeleteNode(host.root, ok);
  if (result) *result = static_cast<DWORD>(host.root->info.Result);
  return answer;
}

}  // namespace
}  // namespace cps

VRAX_EXPORT LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam,
                                        DWORD* result) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  try {
    return cps::Run(owner, callback, lparam, result);
  } catch (...) {
    return ERR_CPSUI_INTERNAL_ERROR;
  }
}
