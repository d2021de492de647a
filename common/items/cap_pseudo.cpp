// The capability pseudo-item dispatcher, holding a neutral body until the id-to-rule switch is
// built. Never writes a setting: a placeholder answers "does not hold".
#include "common/items/cap_pseudo.h"

// Will switch from the id to its finisher, feed-edge, tray, resolution or size-class rule.
int32_t CapGetPseudoItemValue(DriverContext*, uint16_t) { return 0; }
