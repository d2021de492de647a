// Owner-drawn tray labels: a tray's name, its paper size, an orientation mark and its media in
// one static control, and the table of the labels the miscellaneous pages paint by id. Reads
// settings only; every text is loaded into a buffer of fixed capacity.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_tray_labels.h"
#include "ui64/pages/pg_pictures.h"

namespace {

constexpr uint16_t kPageTrayNames = 1010;   // its labels carry their own text
constexpr uint16_t kCtlPaperChoice = 2168;
constexpr UINT kStrNameSeparator = 854;
constexpr uint32_t kPictureOrientA = 6193;
constexpr uint32_t kPictureOrientB = 6194;
constexpr int kTextChars = kUiTextBufferChars;

// The rows end with a zero control id, which every walk over the table uses as its stop. Several
// controls may share a tray index, but lookups take the first row with a given control id, so a
// second row for the same id would never be reached.
constexpr UiTrayLabel kTrayLabels[kUiTrayLabelCount + 1] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},
    {2461, 28}, {2462, 0},  {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},
    {2520, 2},  {2521, 28}, {2538, 3},  {2539, 25}, {2540, 27}, {2541, 3},  {2542, 25},
    {2543, 27}, {2544, 3},  {2545, 25}, {2546, 27}, {2547, 3},  {2548, 25}, {2549, 27},
    {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25}, {2770, 4},  {2768, 4},  {2717, 4},
    {2809, 29}, {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},  {2783, 2},  {2786, 3},
    {2787, 25}, {2784, 25}, {2788, 27}, {2785, 28}, {2720, 4},  {2812, 29}, {2754, 0},
    {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25}, {2766, 27}, {2763, 28},
    {2719, 4},  {2811, 29}, {0, 0},
};

// The string of a tray's paper or media setting, into text of capacity characters: the stored
// number is mapped by the tray's own item to the string id the lists show (the options page's
// paper and media lists are bound to no map of their own: through them, a stored media number
// was taken for a string id and the label read "Collate:").
void ListText(DriverContext* ctx, uint32_t item_id, WCHAR* text, int capacity) {
  const auto shown = ItmMapToShownValue(ctx, ItmFindById(ctx, item_id),
                                        ItmGetValue(ctx, item_id, nullptr));
  UiLoadString(ctx, static_cast<UINT>(shown), text, capacity, 1);
}

// Measures with whatever font is selected in dc, so the caller must select the label's font first.
// An empty text has width 0.
int TextWidth(HDC dc, const WCHAR* text) {
  SIZE size{};
  const auto length = static_cast<int>(std::char_traits<char16_t>::length(text));
  if (length > 0) GetTextExtentPoint32W(dc, text, length, &size);
  return size.cx;
}

// Variant 0 draws name, paper, mark and media tail; variant 1 leaves out the tail; variant 2 draws
// the name alone. The texts are built and measured first, then laid out, then drawn, because the
// paper's room depends on the widths of the name and the tail.
void Paint(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
           uint16_t tray, int variant) {
  PAINTSTRUCT paint{};
  // BeginPaint validates the update region, so it must be paired with EndPaint even when no
  // drawing context is obtained; otherwise Windows would keep sending WM_PAINT. The drawing itself
  // goes through the separate clip DC.
  BeginPaint(window, &paint);
  HDC dc = UiGetClipDC(ctx, window);
  if (!dc) {
    EndPaint(window, &paint);
    return;
  }
  const bool greyed = (control->state & kUiStateGreyMask) != 0;
  SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // The page's font is selected before anything is measured, so that the widths match the drawn
  // text. WM_GETFONT returns null for the system font, and the DC then keeps the font it has.
  HGDIOBJ font = page && page->window
                     ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                     : nullptr;
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));

  WCHAR name[kTextChars] = {};
  if (page && page->dialogId == kPageTrayNames) {
    GetWindowTextW(window, name, kTextChars);
  } else {
    // On the other pages the control's shown value is itself the string id of the name.
    UiLoadString(ctx, static_cast<UINT>(ItmGetControlShownValue(ctx, control)), name,
                 kTextChars, 1);
  }
  if (variant != 2) {
    // The name and the paper after it are two texts; the separator keeps them apart.
    WCHAR separator[kTextChars] = {};
    UiLoadString(ctx, kStrNameSeparator, separator, kTextChars, 1);
    VxpWcsCat(name, kTextChars, separator);  // cut to the buffer
  }
  // The height of one line in the selected font; it is also the side of the square orientation
  // mark.
  SIZE metrics{};
  GetTextExtentPoint32W(dc, u"M", 1, &metrics);
  const int text_height = metrics.cy;

  const bool with_paper = variant != 2 && UiFindControl(ctx, nullptr, kCtlPaperChoice);
  const bool with_mark = variant != 2 && tray != kUiTrayNoMark;
  WCHAR tail[kTextChars] = {};
  if (variant == 0) {
    tail[0] = u'/';
    // The slash stays in the first place and the media text follows it, hence one character less
    // capacity. Adding the tray index to the first tray's item id relies on these ids being
    // consecutive in tray order; the paper and orientation reads below rely on the same.
    ListText(ctx, kItmId_vdmTray1Media + tray, tail + 1, kTextChars - 1);
  }
  UiTrayLabelLayout layout{};
  UiLayoutTrayLabel(client, TextWidth(dc, name), text_height,
                    variant == 0 ? TextWidth(dc, tail) : 0, with_paper, with_mark, &layout);

  // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX keeps an ampersand in a name
  // from turning into an underline.
  constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  DrawTextW(dc, name, -1, &layout.name, kLine | DT_LEFT);
  if (with_paper) {
    WCHAR paper[kTextChars] = {};
    ListText(ctx, kItmId_vdmTray1Paper + tray, paper, kTextChars);
    DrawTextW(dc, paper, -1, &layout.paper, kLine | DT_LEFT | DT_END_ELLIPSIS);
  }
  if (with_mark) {
    const bool turned = ItmGetValue(ctx, kItmId_vdmTrayOrient0 + tray, nullptr) != 0;
    const bool feed = ItmGetValue(ctx, kItmId_vdmMachineTypeFeed, nullptr) == 1;
    // The picture depends on both settings: B when they agree (not turned and feed not 1, or
    // turned and feed 1), A when just one of them holds.
    const uint32_t picture = turned == feed ? kPictureOrientB : kPictureOrientA;
    PgDrawBitmapElement(ctx, page, control, dc, &layout.mark, 0, 0, picture, 0, 1);
  }
  if (variant == 0) DrawTextW(dc, tail, -1, &layout.tail, kLine | DT_LEFT | DT_NOCLIP);

  // The old font goes back before the DC is released, so the page's font isn't left selected in
  // it.
  if (old_font) SelectObject(dc, old_font);
  EndPaint(window, &paint);
  UiReleaseClipDC(ctx, window, dc);
}

