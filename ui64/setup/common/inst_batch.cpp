// The administrator's batch-install configuration: the file VRAX.ini in the system directory,
// its "DrvInstSet" markers and the default settings files it names. Placeholders until the
// configuration is built: nothing is found and nothing is written.
#include "ui64/setup/common/inst_services.h"

#include "common/base/context.h"

// Will build the system directory and "VRAX.ini" into the field; empty until then.
const WCHAR* InstGetBatchIniPath(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  ctx->work->batchIniPath[0] = 0;
  return ctx->work->batchIniPath;
}

// Will read "DrvInstSet" of the section.
int InstHasDrvInstSet(const WCHAR*, const WCHAR*) { return 0; }

// Will write "DrvInstSet" into the section.
int InstWriteDrvInstSet(const WCHAR*, const WCHAR*, int) { return 0; }

// Will read "DefaultVst" of the language section of the defaults ini; the buffer is left
// empty until then.
int InstGetDriverDefaultVst(WCHAR* buffer, size_t capacity, DriverContext*) {
  if (buffer && capacity) buffer[0] = 0;
  return 0;
}
