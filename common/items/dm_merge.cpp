// The merge of an incoming device mode into the context's settings. The incoming device mode
// is read once, through DmCopyDevmodeInto (bounded by its declared sizes), into a work copy of
// our own size; every later step reads the work copy.
#include "common/items/dm_merge.h"

#include <cstddef>
#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_field_reset.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_values.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/items/cap_paper_limits.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_identity.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_device.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"

namespace {

[[maybe_unused]] constexpr uint32_t kJobInfoItemsMask = 0x389F;  // UI build only
constexpr int16_t kPaperUserDefined = 256;
[[maybe_unused]] constexpr int16_t kLandscape = 2;  // dmOrientation; renderer build only
constexpr int32_t kOutPaperSameAsDocument = 1024;
constexpr int32_t kDotsPerInch = 1200;

// The public defaults of the build record, in ModelRecord::defPublic order.
enum { kDefOrientation = 0, kDefPaperSize = 1, kDefScale = 4, kDefCopies = 5, kDefSource = 6,
       kDefQuality = 7, kDefColor = 8, kDefDuplex = 9, kDefTTOption = 11 };

int16_t Def(const DriverContext* ctx, int index) {
  return static_cast<int16_t>(ctx->modelRecord->defPublic[index]);
}

bool Has(uint32_t fields, uint32_t bit) { return (fields & bit) == bit; }

void Set(DriverContext* ctx, uint32_t id, int64_t v) {
  ItmSetValue(ctx, id, static_cast<uint64_t>(v));
}

bool On(const DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr) != 0; }

// Where a device mode's private part starts. The interface build takes each device mode's own
// dmSize, but only the public sizes it knows; 0 when it is none of them.
size_t PrivateOffset(const DEVMODEW* dm) {
#if defined(VRAX_BUILD_EXC)
  const size_t size = dm->dmSize;
  return (size == 188 || size == 212 || size == DmGetPublicSize()) ? size : 0;
#else
  (void)dm;
  return DmGetPublicSize();
#endif
}

// Copies the private part of one full-size device mode of ours over another's, bounded by
// the private size and by the 1,236 bytes each buffer holds.
void CopyPrivatePart(DEVMODEW* to, const DEVMODEW* from) {
  const size_t to_off = PrivateOffset(to), from_off = PrivateOffset(from);
  if (!to_off || !from_off) return;
  size_t bytes = DmGetPrivateSize();
  const size_t total = DmGetDevmodeSize();
  if (to_off + bytes > total) bytes = total - to_off;
  if (from_off + bytes > total) bytes = total - from_off;
  memmove(reinterpret_cast<uint8_t*>(to) + to_off, reinterpret_cast<const uint8_t*>(from) + from_off,
          bytes);
}

// The public fields a dmFields bit names; a field beyond an incoming public part shorter than
// ours was not sent, so its bit must not ask for the current value.
struct PublicField {
  uint32_t bit;
  uint32_t id;
  size_t offset;
  size_t size;
};
constexpr PublicField kPublicFields[] = {
    {DM_ORIENTATION, kItmId_dmOrientation, offsetof(DEVMODEW, dmOrientation), 2},
    {DM_PAPERSIZE, kItmId_dmPaperSize, offsetof(DEVMODEW, dmPaperSize), 2},
    {DM_PAPERLENGTH, kItmId_dmPaperLength, offsetof(DEVMODEW, dmPaperLength), 2},
    {DM_PAPERWIDTH, kItmId_dmPaperWidth, offsetof(DEVMODEW, dmPaperWidth), 2},
    {DM_SCALE, kItmId_dmScale, offsetof(DEVMODEW, dmScale), 2},
    {DM_COPIES, kItmId_dmCopies, offsetof(DEVMODEW, dmCopies), 2},
    {DM_DEFAULTSOURCE, kItmId_dmDefaultSource, offsetof(DEVMODEW, dmDefaultSource), 2},
    {DM_PRINTQUALITY, kItmId_dmPrintQuality, offsetof(DEVMODEW, dmPrintQuality), 2},
    {DM_COLOR, kItmId_dmColor, offsetof(DEVMODEW, dmColor), 2},
    {DM_DUPLEX, kItmId_dmDuplex, offsetof(DEVMODEW, dmDuplex), 2},
    {DM_YRESOLUTION, kItmId_dmYResolution, offsetof(DEVMODEW, dmYResolution), 2},
    {DM_TTOPTION, kItmId_dmTTOption, offsetof(DEVMODEW, dmTTOption), 2},
    {DM_COLLATE, kItmId_dmCollate, offsetof(DEVMODEW, dmCollate), 2},
    {DM_FORMNAME, kItmId_dmFormName, offsetof(DEVMODEW, dmFormName), sizeof(WCHAR) * CCHFORMNAME},
    {DM_ICMMETHOD, kItmId_dmICMMethod, offsetof(DEVMODEW, dmICMMethod), 4},
    {DM_ICMINTENT, kItmId_dmICMIntent, offsetof(DEVMODEW, dmICMIntent), 4},
    {DM_MEDIATYPE, kItmId_dmMediaType, offsetof(DEVMODEW, dmMediaType), 4},
    {DM_DITHERTYPE, kItmId_dmDitherType, offsetof(DEVMODEW, dmDitherType), 4},
};

