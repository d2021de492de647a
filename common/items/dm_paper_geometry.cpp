// Paper geometry: paper dimensions and printable areas from the model's paper feature and the
// custom-size records, and the source and destination geometry items computed from them.
// Reads model records only by copy (they may be misaligned); never refreshes a custom-size
// record that the paper has no slot for; never stores a printable size below zero.
#include "common/items/dm_paper_geometry.h"

#include <utility>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/store/stg_free_size.h"
#include "ui64/engine/common/ui_services.h"

namespace {

constexpr int16_t kLandscape = 2;           // dmOrientation
constexpr uint16_t kPaperSameAsDocument = 1024;  // vdmOutPaperSize
constexpr int32_t kPrintSizePaper = 448;
constexpr int32_t kTypedSizePaper = 256;
constexpr int32_t kSizeTolerance = 17;      // 0.1 mm, for sizes measured off a scanned page

const FeatureNode* PaperFeature(const DriverContext* ctx) {
  return ctx ? MdlGetFeatureNode(kItmId_dmPaperSize, ctx) : nullptr;
}

// The paper option with the id (16-bit compare); false when none.
bool FindPaperOption(const DriverContext* ctx, const FeatureNode* node, uint16_t option_id,
                     ImgPageOption* out) {
  for (const void* option = MdlGetFeatureOptions(kItmId_dmPaperSize, ctx, nullptr);
       option != nullptr; option = MdlGetNextOption(node, option)) {
    auto page = MdlImgRead<ImgPageOption>(option);
    if (static_cast<uint16_t>(page.base.optionId) == option_id) {
      *out = page;
      return true;
    }
  }
  return false;
}

bool ConditionHolds(const DriverContext* ctx, const ImgPaper& entry) {
  if (entry.conditionItem == 0) return true;
  return static_cast<uint16_t>(ItmGetShownValueByUiNumber(ctx, entry.conditionItem, nullptr)) ==
         entry.conditionValue;
}

// The first entry of the list for the resolution (and the orientation when one is given)
// whose condition holds.
bool FindPaperEntry(const DriverContext* ctx, uint64_t first, uint16_t resolution,
                    const uint16_t* orientation, ImgPaper* out) {
  for (uint64_t at = first; at != 0;) {
    auto entry = MdlImgRead<ImgPaper>(reinterpret_cast<const void*>(static_cast<uintptr_t>(at)));
    if (entry.resolution == resolution &&
        (orientation == nullptr || entry.orientation == *orientation) &&
        ConditionHolds(ctx, entry)) {
      *out = entry;
      return true;
    }
    at = entry.next;
  }
  return false;
}

int16_t Orientation(const DriverContext* ctx) {
  return static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmOrientation, nullptr));
}

// 1/1200 inch to 0.1 mm, rounded up as the size fields show it.
int32_t ToTenthsMm(int32_t dots) {
  return static_cast<int32_t>(
      ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(dots), kItmBaseResolution));
}

void PutDims(int32_t* dims, int32_t width, int32_t length, bool exchange) {
  if (!dims) return;
  if (exchange) std::swap(width, length);
  dims[0] = width;
  dims[1] = length;
}

// The record's size after a refresh from the custom-paper items.
void CapturedSize(DriverContext* ctx, int32_t paper_id, int32_t slot, int32_t* width,
                  int32_t* length) {
  StgCaptureCustomPaperRecord(ctx, paper_id, slot);
  *width = ctx->work->freeSizes[slot].width;
  *length = ctx->work->freeSizes[slot].length;
}

// The size of the slot loaded into the current free-size items.
void LoadedSize(DriverContext* ctx, int32_t slot, int32_t* width, int32_t* length) {
  StgPutFreeSizeToItems(ctx, slot);
  *width = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_wdmFreeSizeWidth, nullptr));
  *length = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_wdmFreeSizeLength, nullptr));
}

bool HasSlot(DriverContext* ctx, int32_t paper_id) {
  return ctx->work != nullptr && DmIsFreeSizePaper(paper_id, ctx);
}

// Writes the saved dmPaperSize back on every way out of a scope that borrows it.
class PaperSizeRestorer {
 public:
  explicit PaperSizeRestorer(DriverContext* ctx)
      : ctx_(ctx), saved_(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr)) {}
  ~PaperSizeRestorer() { ItmSetValue(ctx_, kItmId_dmPaperSize, saved_); }
  PaperSizeRestorer(const PaperSizeRestorer&) = delete;
  PaperSizeRestorer& operator=(const PaperSizeRestorer&) = delete;

 private:
  DriverContext* ctx_;
  uint64_t saved_;
};

