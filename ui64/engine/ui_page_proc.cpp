// The dialog procedures of the property pages and sub-dialogs: the property-page procedure
// with the commit buttons beside the sheet's OK, and the page procedure that builds the
// controls, routes every message through the control-message chain to the controls, shows
// hints and Alerts, and refreshes the page after anything that may have changed a setting.
// Keeps no state of its own: everything lives in the context the window's DWLP_USER holds. A
// message without a context or page record does nothing, and WM_PAINT always validates.
#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/store/env_host_quirks.h"
#include "common/store/env_os.h"
#include "ui64/engine/ui_page_commit.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"

namespace {

// Controls whose hint belongs to their dropped-down list.
constexpr uint16_t kUiKindHintedList = 45;

void RemoveHint(DriverContext* ctx, HWND window) { UiShowControlHint(ctx, nullptr, window, 0, 0); }

POINT PointOf(LPARAM lparam) {
  // Signed words: points left of or above a window are negative.
  return POINT{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
}

// ---- The commit buttons beside the sheet's OK ----

RECT RectIn(HWND parent, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SetButtonCaption(DriverContext* ctx, HWND button, UINT string_id) {
  WCHAR caption[kUiTextBufferChars];
  UiLoadString(ctx, string_id, caption, kUiTextBufferChars, 0);
  SetWindowTextW(button, caption);
}

// Bits 31 and 30 ask for the buttons 11111 (save as new) and 22222 (overwrite). The sheet's OK
// becomes one of them, widened; with both, a new button one pitch to its left is the other.
void AddCommitButtons(DriverContext* ctx, HWND sheet) {
  HWND ok = GetDlgItem(sheet, IDOK);
  if (!ok) return;
  const RECT ok_rect = RectIn(sheet, ok);
  const int height = ok_rect.bottom - ok_rect.top;
  const int width = (ok_rect.right - ok_rect.left) * 4 / 3;
  const int left = ok_rect.right - width;
  MoveWindow(ok, left, ok_rect.top, width, height, TRUE);
  int new_left = left - width;
  int new_top = ok_rect.top;
  if (HWND cancel = GetDlgItem(sheet, IDCANCEL)) {
    const RECT cancel_rect = RectIn(sheet, cancel);
    new_left = left - (cancel_rect.left - left);
    new_top = cancel_rect.top;
  }
  uint32_t state = ItmGetStateFlags(ctx);
  if ((state & kUiStateAddNewButton) && (state & kUiStateAddOverwriteButton)) {
    WCHAR caption[kUiTextBufferChars];
    UiLoadString(ctx, kUiStrCommitNew, caption, kUiTextBufferChars, 0);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~BS_DEFPUSHBUTTON;
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE));
    HWND button = CreateWindowExW(ex_style, u"BUTTON", caption, style, new_left, new_top, width,
                                  height, sheet, reinterpret_cast<HMENU>(kUiCmdCommitNew),
                                  nullptr, nullptr);
    if (button) {
      SetWindowLongPtrW(button, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
      SetWindowLongPtrW(button, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
      SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)),
                   TRUE);
    }
    ItmClearStateFlags(ctx, kUiStateAddNewButton);
  }
  state = ItmGetStateFlags(ctx);
  if (state & kUiStateAddNewButton) {
    SetButtonCaption(ctx, ok, kUiStrCommitNew);
    SetWindowLongPtrW(ok, GWLP_ID, kUiCmdCommitNew);
    ItmClearStateFlags(ctx, kUiStateAddNewButton);
  } else if (state & kUiStateAddOverwriteButton) {
    SetButtonCaption(ctx, ok, kUiStrCommitOverwrite);
    SetWindowLongPtrW(ok, GWLP_ID, kUiCmdCommitOverwrite);
    ItmClearStateFlags(ctx, kUiStateAddOverwriteButton);
  }
  ItmAddStateFlags(ctx, kUiStateCommitButtons);
  EnvRestoreChildWndProcs(ctx, sheet);
}

