// The stamps module on the pages: the stamp list of the layout page with its new, edit and
// delete buttons, the start of the three stamp sub-dialogs, the TrueType font combos of the
// text stamp, the header and footer and the copy-protect pattern, the margin page's edits and
// layout, and the grey states and previews of its events. The entries themselves are the
// settings store's (stg_stamps); never deletes a fixed entry, never lists more than the store
// holds.
#include <cstdint>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_msgbox.h"
#include "common/store/stg_font_names.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_stamps.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// The name a listed entry of an unreadable kind shows.
constexpr const WCHAR* kReadError = u"read error";
// Build feature that keeps the margin page's full layout.
constexpr int kFeatureFullMarginPage = 6;
// Its client top-left corner is where the collapsed controls are stacked, and its top is the row
// the buttons rise to. PgLayoutMarginPage changes nothing when this control is missing.
constexpr uint16_t kCtlMarginAnchor = 3199;
// Moved to the row of control 2664 once the page is collapsed; it keeps its own left edge and
// size.
constexpr uint16_t kCtlMarginUnit = 2505;
constexpr uint16_t kCtlHeaderFormLabel = 2664;
// The edge-corner, crop-mark and creep controls the margin page collapses.
constexpr uint16_t kCollapsed[] = {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                                   3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};
// Buttons moved up to the anchor's row, in this order.
constexpr uint16_t kMarginButtons[] = {IDOK, IDCANCEL, 9, kPgCtlMarginDefault};
// Edits of the margin page whose EN_CHANGE and EN_KILLFOCUS notifications store the value and
// refresh the page.
constexpr uint16_t kMarginEdits[] = {2352, 2355, 2396, 2605};
// Value of the grey field inside a control's state word; SetGreyed shifts it into place.
constexpr int kGreyed = 1;
// Characters of a face name with its terminator (LF_FACESIZE).
constexpr int kFaceChars = 32;

// One stamp kind: its sub-dialog, the edit holding its name, the control whose change actions
// reset a new stamp and the title string of an edit.
struct StampKind {
  // The value kItmId_vdmWmKind holds for this kind. A value outside the table makes the list show
  // the read error text.
  uint8_t kind;
  // The layout page button that creates this kind. GreyStampButton also uses it to recognise the
  // buttons that depend on a full list.
  uint16_t button;
  uint16_t page;
  // Read through the item store by control id, so the name is still available after the sub-dialog
  // has closed.
  uint16_t nameControl;
  // Travels in the low 16 bits of the new-stamp request: for the text kind 0x20000000 | 2330 gives
  // 0x2000091A.
  uint16_t resetControl;
  // Travels in the low 16 bits of the edit request: for the text kind 0x02000000 | 5005 gives
  // 0x0200138D.
  uint16_t editTitle;
};
// Kinds, buttons and pages are each unique here, so the first match of a lookup is the only one.
// The lookups return pointers into this static table, which stay valid for the life of the module.
constexpr StampKind kKinds[] = {
    {1, kPgCtlStampNewText, kPgPageStampText, 2310, kPgCtlStampTextDefault, 5005},
    {2, kPgCtlStampNewImage, kPgPageStampImage, 2339, 2347, 5006},
    {3, kPgCtlStampNewOverlay, kPgPageStampOverlay, 2584, 2581, 5007},
};
// The texts a new stamp starts without.
constexpr uint16_t kEmptiedTexts[] = {2310, 2339, 2584, 2312, 2341, 2586};

// Takes the full 64-bit item value, so a stored 257 is not cut down to kind 1 but yields null, as
// 0 does. Callers must test for null.
const StampKind* KindOf(uint64_t kind) {
  for (const StampKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}
// Null tells the caller that the button creates nothing. OnNewOrEdit takes that as the edit
// button, GreyStampButton as a button it does not grey.
const StampKind* KindOfButton(uint16_t button) {
  for (const StampKind& k : kKinds)
    if (k.button == button) return &k;
  return nullptr;
}
// Null for the layout page, which shares StartStampPage with the sub-dialogs but stands for no
// kind.
const StampKind* KindOfPage(uint16_t page) {
  for (const StampKind& k : kKinds)
    if (k.page == page) return &k;
  return nullptr;
}

// Accepts a null control, so the result of UiFindControl can be passed straight in and callers
// need only one test, on the window.
HWND WindowOf(PageDesc* page, ControlDesc* control) {
  return control ? UiKindWindow(page, control) : nullptr;
}

LRESULT Send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessageW(window, message, wparam, lparam);
}

