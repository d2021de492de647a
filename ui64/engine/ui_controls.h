// The controls of the property pages: the control-kind table and its dispatch, the lookups and
// drawing services the kinds share (ui_control_kinds.cpp, ui_control_lookup.cpp,
// ui_control_draw.cpp), the common window procedure, hover, auto-repeat, lock marks and hints
// (ui_control_wndproc.cpp, ui_control_hover.cpp, ui_auto_repeat.cpp, ui_lock_mark.cpp,
// ui_hint.cpp) and the handlers of the kinds (ui_kind_*.cpp). User-interface build only.
#pragma once

#include <cstdint>

#include "ui64/engine/common/ui_services.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/types.h"
#include "vxp/user.h"

struct AlertEntry;

// ---- Private window messages and command ids of the page engine ----
constexpr UINT kUiMsgShowAlert = 32769;      // wParam control id, lParam the AlertEntry
constexpr UINT kUiMsgAutoRepeat = 32770;     // wParam: the starting message, 0 ends
constexpr UINT kUiCmdPressOk = 32771;        // posted as WM_COMMAND: press the sheet's OK
constexpr UINT kUiMsgDuplicatePreset = 32772;
constexpr UINT kUiMsgRelayout = 32774;       // lay a page out after it was built
constexpr UINT kUiMsgChangeRefused = 32775;  // offered to the control handlers
constexpr uint16_t kUiCmdCommitNew = 11111;  // commit button: save as a new preset
constexpr uint16_t kUiCmdCommitOverwrite = 22222;

// Timers: the hint timer of the page window and the auto-repeat timer of a button.
constexpr UINT_PTR kUiHintTimerId = 1;
constexpr UINT kUiHintDelayMs = 1000;
constexpr UINT_PTR kUiAutoRepeatTimerId = 2;
constexpr UINT kUiAutoRepeatTickMs = 100;

// Resources the controls use: cursors, the lock mark and the hint colour.
constexpr UINT kUiCursorHand = 8000;
constexpr UINT kUiCursorPressed = 8001;
constexpr UINT kUiBitmapLockMark = 7006;
constexpr COLORREF kUiHintColor = RGB(255, 255, 216);
constexpr int kUiTextBufferChars = 1025;

// Controls the framework and the window procedures know by id.
constexpr uint16_t kUiCtlPresetIconList = 2001;
constexpr uint16_t kUiCtlSourceTrayCombo = 2007;
constexpr uint16_t kUiCtlStampPreview = 2039;
constexpr uint16_t kUiCtlOutputCombo = 2066;
constexpr uint16_t kUiCtlPrinterPicture = 2067;
constexpr uint16_t kUiCtlOptionCheckList = 2164;
constexpr uint16_t kUiCtlExtensionsPicture = 3203;

// More control kinds (the table's rows beyond those the control table uses).
constexpr uint16_t kUiKindOptionIcon = 3;
constexpr uint16_t kUiKindJoinedButton = 24;
constexpr uint16_t kUiKindTrackBar = 85;
constexpr uint16_t kUiKindTab = 104;

// Run-time bits of a control (ControlDesc::runtimeBits).
constexpr uint32_t kUiRuntimeAdminLock = 0x1;
constexpr uint32_t kUiRuntimeRebuilt = 0x2;

// Kind data: a static record whose first u16 is its tag (g_UiKindData_<name> of the control
// table). UiGetKindExtra hands it out only for the tag asked for.
enum UiKindDataTag : uint16_t {
  kUiKindDataPicture = 1,      // picture: words 3..8 are the six adjustment item ids
  kUiKindDataScrollBar = 3,    // scroll bar: steps and track bitmap
  kUiKindDataList = 4,         // list and combo presentation; a read-only edit's summary list
  kUiKindDataRepeatGroup = 5,  // auto-repeat button group
  kUiKindDataTabs = 6,         // tab page list
  kUiKindDataStamp = 8,        // stamp preview: 14 item ids
  kUiKindDataButton = 9,       // joined caption and button painting
};

// ---- The control-kind table ----
using UiKindClickFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                              uint32_t message, WPARAM wparam, LPARAM lparam);
using UiKindSetupFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control);
using UiKindShowFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control);
using UiKindStoreFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                              WPARAM wparam, LPARAM lparam);
using UiKindMessageFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                                uint32_t message, WPARAM wparam, LPARAM lparam);

// One control kind and its handlers (null: none). Static; never copied per context.
struct ControlKindDesc {
  uint64_t kind;               // compared as u16
  UiKindClickFn click;         // a click released over a picture or a related control
  UiKindSetupFn setup;         // after subclassing
  UiKindShowFn show;           // shows the bound setting's value
  UiKindStoreFn store;         // stores the control's state after a WM_COMMAND
  UiKindMessageFn message;     // every other message routed to the control
  WNDPROC windowProc;          // installed by UiSetupControl
};
constexpr int kUiControlKindCount = 34;

