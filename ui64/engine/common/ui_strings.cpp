// The context's UI resource modules and the strings loaded from them, and the printer's help
// module. Owns the two resource module slots of the context: loads on first use, frees at the
// end. Never writes a string buffer past its capacity, and always leaves it terminated. Never
// runs code of a help module, and never loads one from outside the driver's own folder. Never
// hands a resource string to a formatter as its format.
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/common/ui_string_format.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/module.h"
#include "vxp/text.h"

namespace {

// The context of the live miss scope of this thread, and whether its module was found missing.
struct MissScope {
  const DriverContext* ctx = nullptr;
  bool missing = false;
};
thread_local MissScope t_missScope;

}  // namespace

UiResourceMissScope::UiResourceMissScope(DriverContext* ctx)
    : owner_(ctx != nullptr && t_missScope.ctx == nullptr) {
  if (owner_) t_missScope = MissScope{ctx, false};
}

UiResourceMissScope::~UiResourceMissScope() {
  if (owner_) t_missScope = MissScope{};
}

HMODULE UiGetResourceModule(DriverContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->resModule1) return ctx->resModule1;
  const bool scoped = t_missScope.ctx == ctx;
  if (scoped && t_missScope.missing) return nullptr;
  const WCHAR* path = EnvGetResourceDllPath(ctx);
  if (path && path[0]) ctx->resModule1 = LoadLibraryW(path);
  if (scoped && !ctx->resModule1) t_missScope.missing = true;
  return ctx->resModule1;
}

void UiFreeResourceModules(DriverContext* ctx) {
  if (!ctx) return;
  if (ctx->resModule1) FreeLibrary(ctx->resModule1);
  if (ctx->resModule2) FreeLibrary(ctx->resModule2);
  ctx->resModule1 = nullptr;
  ctx->resModule2 = nullptr;
}

int UiLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity, int decorate) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  HMODULE module = UiGetResourceModule(ctx);
  if (!module) return 0;
  // A capacity of 0 would ask for a pointer into the module instead of a copy; ruled out above.
  int n = LoadStringW(module, id, buffer, capacity);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  if (n >= capacity) n = capacity - 1;
  buffer[n] = 0;
  if (decorate) {
    UiDecorateString(ctx, id, buffer, capacity);
    buffer[capacity - 1] = 0;
    n = 0;
    while (buffer[n]) ++n;
  }
  return n;
}

void UiSetDecimalComma(WCHAR* text) {
  if (!text) return;
  size_t len = 0;
  while (text[len]) ++len;
  // Only the numbers after the last '(' are ours to change; a name before it keeps its dots.
  for (size_t i = len; i-- > 0;) {
    if (text[i] == u'(') break;
    if (text[i] == u'.') text[i] = u',';
  }
}

