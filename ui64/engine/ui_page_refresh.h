// What the page refresh shares with its tests and with the code that fills the kind data it
// reads: the layouts of the tab page list (tag 6), the picture (tag 1) and stamp preview
// (tag 8) records, and the lock marks placed beside greyed or locked controls.
// User-interface build only.
#pragma once

#include <cstdint>

#include "ui64/engine/ui_controls.h"

// Tag 6, tab page list: the controls each tab shows (dialog item ids on the page).
struct UiTabRecord {
  uint16_t captionId;
  int16_t count;
  const uint16_t* controls;
};
struct UiTabPageList {
  uint16_t tag;                // kUiKindDataTabs
  int16_t count;
  const UiTabRecord* tabs;
};

// Tag 1, picture: u16 words 3-8 are the item ids of brightness, contrast, saturation, red,
// green and blue. Tag 8, stamp preview: u16 words 1-14 are item ids (word 2 the font name).
constexpr int kUiPictureAdjustFirstWord = 3;
constexpr int kUiPictureAdjustItems = 6;
constexpr int kUiPictureDataWords = kUiPictureAdjustFirstWord + kUiPictureAdjustItems;
constexpr int kUiStampPreviewItems = 14;
constexpr int kUiStampDataWords = 1 + kUiStampPreviewItems;

// A lock mark: a 20 x 20 bitmap static left of its control, with the control in its user data
// and an id other than the control's.
constexpr int kUiLockMarkSize = 20;
constexpr DWORD kUiLockMarkStyle = 0x5081000E;  // child, visible, border, tab stop, bitmap
constexpr uint16_t kUiLockMarkId = 0xFFFF;
// The mark of the control on the page; null when it has none.
HWND UiFindLockMark(PageDesc* page, const ControlDesc* control);
// Places a mark beside the control unless it has one already; the mark (null when the
// control or page has no window).
HWND UiAddLockMark(PageDesc* page, ControlDesc* control);
// Destroys every mark of the control.
void UiRemoveLockMark(PageDesc* page, const ControlDesc* control);
// The control of the page whose pointer the child window carries as user data; null when the
// user data is not one of the page's controls.
ControlDesc* UiControlOfAttachedWindow(PageDesc* page, HWND child);
