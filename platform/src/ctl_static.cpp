// STATIC: text (left, centred, right), bitmaps and icons, frames and rectangles, etched
// lines, owner-drawn; clicks reach the parent only with SS_NOTIFY.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Paints a static window by its style type and keeps at most one image handle together with its
// kind. At creation the window text of a bitmap or icon type is read as a resource name and then
// cleared; later the STM messages swap the handle. Painting goes in stages that end early: owner
// drawing by the parent, then plain shapes, then the image, and text for the types that remain.
// Without SS_NOTIFY the window is transparent to the mouse and sends its parent no STN codes.
struct Static : CtlBase {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;

  static UINT Type(HWND w) { return CtlStyle(w) & SS_TYPEMASK; }

  void LoadImageFromName(HWND w, const CREATESTRUCTW* cs) {
    if (!cs || !cs->lpszName) return;
    UINT t = Type(w);
    LPCWSTR name = cs->lpszName;
    // A template gives "#n" or an ordinal for a resource id.
    std::u16string numbered;
    // A value below 0x10000 is a resource number, not a pointer, so this has to be tested before
    // name[0] is read. "#123" becomes the number 123, and a name such as "#12a" loads nothing.
    if (reinterpret_cast<ULONG_PTR>(name) >= 0x10000 && name[0] == u'#') numbered = name + 1;
    if (!numbered.empty()) {
      unsigned v = 0;
      for (char16_t c : numbered) {
        if (c < u'0' || c > u'9' || v > 0xFFFF) return;
        v = v * 10 + static_cast<unsigned>(c - u'0');
      }
      name = MAKEINTRESOURCEW(v);
    }
    if (reinterpret_cast<ULONG_PTR>(name) >= 0x10000 && !name[0]) return;
    if (t == SS_BITMAP) {
      image = reinterpret_cast<HANDLE>(LoadBitmapW(cs->hInstance, name));
      imageType = IMAGE_BITMAP;
    } else if (t == SS_ICON) {
      image = reinterpret_cast<HANDLE>(LoadIconW(cs->hInstance, name));
      imageType = IMAGE_ICON;
    }
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    DWORD style = CtlStyle(w);
    UINT t = style & SS_TYPEMASK;
    bool enabled = IsWindowEnabled(w);
    if (t == SS_OWNERDRAW) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_STATIC;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = enabled ? 0 : ODS_DISABLED;
      di.hwndItem = w;
      di.hDC = dc;
      di.rcItem = rc;
      SelectObject(dc, CtlFont(*this));
      if (HWND parent = GetParent(w))
        SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      return;
    }
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLORSTATIC, *this);
    // These types use system colours and return before the background fill, so the inside of a
    // frame is not filled here.
    switch (t) {
      case SS_BLACKRECT: CtlFill(dc, rc, COLOR_WINDOWFRAME); return;
      case SS_GRAYRECT: CtlFill(dc, rc, COLOR_BTNSHADOW); return;
      case SS_WHITERECT: CtlFill(dc, rc, COLOR_WINDOW); return;
      case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
      case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
      case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
      case SS_ETCHEDHORZ: {
        RECT r{rc.left, rc.top, rc.right, rc.top + 2};
        DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
        return;
      }
      case SS_ETCHEDVERT: {
        RECT r{rc.left, rc.top, rc.left + 2, rc.bottom};
        DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
        return;
      }
      case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); return;
      default: break;
    }
    FillRect(dc, &rc, bg);
    if (style & SS_SUNKEN) {
      // BF_ADJUST shrinks rc by the border, so the image or text below stays inside it.
      DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    if (t == SS_BITMAP || t == SS_ICON) {
      if (!image) return;
      if (imageType == IMAGE_BITMAP) {
        HBITMAP bmp = reinterpret_cast<HBITMAP>(image);
        BITMAP info{};
        if (!GetObjectW(bmp, sizeof info, &info)) return;
        HDC mem = CreateCompatibleDC(dc);
        if (!mem) return;
        HBITMAP old = SelectObject(mem, bmp);
        int x = rc.left, y = rc.top;
        if (style & SS_CENTERIMAGE) {
          // In a client area 100 wide, a bitmap 40 wide starts at 30; one 140 wide starts at -20
          // and loses 20 on each side, since BitBlt does not scale.
          x = (rc.left + rc.right - info.bmWidth) / 2;
          y = (rc.top + rc.bottom - info.bmHeight) / 2;
        }
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
        // The old bitmap goes back in before DeleteDC, so the image is free of this DC and its
        // owner can delete it or select it elsewhere.
        SelectObject(mem, old);
        DeleteDC(mem);
      } else {
        DrawIcon(dc, rc.left, rc.top, reinterpret_cast<HICON>(image));
      }
      return;
    }
    UINT fmt = DT_LEFT;
    switch (t) {
      case SS_CENTER: fmt = DT_CENTER | DT_WORDBREAK; break;
      case SS_RIGHT: fmt = DT_RIGHT | DT_WORDBREAK; break;
      case SS_SIMPLE: fmt = DT_LEFT | DT_SINGLELINE; break;
      case SS_LEFTNOWORDWRAP: fmt = DT_LEFT | DT_EXPANDTABS; break;
      default: fmt = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
    }
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    // DT_VCENTER works only on a single line, so word breaking has to go.
    if (style & SS_CENTERIMAGE) fmt = (fmt & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK) {
      case SS_ENDELLIPSIS: fmt |= DT_END_ELLIPSIS; break;
      case SS_PATHELLIPSIS: fmt |= DT_PATH_ELLIPSIS; break;
      case SS_WORDELLIPSIS: fmt |= DT_WORD_ELLIPSIS; break;
      default: break;
    }
    // Enabled text keeps the colour already set in the DC; a disabled control overrides it with
    // gray.
    COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    CtlDrawText(dc, CtlText(w), rc, fmt, fg);
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_NCCREATE: {
        // The default handling comes first and its result is what creation gets: FALSE would
        // cancel the window, but an image that fails to load does not.
        r = DefWindowProcW(w, m, wp, lp);
        UINT t = Type(w);
        if (t == SS_BITMAP || t == SS_ICON) {
          LoadImageFromName(w, reinterpret_cast<const CREATESTRUCTW*>(lp));
          SetWindowTextW(w, u"");  // the name was a resource, not a caption
        }
        return r;
      }
      case WM_GETDLGCODE: return DLGC_STATIC;
      case WM_NCHITTEST:
        // HTTRANSPARENT lets the mouse through to the window underneath, so a label without
        // SS_NOTIFY does not take clicks meant for what it covers.
        return (CtlStyle(w) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_SETTEXT:
        r = DefWindowProcW(w, m, wp, lp);
        InvalidateRect(w, nullptr, TRUE);
        return r;
      case WM_LBUTTONDOWN:
        return 0;
      case WM_LBUTTONUP:
        if (CtlStyle(w) & SS_NOTIFY) CtlCommand(w, STN_CLICKED);
        return 0;
      case WM_LBUTTONDBLCLK:
        if (CtlStyle(w) & SS_NOTIFY) CtlCommand(w, STN_DBLCLK);
        return 0;
      case WM_ENABLE:
        if (CtlStyle(w) & SS_NOTIFY) CtlCommand(w, wp ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
      case STM_SETIMAGE: {
        if (wp != IMAGE_BITMAP && wp != IMAGE_ICON && wp != IMAGE_CURSOR) return 0;
        // Only a handle of the kind being set is returned, so putting an icon over a bitmap gives
        // null. The replaced handle is not destroyed here.
        HANDLE old = imageType == wp ? image : nullptr;
        image = reinterpret_cast<HANDLE>(lp);
        imageType = static_cast<UINT>(wp);
        InvalidateRect(w, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
      }
      case STM_GETIMAGE: return imageType == wp ? reinterpret_cast<LRESULT>(image) : 0;
      case STM_SETICON: {
        HANDLE old = imageType == IMAGE_ICON ? image : nullptr;
        // Here the handle comes in wParam, while STM_SETIMAGE has the kind there and the handle in
        // lParam.
        image = reinterpret_cast<HANDLE>(wp);
        imageType = IMAGE_ICON;
        InvalidateRect(w, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
      }
      case STM_GETICON: return imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(image) : 0;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlStaticProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Static>(w, m, wp, lp); }

}  // namespace vxp
