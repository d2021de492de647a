// The spooler's document events: the install check at the start of a document and of each
// page, and the job strings sent to the renderer at the start of a document.
#include "ui64/engine/ui_entry.h"

// Will answer the events the driver handles; none until then.
int UiDocumentEvent(HANDLE, HDC, int, ULONG, void*, ULONG, void*) {
  return DOCUMENTEVENT_UNSUPPORTED;
}

// Will fill the job-string table and send it.
void UiSendJobStrings(HANDLE, HDC) {}

// Will load a job string from the help module.
int UiLoadJobString(HANDLE, HMODULE*, UINT, WCHAR* text, int capacity) {
  if (text && capacity > 0) text[0] = 0;
  return 0;
}