// A right edge left of the left edge gives an empty rectangle, never an inverted one.
RECT Span(const RECT& client, int left, int right) {
  return RECT{left, client.top, std::max(left, right), client.bottom};
}

}  // namespace

// Example: client 0..200 by 0..20, name 60, text height 12, tail 40, with paper and mark. The name
// takes 0..60, 52 is kept at the right, the paper gets 60..148, the mark 148..160 (top 4, bottom
// 16) and the tail 160..200.
void UiLayoutTrayLabel(const RECT& client, int name_width, int text_height, int tail_width,
                       bool with_paper, bool with_mark, UiTrayLabelLayout* layout) {
  if (!layout) return;
  *layout = UiTrayLabelLayout{};
  const int name_right = std::min(client.right, client.left + std::max(0, name_width));
  layout->name = Span(client, client.left, name_right);
  const int kept = (with_mark ? text_height : 0) + std::max(0, tail_width);
  int x = name_right;
  if (with_paper) {
    // The paper gives way first: when the name leaves no room its rectangle is empty, and the mark
    // and tail start where the name ends.
    const int paper_right = std::max(x, client.right - kept);
    layout->paper = Span(client, x, paper_right);
    x = paper_right;
  }
  if (with_mark) {
    const int top = client.top + (client.bottom - client.top - text_height) / 2;
    layout->mark = RECT{x, top, x + text_height, top + text_height};
    x += text_height;
  }
  if (tail_width > 0) layout->tail = Span(client, x, x + tail_width);
}

const UiTrayLabel* UiGetTrayLabelTable() { return kTrayLabels; }

// Returns 1 when the message is dealt with, even if no window was found to paint, and 0 for other
// messages or a missing context or control.
int UiDrawTrayLabel(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    uint16_t tray_index, int variant) {
  if (!ctx || !control) return 0;
  HWND window = control->window;
  if (!window && page && page->window) window = GetDlgItem(page->window, control->controlId);
  if (message == WM_ERASEBKGND) {
    // The label paints its whole face itself; erasing first would only flicker.
    if (window) PostMessageW(window, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  if (window) Paint(ctx, page, control, window, tray_index, variant);
  return 1;
}

int UiDrawTrayLabelWithMedia(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, uint16_t tray_index) {
  return UiDrawTrayLabel(ctx, page, control, message, tray_index, 0);
}
int UiDrawTrayLabelWithPaper(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, uint16_t tray_index) {
  return UiDrawTrayLabel(ctx, page, control, message, tray_index, 1);
}
int UiDrawTrayLabelNameOnly(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, uint16_t tray_index) {
  return UiDrawTrayLabel(ctx, page, control, message, tray_index, 2);
}

// Finds the tray by the control's id and draws variant 0. Hidden controls and ids outside the
// table return 0.
int UiDrawTrayLabelByTable(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message) {
  if (!ctx || !page) return 0;
  // An erase that names no control paints the first visible label of the table found on the page,
  // then stops. The nested call passes a control, so it can't come back into this branch.
  if (!control && message == WM_ERASEBKGND) {
    for (const UiTrayLabel* row = kTrayLabels; row->controlId != 0; ++row) {
      ControlDesc* first = UiFindControl(ctx, page, row->controlId);
      if (first && (first->state & kUiStateHideMask) == 0) {
        return UiDrawTrayLabelByTable(ctx, page, first, WM_PAINT);
      }
    }
    return 0;
  }
  if (!control || (control->state & kUiStateHideMask) != 0) return 0;
  for (const UiTrayLabel* row = kTrayLabels; row->controlId != 0; ++row) {
    if (row->controlId == control->controlId) {
      return UiDrawTrayLabel(ctx, page, control, message, row->trayIndex, 0);
    }
  }
  return 0;
}