// Clears the whole grey field before setting it, so no bit of an earlier grey state survives; the
// other state bits are kept.
void SetGreyed(ControlDesc* control) {
  control->state = static_cast<uint16_t>((control->state & ~kUiStateGreyMask) |
                                         (kGreyed << kUiStateGreyShift));
}

// The combo's item text into text (capacity characters); false when the item is missing or
// longer than the buffer.
bool ComboText(HWND combo, LRESULT index, WCHAR* text, int capacity) {
  // Emptied first, so an early return leaves a terminated string. The buffer must hold at least
  // one character.
  text[0] = 0;
  // CB_GETLBTEXT takes no buffer size, so the length has to be checked beforehand. It excludes the
  // terminator: with a capacity of 32, a text of 31 characters fits and one of 32 is refused.
  // CB_ERR is negative and fails the same test.
  const LRESULT length = Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0 || length >= capacity) return false;
  return Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) >=
         0;
}

// Sets each entry's item data to its own position. Needed after every insertion or deletion,
// because the entries behind it move while their data moves with them: after deleting entry 6, the
// old entry 7 sits at 6 still carrying 7.
void RenumberItems(HWND combo) {
  const LRESULT count = Send(combo, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) Send(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

SettingItem* Row(DriverContext* ctx, uint32_t item_id) { return ItmFindById(ctx, item_id); }

// ---- Font combos ----

// The face the default button gives: the item's own face while the default-data lock holds on
// the margin and copy-protect pages, else the driver's default face.
void DefaultFace(DriverContext* ctx, PageDesc* page, uint32_t item_id, WCHAR* face) {
  // Emptied first, so the caller has a terminated string whichever branch runs. The buffer must
  // hold kFaceChars characters.
  face[0] = 0;
  // Both conditions are needed: with the lock on, the text stamp's page still gets the driver's
  // default face.
  const bool own_face = ItmGetValue(ctx, kItmId_vdmLock000InfoBitDefault, nullptr) != 0 &&
                        (page->dialogId == kPgPageMargin || page->dialogId == kPgPageCopyProtect);
  if (own_face) {
    ItmGetItemText(ctx, Row(ctx, item_id), face, kFaceChars);
    face[kFaceChars - 1] = 0;
  } else {
    StgGetDefaultFontName(ctx, face, kFaceChars);
  }
}

// Selects face in the combo, or its first entry with that entry's text; the position chosen
// becomes the shown value and the name the item's text. -1 for an empty combo.
int32_t TakeFace(DriverContext* ctx, ControlDesc* combo, HWND window, uint32_t item_id,
                 WCHAR* face) {
  // A start index of -1 searches the whole list from the top. The match covers the full string but
  // ignores case.
  LRESULT at = Send(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(face));
  if (at < 0) {
    if (Send(window, CB_GETCOUNT) <= 0) return -1;
    at = 0;
    // Overwrites the caller's buffer, so that the item is given the name of the entry really
    // selected and not the one that was not found.
    ComboText(window, 0, face, kFaceChars);
  }
  // Shown value and item text are written together, since the position only has meaning for this
  // machine's font list while the name identifies the face.
  ItmSetControlShownValue(ctx, combo, static_cast<uint64_t>(at));
  ItmSetItemText(ctx, Row(ctx, item_id), face);
  return static_cast<int32_t>(at);
}

// A font combo's own messages: filled at WM_INITDIALOG, taken at WM_COMMAND.
int OnFontCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo, uint32_t message,
                WPARAM wparam, uint32_t item_id) {
  if (message == WM_INITDIALOG) {
    // PgFillFontCombo only adds entries, so a second WM_INITDIALOG would list each face twice
    // without this reset.
    if (HWND window = WindowOf(page, combo)) Send(window, CB_RESETCONTENT);
    PgFillFontCombo(ctx, page, combo, item_id);
    // Comes after the fill, which is what determines the combo's shown value.
    UiShowControlValue(ctx, page, combo);
    return 1;
  }
  // Focus and drop-down notifications leave the face alone.
  if (message == WM_COMMAND && UiGetNotifyCode(wparam) == CBN_SELCHANGE) {
    PgOnFontComboChange(ctx, page, combo, item_id);
    return 1;
  }
  return 0;
}

// ---- The stamp list ----

int FillStampList(DriverContext* ctx, PageDesc* page, ControlDesc* list) {
  HWND window = WindowOf(page, list);
  // A list that already has entries is left as it is, so repeated initialisation does not double
  // them.
  if (!window || Send(window, CB_GETCOUNT) > 0) return 1;
  const int32_t count = StgGetStampCount(ctx);
  // Every entry is loaded to read its name; the settings of before come back afterwards.
  // Without a transaction to cancel no entry is loaded at all.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    StgSelectStamp(ctx, i);
    // The loop overwrites the list's shown value with each index in turn. This belongs to the
    // pushed settings and is undone by the pop below.
    ItmSetControlShownValue(ctx, list, static_cast<uint64_t>(i));
    WCHAR name[kUiTextBufferChars];
    name[0] = 0;
    const StampKind* kind = KindOf(ItmGetValue(ctx, kItmId_vdmWmKind, nullptr));
    // The control that holds the name depends on the kind of the stamp just loaded, so the kind is
    // read anew for each entry. An unknown kind or a failed read still adds a line, which keeps
    // list positions equal to store indexes.
    if (!kind || !ItmGetTextByControlId(ctx, kind->nameControl, name, kUiTextBufferChars))
      VxpWcsCopy(name, kUiTextBufferChars, kReadError);
    const LRESULT at = Send(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) Send(window, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
  }
  ItmPopSettings(ctx, 1);
  // Must follow the pop: before it the shown value is the last index of the loop, afterwards it is
  // the user's selection again.
  Send(window, CB_SETCURSEL, static_cast<WPARAM>(ItmGetControlShownValue(ctx, list)));
  return 1;
}

// Makes the entry picked in the list the current stamp. Its items are loaded first, then the
// position is recorded, and only then is the control's value stored. Without a selection the
// message counts as handled and nothing changes.
int OnStampListCommand(DriverContext* ctx, PageDesc* page, ControlDesc* list, WPARAM wparam,
                       LPARAM lparam) {
  if (UiGetNotifyCode(wparam) != CBN_SELCHANGE) return 0;
  HWND window = WindowOf(page, list);
  const LRESULT at = window ? Send(window, CB_GETCURSEL) : CB_ERR;
  if (at < 0) return 1;
  StgSelectStamp(ctx, static_cast<int32_t>(at));
  ItmSetControlShownValue(ctx, list, static_cast<uint64_t>(at));
  UiStoreControlValue(ctx, page, list, wparam, lparam);
  return 1;
}

// Runs the kind's sub-dialog with the request stored; true when it was accepted. A request the
// dialog left unserved (it did not start, or a cancel brought the state word back) is dropped,
// so that no later dialog start takes it.
bool RunStampDialog(DriverContext* ctx, PageDesc* page, uint16_t dialog, uint32_t request) {
  // Flag and number are stored before the dialog runs, because StartStampPage reads them while the
  // dialog is initialising.
  ItmAddStateFlags(ctx, request);
  // Cleared beforehand, so that a value left by an earlier dialog cannot pass for an acceptance of
  // this one.
  ctx->work->sheetApplyState = 0;
  const int answer = UiRunSubDialog(ctx, page->window, dialog, kPgSubDialogModal);
  ItmClearStateFlags(ctx, kPgStampNewRequest | kPgStampEditRequest);
  // Both signs are required: a positive answer from the dialog and an apply state set while it
  // ran.
  return answer > 0 && ctx->work->sheetApplyState != 0;
}

// Adding a stamp can bring the list to its limit, which decides whether the new-stamp buttons are
// grey, so these buttons are repainted after every run of OnNewOrEdit that gets past its early
// returns.
void InvalidateButtons(DriverContext* ctx, PageDesc* page) {
  for (uint16_t id : {kPgCtlStampEdit, kPgCtlStampNewText, kPgCtlStampNewImage,
                      kPgCtlStampNewOverlay}) {
    if (HWND button = WindowOf(page, UiFindControl(ctx, page, id)))
      InvalidateRect(button, nullptr, TRUE);
  }
}

// New stamps (2091, 2092, 2407) and the edit of the selected one (2090).
int OnNewOrEdit(DriverContext* ctx, PageDesc* page, ControlDesc* button) {
  ControlDesc* list = UiFindControl(ctx, page, kPgCtlStampList);
  HWND window = WindowOf(page, list);
  if (!window) return 1;
  const LRESULT count = Send(window, CB_GETCOUNT);
  LRESULT at = -1;
  bool accepted = false;
  WCHAR name[kUiTextBufferChars];
  name[0] = 0;
  if (const StampKind* made = KindOfButton(button->controlId)) {
    // The list never grows past its 32 entries, greyed button or not.
    if (count >= kPgStampMaxEntries) return 1;
    if (made->kind == 1) ItmSetValue(ctx, kItmId_wdmWorkFuncValidDefaultStamp, 0);
    accepted = RunStampDialog(ctx, page, made->page, kPgStampNewRequest | made->resetControl);
    if (accepted) {
      // FillStampList uses this item to find the control holding the name, so it must match the
      // dialog that was run.
      ItmSetValue(ctx, kItmId_vdmWmKind, made->kind);
      ItmGetTextByControlId(ctx, made->nameControl, name, kUiTextBufferChars);
      // A failed add returns a negative value, and the common block below then neither selects nor
      // saves anything.
      at = Send(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      Send(window, CB_SETCURSEL, static_cast<WPARAM>(at));
    }
  } else {
    const LRESULT selected = Send(window, CB_GETCURSEL);
    // Without a selected entry there is no stamp to edit, so no dialog opens and no item is
    // touched.
    if (count <= 0 || selected < 0) return 1;
    ItmSetValue(ctx, kItmId_wdmWorkFuncValidDefaultStamp, 1);
    // The current items are taken to be those of the selected entry, which OnStampListCommand
    // loaded when the selection changed.
    const StampKind* kind = KindOf(ItmGetValue(ctx, kItmId_vdmWmKind, nullptr));
    if (kind) {
      accepted = RunStampDialog(ctx, page, kind->page, kPgStampEditRequest | kind->editTitle);
    } else {
      ctx->work->sheetApplyState = 0;
    }
    // Here kind cannot be null, since accepted becomes true only in the branch that tested it.
    if (accepted) {
      ItmGetTextByControlId(ctx, kind->nameControl, name, kUiTextBufferChars);
      // A combo entry cannot be renamed in place, so the new name goes in before the old one,
      // which is then removed. With entry 7 selected, the new name takes 7, the old one slides to
      // 8 and 8 is deleted. If the insertion fails, the old line stays and the stamp is still
      // saved at its index.
      at = Send(window, CB_INSERTSTRING, static_cast<WPARAM>(selected),
                reinterpret_cast<LPARAM>(name));
      if (at >= 0) Send(window, CB_DELETESTRING, static_cast<WPARAM>(selected + 1));
      at = selected;
    }
  }
  // Shared end of both paths: the position in the list is also the index the stamp is saved under,
  // so list and store must keep the same order.
  if (accepted && at >= 0 && Send(window, CB_GETCOUNT) > 0) {
    ItmSetControlShownValue(ctx, list, static_cast<uint64_t>(at));
    Send(window, CB_SETCURSEL, static_cast<WPARAM>(at));
    StgSaveStamp(ctx, static_cast<int32_t>(at));
    RenumberItems(window);
  }
  InvalidateButtons(ctx, page);
  return 1;
}

int OnDelete(DriverContext* ctx, PageDesc* page) {
  ControlDesc* list = UiFindControl(ctx, page, kPgCtlStampList);
  HWND window = WindowOf(page, list);
  if (!window) return 1;
  const LRESULT selected = Send(window, CB_GETCURSEL);
  // CB_ERR is -1, so a missing selection gets the same message as a fixed entry. Index 4 is
  // refused, index 5 is the first that can be deleted.
  if (selected < kPgStampFixedEntries) {
    EnvMessageBoxById(ctx, page->window, kPgStrStampFixed, MB_ICONWARNING, MB_OK);
    return 1;
  }
  // One confirmation for every stamp kind: its text names no kind.
  if (EnvMessageBoxById(ctx, page->window, kPgStrStampDelete, MB_ICONWARNING, MB_OKCANCEL) !=
      IDOK)
    return 1;
  // The line and the stored entry are removed with the same index, which keeps the list and the
  // store in step.
  Send(window, CB_DELETESTRING, static_cast<WPARAM>(selected));
  StgDeleteStamp(ctx, static_cast<int32_t>(selected));
  RenumberItems(window);
  auto keep = static_cast<int32_t>(ItmGetControlShownValue(ctx, list));
  // The entry that moved up into the freed place becomes current. Deleting index 6 of nine keeps
  // 6; deleting the last, index 8, leaves eight entries, so 8 is out of range and entry 0 is
  // taken.
  if (keep < 0 || keep >= StgGetStampCount(ctx)) keep = 0;
  // The deleted stamp's values may still be in the items, so the entry kept is loaded before it is
  // shown as selected.
  StgSelectStamp(ctx, keep);
  ItmSetControlShownValue(ctx, list, static_cast<uint64_t>(keep));
  Send(window, CB_SETCURSEL, static_cast<WPARAM>(keep));
  InvalidateRect(window, nullptr, TRUE);
  // A deletion also sets this item to 0; check box 2088 is shown afresh afterwards so that the
  // page follows the settings.
  ItmSetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, 0);
  if (ControlDesc* box = UiFindControl(ctx, page, kPgCtlStampOn))
    UiShowControlValue(ctx, page, box);
  return 1;
}

int OnStampOnOff(DriverContext* ctx, PageDesc* page, ControlDesc* box, WPARAM wparam,
                 LPARAM lparam) {
  HWND window = WindowOf(page, box);
  if (!window) return 0;
  // Only BST_CHECKED counts as on; an indeterminate box reads as 0.
  const uint64_t checked = Send(window, BM_GETCHECK) == BST_CHECKED ? 1 : 0;
  // A notification that changes nothing is returned as not handled, so the stamp is not loaded
  // again.
  if (checked == ItmGetControlShownValue(ctx, box)) return 0;
  if (checked) {
    ControlDesc* list = UiFindControl(ctx, page, kPgCtlStampList);
    HWND list_window = WindowOf(page, list);
    const LRESULT at = list_window ? Send(list_window, CB_GETCURSEL) : CB_ERR;
    if (at >= 0) {
      // Switching on loads the stamp selected in the list before the box's own value is stored.
      // With no selection the current stamp items stay in use.
      StgSelectStamp(ctx, static_cast<int32_t>(at));
      ItmSetControlShownValue(ctx, list, static_cast<uint64_t>(at));
    }
  }
  UiStoreControlValue(ctx, page, box, wparam, lparam);
  return 1;
}

// Page-level WM_INITDIALOG of the stamp sub-dialogs and the layout page: serves the pending
// request. Never handled.
int StartStampPage(DriverContext* ctx, PageDesc* page) {
  const uint32_t state = ItmGetStateFlags(ctx);
  const auto number = static_cast<uint16_t>(state & kItmStateNumberMask);
  // The flag is cleared before the work starts, so one request is served once, even if another
  // page starts meanwhile.
  if (state & kPgStampNewRequest) {
    ItmClearStateFlags(ctx, kPgStampNewRequest);
    // The reset control's change actions bring the stamp items to their defaults.
    if (ControlDesc* reset = UiFindControl(ctx, nullptr, number))
      UiRunChangeActions(ctx, page, reset->feature, reset->builtInFunc);
    // Follows the reset, so a default text brought in by the change actions does not remain in the
    // new stamp.
    for (uint16_t id : kEmptiedTexts) ItmSetTextByControlId(ctx, id, u"");
    // A new stamp starts with the dialog's own font face, replacing the one the reset chose.
    // WM_GETFONT returns null for a window that uses the system font, and the reset's face then
    // stays.
    HFONT font = page->window ? reinterpret_cast<HFONT>(Send(page->window, WM_GETFONT)) : nullptr;
    LOGFONTW logfont{};
    if (font && GetObjectW(font, sizeof logfont, &logfont) > 0) {
      logfont.lfFaceName[LF_FACESIZE - 1] = 0;
      ItmSetItemText(ctx, Row(ctx, kItmId_wdmWmFontName), logfont.lfFaceName);
    }
  }
  if (state & kPgStampEditRequest) {
    ItmClearStateFlags(ctx, kPgStampEditRequest);
    WCHAR title[kUiTextBufferChars];
    title[0] = 0;
    UiLoadString(ctx, number, title, kUiTextBufferChars, 0);
    // An empty string leaves the caption from the dialog template in place.
    if (title[0] && page->window) SetWindowTextW(page->window, title);
  }
  // Runs with or without a request, so opening a stamp sub-dialog always sets the kind to match
  // its page.
  if (const StampKind* kind = KindOfPage(page->dialogId))
    ItmSetValue(ctx, kItmId_vdmWmKind, kind->kind);
  return 0;
}

// Event 3: the new-stamp buttons grey at a full list, delete on a fixed entry or none.
int GreyStampButton(DriverContext* ctx, UcfGreyStateRecord* record) {
  if (!record || !record->control) return 0;
  const uint16_t id = record->control->controlId;
  const bool is_delete = id == kPgCtlStampDelete;
  // The edit button is in neither group, so its grey state is not decided here.
  if (!is_delete && !KindOfButton(id)) return 0;
  PageDesc* page = record->page;
  HWND list = page ? WindowOf(page, UiFindControl(ctx, page, kPgCtlStampList)) : nullptr;
  if (!list) return 1;
  // Delete greys at positions 0 to 4 and also at -1, no selection. The new-stamp buttons stay
  // usable at 31 entries and grey at 32, the same limit OnNewOrEdit checks again.
  const bool grey = is_delete ? Send(list, CB_GETCURSEL) < kPgStampFixedEntries
                              : Send(list, CB_GETCOUNT) >= kPgStampMaxEntries;
  if (grey) {
    SetGreyed(record->control);
    // Set only when the button was greyed here, although the function returns 1 for each of its
    // own buttons.
    record->handled = 1;
  }
  return 1;
}

// The low word of wparam in WM_COMMAND is the id of the sending control. Other messages carry no
// such id and pass.
bool IsOwnCommand(const ControlDesc* control, uint32_t message, WPARAM wparam) {
  return message != WM_COMMAND || LOWORD(wparam) == control->controlId;
}

}  // namespace

