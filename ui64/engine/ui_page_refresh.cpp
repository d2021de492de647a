// Page refresh: brings a page's controls in line with the settings and the model's rules after
// every change and whenever the page is shown: hide and grey states, enabled and shown windows,
// lock marks and values. Works incrementally from the items' change bits and the refresh
// requests of the state word. Never stores a setting except when it leaves a user preset, and
// never trusts a child window's user data before checking it is a control of the page.
#include <cstdint>

#include "common/items/cap_switches.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_page_refresh.h"
#include "vxp/commctrl.h"

namespace {

constexpr uint16_t kPagePresetMaintenance = 1007;
constexpr uint16_t kPageOptions = 1011;
constexpr uint16_t kPageSavePreset = 1032;
constexpr uint16_t kPageFreeSize = 1017;
constexpr uint16_t kPageFreeSize2 = 1041;
constexpr uint16_t kPageTonerSave = 4024;
constexpr uint16_t kPageLockSummary = 4031;
constexpr uint16_t kCtlPresetComment = 2146;
constexpr uint16_t kCtlAlwaysRefreshed = 2406;
constexpr uint16_t kCtlCancel = 2;
// User presets are the 16 shown numbers from kUiPresetFirst on. LeaveUserPreset ignores a
// selection outside that range.
constexpr uint32_t kPresetUserCount = 16;
constexpr int kBuildFeatureMerge = 10;

// Items that never make a user preset "changed": the mode switch, the log code and the chapter
// count move by themselves while the user looks at a preset.
bool IsPresetNeutralItem(uint64_t id) {
  return id == kItmId_vdmUIModeChange || id == kItmId_vdmLogCode || id == kItmId_wdmChapterNum;
}

bool IsChanged(const SettingItem* row) {
  return row && (row->stateBits & kItmStateChangedMask) != 0;
}

// Id 0 stands for an empty slot in the id lists that DependencyChanged walks, and an id without an
// item counts as unchanged, so callers can pass table words unchecked.
bool ItemChanged(const DriverContext* ctx, uint32_t id) {
  return id != 0 && IsChanged(ItmFindById(ctx, id));
}

SettingItem* ControlItem(const DriverContext* ctx, const ControlDesc* control) {
  return control->row ? ItmFindById(ctx, static_cast<uint32_t>(control->row->id)) : nullptr;
}

// Overwrites the change field of each row and keeps the other state bits. The value passed must
// lie inside kItmStateChangedMask, or it would set unrelated state bits.
void MarkEveryItem(DriverContext* ctx, uint64_t bits) {
  SettingItemTable* table = ctx->itemTable;
  if (!table || !table->rows) return;
  // The count is read as a signed 16-bit number: 0xFFFF becomes -1 and the loop does nothing
  // instead of running far past the rows.
  const int count = static_cast<int16_t>(table->count);
  for (int i = 0; i < count; ++i) {
    table->rows[i].stateBits = (table->rows[i].stateBits & ~kItmStateChangedMask) | bits;
  }
}

// Step 2: a change made while a user preset is shown turns the selection into "current
// settings" and forgets the preset's name, so the preset itself is never thought edited.
void LeaveUserPreset(DriverContext* ctx, PageDesc* page) {
  if (page->dialogId == kPagePresetMaintenance) return;
  SettingItem* preset = nullptr;
  const uint64_t shown = ItmGetShownValue(ctx, kItmId_vdmPresetNo, &preset);
  // The subtraction is unsigned, so one comparison rejects both sides of the range. kUiPresetFirst
  // + 15 gives 15 and goes on, kUiPresetFirst + 16 gives 16 and returns, and a number just below
  // kUiPresetFirst wraps to a huge value and returns.
  if (!preset || static_cast<uint64_t>(shown - kUiPresetFirst) >= kPresetUserCount) return;
  // A change mark on the preset item itself means the selection has just moved, so the other marks
  // are not taken as edits to the preset now shown.
  if (ItmGetValue(ctx, kItmId_vdmPresentUIMode, nullptr) != 0 || IsChanged(preset)) return;
  if (page->dialogId == kPageOptions &&
      !UiFindPageByHwnd(ctx, page->window ? GetParent(page->window) : nullptr)) {
    return;
  }
  if (page->dialogId == kPageSavePreset) return;  // no item counts there
  // The comment item is reached through its control on the maintenance page. If that page or
  // control is not found it stays null, no row matches it, and a changed comment counts like any
  // other item.
  const SettingItem* comment = nullptr;
  if (PageDesc* maintenance = UiFindPage(ctx, kPagePresetMaintenance)) {
    if (ControlDesc* c = UiFindControl(ctx, maintenance, kCtlPresetComment)) {
      comment = c->row ? ItmFindById(ctx, static_cast<uint32_t>(c->row->id))
                       : ItmFindByUiNumber(ctx, static_cast<uint16_t>(c->uiNumber));
    }
  }
  SettingItemTable* table = ctx->itemTable;
  if (!table || !table->rows) return;
  const int count = static_cast<int16_t>(table->count);
  for (int i = 0; i < count; ++i) {
    const SettingItem* row = &table->rows[i];
    if (row == comment || row->id == kItmId_wdmPresetName) continue;
    if (!IsChanged(row) || IsPresetNeutralItem(row->id)) continue;
    // The first changed item that counts settles it, so the scan ends here and the switch is made
    // at most once per refresh.
    ItmSetShownValue(ctx, kItmId_vdmPresetNo, kUiPresetCurrent);
    UiRefreshPresetLists(ctx);
    StgApplyPreset(ctx, -1);
    return;
  }
}

// Step 3: dmCopies alone is shown by its own control; it does not redraw every icon list.
bool ValuesChanged(const DriverContext* ctx) {
  const SettingItemTable* table = ctx->itemTable;
  if (!table || !table->rows) return false;
  const int count = static_cast<int16_t>(table->count);
  for (int i = 0; i < count; ++i) {
    const SettingItem& row = table->rows[i];
    // The field must equal exactly 1, the value MarkEveryItem also writes. Another nonzero value
    // counts as changed in IsChanged but not here.
    if (row.id != kItmId_dmCopies && (row.stateBits & kItmStateChangedMask) == 1) return true;
  }
  return false;
}

// Both ends are included, and each id between them is looked up, so an item numbered into the
// middle of such a range becomes a dependency too.
bool AnyChangedInRange(const DriverContext* ctx, uint32_t first, uint32_t last) {
  for (uint32_t id = first; id <= last; ++id) {
    if (ItemChanged(ctx, id)) return true;
  }
  return false;
}

// Step 6.5: the items a control reads besides its own.
bool DependencyChanged(DriverContext* ctx, const PageDesc* page, const ControlDesc* control) {
  // UiGetKindExtra gives null when the control has no data of the asked kind, so a control passes
  // through only the blocks that fit it. The copy protection and page tests further down apply to
  // controls of all kinds.
  if (const uint16_t* picture = UiGetKindExtra(control, kUiKindDataPicture)) {
    for (int i = kUiPictureAdjustFirstWord; i < kUiPictureAdjustFirstWord + kUiPictureAdjustItems;
         ++i) {
      if (ItemChanged(ctx, picture[i])) return true;
    }
  }
  if (const uint16_t* stamp = UiGetKindExtra(control, kUiKindDataStamp)) {
    if (ItemChanged(ctx, kItmId_vdmFuncSelectWaterMark)) return true;
    // The switch itself counts even when it was just turned off, since the preview must then
    // vanish. The items that shape the stamp matter only while it is on.
    if (ItmGetValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) != 0) {
      for (int i = 1; i <= kUiStampPreviewItems; ++i) {
        if (ItemChanged(ctx, stamp[i])) return true;
      }
    }
  }
  if (ItmGetValue(ctx, kItmId_vdmFuncSelectCopyProtect, nullptr) != 0 &&
      (AnyChangedInRange(ctx, kItmId_vdmCopyProtectColor, kItmId_vdmCopyProtectFuncSelectReverse) ||
       AnyChangedInRange(ctx, kItmId_vdmCopyProtectTileMask, kItmId_vdmCopyProtectLinePitch))) {
    return true;
  }
  if (page->dialogId == kPageFreeSize || page->dialogId == kPageFreeSize2) {
    static constexpr uint32_t kFreeSizeItems[] = {
        kItmId_wdmFreeSizeTray,         kItmId_wdmFreeSizeOrient,
        kItmId_vdmPaperFreeSizeTray,    kItmId_vdmPaperFreeSizeOrient,
        kItmId_vdmPrintFreeSizeTray,    kItmId_vdmPrintFreeSizeOrient,
        kItmId_wdmFreeSizeOrient2,      kItmId_wdmFreeSizeOrient3,
        kItmId_wdmPaperFreeSizeOrient2, kItmId_wdmPaperFreeSizeOrient3,
        kItmId_wdmPrintFreeSizeOrient2, kItmId_wdmPrintFreeSizeOrient3,
    };
    for (uint32_t id : kFreeSizeItems) {
      if (ItemChanged(ctx, id)) return true;
    }
  }
  if (page->dialogId == kPageTonerSave &&
      AnyChangedInRange(ctx, kItmId_vdmTonerSaveDensityText, kItmId_vdmTonerSaveDensityImage)) {
    return true;
  }
  if (page->dialogId == kPageLockSummary &&
      PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) &&
      ItemChanged(ctx, kItmId_vdmLock000InfoBitNupKindAll)) {
    return true;
  }
  return false;
}

