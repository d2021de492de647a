// Where pictures come from: the id range table that picks the resource module of a bitmap id,
// bitmaps and icons loaded from the modules, and the theme and common controls libraries
// looked up by name.
#include <mutex>

#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_picture_testing.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/module.h"
#include "vxp/user.h"

namespace {

// Resolves numeric ids and names into drawable resources. The bitmap loaders by id go through one
// table scan that answers a module handle, while icons and named bitmaps each go straight to one
// fixed module. The library half looks entry points up at run time, so an absent library gives a 0
// result instead of a load failure. Test replacements are checked first, under a lock, and bypass
// the real libraries. An opened theme library has to be handed back to the close function, which
// drops the module reference.
constexpr int32_t kUiModule = 0;
constexpr int32_t kPictureModule = 1;

// The first row that holds an id and whose module is loaded decides.
constexpr PgBitmapRange kRanges[kPgBitmapRangeRows + 1] = {
    {8213, 10000, kPictureModule}, {6001, 6228, kUiModule},      {6239, 6400, kUiModule},
    {7955, 7972, kUiModule},       {7983, 7999, kUiModule},      {8101, 8169, kUiModule},
    {8184, 8212, kUiModule},       {6229, 6238, kPictureModule}, {6401, 7954, kPictureModule},
    {7973, 7982, kPictureModule},  {8000, 8100, kPictureModule}, {8170, 8183, kPictureModule},
    {0, 0, 0},
};

// The version record of the common controls library (20 bytes).
struct ComctlVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(ComctlVersionInfo) == 20);
using DllGetVersionFn = LONG (*)(ComctlVersionInfo* info);

// What the tests put in place of the libraries; guarded by g_injectLock.
std::mutex g_injectLock;
// Kept apart from g_theme, so a replacement whose entry points are all null still counts as one.
bool g_themeInjected = false;
PgThemeApi g_theme{};
// Negative means no replacement; 0 is a real replacement value, the answer for an absent library.
int g_comctlVersion = -1;

HMODULE ModuleOfRange(DriverContext* ctx, int32_t module) {
  return module == kPictureModule ? UiGetAltResourceModule(ctx) : UiGetResourceModule(ctx);
}

}  // namespace

const PgBitmapRange* PgGetBitmapRangeTable() { return kRanges; }

// Rows are tried in table order, both ends inclusive: 6230 fails the first seven rows, matches
// {6229, 6238} and yields the picture module.
HMODULE PgFindBitmapModule(DriverContext* ctx, uint32_t bitmap_id) {
  if (!ctx || bitmap_id == 0) return nullptr;
  for (const PgBitmapRange* row = kRanges; row->firstId != 0; ++row) {
    if (bitmap_id < static_cast<uint32_t>(row->firstId) ||
        bitmap_id > static_cast<uint32_t>(row->lastId)) {
      continue;
    }
    // An unloaded module does not end the search; the scan goes on and answers null if no later
    // row fits.
    if (HMODULE module = ModuleOfRange(ctx, row->module)) return module;
  }
  return nullptr;
}

HBITMAP PgLoadBitmapById(DriverContext* ctx, uint32_t bitmap_id) {
  // Resource ids are 16 bits wide; a larger value passed through MAKEINTRESOURCEW would lose its
  // high bits and name another bitmap.
  if (bitmap_id == 0 || bitmap_id > 0xFFFF) return nullptr;
  HMODULE module = PgFindBitmapModule(ctx, bitmap_id);
  return module ? LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id)) : nullptr;
}

const BYTE* PgLoadBitmapResource(DriverContext* ctx, uint32_t bitmap_id, DWORD* size) {
  // Cleared before any check, so every failing path leaves a size of 0.
  if (size) *size = 0;
  if (bitmap_id == 0 || bitmap_id > 0xFFFF) return nullptr;
  HMODULE module = PgFindBitmapModule(ctx, bitmap_id);
  if (!module) return nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(bitmap_id), RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  // The bytes belong to the module: they are not freed by the caller and stay valid only while it
  // is loaded.
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (bytes && size) *size = SizeofResource(module, found);
  return bytes;
}

