// A changed control's value through the model's rules: stored into its item, then the
// feature's active Alert (a message box whose answer keeps or reverts the value) or its change
// Transacts, built-in functions and page commands; and the change-action guard that keeps a
// rule from reopening its own sub-dialog.
#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_rules.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"

namespace {

// Pages opened by a rule run as sub-dialogs in this mode.
constexpr int kRuleSubDialogMode = 4;
// UiRunSubDialog's answer after which the page shows everything anew.
constexpr int kSubDialogRefreshAnswer = 2;
constexpr int kAlertCaptionChars = 260;
constexpr int kAlertTextChars = 1025;

// Alerts answered through their AlertAction alone: the print method's own messages.
struct AlertOnlyCase {
  uint64_t printMethod;
  uint16_t textId;
};
constexpr AlertOnlyCase kAlertOnlyCases[] = {
    {56, 10011},
    {56, 10012},
    {13360, 12061},
};

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

// The first Alert list of the node's Exclusive record; null without record or list.
const AlertEntry* AlertListOf(const FeatureNode* node) {
  if (!node) return nullptr;
  const uint64_t record = MdlImgRead<ImgFeature>(node).exclusive;
  if (record == 0) return nullptr;
  return Address<AlertEntry>(MdlImgRead<ImgExclusive>(Address<void>(record)).alertList);
}

// The text string id of the Alert's message; 0 when the message has no entry.
uint16_t AlertTextId(DriverContext* ctx, const ImgAlert& alert) {
  const MessageNameEntry* message = ItmFindMessage(ctx, alert.messageId);
  return message ? message->stringId : 0;
}

uint64_t PresetShownValue(DriverContext* ctx) {
  return ItmGetShownValue(ctx, kItmId_vdmPresetNo, nullptr);
}

// Applies the preset the rules selected and shows it in the page's preset list.
void ReselectPreset(DriverContext* ctx, PageDesc* page) {
  const uint16_t index = static_cast<uint16_t>(PresetShownValue(ctx) - kUiPresetFirst);
  StgApplyPreset(ctx, index);
  ItmSetShownValue(ctx, kItmId_vdmPresetNo, static_cast<uint16_t>(index + kUiPresetFirst));
  if (!page) return;
  ControlDesc* list = UiFindControl(ctx, page, kUiCtlPresetIconList);
  if (!list) return;
  // The list's own selection rule: the entry whose data is the preset now shown.
  UiSelectListValue(ctx, page, list);
  UiRefreshPage(ctx, page, 1);
}

// Runs the page a rule named as a sub-dialog over the page, with the guard on the node so
// that the rule cannot open it again from inside.
void RunRulePage(DriverContext* ctx, PageDesc* page, const FeatureNode* node,
                 uint16_t page_id) {
  // A page the open sheet already shows is brought to the front instead: run as a dialog over
  // itself it would take a second window, and the sheet's own page would hang on it.
  PageDesc* named = UiFindPage(ctx, page_id);
  if (named && named->window && IsWindow(named->window) && page->window &&
      GetParent(named->window) == GetParent(page->window)) {
    if (named != page) {
      HWND sheet = GetParent(page->window);
      const LRESULT index =
          SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(named->window), 0);
      if (index >= 0) SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    return;
  }
  ctx->work->changeGuard = 1;
  ctx->work->changeGuardNode = node;
  if (UiRunSubDialog(ctx, page->window, page_id, kRuleSubDialogMode) ==
      kSubDialogRefreshAnswer) {
    UiRefreshPage(ctx, page, 1);
  }
}

// The message-box type of an Alert: names the model did not know show no icon and an OK
// button rather than a type the message box refuses.
UINT AlertBoxType(const ImgAlert& alert) {
  const UINT icon = alert.icon == kMdlAlertUnknown ? 0 : (alert.icon & MB_ICONMASK);
  const UINT buttons = alert.buttons == kMdlAlertUnknown ? MB_OK : (alert.buttons & MB_TYPEMASK);
  return icon | buttons;
}

// Whether the answer keeps the value: OK to an OK/Cancel box, or any answer to a plain
// information box.
bool AnswerKeepsValue(const ImgAlert& alert, int answer) {
  if (alert.buttons == MB_OKCANCEL && answer == IDOK) return true;
  return alert.buttons == MB_OK && alert.icon == MB_ICONINFORMATION;
}

bool IsAlertOnlyCase(DriverContext* ctx, const ImgAlert& alert) {
  const uint64_t method = ItmGetShownValue(ctx, kItmId_vdmPrnMethod, nullptr);
  const uint16_t text = AlertTextId(ctx, alert);
  for (const AlertOnlyCase& c : kAlertOnlyCases) {
    if (c.printMethod == method && c.textId == text) return true;
  }
  return false;
}

}  // namespace

int UiStoreControlChange(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t value) {
  return UiApplyControlChange(ctx, page, control, value, 1);
}