// ---- Font combos ----

void PgFillFontCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo, uint32_t item_id) {
  if (!ctx || !ctx->work || !combo) return;
  HWND window = WindowOf(page, combo);
  if (!window) return;
  HWND desktop = GetDesktopWindow();
  if (HDC dc = GetDC(desktop)) {
    // The callback builds its text in the work area's shared scratch buffer, so nothing else may
    // rely on that buffer's content across this call.
    PgFontEnumRecord record{ctx, combo, window, ctx->work->scratchText, kWorkScratchChars};
    // A null family name makes the enumeration return one font of each family instead of every
    // style.
    EnumFontFamiliesW(dc, nullptr, PgFontEnumProc, reinterpret_cast<LPARAM>(&record));
    ReleaseDC(desktop, dc);
  }
  // Done once at the end, because in a sorted combo a later face can shift the entries already
  // added. If no device context was available the combo is empty and the selection below returns
  // -1.
  RenumberItems(window);
  PgSelectFontFace(ctx, page, combo, item_id);
}

int32_t PgSelectFontFace(DriverContext* ctx, PageDesc* page, ControlDesc* combo,
                         uint32_t item_id) {
  HWND window = ctx ? WindowOf(page, combo) : nullptr;
  if (!window) return -1;
  WCHAR face[kFaceChars];
  face[0] = 0;
  ItmGetItemText(ctx, Row(ctx, item_id), face, kFaceChars);
  const LRESULT at = Send(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(face));
  // The empty name is tested separately, so an item without a face goes on to the default. A
  // listed face only updates the position; the item's text is left untouched.
  if (face[0] && at >= 0) {
    ItmSetControlShownValue(ctx, combo, static_cast<uint64_t>(at));
    return static_cast<int32_t>(at);
  }
  StgGetDefaultFontName(ctx, face, kFaceChars);
  return TakeFace(ctx, combo, window, item_id, face);
}