// The static table (34 rows, in table order); count set when given.
const ControlKindDesc* UiGetControlKindTable(int* count);
// The row of the kind; null for a kind that is not in the table.
const ControlKindDesc* UiFindControlKind(uint16_t kind);

// ---- Dispatch ----
// Offers WM_INITDIALOG to the control handlers; unless one answers 1, subclasses the control
// once with its kind's window procedure and runs the kind's set-up. Its result, else 0.
int UiSetupControl(DriverContext* ctx, PageDesc* page, ControlDesc* control);
// Offers WM_PAINT to the control handlers; unless one answers 1, the kind's show handler.
int UiShowControlValue(DriverContext* ctx, PageDesc* page, ControlDesc* control);
// The kind's store handler with the WM_COMMAND parameters; 0 without one.
int UiStoreControlValue(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                        LPARAM lparam);
// WM_COMMAND for a control: the control handlers, else the store when the id is the control's.
// Non-zero posts WM_PAINT to the page window.
int UiOnControlCommand(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                       LPARAM lparam);
// The kind's message handler (never WM_LBUTTONDOWN of a kind-84 control); 0 without one.
int UiForwardKindMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam);
// Every other message the page routes to a control: dropped for a right press on the preset
// icon list and for a control whose hide state is 1; else the handlers, then the kind.
int UiOnControlMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);
// Selects the first combo item whose data is value and stores it (CBN_SELCHANGE). The store's
// answer; the item count without a match; 0 without the control.
int UiSelectComboByData(DriverContext* ctx, PageDesc* page, uint16_t control_id, uint32_t value);
// The notification code (high word) of a WM_COMMAND wParam.
uint16_t UiGetNotifyCode(WPARAM wparam);
// 1 when a equals b.
int UiIsSameValue(const void* ignored, uint32_t a, uint32_t b);
// The control's kind data when its tag is tag, else null.
const uint16_t* UiGetKindExtra(const ControlDesc* control, uint16_t tag);

// ---- Lookups ----
// The last control of the page (walking backwards) with a window whose screen rectangle holds
// the point and whose hide state is 0; null for a null page.
ControlDesc* UiFindControlAtPoint(PageDesc* page, int x, int y);
// The owner-drawn item size row of the control id; null when none.
const ItemSizeEntry* UiFindItemGeometry(uint16_t control_id);
// The first zone row of the table that applies and holds the point (relative to the picture;
// a negative x is tested against a zone counted from the right edge); *zone gets its rectangle
// moved by the shifts. Null when none.
const TrayZoneEntry* UiHitTestPictureZone(DriverContext* ctx, RECT* zone, POINT point,
                                          const TrayZoneEntry* table);
// Option picture table: the bitmap id (greyed form while the control is greyed) and the hint
// id of the row of the control's id and key; 0 when none.
uint16_t UiFindKindPicture(const ControlDesc* control, uint16_t key);
uint16_t UiFindKindHint(const ControlDesc* control, uint16_t key);
// Caption table: the caption string id of the control (65535: no text), kept as the current
// caption id; 0 when not listed.
uint16_t UiFindControlCaption(DriverContext* ctx, const ControlDesc* control);
void UiClearControlCaption(DriverContext* ctx);

// One row of the option picture table.
struct UiOptionPicture {
  uint16_t controlId;
  uint16_t key;                // option id; 0 ends the table
  uint16_t bitmapId;
  uint16_t greyedBitmapId;     // 0: none
  uint16_t hintId;             // 0: none
};
// One row of the caption table.
struct UiControlCaption {
  uint16_t controlId;          // 0 ends the table
  uint16_t captionId;          // 65535: no caption text
};
constexpr uint16_t kUiCaptionNone = 0xFFFF;

// ---- Context help and drawing services ----
// WinHelp for the control under a WM_HELP or WM_CONTEXTMENU; nothing for a missing page or
// control, or a control whose hide state is not 0.
void UiShowContextHelp(HWND page_window, HWND control_window, uint32_t message);
// The extent of text, or without text the font's average character width and height.
void UiMeasureText(HDC dc, const WCHAR* text, SIZE* size);
// The paint DC published in the WorkBlock when set, else the window's DC clipped to its client
// area. UiReleaseClipDC releases only a DC of the latter kind.
HDC UiGetClipDC(DriverContext* ctx, HWND window);
void UiReleaseClipDC(DriverContext* ctx, HWND window, HDC dc);
// Fills and outlines the rectangle in one colour.
void UiFillRectangle(HDC dc, const RECT* rect, COLORREF color);
// A bevelled button face with its caption (the current caption id); the caption's width in
// pixels, 0 when none was drawn.
int UiDraw3DButton(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND caption_window,
                   HDC dc, const RECT* rect, int style, int pressed, int focused);