// ---- Page messages ----

INT_PTR OnInitDialog(DriverContext* ctx, PageDesc* page, HWND window) {
  WorkBlock* w = ctx->work;
  w->pageBuilding = 1;
  EnableWindow(window, FALSE);
  if (EnvIsVistaOrLater()) {
    const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, ex_style & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  }
  if (GetWindowTextLengthW(window) == 0) SetWindowTextW(window, w->printerName);
  UiInitPage(ctx, nullptr);
  EnvRestoreChildWndProcs(ctx, window);
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    control->window = GetDlgItem(window, control->controlId);
    control->savedWndProc = nullptr;
    UiSetupControl(ctx, page, control);
  }
  // The relayout waits until every control exists and the dialog is sized.
  PostMessageW(window, kUiMsgRelayout, 0, 0);
  return 1;
}

void OnPaint(DriverContext* ctx, PageDesc* page, HWND window) {
  // Validated whatever the refresh does: a refresh that leaves change marks behind must not
  // bring WM_PAINT back at once.
  PAINTSTRUCT paint{};
  const int changed = UiAnyItemChanged(ctx);
  BeginPaint(window, &paint);
  if (page->window && (changed || !IsRectEmpty(&paint.rcPaint))) UiRefreshPage(ctx, page, 0);
  EndPaint(window, &paint);
}

// The pending hint appears when the mouse still rests on its control of this dialog.
void OnHintTimer(DriverContext* ctx, PageDesc* page, HWND window) {
  WorkBlock* w = ctx->work;
  if (!w->hintTimer) return;
  KillTimer(window, kUiHintTimerId);
  w->hintTimer = nullptr;
  HWND target = w->hintControlWindow;
  HWND hint = w->hintWindow;
  if (!target || !hint) return;
  RECT area{};
  ControlDesc* control = UiFindControlByHwnd(ctx, page, target);
  const uint16_t kind = control ? control->kind : 0;
  if (kind == kUiKindCombo || kind == kUiKindHintedList || kind == kUiKindDrawnCombo)
    SendMessageW(target, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&area));
  else
    GetWindowRect(target, &area);
  POINT cursor{};
  GetCursorPos(&cursor);
  if (!PtInRect(&area, cursor)) return;
  HWND focus_parent = GetParent(GetFocus());
  HWND parent = GetParent(target);
  if (!focus_parent || (parent != focus_parent && GetParent(parent) != focus_parent)) return;
  WCHAR text[kUiTextBufferChars];
  GetWindowTextW(hint, text, kUiTextBufferChars);
  RECT extent{};
  if (HDC dc = GetDC(hint)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hint, WM_GETFONT, 0, 0)));
    // Every line of the text counts: a hint of several lines keeps its height.
    DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    if (old) SelectObject(dc, old);
    ReleaseDC(hint, dc);
  }
  // The room around the text that the hint was made with.
  SetWindowPos(hint, nullptr, 0, 0, extent.right - extent.left + 8,
               extent.bottom - extent.top + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hint, SW_SHOWNOACTIVATE);
  UiPaintHintWindow(ctx);
}

void OnContextMenu(DriverContext* ctx, PageDesc* page, HWND window, WPARAM wparam,
                   LPARAM lparam) {
  RemoveHint(ctx, window);
  HWND clicked = reinterpret_cast<HWND>(wparam);
  if (clicked != window) {
    UiShowContextHelp(window, clicked, WM_CONTEXTMENU);
    return;
  }
  const POINT at = PointOf(lparam);
  ControlDesc* control = UiFindControlAtPoint(page, at.x, at.y);
  if (control && !(control->flags & kUiCtlNoContextHelp))
    UiShowContextHelp(window, control->window, WM_CONTEXTMENU);
}

