// The Transact and Action runner and the Alerts: walks the relocated Transact, Action, Alert and
// AlertAction lists of the shared image (by byte copy; records may sit at offsets that are only
// even), stores Action values through the setting store and shows Alerts through the driver's
// message boxes. Keeps no state. Never executes a command (it returns the page's dialog id) and
// never writes a setting except through the setting store.
#include "common/model/mdl_transact.h"

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_rules.h"
#include "common/store/env_msgbox.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/user.h"

namespace {

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

const ExclusiveRecord* RecordOf(const FeatureNode* node) {
  if (node == nullptr) return nullptr;
  return Address<ExclusiveRecord>(MdlImgRead<ImgFeature>(node).exclusive);
}

// Runs one Action list: true when a command ended it (its id, which may be 0, to *command),
// false when the list ran through.
bool RunActions(uint64_t first, DriverContext* ctx, int32_t* command) {
  for (uint64_t at = first; at != 0;) {
    ImgAction a = MdlImgRead<ImgAction>(Address<void>(at));
    if (a.isCommand == 1) {
      *command = a.targetId;
      return true;
    }
#if defined(VRAX_BUILD_UI)
    if (a.targetId == kItmId_wdmBuiltInFunc) {
      UiRunBuiltInFunc(ctx, static_cast<uint16_t>(a.value & 0xFFFF));
      at = a.next;
      continue;
    }
#endif
    // Text items receive the resource string whose id is the value.
    ItmSetShownValueOrText(ctx, a.targetId, static_cast<uint64_t>(static_cast<int64_t>(a.value)));
    at = a.next;
  }
  return false;
}

// Puts the keyboard focus on the control of an open page. The stand-in platform has no
// keyboard focus yet, so finding the open page and its control is as far as it goes; a missing
// page or control only skips the step.
void FocusControl(DriverContext* ctx, uint16_t page_id, uint16_t control_id) {
  PageDesc* page = UiFindPage(ctx, page_id);
  if (page == nullptr || page->window == nullptr) return;
  ControlDesc* control = UiFindControl(ctx, page, control_id);
  if (control == nullptr || control->window == nullptr) return;
}

// The message-box type of an Alert: names the model did not know (0xFFFF) show no icon and an
// OK button rather than a type the message box refuses.
UINT BoxType(const ImgAlert& alert) {
  UINT icon = alert.icon == kMdlAlertUnknown ? 0 : (alert.icon & MB_ICONMASK);
  UINT buttons = alert.buttons == kMdlAlertUnknown ? MB_OK : (alert.buttons & MB_TYPEMASK);
  return icon | buttons;
}

}  // namespace

int32_t MdlRunTransactList(const TransactEntry* first, DriverContext* ctx) {
  uint64_t previousJudge = 0;
  bool previousHeld = true;
  for (uint64_t at = reinterpret_cast<uintptr_t>(first); at != 0;) {
    ImgTransact t = MdlImgRead<ImgTransact>(Address<void>(at));
    bool held = true;
    if (t.judge != 0) {
      // The same Judge right after it failed would fail again: nothing changed in between.
      if (t.judge == previousJudge && !previousHeld) {
        held = false;
      } else {
        held = MdlEvalJudge(Address<JudgeCode>(t.judge), ctx) != 0;
      }
    }
    previousJudge = t.judge;
    previousHeld = held;
    // A command ends the run whatever its id: a page the model could not name (id 0) is
    // still a command, and the actions after it are not run.
    int32_t command = 0;
    if (held && RunActions(t.actions, ctx, &command)) return command;
    at = t.next;
  }
  return 0;
}

int32_t MdlRunChangeTransacts(const FeatureNode* node, DriverContext* ctx) {
  const ExclusiveRecord* record = RecordOf(node);
  if (record == nullptr) return 0;
  return MdlRunTransactList(
      Address<TransactEntry>(MdlImgRead<ImgExclusive>(record).changeTransacts), ctx);
}

int32_t MdlRunItemChangeTransacts(uint32_t ui_number, void*, DriverContext* ctx) {
  const ExclusiveRecord* record = MdlFindExclusiveByItem(ui_number, ctx);
  if (record == nullptr) return 0;
  return MdlRunTransactList(
      Address<TransactEntry>(MdlImgRead<ImgExclusive>(record).changeTransacts), ctx);
}

const AlertEntry* MdlFindActiveAlert(const AlertEntry* first, DriverContext* ctx) {
  for (uint64_t at = reinterpret_cast<uintptr_t>(first); at != 0;) {
    ImgAlert a = MdlImgRead<ImgAlert>(Address<void>(at));
    if (a.judge != 0 && MdlEvalJudge(Address<JudgeCode>(a.judge), ctx) != 0) {
      return Address<AlertEntry>(at);
    }
    at = a.next;
  }
  return nullptr;
}

uint32_t MdlFindAlertMessage(const AlertEntry* first, DriverContext* ctx) {
  const AlertEntry* alert = MdlFindActiveAlert(first, ctx);
  return alert == nullptr ? 0 : MdlImgRead<ImgAlert>(alert).messageId;
}

uint32_t MdlGetActiveAlertId(const FeatureNode* node, DriverContext* ctx) {
  const ExclusiveRecord* record = RecordOf(node);
  if (record == nullptr) return 0;
  return MdlFindAlertMessage(Address<AlertEntry>(MdlImgRead<ImgExclusive>(record).alertList),
                             ctx);
}

int32_t MdlRunAlertAction(const AlertEntry* alert, uint32_t answer, DriverContext* ctx) {
  if (alert == nullptr) return 0;
  for (uint64_t at = MdlImgRead<ImgAlert>(alert).alertActions; at != 0;) {
    ImgAlertAction a = MdlImgRead<ImgAlertAction>(Address<void>(at));
    if (a.answer == static_cast<uint16_t>(answer)) {
      int32_t command = MdlRunTransactList(Address<TransactEntry>(a.transacts), ctx);
      FocusControl(ctx, a.pageId, a.controlId);
      return command;
    }
    at = a.next;
  }
  return 0;
}

int32_t MdlHandleAlertAnswer(const FeatureNode*, const AlertEntry* alert, uint32_t answer,
                             DriverContext* ctx) {
  return MdlRunAlertAction(alert, answer, ctx);
}

int32_t MdlShowActiveAlert(const FeatureNode* node, DriverContext* ctx, HWND owner,
                           int32_t* answer) {
  if (answer != nullptr) *answer = 0;
  const ExclusiveRecord* record = RecordOf(node);
  if (record == nullptr) return 0;
  const AlertEntry* alert = MdlFindActiveAlert(
      Address<AlertEntry>(MdlImgRead<ImgExclusive>(record).alertList), ctx);
  if (alert == nullptr) return 0;
  ImgAlert a = MdlImgRead<ImgAlert>(alert);
  const MessageNameEntry* message = ItmFindMessage(ctx, a.messageId);
  uint16_t textId = message != nullptr ? message->stringId : 0;
  UINT type = BoxType(a);
  int result = EnvMessageBoxById(ctx, owner, textId, static_cast<uint16_t>(type & MB_ICONMASK),
                                 static_cast<uint16_t>(type & MB_TYPEMASK));
  if (answer != nullptr) *answer = result;
  if (result == 0) return 0;  // no box could be shown: no answer to act on
  return MdlRunAlertAction(alert, static_cast<uint32_t>(result), ctx);
}
