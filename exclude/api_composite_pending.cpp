// Placeholders of routines other files of the interface own, until they are built: no plug-in
// values, no application stamp, no control usable, only the plain absolute-path rule, nothing hidden, no rule
// texts. The tray table is the fixed one the tray items read.
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_support.h"

int32_t ApiJcReadItems(DriverContext*, uint32_t) { return 0; }

int32_t ApiHasAppStamp(DriverContext*) { return 0; }

int32_t ApiIsPageControlUsable(DriverContext*, uint16_t, uint16_t, uint32_t) { return 0; }

int32_t ExcIsAbsolutePath(const WCHAR* path) {
  if (!path) return 0;
  if (path[0] == u'\\' && path[1] == u'\\') return 1;
  const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
  return letter && path[1] == u':' && path[2] == u'\\' ? 1 : 0;
}

int32_t ExcIsFeatureOptionHidden(uint16_t, uint16_t, DriverContext*) { return -1; }

int32_t ExcSaveWdmItems(DriverContext*) { return 1; }

int32_t ApiListRuleValueTexts(DriverContext*, uint16_t, uint32_t, char*, uint32_t* needed) {
  if (needed) *needed = 0;
  return 0;
}

const int32_t ApiTrayCodeTable[kApiTrayPositions] = {
    1, 3, 2, 256, 261, 262, 263, 0, 0, 0, 0, 0, 0, 298, 295, 296,
    287, 288, 289, 290, 0, 0, 0, 0, 0, 11, 0, 4, 4, 286, 0, 0,
};

int32_t ApiCapsSourceValues(DriverContext*, uint32_t, void*) { return 0; }
