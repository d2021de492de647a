// The lookups of pages and controls by their run-time window. Walks the context's copy of the
// page table only; never hands out a row of another context.
#include "common/base/context.h"
#include "ui64/engine/ui_engine.h"

namespace {

ControlDesc* FindWindowOnPage(PageDesc* page, HWND window) {
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (control->window == window) return control;
  }
  return nullptr;
}

}  // namespace

// A null window never matches: pages and controls without a window hold null.
PageDesc* UiFindPageByHwnd(DriverContext* ctx, HWND window) {
  if (!ctx || !window || !ctx->pageTable || !ctx->pageTable->rows) return nullptr;
  for (int64_t i = 0; i < ctx->pageTable->count; ++i) {
    if (ctx->pageTable->rows[i].window == window) return &ctx->pageTable->rows[i];
  }
  return nullptr;
}

// A null page searches every page of the context in table order.
ControlDesc* UiFindControlByHwnd(DriverContext* ctx, PageDesc* page, HWND window) {
  if (!window) return nullptr;
  if (page) return FindWindowOnPage(page, window);
  if (!ctx || !ctx->pageTable || !ctx->pageTable->rows) return nullptr;
  for (int64_t i = 0; i < ctx->pageTable->count; ++i) {
    if (ControlDesc* control = FindWindowOnPage(&ctx->pageTable->rows[i], window)) {
      return control;
    }
  }
  return nullptr;
}
