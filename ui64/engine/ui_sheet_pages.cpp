// The driver's own pages of the two property sheets, handed to the sheet host.
#include "ui64/engine/ui_page_engine.h"

#include "common/base/context.h"
#include "common/model/mdl_eval.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/compstui.h"
#include "vxp/prsht.h"

// Builds a page for each table row that matches the request and isn't hidden, then offers it to
// the host. KeepHost must store the callback and host handle first, or this returns 0.
int UiAddSheetPages(DriverContext* ctx, uint16_t request) {
  if (!ctx || !ctx->work || !ctx->work->sheetCallback || !ctx->work->sheetHost) return 0;
  WorkBlock* work = ctx->work;
  // Cleared before the table checks, so at destroy only a later change to 1 counts as applied.
  work->sheetApplied = 0;
  const PageTable* table = ctx->pageTable;
  if (!table || !table->rows) return 0;
  auto host = reinterpret_cast<PFNCOMPROPSHEET>(work->sheetCallback);
  HMODULE module = UiGetResourceModule(ctx);
  int added = 0;
  for (int64_t i = 0; i < table->count; ++i) {
    const PageDesc& page = table->rows[i];
    // A bit test: for request 2, flags 3 pass and flags 1 are skipped.
    if ((page.flags & request) == 0) continue;
    if (MdlIsItemHidden(ctx, page.uiNumber)) continue;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = module;
    psp.pszTemplate = MAKEINTRESOURCEW(page.dialogId);
    psp.pfnDlgProc = UiPropPageProc;
    // The page holds the bare pointer, so the context must outlive it.
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
    if (!handle) continue;
    if (host(work->sheetHost, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0)) {
      ++added;
    } else {
      DestroyPropertySheetPage(handle);  // the host did not take it: it is still ours
    }
  }
  return added;
}
