// The capability items that answer a list of paper sources, media types, trays, papers,
// watermarks and finishing choices, and the list functions every list item shares.
// Placeholder until the list items are built: every handler answers 0, nothing offered, and
// writes nothing.
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"

int32_t ApiCapsSourceValues(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListSourceNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListMediaTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListMediaTypeNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListOutputTrays(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListOutputTrayNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPaperSizes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPaperNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPaperDimensions(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListOutPaperSizes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListOutPaperNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPrintMethods(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListWatermarkKinds(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsWatermarkIds(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListWatermarkNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListSortTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListStapleTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPunchTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListEmulations(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPrintAreas(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListResolutions(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListMarkPaperTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListMediaTypeNamesWide(DriverContext*, uint32_t, void*) { return 0; }

