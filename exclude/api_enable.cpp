// Opening and closing interface handles. Enable builds, for one printer, a DriverContext with
// its ApiState (the constraint array, a copy of the settings, the last error), the chapter
// list, the API's reserved entries in the settings ini, and only then registers a handle for
// it. Any failure on the way tears down what was built: no context, no ApiState and no handle
// outlive a failed Enable, and the printer opened for it is closed on every path.
#include <cstring>
#include <memory>

#include "common/base/api_state.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_checks.h"
#include "exclude/api_devmode.h"
#include "exclude/api_internal.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"
#include "vxp/printui.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

constexpr int kIniValueChars = 260;
constexpr int kKeyChars = 64;
constexpr int kSectionChars = 64;
// The quality entry and the stamp entry the interface keeps for itself, outside the lists.
constexpr int32_t kApiQualityEntry = 128;
constexpr int32_t kApiStampEntry = 256;
// The resource string naming the interface's quality entry.
constexpr UINT kApiQualityNameString = 922;
// A chapter list larger than this is refused rather than asked of the allocator.
constexpr uint64_t kMaxChapterListBytes = 16u << 20;

// Test hook: the nth step of Enable on this thread that can fail does (0: none).
thread_local int t_failStep = 0;

bool StepFails() {
  if (t_failStep <= 0) return false;
  return --t_failStep == 0;
}

void* Allocate(int32_t bytes) { return StepFails() ? nullptr : EnvAllocZeroed(bytes); }

// The printer opened by name for the length of Enable.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(WCHAR* name) {
    if (!OpenPrinterW(name, &handle_, nullptr)) handle_ = nullptr;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Lets the printer's driver fill a device mode once, as applications opening a printer do; the
// copy itself is not kept. False when the size cannot be had or the block not allocated.
bool TouchDevmode(HANDLE printer, WCHAR* name) {
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return false;
  void* block = Allocate(size);
  if (!block) return false;
  DocumentPropertiesW(nullptr, printer, name, static_cast<DEVMODEW*>(block), nullptr,
                      DM_OUT_BUFFER);
  EnvFreeMemory(block);
  return true;
}

// The ApiState with its constraint array (for every status id, whatever the level) and a copy
// of the current settings; false when a block cannot be had (nothing left attached then).
bool AttachState(DriverContext* ctx) {
  WorkBlock* work = ctx->work;
  auto* state = static_cast<ApiState*>(Allocate(sizeof(ApiState)));
  if (!state) return false;
  work->apiHandleState = state;
  state->constraints = static_cast<ApiConstraintPair*>(
      Allocate(static_cast<int32_t>(kApiConstraintPairs * sizeof(ApiConstraintPair))));
  const uint32_t settings_size = DmGetSettingsSize();
  state->savedSettings = static_cast<uint8_t*>(Allocate(static_cast<int32_t>(settings_size)));
  if (!state->constraints || !state->savedSettings) return false;
  state->savedSettingsSize = settings_size;
  if (ctx->settings) std::memcpy(state->savedSettings, ctx->settings, settings_size);
  state->lastError = 0;
  return true;
}

// The chapter list, wdmChapterMax + 1 empty rows; the feature modules free it with the context.
bool AttachChapterList(DriverContext* ctx) {
  WorkBlock* work = ctx->work;
  const uint64_t rows = ItmGetValue(ctx, kItmId_wdmChapterMax, nullptr) + 1;
  const uint64_t bytes = rows * sizeof(ChapterEntry);
  if (rows == 0 || bytes > kMaxChapterListBytes || StepFails()) return false;
  auto* list = static_cast<ChapterEntry*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (!list) return false;
  if (work->chapters) GlobalFree(work->chapters);
  work->chapters = list;
  work->chaptersLoaded = 0;
  ItmEnsureChapterDataLoaded(ctx);
  return true;
}

// Quality entry 128: a copy of the path of entry 0 with the character before its extension
// turned into 'y', and its name. An entry 0 without an extension reserves nothing.
void ReserveQualityEntry(DriverContext* ctx, const WCHAR* ini, const WCHAR* section) {
  WCHAR key[kKeyChars] = {};
  WCHAR path[kIniValueChars + 1] = {};
  if (VxpFormatW(key, kKeyChars, u"QualityList%d", 0) < 0) return;
  EnvIniGetString(section, key, u"", path, kIniValueChars, ini);
  WCHAR* dot = nullptr;
  for (WCHAR* p = path; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) return;
  if (dot > path) dot[-1] = u'y';
  if (VxpFormatW(key, kKeyChars, u"QualityList%d", kApiQualityEntry) < 0) return;
  EnvIniWriteString(section, key, path, ini);
  WCHAR name[kIniValueChars + 1] = {};
  UiLoadString(ctx, kApiQualityNameString, name, kIniValueChars, 0);
  if (VxpFormatW(key, kKeyChars, u"QualityList%dName", kApiQualityEntry) < 0) return;
  EnvIniWriteString(section, key, name, ini);
}

