// Puts another section name into the context's printer-name buffer for one settings-file pass
// and brings back what the buffer held, on every path. Settings-file passes read and write the
// section that buffer names, so custom sizes and the printer default section swap theirs in.
// Each guard keeps its own copy (not a WorkBlock slot), so guards nest.
#pragma once

#include <cstring>

#include "common/base/context.h"

class StgSectionScope {
 public:
  // ok() is false for a null context or work block, an empty name (the printer-name getter
  // would re-read the printer name into an empty buffer) or one that does not fit.
  StgSectionScope(DriverContext* ctx, const WCHAR* section) : ctx_(ctx) {
    if (!ctx || !ctx->work || !section || !section[0]) return;
    size_t len = 0;
    while (section[len] && len < kWorkPathChars) ++len;
    if (len >= kWorkPathChars) return;
    std::memcpy(kept_, ctx->work->printerName, sizeof kept_);
    std::memcpy(ctx->work->printerName, section, (len + 1) * sizeof(WCHAR));
    ok_ = true;
  }
  ~StgSectionScope() {
    if (ok_) std::memcpy(ctx_->work->printerName, kept_, sizeof kept_);
  }
  StgSectionScope(const StgSectionScope&) = delete;
  StgSectionScope& operator=(const StgSectionScope&) = delete;
  bool ok() const { return ok_; }

 private:
  DriverContext* ctx_;
  WCHAR kept_[kWorkPathChars] = {};
  bool ok_ = false;
};
