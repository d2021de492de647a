// The miscellaneous pages module: what the settings readers need to know of its text items.
#include "ui64/pages/common/pg_services.h"

#include "common/items/itm_ids.h"

// Copy-protect text and authentication user name: a stored empty text must clear them, so the
// device-settings reader reads them with a missing-key marker.
int PgIsBlankableTextItem(uint16_t item_id) {
  return item_id == kItmId_vdmCopyProtectChar || item_id == kItmId_wdmAuthenticationUserName;
}