int64_t ReadField(const DEVMODEW* dm, const PublicField& f) {
  const auto* at = reinterpret_cast<const uint8_t*>(dm) + f.offset;
  if (f.size == 2) {
    int16_t v;
    memcpy(&v, at, sizeof v);
    return v;
  }
  uint32_t v;
  memcpy(&v, at, sizeof v);
  return v;
}

void ClearFieldsNotSent(DEVMODEW* work, size_t incoming_size) {
  if (incoming_size >= DmGetPublicSize()) return;
  for (const PublicField& f : kPublicFields)
    if (f.offset + f.size > incoming_size) work->dmFields &= ~f.bit;
}

// The members that describe this machine, user and connection rather than the document.
struct DmKeptMembers {
  uint32_t callSrc, osKind, batchInst, printLog, biDirect, noPermission, serverClientMode,
      propertyType, tse, admin, bidiFunc, frontFunc, lockPrnMethod, notifyBits;
};

DmKeptMembers ReadKeptMembers(const DEVMODEW* dm) {
  DmKeptMembers k{};
  k.callSrc = DmReadVdmCallSrc(dm);
  k.osKind = DmReadVdmOSKind(dm);
  k.batchInst = DmReadVdmBatchInst(dm);
  k.printLog = DmReadVdmPrintLog(dm);
  k.biDirect = DmReadVdmBiDirect(dm);
  k.noPermission = DmReadVdmNoPermission(dm);
  k.serverClientMode = DmReadVdmServerClientMode(dm);
  k.propertyType = DmReadVdmPropertyType(dm);
  k.tse = DmReadVdmTSE(dm);
  k.admin = DmReadVdmAdmin(dm);
  k.bidiFunc = DmReadVdmBidiFunc(dm);
  k.frontFunc = DmReadVdmFrontFunc(dm);
  k.lockPrnMethod = DmReadVdmLockPrnMethod(dm);
  k.notifyBits = DmReadVdmSupportFunc2SelectBits(dm);
  return k;
}

void WriteKeptMembers(DEVMODEW* dm, const DmKeptMembers& k, DriverContext* ctx, uint32_t flags) {
  DmWriteVdmCallSrc(dm, k.callSrc);
  DmWriteVdmOSKind(dm, k.osKind);
  DmWriteVdmBatchInst(dm, k.batchInst);
  DmWriteVdmPrintLog(dm, k.printLog);
  DmWriteVdmBiDirect(dm, k.biDirect);
  DmWriteVdmNoPermission(dm, k.noPermission);
  DmWriteVdmServerClientMode(dm, k.serverClientMode);
  DmWriteVdmPropertyType(dm, k.propertyType);
  DmWriteVdmTSE(dm, k.tse);
  DmWriteVdmAdmin(dm, k.admin);
  DmWriteVdmBidiFunc(dm, k.bidiFunc);
  DmWriteVdmFrontFunc(dm, k.frontFunc);
  // The locked print method wins unless a preview asks or the caller keeps the incoming one.
  if (PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) && StgGetVdmLock000InfoBitPrintType(ctx) &&
      !On(ctx, kItmId_vdmFunc2SelectPreviewFlag) && !(flags & kDmMergeKeepPrnMethod))
    DmWriteVdmLockPrnMethod(dm, k.lockPrnMethod);
  if (flags & kDmMergeNotifyBits) {
    DmWriteVdmSupportFunc2SelectJobComplete(dm, k.notifyBits & kDmSupportJobComplete);
    DmWriteVdmSupportFunc2SelectJobErr(dm, k.notifyBits & kDmSupportJobErr);
  }
}

// Brings an incoming private part of an older version of ours up to date. The convert script
// runs on the context's settings (marks, events), so the incoming settings sit there meanwhile.
bool UpgradeWorkCopy(DEVMODEW* work, DriverContext* ctx) {
  const uint32_t size = DmGetDevmodeSize();
  auto* saved = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (!saved) return false;
  DEVMODEW* current = DmGetDevmode(ctx);
  memcpy(saved, current, size);
  memcpy(current, work, size);
  DmUpgradeVersion(work, ctx);
  memcpy(work, current, size);
  memcpy(current, saved, size);
  EnvFreeMemory(saved);
  return true;
}

