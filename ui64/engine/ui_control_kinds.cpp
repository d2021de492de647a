// The control-kind table and the dispatch through it: set-up with subclassing, showing and
// storing values, commands and the other messages of a control. Every message is offered to
// the control-message chain first; a kind handler runs only when the chain leaves it alone.
// A kind that is not in the table is left untouched by every entry here.
#include "common/base/context.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "vxp/commctrl.h"

namespace {

// One row per kind, in the order the kinds were introduced. Kinds no control of the table
// uses (3, 5, 6, 24, 44-46, 62, 64, 65, 83, 85, 101, 102, 104) keep their rows: sub-dialogs
// of the feature modules and future tables may use them.
constexpr ControlKindDesc kKinds[kUiControlKindCount] = {
    {1, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {2, UiCycleOptionValue, nullptr, UiInvalidatePicture, nullptr, nullptr, UiControlWndProc},
    {3, UiCycleOptionValue, nullptr, UiPictureShow, nullptr, nullptr, UiControlWndProc},
    {4, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {5, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {6, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {21, nullptr, UiButtonSetup, UiStaticShow, UiButtonCommand, UiButtonOnMessage,
     UiButtonWndProc},
    {24, nullptr, UiCaptionSetupJoined, UiStaticShow, UiButtonCommand, UiButtonOnMessage,
     UiButtonWndProc},
    {22, UiCheckBoxToggle, nullptr, UiCheckBoxShow, UiCheckBoxStore, nullptr, UiControlWndProc},
    {41, UiRadioApply, nullptr, UiRadioShow, UiRadioStore, nullptr, UiControlWndProc},
    {42, nullptr, UiFileListSetup, UiSelectListValue, UiListStore, nullptr, UiControlWndProc},
    {43, nullptr, UiFillComboFromOptions, UiSelectComboValue, UiOnComboSelChange, nullptr,
     UiControlWndProc},
    {44, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {45, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {46, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {47, nullptr, UiListSetup, nullptr, UiListStore, UiDrawListItem, UiControlWndProc},
    {48, nullptr, UiFillComboFromOptions, UiSelectOwnerDrawCombo, UiOnComboSelChange,
     UiDrawComboItem, UiControlWndProc},
    {49, nullptr, UiListSetup, nullptr, UiListStore, UiDrawCheckListItem, UiControlWndProc},
    {50, nullptr, UiIconListSetup, nullptr, UiIconListStore, UiIconListOnMessage,
     UiControlWndProc},
    {61, nullptr, UiEditSetup, UiEditShow, UiEditStore, nullptr, UiControlWndProc},
    {62, nullptr, UiEditSetup, UiEditShow, UiEditStore, nullptr, UiControlWndProc},
    {63, nullptr, UiNumEditSetup, UiNumEditShow, UiNumEditStore, UiNumEditOnMessage,
     UiControlWndProc},
    {23, nullptr, UiSpinSetup, UiSpinShow, nullptr, UiSpinOnMessage, UiControlWndProc},
    {64, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {65, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {81, nullptr, UiSpinSetup, UiSpinShow, nullptr, UiSpinOnMessage, UiControlWndProc},
    {82, nullptr, UiScrollBarSetup, UiScrollBarShow, nullptr, UiScrollBarOnMessage,
     UiControlWndProc},
    {83, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {84, nullptr, UiScrollBarSetup, UiScrollBarShowDrawn, nullptr, UiScrollBarOnMessage,
     UiControlWndProc},
    {85, nullptr, UiTrackBarSetup, UiTrackBarShow, nullptr, UiTrackBarOnMessage,
     UiControlWndProc},
    {101, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {102, nullptr, nullptr, UiStaticShow, nullptr, nullptr, UiControlWndProc},
    {104, nullptr, UiSetupTabControl, nullptr, nullptr, UiOnTabSelChange, UiControlWndProc},
    {105, nullptr, UiFillTreeView, nullptr, nullptr, UiTreeNoOp, UiControlWndProc},
};

const ControlKindDesc* KindOf(const ControlDesc* control) {
  return control ? UiFindControlKind(control->kind) : nullptr;
}

// A handled change repaints the page (its pictures and marks follow the new value).
void RepaintPage(const PageDesc* page) {
  if (page && page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
}

}  // namespace

const ControlKindDesc* UiGetControlKindTable(int* count) {
  if (count) *count = kUiControlKindCount;
  return kKinds;
}

const ControlKindDesc* UiFindControlKind(uint16_t kind) {
  for (const ControlKindDesc& row : kKinds) {
    if (static_cast<uint16_t>(row.kind) == kind) return &row;
  }
  return nullptr;
}

// Called once per control at page start (the saved procedure was cleared then) and again
// whenever a control's contents are rebuilt: the subclassing is done only the first time.
int UiSetupControl(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!control) return 0;
  if (UiDispatchControlMessage(ctx, page, control, WM_INITDIALOG, 0, 0) == 1) return 0;
  const ControlKindDesc* kind = KindOf(control);
  if (!kind) return 0;
  if (kind->windowProc && !control->savedWndProc && control->window) {
    const LONG_PTR previous = SetWindowLongPtrW(control->window, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(kind->windowProc));
    control->savedWndProc = reinterpret_cast<void*>(previous);
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  return kind->setup ? kind->setup(ctx, page, control) : 0;
}

int UiShowControlValue(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!control) return 0;
  if (UiDispatchControlMessage(ctx, page, control, WM_PAINT, 0, 0) == 1) return 0;
  const ControlKindDesc* kind = KindOf(control);
  return kind && kind->show ? kind->show(ctx, page, control) : 0;
}

int UiStoreControlValue(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                        LPARAM lparam) {
  const ControlKindDesc* kind = KindOf(control);
  return kind && kind->store ? kind->store(ctx, page, control, wparam, lparam) : 0;
}

// A command of a neighbour reaches every control of the page; only the control it names
// stores it.
int UiOnControlCommand(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                       LPARAM lparam) {
  if (!control) return 0;
  int result = UiDispatchControlMessage(ctx, page, control, WM_COMMAND, wparam, lparam);
  if (result == 0 && LOWORD(wparam) == control->controlId) {
    result = UiStoreControlValue(ctx, page, control, wparam, lparam);
  }
  if (result != 0) RepaintPage(page);
  return result;
}

// The owner-drawn scroll bar takes its left press in the common window procedure (the press
// starts auto-repeat there), so its kind handler must not see it twice.
int UiForwardKindMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam) {
  const ControlKindDesc* kind = KindOf(control);
  if (!kind || !kind->message) return 0;
  if (message == WM_LBUTTONDOWN && control->kind == kUiKindDrawnScrollBar) return 0;
  return kind->message(ctx, page, control, message, wparam, lparam);
}

int UiOnControlMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!control) return 0;
  // The preset icon list has its own right-click menu.
  if (message == WM_RBUTTONDOWN && control->controlId == kUiCtlPresetIconList) return 0;
  // Hide state 1 is hidden outright; 2 and 3 are shown in a reduced form and still work.
  if ((control->state & kUiStateHideMask) == 1) return 0;
  int result = UiDispatchControlMessage(ctx, page, control, message, wparam, lparam);
  if (result == 0) result = UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
  // Drawing and colour answers are part of painting: repainting again would loop.
  if (result != 0 && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX &&
      message != WM_CTLCOLORSCROLLBAR) {
    RepaintPage(page);
  }
  return result;
}

int UiSelectComboByData(DriverContext* ctx, PageDesc* page, uint16_t control_id, uint32_t value) {
  ControlDesc* control = UiFindControl(ctx, page, control_id);
  if (!control) return 0;
  const LRESULT count = control->window ? SendMessageW(control->window, CB_GETCOUNT, 0, 0) : 0;
  if (count <= 0) return 0;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data == CB_ERR || data != static_cast<LRESULT>(value)) continue;
    SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return UiStoreControlValue(ctx, page, control, MAKEWPARAM(0, CBN_SELCHANGE), 0);
  }
  return static_cast<int>(count);
}

uint16_t UiGetNotifyCode(WPARAM wparam) { return static_cast<uint16_t>((wparam >> 16) & 0xFFFF); }

int UiIsSameValue(const void*, uint32_t a, uint32_t b) { return a == b ? 1 : 0; }

const uint16_t* UiGetKindExtra(const ControlDesc* control, uint16_t tag) {
  if (!control || !control->kindData) return nullptr;
  const auto* data = static_cast<const uint16_t*>(control->kindData);
  return data[0] == tag ? data : nullptr;
}