void PgOnFontComboChange(DriverContext* ctx, PageDesc* page, ControlDesc* combo,
                         uint32_t item_id) {
  HWND window = ctx ? WindowOf(page, combo) : nullptr;
  if (!window) return;
  const LRESULT at = Send(window, CB_GETCURSEL);
  WCHAR face[kFaceChars];
  // On any failure both the position and the stored name keep their old values, so the two cannot
  // drift apart.
  if (at < 0 || !ComboText(window, at, face, kFaceChars)) return;
  ItmSetControlShownValue(ctx, combo, static_cast<uint64_t>(at));
  ItmSetItemText(ctx, Row(ctx, item_id), face);
}

int PgChooseFontItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                     LPARAM lparam, uint32_t item_id, uint16_t combo_id) {
  if (!ctx || !page || !control) return 0;
  ControlDesc* combo = UiFindControl(ctx, page, combo_id);
  HWND window = WindowOf(page, combo);
  if (!window) return 0;
  // The button's own command runs first because it may change the item, and the face chosen next
  // has to be the one that remains.
  UiStoreControlValue(ctx, page, control, wparam, lparam);
  WCHAR face[kFaceChars];
  DefaultFace(ctx, page, item_id, face);
  TakeFace(ctx, combo, window, item_id, face);
  return 1;
}