void TakeModelOrRecordDefault(DriverContext* ctx, uint32_t id, int def_index) {
  if (MdlGetFeatureNode(id, ctx))
    ItmSetShownValue(ctx, id, static_cast<uint64_t>(static_cast<int64_t>(MdlGetFeatureDefault(id, ctx))));
  else
    Set(ctx, id, Def(ctx, def_index));
}

// The model's dimensions of the current paper into length and width (0.1 mm).
void RefreshPaperDimensions(DriverContext* ctx) {
  int32_t dims[2] = {};
  if (!CapGetPaperDimensions(ctx, dims, static_cast<uint16_t>(kItmId_dmPaperSize))) return;
  Set(ctx, kItmId_dmPaperWidth, dims[0]);
  Set(ctx, kItmId_dmPaperLength, dims[1]);
}

void StoreFreeSizeDots(DriverContext* ctx, int32_t length, int32_t width) {
  Set(ctx, kItmId_vdmPaperFreeSizeLength,
      ItmDisplayToDots(kItmUnitMetric, static_cast<uint32_t>(length), kDotsPerInch));
  Set(ctx, kItmId_vdmPaperFreeSizeWidth,
      ItmDisplayToDots(kItmUnitMetric, static_cast<uint32_t>(width), kDotsPerInch));
}

// Length and width typed in the incoming device mode.
void TakeTypedSize(DEVMODEW* current, const DEVMODEW* in, DriverContext* ctx) {
  int16_t paper = in->dmPaperSize;
#if defined(VRAX_BUILD_GR)
  // The renderer keeps typed sizes under a custom paper id only.
  if (!DmIsSpecialPaperId(paper)) paper = kPaperUserDefined;
#endif
  Set(ctx, kItmId_dmPaperSize, paper);
  Set(ctx, kItmId_dmPaperLength, in->dmPaperLength);
  Set(ctx, kItmId_dmPaperWidth, in->dmPaperWidth);
  if (On(ctx, kItmId_vdmHidden2Func24)) DmSetPublicFieldBits(ctx, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE, 0);
  else DmSetPublicFieldBits(ctx, DM_PAPERLENGTH | DM_PAPERWIDTH, DM_PAPERSIZE);
  UcfDevmodeRecord record{current};
  UiRaiseUcfEvent(ctx, kUcfEvCustomPaperIn, &record);
  StoreFreeSizeDots(ctx, in->dmPaperLength, in->dmPaperWidth);
}