namespace {

// ---- The decoration table ----
// Rows come in runs of rising string ids; a run of kind 1, 2 or 6 numbers its items from
// firstItem on, the other kinds read no item.
struct DecorationRun {
  uint32_t firstString;
  uint32_t lastString;
  uint32_t firstItem;
  uint32_t kind;
};
constexpr DecorationRun kDecorationRuns[] = {
    {29, 37, kItmId_wdmPrintPostTray1Name, kUiDecorItemText},
    {813, 821, kItmId_wdmPrintPostTray1Name, kUiDecorItemText},
    {50017, 50025, kItmId_wdmPrintPostTray1Name, kUiDecorItemText},
    {109, 118, 1, kUiDecorPaperSize},
    {752, 753, 11, kUiDecorPaperSize},
    {13379, 13379, 11, kUiDecorPaperSize},
    {13383, 13383, 12, kUiDecorPaperSize},
    {153, 154, 0, kUiDecorUnitName},
    {565, 580, 0, kUiDecorByModules},
    {13273, 13276, 0, kUiDecorNumberRange},
    {13708, 13723, kItmId_wdmCustomMedia1Name, kUiDecorMediaName},
};

struct DecorationTable {
  UiStringDecoration rows[kUiStringDecorationRows + 1];
};

constexpr DecorationTable MakeDecorationTable() {
  DecorationTable table{};
  int n = 0;
  for (const DecorationRun& run : kDecorationRuns) {
    for (uint32_t id = run.firstString; id <= run.lastString; ++id) {
      const uint32_t item = run.firstItem == 0 ? 0 : run.firstItem + (id - run.firstString);
      table.rows[n++] = {id, item, run.kind};
    }
  }
  table.rows[n] = {0, 0, 0};
  return table;
}

constexpr DecorationTable kDecorations = MakeDecorationTable();

constexpr int CountDecorationRows() {
  int n = 0;
  while (kDecorations.rows[n].stringId != 0) ++n;
  return n;
}
static_assert(CountDecorationRows() == kUiStringDecorationRows, "one row per decorated id");

const UiStringDecoration* FindDecoration(UINT id) {
  for (const UiStringDecoration* row = kDecorations.rows; row->stringId != 0; ++row) {
    if (row->stringId == id) return row;
  }
  return nullptr;
}

// The custom size pages whose edits the number-range strings describe.
constexpr uintptr_t kPageFreeSize = 1017;
constexpr uintptr_t kPageFreeSizeInput = 1041;
// Number-range strings 13273 and 13274 give lengths; the two after them give widths.
constexpr UINT kStrRangeLengthLast = 13274;
// Paper-size strings of the stored custom sizes and of the two live custom sizes.
constexpr UINT kStrCustomSlotFirst = 109;
constexpr UINT kStrCustomSlotLast = 118;
constexpr UINT kStrPaperFreeSize = 752;
constexpr UINT kStrPaperFreeSizeAlt = 13379;
constexpr UINT kStrPrintFreeSize = 753;
constexpr UINT kStrPrintFreeSizeAlt = 13383;
constexpr int kFreeSizeWidth = 0;  // PgGetFreeSizeLimits' dimension
constexpr int kFreeSizeLength = 1;

constexpr size_t kSecondNameMinChars = 8;  // the letters at length - 8, - 6 and - 5
constexpr int kMaxScaleDecimals = 4;
constexpr int kUnitNameChars = 16;  // 15 characters of a unit name
constexpr int kNumberChars = 32;
constexpr size_t kFreeSizeNameChars = sizeof(FreeSizeEntry::userName);

// Appends text after what buffer holds, cut at capacity - 1.
void Append(WCHAR* buffer, int capacity, const WCHAR* text) {
  VxpWcsCat(buffer, static_cast<size_t>(capacity), text);
}

// The display unit's name (string 153 or 154), not decorated.
void LoadUnitName(DriverContext* ctx, int metric, WCHAR* unit) {
  UiLoadString(ctx, metric ? kUiStrUnitMetric : kUiStrUnitInch, unit, kUnitNameChars, 0);
}

// A length in 1/1200 inch held between the limits of its custom size, when they are known.
int32_t ClampToLimits(DriverContext* ctx, const FreeSizeEntry& entry, int32_t value,
                      int dimension) {
  int32_t maximum = 0, minimum = 0;
  if (!PgGetFreeSizeLimits(ctx, entry.tray, entry.orient, &maximum, &minimum, dimension)) {
    return value;
  }
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  return value;
}

// Kind 2: "(W x L unit)" after the string; a stored custom size also takes its user name.
void DecoratePaperSize(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity) {
  int32_t width = 0, length = 0;
  if (id >= kStrCustomSlotFirst && id <= kStrCustomSlotLast) {
    if (!ctx->work) return;
    const FreeSizeEntry& entry = ctx->work->freeSizes[id - kStrCustomSlotFirst];
    width = ItmGetDisplayLength(ctx, 0, ClampToLimits(ctx, entry, entry.width, kFreeSizeWidth));
    length =
        ItmGetDisplayLength(ctx, 0, ClampToLimits(ctx, entry, entry.length, kFreeSizeLength));
    WCHAR name[kFreeSizeNameChars] = {};
    EnvAnsiToWide(name, kFreeSizeNameChars, entry.userName, static_cast<int>(kFreeSizeNameChars));
    VxpWcsCopy(buffer, static_cast<size_t>(capacity), name);
  } else if (id == kStrPaperFreeSize || id == kStrPaperFreeSizeAlt) {
    width = ItmGetDisplayLength(ctx, kItmId_vdmPaperFreeSizeWidth, 0);
    length = ItmGetDisplayLength(ctx, kItmId_vdmPaperFreeSizeLength, 0);
  } else if (id == kStrPrintFreeSize || id == kStrPrintFreeSizeAlt) {
    width = ItmGetDisplayLength(ctx, kItmId_vdmPrintFreeSizeWidth, 0);
    length = ItmGetDisplayLength(ctx, kItmId_vdmPrintFreeSizeLength, 0);
  } else {
    return;
  }
  const int metric = ItmIsMetricDisplay(ctx);
  WCHAR size[2 * kNumberChars] = {};
  if (metric) {
    VxpFormatW(size, std::size(size), u"(%ld.%01d x %ld.%01d", static_cast<LONG>(width / 10),
               static_cast<int>(width % 10), static_cast<LONG>(length / 10),
               static_cast<int>(length % 10));
  } else {
    VxpFormatW(size, std::size(size), u"(%ld.%02d x %ld.%02d", static_cast<LONG>(width / 100),
               static_cast<int>(width % 100), static_cast<LONG>(length / 100),
               static_cast<int>(length % 100));
  }
  WCHAR unit[kUnitNameChars] = {};
  LoadUnitName(ctx, metric, unit);
  Append(buffer, capacity, size);
  Append(buffer, capacity, unit);
  Append(buffer, capacity, u")");
  if (ItmUsesDecimalComma(ctx)) UiSetDecimalComma(buffer);
}

// Kind 5: the minimum and the maximum of the custom size edit the current page shows.
void DecorateNumberRange(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity) {
  const int metric = ItmIsMetricDisplay(ctx);
  WCHAR minimum[kNumberChars] = {};
  WCHAR maximum[kNumberChars] = {};
  uint32_t trayItem = 0, orientItem = 0;
  if (ctx->pageId == kPageFreeSize) {
    trayItem = kItmId_wdmFreeSizeTray;
    orientItem = kItmId_wdmFreeSizeOrient;
  } else if (ctx->pageId == kPageFreeSizeInput) {
    const bool paper = ItmGetValue(ctx, kItmId_wdmInputFreeSizeType, nullptr) == 1;
    trayItem = paper ? kItmId_vdmPaperFreeSizeTray : kItmId_vdmPrintFreeSizeTray;
    orientItem = paper ? kItmId_vdmPaperFreeSizeOrient : kItmId_vdmPrintFreeSizeOrient;
  }
  if (trayItem == 0) {
    VxpWcsCopy(minimum, kNumberChars, metric ? u"0" : u"0.00");
    VxpWcsCopy(maximum, kNumberChars, minimum);
  } else {
    // Limits the page does not know read as 0, the same as on any other page.
    int32_t high = 0, low = 0;
    const int dimension = id <= kStrRangeLengthLast ? kFreeSizeLength : kFreeSizeWidth;
    if (!PgGetFreeSizeLimits(ctx, static_cast<int32_t>(ItmGetValue(ctx, trayItem, nullptr)),
                             static_cast<int32_t>(ItmGetValue(ctx, orientItem, nullptr)), &high,
                             &low, dimension)) {
      high = low = 0;
    }
    const int32_t scale = metric ? 10 : 100;
    UiFormatScaledNumber(minimum, kNumberChars, scale, ItmGetDisplayLength(ctx, 0, low), ctx);
    UiFormatScaledNumber(maximum, kNumberChars, scale, ItmGetDisplayLength(ctx, 0, high), ctx);
    // Whole millimetres show without their ".0".
    for (WCHAR* number : {minimum, maximum}) {
      const size_t n = VxpWcsLen(number);
      if (metric && n >= 2 && number[n - 1] == u'0') number[n - 2] = 0;
    }
  }
  // The loaded text is the format; a copy keeps it while the buffer takes the result.
  const size_t cap = static_cast<size_t>(capacity);
  std::unique_ptr<WCHAR[]> format(new (std::nothrow) WCHAR[cap]);
  if (!format) return;
  VxpWcsCopy(format.get(), cap, buffer);
  UiFillTwoPlaces(buffer, cap, format.get(), minimum, maximum);
}

}  // namespace