int PgScreenToClientRect(HWND window, RECT* rect) {
  if (!rect) return 0;
  // ScreenToClient converts single points, hence the two corners. With the client area's origin at
  // (100, 50), the rectangle 120, 70, 180, 90 becomes 20, 20, 80, 40.
  POINT corner[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &corner[0]);
  ScreenToClient(window, &corner[1]);
  *rect = RECT{corner[0].x, corner[0].y, corner[1].x, corner[1].y};
  return 1;
}

// ---- Handlers ----

int PgStampListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page) return 0;
  // A null control marks a page-level message. It must be dealt with here, since the lines below
  // read the control.
  if (!control) return message == WM_INITDIALOG ? StartStampPage(ctx, page) : 0;
  if (!IsOwnCommand(control, message, wparam)) return 0;
  const uint16_t id = control->controlId;
  if (page->dialogId == kPgPageStampText) {
    if (id == kPgCtlStampFont)
      return OnFontCombo(ctx, page, control, message, wparam, kItmId_wdmWmFontName);
    if (id == kPgCtlStampTextDefault && message == WM_COMMAND)
      return PgChooseFontItem(ctx, page, control, wparam, lparam, kItmId_wdmWmFontName,
                              kPgCtlStampFont);
    return 0;
  }
  // The image and overlay sub-dialogs use this handler only for their page start, so their control
  // messages end here.
  if (page->dialogId != kPgPageLayout) return 0;
  if (id == kPgCtlStampList) {
    if (message == WM_INITDIALOG) return FillStampList(ctx, page, control);
    return message == WM_COMMAND ? OnStampListCommand(ctx, page, control, wparam, lparam) : 0;
  }
  if (message != WM_COMMAND) return 0;
  switch (id) {
    case kPgCtlStampEdit:
    case kPgCtlStampNewText:
    case kPgCtlStampNewImage:
    case kPgCtlStampNewOverlay:
      return OnNewOrEdit(ctx, page, control);
    case kPgCtlStampDelete:
      return OnDelete(ctx, page);
    case kPgCtlStampOn:
      return OnStampOnOff(ctx, page, control, wparam, lparam);
    case kPgCtlLayoutDefault:
      // The button's own command runs before the stamp id is read, so the stamp loaded is the one
      // the defaults name.
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      StgSelectStamp(ctx, static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmWmID, nullptr)));
      return 1;
    default:
      return 0;
  }
}

int PgStampPageHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page || !control) return 0;
  if (!IsOwnCommand(control, message, wparam)) return 0;
  const uint16_t id = control->controlId;
  if (id == kPgCtlHeaderFont) return OnFontCombo(ctx, page, control, message, wparam, kItmId_vdmHFFontName);
  if (message != WM_COMMAND) return 0;
  if (id == kPgCtlMarginDefault)
    return PgChooseFontItem(ctx, page, control, wparam, lparam, kItmId_vdmHFFontName,
                            kPgCtlHeaderFont);
  for (uint16_t edit : kMarginEdits) {
    if (edit != id) continue;
    const uint16_t code = UiGetNotifyCode(wparam);
    // Storing on EN_CHANGE keeps the settings current while the user types; EN_KILLFOCUS stores
    // once more when the edit is left.
    if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
    UiStoreControlValue(ctx, page, control, wparam, lparam);
    UiRefreshPage(ctx, page, 1);
    return 1;
  }
  return 0;
}

int PgCopyProtectFontHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page || !control) return 0;
  if (!IsOwnCommand(control, message, wparam)) return 0;
  if (control->controlId == kPgCtlCopyProtectFont)
    return OnFontCombo(ctx, page, control, message, wparam, kItmId_vdmCopyProtectFontName);
  if (control->controlId == kPgCtlCopyProtectDefault && message == WM_COMMAND)
    return PgChooseFontItem(ctx, page, control, wparam, lparam, kItmId_vdmCopyProtectFontName,
                            kPgCtlCopyProtectFont);
  return 0;
}

