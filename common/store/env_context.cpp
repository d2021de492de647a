// Construction and release of driver contexts: the copy of the template context, the filling
// that the context mode asks for (model image, default and stored settings, the saved copy
// with its own font lists), parking released contexts in the reuse cache and destroying them.
// Owns every block of a context except the shared model image and the static tables. Never
// hands out a context with missing parts, never parks a context whose construction failed,
// and never frees a font-list buffer except through its handle (so never twice).
#include "common/store/env_context.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "common/items/cap_switches.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_fonts.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_model_list.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_device.h"
#include "common/store/stg_item_io.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/machine.h"
#include "vxp/memory.h"
#include "vxp/spool.h"
#include "vxp/text.h"

thread_local int32_t g_EnvSharedFolderSwitch = 0;

namespace {

constexpr int kPrinterFeatureDefaults = 2;  // build feature: the printer-default settings copy

// The font lists the saved copy duplicates: count item, buffer item, row size.
struct FontListItems {
  uint32_t countId;
  uint32_t bufferId;
  int32_t rowBytes;
};
constexpr FontListItems kFontLists[] = {
    {kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont, sizeof(DeviceFontEntry)},
    {kItmId_vdmOptionFontNum, kItmId_vdmOptionFont, sizeof(DeviceFontEntry)},
    {kItmId_vdmFontTableNum, kItmId_vdmFontTable, sizeof(FontSubstEntry)},
};

std::atomic<int32_t> s_liveContexts{0};
thread_local int t_failStep = 0;

// One allocation step of a construction; false when the test hook makes it fail.
bool StepAllowed() {
  if (t_failStep <= 0) return true;
  return --t_failStep != 0;
}

void* Alloc(int32_t bytes) { return StepAllowed() ? EnvAllocZeroed(bytes) : nullptr; }

// A record made from its template: every byte is copied, so it is not zero-filled first.
template <class T>
T* AllocCopy(const T* from) {
  return StepAllowed() ? static_cast<T*>(EnvAllocCopy(from, static_cast<int32_t>(sizeof(T))))
                       : nullptr;
}

#if !defined(VRAX_BUILD_GR)
// The renderer shares the static pages; every other build copies them.
void FreePageTable(PageTable* table) {
  if (!table) return;
  if (table->rows) {
    for (int64_t k = 0; k < table->count; ++k) EnvFreeMemory(table->rows[k].controls);
  }
  EnvFreeMemory(table->rows);
  EnvFreeMemory(table);
}

// The context's own page table: every page with its own control array. Null for a template
// without pages (nothing to copy) and when memory runs out (*failed set).
PageTable* CopyPageTable(const PageTable* from, bool* failed) {
  *failed = false;
  if (!from || !from->rows || static_cast<int16_t>(from->count) <= 0) return nullptr;
  int32_t count = static_cast<int16_t>(from->count);
  auto* table = static_cast<PageTable*>(Alloc(sizeof(PageTable)));
  if (!table) {
    *failed = true;
    return nullptr;
  }
  table->rows = static_cast<PageDesc*>(Alloc(count * static_cast<int32_t>(sizeof(PageDesc))));
  if (!table->rows) {
    EnvFreeMemory(table);
    *failed = true;
    return nullptr;
  }
  table->count = count;
  memcpy(table->rows, from->rows, count * sizeof(PageDesc));
  for (int32_t k = 0; k < count; ++k) table->rows[k].controls = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    const PageDesc& page = from->rows[k];
    if (!page.controls || page.controlCount <= 0) {
      table->rows[k].controlCount = 0;
      continue;
    }
    auto* controls = static_cast<ControlDesc*>(
        Alloc(page.controlCount * static_cast<int32_t>(sizeof(ControlDesc))));
    if (!controls) {
      FreePageTable(table);
      *failed = true;
      return nullptr;
    }
    memcpy(controls, page.controls, page.controlCount * sizeof(ControlDesc));
    table->rows[k].controls = controls;
  }
  return table;
}
#endif

// A settings-size block, or null (step counted).
uint8_t* AllocSettings() {
  return static_cast<uint8_t*>(Alloc(static_cast<int32_t>(DmGetSettingsSize())));
}

// The font-list handle the current settings hold for a buffer item.
uint32_t CurrentHandle(const DriverContext* ctx, uint32_t id) {
  return static_cast<uint32_t>(ItmGetValue(ctx, id, nullptr));
}

