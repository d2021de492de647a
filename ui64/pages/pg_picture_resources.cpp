// Where pictures come from: the id range table that picks the resource module of a bitmap id,
// bitmaps and icons loaded from the modules, and the theme and common controls libraries
// looked up by name.
#include "common/base/context.h"
#include "ui64/pages/pg_picture_testing.h"
#include "ui64/pages/pg_pictures.h"

namespace {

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

}  // namespace

const PgBitmapRange* PgGetBitmapRangeTable() { return kRanges; }

// Placeholders until the picture resources are built: no module, bitmap or icon is found.
HMODULE PgFindBitmapModule(DriverContext*, uint32_t) { return nullptr; }
HBITMAP PgLoadBitmapById(DriverContext*, uint32_t) { return nullptr; }
const BYTE* PgLoadBitmapResource(DriverContext*, uint32_t, DWORD* size) {
  if (size) *size = 0;
  return nullptr;
}
HBITMAP PgLoadAltBitmapByName(DriverContext*, const WCHAR*) { return nullptr; }
void PgDrawIcon(DriverContext*, HDC, int, int, uint32_t) {}
void PgDrawIconInWindow(DriverContext*, HWND, uint32_t) {}
int PgGetComctlVersion() { return 0; }
void PgTestReplaceThemeApi(const PgThemeApi*) {}
void PgTestReplaceComctlVersion(int) {}