// Click of a picture (kinds 2, 3): the next visible option of the feature, wrapping; never an
// option id 0. 1 when the value was set.
int UiCycleOptionValue(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);

// ---- Window procedures and hints ----
LRESULT UiControlWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The lock marks beside greyed or locked controls.
LRESULT UiPictureWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// 1 when the character may be typed into a numeric edit (digits, backspace, the decimal mark).
int UiIsNumberChar(DriverContext* ctx, uint32_t ch);
// Makes the hint of the control (or, without a control, removes the current one) pending on
// the page window's 1000 ms timer. item_index: a combo item, or -1.
void UiShowHint(DriverContext* ctx, ControlDesc* control, HWND page_window, int x, int y,
                int item_index);
void UiPaintHintWindow(DriverContext* ctx);
// Runs the auto-repeat of a button pressed with start_message until its release (message
// 32770 with wParam 0), its destruction, WM_QUIT or a lost capture. 0.
LRESULT UiRunAutoRepeat(DriverContext* ctx, PageDesc* page, ControlDesc* button,
                        WPARAM start_message);

// ---- Handlers of the kinds (combo: ui_kind_combo.cpp; tree and tab: ui_kind_tree_tab.cpp) ----
int UiFillComboFromOptions(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiSelectComboValue(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiSelectOwnerDrawCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiOnComboSelChange(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                       LPARAM lparam);
int UiDrawComboItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    WPARAM wparam, LPARAM lparam);
int UiSetupTabControl(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiShowTabControls(PageDesc* page, ControlDesc* control, int tab_index);
int UiOnTabSelChange(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                     WPARAM wparam, LPARAM lparam);
int UiFillTreeView(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiTreeNoOp(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
               WPARAM wparam, LPARAM lparam);

// ---- Scroll bars, track bars and spins (ui_kind_bars.cpp) ----
int UiScrollBarSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiScrollBarShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiScrollBarShowDrawn(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiScrollBarOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam);
void UiDrawScrollBar(DriverContext* ctx, PageDesc* page, ControlDesc* control, int mode);
void UiDrawScrollBarPlain(DriverContext* ctx, PageDesc* page, ControlDesc* control);
void UiDrawScrollBarMarked(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiGetScrollArrowWidth();
int UiTrackBarSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiTrackBarShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiTrackBarOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam);
int UiSpinSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiSpinShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiSpinOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    WPARAM wparam, LPARAM lparam);

// ---- Edits and numeric edits (ui_kind_edit.cpp) ----
int UiEditSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiEditShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiEditStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                LPARAM lparam);
int UiNumEditSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiNumEditShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiNumEditStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                   LPARAM lparam);
int UiNumEditOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam);
// The number in text with divisor's decimals (10: one, 100: two), sign before the first digit.
int32_t UiParseDecimal(const WCHAR* text, int32_t divisor, DriverContext* ctx);

// ---- Lists and icon lists (ui_kind_lists.cpp) ----
int UiFileListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiSelectListValue(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiListStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                LPARAM lparam);
int UiDrawListItem(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                   WPARAM wparam, LPARAM lparam);
int UiDrawCheckListItem(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam);
int UiIconListSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiIconListStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM lparam);
int UiIconListOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam);

// ---- Radio buttons and check boxes (ui_kind_choices.cpp) ----
int UiRadioShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiRadioStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                 LPARAM lparam);
int UiRadioApply(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                 WPARAM wparam, LPARAM lparam);
int UiCheckBoxShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiCheckBoxStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM lparam);
int UiCheckBoxToggle(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                     WPARAM wparam, LPARAM lparam);

// ---- Push buttons (ui_kind_buttons.cpp) ----
int UiButtonSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiCaptionSetupJoined(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiButtonCommand(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM lparam);
int UiButtonOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                      uint32_t message, WPARAM wparam, LPARAM lparam);
// Hands every message on to UiControlWndProc after its own painting.
LRESULT UiButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Moves every member of the button's tag-5 group one step, clamped to its range. 1.
int UiMoveControlGroup(DriverContext* ctx, PageDesc* page, ControlDesc* button);

// ---- Pictures and static texts (ui_kind_static.cpp) ----
int UiStaticShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiPictureShow(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int UiInvalidatePicture(DriverContext* ctx, PageDesc* page, ControlDesc* control);
