// The printer-name buffer swap around one settings-file pass.
#include "common/store/stg_section_scope.h"

#include "common/store/env_paths.h"
#include "vxp/text.h"

StgSectionScope::StgSectionScope(DriverContext* ctx, const WCHAR* section)
    : ctx_(ctx), kept_{}, ok_(false) {
  if (!ctx || !ctx->work || !section || section[0] == 0) return;
  if (VxpWcsNLen(section, kWorkPathChars) >= static_cast<size_t>(kWorkPathChars)) return;
  // The real name first: the getter fills an empty buffer, and an empty buffer must never be
  // what is brought back.
  const WCHAR* name = EnvGetPrinterName(ctx);
  if (!name || !VxpWcsCopy(kept_, kWorkPathChars, name)) return;
  VxpWcsCopy(ctx->work->printerName, kWorkPathChars, section);
  ok_ = true;
}

StgSectionScope::~StgSectionScope() {
  if (ok_) VxpWcsCopy(ctx_->work->printerName, kWorkPathChars, kept_);
}