HBITMAP PgLoadAltBitmapByName(DriverContext* ctx, const WCHAR* name) {
  if (!name) return nullptr;
  HMODULE module = UiGetAltResourceModule(ctx);
  return module ? LoadBitmapW(module, name) : nullptr;
}

void PgDrawIcon(DriverContext* ctx, HDC dc, int x, int y, uint32_t icon_id) {
  if (!dc || icon_id == 0 || icon_id > 0xFFFF) return;
  HMODULE module = UiGetResourceModule(ctx);
  if (!module) return;
  // Icons of a module are shared: never destroyed by their user.
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(icon_id));
  if (icon) DrawIcon(dc, x, y, icon);
}

void PgDrawIconInWindow(DriverContext* ctx, HWND window, uint32_t icon_id) {
  if (!window) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  PgDrawIcon(ctx, dc, 0, 0, icon_id);
  ReleaseDC(window, dc);
}

int PgGetComctlVersion() {
  {
    // The inner block releases the lock before the library is loaded.
    std::lock_guard<std::mutex> hold(g_injectLock);
    if (g_comctlVersion >= 0) return g_comctlVersion;
  }
  HMODULE library = LoadLibraryW(u"comctl32.dll");
  if (!library) return 0;
  int version = 0;
  auto get = reinterpret_cast<DllGetVersionFn>(GetProcAddress(library, "DllGetVersion"));
  ComctlVersionInfo info{};
  // DllGetVersion reads the record's size from this field, so it is set before the call.
  info.cbSize = sizeof info;
  if (get && get(&info) == 0) {
    // Version 5.82 becomes 5 * 100 + 82 = 582.
    version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
  }
  FreeLibrary(library);
  return version;
}

// Success means only that the library loaded or a replacement was taken; single entry points can
// still be null.
int PgOpenThemeLibrary(PgThemeLibrary* library) {
  if (!library) return 0;
  *library = PgThemeLibrary{};
  {
    std::lock_guard<std::mutex> hold(g_injectLock);
    if (g_themeInjected) {
      // The module stays null here, so closing frees nothing.
      library->api = g_theme;
      return 1;
    }
  }
  library->module = LoadLibraryW(u"UxTheme.DLL");
  if (!library->module) return 0;
  library->api.openThemeData = reinterpret_cast<decltype(library->api.openThemeData)>(
      GetProcAddress(library->module, "OpenThemeData"));
  library->api.closeThemeData = reinterpret_cast<decltype(library->api.closeThemeData)>(
      GetProcAddress(library->module, "CloseThemeData"));
  library->api.drawThemeBackground =
      reinterpret_cast<decltype(library->api.drawThemeBackground)>(
          GetProcAddress(library->module, "DrawThemeBackground"));
  library->api.isThemeActive = reinterpret_cast<decltype(library->api.isThemeActive)>(
      GetProcAddress(library->module, "IsThemeActive"));
  return 1;
}

// The record is reset after the release, so a second close does nothing.
void PgCloseThemeLibrary(PgThemeLibrary* library) {
  if (!library) return;
  if (library->module) FreeLibrary(library->module);
  *library = PgThemeLibrary{};
}

void PgTestReplaceThemeApi(const PgThemeApi* api) {
  std::lock_guard<std::mutex> hold(g_injectLock);
  g_themeInjected = api != nullptr;
  // The table is copied, so the caller's own need not outlive the call.
  g_theme = api ? *api : PgThemeApi{};
}

void PgTestReplaceComctlVersion(int version) {
  std::lock_guard<std::mutex> hold(g_injectLock);
  g_comctlVersion = version < 0 ? -1 : version;
}
