// Install-time defaults taken from the user's locale. Placeholder until installation is
// built: the install words stay as they are.
#include "ui64/setup/common/inst_services.h"

// Will set the install words from the country class of the user's locale.
void InstApplyCountryDefaults(DriverContext*) {}
