// Defaults and reset of the settings. The fresh buffer of a new context comes from the
// printer's default device mode when it is ours and complete, else from the model's defaults
// checked field by field. Owns the process's reset snapshots (the outcome of the model-default
// walk over a fresh context, per cached model image), guarded by s_snapshotLock; a snapshot is
// used only when the context before the walk is byte for byte the one it was taken from, and
// never for an image that is not in the process cache.
#include "common/items/dm_defaults.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_field_reset.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_values.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_load.h"
#include "common/model/mdl_query.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_font_names.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/spool.h"

namespace {

// Index of each public default in ModelRecord::defPublic.
enum DefPublic {
  kDefOrientation, kDefPaperSize, kDefPaperLength, kDefPaperWidth, kDefScale, kDefCopies,
  kDefSource, kDefQuality, kDefColor, kDefDuplex, kDefYResolution, kDefTTOption, kDefCollate,
};

constexpr uint32_t kFirstPseudoItemPosition = 722;  // the row of the first pseudo-item

int16_t DefPublicValue(const DriverContext* ctx, int index) {
  return static_cast<int16_t>(ctx->modelRecord->defPublic[index]);
}

uint32_t RowArea(const SettingItem& row) {
  return static_cast<uint32_t>(row.descriptor >> kItmAreaShift) & 0x3;
}

bool IsPickOne(uint16_t type) { return type == kMdlUiPickOne; }
bool IsNumeric(uint16_t type) { return type == kMdlUiNumeric; }

// The lock answers the interface build's reset honours, read before the walk changes them.
struct ResetLocks {
  bool tray = false, media = false, nupKind = false, duplex = false, printType = false,
       resolution = false, color = false;

  bool operator==(const ResetLocks&) const = default;

  bool Skips(uint32_t id) const {
    switch (id) {
      case kItmId_dmDefaultSource: return tray;
      case kItmId_vdmMediaType: return media;
      case kItmId_vdmNUPPOSTKind: return nupKind;
      case kItmId_vdmFuncSelectDuplex: return duplex;
      case kItmId_vdmLockPrnMethod: return printType;
      case kItmId_vdmLockDstResolutionBoth: return resolution;
      case kItmId_dmColor: return color;
      default: return false;
    }
  }
};

ResetLocks ReadResetLocks([[maybe_unused]] DriverContext* ctx) {
  ResetLocks locks;
#if defined(VRAX_BUILD_EXC)
  if (PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0)) {
    locks.tray = StgGetVdmLock000InfoBitTray(ctx) != 0;
    locks.media = StgGetVdmLock000InfoBitMedia(ctx) != 0;
    locks.nupKind = StgGetVdmLock000InfoBitNupKind(ctx) != 0;
    locks.duplex = StgGetVdmLock000InfoBitDuplex(ctx) != 0;
    locks.printType = StgGetVdmLock000InfoBitPrintType(ctx) != 0;
    locks.resolution = StgGetVdmLock000InfoBitResolution(ctx) != 0;
    locks.color = StgGetVdmLock001InfoBitColor(ctx) != 0;
  }
#endif
  return locks;
}

void SetText(DriverContext* ctx, uint32_t id, const WCHAR* text) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, text);
}

// The keep rule of a field whose node may be PickOne (value > 0) or Numeric (within range).
bool KeepsPickOneOrRange(uint32_t id, int32_t v, DriverContext* ctx) {
  const uint16_t type = MdlGetFeatureType(id, ctx);
  if (IsPickOne(type)) return v > 0;
  int32_t low = 0, high = 0;
  return IsNumeric(type) && DmGetNumericRange(id, ctx, &low, &high) && v >= low && v <= high;
}

}  // namespace

// ---- Public fields ----

