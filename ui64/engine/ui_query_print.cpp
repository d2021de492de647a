// The spooler's print-time check of a job: the job's device mode merged into the printer's
// settings and matched against the spooler's forms.
#include "ui64/engine/ui_entry.h"

// Will check the job; every job may print until then.
BOOL UiQueryPrintEx(DEVQUERYPRINT_INFO* info) { return info ? TRUE : FALSE; }

int UiCheckJobForm(DEVQUERYPRINT_INFO*, uint8_t*, DriverContext*) { return 1; }

// Will match the job's paper against the spooler's forms; nothing matches until then.
int UiMatchSpoolerForm(HANDLE, DEVMODEW*, UiMatchedForm*) { return 2; }
int UiMatchFormList(const FORM_INFO_1W*, DWORD, DEVMODEW*, UiMatchedForm*) { return 2; }

FORM_INFO_1W* UiEnumForms(HANDLE, DWORD* count) {
  if (count) *count = 0;
  return nullptr;
}