void TakePaperId(const DEVMODEW* in, DriverContext* ctx, bool short_over) {
  const int16_t paper = in->dmPaperSize;
  if (DmIsFreeSizePaper(paper, ctx)) {
    if (short_over) {
      Set(ctx, kItmId_dmPaperSize, paper);
      DmSetPublicFieldBits(ctx, 0, DM_PAPERLENGTH | DM_PAPERWIDTH);
    } else {
      StgLoadFreeSizeTable(ctx);
      const int32_t slot = StgGetFreeSizeSlotOfPaperId(paper, ctx);
      StgCaptureCustomPaperRecord(ctx, paper, slot);
      if (slot >= 0 && slot < kWorkFreeSizeCount) {
        const FreeSizeEntry& entry = ctx->work->freeSizes[slot];
        Set(ctx, kItmId_dmPaperLength,
            ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(entry.length), kDotsPerInch));
        Set(ctx, kItmId_dmPaperWidth,
            ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(entry.width), kDotsPerInch));
      }
      Set(ctx, kItmId_dmPaperSize, paper);
      DmSetPublicFieldBits(ctx, DM_PAPERLENGTH | DM_PAPERWIDTH, 0);
    }
  } else if (DmIsPaperSizeValid(static_cast<uint64_t>(static_cast<int64_t>(paper)), ctx)) {
    Set(ctx, kItmId_dmPaperSize, paper);
    DmSetPublicFieldBits(ctx, 0, DM_PAPERLENGTH | DM_PAPERWIDTH);
    if (!short_over) RefreshPaperDimensions(ctx);
  } else {
    TakeModelOrRecordDefault(ctx, kItmId_dmPaperSize, kDefPaperSize);
    DmSetPublicFieldBits(ctx, 0, DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  DmSetPublicFieldBits(ctx, DM_PAPERSIZE, 0);
}

void MergeFormName(const DEVMODEW* in, DriverContext* ctx) {
  WCHAR current[CCHFORMNAME] = {};
  DmGetPublicFormName(ctx, current);
  if (!in->dmFormName[0]) {
    DmSetPublicFormName(ctx, u"");
    DmSetPublicFieldBits(ctx, 0, DM_FORMNAME);
  } else if (current[0]) {
    DmSetPublicFormName(ctx, in->dmFormName);
    DmSetPublicFieldBits(ctx, DM_FORMNAME, 0);
  } else {
    // An empty current name is never filled by a merge (driver behaviour).
    DmSetPublicFieldBits(ctx, 0, DM_FORMNAME);
  }
}

#if defined(VRAX_BUILD_GR)
// The renderer prints a custom size as the document is turned: in landscape its length and
// width change places (and the custom size in dots follows a typed size). False when the
// current paper is no custom size, which then takes the model's dimensions as elsewhere.
bool TurnCustomSizeForOrientation(DriverContext* ctx) {
  const uint32_t have = DmGetPublicFields(ctx);
  const bool special_id = DmIsSpecialPaperId(DmGetPublicI16(ctx, kItmId_dmPaperSize));
  const int16_t length = DmGetPublicI16(ctx, kItmId_dmPaperLength);
  const int16_t width = DmGetPublicI16(ctx, kItmId_dmPaperWidth);
  const bool typed = Has(have, DM_PAPERLENGTH | DM_PAPERWIDTH) && length > 0 && width > 0 &&
                     (!Has(have, DM_PAPERSIZE) || special_id);
  if (!typed && !(Has(have, DM_PAPERSIZE) && special_id)) return false;
  if (DmGetPublicI16(ctx, kItmId_dmOrientation) != kLandscape) return true;
  Set(ctx, kItmId_dmPaperLength, width);
  Set(ctx, kItmId_dmPaperWidth, length);
  if (typed) StoreFreeSizeDots(ctx, width, length);
  return true;
}
#endif

void MergePaperSelection(DEVMODEW* current, const DEVMODEW* in, DriverContext* ctx) {
  uint32_t f = in->dmFields;
  const bool short_over = On(ctx, kItmId_vdmFuncSelectFreeShortOver);
#if defined(VRAX_BUILD_GR)
  const bool typed_id = !Has(f, DM_PAPERSIZE) || DmIsSpecialPaperId(in->dmPaperSize);
#else
  if (in->dmPaperSize == kPaperUserDefined) f = (f & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
  const bool typed_id = !Has(f, DM_PAPERSIZE);
#endif
  if (short_over) f = (f & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;

  if (Has(f, DM_PAPERLENGTH | DM_PAPERWIDTH) && typed_id && in->dmPaperLength >= 1 &&
      in->dmPaperWidth >= 1) {
    TakeTypedSize(current, in, ctx);
  } else if (Has(f, DM_PAPERSIZE)) {
    TakePaperId(in, ctx, short_over);
  } else if (Has(f, DM_ORIENTATION)) {
#if defined(VRAX_BUILD_GR)
    if (TurnCustomSizeForOrientation(ctx)) return;
#endif
    if ((DmGetPublicFields(ctx) & DM_PAPERSIZE) &&
        !DmIsFreeSizePaper(DmGetPublicI16(ctx, kItmId_dmPaperSize), ctx))
      RefreshPaperDimensions(ctx);
  } else if (Has(f, DM_FORMNAME)) {
    MergeFormName(in, ctx);
  }
}

// A value out of the range of the model's numeric feature, or of the build record's, takes
// the record's default.
void MergeRanged(DriverContext* ctx, uint32_t id, int32_t low, int32_t high, int def_index) {
  int32_t model_low = 0, model_high = 0;
  if (MdlGetFeatureType(id, ctx) == kMdlUiNumeric && DmGetNumericRange(id, ctx, &model_low, &model_high)) {
    low = model_low;
    high = model_high;
  }
  const int32_t v = DmGetPublicI16(ctx, id);
  if (v < low || v > high) Set(ctx, id, Def(ctx, def_index));
}

using Validator = int (*)(uint64_t, DriverContext*);

bool Valid(Validator check, DriverContext* ctx, uint32_t id) {
  return check(ItmGetValue(ctx, id, nullptr), ctx) != 0;
}

// The value a module leaves for a print quality the model does not take.
uint64_t AskQualityModules(DriverContext* ctx, DEVMODEW* current, const SettingItem* row, uint64_t v) {
  UcfQualityValueRecord record{current, row, v};
  UiRaiseUcfEvent(ctx, kUcfEvQualityValue, &record);
  return record.value;
}

bool Accepts(DriverContext* ctx, uint32_t id, int64_t v) {
  return DmIsFieldValueValid(id, static_cast<uint64_t>(v), ctx) != kDmValueRefused;
}

}  // namespace

// ---- Helpers shared with the defaults ----

int16_t DmGetPublicI16(const DriverContext* ctx, uint32_t id) {
  return static_cast<int16_t>(ItmGetValue(ctx, id, nullptr));
}

uint32_t DmGetPublicFields(const DriverContext* ctx) {
  return static_cast<uint32_t>(ItmGetValue(ctx, kItmId_dmFields, nullptr));
}

void DmSetPublicFieldBits(DriverContext* ctx, uint32_t set, uint32_t clear) {
  const uint32_t fields = DmGetPublicFields(ctx);
  const uint32_t next = (fields & ~clear) | set;
  if (next != fields) ItmSetValue(ctx, kItmId_dmFields, next);
}

void DmCopyFormName(WCHAR* to, const WCHAR* from) {
  size_t n = 0;
  for (; from && n < CCHFORMNAME - 1 && from[n]; ++n) to[n] = from[n];
  for (; n < CCHFORMNAME; ++n) to[n] = 0;
}

void DmGetPublicFormName(DriverContext* ctx, WCHAR* name) {
  memset(name, 0, sizeof(WCHAR) * CCHFORMNAME);
  if (SettingItem* row = ItmFindById(ctx, kItmId_dmFormName)) ItmGetItemText(ctx, row, name, CCHFORMNAME);
  name[CCHFORMNAME - 1] = 0;
}

void DmSetPublicFormName(DriverContext* ctx, const WCHAR* name) {
  WCHAR bounded[CCHFORMNAME];
  DmCopyFormName(bounded, name);
  if (SettingItem* row = ItmFindById(ctx, kItmId_dmFormName)) ItmSetItemText(ctx, row, bounded);
}

bool DmGetNumericRange(uint32_t id, const DriverContext* ctx, int32_t* low, int32_t* high) {
  const auto* record = static_cast<const uint8_t*>(MdlGetFeatureOptions(id, ctx, nullptr));
  if (!record || MdlGetFeatureType(id, ctx) != kMdlUiNumeric) return false;
  *low = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, minimum));
  *high = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, maximum));
  return true;
}