void DmCheckPublicFields(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->modelRecord) return;
  const ModelRecord* rec = ctx->modelRecord;
  auto node = [ctx](uint32_t id) { return MdlGetFeatureNodeAt(ctx, static_cast<int32_t>(id) - 1); };
  auto type = [ctx](uint32_t id) { return MdlGetFeatureType(id, ctx); };
  auto get = [ctx](uint32_t id) { return DmGetPublicI16(ctx, id); };
  auto set = [ctx](uint32_t id, int64_t v) { ItmSetValue(ctx, id, static_cast<uint64_t>(v)); };

  // The header: each member is its model's when the model describes it, else the build's.
  // dmFields first, so that the later rows set and clear bits in it.
  if (!node(kItmId_dmFields)) set(kItmId_dmFields, rec->defFields);
  if (!node(kItmId_dmSpecVersion)) set(kItmId_dmSpecVersion, rec->defSpecVersion);
  if (!node(kItmId_dmDriverVersion)) set(kItmId_dmDriverVersion, rec->defDriverVersion);
  if (!node(kItmId_dmSize)) set(kItmId_dmSize, DmGetPublicSize());
  if (!node(kItmId_dmDriverExtra)) set(kItmId_dmDriverExtra, DmGetPrivateSize());

  // Keeps the field or writes the build's default; sets its bit either way.
  auto check = [&](uint32_t id, bool keep, int def, uint32_t bit) {
    if (!keep) set(id, DefPublicValue(ctx, def));
    DmSetPublicFieldBits(ctx, bit, 0);
  };

  int32_t v = get(kItmId_dmOrientation);
  check(kItmId_dmOrientation,
        node(kItmId_dmOrientation) && IsPickOne(type(kItmId_dmOrientation)) && (v == 1 || v == 2),
        kDefOrientation, DM_ORIENTATION);
  v = get(kItmId_dmPaperSize);
  check(kItmId_dmPaperSize,
        node(kItmId_dmPaperSize) && type(kItmId_dmPaperSize) == kMdlUiPickPage &&
            ((v >= 1 && v <= 118) || v >= 256),
        kDefPaperSize, DM_PAPERSIZE);

  // Length and width: 0 leaves everything; a kept value sets its bit when the other is there.
  struct Side { uint32_t id, other; uint32_t bit; int def; };
  for (const Side& s : {Side{kItmId_dmPaperLength, kItmId_dmPaperWidth, DM_PAPERLENGTH, kDefPaperLength},
                        Side{kItmId_dmPaperWidth, kItmId_dmPaperLength, DM_PAPERWIDTH, kDefPaperWidth}}) {
    v = get(s.id);
    if (v == 0) continue;
    if (node(s.id) && IsNumeric(type(s.id)) && v > 0) {
      if (get(s.other) > 0) DmSetPublicFieldBits(ctx, s.bit, 0);
      else DmSetPublicFieldBits(ctx, 0, s.bit);
    } else {
      set(s.id, DefPublicValue(ctx, s.def));
      DmSetPublicFieldBits(ctx, 0, s.bit);
    }
  }

  if (!(node(kItmId_dmScale) && KeepsPickOneOrRange(kItmId_dmScale, get(kItmId_dmScale), ctx)))
    set(kItmId_dmScale, DefPublicValue(ctx, kDefScale));

  v = get(kItmId_dmCopies);
  check(kItmId_dmCopies,
        node(kItmId_dmCopies) && IsNumeric(type(kItmId_dmCopies)) && v > 0 &&
            KeepsPickOneOrRange(kItmId_dmCopies, v, ctx),
        kDefCopies, DM_COPIES);
  v = get(kItmId_dmDefaultSource);
  check(kItmId_dmDefaultSource,
        node(kItmId_dmDefaultSource) && type(kItmId_dmDefaultSource) == kMdlUiPickSlot &&
            ((v >= 1 && v <= 15) || v >= 256),
        kDefSource, DM_DEFAULTSOURCE);

  const bool quality_node = node(kItmId_dmPrintQuality) != nullptr;
  v = get(kItmId_dmPrintQuality);
  const uint16_t qtype = type(kItmId_dmPrintQuality);
  const bool named_quality = v >= -4 && v <= -1 && (IsPickOne(qtype) || IsNumeric(qtype));
  check(kItmId_dmPrintQuality,
        quality_node && (named_quality || KeepsPickOneOrRange(kItmId_dmPrintQuality, v, ctx)),
        kDefQuality, DM_PRINTQUALITY);

  v = get(kItmId_dmColor);
  if (node(kItmId_dmColor) && IsPickOne(type(kItmId_dmColor)) && v > 0)
    DmSetPublicFieldBits(ctx, DM_COLOR, 0);
  else
    set(kItmId_dmColor, DefPublicValue(ctx, kDefColor));

  v = get(kItmId_dmDuplex);
  check(kItmId_dmDuplex,
        node(kItmId_dmDuplex) &&
            (IsPickOne(type(kItmId_dmDuplex)) || type(kItmId_dmDuplex) == kMdlUiBoolean) && v > 0,
        kDefDuplex, DM_DUPLEX);

  if (node(kItmId_dmYResolution) &&
      KeepsPickOneOrRange(kItmId_dmYResolution, get(kItmId_dmYResolution), ctx))
    DmSetPublicFieldBits(ctx, DM_YRESOLUTION, 0);
  else if (quality_node)  // the print quality was checked above
    set(kItmId_dmYResolution, get(kItmId_dmPrintQuality));
  else
    set(kItmId_dmYResolution, DefPublicValue(ctx, kDefYResolution));

  v = get(kItmId_dmTTOption);
  check(kItmId_dmTTOption, node(kItmId_dmTTOption) && IsPickOne(type(kItmId_dmTTOption)) && v > 0,
        kDefTTOption, DM_TTOPTION);

  if (!CapIsSortAvailable(ctx)) {  // unreachable with this option table; kept for the rule
    set(kItmId_dmCollate, 0);
    DmSetPublicFieldBits(ctx, 0, DM_COLLATE);
  } else if (!(DmGetPublicFields(ctx) & DM_COLLATE)) {
    set(kItmId_dmCollate, ItmGetValue(ctx, kItmId_vdmFuncSelectSort, nullptr) ? 1 : 0);
    DmSetPublicFieldBits(ctx, DM_COLLATE, 0);
  }

  WCHAR form[CCHFORMNAME] = {};
  DmGetPublicFormName(ctx, form);
  if (node(kItmId_dmFormName) && form[0]) {
    DmSetPublicFieldBits(ctx, DM_FORMNAME, 0);
  } else {
    if (rec->defFormName) DmSetPublicFormName(ctx, rec->defFormName);
    DmSetPublicFieldBits(ctx, 0, DM_FORMNAME);
  }

  struct Icm { uint32_t id; uint32_t bit; uint32_t def; };
  for (const Icm& f : {Icm{kItmId_dmICMMethod, DM_ICMMETHOD, rec->defIcmMethod},
                       Icm{kItmId_dmICMIntent, DM_ICMINTENT, rec->defIcmIntent},
                       Icm{kItmId_dmMediaType, 0, rec->defMediaType},
                       Icm{kItmId_dmDitherType, DM_DITHERTYPE, rec->defDitherType}}) {
    if (node(f.id) && IsPickOne(type(f.id)) && ItmGetValue(ctx, f.id, nullptr) != 0)
      DmSetPublicFieldBits(ctx, f.bit, 0);
    else
      set(f.id, f.def);
  }
}

