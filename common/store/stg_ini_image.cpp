// The ini image. Neutral bodies until the reader and writer land; the sanitiser is real.
#include "common/store/stg_ini_image.h"

char* StgLoadIniImage(const WCHAR*) { return nullptr; }
char* StgReadWholeFile(const WCHAR*, uint32_t* size) {
  if (size) *size = 0;
  return nullptr;
}
int StgFreeIniImage(char*) { return 1; }
const char* StgFindIniImageSection(const WCHAR*, const char*) { return nullptr; }
uint16_t StgReadIniImageString(const WCHAR*, const WCHAR*, WCHAR* output, uint32_t output_chars,
                               const char*, uint32_t* cursor) {
  if (cursor) *cursor = 0;
  if (output && output_chars) output[0] = 0;
  return 0;
}
int32_t StgReadIniImageInt(const WCHAR*, int32_t def, const char*, uint32_t*) { return def; }
int StgAppendIniImageSection(uint32_t*, const WCHAR*, char*, uint32_t) { return 0; }
int StgAppendIniImageKey(uint32_t*, const WCHAR*, const WCHAR*, char*, uint32_t) { return 0; }
int StgReplaceIniFileSection(DriverContext*, const WCHAR*, const WCHAR*, const char*, uint32_t) {
  return 0;
}
void StgFailIniWriteAt(int) {}

WCHAR* StgSanitizeSectionName(WCHAR* name) {
  if (!name) return nullptr;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return name;
}

const char* StgMatchSectionHeader(const char*, const char*) { return nullptr; }
const char* StgMatchIniKey(const char*, const char*) { return nullptr; }
uint32_t StgCopyIniValue(char* output, const char*, uint32_t n) {
  if (output && n) output[0] = 0;
  return 0;
}
const char* StgNextIniLine(const char* text) { return text; }