// A control whose window is not recorded yet is looked up by its id, so the result may be valid
// while control->window is still null. UiAddLockMark needs the recorded window and does nothing in
// that case.
HWND WindowOf(const PageDesc* page, const ControlDesc* control) {
  if (control->window) return control->window;
  return page->window ? GetDlgItem(page->window, control->controlId) : nullptr;
}

// A control listed on a tab other than the selected one of the page's first tab control.
bool OnHiddenTab(const PageDesc* page, const ControlDesc* control) {
  for (int i = 0; i < page->controlCount; ++i) {
    const ControlDesc* tab = &page->controls[i];
    if (tab->kind != kUiKindTab) continue;
    const auto* list = reinterpret_cast<const UiTabPageList*>(UiGetKindExtra(tab, kUiKindDataTabs));
    HWND window = WindowOf(page, tab);
    if (!list || !list->tabs || !window) return false;
    // TCM_GETCURSEL answers -1 when no tab is selected. No index equals that, so controls listed
    // on any tab then count as hidden.
    const auto selected = static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0));
    for (int t = 0; t < list->count; ++t) {
      if (t == selected) continue;
      const UiTabRecord& record = list->tabs[t];
      for (int k = 0; record.controls && k < record.count; ++k) {
        if (record.controls[k] == control->controlId) return true;
      }
    }
    return false;
  }
  return false;
}

