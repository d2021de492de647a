// Tray and size-class rules. Owns the size-class table, the tray list and the fit-paper list
// of this driver's model; never writes a setting.
#include "common/items/cap_tray_rules.h"

#include "common/items/cap_feed.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

namespace {

constexpr uint8_t kModelNumber = 144;

// The scan in CapGetSizeClass stops at the row of size 0, so that row must stay last; its class 0
// is also the answer for an unlisted size.
constexpr CapSizeClassRow kSizeClasses[] = {
    {8, 1, 0},   {12, 1, 0},  {3, 1, 0},   {5, 1, 0},   {9, 2, 0},   {1, 2, 0},   {6, 3, 0},
    {11, 3, 0},  {13, 3, 0},  {70, 3, 0},  {88, 3, 0},  {43, 3, 0},  {82, 3, 0},  {7, 3, 0},
    {514, 3, 0}, {513, 3, 0}, {14, 3, 0},  {517, 3, 0}, {93, 3, 0},  {384, 3, 0}, {385, 3, 0},
    {386, 3, 0}, {387, 3, 0}, {388, 3, 0}, {389, 3, 0}, {390, 3, 0}, {391, 3, 0}, {392, 3, 0},
    {393, 3, 0}, {256, 3, 0}, {448, 3, 0}, {0, 0, 0},
};
constexpr int16_t kTrayList[] = {1, 3, 2, 256, 261, 262, 263, 0};
constexpr int16_t kNoTrays[] = {0};
// This driver fits to no listed size: the list holds only its end mark.
constexpr int32_t kFitPapers[] = {0};
// Divides the two parts of a fit-paper list, so 1027 can't itself be listed as a paper size there.
constexpr int32_t kFitSeparator = 1027;

bool IsOurModel(DriverContext* ctx) {
  // Only the low byte of the stored value is compared: 144 matches, and so would 400, which is 256
  // + 144.
  return static_cast<uint8_t>(ItmGetValue(ctx, kItmId_vdmMachineID, nullptr)) == kModelNumber;
}

constexpr uint16_t kManualBin = kCapBinManualOrMulti;

bool UsesManual(DriverContext* ctx, uint32_t tray_item) {
  return static_cast<uint16_t>(ItmGetValue(ctx, tray_item, nullptr)) == kManualBin;
}

// A tray-list scan: a bin without a tray keeps the sentinels and never matches; locks are
// not consulted.
template <typename Match>
int32_t ScanTrayList(DriverContext* ctx, Match match) {
  for (const int16_t* bin = CapGetTrayList(ctx); *bin; ++bin) {
    // Both sentinels are set anew for each bin, so a bin that reports nothing can't inherit the
    // paper of the bin before it.
    uint16_t paper = 0xFFFF;
    int32_t orient = -1;
    CapGetBinPaper(ctx, static_cast<uint16_t>(*bin), &paper, &orient);
    if (match(paper, orient)) return 1;
  }
  return 0;
}

}  // namespace

const CapSizeClassRow* CapGetSizeClassTable(DriverContext* ctx) {
  // The context is tested first because IsOurModel reads a setting through it. Callers must handle
  // the null result.
  return ctx && IsOurModel(ctx) ? kSizeClasses : nullptr;
}

const int16_t* CapGetTrayList(DriverContext* ctx) {
  // An unknown model gets a list holding just the end mark, not null, so ScanTrayList can
  // dereference the result without a test.
  return ctx && IsOurModel(ctx) ? kTrayList : kNoTrays;
}

const int32_t* CapGetFitPaperList() { return kFitPapers; }

int32_t CapIsAutoSelectModel(DriverContext*) { return 1; }

uint8_t CapGetSizeClass(DriverContext* ctx, int16_t size) {
  const CapSizeClassRow* row = CapGetSizeClassTable(ctx);
  if (!row) return 0;
  // An unlisted size leaves row on the end row, so the return below needs no separate not-found
  // case.
  for (; row->paperSize; ++row)
    if (row->paperSize == size) break;
  return row->sizeClass;
}

int32_t CapIsOutSizeClass(DriverContext* ctx, uint8_t size_class) {
  if (!ctx) return 0;
  auto size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  // An unlisted output size has class 0, so asking for class 0 answers 1 for it.
  return CapGetSizeClass(ctx, size) == size_class;
}

int32_t CapIsPaperInTrayList(DriverContext* ctx, int16_t size, int32_t tray_orient) {
  if (!ctx) return 0;
  return ScanTrayList(ctx, [&](uint16_t paper, int32_t orient) {
    // Both sides are compared as unsigned 16-bit values, since a negative size would otherwise be
    // promoted to a different int than the bin's paper.
    return paper == static_cast<uint16_t>(size) && orient == tray_orient;
  });
}

int32_t CapIsClassInTrayList(DriverContext* ctx, uint8_t size_class, int32_t tray_orient) {
  if (!ctx) return 0;
  return ScanTrayList(ctx, [&](uint16_t paper, int32_t orient) {
    return CapGetSizeClass(ctx, static_cast<int16_t>(paper)) == size_class &&
           orient == tray_orient;
  });
}

