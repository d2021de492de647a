// Device capabilities every build answers from a context: the paper, bin and resolution lists
// of the model description, the paper extents and limits of the model record, and whether a
// duplex unit is installed. The spooler's index table is in ui_device_capabilities.cpp (user-
// interface build); the capability block of the device mode and the interface library call
// these lists too. Never writes an element past the count it answers, nor past a capacity it
// was given; a name slot is zeroed before its text goes in.
#include "ui64/engine/common/ui_services.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_lang.h"
#include "common/store/stg_free_size.h"
#include "vxp/printui.h"

namespace {

constexpr uint32_t kCustomPaperNameChars = 64;  // FreeSizeEntry::defaultName
constexpr uint32_t kBaseResolution = 1200;      // model-record lengths are 1/1200 inch
constexpr int kExtentMinimum = 4;               // DC_MINEXTENT

const ModelRecord* ModelOf(const DriverContext* ctx) {
  return ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
}

// A list feature of the model: its node and first option.
struct OptionList {
  const FeatureNode* node = nullptr;
  const void* first = nullptr;
};

uint16_t TypeOf(const FeatureNode* node) {
  return static_cast<uint16_t>(MdlImgRead<ImgFeature>(node).uiType & ~kMdlUiFlags);
}

const void* FirstOptionOf(const FeatureNode* node) {
  return reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
}

// The item's feature when it has an item id, is of the type and has at least one option.
bool FindList(DriverContext* ctx, uint32_t item_id, uint16_t type, OptionList* list) {
  const FeatureNode* node = ctx ? MdlGetFeatureNode(item_id, ctx) : nullptr;
  if (!node || MdlImgRead<ImgFeature>(node).itemId == 0 || TypeOf(node) != type) return false;
  list->node = node;
  list->first = FirstOptionOf(node);
  return list->first != nullptr;
}

// The option's name row of the item; a row whose use flag is 0 names no option of the item.
const OptionNameEntry* RowOf(uint32_t item_id, uint32_t option_id) {
  const OptionNameEntry* row = ItmFindOption(item_id, option_id);
  return row && row->useFlag ? row : nullptr;
}

// The next name slot of a list; null when there is no output.
WCHAR* Slot(WCHAR* out, uint32_t stride, int32_t index) {
  if (!out || stride == 0) return nullptr;
  WCHAR* slot = out + static_cast<size_t>(index) * stride;
  std::memset(slot, 0, stride * sizeof(WCHAR));
  return slot;
}

int Capacity(uint32_t stride) { return static_cast<int>(std::min<uint32_t>(stride, INT_MAX)); }

// The stored custom size of a custom paper number (384-393, or 256 refreshed from the typed
// size items first); null for any other number.
const FreeSizeEntry* CustomEntry(DriverContext* ctx, uint32_t paper) {
  if (!ctx->work) return nullptr;
  const bool typed = paper == DMPAPER_USER;
  if (!typed && !StgIsFreeSizePaper(paper)) return nullptr;
  const int32_t slot = StgGetFreeSizeSlotOfPaperId(static_cast<int32_t>(paper), ctx);
  if (slot < 0 || slot >= kWorkFreeSizeCount) return nullptr;
  if (typed) StgCaptureCustomPaperRecord(ctx, static_cast<int32_t>(paper), slot);
  return &ctx->work->freeSizes[slot];
}

// The walk shared by the paper lists: every option of the paper feature the rules do not
// hide, with its name row (null when it has none). visit answers false to fail the list.
template <class Visit>
int32_t WalkPapers(DriverContext* ctx, uint32_t item_id, Visit&& visit) {
  // Only the paper item has a page feature; another item is the interface's (not built).
  if (item_id != kItmId_dmPaperSize) return -1;
  OptionList list;
  if (!FindList(ctx, item_id, kMdlUiPickPage, &list)) return -1;
  int32_t count = 0;
  for (const void* option = list.first; option; option = MdlGetNextOption(list.node, option)) {
    const uint32_t option_id = MdlGetOptionId(list.node, option, nullptr);
    if (MdlIsOptionHidden(list.node, option_id, ctx)) continue;
    if (!visit(count, option, option_id, RowOf(item_id, option_id))) return -1;
    ++count;
  }
  return count > 0 ? count : -1;
}

// The walk shared by the bin lists: a feature module may ask for the hidden bins too.
template <class Visit>
int32_t WalkBins(DriverContext* ctx, bool need_rows, Visit&& visit) {
  UcfFlagRecord record{0};
  UiRaiseUcfEvent(ctx, kUcfEvBinList, &record);
  OptionList list;
  if (!FindList(ctx, kItmId_dmDefaultSource, kMdlUiPickSlot, &list)) return -1;
  int32_t count = 0;
  for (const void* option = list.first; option; option = MdlGetNextOption(list.node, option)) {
    const uint32_t option_id = MdlGetOptionId(list.node, option, nullptr);
    const OptionNameEntry* row = RowOf(kItmId_dmDefaultSource, option_id);
    // The numbers need a row for every bin, counted or not; the names need none.
    if (need_rows && !row) return -1;
    if (!record.flag && MdlIsOptionHidden(list.node, option_id, ctx)) continue;
    visit(count, option_id, row);
    ++count;
  }
  return count > 0 ? count : -1;
}

// ---- Resolutions ----

// Writes entries of one or two values up to a capacity in entries.
struct ResolutionOut {
  int32_t* out;
  int32_t capacity;
  int mode;  // 0 pairs, 1 codes
  int32_t count = 0;