bool InRange(int32_t value, int32_t low, int32_t tolerance) {
  return value >= low && int64_t{value} <= int64_t{low} + tolerance;
}

struct GeometryItems {
  uint32_t length, width, printableLength, printableWidth, xOffset, yOffset;
};

constexpr GeometryItems kSrcItems = {kItmId_vdmSrcPaperLengthDot,    kItmId_vdmSrcPaperWidthDot,
                                     kItmId_vdmSrcPaperPrnLengthDot, kItmId_vdmSrcPaperPrnWidthDot,
                                     kItmId_vdmSrcXOffset,           kItmId_vdmSrcYOffset};
constexpr GeometryItems kDstItems = {kItmId_vdmDstPaperLengthDot,    kItmId_vdmDstPaperWidthDot,
                                     kItmId_vdmDstPaperPrnLengthDot, kItmId_vdmDstPaperPrnWidthDot,
                                     kItmId_vdmDstXOffset,           kItmId_vdmDstYOffset};
constexpr uint32_t GeometryItems::*kGeometryMembers[] = {
    &GeometryItems::length,         &GeometryItems::width,   &GeometryItems::printableLength,
    &GeometryItems::printableWidth, &GeometryItems::xOffset, &GeometryItems::yOffset};

// dmFields bits of the public custom size.
constexpr uint32_t kPaperFieldBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

// A length for a u32 item: below zero is 0, never a wrapped count.
uint32_t NonNegative(int64_t length) {
  if (length < 0) return 0;
  return length > int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(length);
}

// A size less its margins on both sides; 0 rather than a wrapped count for margins wider than
// the paper.
uint32_t PrintableDots(uint32_t size, int32_t margin) {
  return NonNegative(int64_t{size} - 2 * int64_t{margin});
}

void PutSizeAndMargins(DriverContext* ctx, const GeometryItems& items, uint32_t length,
                       uint32_t width, const RECT& area) {
  ItmSetValue(ctx, items.length, length);
  ItmSetValue(ctx, items.width, width);
  ItmSetValue(ctx, items.printableLength, PrintableDots(length, area.top));
  ItmSetValue(ctx, items.printableWidth, PrintableDots(width, area.left));
  ItmSetValue(ctx, items.xOffset, NonNegative(area.left));
  ItmSetValue(ctx, items.yOffset, NonNegative(area.top));
}

void PutModelArea(DriverContext* ctx, const GeometryItems& items, const int32_t size[2],
                  const RECT& area) {
  ItmSetValue(ctx, items.length, NonNegative(size[1]));
  ItmSetValue(ctx, items.width, NonNegative(size[0]));
  ItmSetValue(ctx, items.printableLength, NonNegative(int64_t{area.bottom} - area.top));
  ItmSetValue(ctx, items.printableWidth, NonNegative(int64_t{area.right} - area.left));
  ItmSetValue(ctx, items.xOffset, NonNegative(area.left));
  ItmSetValue(ctx, items.yOffset, NonNegative(area.top));
}

uint32_t Resolution(const DriverContext* ctx, uint32_t item_id) {
  return static_cast<uint16_t>(ItmGetValue(ctx, item_id, nullptr));
}

void ChangeFields(DriverContext* ctx, uint32_t set, uint32_t clear) {
  auto fields = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_dmFields, nullptr));
  ItmSetValue(ctx, kItmId_dmFields, (fields & ~clear) | set);
}

// A custom length (1200-dpi dots) held within the model's limits of the custom-size item,
// compared in the user's display unit as the size page shows it.
int32_t ClampToLimits(DriverContext* ctx, uint32_t item_id, int32_t dots) {
  int32_t minimum = 0;
  int32_t maximum = 0;
  if (!ItmGetFreeSizeLimits(ctx, item_id, &minimum, &maximum)) return dots;
  int32_t shown = ItmGetDisplayLength(ctx, 0, dots);
  if (shown < minimum) return ItmSetDisplayLength(ctx, 0, minimum);
  if (shown > maximum) return ItmSetDisplayLength(ctx, 0, maximum);
  return dots;
}

// The margin of a paper the model gives no page value for: 4.2 mm, as its metric papers have.
constexpr int64_t kDerivedMarginTenthsMm = 42;

// 0.1 mm to dots at the resolution, to the nearest dot.
int32_t TenthsMmToDots(int64_t tenths, int64_t dpi) {
  return static_cast<int32_t>((tenths * dpi + 127) / 254);
}

