// The stamps module's pages (pg_stamps_page.cpp: the stamp list and its buttons on the layout
// page, the stamp sub-dialogs, the TrueType font combos of the text stamp, the header and
// footer and the copy-protect pattern, the margin page's layout) and the font substitution
// pages (pg_font_subst_page.cpp: the substitution list and the device-font list). User-interface
// build only; the hooks every build carries are in common/pg_module_hooks.h.
#pragma once

#include <cstdint>

#include "vxp/gdi_user.h"
#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// ---- Stamps ----

// Pages.
constexpr uint16_t kPgPageLayout = 1003;
constexpr uint16_t kPgPageStampText = 1022;
constexpr uint16_t kPgPageStampImage = 1023;
constexpr uint16_t kPgPageStampOverlay = 1037;
constexpr uint16_t kPgPageMargin = 1024;
constexpr uint16_t kPgPageCopyProtect = 4017;
// Controls of the layout page.
constexpr uint16_t kPgCtlStampOn = 2088;
constexpr uint16_t kPgCtlStampList = 2089;
constexpr uint16_t kPgCtlStampEdit = 2090;
constexpr uint16_t kPgCtlStampNewText = 2091;
constexpr uint16_t kPgCtlStampNewImage = 2092;
constexpr uint16_t kPgCtlStampNewOverlay = 2407;
constexpr uint16_t kPgCtlStampDelete = 2406;
constexpr uint16_t kPgCtlLayoutDefault = 2093;
// Font combos and their default buttons.
constexpr uint16_t kPgCtlStampFont = 2314;
constexpr uint16_t kPgCtlStampTextDefault = 2330;
constexpr uint16_t kPgCtlHeaderFont = 2647;
constexpr uint16_t kPgCtlMarginDefault = 2357;
constexpr uint16_t kPgCtlCopyProtectFont = 2948;
constexpr uint16_t kPgCtlCopyProtectDefault = 2973;
// Stamp list limits: entries 0-4 are the fixed ones, the list holds 32.
constexpr int32_t kPgStampFixedEntries = 5;
constexpr int32_t kPgStampMaxEntries = 32;
// State-word requests a stamp sub-dialog consumes as it starts (low 16 bits: the control whose
// change actions reset the stamp / the string id of the edit title).
constexpr uint32_t kPgStampNewRequest = 0x20000000;
constexpr uint32_t kPgStampEditRequest = 0x02000000;
// Messages.
constexpr uint16_t kPgStrStampFixed = 10041;
constexpr uint16_t kPgStrStampDelete = 10029;
// The sub-dialog mode of a modal dialog.
constexpr int kPgSubDialogModal = 4;

// The stamps module's control handler and event hook (events 3 and 7); they enter the module
// table as the library loads.
int PgStampControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgStampEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
// The layout page and the stamp sub-dialogs (1003, 1022, 1023, 1037): the stamp list and its
// buttons, the text stamp's font and the sub-dialog start (page-level WM_INITDIALOG, never
// handled). 1 when handled.
int PgStampListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);
// The margin page's controls (1024): header and footer font, its default button, the margin
// edits. 1 when handled.
int PgStampPageHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);
// The copy-protect page's font combo and default button (4017). 1 when handled.
int PgCopyProtectFontHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam);
// Lays the margin page out without its edge, crop-mark and creep controls (page-level
// WM_INITDIALOG of 1024); nothing when build feature 6 is set or the anchor 3199 is missing.
void PgLayoutMarginPage(DriverContext* ctx, PageDesc* page);

// Fills an emptied font combo with the machine's TrueType faces (item data: the position) and
// selects the face of the text item (PgSelectFontFace).
void PgFillFontCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo, uint32_t item_id);
// The combo's face for the text item: the stored face when listed (nothing stored), else the
// default face, else the first one, whose name is then stored. The position chosen becomes the
// combo's shown value; -1 when the combo has no window or no entry (nothing changes).
int32_t PgSelectFontFace(DriverContext* ctx, PageDesc* page, ControlDesc* combo,
                         uint32_t item_id);
// The selected face becomes the combo's shown value and the text item's text.
void PgOnFontComboChange(DriverContext* ctx, PageDesc* page, ControlDesc* combo,
                         uint32_t item_id);
// A font default button: its own command, then the default face (the item's own face while the
// default-data lock holds on pages 1024 and 4017) selected in the combo and stored. 0 when the
// combo is not on the page (nothing done), else 1.
int PgChooseFontItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                     LPARAM lparam, uint32_t item_id, uint16_t combo_id);
// Converts both corners of a screen rectangle to the window's client coordinates in place; 1,
// 0 for a null rectangle.
int PgScreenToClientRect(HWND window, RECT* rect);

// ---- Font substitution ----

constexpr uint16_t kPgPageFontSubst = 1009;
constexpr uint16_t kPgPageUserFontSubst = 4004;
constexpr uint16_t kPgCtlSubstList = 2385;
constexpr uint16_t kPgCtlDeviceFontList = 2384;
constexpr uint16_t kPgCtlSubstFace = 2383;
constexpr uint16_t kPgCtlUserSubstFace = 2291;
constexpr uint16_t kPgCtlSubstDefault = 2386;
// A substitution line: the face padded to 31 characters, " > ", the device font from 34.
constexpr int kPgSubstFaceChars = 31;
constexpr int kPgSubstFaceCut = 32;
constexpr int kPgSubstDeviceAt = 34;
constexpr int kPgSubstLineChars = 66;

// What PgFontEnumProc is handed: the control being filled (list 2385 gets substitution lines,
// any other a combo of faces), its window and the line buffer (capacity characters).
struct PgFontEnumRecord {
  DriverContext* ctx;
  ControlDesc* control;
  HWND window;
  WCHAR* line;
  int32_t capacity;
};

// The EnumFontFamiliesW callback: adds each TrueType face that does not begin with '@'. 1.
int PgFontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type,
                   LPARAM data);
// The substitution line of a face and device font into line (capacity characters, at least
// kPgSubstLineChars); the characters written, 0 when it does not fit.
int PgFormatSubstLine(const WCHAR* face, const WCHAR* device, WCHAR* line, int32_t capacity);
// The module's control handler (pages 1009 and 4004) and the handler of those pages' controls.
int PgFontSubstControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                              uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgFontSubstHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);
// Installs the lines of list 2385 as the substitution list (pairs to font 0 left out); 1 when
// installed, 0 when the list could not be read or stored (the settings then unchanged).
int PgStoreFontSubstitutions(DriverContext* ctx, HWND list);
