// The test a model description passes before it is installed as a printer's data file: it
// must compile to a model the driver can use. Kept apart from the installer because it links
// the interface build of the common library, which a test program that links its own build
// must not pull in.
#pragma once

#include <string>

#include "tools/install/vrax_install.h"

namespace vrax_install {

// ERROR_SUCCESS when the model description compiles to a model the driver can use: a
// FileVersion, at least one feature, a paper-size feature with its sizes, and an image that
// builds. Else ERROR_INVALID_DATA (ERROR_FILE_NOT_FOUND when it cannot be read) with the
// reason in `why`. Needs a machine chosen (the text conversions read its code page).
DWORD CheckModelDescription(const DriverFile& model, std::string& why);

}  // namespace vrax_install
