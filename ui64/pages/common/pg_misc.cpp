// The miscellaneous pages module as every build has it: built-in function 901, the window-less
// events, its Judge hook, the colour-matching save area of the user quality sub-dialogs and
// what the settings readers need to know of its text items. The page rules that drive windows
// are in ui64/pages/pg_misc_pages.cpp. Never touches a window.
#include "ui64/pages/common/pg_misc.h"

#include <iterator>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/stg_quality.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#if !defined(VRAX_BUILD_GR)
#include "ui64/setup/common/inst_services.h"
#endif

namespace {

// The colour-matching items in the order of their saved bytes, with their mask bits.
struct SavedColorItem {
  uint8_t bit;
  uint32_t itemId;
};
constexpr SavedColorItem kSavedColorItems[] = {
    {kPgSaveColorMatchingMode, kItmId_vdmColorMatchingMode},
    {kPgSaveColorMatchingText, kItmId_wdmColorMatchingText},
    {kPgSaveColorMatchingLine, kItmId_wdmColorMatchingLine},
    {kPgSaveColorMatchingImage, kItmId_wdmColorMatchingImage},
};

// Page 1003 hides the copy-guard and stamp controls its model switches off (merge build only).
constexpr uint16_t kPageEdit = 1003;
constexpr uint16_t kCopyGuardControls[] = {2928, 2929, 2974};
constexpr uint16_t kWaterMarkControls[] = {2088, 2089, 2090, 2091, 2092, 2406, 2407};
// PickOne and its page, slot and font-table forms: the type word's bit 0.
constexpr uint16_t kFeatureTypePickOne = 0x1;
constexpr uint16_t kHideStateHidden = 1;
constexpr uint32_t kRuntimeSetUpAgain = 0x2;

bool SavesColorMatching(const DriverContext* ctx, const PageDesc* page) {
  return ctx && ctx->work && page && (page->flags & kPgPageColorMatchingSave);
}

bool Listed(const uint16_t* first, const uint16_t* last, uint16_t id) {
  for (; first != last; ++first)
    if (*first == id) return true;
  return false;
}

void HideSwitchedOffControl(DriverContext* ctx, UcfPageControlRecord* record) {
  if (!record || !record->page || !record->control || record->page->dialogId != kPageEdit) return;
  const uint16_t id = record->control->controlId;
  const bool hide =
      (ItmGetValue(ctx, kItmId_vdmFunc2SelectUICtrlCopyGuard, nullptr) != 0 &&
       Listed(std::begin(kCopyGuardControls), std::end(kCopyGuardControls), id)) ||
      (ItmGetValue(ctx, kItmId_vdmFunc2SelectUICtrlWaterMark, nullptr) != 0 &&
       Listed(std::begin(kWaterMarkControls), std::end(kWaterMarkControls), id));
  if (hide) {
    record->control->state =
        static_cast<uint16_t>((record->control->state & ~kUiStateHideMask) | kHideStateHidden);
  }
}

// A quality the model does not take falls back to the model default, in stored form when the
// item is a list with a value map.
void AnswerModelDefault(DriverContext* ctx, UcfQualityValueRecord* record) {
  if (!record || !record->row) return;
  const auto id = static_cast<uint32_t>(record->row->id);
  uint64_t value = static_cast<uint32_t>(MdlGetFeatureDefault(id, ctx));
  if ((MdlGetFeatureType(id, ctx) & kFeatureTypePickOne) && record->row->refs &&
      record->row->refs->valueMap) {
    value = ItmMapToStoredValue(ctx, record->row, value);
  }
  record->value = value;
}

}  // namespace

void PgRestoreColorMatchingItems(DriverContext* ctx, PageDesc* page) {
  if (!SavesColorMatching(ctx, page)) return;
  const uint8_t* save = ctx->work->colorMatchingSave;
  for (size_t i = 0; i < std::size(kSavedColorItems); ++i) {
    if (save[0] & kSavedColorItems[i].bit) ItmSetValue(ctx, kSavedColorItems[i].itemId, save[i + 1]);
  }
  UiRaiseUcfEvent(ctx, kUcfEvColorMatchingChanged, nullptr);
  const int32_t macro = DmGetUserMacroIndex(ctx);
  if (macro != -1) StgSaveQuality(ctx, macro);
  UcfPageRecord record{page};
  UiRaiseUcfEvent(ctx, kUcfEvSubDialogConfirmed, &record);
}