// A model paper without a page value for this resolution and orientation is still printed at
// its own size: the area comes from its millimetre size (turned in landscape) and the usual
// margin. Without this the geometry of the previous paper would stay, an A4 page for an A5 job.
int32_t DerivedAreaOfOption(DriverContext* ctx, uint16_t option_id, RECT* area,
                            int32_t size[2]) {
  const FeatureNode* node = PaperFeature(ctx);
  ImgPageOption option{};
  if (!node || !FindPaperOption(ctx, node, option_id, &option)) return 0;
  const int64_t dpi = Resolution(ctx, kItmId_vdmDstResolutionW);
  if (option.paperWidth <= 0 || option.paperLength <= 0 || dpi <= 0) return 0;
  int32_t width = TenthsMmToDots(option.paperWidth, dpi);
  int32_t length = TenthsMmToDots(option.paperLength, dpi);
  if (Orientation(ctx) == kLandscape) std::swap(width, length);
  const int32_t margin = TenthsMmToDots(kDerivedMarginTenthsMm, dpi);
  if (width <= 2 * margin || length <= 2 * margin) return 0;
  *area = RECT{margin, margin, width - margin, length - margin};
  size[0] = width;
  size[1] = length;
  return 1;
}

// The printable area of the paper value as the item's value map shows it.
int32_t AreaOfPaper(DriverContext* ctx, const SettingItem* row, int32_t paper, RECT* area,
                    int32_t size[2]) {
  *area = RECT{};
  size[0] = size[1] = 0;
  auto shown = static_cast<uint16_t>(ItmMapToShownValue(ctx, row, static_cast<uint16_t>(paper)));
  if (CapGetPrintableArea(ctx, area, size, shown)) return 1;
  // A custom paper takes its size elsewhere; only its margins come from here.
  if (paper == kTypedSizePaper || DmIsFreeSizePaper(paper, ctx)) return 0;
  return DerivedAreaOfOption(ctx, shown, area, size);
}

bool IsPaperSizeAllowed(DriverContext* ctx, int32_t paper) {
  return DmIsFieldValueValid(kItmId_dmPaperSize, static_cast<uint16_t>(paper), ctx) ==
         kDmValueAllowed;
}

void SetSrcCustomGeometry(int32_t paper, DriverContext* ctx, DEVMODEW* devmode, int oriented,
                          const RECT& area) {
  StgLoadFreeSizeTable(ctx);
  uint32_t resolution = Resolution(ctx, kItmId_vdmDstResolutionW);
  int32_t slot = StgGetFreeSizeSlotOfPaperId(paper, ctx);
  StgCaptureCustomPaperRecord(ctx, paper, slot);
  StgPutFreeSizeToSrcItems(ctx, slot);
  int32_t length = ClampToLimits(ctx, kItmId_wdmFreeSizeLength, ctx->work->freeSizes[slot].length);
  int32_t width = ClampToLimits(ctx, kItmId_wdmFreeSizeWidth, ctx->work->freeSizes[slot].width);
#if defined(VRAX_BUILD_GR)
  static_cast<void>(oriented);  // the renderer turns a landscape custom size in either form
  bool exchange = Orientation(ctx) == kLandscape;
#else
  bool exchange = oriented != 0 && Orientation(ctx) == kLandscape;
#endif
  if (exchange) std::swap(length, width);
  bool too_long = length > kDmPublicLengthLimitDots || width > kDmPublicLengthLimitDots;
  ItmSetValue(ctx, kItmId_vdmFuncSelectFreeShortOver, too_long ? 1 : 0);
  auto scaled_length = ItmRescaleLength(NonNegative(length), kItmBaseResolution, resolution);
  auto scaled_width = ItmRescaleLength(NonNegative(width), kItmBaseResolution, resolution);
  PutSizeAndMargins(ctx, kSrcItems, scaled_length, scaled_width, area);
#if defined(VRAX_BUILD_EXC)
  // The interface keeps the public size as the user typed it, not turned.
  if (exchange) std::swap(length, width);
#endif
  if (too_long) {
    ItmSetValue(ctx, kItmId_dmPaperLength, 0);
    ItmSetValue(ctx, kItmId_dmPaperWidth, 0);
    ChangeFields(ctx, 0, kPaperFieldBits);
    return;
  }
  UcfPaperGeometryRecord record{devmode, 0};
  UiRaiseUcfEvent(ctx, kUcfEvPaperGeometry, &record);
  if (record.handled == 0) {
    ItmSetValue(ctx, kItmId_dmPaperLength, ToTenthsMm(length));
    ItmSetValue(ctx, kItmId_dmPaperWidth, ToTenthsMm(width));
  }
  ChangeFields(ctx, kPaperFieldBits, 0);
}