void DmSyncConnectionState(DriverContext* ctx) {
  DmSetVdmPresentUIMode(ctx, On(ctx, kItmId_vdmUIModeChange) ? 1 : 0);
  DmSetVdmBidiSupport(ctx, EnvIsBidiEnabled(ctx) ? 1 : 0);
  DmSetVdmServerClientMode(ctx, EnvIsPrinterConnection(ctx) ? 1 : 0);
}

// ---- Public fields ----

void DmMergePublicPrintQuality(DEVMODEW* current, const DEVMODEW* in, DriverContext* ctx) {
  if (!current || !in || !ctx) return;
  const int16_t asked = in->dmPrintQuality;
  SettingItem* row38 = ItmFindById(ctx, kItmId_vdmDstResolutionW);
  if (asked >= -4 && asked <= -1) {
    TakeModelOrRecordDefault(ctx, kItmId_dmPrintQuality, kDefQuality);
  } else if (DmIsPrintQualityValid(static_cast<uint64_t>(static_cast<int64_t>(asked)), ctx)) {
    Set(ctx, kItmId_dmPrintQuality, asked);
  } else if (row38) {
    Set(ctx, kItmId_dmPrintQuality,
        static_cast<int64_t>(AskQualityModules(ctx, current, row38, static_cast<uint64_t>(static_cast<int64_t>(asked)))));
  } else {
    Set(ctx, kItmId_dmPrintQuality, Def(ctx, kDefQuality));
  }

  // The resolution item: a numeric resolution feature is chosen through resolution ids.
  const bool by_id = MdlGetFeatureType(kItmId_vdmDstResolutionW, ctx) == kMdlUiNumeric;
  const uint32_t item = by_id ? kItmId_vdmDstResolutionBoth : kItmId_vdmDstResolutionW;
  const auto quality = static_cast<uint16_t>(DmGetPublicI16(ctx, kItmId_dmPrintQuality));
  int64_t candidate = static_cast<int16_t>(quality);
  if (by_id) {
    const auto kept = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_vdmDstResolutionBoth, nullptr));
    const ResolutionEntry* entry = UiFindResolutionEntry(kept);
    if (On(ctx, kItmId_vdmUseUserMacro) && entry && entry->xDpi == quality) {
      candidate = kept;
    } else {
      for (uint16_t code = UiFindResolutionIdByX(quality); code; code = UiFindNextResolutionIdByX(quality, code)) {
        if (Accepts(ctx, item, code)) {
          candidate = code;
          break;
        }
      }
    }
  }
  if (!Accepts(ctx, item, candidate)) {
    const uint64_t answer = AskQualityModules(ctx, current, ItmFindById(ctx, item), static_cast<uint64_t>(candidate));
    if (!by_id) {
      Set(ctx, kItmId_dmPrintQuality, static_cast<int64_t>(answer));
    } else if (const ResolutionEntry* entry = UiFindResolutionEntry(static_cast<uint16_t>(answer))) {
      Set(ctx, kItmId_dmPrintQuality, entry->xDpi);
    }
  }

  // A user print macro of a quality-list entry may change the resolution; 160 names no entry.
  const auto macro = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr));
  if (On(ctx, kItmId_vdmUseUserMacro) && Has(ctx->work->mergeFlags, kDmMergeDocSheet | kDmMergePrompt) &&
      macro >= 32 && macro <= 39) {
    const int16_t before = DmGetPublicI16(ctx, kItmId_dmPrintQuality);
    ItmPushSettings(ctx);
    StgApplyQuality(ctx, static_cast<int32_t>(macro - 32));
    const auto after = static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmDstResolutionW, nullptr));
    ItmPopSettings(ctx, 1);
    if (after != before) Set(ctx, kItmId_dmPrintQuality, after);
  }

  if (!(ctx->work->mergeFlags & kDmMergeFileLoad)) {
    if (const uint16_t forced = CapGetForcedResolution(ctx, 0)) Set(ctx, kItmId_dmPrintQuality, forced);
  }
  DmSetPublicFieldBits(ctx, DM_PRINTQUALITY, 0);
}