bool MarksOff(const DriverContext* ctx) {
  const auto os = ItmGetValue(ctx, kItmId_vdmOSKind, nullptr);
  return (os == 1 || os == 2) && ItmGetValue(ctx, kItmId_vdmNoPermission, nullptr) == 1 &&
         ItmGetValue(ctx, kItmId_vdmCallSrc, nullptr) == 1;
}

// The steps build on each other: hide state, grey state, enabling, lock mark, visibility, value.
// The state word is written before the window is touched and before UiShowControlValue runs, so
// both follow this pass's result.
void RefreshControl(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window) {
  WorkBlock* w = ctx->work;
  // While set, this bit stops UiRefreshPage from setting the same list up a second time. It is
  // cleared when the control's turn comes so that a later pass can rebuild the list.
  control->runtimeBits &= ~kUiRuntimeRebuilt;

  int hidden = control->feature
                   ? (MdlGetControlHideState(ctx, control->feature, control->controlId) != 0)
                   : 0;
  if (!hidden && OnHiddenTab(page, control)) hidden = 1;
  if (CapHasBuildFeature(kBuildFeatureMerge) &&
      PgIsFeatureSupported(ctx, kPgFeatureMergeOptions, 0)) {
    // The event goes out before this pass writes its hide and grey bits, so a handler reading
    // control->state still finds the earlier ones.
    UcfPageControlRecord record{page, control};
    UiRaiseUcfEvent(ctx, kUcfEvControlRefreshed, &record);
  }
  if (w->presetsRefreshed && page->dialogId == kPageOptions && control->controlId == kCtlCancel) {
    hidden = 1;
  }
  control->state = static_cast<uint16_t>((control->state & ~kUiStateHideMask) | hidden);

  // A hidden control counts as greyed as well. Its window is therefore disabled too, which lets
  // RepairFocus move the focus away from it.
  const int greyed = hidden ? 1 : (MdlGetControlGrayState(ctx, page, control) != 0);
  control->state = static_cast<uint16_t>((control->state & ~kUiStateGreyMask) |
                                         (greyed << kUiStateGreyShift));

  const bool wants_mark = greyed && (control->markMessageId || (control->runtimeBits & 1));
  // True when the window disagrees with the wanted state: enabled (1) and greyed (1) are equal, so
  // it must be disabled; enabled (1) and not greyed (0) differ, so nothing needs switching.
  if ((IsWindowEnabled(window) != 0) == (greyed != 0)) {
    // The option check list keeps its window enabled while greyed. The test above thus holds again
    // on each pass, and its marks are handled in this branch every time.
    if (!(control->controlId == kUiCtlOptionCheckList && greyed)) {
      EnableWindow(window, !greyed);
      if (control->kind == kUiKindSpin) {
        EnableScrollBar(window, SB_CTL, greyed ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
      }
      if (control->kind == kUiKindIconList || control->kind == kUiKindDrawnList) {
        InvalidateRect(window, nullptr, TRUE);
      }
    }
    if ((control->markMessageId || control->lockMessageId) && !hidden) {
      // The ids stay zero for later passes unless something sets them again, so wants_mark then
      // depends on the runtime bit alone.
      if (MarksOff(ctx)) {
        control->markMessageId = 0;
        control->lockMessageId = 0;
        control->lockItemId = 0;
      } else if (wants_mark || StgIsOptionLocked(ctx, control)) {
        UiAddLockMark(page, control);
      } else {
        UiRemoveLockMark(page, control);
      }
    }
  } else if (StgIsOptionLocked(ctx, control)) {
    UiAddLockMark(page, control);
  } else if (!wants_mark) {
    UiRemoveLockMark(page, control);
  }

  // The style bit tells the window's own setting. IsWindowVisible would also answer no while a
  // parent is hidden, and the control would be shown again needlessly.
  const bool visible = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible == (hidden != 0)) ShowWindow(window, hidden ? SW_HIDE : SW_SHOW);

  // Controls flagged kUiCtlLength get their value even while hidden. A greyed spin gets none.
  if (!hidden || (control->flags & kUiCtlLength)) {
    if (control->kind != kUiKindSpin || !greyed) UiShowControlValue(ctx, page, control);
  }
}