void DmSetPublicDefaults(DEVMODEW* dm, DriverContext* ctx) {
  if (!dm || !ctx || !ctx->modelRecord) return;
  const ModelRecord* rec = ctx->modelRecord;
  const size_t size = dm->dmSize;  // the device mode's own public size bounds every write
  auto fits = [size](size_t offset, size_t bytes) { return offset + bytes <= size; };
#define VRAX_PUT(field, value)                                                   \
  do {                                                                           \
    if (fits(offsetof(DEVMODEW, field), sizeof dm->field))                       \
      dm->field = static_cast<decltype(dm->field)>(value);                       \
  } while (0)
  VRAX_PUT(dmSpecVersion, rec->defSpecVersion);
  VRAX_PUT(dmDriverVersion, rec->defDriverVersion);
  // The sizes only where the device mode really is a full one: they describe its buffer.
  if (size >= DmGetPublicSize()) {
    dm->dmSize = static_cast<WORD>(DmGetPublicSize());
    dm->dmDriverExtra = static_cast<WORD>(DmGetPrivateSize());
  }
  VRAX_PUT(dmFields, rec->defFields);
  // dmOrientation .. dmCollate: 13 consecutive 16-bit fields, in the record's order.
  static_assert(offsetof(DEVMODEW, dmCollate) ==
                offsetof(DEVMODEW, dmOrientation) + sizeof(int16_t) * kDefCollate);
  for (int i = kDefOrientation; i <= kDefCollate; ++i) {
    const size_t offset = offsetof(DEVMODEW, dmOrientation) + sizeof(int16_t) * static_cast<size_t>(i);
    const int16_t value = DefPublicValue(ctx, i);
    if (fits(offset, sizeof value)) memcpy(reinterpret_cast<uint8_t*>(dm) + offset, &value, sizeof value);
  }
  if (fits(offsetof(DEVMODEW, dmFormName), sizeof dm->dmFormName)) {
    memset(dm->dmFormName, 0, sizeof dm->dmFormName);
    if (rec->defFormName) DmCopyFormName(dm->dmFormName, rec->defFormName);
  }
  VRAX_PUT(dmLogPixels, 0);
  VRAX_PUT(dmBitsPerPel, 0);
  VRAX_PUT(dmPelsWidth, 0);
  VRAX_PUT(dmPelsHeight, 0);
  VRAX_PUT(dmDisplayFlags, 0);
  VRAX_PUT(dmDisplayFrequency, 0);
  VRAX_PUT(dmICMMethod, rec->defIcmMethod);
  VRAX_PUT(dmICMIntent, rec->defIcmIntent);
  VRAX_PUT(dmMediaType, rec->defMediaType);
  VRAX_PUT(dmDitherType, rec->defDitherType);
  VRAX_PUT(dmPanningWidth, 0);
  VRAX_PUT(dmPanningHeight, 0);
#undef VRAX_PUT
}