void UiDecorateString(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity) {
  if (!ctx || !buffer || capacity <= 0) return;
  // A buffer without a terminator inside its capacity is cut to one first.
  buffer[VxpWcsNLen(buffer, static_cast<size_t>(capacity - 1))] = 0;
  const UiStringDecoration* row = FindDecoration(id);
  if (!row) return;
  switch (row->kind) {
    case kUiDecorItemText: {
      // The item's text lands after ':' within what is left of the buffer.
      const SettingItem* item = ItmFindById(ctx, row->itemId);
      Append(buffer, capacity, u":");
      const size_t used = VxpWcsLen(buffer);
      if (item && used + 1 < static_cast<size_t>(capacity)) {
        ItmGetItemText(ctx, item, buffer + used, capacity - static_cast<int>(used));
      }
      break;
    }
    case kUiDecorPaperSize:
      DecoratePaperSize(ctx, id, buffer, capacity);
      break;
    case kUiDecorUnitName: {
      WCHAR unit[kUnitNameChars] = {};
      LoadUnitName(ctx, ItmIsMetricDisplay(ctx), unit);
      VxpWcsCopy(buffer, static_cast<size_t>(capacity), unit);
      break;
    }
    case kUiDecorByModules: {
      UcfDecorateRecord record{static_cast<int64_t>(id), buffer,
                               static_cast<uint64_t>(capacity)};
      UiRaiseUcfEvent(ctx, kUcfEvDecorate, &record);
      break;
    }
    case kUiDecorNumberRange:
      DecorateNumberRange(ctx, id, buffer, capacity);
      break;
    default:
      // Custom media names replace the string only in builds with that feature; not this one.
      break;
  }
  buffer[capacity - 1] = 0;
}