void PgLayoutMarginPage(DriverContext* ctx, PageDesc* page) {
  if (!ctx || !page || !page->window || CapHasBuildFeature(kFeatureFullMarginPage)) return;
  HWND dialog = page->window;
  HWND anchor = GetDlgItem(dialog, kCtlMarginAnchor);
  RECT r{};
  if (!anchor || !GetWindowRect(anchor, &r)) return;
  // Kept in screen coordinates for the height calculation at the end, because r is converted to
  // client coordinates next.
  const LONG anchor_bottom = r.bottom;
  PgScreenToClientRect(dialog, &r);
  for (uint16_t id : kCollapsed)
    if (HWND child = GetDlgItem(dialog, id)) MoveWindow(child, r.left, r.top, 1, 1, TRUE);
  // The buttons take the collapsed controls' place; the page shrinks by what they rose.
  LONG ok_top = anchor_bottom;
  LONG ok_height = 0;
  for (uint16_t id : kMarginButtons) {
    HWND button = GetDlgItem(dialog, id);
    RECT b{};
    if (!button || !GetWindowRect(button, &b)) continue;
    // Recorded before the conversion, so that it is in screen coordinates like anchor_bottom.
    if (id == IDOK) ok_top = b.top;
    const LONG width = b.right - b.left;
    const LONG height = b.bottom - b.top;
    PgScreenToClientRect(dialog, &b);
    // Child windows are placed in client coordinates of the dialog. Each button keeps its left
    // edge and size, and only its top changes.
    MoveWindow(button, b.left, r.top, width, height, TRUE);
    if (id == IDOK) ok_height = height;
  }
  HWND unit = GetDlgItem(dialog, kCtlMarginUnit);
  HWND label = GetDlgItem(dialog, kCtlHeaderFormLabel);
  RECT u{}, l{};
  if (unit && label && GetWindowRect(unit, &u) && GetWindowRect(label, &l)) {
    const LONG width = u.right - u.left;
    const LONG height = u.bottom - u.top;
    PgScreenToClientRect(dialog, &u);
    PgScreenToClientRect(dialog, &l);
    MoveWindow(unit, u.left, l.top, width, height, TRUE);
  }
  RECT self{}, parent{};
  HWND owner = GetParent(dialog);
  if (!owner || !GetWindowRect(dialog, &self) || !GetWindowRect(owner, &parent)) return;
  // The dialog is placed in screen coordinates, one OK button height below its owner's top. Its
  // height changes by anchor_bottom - ok_top: with the anchor's bottom at 300 and OK at 420 it
  // loses 120. Without an OK button both values are equal and the height stays.
  MoveWindow(dialog, parent.left, parent.top + ok_height, self.right - self.left,
             self.bottom - self.top + (anchor_bottom - ok_top), TRUE);
}

int PgStampControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!ctx || !page) return 0;
  switch (page->dialogId) {
    case kPgPageLayout:
    case kPgPageStampText:
    case kPgPageStampImage:
    case kPgPageStampOverlay:
      return PgStampListHandler(ctx, page, control, message, wparam, lparam);
    case kPgPageMargin:
      if (control) return PgStampPageHandler(ctx, page, control, message, wparam, lparam);
      // The layout is a side effect: the message is still returned as not handled.
      if (message == WM_INITDIALOG) PgLayoutMarginPage(ctx, page);
      return 0;
    case kPgPageCopyProtect:
      return control ? PgCopyProtectFontHandler(ctx, page, control, message, wparam, lparam) : 0;
    default:
      return 0;
  }
}

int PgStampEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (!ctx) return 0;
  if (code == kUcfEvGreyState) return GreyStampButton(ctx, static_cast<UcfGreyStateRecord*>(record));
  if (code == kUcfEvDrawPicture) {
    auto* drawn = static_cast<UcfPictureDrawnRecord*>(record);
    if (!drawn) return 0;
    // Both previews are called for every picture event, with the same control, size, device
    // context and rectangle.
    PgDrawStampPreview(ctx, drawn->control, drawn->width, drawn->height, drawn->dc, drawn->rect);
    PgDrawCopyProtectPreview(ctx, drawn->control, drawn->width, drawn->height, drawn->dc,
                             drawn->rect);
    return 1;
  }
  return 0;
}

namespace {
// The initialiser runs as the library loads and enters both hooks in the module table. Only that
// side effect matters, so the variable is never read.
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleStamps, nullptr, PgStampControlHandler, PgStampEventHook);
}  // namespace
