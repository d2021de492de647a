// Feed and bin rules. Owns the bin-to-tray table and the automatic selection list; reads the
// tray settings through the cached field getters. Writes nothing.
#include "common/items/cap_feed.h"

#include "common/items/cap_tray_rules.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_store.h"

namespace {

using Getter = uint64_t (*)(const DriverContext*);

// Getters, not values: each rule reads the tray's settings from the context it is given, so these
// constant tables hold no state of their own.
struct Tray {
  Getter paper;
  Getter orient;
  Getter lock;  // null: the tray cannot be locked
};

// Paper getters count trays from 1, orientation and lock getters from 0, so tray 1 pairs
// Tray1Paper with Orient0 and Lock0, and the large tray pairs Tray26 with 25. A new row must keep
// that offset or it reads a neighbour's setting.
const Tray kTray1 = {DmGetVdmTray1Paper, DmGetVdmTrayOrient0, DmGetVdmTrayLock0};
const Tray kTray2 = {DmGetVdmTray2Paper, DmGetVdmTrayOrient1, DmGetVdmTrayLock1};
const Tray kTray3 = {DmGetVdmTray3Paper, DmGetVdmTrayOrient2, DmGetVdmTrayLock2};
const Tray kTray4 = {DmGetVdmTray4Paper, DmGetVdmTrayOrient3, DmGetVdmTrayLock3};
const Tray kTray5 = {DmGetVdmTray5Paper, DmGetVdmTrayOrient4, DmGetVdmTrayLock4};
const Tray kTray6 = {DmGetVdmTray6Paper, DmGetVdmTrayOrient5, DmGetVdmTrayLock5};
const Tray kTray7 = {DmGetVdmTray7Paper, DmGetVdmTrayOrient6, DmGetVdmTrayLock6};
const Tray kLargeTray = {DmGetVdmTray26PaperLCT1, DmGetVdmTrayOrient25, DmGetVdmTrayLock25};
const Tray kManualTray = {DmGetVdmTray28PaperManual, DmGetVdmTrayOrient27, DmGetVdmTrayLock27};
const Tray kMultiTray = {DmGetVdmTray29PaperMulti, DmGetVdmTrayOrient28, DmGetVdmTrayLock28};
const Tray kExternalTray = {DmGetVdmTray30PaperExt1, DmGetVdmTrayOrient29, nullptr};
const Tray kTray17 = {DmGetVdmTray17Paper, DmGetVdmTrayOrient16, DmGetVdmTrayLock16};
const Tray kTray18 = {DmGetVdmTray18Paper, DmGetVdmTrayOrient17, DmGetVdmTrayLock17};
const Tray kTray19 = {DmGetVdmTray19Paper, DmGetVdmTrayOrient18, DmGetVdmTrayLock18};
const Tray kTray20 = {DmGetVdmTray20Paper, DmGetVdmTrayOrient19, DmGetVdmTrayLock19};
const Tray kTray15 = {DmGetVdmTray15Paper, DmGetVdmTrayOrient14, DmGetVdmTrayLock14};
const Tray kTray16 = {DmGetVdmTray16Paper, DmGetVdmTrayOrient15, DmGetVdmTrayLock15};

// Bin codes do not follow tray numbers: bin 3 is tray 2 and bin 2 is tray 3.
struct BinRow {
  uint16_t bin;
  const Tray* tray;
};

// Bins named directly; bin 4 and automatic selection are resolved at call time.
const BinRow kBins[] = {
    {1, &kTray1},        {3, &kTray2},          {2, &kTray3},    {256, &kTray4},
    {261, &kTray5},      {262, &kTray6},        {263, &kTray7},  {11, &kLargeTray},
    {kCapBinExternal, &kExternalTray},          {287, &kTray17}, {288, &kTray18},
    {289, &kTray19},     {290, &kTray20},       {295, &kTray15}, {296, &kTray16},
};

// The automatic list in the order the printer tries it; an optional tray counts only while
// its source option is installed. The external tray is never chosen automatically.
struct AutoRow {
  const Tray* tray;
  Getter installed;  // null: always present
};
const AutoRow kAutoList[] = {
    {&kTray1, nullptr},  {&kTray2, nullptr},  {&kTray3, nullptr},
    {&kTray4, nullptr},  {&kTray5, nullptr},  {&kTray6, nullptr},
    {&kTray7, nullptr},  {&kLargeTray, DmGetVdmSourceOptionTypeLCT1},
    {&kMultiTray, DmGetVdmSourceOptionTypeMulti},
    {&kManualTray, DmGetVdmSourceOptionTypeManual},
    {&kTray17, nullptr}, {&kTray18, nullptr}, {&kTray19, nullptr},
    {&kTray20, nullptr}, {&kTray15, nullptr}, {&kTray16, nullptr},
};

// Null means no tray stands behind the bin. With both options installed, the manual tray wins for
// bin 4, while the automatic list names the multi tray first.
const Tray* TrayOfBin(const DriverContext* ctx, uint16_t bin) {
  if (bin == kCapBinManualOrMulti) {
    if (DmGetVdmSourceOptionTypeManual(ctx)) return &kManualTray;
    if (DmGetVdmSourceOptionTypeMulti(ctx)) return &kMultiTray;
    return nullptr;
  }
  for (const BinRow& row : kBins)
    if (row.bin == bin) return row.tray;
  return nullptr;
}

// Calls visit(tray) for each tray the bin stands for: the automatic list's unlocked trays for
// automatic selection (a lock counts only there), else the bin's own tray. Stops at the first
// visit that answers true and returns true then.
template <typename Visit>
bool AnyTrayOfBin(const DriverContext* ctx, uint16_t bin, Visit visit) {
  if (bin == kCapBinAuto) {
    for (const AutoRow& row : kAutoList) {
      // An optional tray that is not installed is skipped before its paper is read, so a setting
      // left in its fields cannot match.
      if (row.installed && !row.installed(ctx)) continue;
      if (row.tray->lock && row.tray->lock(ctx)) continue;
      if (visit(*row.tray)) return true;
    }
    return false;
  }
  // A bin named directly is visited even when its tray is locked.
  const Tray* tray = TrayOfBin(ctx, bin);
  return tray && visit(*tray);
}

bool Holds(const DriverContext* ctx, const Tray& tray, int16_t size) {
  // Both sides are cut to 16 unsigned bits. A size of -1 would otherwise widen to 64 one-bits and
  // miss a stored 0xFFFF; here both become 65535.
  return static_cast<uint16_t>(tray.paper(ctx)) == static_cast<uint16_t>(size);
}

uint16_t Source(const DriverContext* ctx) {
  return static_cast<uint16_t>(DmGetDefaultSource(ctx));
}

}  // namespace