void DmMergePublicFields(DEVMODEW* current, const DEVMODEW* in, DriverContext* ctx) {
  if (!current || !in || !ctx || !ctx->settings || !ctx->modelRecord) return;
  const ModelRecord* rec = ctx->modelRecord;
  const uint32_t asked = in->dmFields;
  for (const PublicField& f : kPublicFields)
    if (f.bit != DM_FORMNAME && Has(asked, f.bit)) Set(ctx, f.id, ReadField(in, f));

  if (Has(asked, DM_DEFAULTSOURCE)) {
    if (!Valid(DmIsDefaultSourceValid, ctx, kItmId_dmDefaultSource))
      TakeModelOrRecordDefault(ctx, kItmId_dmDefaultSource, kDefSource);
    DmSetPublicFieldBits(ctx, DM_DEFAULTSOURCE, 0);
  }
  if (Has(asked, DM_ORIENTATION)) {
    if (!Valid(DmIsOrientationValid, ctx, kItmId_dmOrientation))
      TakeModelOrRecordDefault(ctx, kItmId_dmOrientation, kDefOrientation);
    DmSetPublicFieldBits(ctx, DM_ORIENTATION, 0);
  }
  MergePaperSelection(current, in, ctx);

  if (Has(asked, DM_SCALE)) {
    MergeRanged(ctx, kItmId_dmScale, rec->scaleMin, rec->scaleMax, kDefScale);
    DmSetPublicFieldBits(ctx, 0, DM_SCALE);  // cleared whatever happened (driver behaviour)
  }
  if (Has(asked, DM_COPIES)) {
    MergeRanged(ctx, kItmId_dmCopies, rec->copiesMin, rec->copiesMax, kDefCopies);
    DmSetPublicFieldBits(ctx, DM_COPIES, 0);
  }
  if (Has(asked, DM_MEDIATYPE) && !Valid(DmIsMediaTypeValid, ctx, kItmId_dmMediaType))
    Set(ctx, kItmId_dmMediaType, rec->defMediaType);
  if (Has(asked, DM_PRINTQUALITY)) DmMergePublicPrintQuality(current, in, ctx);
  // The y resolution follows the print quality in every merge (driver behaviour).
  Set(ctx, kItmId_dmYResolution, DmGetPublicI16(ctx, kItmId_dmPrintQuality));
  DmSetPublicFieldBits(ctx, DM_YRESOLUTION, 0);

  struct Checked { uint32_t bit, id; Validator check; int64_t def; bool set_always; };
  const Checked checked[] = {
      {DM_DUPLEX, kItmId_dmDuplex, DmIsDuplexValid, Def(ctx, kDefDuplex), true},
      {DM_COLOR, kItmId_dmColor, DmIsColorValid, Def(ctx, kDefColor), true},
      {DM_TTOPTION, kItmId_dmTTOption, DmIsTTOptionValid, Def(ctx, kDefTTOption), false},
      {DM_ICMMETHOD, kItmId_dmICMMethod, DmIsIcmMethodValid, rec->defIcmMethod, false},
      {DM_ICMINTENT, kItmId_dmICMIntent, DmIsIcmIntentValid, rec->defIcmIntent, false},
      {DM_DITHERTYPE, kItmId_dmDitherType, DmIsDitherTypeValid, rec->defDitherType, false},
  };
  for (const Checked& c : checked) {
    if (!Has(asked, c.bit)) continue;
    const bool valid = Valid(c.check, ctx, c.id);
    if (!valid) Set(ctx, c.id, c.def);
    if (valid || c.set_always) DmSetPublicFieldBits(ctx, c.bit, 0);
  }

  Set(ctx, kItmId_dmCollate, 0);
  DmSetPublicFieldBits(ctx, 0, DM_COLLATE);
  if (CapIsSortAvailable(ctx)) {
    DmSetPublicFieldBits(ctx, DM_COLLATE, 0);
    Set(ctx, kItmId_dmCollate,
        Has(asked, DM_COLLATE) ? (in->dmCollate == 1) : On(ctx, kItmId_vdmFuncSelectSort));
  }
}

