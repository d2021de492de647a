// The printer's default device mode as the driver makes it, stored with the printer when the
// UI library did not store one at install time. Links the interface build of the common
// library, like the model check beside it.
#pragma once

#include <string>

#include "vxp/types.h"

namespace vrax_install {

// Builds a context of the interface build for the installed printer, merges no device mode
// into it with the flags of the spooler's conversion work and stores the resulting device
// mode (public and private part) as the printer's default. ERROR_SUCCESS, or an error code
// with what failed in `why`. Needs the machine chosen.
DWORD StoreDefaultDevmode(const std::u16string& printer, std::string& why);

}  // namespace vrax_install
