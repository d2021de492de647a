// The capability items that answer a list: paper sources, media types, trays, papers, watermarks,
// finishing and colour choices, presets and their names. Placeholder until the list items are
// built: every handler answers 0, nothing offered, and writes nothing.
#include "exclude/api_caps.h"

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

int32_t ApiCapsColorModes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListStapleTypesOffered(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPunchTypesOffered(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListFoldingKinds(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListTwoPlaneStamps(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPresetNumbers(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPresetNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListAuthenticationModes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListLoadShare(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListDuplexTypesAllowed(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsDuplexTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListNupTypes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListNupTypesAll(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListColorSettings(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListCornerPositions(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListMediaTypeNamesWide(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsPrintMacros(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListPrintMacroNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsBalanceMacros(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListBalanceMacroNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListUserPrintMacros(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListUserPrintMacroNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsTonerSaveValues(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListIcmMethods(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListIcmIntents(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListIcmIntentNames(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListColorMatchingModes(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsListColorMatchingNames(DriverContext*, uint32_t, void*) { return 0; }