// Step 8: lock marks and picture windows draw from their control: repaint them after it.
void InvalidateAttachedWindows(PageDesc* page) {
  for (HWND child = GetWindow(page->window, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const ControlDesc* owner = UiControlOfAttachedWindow(page, child);
    // A control's own window may carry the record in its user data as well. It is skipped here
    // because RefreshControl has already dealt with it.
    if (owner && owner->window != child) InvalidateRect(child, nullptr, FALSE);
  }
}

// Step 9: a refresh may have disabled the window that had the focus; the next enabled window
// in Z order takes it, so the keyboard never ends up on a dead control.
void RepairFocus(HWND focus) {
  if (!focus) return;
  HWND candidate = focus;
  // The first pass runs from the focus window to the end of its siblings, the second from the
  // first sibling. With A, B, C, D and a disabled C the order is C, D, A, B and on. If the focus
  // window is still enabled, the first test returns without calling SetFocus.
  for (int pass = 0; pass < 2 && candidate; ++pass) {
    for (HWND w = candidate; w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (IsWindowEnabled(w)) {
        if (w != focus) SetFocus(w);
        return;
      }
    }
    candidate = GetWindow(focus, GW_HWNDFIRST);
  }
}

}  // namespace

void UiRefreshPage(DriverContext* ctx, PageDesc* page, int full) {
  if (!ctx || !ctx->work || !page) return;
  WorkBlock* w = ctx->work;
  // Nothing is refreshed between WM_INITDIALOG and the relayout, nor from inside a running
  // refresh, which messages sent by the controls being updated could start. Returning here leaves
  // the change bits alone, so the next refresh still sees them.
  if (w->pageBuilding || w->pageRefreshState) return;
  w->pageRefreshState = 1;
  HWND focus = GetFocus();

  // Must come before MarkEveryItem: once a full refresh has marked all rows, merely showing a page
  // would look like an edit and drop the user's preset.
  LeaveUserPreset(ctx, page);

  const int changed = w->settingsChanged;
  w->settingsChanged = 0;
  const bool values_changed = changed && ValuesChanged(ctx);

  // Tested before the marking below, or each full refresh would pass for a change of orientation.
  if (ItemChanged(ctx, kItmId_dmOrientation)) UiRefreshStampControls(ctx);
  if (full) MarkEveryItem(ctx, 1);

  for (int i = 0; i < page->controlCount; ++i) {
    ControlDesc* control = &page->controls[i];
    HWND window = WindowOf(page, control);
    if (!window) continue;
    if ((full || values_changed) && control->kind == kUiKindIconList &&
        (control->state & kUiStateHideMask) == 0) {
      InvalidateRect(window, nullptr, FALSE);
    }
    // Bits both pending and subscribed to by this control. With 0110 pending and 0010 in the
    // flags, 0010 is served and cleared, and 0100 stays pending for a control that takes it,
    // perhaps on another page.
    const uint32_t requests = w->stateFlags & control->flags & kUiCtlRefreshMask;
    if (requests) {
      UiSetupControl(ctx, page, control);
      w->stateFlags &= ~requests;
    } else if (MdlCheckGrayChange(ctx, page, control) || MdlCheckHideChange(ctx, control)) {
      // The range test relies on the list kinds being numbered without a gap from kUiKindFileList
      // to kUiKindCheckList. A new kind placed between them is rebuilt here too.
      if (control->kind >= kUiKindFileList && control->kind <= kUiKindCheckList &&
          !(control->flags & kUiCtlKeepListOnState) &&
          !(control->runtimeBits & kUiRuntimeRebuilt)) {
        UiSetupControl(ctx, page, control);
      }
    } else if (!full && !IsChanged(ControlItem(ctx, control)) &&
               !DependencyChanged(ctx, page, control) &&
               control->controlId != kCtlAlwaysRefreshed && !GetUpdateRect(window, nullptr, FALSE)) {
      // Skipped only when nothing concerns the control. A window with a pending update region is
      // still refreshed, which includes visible icon lists invalidated above.
      continue;
    }
    RefreshControl(ctx, page, control, window);
  }

  // Cleared only after the loop, since one item may concern several controls. Other pages miss
  // these marks, but they get a full refresh when the sheet activates them.
  UiClearItemChangeBits(ctx);
  if (page->window) InvalidateAttachedWindows(page);
  RepairFocus(focus);
  // Each path after the guard was set has to arrive here. A return added in between would leave it
  // set and block later refreshes.
  w->pageRefreshState = 0;
}

