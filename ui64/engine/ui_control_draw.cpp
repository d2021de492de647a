// Context help and the drawing services the control kinds share: text measuring, the clipped
// drawing DC, filled rectangles, the bevelled button and the click that cycles a picture's
// option. Every GDI object made here is deselected and deleted before returning.
#include <new>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/store/env_paths.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "vxp/text.h"

namespace {

constexpr int kCaptionChars = 256;
constexpr COLORREF kEmbossColor = RGB(255, 255, 255);

// One bevel ring: the top-left line in one colour, the bottom-right line in the other.
void DrawRing(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  HPEN pen = CreatePen(PS_SOLID, 1, top_left);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, r.left, r.bottom - 2, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 2, r.top);
  SelectObject(dc, old);
  DeleteObject(pen);
  pen = CreatePen(PS_SOLID, 1, bottom_right);
  old = SelectObject(dc, pen);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Buttons whose caption is a lone "<" or ">" (colour balance steps) show an arrow head.
void DrawArrow(HDC dc, RECT text_rect, bool left, bool focused, COLORREF outline) {
  text_rect.right -= 1;
  if (focused) text_rect.left -= 1;
  const int side = text_rect.right - text_rect.left;
  const int middle = (text_rect.top + text_rect.bottom) / 2;
  const int top = middle - side / 2;
  const int bottom = top + side;
  const int x = text_rect.left;
  POINT points[3];
  if (left) {
    points[0] = POINT{x, (top + bottom) / 2};
    points[1] = POINT{x + side, bottom};
    points[2] = POINT{x + side, top};
  } else {
    points[0] = POINT{x, top};
    points[1] = POINT{x, bottom};
    points[2] = POINT{x + side, (top + bottom) / 2};
  }
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
  HPEN pen = CreatePen(PS_SOLID, 1, outline);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  Polygon(dc, points, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

bool IsText(const WCHAR* text, WCHAR ch) { return text[0] == ch && text[1] == 0; }

// The first option of a list feature; null for other types.
const void* FirstOption(const FeatureNode* node) {
  return reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
}

}  // namespace

// Help ids travel as pairs {control id, help id} ended by {0, 0}. A group frame has no focus
// of its own, so its context menu belongs to the page.
void UiShowContextHelp(HWND page_window, HWND control_window, uint32_t message) {
  if (!page_window || !control_window) return;
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page_window, DWLP_USER));
  if (!ctx) return;
  PageDesc* page = UiFindPageByHwnd(ctx, page_window);
  if (!page) return;
  ControlDesc* control = UiFindControlByHwnd(ctx, page, control_window);
  if (!control || (control->state & kUiStateHideMask) != 0) return;
  DWORD ids[4] = {control->controlId, control->helpId, 0, 0};
  const WCHAR* help_file = EnvGetHelpFilePath(ctx);
  const auto data = reinterpret_cast<ULONG_PTR>(ids);
  if (message == WM_HELP) {
    WinHelpW(control_window, help_file, HELP_WM_HELP, data);
  } else {
    HWND owner = control->kind == kUiKindGroup ? page_window : control_window;
    WinHelpW(owner, help_file, HELP_CONTEXTMENU, data);
  }
}

void UiMeasureText(HDC dc, const WCHAR* text, SIZE* size) {
  if (!size) return;
  *size = SIZE{};
  if (!dc) return;
  if (text) {
    GetTextExtentPoint32W(dc, text, lstrlenW(text), size);
    return;
  }
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) *size = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
}

// A picture being painted draws into the DC its window procedure published.
HDC UiGetClipDC(DriverContext* ctx, HWND window) {
  if (ctx && ctx->work && ctx->work->picturePaintDc) {
    return static_cast<HDC>(ctx->work->picturePaintDc);
  }
  if (!window) return nullptr;
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  RECT client{};
  GetClientRect(window, &client);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  return dc;
}

void UiReleaseClipDC(DriverContext* ctx, HWND window, HDC dc) {
  if (!dc) return;
  if (ctx && ctx->work && ctx->work->picturePaintDc == dc) return;
  ReleaseDC(window, dc);
}