  void Put(uint16_t x_dpi, uint16_t y_dpi, uint16_t code) {
    if (out && count < capacity) {
      if (mode == 0) {
        out[2 * count] = x_dpi;
        out[2 * count + 1] = y_dpi;
      } else {
        out[count] = code;
      }
    }
    ++count;
  }
};

bool ResolutionUsable(const FeatureNode* node, uint64_t value38) {
  if (!node) return false;
  const uint16_t type = TypeOf(node);
  if (type == kMdlUiPickOne) return FirstOptionOf(node) != nullptr;
  return type == kMdlUiNumeric && value38 != 0;
}

// The options of item 38 are dots per inch, square. False: fall back.
bool ListDpiOptions(DriverContext* ctx, const FeatureNode* node, bool count_hidden,
                    ResolutionOut* out) {
  for (const void* option = FirstOptionOf(node); option;
       option = MdlGetNextOption(node, option)) {
    const uint32_t option_id = MdlGetOptionId(node, option, nullptr);
    const OptionNameEntry* row = RowOf(kItmId_vdmDstResolutionW, option_id);
    if (!row) return false;
    if (!count_hidden && MdlIsOptionHidden(node, option_id, ctx)) continue;
    const auto dpi = static_cast<uint16_t>(row->storedValue);
    out->Put(dpi, dpi, UiFindResolutionId(dpi, dpi));
  }
  return true;
}

// The options of item 152 are resolution codes. Consecutive square codes of one resolution
// give one pair; a code that is not square has no pair. False: fall back.
bool ListCodeOptions(DriverContext* ctx, const FeatureNode* node, bool count_hidden,
                     ResolutionOut* out) {
  uint16_t last_x = 0, last_y = 0;
  for (const void* option = FirstOptionOf(node); option;
       option = MdlGetNextOption(node, option)) {
    const uint32_t option_id = MdlGetOptionId(node, option, nullptr);
    const OptionNameEntry* row = RowOf(kItmId_vdmDstResolutionBoth, option_id);
    const ResolutionEntry* entry =
        row ? UiFindResolutionEntry(static_cast<uint16_t>(row->storedValue)) : nullptr;
    if (!entry) return false;
    if (!count_hidden && MdlIsOptionHidden(node, option_id, ctx)) continue;
    if (out->mode == 1) {
      out->Put(entry->xDpi, entry->yDpi, entry->code);
      continue;
    }
    if (entry->xDpi != entry->yDpi) continue;
    const bool repeat = entry->xDpi == last_x && entry->yDpi == last_y;
    last_x = entry->xDpi;
    last_y = entry->yDpi;
    if (!repeat) out->Put(entry->xDpi, entry->yDpi, entry->code);
  }
  return true;
}

int32_t ListResolutions(DriverContext* ctx, int32_t* out, int32_t capacity, int mode) {
  ResolutionOut list{out, capacity, mode == 1 ? 1 : 0};
  bool listed = false;
  if (ctx) {
    UcfFlagRecord record{0};
    UiRaiseUcfEvent(ctx, kUcfEvResolutionList, &record);
    const bool count_hidden = record.flag != 0;
    const uint64_t value38 = ItmGetValue(ctx, kItmId_vdmDstResolutionW, nullptr);
    const FeatureNode* node = MdlGetEffectiveFeatureNode(kItmId_vdmDstResolutionW, ctx);
    uint32_t item = kItmId_vdmDstResolutionW;
    // A numeric item 38 has no options: item 152 lists them, with item 38's value.
    if (ResolutionUsable(node, value38) && TypeOf(node) == kMdlUiNumeric) {
      item = kItmId_vdmDstResolutionBoth;
      node = MdlGetEffectiveFeatureNode(item, ctx);
    }
    if (ResolutionUsable(node, value38)) {
      if (TypeOf(node) == kMdlUiNumeric) {
        const auto dpi = static_cast<uint16_t>(value38);
        list.Put(dpi, dpi, UiFindResolutionId(dpi, dpi));
        listed = true;
      } else if (item == kItmId_vdmDstResolutionW) {
        listed = ListDpiOptions(ctx, node, count_hidden, &list);
      } else {
        listed = ListCodeOptions(ctx, node, count_hidden, &list);
      }
    }
  }
  if (listed && list.count > 0) return list.count;
  // The model's default resolution stands in for a list the model does not give.
  list.count = 0;
  const auto dpi = static_cast<uint16_t>(ModelOf(ctx)->defResolution);
  list.Put(dpi, dpi, UiFindResolutionId(dpi, dpi));
  return list.count;
}

// ---- Extents ----

// The smallest or largest paper of the model record in tenths of a millimetre (rounded up),
// held within the custom-size limits in the same unit, whatever the context's display unit.
void Extent(DriverContext* ctx, bool largest, int32_t* width, int32_t* length) {
  if (!ctx) ctx = ItmGetTemplateContext();
  const ModelRecord* model = ModelOf(ctx);
  const int32_t w = largest ? model->customWidthMax : model->customWidthMin;
  const int32_t l = largest ? model->customLengthMax : model->customLengthMin;
  auto display = [](int32_t dots) {
    return static_cast<int32_t>(
        ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(std::max(dots, 0)), kBaseResolution));
  };
  *width = display(w);
  *length = display(l);
  int32_t low = 0, high = 0;
  if (ItmGetFreeSizeLimitsInUnit(ctx, kItmId_wdmFreeSizeWidth, kItmUnitMetric, &low, &high)) {
    *width = std::clamp(*width, low, std::max(low, high));
  }
  if (ItmGetFreeSizeLimitsInUnit(ctx, kItmId_wdmFreeSizeLength, kItmUnitMetric, &low, &high)) {
    *length = std::clamp(*length, low, std::max(low, high));
  }
}

}  // namespace