int32_t CapGetPrintPaperOrient(const DriverContext* ctx) {
  if (!ctx) return 0;
  auto orientation = static_cast<int16_t>(DmGetOrientation(ctx));
  auto nup = static_cast<uint16_t>(DmGetVdmNUPType(ctx));
  // Orientation 1 with N-up selected and type 4 gives 1; with N-up off and no matching duplex type
  // it gives 0. An N-up type of 0 or 19 falls through to the duplex test.
  if (DmGetVdmFuncSelectNup(ctx) == 1 && nup >= 1 && nup <= 18) return orientation == 1;
  if (DmGetVdmFuncSelectDuplex(ctx) == 1 && static_cast<uint8_t>(DmGetVdmDuplexType(ctx)) >= 17)
    return orientation == 1;
  // Without a turning layout, any orientation other than 1, including 0, gives 1.
  return orientation != 1;
}

int32_t CapIsBinSizeOrient(DriverContext* ctx, uint16_t bin, int16_t size, int32_t tray_orient) {
  if (!ctx) return 0;
  return AnyTrayOfBin(ctx, bin, [&](const Tray& t) {
    // Size and orientation must match on the same tray; two trays that each meet one condition do
    // not add up to a match.
    return Holds(ctx, t, size) && static_cast<int32_t>(t.orient(ctx)) == tray_orient;
  });
}