void UiFillRectangle(HDC dc, const RECT* rect, COLORREF color) {
  if (!dc || !rect) return;
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// The caption comes from the current caption id that UiFindControlCaption left in the
// WorkBlock: 0 (not listed) shows "...", 65535 nothing.
int UiDraw3DButton(DriverContext* ctx, PageDesc*, ControlDesc*, HWND caption_window, HDC dc,
                   const RECT* rect, int style, int pressed, int focused) {
  if (!dc || !rect) return 0;
  const COLORREF text_color = GetTextColor(dc);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old_brush = SelectObject(dc, face);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, old_brush);
  DeleteObject(face);

  RECT r = *rect;
  if (focused) InflateRect(&r, -1, -1);
  if (style == 2) {
    const int outer_tl = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
    const int inner_tl = pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE;
    const int outer_br = pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW;
    const int inner_br = pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
    DrawRing(dc, r, GetSysColor(outer_tl), GetSysColor(outer_br));
    InflateRect(&r, -1, -1);
    DrawRing(dc, r, GetSysColor(inner_tl), GetSysColor(inner_br));
  }

  int width = 0;
  if (caption_window) {
    WCHAR* text = new (std::nothrow) WCHAR[kCaptionChars];
    if (text) {
      const uint16_t caption = ctx && ctx->work ? ctx->work->controlCaptionId : 0;
      text[0] = 0;
      if (caption == 0) {
        lstrcpynW(text, u"...", kCaptionChars);
      } else if (caption != kUiCaptionNone) {
        UiLoadString(ctx, caption, text, kCaptionChars, 1);
      }
      HFONT font = reinterpret_cast<HFONT>(SendMessageW(caption_window, WM_GETFONT, 0, 0));
      HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
      SIZE extent{};
      UiMeasureText(dc, text, &extent);
      width = extent.cx;
      const int old_mode = SetBkMode(dc, TRANSPARENT);
      RECT text_rect = r;
      const int inset = ((text_rect.bottom - text_rect.top) - extent.cy) / 2;
      text_rect.top += inset;
      text_rect.bottom -= inset;
      if (IsText(text, u'<') || IsText(text, u'>')) {
        DrawArrow(dc, text_rect, text[0] == u'<', focused != 0, text_color);
      } else if (!IsWindowEnabled(caption_window)) {
        // Embossed: a white copy one pixel down and right, the grey text on top.
        const COLORREF previous = SetTextColor(dc, kEmbossColor);
        RECT shadow = text_rect;
        OffsetRect(&shadow, 1, 1);
        DrawTextW(dc, text, -1, &shadow, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text, -1, &text_rect, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
        SetTextColor(dc, previous);
      } else {
        DrawTextW(dc, text, -1, &text_rect, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
      }
      SetBkMode(dc, old_mode);
      if (old_font) SelectObject(dc, old_font);
      delete[] text;
    }
  }
  if (focused) {
    InflateRect(&r, -2, -2);
    DrawFocusRect(dc, &r);
  }
  return width;
}

// A click on a printer or option picture steps the bound setting to the next option the
// model shows, wrapping at the end; a lone visible option selects itself again.
int UiCycleOptionValue(DriverContext* ctx, PageDesc*, ControlDesc* control, uint32_t, WPARAM,
                       LPARAM) {
  if (!control || !control->feature) return 0;
  const FeatureNode* node = control->feature;
  const auto current = static_cast<uint16_t>(ItmGetControlShownValue(ctx, control));
  const void* first = FirstOption(node);
  const void* found = nullptr;
  int count = 0;
  for (const void* option = first; option; option = MdlGetNextOption(node, option)) {
    if (!found && static_cast<uint16_t>(MdlGetOptionId(node, option, nullptr)) == current) {
      found = option;
    }
    ++count;
  }
  if (!found) return 0;
  // At most one full turn: the options after the current one, then from the first back to it.
  const void* option = found;
  for (int step = 0; step < count; ++step) {
    option = MdlGetNextOption(node, option);
    if (!option) option = first;
    const uint32_t id = MdlGetOptionId(node, option, nullptr);
    if (id == 0 || MdlIsOptionHidden(node, id, ctx)) continue;
    ItmSetControlShownValue(ctx, control, id);
    return 1;
  }
  return 0;
}