// ---- Reset ----

namespace {

// ---- Reset snapshots ----
// The model-default walks (every item, or the work items of a printer default's settings)
// cost a lookup, an address check and a model query per item, and for a fresh context their
// outcome depends only on the context before (settings bytes, the rows' state and notify
// words, the work block's state word and changed flag), the model image and the lock answers.
// A snapshot keeps that outcome. Text items are the exception: their strings come from this
// machine's resource module and code page, so the snapshot records them as steps and runs
// them again after the copy, in walk order.

struct TextStep {
  uint32_t id;
  uint64_t value;
};

// Which walk: every item but the font lists and the locked ones, or the work items alone.
struct WalkKind {
  bool work = false;
  ResetLocks locks;

  bool operator==(const WalkKind&) const = default;

  bool Walks(const SettingItemTable* table, int64_t position) const {
    const SettingItem& row = table->rows[position];
    if (work) return position >= kFirstPseudoItemPosition && RowArea(row) == 3;
    const auto id = static_cast<uint32_t>(row.id);
    return !DmIsInValueSet(kDmSetFontListItems, static_cast<int32_t>(id)) && !locks.Skips(id);
  }
};

struct WalkSnapshot {
  const ModelImage* image = nullptr;
  uint64_t generation = 0;
  WalkKind kind;
  std::vector<uint8_t> settingsBefore, settingsAfter;
  std::vector<uint64_t> stateBefore, stateAfter, notifyBefore;
  uint32_t flagsBefore = 0, flagsAfter = 0;
  int32_t changedBefore = 0, changedAfter = 0;
  std::vector<TextStep> texts;
};

constexpr size_t kSnapshotSlots = 4;  // model images a process keeps a snapshot of
std::mutex s_snapshotLock;            // guards s_snapshots and s_nextSlot
std::shared_ptr<const WalkSnapshot> s_snapshots[kSnapshotSlots];
size_t s_nextSlot = 0;
std::atomic<bool> s_snapshotsOn{true};
std::atomic<int64_t> s_snapshotUses{0};
std::atomic<int64_t> s_workSnapshotUses{0};

void WalkStep(DriverContext* ctx, const WalkKind& kind, uint32_t id, uint64_t def) {
  // The preset number takes the shown value: its map turns 119-134 into 0-15.
  if (!kind.work && id == kItmId_vdmPresetNo) ItmSetShownValue(ctx, id, def);
  else ItmSetShownValueOrText(ctx, id, def);
}

bool IsTextStep(const DriverContext* ctx, const WalkKind& kind, uint32_t id) {
  return (kind.work || id != kItmId_vdmPresetNo) && ItmIsTextItem(ItmFindById(ctx, id));
}

// The walk itself; with steps given, the text steps are recorded in order.
void RunWalk(DriverContext* ctx, const WalkKind& kind, std::vector<TextStep>* texts) {
  const SettingItemTable* table = ctx->itemTable;
  for (int64_t i = 0; i < table->count; ++i) {
    if (!kind.Walks(table, i)) continue;
    const auto id = static_cast<uint32_t>(table->rows[i].id);
    const auto def = static_cast<uint64_t>(static_cast<int64_t>(MdlGetFeatureDefault(id, ctx)));
    if (texts && IsTextStep(ctx, kind, id)) texts->push_back({id, def});
    WalkStep(ctx, kind, id, def);
  }
}

// A context the snapshots can serve: a full item table and a work block.
bool Snapshottable(const DriverContext* ctx) {
  return ctx->work && ctx->itemTable && ctx->itemTable->rows &&
         ctx->itemTable->count == kItmItemCount;
}

void TakeState(const DriverContext* ctx, std::vector<uint8_t>& settings,
               std::vector<uint64_t>& state, std::vector<uint64_t>* notify) {
  settings.assign(ctx->settings, ctx->settings + DmGetSettingsSize());
  const SettingItem* rows = ctx->itemTable->rows;
  state.resize(kItmItemCount);
  if (notify) notify->resize(kItmItemCount);
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    state[k] = rows[k].stateBits;
    if (notify) (*notify)[k] = rows[k].notifyFlags;
  }
}