void PgClearColorMatchingSaveMask(DriverContext* ctx, PageDesc* page) {
  if (SavesColorMatching(ctx, page)) ctx->work->colorMatchingSave[0] = 0;
}

// Copy-protect text and authentication user name: a stored empty text must clear them, so the
// device-settings reader reads them with a missing-key marker.
int PgIsBlankableTextItem(uint16_t item_id) {
  return item_id == kItmId_vdmCopyProtectChar || item_id == kItmId_wdmAuthenticationUserName;
}

int PgIsCopiesBelowCycle(DriverContext* ctx) {
  if (!ctx) return 0;
  auto copies = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmCopies, nullptr));
  auto cycle = static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmSeparationSheetCycle, nullptr));
  return copies < cycle ? 1 : 0;
}

uint32_t PgEvalMiscJudgeHook(DriverContext* ctx, uint16_t item_id) {
  if (item_id == kItmId_wdmJudgeHookUcf90) return static_cast<uint32_t>(PgIsCopiesBelowCycle(ctx));
  return 0;
}

void PgCopyCopiesToSeparationCycle(DriverContext* ctx) {
  if (!ctx) return;
  const auto copies = static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmCopies, nullptr));
  if (copies > 0) {
    ItmSetValue(ctx, kItmId_vdmSeparationSheetCycle, static_cast<uint16_t>(copies));
  }
}

// Every build: 901. 250 and 324 open dialogs (the user interface's hook).
int PgMiscBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number != kPgFuncCopiesToCycle) return 0;
  PgCopyCopiesToSeparationCycle(ctx);
  return 1;
}

// The window-less events; the builds with bidirectional refresh (user interface and
// programming interface) also answer 17 and 21. Event 14 opens a dialog: the UI hook's.
int PgMiscEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  switch (code) {
    case kUcfEvResolutionList:
      if (auto* flag = static_cast<UcfFlagRecord*>(record)) flag->flag = 0;
      return 1;
    case kUcfEvQualityValue:
      AnswerModelDefault(ctx, static_cast<UcfQualityValueRecord*>(record));
      return 1;
    case kUcfEvSubDialogCancelled:
      if (auto* ended = static_cast<UcfPageRecord*>(record)) PgRestoreColorMatchingItems(ctx, ended->page);
      return 1;
    case kUcfEvSubDialogConfirmed:
      if (auto* ended = static_cast<UcfPageRecord*>(record)) PgClearColorMatchingSaveMask(ctx, ended->page);
      return 1;
    case kUcfEvFitPaper:  // the smaller fit paper, A4 or Letter
      if (auto* answer = static_cast<UcfAnswerRecord*>(record)) answer->answer = 1;
      return 1;
    case kUcfEvControlRefreshed:
      HideSwitchedOffControl(ctx, static_cast<UcfPageControlRecord*>(record));
      return 1;
    case kUcfEvComboChanged:
      if (auto* changed = static_cast<UcfControlValueRecord*>(record); changed && changed->control)
        changed->control->runtimeBits |= kRuntimeSetUpAgain;
      return 1;
#if !defined(VRAX_BUILD_GR)
    case kUcfEvPluginBidiData:
      if (auto* asked = static_cast<UcfOwnerAnswerRecord*>(record)) {
        asked->answer = static_cast<uint64_t>(static_cast<uint32_t>(
            BidiRefreshWithWait(ctx, reinterpret_cast<HWND>(asked->owner))));
      }
      return 1;
    case kUcfEvBidiQueryStarts:  // the tray details are wanted
      if (auto* answer = static_cast<UcfAnswerRecord*>(record)) answer->answer = 1;
      return 1;
#endif
    default:
      return 0;
  }
}