// A sheet folds in the finisher only when the manual tray is free; the paper of a class that
// folds alone must lie in a tray the fold direction suits, a smaller class rides on a larger
// sheet of class 1 or 2.
int32_t CapCanFeedOutSizeClass(DriverContext* ctx, int32_t flag) {
  if (!ctx || !CapIsManualTrayUnused(ctx)) return 0;
  auto size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  int32_t turned = CapGetPrintPaperOrient(ctx);
  // Example: size 9 is class 2. When its orientation equals flag, a tray must hold size 9 itself
  // at tray orientation 0; when it differs, a tray with a class 1 size such as 8 is enough.
  switch (CapGetSizeClass(ctx, size)) {
    case 1:
      return turned == flag ? CapIsPaperInTrayList(ctx, size, 0) : 0;
    case 2:
      return turned == flag ? CapIsPaperInTrayList(ctx, size, 0)
                            : CapIsClassInTrayList(ctx, 1, 0);
    // Neither the print orientation nor flag matters here; a class 1 or class 2 sheet at tray
    // orientation 0 will do.
    case 3:
      return CapIsClassInTrayList(ctx, 1, 0) || CapIsClassInTrayList(ctx, 2, 0);
    default:
      return 0;
  }
}

int32_t CapIsManualTrayUnused(DriverContext* ctx) {
  if (!ctx) return 0;
  struct User {
    uint32_t tray;
    uint32_t function;  // 0: always in force
  };
  // Pairs each tray setting with the function that puts it in force. A tray left on the manual bin
  // by a function that is switched off doesn't count.
  static const User kUsers[] = {
      {kItmId_dmDefaultSource, 0},
      {kItmId_vdmCoverInputTray, kItmId_vdmFuncSelectCover},
      {kItmId_vdmMPInputTray, kItmId_vdmFuncSelectMark},
      {kItmId_vdmBackCoverInputTray, kItmId_vdmFuncSelectBack},
      {kItmId_vdmReverseCoverInputTray, kItmId_vdmFuncSelectReverseCover},
  };
  for (const User& u : kUsers) {
    if (u.function && ItmGetValue(ctx, u.function, nullptr) != 1) continue;
    if (UsesManual(ctx, u.tray)) return 0;
  }
  // Chapters stand outside the table because one function governs several trays: the common
  // chapter tray and the seven checked by CapIsManualTrayInChapters.
  if (ItmGetValue(ctx, kItmId_vdmFuncSelectChapter, nullptr) == 1 &&
      (UsesManual(ctx, kItmId_wdmChapterTray) || CapIsManualTrayInChapters(ctx)))
    return 0;
  return 1;
}

int32_t CapIsManualTrayInChapters(DriverContext* ctx) {
  if (!ctx) return 0;
  static const uint32_t kChapterTrays[] = {
      kItmId_wdmChapterUseTray1, kItmId_wdmChapterUseTray2, kItmId_wdmChapterUseTray3,
      kItmId_wdmChapterUseTray4, kItmId_wdmChapterUseTray5, kItmId_wdmChapterUseTray6,
      kItmId_wdmChapterUseTray7};
  for (uint32_t id : kChapterTrays)
    if (UsesManual(ctx, id)) return 1;
  return 0;
}

uint64_t CapGetSettingValue(DriverContext* ctx, uint32_t item_id) {
  // A null context reads as 0, which the caller can't tell from a stored 0.
  return ctx ? ItmGetValue(ctx, item_id, nullptr) : 0;
}

int16_t CapIsCustomPaper(DriverContext* ctx, int32_t size) {
  return size == 256 || size == 448 || CapIsFreeSizePaper(ctx, size);
}

int16_t CapIsFreeSizePaper(DriverContext*, int32_t size) {
  return (size >= 384 && size <= 393) || size == 449;
}

int32_t CapIsFitPaperListed(DriverContext* ctx, int32_t paper_size) {
  if (!ctx) return 0;
  int32_t target = CapGetFitPaperSize(ctx);
  const int32_t* entry = CapGetFitPaperList();
  // Targets 9 and 1 search from the start of the list; other targets first skip past the
  // separator.
  if (target != 9 && target != 1) {
    while (*entry && *entry != kFitSeparator) ++entry;
    // Without a separator the scan stops on the end mark, and stepping over that would read past
    // the array.
    if (!*entry) return 0;
    ++entry;
  }
  // Stopping at the separator as well keeps a search for target 9 or 1 out of the second part.
  // With the present empty list, the answer is 0 for every paper size.
  for (; *entry && *entry != kFitSeparator; ++entry)
    if (*entry == paper_size) return 1;
  return 0;
}

int32_t CapGetFitPaperNeeded(DriverContext* ctx) {
  return ctx && CapIsOutputFitNeeded(ctx) != 0;
}