// The control under a page point (client coordinates), or the one holding the mouse.
ControlDesc* MouseControl(DriverContext* ctx, PageDesc* page, HWND window, LPARAM lparam) {
  if (HWND capture = GetCapture()) {
    if (ControlDesc* control = UiFindControlByHwnd(ctx, page, capture)) return control;
  }
  POINT at = PointOf(lparam);
  ClientToScreen(window, &at);
  return UiFindControlAtPoint(page, at.x, at.y);
}

INT_PTR OnMouse(DriverContext* ctx, PageDesc* page, HWND window, UINT message, WPARAM wparam,
                LPARAM lparam) {
  ControlDesc* control = MouseControl(ctx, page, window, lparam);
  if (control) {
    if (UiOnControlMessage(ctx, page, control, message, wparam, lparam) == 1) return 0;
    // The mouse still rests on the control whose hint is coming.
    if (control->window && control->window == ctx->work->hintControlWindow) return 0;
  }
  if (message == WM_MOUSEMOVE) RemoveHint(ctx, window);
  return 0;
}

void OnShowAlert(DriverContext* ctx, PageDesc* page, HWND window, WPARAM wparam, LPARAM lparam) {
  ControlDesc* control = UiFindControl(ctx, page, LOWORD(wparam));
  if (!control || !lparam) return;
  UiShowAlertMessageBox(ctx, reinterpret_cast<const AlertEntry*>(lparam), window);
  if (control->window) SetFocus(control->window);
}

// The sheet's notifications. 1 when the answer is final; 0 goes on to the controls.
int OnNotify(DriverContext* ctx, PageDesc* page, HWND window, LPARAM lparam) {
  RemoveHint(ctx, window);
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  if (!header) return 0;
  switch (header->code) {
    case PSN_HELP:
      UiShowPageHelp(ctx, page, window);
      break;
    case PSN_RESET:
      ctx->work->sheetApplyState = 0;
      break;
    case PSN_SETACTIVE:
      ctx->pageId = page->dialogId;
      UiRefreshPage(ctx, page, 1);
      break;
    case PSN_APPLY:
      return UiOnPageApply(ctx, page, window);
    default:
      break;
  }
  return 0;
}

// Everything the cases above pass on, offered to the page's controls in table order.
INT_PTR OfferToControls(DriverContext* ctx, PageDesc* page, HWND window, UINT message,
                        WPARAM wparam, LPARAM lparam) {
  const bool by_id = message == WM_MEASUREITEM || message == WM_DRAWITEM;
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (by_id && control->controlId != LOWORD(wparam)) continue;
    if (!control->window && message != WM_MEASUREITEM) continue;
    if (UiOnControlMessage(ctx, page, control, message, wparam, lparam) != 1) continue;
    if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
      return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    return 1;
  }
  return 0;
}

// The item-size table answers WM_MEASUREITEM for the owner-drawn lists. 1 when answered.
int MeasureItem(WPARAM wparam, LPARAM lparam) {
  if (UiDispatchControlMessage(nullptr, nullptr, nullptr, WM_MEASUREITEM, wparam, lparam) == 1)
    return 1;
  auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
  if (!measure) return 0;
  const ItemSizeEntry* size = UiFindItemSize(static_cast<uint16_t>(measure->CtlID));
  if (!size) return 0;
  if (size->width > 0) measure->itemWidth = static_cast<UINT>(size->width);
  if (size->height > 0) measure->itemHeight = static_cast<UINT>(size->height);
  return 1;
}

