// The ini image. For now the section-name sanitiser that every ini access applies; the image
// reader and writer join it with the settings files. Touches only the name it is given.
#include "common/store/stg_ini_image.h"

WCHAR* StgSanitizeSectionName(WCHAR* name) {
  if (!name) return nullptr;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return name;
}