// Stamp 256: made once from stamp 0 with an empty character name; an existing one is kept.
void ReserveStampEntry(DriverContext* ctx, const WCHAR* ini) {
  WCHAR section[kSectionChars] = {};
  StgFormatStampSection(section, kSectionChars, kApiStampEntry, 0, ctx);
  if (!section[0]) return;
  WCHAR value[kIniValueChars + 1] = {};
  EnvIniGetString(section, u"vdmWmKind", u"", value, kIniValueChars, ini);
  if (value[0]) return;
  ItmPushSettings(ctx);
  StgSelectStamp(ctx, 0);
  if (SettingItem* row = ItmFindById(ctx, kItmId_wdmWmCharName)) ItmSetItemText(ctx, row, u"");
  StgSaveStamp(ctx, kApiStampEntry);
  ItmPopSettings(ctx, 1);
}

// Steps after the context exists; false on the first failure.
bool Prepare(DriverContext* ctx, const WCHAR* name) {
  ApiResetShiftDefaults(ctx);
  if (ctx->work) {
    WorkBlock* work = ctx->work;
    std::memset(work->printerName, 0, sizeof work->printerName);
    std::memcpy(work->printerName, name,
                (VxpWcsNLen(name, kWorkPathChars - 1)) * sizeof(WCHAR));
    if (!AttachState(ctx) || !AttachChapterList(ctx)) return false;
  }
  DmSetStateBytes(ctx);
  ApiSetVdmOSKind(ctx);
  ApiReserveIniEntries(ctx);
  ApiBindMainControlNode(ctx, static_cast<uint16_t>(kItmId_vdmPresetNo));
  ApiRefreshLoadShareOptions(ctx);
  return true;
}

}  // namespace

void ApiFailEnableStep(int n) { t_failStep = n; }

int ApiEnableFailurePending() { return t_failStep > 0 ? 1 : 0; }

uint32_t ApiEnable(const char* printer_name) {
  if (!printer_name || !printer_name[0]) return 0;
  ApiCheckApiVersion(printer_name);
  ApiBuildSupportMasks();

  WCHAR name[kWorkPathChars] = {};
  const int bytes = static_cast<int>(strnlen(printer_name, kWorkPathChars - 1));
  const int n =
      MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printer_name, bytes, name, kWorkPathChars - 1);
  if (n <= 0) return 0;
  name[n] = 0;
  OpenedPrinter printer(name);
  if (!printer.get()) return 0;
  if (!TouchDevmode(printer.get(), name)) return 0;

  DriverContext* ctx =
      StepFails() ? nullptr : EnvCreateContext(printer.get(), printer.get(), kEnvFlagApiHandle);
  if (!ctx) return 0;
  uint32_t handle = 0;
  if (Prepare(ctx, name) && !StepFails()) handle = ApiRegisterHandle(ctx);
  if (handle == 0) {
    ApiDisable(ctx);
    return 0;
  }
  if (ApiState* state = ApiStateOf(ctx)) state->handle = handle;
  return handle;
}

int32_t ApiDisable(DriverContext* ctx) {
  if (!ctx) return 1;
  if (ApiState* state = ApiStateOf(ctx)) {
    EnvFreeMemory(state->constraints);
    EnvFreeMemory(state->savedSettings);
    EnvFreeMemory(state);
    ctx->work->apiHandleState = nullptr;
  }
  EnvReleaseContext(ctx);
  // No parked context may outlive the handle.
  EnvPurgeContextCache(1);
  return 1;
}

void ApiReserveIniEntries(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (!ini || !ini[0] || !section || !section[0]) return;
  ReserveQualityEntry(ctx, ini, section);
  ReserveStampEntry(ctx, ini);
}

int32_t ApiBindMainControlNode(DriverContext* ctx, uint16_t item) {
  if (!ctx) return 0;
  const SettingControlEntry* entry = ItmFindMainControl(item);
  if (!entry) return 0;
  PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(entry->pageId));
  ControlDesc* control =
      page ? UiFindControl(ctx, page, static_cast<uint16_t>(entry->controlId)) : nullptr;
  if (!control) return 0;
  control->feature = MdlQueryFeatureByItem(static_cast<uint32_t>(control->uiNumber), ctx);
  return 1;
}