INT_PTR HandleMessage(DriverContext* ctx, PageDesc* page, HWND window, UINT message,
                      WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(ctx, page, window);
    case kUiMsgRelayout:
      UiLayoutPageControls(ctx, window);
      return 0;
    case WM_PAINT:
      OnPaint(ctx, page, window);
      return 0;
    case WM_ERASEBKGND:
      RemoveHint(ctx, window);
      if (page->window) UiRefreshPage(ctx, page, 0);
      return 0;
    case WM_NCPAINT:
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_TIMER:
      OnHintTimer(ctx, page, window);
      return 0;
    case WM_CONTEXTMENU:
      OnContextMenu(ctx, page, window, wparam, lparam);
      return 1;
    case WM_HELP: {
      RemoveHint(ctx, window);
      const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
      if (info) UiShowContextHelp(window, static_cast<HWND>(info->hItemHandle), WM_HELP);
      return 1;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      return OnMouse(ctx, page, window, message, wparam, lparam);
    case WM_RBUTTONDBLCLK: {
      if ((wparam & (MK_SHIFT | MK_CONTROL)) != (MK_SHIFT | MK_CONTROL)) return 0;
      POINT at = PointOf(lparam);
      ClientToScreen(window, &at);
      ControlDesc* control = UiFindControlAtPoint(page, at.x, at.y);
      if (control && (control->flags & kUiCtlNoContextHelp)) {
        UcfPageControlRecord record{page, control};
        UiRaiseUcfEvent(ctx, kUcfEvShiftCtrlDoubleClick, &record);
      }
      return 0;
    }
    case kUiMsgShowAlert:
      OnShowAlert(ctx, page, window, wparam, lparam);
      return 0;
    case WM_NOTIFY:
      if (OnNotify(ctx, page, window, lparam)) return 1;
      break;
    case WM_COMMAND:
      return UiOnPageCommand(ctx, page, window, wparam, lparam);
    default:
      break;
  }
  return OfferToControls(ctx, page, window, message, wparam, lparam);
}

}  // namespace

INT_PTR UiPropPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_INITDIALOG) return UiPageDlgProc(window, message, wparam, lparam);
  const auto* sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
  auto* ctx = sheet_page ? reinterpret_cast<DriverContext*>(sheet_page->lParam) : nullptr;
  if (ctx && ctx->work) {
    ctx->pageId = LOWORD(reinterpret_cast<uintptr_t>(sheet_page->pszTemplate));
    if (ItmGetStateFlags(ctx) & (kUiStateAddNewButton | kUiStateAddOverwriteButton))
      AddCommitButtons(ctx, GetParent(window));
  }
  // A page that also runs as a dialog box of its own carries OK, Cancel and Help in its
  // template; inside a sheet only the sheet's own buttons end anything, so the page's go.
  static constexpr int kOwnButtons[] = {IDOK, IDCANCEL, IDHELP};
  for (int id : kOwnButtons) {
    if (HWND button = GetDlgItem(window, id)) DestroyWindow(button);
  }
  // Shown again by the relayout (plain children) and the refresh (the table's controls).
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    ShowWindow(child, SW_HIDE);
  return UiPageDlgProc(window, message, wparam, reinterpret_cast<LPARAM>(ctx));
}

INT_PTR UiPageDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MEASUREITEM && MeasureItem(wparam, lparam)) return 1;
  DriverContext* ctx = nullptr;
  PageDesc* page = nullptr;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    ctx = reinterpret_cast<DriverContext*>(lparam);
    if (ctx && ctx->work) {
      page = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
      if (page) page->window = window;
      if (ctx->work->firstPageId == 0) ctx->work->firstPageId = static_cast<uint16_t>(ctx->pageId);
      UiInitPage(ctx, nullptr);
    }
  } else {
    ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER));
    if (ctx) page = UiFindPageByHwnd(ctx, window);
  }
  if (!ctx || !ctx->work) return message == WM_INITDIALOG ? 1 : 0;
  if (message == WM_COMMAND) ctx->work->lastCommand = LOWORD(wparam);
  UiClearChangeActionGuard(ctx, message, wparam, lparam, 0);
  if (UiDispatchControlMessage(ctx, page, nullptr, message, wparam, lparam) == 1) {
    UiRefreshPage(ctx, page, 0);
    if (message != WM_PAINT) return 1;
    // A module painted the page; whatever it did, the region is done with.
    ValidateRect(window, nullptr);
    return 0;
  }
  if (!page) return message == WM_INITDIALOG ? 1 : 0;
  return HandleMessage(ctx, page, window, message, wparam, lparam);
}