// Byte range of an item in the settings buffer, or false when it has none.
bool ItemRange(const DriverContext* ctx, uint32_t id, size_t* offset, size_t* size) {
  const SettingItem* row = ItmFindById(ctx, id);
  const uint8_t* p = row ? ItmGetItemAddress(ctx, row) : nullptr;
  if (!p) return false;
  *offset = static_cast<size_t>(p - ctx->settings);
  *size = ItmDescSize(row->descriptor);
  return true;
}

bool Overlaps(size_t a, size_t an, size_t b, size_t bn) { return a < b + bn && b < a + an; }

// Whether running the text steps again after the copy gives the walk's bytes: no text string
// may be completed from live values, and no other walked item may share a text item's bytes.
bool TextStepsReplayable(const DriverContext* ctx, const WalkKind& kind,
                         const std::vector<TextStep>& texts) {
  int32_t rows = 0;
  const UiStringDecoration* decorations = UiGetStringDecorationTable(&rows);
  for (const TextStep& step : texts) {
    for (int32_t k = 0; decorations && k < rows; ++k) {
      if (decorations[k].stringId == static_cast<uint32_t>(step.value)) return false;
    }
  }
  struct Range {
    uint32_t id;
    size_t at, size;
  };
  std::vector<Range> walked;
  const SettingItemTable* table = ctx->itemTable;
  for (int64_t i = 0; i < table->count; ++i) {
    if (!kind.Walks(table, i)) continue;
    const auto id = static_cast<uint32_t>(table->rows[i].id);
    Range r{id, 0, 0};
    if (ItemRange(ctx, id, &r.at, &r.size)) walked.push_back(r);
  }
  for (const TextStep& step : texts) {
    size_t at = 0, size = 0;
    if (!ItemRange(ctx, step.id, &at, &size)) continue;
    for (const Range& r : walked) {
      if (r.id != step.id && Overlaps(at, size, r.at, r.size)) return false;
    }
  }
  return true;
}

bool SnapshotFor(const WalkSnapshot* snap, const ModelImage* image, uint64_t generation,
                 const WalkKind& kind) {
  return snap && snap->image == image && snap->generation == generation && snap->kind == kind;
}

