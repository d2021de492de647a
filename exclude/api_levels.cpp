// API levels and the supported-item masks. The level in use, the maximum level and both masks
// belong to the process, not to a handle: the last level check (also the one inside every
// Enable) and the last Init decide them for every open handle. Owns ApiGlobals and its lock;
// every read and write of them goes through the functions below, under g_apiGlobalsLock.
// Never indexes a level table with a level outside 0-16.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "exclude/api_caps.h"
#include "exclude/api_internal.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

struct LevelCounts {
  uint32_t low;   // ids 1..low exist
  uint32_t high;  // ids 257..high exist (below 257: none)
};

constexpr int32_t kLevelRows = 17;
constexpr int32_t kLevelTop = kLevelRows - 1;

// Status ids per level.
constexpr LevelCounts kStatusLevels[kLevelRows] = {
    {0, 0},     {35, 35},   {35, 35},   {35, 35},   {36, 36},   {36, 36},
    {45, 264},  {46, 264},  {47, 264},  {47, 264},  {54, 269},  {56, 269},
    {60, 269},  {67, 269},  {72, 269},  {78, 269},  {126, 269},
};
// Capability ids per level.
constexpr LevelCounts kCapsLevels[kLevelRows] = {
    {0, 0},     {55, 55},   {56, 56},   {56, 56},   {57, 57},   {57, 57},
    {69, 275},  {70, 275},  {71, 275},  {71, 275},  {83, 282},  {86, 282},
    {92, 282},  {100, 282}, {117, 282}, {123, 282}, {127, 282},
};

constexpr uint32_t kHighFirst = 257;
constexpr uint32_t kStatusIdLast = 269;
constexpr uint32_t kCapsIdLast = 282;

constexpr WCHAR kApiSection[] = u"VRAXAPI";
constexpr WCHAR kApiVersionKey[] = u"VRAXAPIVer";
// Characters of a printer name the level check converts.
constexpr int kCheckNameChars = 256;

// Recursive: the mask build holds it across the item lookups, which read the level in use.
std::recursive_mutex g_apiGlobalsLock;
ApiGlobals g_apiGlobals = {{}, {}, VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX};  // guarded above

// A level as a table row: above the tables reads the top row.
int32_t Row(int32_t level) {
  if (level < 0) return 0;
  return level > kLevelTop ? kLevelTop : level;
}

void SetBit(uint8_t* mask, uint32_t id) {
  mask[(id - 1) / 8] |= static_cast<uint8_t>(0x80u >> ((id - 1) % 8));
}