// Install-time step of a kEnvModeUi context in the UI build: a batch install asked for the job
// information and the user code to be handed to the plug-in once.
void RunInstallStep(DriverContext* ctx) {
#if defined(VRAX_BUILD_UI)
  const WCHAR* ini = InstGetBatchIniPath(ctx);
  const WCHAR* section = ctx->work->printerName;
  if (!ini || !ini[0] || !InstHasDrvInstSet(ini, section)) return;
  // Printer data holds no password or key, so replaying it must not send them: the plug-in's
  // own stored secrets would be overwritten with the context's empty items.
  PlgJcReadItemsFromPrinterData(ctx, kPlgJcMaskFileWrite & ~kPlgJcMaskSecrets);
  PlgJcWriteItemsOnce(ctx, kPlgJcMaskFileWrite & ~kPlgJcMaskSecrets);
  SettingItem* row = ItmFindById(ctx, kItmId_vdmUserCode);
  if (row && StgReadItemFromPrinterDataByName(ctx->printer, ctx, row))
    PlgJcWriteItemsOnce(ctx, kPlgJcMaskUserCode);
  InstWriteDrvInstSet(ini, section, 0);
#else
  (void)ctx;
#endif
}

// Frees what the context holds and the context. Parts that were never made are null, so a
// construction that stopped half-way is undone by the same steps.
void Destroy(DriverContext* ctx, int type) {
  WorkBlock* w = ctx->work;
  EnvFreeContextFontTables(ctx);
  if (w) {
    EnvFreeMemory(w->savedSettings);
    w->savedSettings = nullptr;
    EnvFreeMemory(w->printerDefaultSettings);
    w->printerDefaultSettings = nullptr;
  }
  if (type == kEnvReleasePark || type == kEnvReleaseParkDevcaps || type == kEnvReleaseDestroy) {
    StgFreeFontTableBuffers(ctx);
  } else {
    // The caller keeps the current lists: take them out of the context's buffer table so
    // that freeing the table below leaves them alone.
    for (const FontListItems& list : kFontLists) {
      uint32_t handle = CurrentHandle(ctx, list.bufferId);
      if (handle) ItmDetachFontBuffer(ctx, handle);
    }
  }
  UiFreeResourceModules(ctx);
  if (ctx->modelImage) MdlFreeEvalStack(ctx);
  ctx->modelImage = nullptr;  // shared by the process; never freed with a context

  ItmFreeItemTable(ctx->itemTable);
  ctx->itemTable = nullptr;
#if !defined(VRAX_BUILD_GR)
  FreePageTable(ctx->pageTable);
#endif
  ctx->pageTable = nullptr;
  EnvFreeMemory(ctx->modelRecord);
  ctx->modelRecord = nullptr;
  EnvFreeMemory(ctx->settings);
  ctx->settings = nullptr;

  if (w) {
    for (uint8_t*& level : w->stackBuffers) {
      EnvFreeMemory(level);
      level = nullptr;
    }
    ItmReleaseSettingsStack(ctx);
    // Every font-list block still attached, the kept substitution table included; the
    // WorkBlock's fontSubstList only borrows that table.
    ItmFreeAllFontBuffers(ctx);
    UiTermUcfModules(ctx);
    ctx->work = nullptr;
    EnvFreeMemory(w);
  }
  EnvFreeMemory(ctx);
  s_liveContexts.fetch_sub(1);
}

// A construction that stopped half-way: undone by the destruction steps.
DriverContext* Fail(DriverContext* ctx) {
  Destroy(ctx, kEnvReleaseDestroy);
  return nullptr;
}