std::shared_ptr<const WalkSnapshot> FindSnapshot(const ModelImage* image, uint64_t generation,
                                                 const WalkKind& kind) {
  std::lock_guard<std::mutex> guard(s_snapshotLock);
  for (const auto& snap : s_snapshots) {
    if (SnapshotFor(snap.get(), image, generation, kind)) return snap;
  }
  return nullptr;
}

void KeepSnapshot(std::shared_ptr<const WalkSnapshot> snap) {
  std::lock_guard<std::mutex> guard(s_snapshotLock);
  for (auto& slot : s_snapshots) {
    if (SnapshotFor(slot.get(), snap->image, snap->generation, snap->kind)) {
      slot = std::move(snap);
      return;
    }
  }
  s_snapshots[s_nextSlot] = std::move(snap);
  s_nextSlot = (s_nextSlot + 1) % kSnapshotSlots;
}

// The walk from a snapshot: false (nothing changed) when none fits the context as it is.
bool ApplySnapshot(DriverContext* ctx, const WalkKind& kind, uint64_t generation) {
  auto snap = FindSnapshot(ctx->modelImage, generation, kind);
  if (!snap) return false;
  WorkBlock* w = ctx->work;
  const size_t bytes = DmGetSettingsSize();
  if (w->stateFlags != snap->flagsBefore || w->settingsChanged != snap->changedBefore ||
      memcmp(ctx->settings, snap->settingsBefore.data(), bytes) != 0)
    return false;
  SettingItem* rows = ctx->itemTable->rows;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    if (rows[k].stateBits != snap->stateBefore[k] || rows[k].notifyFlags != snap->notifyBefore[k])
      return false;
  }
  memcpy(ctx->settings, snap->settingsAfter.data(), bytes);
  for (int32_t k = 0; k < kItmItemCount; ++k) rows[k].stateBits = snap->stateAfter[k];
  w->stateFlags = snap->flagsAfter;
  w->settingsChanged = snap->changedAfter;
  for (const TextStep& step : snap->texts) {
    // The item as the walk found it, then its string as this machine gives it.
    size_t at = 0, size = 0;
    if (ItemRange(ctx, step.id, &at, &size))
      memcpy(ctx->settings + at, snap->settingsBefore.data() + at, size);
    WalkStep(ctx, kind, step.id, step.value);
  }
  (kind.work ? s_workSnapshotUses : s_snapshotUses).fetch_add(1, std::memory_order_relaxed);
  return true;
}

// The walk over a context, served by a snapshot when one fits; a fresh context without one
// walks and leaves its snapshot for the next.
void ModelDefaultWalk(DriverContext* ctx, const WalkKind& kind, bool fresh) {
  const uint64_t generation =
      fresh && s_snapshotsOn.load(std::memory_order_relaxed) && Snapshottable(ctx)
          ? MdlCachedImageGeneration(ctx->modelImage)
          : 0;
  if (generation == 0) {
    RunWalk(ctx, kind, nullptr);
    return;
  }
  if (ApplySnapshot(ctx, kind, generation)) return;
  auto snap = std::make_shared<WalkSnapshot>();
  snap->image = ctx->modelImage;
  snap->generation = generation;
  snap->kind = kind;
  TakeState(ctx, snap->settingsBefore, snap->stateBefore, &snap->notifyBefore);
  snap->flagsBefore = ctx->work->stateFlags;
  snap->changedBefore = ctx->work->settingsChanged;
  RunWalk(ctx, kind, &snap->texts);
  TakeState(ctx, snap->settingsAfter, snap->stateAfter, nullptr);
  snap->flagsAfter = ctx->work->stateFlags;
  snap->changedAfter = ctx->work->settingsChanged;
  if (TextStepsReplayable(ctx, kind, snap->texts)) KeepSnapshot(std::move(snap));
}

