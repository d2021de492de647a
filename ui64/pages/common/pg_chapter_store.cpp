// The chapter store: the chapter, cover and slip-sheet array of a context and its keys in an
// ini file. The keys of one chapter are read here; loading and saving the whole array are
// placeholders until the store is built.
#include "ui64/pages/common/pg_services.h"

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "vxp/text.h"

// Will fill the chapter array from the ini file and return wdmChapterNum.
int PgLoadChapters(DriverContext*, const WCHAR*) { return 0; }

// Will write the chapter array into the ini file.
void PgSaveChapters(DriverContext*, const WCHAR*) {}

// Until the store is built the array is whatever the context holds (tests hand one in).
const ChapterEntry* PgGetChapterEntry(DriverContext* ctx, int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->chapters == nullptr || index < 0) {
    return nullptr;
  }
  int64_t count = static_cast<int64_t>(ItmGetValue(ctx, kItmId_wdmChapterNum, nullptr));
  if (index >= count) return nullptr;
  return &ctx->work->chapters[index];
}

WCHAR* PgFormatChapterKey(WCHAR* buffer, size_t capacity, int32_t index, int32_t field) {
  if (!buffer || capacity == 0) return buffer;
  buffer[0] = 0;
  const WCHAR* name = nullptr;
  switch (field) {
    case kPgChapterFieldPage:
      name = u"wdmChapterPage";
      break;
    case kPgChapterFieldTray:
      name = u"wdmChapterTray";
      break;
    case kPgChapterFieldKind:
      name = u"wdmChapterKind";
      break;
    case kPgChapterFieldRange:
      name = u"wdmChapterPageRange";
      break;
    default:
      name = u"wdmChapterPrint";
      break;
  }
  if (VxpFormatW(buffer, capacity, u"%s%d", name, index + 1) < 0) buffer[0] = 0;
  return buffer;
}

namespace {

constexpr size_t kKeyChars = 40;

const WCHAR* IniOf(DriverContext* ctx, const WCHAR* ini_path) {
  return ini_path ? ini_path : EnvGetSettingsIniPath(ctx);
}

}  // namespace

int32_t PgReadChapterInt(DriverContext* ctx, int32_t index, int32_t field, const WCHAR* ini_path) {
  const WCHAR* ini = IniOf(ctx, ini_path);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (!ini || !ini[0] || !section) return 0;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, field);
  if (!key[0]) return 0;
  return static_cast<int32_t>(EnvIniGetInt(section, key, 0, ini));
}

void PgReadChapterText(DriverContext* ctx, int32_t index, const WCHAR* ini_path, WCHAR* buffer,
                       size_t capacity) {
  if (!buffer || capacity == 0) return;
  buffer[0] = 0;
  const WCHAR* ini = IniOf(ctx, ini_path);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (!ini || !ini[0] || !section) return;
  WCHAR key[kKeyChars];
  PgFormatChapterKey(key, kKeyChars, index, kPgChapterFieldRange);
  // A range text is never longer than its 16-character field, whatever the file holds.
  const size_t size = capacity < kPgChapterRangeChars ? capacity : kPgChapterRangeChars;
  EnvIniGetString(section, key, u"", buffer, static_cast<DWORD>(size), ini);
}