// Steps 5-12 of a construction: a new context or null; nothing is left allocated on failure.
DriverContext* BuildNew(HANDLE printer, HANDLE printer2, uint16_t mode, uint32_t flags,
                        const PRINTER_INFO_2W* info) {
  const DriverContext* tpl = ItmGetTemplateContext();
  auto* ctx = AllocCopy(tpl);
  if (!ctx) return nullptr;
  s_liveContexts.fetch_add(1);
  ctx->printer = printer;
  ctx->printer2 = printer2;
  ctx->pageId = 0;
  ctx->itemTable = nullptr;
  ctx->pageTable = nullptr;
  ctx->modelRecord = nullptr;
  ctx->settings = nullptr;
  ctx->modelImage = nullptr;
  ctx->work = nullptr;
  ctx->resModule1 = nullptr;
  ctx->resModule2 = nullptr;

  ctx->itemTable = StepAllowed() ? ItmCopyItemTable() : nullptr;
  if (!ctx->itemTable) return Fail(ctx);
#if defined(VRAX_BUILD_GR)
  ctx->pageTable = tpl->pageTable;  // the renderer reads the static pages only
#else
  bool failed = false;
  ctx->pageTable = CopyPageTable(tpl->pageTable, &failed);
  if (failed) return Fail(ctx);
#endif
  ctx->modelRecord = AllocCopy(tpl->modelRecord);
  if (!ctx->modelRecord) return Fail(ctx);

  auto* w = AllocCopy(tpl->work);
  if (!w) return Fail(ctx);
  ctx->work = w;
  w->jcPlugin = {};
  w->connectionState = 0;
  w->printerAttributesCached = 0;
  w->printerAttributes = 0;
  EnvCachePrinterInfo(info, ctx);
  for (uint8_t*& level : w->stackBuffers) {
    level = AllocSettings();
    if (!level) return Fail(ctx);
  }
  w->pictureBatchOpen = 0;
  w->pictureCanvas = 0;
  w->pictureBatchDc = nullptr;
  w->pictureOldBitmap = nullptr;
  w->picturePaintDc = nullptr;
  w->pictureHandedBitmap = nullptr;
  w->pictureCanvasWidth = 0;
  w->pictureCanvasHeight = 0;
  w->brushes[0] = w->brushes[1] = nullptr;
  w->useGlobalMutex = (mode & kEnvModeNoMutex) ? 0 : 1;
  w->adminCheck = (mode & kEnvModeNoAdminCheck) ? 0 : 1;
  w->contextMode = mode & kEnvModeMask;
  w->creationFlags = flags;

  int kind = mode & kEnvModeMask;
  // A partial context, and a full one that keeps the record's name, ask for no driver name.
  if (kind <= kEnvLastFullMode && kind != kEnvModeRecordDriverName) EnvGetDriverName(ctx);
  const ModelNameEntry* model = EnvFindModelListEntry(ctx, w->driverName);
  w->modelFlags = model ? model->modelFlags : 0;
  EnvStoreCreationLanguage(ctx);
  w->optionListState = 0;
  w->fontSubstCount = 0;
  w->fontSubstList = nullptr;
  w->savedSettings = AllocSettings();
  if (!w->savedSettings) return Fail(ctx);
  if (PgIsFeatureSupported(ctx, kPrinterFeatureDefaults, 0)) {
    w->printerDefaultSettings = AllocSettings();
    if (!w->printerDefaultSettings) return Fail(ctx);
  }
  UiInitUcfModules(ctx);

  if (kind > kEnvLastFullMode) return ctx;  // partial: no model image, no settings

  // A context that could not get its model is destroyed, never parked: the next caller of
  // the printer would otherwise be handed a full context without a model.
  ctx->modelImage = StepAllowed() ? MdlLoadModelImage(ctx) : nullptr;
  if (!ctx->modelImage) return Fail(ctx);
  if (!StepAllowed() || MdlAllocEvalStack(ctx) != 0)
    return Fail(ctx);
  ctx->settings = StepAllowed() ? DmCreateDefaultSettings(ctx, kind) : nullptr;
  if (!ctx->settings) return Fail(ctx);
  if (kind == kEnvModeUi || (mode & kEnvModeLoadDevice)) StgLoadDeviceSettings(ctx);
  if (kind == kEnvModeUi) RunInstallStep(ctx);
  EnvDupContextFontTables(ctx);
  return ctx;
}

}  // namespace

WCHAR* EnvDupPrinterName(HANDLE printer) {
  // Level 4 holds the same full name without the device mode and job count level 2 packs:
  // every create asks for the name, a reused context included.
  auto* info = static_cast<PRINTER_INFO_4W*>(EnvGetPrinterInfo(printer, 4));
  WCHAR* name = nullptr;
  if (info && info->pPrinterName) {
    size_t len = VxpWcsLen(info->pPrinterName);
    name = static_cast<WCHAR*>(EnvAllocZeroed(static_cast<int32_t>((len + 1) * sizeof(WCHAR))));
    if (name) VxpWcsCopy(name, len + 1, info->pPrinterName);
  }
  EnvFreeMemory(info);
  return name;
}

DriverContext* EnvCreateContext(HANDLE printer, HANDLE printer2, uint32_t flags) {
  return EnvBuildContext(printer, printer2, 0, flags, 0, nullptr);
}

DriverContext* EnvCreateContextWithFlags(HANDLE printer, HANDLE printer2, uint16_t mode,
                                         uint32_t flags) {
  return EnvBuildContext(printer, printer2, mode, flags, 0, nullptr);
}

DriverContext* EnvCreateContextWithCallMode(HANDLE printer, HANDLE printer2, uint32_t flags,
                                            int32_t call_mode) {
  return EnvBuildContext(printer, printer2, 0, flags, call_mode, nullptr);
}

DriverContext* EnvCreateContextFromPrinterInfo(HANDLE printer, HANDLE printer2, uint32_t flags,
                                               const PRINTER_INFO_2W* info) {
  return EnvBuildContext(printer, printer2, 0, flags, 0, info);
}

