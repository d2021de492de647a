// Tab controls that switch groups of a page's controls, and the tree view that lists every page
// and control of the context with its current value.
#include "ui64/engine/ui_page_refresh.h"

#include <cinttypes>
#include <cstdio>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// The result is null when the control has no kind data tagged as tabs, so test it before use.
const UiTabPageList* TabList(const ControlDesc* control) {
  return reinterpret_cast<const UiTabPageList*>(UiGetKindExtra(control, kUiKindDataTabs));
}

// Shows or hides every control a tab lists; the ids are dialog item ids of the page.
void ShowTab(HWND page_window, const UiTabRecord& tab, int how) {
  if (!tab.controls) return;
  for (int16_t i = 0; i < tab.count; ++i) {
    // An id with no window on the page is skipped, and the rest of the tab is still switched.
    if (HWND window = GetDlgItem(page_window, tab.controls[i])) ShowWindow(window, how);
  }
}

// Appends text to out[at..capacity), always terminated; the new end.
size_t Append(WCHAR* out, size_t capacity, size_t at, const WCHAR* text) {
  // One place is kept for the terminator and longer text is cut: with capacity 4 and at 2, one
  // character goes to out[2], the zero to out[3], and 3 is returned.
  for (; text && *text && at + 1 < capacity; ++text) out[at++] = *text;
  if (at < capacity) out[at] = 0;
  return at;
}

// Appends narrow text converted from the system code page.
size_t AppendNarrow(WCHAR* out, size_t capacity, size_t at, const char* text) {
  // Nothing is written on this path, not even a terminator, so the buffer must already be
  // terminated.
  if (!text || at + 1 >= capacity) return at;
  const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, out + at,
                                          static_cast<int>(capacity - at));
  // Text that does not fit makes the conversion fail, so it is dropped whole, where Append would
  // cut it. The zero hides anything partly written.
  if (written <= 0) {
    out[at] = 0;
    return at;
  }
  // The count includes the terminator.
  return at + static_cast<size_t>(written) - 1;
}

// Returns null if the insertion fails. The tree keeps its own copy of the text, so the caller may
// reuse the buffer for the next item. Every item carries the context, not its page or control.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, WCHAR* text, DriverContext* ctx) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = text;
  insert.item.lParam = reinterpret_cast<LPARAM>(ctx);
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

int UiSetupTabControl(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const UiTabPageList* list = TabList(control);
  HWND tab_window = list ? UiKindWindow(page, control) : nullptr;
  if (!tab_window || !list->tabs) return 0;
  for (int16_t i = 0; i < list->count; ++i) {
    WCHAR caption[kUiKindTextChars];
    UiLoadString(ctx, list->tabs[i].captionId, caption, kUiKindTextChars, 1);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = caption;
    tab.lParam = reinterpret_cast<LPARAM>(ctx);
    // A tab's position equals its index in the list; UiOnTabSelChange relies on this when it
    // passes the selected position on.
    SendMessageW(tab_window, TCM_INSERTITEMW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&tab));
  }
  UiShowTabControls(page, control, 0);
  return 0;
}

// Returns the number of ids listed by the shown tab, 0 if nothing is shown, or the tag itself when
// the kind data is of another kind.
int UiShowTabControls(PageDesc* page, ControlDesc* control, int tab_index) {
  if (!control || !control->kindData) return 0;
  const auto* data = static_cast<const uint16_t*>(control->kindData);
  if (data[0] != kUiKindDataTabs) return data[0];
  const auto* list = reinterpret_cast<const UiTabPageList*>(data);
  if (!list->tabs || list->count <= 0 || !page || !page->window) return 0;
  // Every other tab first, so that a control two tabs share ends up shown.
  for (int16_t i = 0; i < list->count; ++i) {
    if (i != tab_index) ShowTab(page->window, list->tabs[i], SW_HIDE);
  }
  // Checked only after the hiding loop, so an index outside the list, such as -1 for no selection,
  // leaves the controls of all tabs hidden.
  if (tab_index < 0 || tab_index >= list->count) return 0;
  const UiTabRecord& shown = list->tabs[tab_index];
  ShowTab(page->window, shown, SW_SHOW);
  return shown.controls && shown.count > 0 ? shown.count : 0;
}

int UiOnTabSelChange(DriverContext*, PageDesc* page, ControlDesc* control, uint32_t message,
                     WPARAM, LPARAM lparam) {
  if (message != WM_NOTIFY || !lparam) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  if (header->code != TCN_SELCHANGE) return 0;
  // The page offers its notifications to every control: only this tab's own count.
  HWND tab_window = UiKindWindow(page, control);
  if (!tab_window || header->hwndFrom != tab_window) return 0;
  // TCN_SELCHANGE comes after the change, so this reads the new tab.
  const auto selected = static_cast<int>(SendMessageW(tab_window, TCM_GETCURSEL, 0, 0));
  UiShowTabControls(page, control, selected);
  return 0;
}

int UiFillTreeView(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  HWND tree = UiKindWindow(page, control);
  if (!tree || !ctx || !ctx->work) return 0;
  // Emptied before the table is checked, so a repeated call adds no duplicates and a missing table
  // leaves an empty tree.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (!ctx->pageTable || !ctx->pageTable->rows) return 0;
  // Shared scratch space of the context: nothing called while a line is being built may write to
  // it.
  WCHAR* text = ctx->work->scratchText;
  constexpr size_t kChars = kWorkScratchChars;
  for (int64_t p = 0; p < ctx->pageTable->count; ++p) {
    PageDesc* listed = &ctx->pageTable->rows[p];
    // AppendNarrow leaves the buffer alone for a null symbol, so without this the previous item's
    // text would reappear.
    text[0] = 0;
    AppendNarrow(text, kChars, 0, listed->symbol);
    HTREEITEM parent = InsertTreeItem(tree, TVI_ROOT, text, ctx);
    // With a null parent, the controls would be inserted at the root.
    if (!parent) continue;
    for (int i = 0; ControlDesc* shown = UiGetPageControl(listed, i); ++i) {
      const SymbolEntry* symbol =
          ItmFindSymbolByUiNumber(static_cast<uint16_t>(shown->uiNumber));
      size_t at = 0;
      text[0] = 0;
      if (symbol && symbol->name) {
        at = AppendNarrow(text, kChars, at, symbol->name);
        at = Append(text, kChars, at, u"\uFF1A");
        // The longest value, the lowest 64-bit number, takes 20 characters and a terminator.
        char digits[24];
        std::snprintf(digits, sizeof digits, "%" PRId64,
                      static_cast<int64_t>(ItmGetControlShownValue(ctx, shown)));
        AppendNarrow(text, kChars, at, digits);
      } else {
        Append(text, kChars, 0, u"none");
      }
      InsertTreeItem(tree, parent, text, ctx);
    }
  }
  return 0;
}

int UiTreeNoOp(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) { return 0; }
