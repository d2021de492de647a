// Install-time defaults taken from the user's locale and the help file, and the printer's
// default keys copied from the shipped defaults ini. Placeholders until they are built: the
// install words and the printer's keys stay as they are.
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"

// Will set the install words from the country class of the user's locale.
void InstApplyCountryDefaults(DriverContext*) {}

void InstApplyInstallDefaults(const WCHAR*, DriverContext*) {}
int InstReadInstallDefaults(const WCHAR*, DriverContext*) { return 0; }
int InstComputeLocaleDefaults(const WCHAR*, DriverContext*) { return 1; }
int InstWriteInstallDefaults(const WCHAR*, DriverContext*) { return 0; }
uint16_t InstGetLocaleCountryClass(DriverContext*) { return 0; }
uint16_t InstCountryClassOf(const WCHAR*) { return 0; }
int InstCopyPrinterDefaultKeys(DriverContext*, int, const WCHAR*) { return 0; }
int InstRefreshPrinterDefaultKeys(DriverContext* ctx) {
  return InstCopyPrinterDefaultKeys(ctx, kInstKeysRefresh, nullptr);
}