// ---- Public to private ----

void DmApplyPublicToPrivate(DEVMODEW* current, const DEVMODEW* in, DriverContext* ctx) {
  if (!current || !in || !ctx || !ctx->settings) return;
  const uint32_t both = in->dmFields & DmGetPublicFields(ctx);

  if (Has(both, DM_DUPLEX)) {
    const int16_t duplex = DmGetPublicI16(ctx, kItmId_dmDuplex);
    const bool landscape = DmGetPublicI16(ctx, kItmId_dmOrientation) == 2;
    if (duplex == 2 || duplex == 3) {
      // The binding edge must fit the orientation: long edge in one class, short in the other.
      const bool class1 = (duplex == 2) == landscape;
      if (On(ctx, kItmId_vdmFuncSelectDuplex)) {
        const auto type = static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmDuplexType, nullptr));
        int32_t fixed = type;
        if (class1 && !DmIsInValueSet(kDmSetDuplexClass1, type))
          fixed = (type == 18 || type == 19) ? 17 : (type == 21 || type == 22) ? 20 : 1;
        else if (!class1 && !DmIsInValueSet(kDmSetDuplexClass2, type))
          fixed = type == 17 ? 19 : type == 20 ? 22 : 3;
        if (fixed != type) Set(ctx, kItmId_vdmDuplexType, fixed);
      } else {
        Set(ctx, kItmId_vdmFuncSelectDuplex, 1);
        Set(ctx, kItmId_vdmDuplexType, class1 ? 1 : 3);
      }
    } else if (!On(ctx, kItmId_wdmCustomFunc0)) {
      Set(ctx, kItmId_vdmFuncSelectDuplex, 0);
    }
  }
  if (Has(both, DM_MEDIATYPE))
    Set(ctx, kItmId_vdmMediaType, static_cast<int64_t>(ItmGetValue(ctx, kItmId_dmMediaType, nullptr)));

  StgReapplySelectedStamp(ctx);
  DmApplyUserPrintMacro(ctx);
  UiRaiseUcfEvent(ctx, kUcfEvColorMatchingChanged, nullptr);
  UiRaiseUcfEvent(ctx, kUcfEvQualityMerge, nullptr);
  UiRunUcfBuiltInFunc(ctx, kUcfFuncQualityMerge);
  // The custom-to-standard output fit belongs to a build feature this driver leaves out.

  if (!(ctx->work->mergeFlags & kDmMergeFileLoad)) DmSyncResolutionFromQuality(current, ctx);

  const uint32_t fields = DmGetPublicFields(ctx);
  auto place_source = [&](uint32_t have) {
    if (Has(have, DM_PAPERLENGTH | DM_PAPERWIDTH) && DmGetPublicI16(ctx, kItmId_dmPaperLength) > 0 &&
        DmGetPublicI16(ctx, kItmId_dmPaperWidth) > 0 && !Has(have, DM_PAPERSIZE)) {
      DmSetSrcGeometryFromPublicSize(current, ctx);
      return true;
    }
    if (Has(have, DM_PAPERSIZE)) {
      DmSetSrcPaperGeometry(DmGetPublicI16(ctx, kItmId_dmPaperSize), kItmId_dmPaperSize, ctx, current);
      return true;
    }
    return false;
  };
  if (!place_source(both) && Has(both, DM_ORIENTATION)) place_source(fields);
  DmSetDstPaperGeometry(DmGetPublicI16(ctx, kItmId_vdmOutPaperSize), kItmId_vdmOutPaperSize, ctx, current);

  DmSyncConnectionState(ctx);
  WCHAR other[4] = {};
  SettingItem* other_row = ItmFindById(ctx, kItmId_vdmOther);
  if (other_row) ItmGetItemText(ctx, other_row, other, 4);
  if (!other[0]) DmSetVdmOtherCode(ctx);  // only when empty, unlike the device-state sync
  Set(ctx, kItmId_wdmUIStart, 0);
  DmApplyFieldResetTable(current, ctx, kDmFieldResetModeCheck);
}

// ---- The merge ----

