// The administrator's batch-install configuration: the file VRAX.ini in the system directory,
// its "DrvInstSet" markers and the default settings files it names. Placeholders until the
// configuration is built: nothing is found and nothing is written.
#include "ui64/setup/common/inst_services.h"

#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"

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

int InstGetDriverDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!ctx) return 0;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  // Only a path from a known driver directory ("X:\..."): never a relative ini.
  if (!ini || !((ini[0] >= u'A' && ini[0] <= u'Z') || (ini[0] >= u'a' && ini[0] <= u'z')) ||
      ini[1] != u':')
    return 0;
  const DWORD chars = capacity > 0xFFFF ? 0xFFFF : static_cast<DWORD>(capacity);
  EnvIniGetString(EnvGetLanguageSectionName(ctx), u"DefaultVst", u"", buffer, chars, ini);
  return buffer[0] != 0 ? 1 : 0;
}
