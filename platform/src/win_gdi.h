// The user-mode GDI calls and values the window manager draws and measures with (frames,
// dialog backgrounds, the colours of WM_CTLCOLOR*, the dialog font's base units).
#pragma once

#include "vxp/gdi_user.h"
#include "vxp/user.h"

namespace vxp {
constexpr int kColorWindow = COLOR_WINDOW;
constexpr int kColorWindowText = COLOR_WINDOWTEXT;
constexpr int kColorActiveCaption = COLOR_ACTIVECAPTION;
constexpr int kColorCaptionText = COLOR_CAPTIONTEXT;
constexpr int kColorBtnFace = COLOR_BTNFACE;
constexpr int kColorBtnText = COLOR_BTNTEXT;
constexpr int kColorWindowFrame = COLOR_WINDOWFRAME;
constexpr int kTransparent = TRANSPARENT;
constexpr int kDefaultGuiFont = DEFAULT_GUI_FONT;
// The classic frame: what GetSystemMetrics answers for SM_CYCAPTION, SM_CXDLGFRAME,
// SM_CXFRAME and SM_CXEDGE (the screen's size is UgdiScreenWidth / UgdiScreenHeight).
constexpr int kCaptionHeight = 19;
constexpr int kDlgFrame = 3;
constexpr int kThickFrame = 4;
constexpr int kEdge = 2;
}  // namespace vxp