int UiApplyControlChange(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t value, int store) {
  if (!ctx || !ctx->work || !page || !control) return 0;
  UiShowControlHint(ctx, nullptr, page->window, 0, 0);

  uint64_t old_value = 0;
  if (store == 1) {
    old_value = ItmGetControlShownValue(ctx, control);
    ItmSetControlShownValue(ctx, control, value);
  }
  const FeatureNode* node = control->feature;
  if (!node) return 0;
  const uint64_t preset_before = PresetShownValue(ctx);

  // During the sheet's apply the rules are only asked: whatever their evaluation writes is
  // undone.
  SettingItemTable* snapshot = ctx->work->sheetApplying ? ItmSnapshotItemTable(ctx) : nullptr;
  const uint32_t alert_id = MdlGetActiveAlertId(node, ctx);
  if (snapshot) ItmRestoreItemTable(ctx, snapshot);

  if (static_cast<int32_t>(alert_id) <= 0) {
    UiRunChangeActions(ctx, page, node, control->builtInFunc);
    if (PresetShownValue(ctx) != preset_before) ReselectPreset(ctx, page);
    return 0;
  }

  const AlertEntry* entry = MdlFindActiveAlert(AlertListOf(node), ctx);
  if (!entry) return 0;
  const ImgAlert alert = MdlImgRead<ImgAlert>(entry);

  int answer;
  if (control->kind == kUiKindNumericEdit) {
    // An edit control keeps its focus: the page shows the box when the message arrives.
    if (page->window) {
      PostMessageW(page->window, kUiMsgShowAlert, control->controlId,
                   reinterpret_cast<LPARAM>(entry));
    }
    answer = IDOK;
  } else {
    answer = UiShowAlertMessageBox(ctx, entry, page->window);
  }

  if (IsAlertOnlyCase(ctx, alert)) {
    MdlHandleAlertAnswer(node, entry, static_cast<uint32_t>(answer), ctx);
    return 0;
  }
  if (AnswerKeepsValue(alert, answer)) {
    MdlHandleAlertAnswer(node, entry, static_cast<uint32_t>(answer), ctx);
    if (PresetShownValue(ctx) != preset_before) ReselectPreset(ctx, page);
    return 0;
  }

  if (store == 1) ItmSetControlShownValue(ctx, control, old_value);
  MdlHandleAlertAnswer(node, entry, static_cast<uint32_t>(answer), ctx);
  UiRaiseUcfEvent(ctx, kUcfEvAlertAnswered, nullptr);
  ControlDesc* refused = control;
  if (PresetShownValue(ctx) != preset_before) {
    ReselectPreset(ctx, page);
    refused = UiFindControl(ctx, page, kUiCtlPresetIconList);
  }
  UiDispatchControlMessage(ctx, page, refused, kUiMsgChangeRefused, alert.messageId, 0);
  return 1;
}

int UiRunChangeActions(DriverContext* ctx, PageDesc* page, const FeatureNode* node,
                       int16_t built_in_func) {
  if (!ctx || !ctx->work || !node) return 0;
  if (ctx->work->changeGuard && ctx->work->changeGuardNode == node) return 0;
  UcfChangeActionsRecord record{page, node};
  UiRaiseUcfEvent(ctx, kUcfEvChangeActionsBegin, &record);
  const int32_t command = MdlRunChangeTransacts(node, ctx);
  if (built_in_func != 0) UiRunBuiltInFunc(ctx, static_cast<uint16_t>(built_in_func));
  if (command == 0 || !page) return 0;
  RunRulePage(ctx, page, node, static_cast<uint16_t>(command));
  return 1;
}

int UiShowAlertMessageBox(DriverContext* ctx, const AlertEntry* entry, HWND parent) {
  if (!ctx || !entry) return 0;
  const ImgAlert alert = MdlImgRead<ImgAlert>(entry);
  const MessageNameEntry* message = ItmFindMessage(ctx, alert.messageId);
  if (!message) return 0;
  WCHAR caption[kAlertCaptionChars + 1] = {};
  // The entry's third word names a caption string; 0 takes the printer's name.
  const uint16_t caption_id = static_cast<uint16_t>(message->reserved & 0xFFFF);
  if (caption_id != 0) {
    UiLoadString(ctx, caption_id, caption, kAlertCaptionChars + 1, 1);
  } else if (const WCHAR* name = EnvGetPrinterName(ctx)) {
    lstrcpynW(caption, name, kAlertCaptionChars + 1);
  }
  WCHAR text[kAlertTextChars + 1] = {};
  UiLoadString(ctx, message->stringId, text, kAlertTextChars + 1, 1);
  // The page behind the box is painted first: the box may stay up for long.
  if (parent) PostMessageW(parent, WM_PAINT, 0, 0);
  return MessageBoxW(parent, text, caption, AlertBoxType(alert));
}

int UiShowFeatureAlert(DriverContext* ctx, PageDesc* page, const FeatureNode* node) {
  if (!ctx || !ctx->work || !node) return 0;
  if (static_cast<int32_t>(MdlGetActiveAlertId(node, ctx)) <= 0) return 0;
  const AlertEntry* entry = MdlFindActiveAlert(AlertListOf(node), ctx);
  if (!entry) return 0;
  const int answer = UiShowAlertMessageBox(ctx, entry, page ? page->window : nullptr);
  const int32_t command = MdlHandleAlertAnswer(node, entry, static_cast<uint32_t>(answer), ctx);
  if ((command & 0xFFFF) != 0 && page) {
    RunRulePage(ctx, page, node, static_cast<uint16_t>(command & 0xFFFF));
  }
  return answer;
}

void UiClearChangeActionGuard(DriverContext* ctx, uint32_t message, WPARAM wparam,
                              LPARAM lparam, int force) {
  if (!ctx || !ctx->work) return;
  bool clear = force != 0;
  if (message == WM_NOTIFY && lparam) {
    const UINT code = reinterpret_cast<const NMHDR*>(lparam)->code;
    clear = clear || code == PSN_APPLY || code == PSN_RESET;
  } else if (message == WM_COMMAND) {
    switch (LOWORD(wparam)) {
      case IDOK:
      case IDCANCEL:
      case IDYES:
      case IDNO:
      case IDCLOSE:
        clear = true;
        break;
      default:
        break;
    }
  }
  if (!clear) return;
  ctx->work->changeGuard = 0;
  ctx->work->changeGuardNode = nullptr;
}

void UiShowControlHint(DriverContext* ctx, ControlDesc* control, HWND window, int x, int y) {
  UiShowHint(ctx, control, window, x, y, -1);
}