HMODULE UiGetAltResourceModule(DriverContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->resModule2) return ctx->resModule2;
  const WCHAR* second = EnvGetSecondResourceDllPath(ctx);
  if (!second || !second[0]) return nullptr;
  // The second name is the first one with three letters changed. A name too short for them
  // comes back unchanged, and loading it would give the first module once more.
  const size_t n = VxpWcsLen(second);
  size_t name = n;
  while (name > 0 && second[name - 1] != u'\\' && second[name - 1] != u'/') --name;
  if (n - name < kSecondNameMinChars) return nullptr;
  ctx->resModule2 = LoadLibraryW(second);
  return ctx->resModule2;
}

int UiFormatScaledNumber(WCHAR* buffer, int capacity, int32_t scale, int32_t value,
                         DriverContext* ctx) {
  if (!buffer || capacity <= 0) return 0;
  int decimals = 0;
  for (int32_t s = scale; s > 1; s /= 10) ++decimals;
  WCHAR text[kNumberChars] = {};
  if (decimals == 0 || decimals > kMaxScaleDecimals) {
    VxpFormatW(text, kNumberChars, u"%ld", static_cast<LONG>(value));
  } else {
    uint32_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // Split the magnitude, so a negative value keeps its sign once and whole decimals.
    const uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value))
                  : static_cast<uint64_t>(value);
    VxpFormatW(text, kNumberChars, u"%s%lu.%0*lu", value < 0 ? u"-" : u"",
               static_cast<DWORD>(magnitude / unit), decimals,
               static_cast<DWORD>(magnitude % unit));
  }
  VxpWcsCopy(buffer, static_cast<size_t>(capacity), text);
  if (ItmUsesDecimalComma(ctx)) UiSetDecimalComma(buffer);
  return static_cast<int>(VxpWcsLen(buffer));
}

const UiStringDecoration* UiGetStringDecorationTable(int32_t* count) {
  if (count) *count = kUiStringDecorationRows;
  return kDecorations.rows;
}

namespace {

constexpr WCHAR kHelpModuleExtension[] = u"dll";

// A help file name the driver folder can hold: not empty, no folder, drive or "..". Any user
// allowed to change the printer may write the printer data it comes from.
bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

}  // namespace

HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module) {
  if (!module) return nullptr;
  if (*module) return *module;
  WCHAR name[MAX_PATH] = {};
  if (!EnvReadHelpFileNameByHandle(name, sizeof name, printer)) return nullptr;
  std::u16string file(name, VxpWcsNLen(name, MAX_PATH));
  if (!IsPlainFileName(file)) return nullptr;
  // The extension after the last dot becomes "dll"; a name without a dot is replaced whole.
  const size_t dot = file.rfind(u'.');
  file.erase(dot == std::u16string::npos ? 0 : dot + 1);
  file += kHelpModuleExtension;
  // The folder of the printer's own driver record, or no module: never a folder other drivers
  // share.
  WCHAR folder[MAX_PATH] = {};
  if (!EnvGetRecordDriverDirectory(printer, folder, MAX_PATH)[0]) return nullptr;
  const std::u16string path = folder + file;
  if (path.size() >= MAX_PATH) return nullptr;
  // As data: strings only, no code and no DllMain. A name of an image already loaded gives
  // that image back (the loader's rule), which runs nothing new either.
  *module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return *module;
}

void UiFreeModule(HMODULE module) {
  if (module) FreeLibrary(module);
}
