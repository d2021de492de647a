// Paper geometry: paper dimensions and printable areas from the model's paper feature and the
// custom-size records. The geometry items (Src/Dst) keep neutral bodies until their
// computation is built here. Reads model records only by copy (they may be misaligned); never
// refreshes a custom-size record that the paper has no slot for.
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

}  // namespace

// Will compute the oriented source geometry from the paper and the model's printable area.
void DmSetSrcPaperGeometryOriented(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the oriented destination geometry likewise.
void DmSetDstPaperGeometryOriented(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the source geometry from the public paper width and length.
void DmSetSrcGeometryFromPublicSize(DEVMODEW*, DriverContext*) {}

// Will compute the source geometry from the paper and the model's printable area.
void DmSetSrcPaperGeometry(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the destination geometry likewise.
void DmSetDstPaperGeometry(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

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