int DmMergeDevmode(DriverContext* ctx, DEVMODEW* incoming, uint32_t flags) {
  if (!(flags & (kDmMergeInBuffer | kDmMergeDocSheet))) return 1;
  if (!ctx || !ctx->settings || !ctx->work || !ctx->modelRecord) return 1;
  // The stored items and their ini files are read once each for the whole merge.
  EnvReadScope scope;
  ctx->work->mergeFlags = flags;
  if (!(flags & kDmMergeFileLoad)) Set(ctx, kItmId_wdmCtrlWorkPrompt, (flags & kDmMergePrompt) ? 1 : 0);

  DEVMODEW* current = DmGetDevmode(ctx);
  const uint32_t size = DmGetDevmodeSize();
  auto* work = static_cast<DEVMODEW*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (!work) return 0;
  memcpy(work, current, size);

  if (incoming) {
    DmCopyDevmodeInto(incoming, work);  // a refused copy leaves the current settings
    ClearFieldsNotSent(work, incoming->dmSize);
    int kind = 2;
    if (DmIsSameModelSizeAndVersion(work)) kind = 0;
    else if (DmIsSameModel(work)) kind = DmCheckVersion(work);
    if (kind == 1 && !UpgradeWorkCopy(work, ctx)) {
      EnvFreeMemory(work);
      return 0;
    }
    // Only the public part is ours when the model or version differs, and also when a private
    // part of our model would leave an area header the store refuses (a wrong private size).
    if ((kind != 0 && kind != 1) || !DmCheckAreaHeader(reinterpret_cast<const uint8_t*>(work)))
      CopyPrivatePart(work, current);
  }

#if defined(VRAX_BUILD_UI)
  if (CapIsExtInterfaceOn()) {
    DmApplyZcomRequest(ctx, work);
    if (ctx->work->mergeFlags & kDmMergeClampScale) flags |= kDmMergeClampScale;
  }
#endif

  const DmKeptMembers kept = ReadKeptMembers(current);
  CopyPrivatePart(current, work);
  // From here the context holds the incoming private settings with the current public part.
  WriteKeptMembers(current, kept, ctx, flags);

  Set(ctx, kItmId_vdmQualityFuncTextBitmapSupport, MdlGetFeatureDefault(kItmId_vdmQualityFuncTextBitmapSupport, ctx) ? 1 : 0);
  // Set by every merge when the model asks for it, never cleared here (driver behaviour).
  if (MdlGetFeatureDefault(kItmId_wdmCustomFunc1, ctx)) Set(ctx, kItmId_vdmHidden2Func7, 1);

  if ((flags & kDmMergeImageForm) && On(ctx, kItmId_wdmImageFormJob)) {
    Set(ctx, kItmId_vdmFuncSelectScale, 0);
    Set(ctx, kItmId_vdmOutPaperSize, kOutPaperSameAsDocument);
    Set(ctx, kItmId_vdmExtOutput2A4Fit, 0);
  }
  // The kobal UI plug-in step needs a build feature this driver leaves out.

  const bool locks = PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) != 0;
  if (locks && EnvIsPrinterConnection(ctx) && (flags & kDmMaskLocksAndItems)) {
    StgApplyLockedValues(ctx->printer, ctx);
    UiRaiseUcfEvent(ctx, kUcfEvLocksToQuality, nullptr);
    UiRaiseUcfEvent(ctx, kUcfEvLocksToPresets, nullptr);
  }

  DmMergePublicFields(current, work, ctx);

#if defined(VRAX_BUILD_UI)
  // The non-UI builds keep both companion bytes 0, as their state bytes say.
  DmSetVdmJBInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0);
  DmSetVdmPLInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0);
  StgApplyProviderUserCode(ctx);
  if (flags & kDmMergePrompt) PlgJcReadItemsOnce(ctx, kJobInfoItemsMask);
#endif
  if (!(flags & kDmMergeFileLoad) && (flags & kDmMaskLocksAndItems))
    StgLoadItems(ctx->printer, ctx, 1, 0);
  StgUpdateUserCode(ctx);
  // The UIControl plug-in step needs a build feature this driver leaves out.
  DmApplyPublicToPrivate(current, work, ctx);

  UcfMergeRecord done{flags};
  UiRaiseUcfEvent(ctx, kUcfEvMergeDone, &done);
  Set(ctx, kItmId_vdmExtOutputEMFSpool, 1);
  Set(ctx, kItmId_wdmUIStart, 0);
  if (flags & kDmMaskAllTransacts) DmRunAllItemChangeTransacts(ctx);

  if (ctx->work->mergeFlags & (kDmMergeClampScale | kDmMergePrompt)) {
    DmSyncDerivedFields(current, ctx, 2);
  } else {
    const int16_t paper = DmGetPublicI16(ctx, kItmId_dmPaperSize);
    if (DmIsFreeSizePaper(paper, ctx)) {
      StgLoadFreeSizeTable(ctx);
      const int32_t slot = StgGetFreeSizeSlotOfPaperId(paper, ctx);
      StgCaptureCustomPaperRecord(ctx, paper, slot);
      StgPutFreeSizeToSrcItems(ctx, slot);
    }
    DmSetDstPaperGeometry(DmGetPublicI16(ctx, kItmId_vdmOutPaperSize), kItmId_vdmOutPaperSize, ctx, current);
  }
  EnvFreeMemory(work);
  return 1;
}
