// The spooler's print-time check of a job: the job's device mode merged into a context of the
// printer (a job whose merge fails is refused), then matched against the spooler's forms, the
// matched form written back into the job's device mode. No job is refused by its form. Never
// reads or writes a job device mode past its declared public size, nor a form list past what
// the spooler reported.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/items/dm_merge.h"
#include "common/store/env_memory.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/errors.h"

namespace {

// A spooler's form list larger than this is not believed.
constexpr DWORD kFormListLimit = 1u << 20;
// The job fields the match reads and writes end with the form name.
constexpr size_t kJobFieldsEnd = offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName);

size_t NameLength(const WCHAR* name, size_t limit) {
  size_t n = 0;
  while (n < limit && name[n]) ++n;
  return n;
}

// The first form whose name equals the job's exactly (case included). The job's name may fill
// its 32 units without a terminator.
int FindFormByName(const FORM_INFO_1W* forms, DWORD count, const WCHAR* job_name) {
  const size_t length = NameLength(job_name, CCHFORMNAME);
  for (DWORD i = 0; i < count; ++i) {
    const WCHAR* name = forms[i].pName;
    if (!name || NameLength(name, length + 1) != length) continue;
    if (std::memcmp(name, job_name, length * sizeof(WCHAR)) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The first form within the slack of the size (thousandths of a millimetre) in both directions.
int FindFormBySize(const FORM_INFO_1W* forms, DWORD count, int64_t width, int64_t length) {
  for (DWORD i = 0; i < count; ++i) {
    if (std::llabs(forms[i].Size.cx - width) <= kUiFormMatchSlack &&
        std::llabs(forms[i].Size.cy - length) <= kUiFormMatchSlack) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void SetMatched(UiMatchedForm* matched, const FORM_INFO_1W& form) {
  *matched = UiMatchedForm{};
  matched->form = form;
  const WCHAR* name = form.pName ? form.pName : u"";
  const size_t n = NameLength(name, kUiFormNameChars - 1);
  std::memcpy(matched->name, name, n * sizeof(WCHAR));
  matched->form.pName = matched->name;
}

}  // namespace

BOOL UiQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info || info->cbSize < sizeof(DEVQUERYPRINT_INFO)) return FALSE;
  if (!info->pDevMode) return TRUE;
  // A job the install check could not look at prints with its own device mode (the renderer
  // merges it again): nothing is lost by letting it through.
  if (InstResyncAtEntry(info->hPrinter) != 1) return TRUE;
  ContextHolder ctx(EnvCreateContext(info->hPrinter, info->hPrinter, kEnvFlagUi));
  if (!ctx) return FALSE;
  if (!DmMergeDevmode(ctx.get(), info->pDevMode, kDmMergeFlagsPrintQuery)) return FALSE;
  return UiCheckJobForm(info, ctx->settings, ctx.get()) ? TRUE : FALSE;
}

int UiCheckJobForm(DEVQUERYPRINT_INFO* info, uint8_t*, DriverContext*) {
  if (info) {
    UiMatchedForm matched{};
    UiMatchSpoolerForm(info->hPrinter, info->pDevMode, &matched);
  }
  // Whatever the match found, the job prints: no job is refused by its form.
  return 1;
}

int UiMatchSpoolerForm(HANDLE printer, DEVMODEW* job, UiMatchedForm* matched) {
  DWORD count = 0;
  FORM_INFO_1W* forms = UiEnumForms(printer, &count);
  if (!forms) return 2;
  const int result = UiMatchFormList(forms, count, job, matched);
  EnvFreeMemory(forms);
  return result;
}

int UiMatchFormList(const FORM_INFO_1W* forms, DWORD count, DEVMODEW* job,
                    UiMatchedForm* matched) {
  UiMatchedForm own{};
  if (!matched) matched = &own;
  if (!forms || count == 0 || !job || job->dmSize < kJobFieldsEnd) return 2;
  const DWORD fields = job->dmFields;
  int at = -1;
  if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
      job->dmPaperWidth > 0 && job->dmPaperLength > 0) {
    const int64_t width = int64_t{job->dmPaperWidth} * 100;
    const int64_t length = int64_t{job->dmPaperLength} * 100;
    at = FindFormBySize(forms, count, width, length);
    if (at < 0) {
      // A size of its own: the record says so, the job is left as it is.
      *matched = UiMatchedForm{};
      matched->form.Size = SIZEL{static_cast<LONG>(width), static_cast<LONG>(length)};
      matched->form.ImageableArea = RECTL{0, 0, static_cast<LONG>(width), static_cast<LONG>(length)};
      matched->form.pName = matched->name;
      return 1;
    }
  } else if (fields & DM_PAPERSIZE) {
    // The paper number is taken as a position in the spooler's list.
    if (job->dmPaperSize <= 0 || static_cast<DWORD>(job->dmPaperSize) > count) return 2;
    at = job->dmPaperSize - 1;
  } else if (fields & DM_FORMNAME) {
    at = FindFormByName(forms, count, job->dmFormName);
    if (at < 0) return 2;
  } else {
    return 2;
  }
  const FORM_INFO_1W& form = forms[at];
  SetMatched(matched, form);
  job->dmPaperWidth = static_cast<short>(form.Size.cx / 100);
  job->dmPaperLength = static_cast<short>(form.Size.cy / 100);
  job->dmPaperSize = static_cast<short>(at + 1);
  DmCopyFormName(job->dmFormName, form.pName ? form.pName : u"");
  // Only the name's bit is added, though the size fields were written too.
  job->dmFields |= DM_FORMNAME;
  return 0;
}

FORM_INFO_1W* UiEnumForms(HANDLE printer, DWORD* count) {
  if (!count) return nullptr;
  *count = 0;
  DWORD needed = 0, returned = 0;
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0 || needed > kFormListLimit) {
    return nullptr;
  }
  auto* forms = static_cast<FORM_INFO_1W*>(EnvAllocZeroed(static_cast<int32_t>(needed)));
  if (!forms) return nullptr;
  DWORD again = 0;
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &again, &returned) ||
      returned == 0 || returned > needed / sizeof(FORM_INFO_1W)) {
    EnvFreeMemory(forms);
    return nullptr;
  }
  *count = returned;
  return forms;
}
