// Entry points of installation, the bidirectional link, transfer and the plug-in bridges that
// the common library calls, holding neutral bodies until each is built in its own file. Never
// touches the printer, its data or any file: a placeholder answers "nothing done".
#include "ui64/setup/common/inst_services.h"

#include "common/base/context.h"

// Will build the system directory and "VRAX.ini" into the field; empty until then.
const WCHAR* InstGetBatchIniPath(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  ctx->work->batchIniPath[0] = 0;
  return ctx->work->batchIniPath;
}

// Will read "DrvInstSet" of the section.
int InstHasDrvInstSet(const WCHAR*, const WCHAR*) { return 0; }

// Will write "DrvInstSet" into the section.
int InstWriteDrvInstSet(const WCHAR*, const WCHAR*, int) { return 0; }

// Will read "DefaultVst" of the language section of the defaults ini.
int InstGetDriverDefaultVst(WCHAR*, DriverContext*) { return 0; }

// Will set the install words from the country class of the user's locale.
void InstApplyCountryDefaults(DriverContext*) {}

// Will rebuild the preset list once per printer when a sheet opens.
void InstRefreshPresetsOnce(DriverContext*, int) {}

// Will run the full bidirectional query without a wait window.
int BidiRefreshQuietly(DriverContext*) { return 0; }

// Will read "BidiFlag" from printer data and write it back unchanged.
int BidiCanWritePrinterData(DriverContext*) { return 0; }

// Will read "BidiFlag" of the printer's section of the information file.
int BidiIsInfoFileFlagOn(DriverContext*) { return 0; }

// Will load the printer's items and "BidiFunc" from the information file.
int BidiLoadInfoFile(DriverContext*) { return 0; }

// Will delete the printer's section from the information file.
int BidiDeleteInfoFileSection(DriverContext*) { return 0; }

// Will ask the print server's management service for the value.
int XferGetServerPrinterData(HANDLE, const WCHAR*, DWORD*, BYTE*, DWORD, DWORD*, DWORD, int) {
  return 0;
}

// Will create the information file or widen its access to Everyone.
void XferSecureBidiInfoFile(DriverContext*) {}

// Will open the job-information plug-in, read the masked items and close it.
int PlgJcReadItemsOnce(DriverContext*, uint32_t) { return 0; }

// Will load the job-information plug-in and open a connection.
int PlgJcOpen(DriverContext*) { return 0; }

// Will close the connection and unload the plug-in.
int PlgJcClose(DriverContext*) { return 0; }

// Will read the masked items from the open connection.
int PlgJcGetItems(DriverContext*, uint32_t) { return 0; }

// Will write the masked items into the open connection.
int PlgJcSetItems(DriverContext*, uint32_t) { return 0; }

// Will read each masked job-information kind from printer data.
void PlgJcReadItemsFromPrinterData(DriverContext*, uint32_t) {}

// Will write the masked kinds into the plug-in once.
int PlgJcWriteItemsOnce(DriverContext*, uint32_t) { return 0; }