// ---- Papers ----

int32_t UiCapsPapers(DriverContext* ctx, uint16_t* out, uint32_t item_id) {
  return WalkPapers(ctx, item_id,
                    [&](int32_t i, const void*, uint32_t, const OptionNameEntry* row) {
                      if (!row) return false;
                      if (out) out[i] = static_cast<uint16_t>(row->storedValue);
                      return true;
                    });
}

int32_t UiCapsPaperSizes(DriverContext* ctx, int32_t* pairs, uint32_t item_id) {
  if (ctx && pairs) StgLoadFreeSizeTable(ctx);
  // An option without a name row still has its own size (the numbers refuse it).
  return WalkPapers(ctx, item_id,
                    [&](int32_t i, const void* option, uint32_t, const OptionNameEntry* row) {
                      if (!pairs) return true;
                      const FreeSizeEntry* custom =
                          row ? CustomEntry(ctx, static_cast<uint32_t>(row->storedValue)) : nullptr;
                      if (custom) {
                        pairs[2 * i] = static_cast<int32_t>(ItmDotsToDisplay(
                            kItmUnitMetric, static_cast<uint32_t>(custom->width), kBaseResolution));
                        pairs[2 * i + 1] = static_cast<int32_t>(ItmDotsToDisplay(
                            kItmUnitMetric, static_cast<uint32_t>(custom->length), kBaseResolution));
                      } else {
                        const auto page = MdlImgRead<ImgPageOption>(option);
                        pairs[2 * i] = page.paperWidth;
                        pairs[2 * i + 1] = page.paperLength;
                      }
                      return true;
                    });
}