void SetDstCustomGeometry(int32_t paper, DriverContext* ctx, DEVMODEW* devmode, int oriented,
                          const RECT& area) {
#if defined(VRAX_BUILD_GR)
  // The renderer sizes the destination by the paper of the device mode it prints.
  if (devmode && DmIsFreeSizePaper(devmode->dmPaperSize, ctx)) paper = devmode->dmPaperSize;
  static_cast<void>(oriented);
#else
  static_cast<void>(devmode);
#endif
  StgLoadFreeSizeTable(ctx);
  int32_t slot = StgGetFreeSizeSlotOfPaperId(paper, ctx);
  StgCaptureCustomPaperRecord(ctx, paper, slot);
  StgPutFreeSizeToItems(ctx, slot);
  const FreeSizeEntry& entry = ctx->work->freeSizes[slot];
  int32_t length = entry.length;
  int32_t width = entry.width;
#if defined(VRAX_BUILD_GR)
  bool exchange = entry.orient == kLandscape;  // the size's own orientation, in either form
#else
  bool exchange = oriented != 0 && Orientation(ctx) == kLandscape;
#endif
  if (exchange) std::swap(length, width);
  auto scaled_length = ItmRescaleLength(NonNegative(length), kItmBaseResolution,
                                        Resolution(ctx, kItmId_vdmDstResolutionH));
  auto scaled_width = ItmRescaleLength(NonNegative(width), kItmBaseResolution,
                                       Resolution(ctx, kItmId_vdmDstResolutionW));
  PutSizeAndMargins(ctx, kDstItems, scaled_length, scaled_width, area);
}

}  // namespace

void DmComputeSrcPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                               DEVMODEW* devmode, int oriented) {
  if (!ctx || !ctx->work) return;
  RECT area{};
  int32_t size[2] = {};
  int32_t have_area = AreaOfPaper(ctx, ItmFindById(ctx, item_id), paper, &area, size);
  ItmSetValue(ctx, kItmId_vdmFuncSelectFreeShortOver, 0);
  if (DmIsFreeSizePaper(paper, ctx)) {
    SetSrcCustomGeometry(paper, ctx, devmode, oriented, area);
  } else {
    // The too-long flag stays cleared even when nothing else changes.
    if (!IsPaperSizeAllowed(ctx, paper) || !have_area) return;
    PutModelArea(ctx, kSrcItems, size, area);
    int32_t dims[2] = {};
    if (CapGetPaperDimensions(ctx, dims, static_cast<uint16_t>(item_id)) == 1) {
      ItmSetValue(ctx, kItmId_dmPaperLength, static_cast<uint16_t>(dims[1]));
      ItmSetValue(ctx, kItmId_dmPaperWidth, static_cast<uint16_t>(dims[0]));
    }
    // A model paper travels by its number alone.
    ChangeFields(ctx, 0, kPaperFieldBits);
  }
  ChangeFields(ctx, DM_PAPERSIZE, 0);
}

void DmSetSrcPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode) {
  DmComputeSrcPaperGeometry(paper, item_id, ctx, devmode, 0);
}

void DmSetSrcPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode) {
  DmComputeSrcPaperGeometry(paper, item_id, ctx, devmode, 1);
}

void DmComputeDstPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                               DEVMODEW* devmode, int oriented) {
  if (!ctx || !ctx->work) return;
  int32_t dims[2] = {};
  if (DmGetOutputPaperDimensions(ctx, dims) == 1) {
    ItmSetValue(ctx, kItmId_vdmDstPaperLengthMM, NonNegative(dims[1]));
    ItmSetValue(ctx, kItmId_vdmDstPaperWidthMM, NonNegative(dims[0]));
  }
  if (paper == kPaperSameAsDocument) {
    paper = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr));
    if (DmIsFreeSizePaper(paper, ctx)) {
      // The custom source was sized already: print it as it is.
      for (auto member : kGeometryMembers) {
        ItmSetValue(ctx, kDstItems.*member, ItmGetValue(ctx, kSrcItems.*member, nullptr));
      }
      return;
    }
  }
  // A paper the output item's map does not know is looked up as a document paper.
  const SettingItem* row = ItmFindById(ctx, item_id);
  if (!row || !ItmHasShownValue(ctx, row, static_cast<uint16_t>(paper))) {
    row = ItmFindById(ctx, kItmId_dmPaperSize);
  }
  RECT area{};
  int32_t size[2] = {};
  int32_t have_area = AreaOfPaper(ctx, row, paper, &area, size);
  if (DmIsFreeSizePaper(paper, ctx)) {
    SetDstCustomGeometry(paper, ctx, devmode, oriented, area);
  } else {
    if (!IsPaperSizeAllowed(ctx, paper) || !have_area) return;
    PutModelArea(ctx, kDstItems, size, area);
  }
}

void DmSetDstPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode) {
  DmComputeDstPaperGeometry(paper, item_id, ctx, devmode, 0);
}

void DmSetDstPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode) {
  DmComputeDstPaperGeometry(paper, item_id, ctx, devmode, 1);
}

void DmSetSrcGeometryFromPublicSize(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  int32_t resolution = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPrintQuality, nullptr));
  if (resolution <= 0) return;  // a draft-quality code names no resolution to size in
  RECT area{};
  int32_t size[2] = {};
  AreaOfPaper(ctx, ItmFindById(ctx, kItmId_dmPaperSize), kTypedSizePaper, &area, size);
  auto length_tenths = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_dmPaperLength, nullptr));
  auto width_tenths = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_dmPaperWidth, nullptr));
  auto dpi = static_cast<uint32_t>(resolution);
  uint32_t length = ItmDisplayToDots(kItmUnitMetric, length_tenths, dpi);
  uint32_t width = ItmDisplayToDots(kItmUnitMetric, width_tenths, dpi);
  PutSizeAndMargins(ctx, kSrcItems, length, width, area);
}

int32_t CapGetPrintableArea(DriverContext* ctx, RECT* area, int32_t size[2],
                            uint16_t paper_option_id) {
  if (area) *area = RECT{};
  if (size) size[0] = size[1] = 0;
  const FeatureNode* node = PaperFeature(ctx);
  if (!node || !area || !size) return 0;
  auto resolution =
      static_cast<uint16_t>(ItmGetShownValue(ctx, kItmId_vdmDstResolutionW, nullptr));
  auto orientation = static_cast<uint16_t>(ItmGetShownValue(ctx, kItmId_dmOrientation, nullptr));
  ImgPageOption option{};
  if (!FindPaperOption(ctx, node, paper_option_id, &option)) return 0;
  ImgPaper e{};
  if (FindPaperEntry(ctx, option.papers, resolution, &orientation, &e)) {
    *area = RECT{e.areaLeft, e.areaTop, e.areaLeft + e.areaWidth, e.areaTop + e.areaLength};
    size[0] = e.paperWidth;
    size[1] = e.paperLength;
    return 1;
  }
  // A model may describe a paper for one orientation only: turn that entry.
  if (FindPaperEntry(ctx, option.papers, resolution, nullptr, &e)) {
    *area = RECT{e.areaTop, e.areaLeft, e.areaTop + e.areaLength, e.areaLeft + e.areaWidth};
    size[0] = e.paperLength;
    size[1] = e.paperWidth;
    return 1;
  }
  return 0;
}

int32_t CapGetPaperDimensions(DriverContext* ctx, int32_t dims[2], uint16_t item_id) {
  const FeatureNode* node = PaperFeature(ctx);
  if (!node || !dims) return 0;
  uint32_t shown_item = item_id != 0 ? item_id : MdlImgRead<ImgFeature>(node).itemId;
  auto shown = static_cast<uint16_t>(ItmGetShownValue(ctx, shown_item, nullptr));
  ImgPageOption option{};
  if (!FindPaperOption(ctx, node, shown, &option)) return 0;
  PutDims(dims, option.paperWidth, option.paperLength, Orientation(ctx) == kLandscape);
  return 1;
}

int32_t DmGetCurrentPaperDimensions(DriverContext* ctx, int32_t dims[2]) {
  const FeatureNode* node = PaperFeature(ctx);
  if (!node) return 0;
  auto paper =
      static_cast<int16_t>(ItmGetValue(ctx, MdlImgRead<ImgFeature>(node).itemId, nullptr));
  if (DmIsSpecialPaperId(paper)) {
    return DmGetPaperDimensions(ctx, dims, static_cast<uint16_t>(paper), 1);
  }
  return CapGetPaperDimensions(ctx, dims, 0);
}