DriverContext* EnvBuildContext(HANDLE printer, HANDLE printer2, uint16_t mode, uint32_t flags,
                               int32_t call_mode, const PRINTER_INFO_2W* info) {
  EnvReadScope scope;
  if (g_EnvSharedFolderSwitch == 1) flags |= kEnvCreateSharedFolder;
  if (flags == kEnvFlagRenderer) flags = kEnvFlagRendererStored;

  // Without a printer record there is no name to look a parked context up by. A parked
  // context is found by the name alone, which level 4 carries without the device mode and the
  // job count of level 2: level 2 is read only for a context to build.
  PRINTER_INFO_2W* own = nullptr;
  DriverContext* ctx = nullptr;
  if (info) {
    ctx = EnvTakeCachedContext(printer, mode, flags, call_mode, info);
  } else {
    if (auto* named = static_cast<PRINTER_INFO_4W*>(EnvGetPrinterInfo(printer, 4))) {
      PRINTER_INFO_2W key{};
      key.pPrinterName = named->pPrinterName;
      ctx = EnvTakeCachedContext(printer, mode, flags, call_mode, &key);
      EnvFreeMemory(named);
    }
    if (!ctx) {
      own = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
      info = own;
    }
  }
  if (ctx) {
    // A parked context may have been made for another handle of the printer, which its
    // caller may have closed since: the context now works on the handles of this caller.
    ctx->printer = printer;
    ctx->printer2 = printer2;
  } else {
    ctx = BuildNew(printer, printer2, mode, flags, info);
  }
  EnvFreeMemory(own);
  return ctx;
}

void EnvReleaseContext(DriverContext* ctx) { EnvDisposeContext(ctx, kEnvReleasePark); }

void EnvReleaseContextWithType(DriverContext* ctx, int type) { EnvDisposeContext(ctx, type); }

void EnvDisposeContext(DriverContext* ctx, int type) {
  if (!ctx) return;
  EnvReadScope scope;
  DriverContext* doomed = ctx;
  if (type == kEnvReleasePark || type == kEnvReleaseParkDevcaps) {
    doomed = EnvParkContext(ctx, type);
    if (!doomed) return;
  }
  // An evicted context leaves with the parking rules: its lists are freed.
  Destroy(doomed, doomed == ctx ? type : kEnvReleaseDestroy);
}

int EnvDupContextFontTables(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->work->savedSettings) return 0;
  // Lists of an earlier copy are the saved copy's own; the copy below would lose them.
  EnvFreeContextFontTables(ctx);
  if (ctx->settings) memcpy(ctx->work->savedSettings, ctx->settings, DmGetSettingsSize());
  for (const FontListItems& list : kFontLists) {
    auto count = static_cast<uint16_t>(ItmGetValue(ctx, list.countId, nullptr));
    void* from = ItmGetFontBuffer(ctx, CurrentHandle(ctx, list.bufferId));
    uint32_t handle = 0;
    int32_t kept = 0;
    if (count > 0 && from) {
      // Never read past the block, whatever the count item claims.
      auto rows = static_cast<int32_t>(GlobalSize(from) / static_cast<SIZE_T>(list.rowBytes));
      if (rows > count) rows = count;
      void* dup = rows > 0 ? Alloc(rows * list.rowBytes) : nullptr;
      if (dup) {
        memcpy(dup, from, static_cast<size_t>(rows) * list.rowBytes);
        handle = ItmAttachFontBuffer(ctx, dup);
        if (handle) {
          kept = rows;
        } else {
          EnvFreeMemory(dup);
        }
      }
    }
    ItmSetSavedValue(ctx, list.countId, static_cast<uint64_t>(kept));
    ItmSetSavedValue(ctx, list.bufferId, handle);
  }
  return 1;
}

int EnvFreeContextFontTables(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->work->savedSettings) return 0;
  for (const FontListItems& list : kFontLists) {
    auto handle = static_cast<uint32_t>(ItmGetSavedValue(ctx, list.bufferId, nullptr));
    // A copy that still names the current list (made by a plain copy of the settings) must
    // not take the current settings' buffer with it.
    if (handle && handle != CurrentHandle(ctx, list.bufferId)) ItmFreeFontBuffer(ctx, handle);
    ItmSetSavedValue(ctx, list.bufferId, 0);
    ItmSetSavedValue(ctx, list.countId, 0);
  }
  return 1;
}

void EnvFailContextStep(int n) { t_failStep = n > 0 ? n : 0; }

int EnvContextFailurePending() { return t_failStep > 0 ? 1 : 0; }

int32_t EnvGetLiveContextCount() { return s_liveContexts.load(); }
