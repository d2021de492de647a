// The install check: before a UI entry point builds its context, the user's copy of the
// settings ini (and a connection's client-folder copy) is compared with the machine's and
// made, refreshed or rebuilt; the install stamp records which driver set a copy up and when.
// Placeholders until the check is built: every copy counts as current and nothing is written.
#include "ui64/setup/common/inst_events.h"

int InstResyncAtEntry(HANDLE printer) { return InstResyncSettingsCopies(printer, 1, nullptr); }
int InstResyncSettingsCopies(HANDLE, int, PRINTER_INFO_2W*) { return 1; }

int InstQueryUserCopyState(HANDLE printer, uint16_t* state) {
  return InstGetUserCopyStateForHandle(printer, state);
}
int InstGetUserCopyStateForHandle(HANDLE printer, uint16_t* state) {
  return InstGetUserCopyState(printer, state, nullptr);
}
int InstGetUserCopyState(HANDLE printer, uint16_t* state, PRINTER_INFO_2W* info) {
  return InstCheckUserCopyState(printer, state, info);
}
int InstCheckUserCopyState(HANDLE, uint16_t* state, PRINTER_INFO_2W*) {
  if (!state) return 0;
  *state = kInstCopyCurrent;
  return 1;
}

int InstCreateUserSettingsCopy(HANDLE) { return 0; }
int InstUpdateUserSettingsCopy(HANDLE, uint16_t) { return 0; }
int InstResyncClientFolderCopy(HANDLE, PRINTER_INFO_2W*) { return 0; }
int InstResyncClientDataFolder(HANDLE, const WCHAR*, const WCHAR*) { return 0; }
int InstWriteInstallStamp(HANDLE, uint16_t, int16_t) { return 1; }
int InstWriteUserDefaultPaths(HANDLE) { return 0; }
bool LockDefaultsWanted(DriverContext*) { return false; }