int32_t DmGetOutputPaperDimensions(DriverContext* ctx, int32_t dims[2]) {
  if (!ctx) return 0;
  auto out = static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr));
  if (out == kPaperSameAsDocument) return DmGetCurrentPaperDimensions(ctx, dims);
  if (DmIsSpecialPaperId(out)) {
    return DmGetPaperDimensions(ctx, dims, static_cast<uint16_t>(out), 0);
  }
  PaperSizeRestorer restore(ctx);
  ItmSetValue(ctx, kItmId_dmPaperSize, static_cast<uint16_t>(out));
  return DmGetCurrentPaperDimensions(ctx, dims);
}

int32_t DmGetPaperDimensions(DriverContext* ctx, int32_t* dims, uint16_t paper_id,
                             int32_t mode) {
  if (!ctx) return 0;
  bool landscape = Orientation(ctx) == kLandscape;
  int32_t width = 0;
  int32_t length = 0;
  if (mode == 1) {
#if defined(VRAX_BUILD_UI)
    auto paper = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr));
    auto fields = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_dmFields, nullptr));
    bool from_items = (fields & DM_PAPERSIZE) != 0 && paper != kTypedSizePaper;
    if (from_items || ItmGetValue(ctx, kItmId_vdmFuncSelectFreeShortOver, nullptr) == 1) {
      // A paper without a slot would read slot 0 (paper 384) as its own: answer nothing.
      if (!HasSlot(ctx, paper)) return 0;
      int32_t slot = StgGetFreeSizeSlotOfPaperId(paper, ctx);
      if (from_items) {
        StgCaptureCustomPaperRecord(ctx, paper, slot);
        LoadedSize(ctx, slot, &width, &length);
      } else {
        CapturedSize(ctx, paper, slot, &width, &length);
      }
      PutDims(dims, ToTenthsMm(width), ToTenthsMm(length), landscape);
      return 1;
    }
#else
    // The renderer and the interface keep a custom size in the public fields, as set.
    landscape = false;
#endif
    width = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperWidth, nullptr));
    length = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperLength, nullptr));
    PutDims(dims, width, length, landscape);
    return 1;
  }
  if (!HasSlot(ctx, paper_id)) return 0;
  int32_t slot = StgGetFreeSizeSlotOfPaperId(paper_id, ctx);
  if (paper_id == kPrintSizePaper) {
    CapturedSize(ctx, paper_id, slot, &width, &length);
  } else {
    LoadedSize(ctx, slot, &width, &length);
  }
#if defined(VRAX_BUILD_GR)
  bool exchange = ctx->work->freeSizes[slot].orient == kLandscape;
#else
  bool exchange = false;
#endif
  PutDims(dims, ToTenthsMm(width), ToTenthsMm(length), exchange);
  return 1;
}

int32_t DmGetCurrentCustomPaperDimensions(DriverContext* ctx, int32_t* dims) {
  return DmGetPaperDimensions(ctx, dims, 0, 1);
}

int32_t DmGetCustomPaperDimensions(DriverContext* ctx, int32_t* dims, uint16_t paper_id) {
  return DmGetPaperDimensions(ctx, dims, paper_id, 0);
}

int32_t CapFindPaperBySize(DriverContext* ctx, int16_t width, int16_t length,
                           int32_t tolerance_flag) {
  const FeatureNode* node = PaperFeature(ctx);
  if (!node) return 0;
  SettingItem* paper_row = ItmFindById(ctx, kItmId_dmPaperSize);
  int32_t t = tolerance_flag ? kSizeTolerance : 0;
  for (const void* option = MdlGetFeatureOptions(kItmId_dmPaperSize, ctx, nullptr);
       option != nullptr; option = MdlGetNextOption(node, option)) {
    auto page = MdlImgRead<ImgPageOption>(option);
    bool upright = InRange(width, page.paperWidth, t) && InRange(length, page.paperLength, t);
    bool turned = InRange(length, page.paperWidth, t) && InRange(width, page.paperLength, t);
    if (!upright && !turned) continue;
    auto value = static_cast<int32_t>(ItmMapToStoredValue(
        ctx, paper_row, static_cast<uint16_t>(page.base.optionId)));
    if (DmIsFieldValueValid(kItmId_vdmOutPaperSize, static_cast<uint32_t>(value), ctx) !=
        kDmValueAllowed) {
      continue;
    }
    if (value == kTypedSizePaper || StgIsFreeSizePaper(static_cast<uint32_t>(value))) continue;
    return value;
  }
  return 0;
}
