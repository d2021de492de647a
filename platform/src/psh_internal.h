// What the page half (psh_page.cpp) and the sheet half (psh_sheet.cpp) of the property sheets
// share: the page object behind an HPROPSHEETPAGE, its dialog template copy and its callbacks.
#pragma once

#ifndef VXP_BUILDING
#error "platform/src headers are private to the platform library"
#endif

#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/prsht.h"

// The page object: the caller's record copied whole (dwSize bytes, zeros up to the full
// record), its title and its dialog template made into a child dialog's.
struct VxpPropSheetPageTag {
  uint32_t magic = 0;
  std::vector<BYTE> record;       // at least sizeof(PROPSHEETPAGEW) bytes, 8-aligned storage
  std::u16string title;           // PSP_USETITLE, else the template's caption
  std::vector<BYTE> dialog;       // the template, restyled as a child (WS_CHILD | DS_CONTROL)
  short cx = 0, cy = 0;           // the template's size in dialog units

  PROPSHEETPAGEW* Record() { return reinterpret_cast<PROPSHEETPAGEW*>(record.data()); }
  DWORD Flags() { return Record()->dwFlags; }
};

namespace vxp {

// The biggest record a caller may give (its own data may follow the fields).
constexpr DWORD kPshMaxRecordBytes = 0x10000;
// The most pages one sheet holds.
constexpr UINT kPshMaxPages = 100;

// A live page made by CreatePropertySheetPageW (false for null, forged or released ones).
bool PshIsPage(HPROPSHEETPAGE page);
// PSPCB_CREATE: false when the page's callback refuses to be created.
bool PshPageMayCreate(HPROPSHEETPAGE page);
// The page's dialog, a hidden child of sheet (WM_INITDIALOG gets the record copy).
HWND PshCreatePageWindow(HPROPSHEETPAGE page, HWND sheet);
// Lets a page go: PSPCB_RELEASE, *pcRefParent down, the object freed.
void PshReleasePage(HPROPSHEETPAGE page);
// A text or a MAKEINTRESOURCEW string id of instance.
std::u16string PshText(HINSTANCE instance, LPCWSTR text);

}  // namespace vxp