// DmResetToModelDefaults; fresh: the context was just made (snapshots may serve it).
void ResetToModelDefaults(DriverContext* ctx, bool fresh) {
  if (!ctx || !ctx->settings || !ctx->itemTable || !ctx->modelRecord) return;
  DmInitPrivateHeader(DmGetDevmode(ctx), ctx);
  const WalkKind kind{false, ReadResetLocks(ctx)};
  const UiResourceMissScope once(ctx);  // a missing resource module is looked for once
  ModelDefaultWalk(ctx, kind, fresh);
#if defined(VRAX_BUILD_EXC)
  const uint16_t language = EnvGetPrinterHelpLanguage(ctx);
#else
  const uint16_t language = EnvGetDriverHelpLanguage(ctx);
#endif
  ItmSetValue(ctx, kItmId_vdmLanguageID, language);
  ItmSetValue(ctx, kItmId_vdmDspLanguageID, language);
  WCHAR font[64] = {};
  StgGetDefaultFontName(ctx, font, sizeof font / sizeof font[0]);
  SetText(ctx, kItmId_vdmHFFontName, font);
  SetText(ctx, kItmId_vdmCopyProtectFontName, font);
  ItmSetAuthCharSets(ctx, 3);
  ItmLoadDriverId(ctx);
  ItmSetCharSetCode(ctx, kItmId_vdmCharSet);
}

}  // namespace

void DmResetToModelDefaults(DriverContext* ctx) { ResetToModelDefaults(ctx, false); }

void DmUseResetSnapshots(int on) { s_snapshotsOn.store(on != 0, std::memory_order_relaxed); }

int64_t DmResetSnapshotUses() { return s_snapshotUses.load(std::memory_order_relaxed); }
int64_t DmWorkSnapshotUses() { return s_workSnapshotUses.load(std::memory_order_relaxed); }

void DmForgetResetSnapshots() {
  std::lock_guard<std::mutex> guard(s_snapshotLock);
  for (auto& slot : s_snapshots) slot.reset();
  s_nextSlot = 0;
}

void DmSetStateBytes(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return;
  DmSetVdmCallSrc(ctx, 1);
  DmSetVdmOSKind(ctx, EnvIsNt5OrLater() ? 2 : 1);
  DmSetVdmTSE(ctx, static_cast<uint32_t>(EnvQueryTerminalServer(ctx->printer)));
  DmSetVdmAdmin(ctx, static_cast<uint32_t>(EnvIsUserAdmin(ctx)));
  DmSetVdmBatchInst(ctx, 1);
  DmSetVdmPrintLog(ctx, 0);
  DmSetVdmBiDirect(ctx, 0);
  DmSetVdmNoPermission(ctx, 0);
  DmSetVdmPresentUIMode(ctx, ItmGetValue(ctx, kItmId_vdmUIModeChange, nullptr) ? 1 : 0);
  DmSetVdmBidiSupport(ctx, EnvIsBidiEnabled(ctx) ? 1 : 0);
  DmSetVdmServerClientMode(ctx, EnvIsPrinterConnection(ctx) ? 1 : 0);
  DmSetVdmUserCodeFIX(ctx, ItmGetValue(ctx, kItmId_vdmLogCodeUse, nullptr) ? 1 : 0);
  DmSetVdmUserCodeGet(ctx, 0);
#if defined(VRAX_BUILD_UI)
  DmSetVdmJBInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0);
  DmSetVdmPLInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0);
#else
  DmSetVdmJBInstalled(ctx, 0);  // the companion programs belong to the UI
  DmSetVdmPLInstalled(ctx, 0);
#endif
  DmSetVdmPropertyType(ctx, 0);
  DmSetVdmUserCodeDLL(ctx, 0);
}

void DmSyncDeviceState(DEVMODEW* dm, DriverContext* ctx, int32_t mode) {
  if (!dm || !ctx || !ctx->settings) return;
  DmSyncQualityFromResolution(dm, ctx);
  DmSetSrcPaperGeometry(static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr)),
                        kItmId_dmPaperSize, ctx, dm);
  DmSetDstPaperGeometry(static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr)),
                        kItmId_vdmOutPaperSize, ctx, dm);
  DmSyncConnectionState(ctx);
  // Whatever vdmOther holds: these modes rebuild the driver code.
  if (mode == 1 || mode == 3 || mode == 4) DmSetVdmOtherCode(ctx);
  ItmSetValue(ctx, kItmId_wdmUIStart, 0);
  UiRaiseUcfEvent(ctx, kUcfEvDefaultsApplied, nullptr);
  ItmSetValue(ctx, kItmId_vdmExtOutputEMFSpool, 1);
}