int32_t CapIsSizeInSource(DriverContext* ctx, int16_t size, int32_t tray_orient) {
  if (!ctx) return 0;
  return CapIsBinSizeOrient(ctx, Source(ctx), size, tray_orient);
}

int32_t CapIsPaperInSource(DriverContext* ctx, int16_t size, int32_t tray_orient) {
  if (!ctx) return 0;
  uint16_t bin = Source(ctx);
  // After this switch tray 1 is read as a directly named bin, so its lock no longer matters.
  if (bin == kCapBinAuto && !CapIsAutoSelectModel(ctx)) bin = 1;
  return CapIsBinSizeOrient(ctx, bin, size, tray_orient);
}

int32_t CapGetSourceOrientBits(DriverContext* ctx, int16_t size) {
  if (!ctx) return 0;
  int32_t bits = 0;
  // The visitor answers false so that the walk reaches every tray. With the size in tray 1 at
  // orientation 0 and in tray 2 at orientation 1, the bits become 1 | 2 = 3; stopping at the first
  // match would leave 1.
  AnyTrayOfBin(ctx, Source(ctx), [&](const Tray& t) {
    if (Holds(ctx, t, size)) bits |= t.orient(ctx) ? 2 : 1;
    return false;
  });
  return bits;
}

int32_t CapIsBinSize(DriverContext* ctx, uint16_t bin, int16_t size) {
  // The external tray never counts as holding the paper, though its paper can be read.
  if (!ctx || bin == kCapBinExternal) return 0;
  return AnyTrayOfBin(ctx, bin, [&](const Tray& t) { return Holds(ctx, t, size); });
}

int32_t CapGetBinPaper(DriverContext* ctx, uint16_t bin, uint16_t* paper, int32_t* tray_orient) {
  // Automatic selection can stand for several trays, so there is no single paper to report.
  if (!ctx || bin == kCapBinAuto) return 0;
  const Tray* tray = TrayOfBin(ctx, bin);
  if (!tray) return 0;
  // Either output pointer may be null. The result 1 says that the bin has a tray, whatever paper
  // value that tray reports.
  if (paper) *paper = static_cast<uint16_t>(tray->paper(ctx));
  if (tray_orient) *tray_orient = static_cast<int32_t>(tray->orient(ctx));
  return 1;
}

// The finisher rules use this list to refuse landscape feed. The size is compared at full width,
// so 65544 does not pass for 8.
int32_t CapIsPortraitOnlySize(DriverContext*, int32_t size) {
  static const int16_t kSizes[] = {8, 12, 5, 3, 514, 513, 14, 517, 512};
  for (int16_t s : kSizes)
    if (s == size) return 1;
  return 0;
}

int32_t CapGetSameSizeOfBin(DriverContext* ctx, uint16_t bin) {
  if (!ctx) return 0;
  return CapIsBinSize(ctx, bin, static_cast<int16_t>(CapGetOutputPaperSize(ctx)));
}

int32_t CapGetSamePaperOfTrayItem(DriverContext* ctx, uint32_t tray_item_id) {
  if (!ctx) return 0;
  auto bin = static_cast<uint16_t>(ItmGetValue(ctx, tray_item_id, nullptr));
  uint16_t paper = 0;
  int32_t orient = 0;
  // A tray item set to automatic selection also ends here with 0, since no single paper can be
  // compared.
  if (!CapGetBinPaper(ctx, bin, &paper, &orient)) return 0;
  return CapIsPaperInSource(ctx, static_cast<int16_t>(paper), orient);
}