bool TestBit(const uint8_t* mask, uint32_t id) {
  return (mask[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}

// The ids 1..low, then 257..high, of one level row.
template <class Fn>
void WalkIds(const LevelCounts& counts, Fn&& fn) {
  for (uint32_t id = 1; id <= counts.low; ++id) fn(id);
  for (uint32_t id = kHighFirst; id <= counts.high; ++id) fn(id);
}

// The level the driver defaults ini names for the printer, -1 when it names none.
int32_t ReadPrinterLevel(const char* printer_name) {
  // At most 256 characters are taken; a longer name is cut, as a fixed name field would be.
  WCHAR wide[kCheckNameChars + 1] = {};
  const int bytes = static_cast<int>(strnlen(printer_name, kCheckNameChars));
  const int n = MultiByteToWideChar(CP_ACP, 0, printer_name, bytes, wide, kCheckNameChars);
  if (n <= 0) return -1;
  wide[n] = 0;
  HANDLE printer = nullptr;
  // A printer that cannot be opened still reads the bare file name (ApiGetDriverIniPath).
  if (!OpenPrinterW(wide, &printer, nullptr)) printer = nullptr;
  const int32_t level = ApiReadPrinterIniInt(printer, kApiSection, kApiVersionKey, -1);
  if (printer) ClosePrinter(printer);
  return level;
}

}  // namespace

int32_t ApiCheckApiVersion(const char* printer_name) {
  if (!printer_name || !printer_name[0]) return 0;
  int32_t level = ReadPrinterLevel(printer_name);
  // A missing key, and a level below the tables (which has no meaning), give the default.
  if (level < 0) level = VRAXAPI_LEVEL_DEFAULT;
  if (level > VRAXAPI_LEVEL_MAX) level = VRAXAPI_LEVEL_MAX;
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  g_apiGlobals.apiMaxLevel = level;
  // A printer of a low level lowers the level in use at once; a higher one waits for Init.
  if (level <= VRAXAPI_LEVEL_DEFAULT) g_apiGlobals.apiLevel = level;
  return level;
}

int32_t ApiInit(DriverContext* ctx, const VRAXAPI_INIT* init) {
  if (!ctx || !init) return 0;
  const int32_t wanted = init->level;
  if (wanted < 0) return 0;  // no level below the tables: refused, nothing changed
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  g_apiGlobals.apiLevel =
      wanted < g_apiGlobals.apiMaxLevel ? wanted : g_apiGlobals.apiMaxLevel;
  return 1;
}

int32_t ApiGetLevel() {
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  return g_apiGlobals.apiLevel;
}

int32_t ApiGetMaxLevel() {
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  return g_apiGlobals.apiMaxLevel;
}

void ApiSetLevel(int32_t level) {
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  g_apiGlobals.apiLevel = level;
}

void ApiSetLevels(int32_t level, int32_t max_level) {
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  g_apiGlobals.apiLevel = level;
  g_apiGlobals.apiMaxLevel = max_level;
}

void ApiGetLevelCounts(int32_t kind, int32_t level, uint32_t* low, uint32_t* high) {
  const LevelCounts& row = (kind == kApiKindCaps ? kCapsLevels : kStatusLevels)[Row(level)];
  if (low) *low = row.low;
  if (high) *high = row.high;
}

void ApiBuildSupportMasks() {
  // The lookups read the level in use: it is the maximum for the length of the build, under
  // the lock, so no other thread sees the raised level.
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  const int32_t saved = g_apiGlobals.apiLevel;
  const int32_t max_level = g_apiGlobals.apiMaxLevel;
  g_apiGlobals.apiLevel = max_level;
  uint8_t caps[kApiMaskBytes] = {};
  uint8_t status[kApiMaskBytes] = {};
  const uint8_t* caps_build = ApiBuildItemMask(kApiKindCaps);
  const uint8_t* status_build = ApiBuildItemMask(kApiKindStatus);
  WalkIds(kCapsLevels[Row(max_level)], [&](uint32_t id) {
    if (id > kCapsIdLast) return;
    const ApiItemRecord* rec = ApiFindCapsItem(id);
    if (rec && rec->enabled && TestBit(caps_build, id)) SetBit(caps, id);
  });
  WalkIds(kStatusLevels[Row(max_level)], [&](uint32_t id) {
    if (id > kStatusIdLast) return;
    const ApiItemRecord* rec = ApiFindStatusItem(id);
    if (rec && rec->enabled && TestBit(status_build, id)) SetBit(status, id);
  });
  std::copy(std::begin(caps), std::end(caps), g_apiGlobals.capsSupported);
  std::copy(std::begin(status), std::end(status), g_apiGlobals.statusSupported);
  g_apiGlobals.apiLevel = saved;
}

int32_t ApiIsItemSupported(int32_t kind, uint32_t id) {
  // The keyed capability table (ids beyond the masks) is offered at every level.
  if (kind == kApiKindCaps && id > kApiMaskIdMax) return ApiFindCapsItem(id) ? 1 : 0;
  if (id == 0 || id > kApiMaskIdMax) return 0;
  std::lock_guard<std::recursive_mutex> hold(g_apiGlobalsLock);
  const uint8_t* mask =
      kind == kApiKindCaps ? g_apiGlobals.capsSupported : g_apiGlobals.statusSupported;
  return TestBit(mask, id) ? 1 : 0;
}

int32_t ApiGetSupportedStatusBits(void* buffer) {
  const int32_t level = ApiGetLevel();
  const int32_t length =
      level < VRAXAPI_LEVEL_LONG_LISTS ? VRAXAPI_ITEM_LIST_SHORT : VRAXAPI_ITEM_LIST_LONG;
  if (!buffer) return length;
  auto* bits = static_cast<uint8_t*>(buffer);
  std::fill(bits, bits + length, uint8_t{0});
  WalkIds(kStatusLevels[Row(level)], [&](uint32_t id) {
    // A short list has no room for the high ids.
    if ((id - 1) / 8 >= static_cast<uint32_t>(length)) return;
    if (ApiIsItemSupported(kApiKindStatus, id)) SetBit(bits, id);
  });
  return length;
}