void DmSyncDerivedFields(DEVMODEW* dm, DriverContext* ctx, int32_t mode) {
  if (!dm || !ctx || !ctx->settings) return;
  DmSyncDeviceState(dm, ctx, mode);
  DmSyncPublicDuplex(dm, ctx);
  DmSyncPublicMediaType(dm, ctx);
}

void DmResetPrivateFields(DEVMODEW* dm, DriverContext* ctx) {
  if (!dm || !ctx || !ctx->settings) return;
  DmApplyFieldResetTable(dm, ctx, kDmFieldResetModeReset);
  DmSyncDeviceState(dm, ctx, 1);
  DmInitZcomBlock(ctx);
}

void DmSetDriverVersionText(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->modelRecord || !ctx->modelRecord->modelFileVersion) return;
  SetText(ctx, kItmId_wdmDriverVersion, ctx->modelRecord->modelFileVersion);
}

namespace {

void ResetToDefaults(DriverContext* ctx, bool fresh) {
  // Without the build's record there are no defaults to reset to.
  if (!ctx || !ctx->settings || !ctx->modelRecord) return;
  ResetToModelDefaults(ctx, fresh);
  DmSetDriverVersionText(ctx);
  DmCheckPublicFields(ctx);
  DmResetPrivateFields(DmGetDevmode(ctx), ctx);
  DmSetStateBytes(ctx);
  const uint16_t language = EnvGetPrinterHelpLanguage(ctx);
  ItmSetValue(ctx, kItmId_vdmLanguageID, language);
  ItmSetValue(ctx, kItmId_vdmDspLanguageID, language);
}

}  // namespace

void DmResetToDefaults(DriverContext* ctx) { ResetToDefaults(ctx, false); }

namespace {

// DmResetWorkFieldsToModelDefaults; fresh: the context was just made (snapshots may serve it).
void ResetWorkFieldsToModelDefaults(DriverContext* ctx, bool fresh) {
  if (!ctx || !ctx->settings || !ctx->itemTable) return;
  const UiResourceMissScope once(ctx);
  ModelDefaultWalk(ctx, WalkKind{true, ResetLocks{}}, fresh);
  DmSetDriverVersionText(ctx);
}

}  // namespace

void DmResetWorkFieldsToModelDefaults(DriverContext* ctx) {
  ResetWorkFieldsToModelDefaults(ctx, false);
}

// ---- Fresh settings ----

void DmLoadPrinterDevmodeIfCompatible(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return;
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2));
  if (!info) return;
  const DEVMODEW* stored = info->pDevMode;
  DEVMODEW* own = DmGetDevmode(ctx);
  // Only a complete device mode of ours: 220 + 1016 bytes declared, so 1,236 are there.
  if (stored && stored->dmSize == DmGetPublicSize() && stored->dmDriverExtra == DmGetPrivateSize() &&
      stored->dmDriverVersion == own->dmDriverVersion && DmIsSameModelSizeAndVersion(stored))
    memcpy(own, stored, DmGetDevmodeSize());
  EnvFreeMemory(info);
}

uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int kind) {
  if (!ctx) return nullptr;
  auto* settings = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(DmGetSettingsSize())));
  if (!settings) return nullptr;
  uint8_t* previous = ctx->settings;
  ctx->settings = settings;
  if (kind != 3 && UiLoadPrinterDefaultDevmode(ctx) == 1) {
    DEVMODEW* dm = DmGetDevmode(ctx);
    DmSetAreaOffsets(dm);
#if !defined(VRAX_BUILD_GR)
    ResetWorkFieldsToModelDefaults(ctx, true);
#endif
    if (kind == 1) DmSyncDeviceState(dm, ctx, 1);
  } else {
    ResetToDefaults(ctx, true);
    DmLoadPrinterDevmodeIfCompatible(ctx);
  }
  ctx->settings = previous;
  return settings;
}