int32_t UiCapsPaperNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t item_id) {
  UiResourceMissScope miss(ctx);
  return WalkPapers(ctx, item_id,
                    [&](int32_t i, const void*, uint32_t option_id, const OptionNameEntry* row) {
                      WCHAR* slot = Slot(out, stride, i);
                      if (!slot) return true;
                      // A stored custom size is named by its user; every other paper (one
                      // without a name row too) by its option string.
                      const uint32_t paper = row ? static_cast<uint32_t>(row->storedValue) : 0;
                      const FreeSizeEntry* custom = nullptr;
                      if (StgIsFreeSizePaper(paper)) {
                        StgLoadFreeSizeTable(ctx);  // once per context
                        custom = CustomEntry(ctx, paper);
                      }
                      if (custom) {
                        EnvAnsiToWide(slot, stride, custom->defaultName,
                                      static_cast<int>(kCustomPaperNameChars));
                      } else {
                        UiLoadString(ctx, option_id, slot, Capacity(stride), 1);
                      }
                      return true;
                    });
}

// ---- Bins ----

int32_t UiCapsBins(DriverContext* ctx, uint16_t* out, uint32_t) {
  return WalkBins(ctx, true, [&](int32_t i, uint32_t, const OptionNameEntry* row) {
    if (out) out[i] = static_cast<uint16_t>(row->storedValue);
  });
}

int32_t UiCapsBinNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t) {
  UiResourceMissScope miss(ctx);
  return WalkBins(ctx, false, [&](int32_t i, uint32_t option_id, const OptionNameEntry*) {
    if (WCHAR* slot = Slot(out, stride, i)) UiLoadString(ctx, option_id, slot, Capacity(stride), 1);
  });
}

// ---- Resolutions ----

int32_t UiListResolutions(DriverContext* ctx, int32_t* out, int mode) {
  return ListResolutions(ctx, out, INT32_MAX, mode);
}

int UiCapsResolutions(DriverContext* ctx, int32_t* pairs, int max_pairs) {
  return ListResolutions(ctx, pairs, std::max(max_pairs, 0), 0);
}

// ---- Extents and limits ----

int32_t UiCapsExtent(DriverContext* ctx, int16_t* pair, int kind) {
  int32_t width = 0, length = 0;
  Extent(ctx, kind != kExtentMinimum, &width, &length);
  if (pair) {
    pair[0] = static_cast<int16_t>(width);
    pair[1] = static_cast<int16_t>(length);
  }
  return static_cast<int32_t>((static_cast<uint32_t>(length) & 0xFFFF) << 16 |
                              (static_cast<uint32_t>(width) & 0xFFFF));
}

int UiGetLongExtent(DriverContext* ctx, int32_t* pair, int largest) {
  int32_t width = 0, length = 0;
  Extent(ctx, largest != 0, &width, &length);
  if (pair) {
    pair[0] = width;
    pair[1] = length;
  }
  return 1;
}

int UiTestBit(uint64_t value, int n) {
  if (n < 0 || n > 7) return 0;
  return static_cast<int>((value & 0xFF) >> n & 1);
}

void UiGetPaperLimits(DriverContext* ctx, POINT* minimum, POINT* maximum) {
  const ModelRecord* model = ModelOf(ctx);
  if (minimum) *minimum = POINT{model->customWidthMin, model->customLengthMin};
  if (maximum) *maximum = POINT{model->customWidthMax, model->customLengthMax};
}

int32_t UiGetMinWidth(DriverContext* ctx) { return ModelOf(ctx)->customWidthMin; }
int32_t UiGetMinLength(DriverContext* ctx) { return ModelOf(ctx)->customLengthMin; }
int32_t UiGetMaxWidth(DriverContext* ctx) { return ModelOf(ctx)->customWidthMax; }
int32_t UiGetMaxLength(DriverContext* ctx) { return ModelOf(ctx)->customLengthMax; }

// ---- Installed units ----

int UiHasSourceOptionTypeDuplex(DriverContext* ctx) {
  return ctx && ItmGetValue(ctx, kItmId_vdmSourceOptionTypeDuplex, nullptr) != 0 ? 1 : 0;
}
