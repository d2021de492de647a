// The capability items that answer a list of colour, quality, duplex, N-up, preset and
// authentication choices. Placeholder until these list items are built: every handler answers 0,
// nothing offered, and writes nothing.
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"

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