// The user data is compared as a plain number and never followed until it proves to be the exact
// start of a record. With records of 100 bytes, three controls and a first address of 1000, 1100
// is accepted, 1150 fails the remainder test and 1300 lies past the end.
ControlDesc* UiControlOfAttachedWindow(PageDesc* page, HWND child) {
  if (!page || !page->controls || !child) return nullptr;
  const auto data = static_cast<uintptr_t>(GetWindowLongPtrW(child, GWLP_USERDATA));
  const auto first = reinterpret_cast<uintptr_t>(page->controls);
  const uintptr_t end = first + sizeof(ControlDesc) * static_cast<size_t>(
                                    page->controlCount > 0 ? page->controlCount : 0);
  if (data < first || data >= end || (data - first) % sizeof(ControlDesc) != 0) return nullptr;
  return reinterpret_cast<ControlDesc*>(data);
}

HWND UiFindLockMark(PageDesc* page, const ControlDesc* control) {
  if (!page || !page->window || !control) return nullptr;
  for (HWND child = GetWindow(page->window, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    // The control's own window can hold the same record, so the differing dialog id is what tells
    // the mark from it.
    if (UiControlOfAttachedWindow(page, child) == control &&
        GetDlgCtrlID(child) != control->controlId) {
      return child;
    }
  }
  return nullptr;
}

HWND UiAddLockMark(PageDesc* page, ControlDesc* control) {
  if (!page || !page->window || !control || !control->window) return nullptr;
  // An existing mark is handed back, so RefreshControl can ask for one on each pass without
  // stacking windows.
  if (HWND mark = UiFindLockMark(page, control)) return mark;
  RECT rect{};
  GetWindowRect(control->window, &rect);
  MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&rect), 2);
  int x = rect.left - kUiLockMarkSize;
  // A control taller than the mark shares its top edge, a lower one its bottom edge. If the mark
  // were 16 high, a control from 40 to 52 would put it at 36, ending at 52 as well.
  int y = rect.bottom - rect.top > kUiLockMarkSize ? rect.top : rect.bottom - kUiLockMarkSize;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  HWND mark = CreateWindowExW(0, u"STATIC", nullptr, kUiLockMarkStyle, x, y, kUiLockMarkSize,
                              kUiLockMarkSize, page->window,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(kUiLockMarkId)),
                              nullptr, nullptr);
  if (!mark) return nullptr;
  // The record is stored before the window procedure is replaced, so UiPictureWndProc can find its
  // control from the first message on. UiFindLockMark recognises the mark by the same value.
  SetWindowLongPtrW(mark, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  SetWindowLongPtrW(mark, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiPictureWndProc));
  // Puts the mark directly behind its control in Z order without moving, sizing or activating it.
  SetWindowPos(mark, control->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return mark;
}

void UiRemoveLockMark(PageDesc* page, const ControlDesc* control) {
  while (HWND mark = UiFindLockMark(page, control)) {
    // If the window cannot be destroyed, the search would keep finding it and the loop would never
    // end.
    if (!DestroyWindow(mark)) return;
  }
}
