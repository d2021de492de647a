// EDIT: single-line and multi-line text fields with a selection, a caret, a length limit, a
// password character, digits only (ES_NUMBER) and read-only. A change by the user or the
// program sends EN_UPDATE then EN_CHANGE; a cut insertion EN_MAXTEXT.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"
#include "vxp/memory.h"
#include "vxp/user.h"

namespace vxp {
namespace {

// Keeps an edit field's text, selection and scroll position in one Edit object and turns window
// messages into changes to it. Handle is the entry: it offers messages to CtlCommon, then passes
// typed characters to Char, keys to Key and clipboard requests to Paste. Typing, deleting, pasting
// and EM_REPLACESEL meet in Replace, which applies the limit, saves the undo text, and calls
// MoveCaret and then Changed; WM_SETTEXT and Undo set the text themselves. Positions are UTF-16
// unit indexes, and anchor and caret must stay within the text's length. Line starts and pixel
// positions are not cached but worked out from the text on request.
constexpr size_t kDefaultLimit = 0x7FFFFFFE;

// A DC of the window with the control's font selected, for measuring.
class Measure {
 public:
  Measure(HWND w, HFONT font) : w_(w), dc_(GetDC(w)) {
    if (dc_) old_ = SelectObject(dc_, font);
  }
  // The old font goes back before the DC is released, so the DC no longer holds the control's
  // font.
  ~Measure() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    ReleaseDC(w_, dc_);
  }
  // A copy would release the same DC twice.
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  // Measures from up to but not including to. Only an empty or reversed range is caught, so the
  // caller must keep to within the string. Without a DC each width is 0.
  int Width(const std::u16string& s, size_t from, size_t to) const {
    if (!dc_ || to <= from) return 0;
    SIZE sz{};
    GetTextExtentPoint32W(dc_, s.c_str() + from, static_cast<int>(to - from), &sz);
    return sz.cx;
  }

 private:
  HWND w_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

struct Edit : CtlBase {
  std::u16string text;
  // The whole text before the last recorded change, a single level. It counts only while canUndo
  // is true.
  std::u16string undo;
  bool canUndo = false;
  size_t anchor = 0, caret = 0;  // the selection runs between them; the caret is at caret
  size_t limit = kDefaultLimit;
  WCHAR password = 0;
  bool modified = false;
  // True while a drag with the left button extends the selection.
  bool tracking = false;
  size_t scrollX = 0;     // first visible character (single-line)
  size_t firstLine = 0;   // first visible line (multi-line)
  int marginLeft = 1, marginRight = 1;

  static bool Multi(HWND w) { return (CtlStyle(w) & ES_MULTILINE) != 0; }
  // Moving left with Shift or the mouse puts caret before anchor, so edits use the ordered pair:
  // anchor 7 and caret 3 select 3 up to, but not including, 7.
  size_t SelMin() const { return std::min(anchor, caret); }
  size_t SelMax() const { return std::max(anchor, caret); }

  // Line starts (multi-line): a line ends at "\r\n" or '\n'.
  std::vector<size_t> LineStarts() const {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == u'\n') starts.push_back(i + 1);
    return starts;
  }
  size_t LineEnd(const std::vector<size_t>& starts, size_t line) const {
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
    if (end > starts[line] && end <= text.size() && end > 0 && end - 1 < text.size() &&
        line + 1 < starts.size() && text[end - 1] == u'\r')
      --end;
    return end;
  }
  size_t LineOf(const std::vector<size_t>& starts, size_t pos) const {
    auto it = std::upper_bound(starts.begin(), starts.end(), pos);
    return static_cast<size_t>(it - starts.begin()) - 1;
  }

  // The masked text has the same length as the real one, so positions fit both. A multi-line field
  // shows its text even when password is set.
  std::u16string Shown(HWND w) const {
    if (password && !Multi(w)) return std::u16string(text.size(), password);
    return text;
  }

  RECT TextArea(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    c.left += marginLeft;
    c.right -= marginRight;
    return c;
  }

  int LineHeight(HWND w) const { return CtlLineHeight(w, *this); }

  int TopOfText(HWND w, const RECT& area) const {
    if (Multi(w)) return area.top + 1;
    int h = LineHeight(w);
    // Centres a single line: an area 20 high and a line of 13 put it 3 pixels down. A line taller
    // than the area starts at its top.
    return area.top + std::max<int>(0, (area.bottom - area.top - h) / 2);
  }

  // Client x, y of a character position.
  POINT PosOf(HWND w, size_t pos) {
    RECT area = TextArea(w);
    std::u16string shown = Shown(w);
    Measure m(w, CtlFont(*this));
    if (!Multi(w)) {
      int x = area.left + m.Width(shown, 0, pos) - m.Width(shown, 0, std::min(scrollX, pos));
      // A position scrolled out of view lies left of the area by the width of the characters
      // between it and scrollX.
      if (pos < scrollX) x = area.left - m.Width(shown, pos, scrollX);
      return {x, TopOfText(w, area)};
    }
    auto starts = LineStarts();
    size_t line = LineOf(starts, pos);
    int y = TopOfText(w, area) + (static_cast<int>(line) - static_cast<int>(firstLine)) * LineHeight(w);
    return {area.left + m.Width(shown, starts[line], pos), y};
  }

  // The character position nearest a client point.
  size_t PosAt(HWND w, int x, int y) {
    RECT area = TextArea(w);
    std::u16string shown = Shown(w);
    Measure m(w, CtlFont(*this));
    size_t from = 0, to = shown.size();
    int origin = area.left;
    if (Multi(w)) {
      auto starts = LineStarts();
      int line = static_cast<int>(firstLine) + (y - TopOfText(w, area)) / std::max(1, LineHeight(w));
      // A point below the last line counts as being on the last line.
      line = std::clamp(line, 0, static_cast<int>(starts.size()) - 1);
      from = starts[static_cast<size_t>(line)];
      to = LineEnd(starts, static_cast<size_t>(line));
    } else {
      // Moving the origin left by the hidden width lets the loop measure from character 0 while x
      // stays a client coordinate.
      origin -= m.Width(shown, 0, scrollX);
    }
    for (size_t i = from; i < to; ++i) {
      int left = origin + m.Width(shown, from, i), right = origin + m.Width(shown, from, i + 1);
      // The middle of a character decides: for one spanning 10 to 18, x below 14 gives its own
      // index and x from 14 on the next.
      if (x < (left + right) / 2) return i;
    }
    return to;
  }

  void ScrollToCaret(HWND w) {
    if (Multi(w)) {
      auto starts = LineStarts();
      size_t line = LineOf(starts, caret);
      RECT c;
      GetClientRect(w, &c);
      // At least one line counts as visible, even in a very low window, which keeps the
      // subtraction below from wrapping.
      size_t visible = static_cast<size_t>(std::max(1, static_cast<int>(c.bottom - c.top - 2) / std::max(1, LineHeight(w))));
      if (line < firstLine) firstLine = line;
      if (line >= firstLine + visible) firstLine = line - visible + 1;
      return;
    }
    // Without ES_AUTOHSCROLL the view stays at the start; Replace cuts user input to the width
    // instead.
    if (!(CtlStyle(w) & ES_AUTOHSCROLL)) {
      scrollX = 0;
      return;
    }
    // A caret left of the view becomes its first character. For a caret beyond the right edge, the
    // loop below moves the view one character at a time until the text up to the caret fits.
    if (caret < scrollX) scrollX = caret;
    RECT area = TextArea(w);
    std::u16string shown = Shown(w);
    Measure m(w, CtlFont(*this));
    int width = std::max<int>(1, area.right - area.left);
    while (scrollX < caret && m.Width(shown, scrollX, caret) > width) ++scrollX;
  }

  void MoveCaret(HWND w) {
    // Scrolling comes first because PosOf depends on scrollX and firstLine.
    ScrollToCaret(w);
    // The system caret is shared by the thread's windows, so it is moved only while this field has
    // the focus.
    if (focused) {
      POINT p = PosOf(w, caret);
      SetCaretPos(p.x, p.y);
    }
    InvalidateRect(w, nullptr, FALSE);
  }

  // Clips both ends to the text, so callers may pass positions beyond it. Their order is kept,
  // since c is the end that moves.
  void Select(HWND w, size_t a, size_t c) {
    anchor = std::min(a, text.size());
    caret = std::min(c, text.size());
    MoveCaret(w);
  }

  // Replaces the selection: the limit and, for a fixed single line, the width cut the new
  // text (EN_MAXTEXT); a change sends EN_UPDATE then EN_CHANGE.
  bool Replace(HWND w, std::u16string added, bool user, bool keep_undo) {
    size_t a = SelMin(), b = SelMax();
    bool maxed = false;
    size_t kept = text.size() - (b - a);
    // The selected characters make room: limit 10 with 10 characters, 3 of them selected, leaves
    // kept 7 and room 3. The test prevents wrapping when the text is already longer than the
    // limit, as it can be after WM_SETTEXT.
    size_t room = limit > kept ? limit - kept : 0;
    if (added.size() > room) {
      added.resize(room);
      maxed = true;
    }
    if (user && !Multi(w) && !(CtlStyle(w) & ES_AUTOHSCROLL) && !added.empty()) {
      RECT area = TextArea(w);
      int width = area.right - area.left;
      Measure m(w, CtlFont(*this));
      // Drops units from the end of the new text until the whole resulting line fits, so the text
      // behind the selection is kept. A password field is measured by its mask, not by the real
      // characters.
      while (!added.empty()) {
        std::u16string next = text.substr(0, a) + added + text.substr(b);
        std::u16string shown = password ? std::u16string(next.size(), password) : next;
        if (m.Width(shown, 0, shown.size()) <= width) break;
        added.pop_back();
        maxed = true;
      }
    }
    // Sent before the early return, so the parent hears of it even when nothing could be inserted.
    if (maxed) CtlCommand(w, EN_MAXTEXT);
    if (added.empty() && a == b) return false;
    if (keep_undo) {
      undo = text;
      canUndo = true;
    }
    text.replace(a, b - a, added);
    // The selection collapses behind the new text: 4 units inserted at 3 leave both ends at 7.
    anchor = caret = a + added.size();
    modified = true;
    // Caret and scroll position are settled before the parent is told, because its handlers may
    // query the field.
    MoveCaret(w);
    Changed(w);
    return true;
  }

  // The clipboard's text in place of the selection; a single line takes the text up to its
  // first line break.
  void Paste(HWND w) {
    if (!OpenClipboard(w)) return;
    std::u16string added;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      // GlobalSize counts bytes. The bound keeps the scan inside the block when the text has no
      // terminator.
      const SIZE_T cap = GlobalSize(data) / sizeof(WCHAR);
      if (const auto* wide = static_cast<const WCHAR*>(GlobalLock(data))) {
        size_t n = 0;
        while (n < cap && wide[n]) ++n;
        // Copied while the block is locked. The handle still belongs to the clipboard, so it is
        // unlocked but not freed.
        added.assign(wide, n);
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    if (!Multi(w)) {
      const size_t cut = added.find_first_of(u"\r\n");
      if (cut != std::u16string::npos) added.resize(cut);
    }
    // Text that begins with a line break is empty after the cut in a single-line field, and the
    // selection then stays as it was.
    if (!added.empty()) Replace(w, added, true, true);
  }

  void Changed(HWND w) {
    CtlCommand(w, EN_UPDATE);
    InvalidateRect(w, nullptr, FALSE);
    CtlCommand(w, EN_CHANGE);
  }

  void Char(HWND w, WCHAR ch) {
    DWORD style = CtlStyle(w);
    if (ch == 1) {  // Ctrl+A
      Select(w, 0, text.size());
      return;
    }
    if (ch == 26) {  // Ctrl+Z
      Undo(w);
      return;
    }
    if (style & ES_READONLY) return;
    if (ch == VK_BACK) {
      if (anchor == caret) {
        if (caret == 0) return;
        size_t from = caret - 1;
        // Backspace removes a "\r\n" pair as a whole: in "ab\r\n" with the caret at 4, from goes
        // to 3 and then to 2.
        if (from > 0 && text[from] == u'\n' && text[from - 1] == u'\r') --from;
        anchor = from;
      }
      Replace(w, u"", true, true);
      return;
    }
    std::u16string added;
    if (ch == u'\r' || ch == u'\n') {
      if (!Multi(w)) return;
      // Either code is stored as the pair, which the caret keys, Backspace and Delete treat as one
      // break.
      added = u"\r\n";
    } else if (ch == u'\t') {
      if (!Multi(w)) return;
      added = u"\t";
    } else if (ch < 0x20) {
      return;
    } else {
      // Tested on typed characters only; pasted and program text goes straight to Replace.
      if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
        MessageBeep(MB_OK);
        return;
      }
      // Only a to z change; capitals lie 32 codes lower.
      if (style & ES_UPPERCASE && ch >= u'a' && ch <= u'z') ch = static_cast<WCHAR>(ch - 32);
      if (style & ES_LOWERCASE && ch >= u'A' && ch <= u'Z') ch = static_cast<WCHAR>(ch + 32);
      added.assign(1, ch);
    }
    Replace(w, added, true, true);
  }

  void Undo(HWND w) {
    if (!canUndo) return;
    // After the swap undo holds the text just left and canUndo stays true, so a second Undo brings
    // it back.
    std::swap(text, undo);
    // The restored text may be shorter than the caret's position.
    anchor = caret = std::min(caret, text.size());
    modified = true;
    MoveCaret(w);
    Changed(w);
  }

  // Movement keys work out a new position from the caret and end in the Select call at the bottom.
  // Delete goes through Replace instead, and other keys return unchanged.
  void Key(HWND w, WPARAM key) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t pos = caret;
    auto starts = LineStarts();
    size_t line = LineOf(starts, caret);
    switch (key) {
      case VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to the end on its side.
        // Otherwise the caret moves one unit, or two across a "\r\n" pair so that it doesn't stop
        // inside the break.
        if (!shift && anchor != caret) pos = SelMin();
        else if (pos > 0) pos -= (pos > 1 && text[pos - 1] == u'\n' && text[pos - 2] == u'\r') ? 2 : 1;
        break;
      case VK_RIGHT:
        if (!shift && anchor != caret) pos = SelMax();
        else if (pos < text.size()) pos += (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') ? 2 : 1;
        break;
      case VK_HOME: pos = Multi(w) ? starts[line] : 0; break;
      case VK_END: pos = Multi(w) ? LineEnd(starts, line) : text.size(); break;
      case VK_UP:
      case VK_DOWN: {
        if (!Multi(w)) {
          pos = key == VK_UP ? (pos > 0 ? pos - 1 : 0) : std::min(pos + 1, text.size());
          break;
        }
        // The column counts characters, not pixels, and is not remembered: going from column 8 to
        // a line of 3 characters leaves the caret at column 3. Up on the first line and Down on
        // the last stay where they are.
        size_t column = caret - starts[line];
        size_t target = key == VK_UP ? (line > 0 ? line - 1 : 0) : std::min(line + 1, starts.size() - 1);
        pos = std::min(starts[target] + column, LineEnd(starts, target));
        break;
      }
      case VK_DELETE:
        if (CtlStyle(w) & ES_READONLY) return;
        if (anchor == caret) {
          if (caret >= text.size()) return;
          // Selects the next character, or a whole "\r\n" pair, for Replace to remove.
          anchor = caret + ((text[caret] == u'\r' && caret + 1 < text.size() && text[caret + 1] == u'\n') ? 2 : 1);
        }
        Replace(w, u"", true, true);
        return;
      default: return;
    }
    // With Shift the anchor stays and the caret alone moves; without it both land on pos.
    Select(w, shift ? anchor : pos, pos);
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    DWORD style = CtlStyle(w);
    bool enabled = IsWindowEnabled(w);
    // Besides giving the background, this call selects the control's font into dc, which the
    // measuring and drawing below depend on. Read-only and disabled fields ask for the static
    // colours.
    HBRUSH bg = CtlColors(w, dc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, *this);
    RECT rc = p.client();
    FillRect(dc, &rc, bg);
    // Read back because the parent may have set its own text colour during the colour message; a
    // disabled field overrides it with grey.
    COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    RECT area = TextArea(w);
    // Set after the background fill, so the fill reaches the margins but text does not. The
    // painter's destructor removes the clip.
    IntersectClipRect(dc, area.left, rc.top, area.right, rc.bottom);
    std::u16string shown = Shown(w);
    int h = LineHeight(w);
    bool showSel = anchor != caret && (focused || (style & ES_NOHIDESEL));
    // Draws one line in up to three pieces: before, inside and after the selection.
    auto run = [&](size_t from, size_t to, int y, size_t line_start) {
      int x0 = area.left - (Multi(w) ? 0 : CtlTextWidthOf(dc, shown, 0, scrollX));
      size_t a = SelMin(), b = SelMax();
      // Clamping fits the selection to the line: a line from 10 to 20 with 15 to 30 selected gives
      // 10, 15, 20, 20, and the empty last piece is skipped.
      size_t cuts[4] = {from, std::clamp(a, from, to), std::clamp(b, from, to), to};
      for (int i = 0; i < 3; ++i) {
        if (cuts[i + 1] <= cuts[i]) continue;
        int x = x0 + CtlTextWidthOf(dc, shown, line_start, cuts[i]);
        bool sel = showSel && i == 1;
        if (sel) {
          int x2 = x0 + CtlTextWidthOf(dc, shown, line_start, cuts[i + 1]);
          RECT hr{x, y, x2, y + h};
          CtlFill(dc, hr, COLOR_HIGHLIGHT);
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
          SetTextColor(dc, fg);
        }
        std::u16string added = shown.substr(cuts[i], cuts[i + 1] - cuts[i]);
        for (char16_t& c : added)
          if (c == u'\t') c = u' ';
        TextOutW(dc, x, y, added.c_str(), static_cast<int>(added.size()));
      }
    };
    if (!Multi(w)) {
      run(0, shown.size(), TopOfText(w, area), 0);
    } else {
      auto starts = LineStarts();
      int y = TopOfText(w, area);
      // Stops at the first line that begins below the client area; a partly visible one is still
      // drawn.
      for (size_t line = firstLine; line < starts.size() && y < rc.bottom; ++line, y += h)
        run(starts[line], LineEnd(starts, line), y, starts[line]);
    }
  }

  // Measures with the font already selected in the painting DC, where Measure would get a DC of
  // its own.
  static int CtlTextWidthOf(HDC dc, const std::u16string& s, size_t from, size_t to) {
    if (to <= from) return 0;
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.c_str() + from, static_cast<int>(to - from), &sz);
    return sz.cx;
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // Handled apart because the caret's height follows the font: a focused field must replace its
    // caret after CtlCommon has stored the new one.
    if (m == WM_SETFONT) {
      CtlCommon(*this, w, m, wp, lp, &r);
      if (focused) {
        DestroyCaret();
        CreateCaret(w, nullptr, 1, LineHeight(w));
        MoveCaret(w);
        ShowCaret(w);
      }
      return 0;
    }
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // A value below 0x10000 is a resource number in place of a pointer and must not be read as
        // a string.
        if (cs && cs->lpszName && reinterpret_cast<ULONG_PTR>(cs->lpszName) >= 0x10000) text = cs->lpszName;
        if (cs && (cs->style & ES_PASSWORD)) password = u'*';
        return DefWindowProcW(w, m, wp, lp);
      }
      case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multi(w)) {
          code |= DLGC_WANTALLKEYS;
          // lp is null when the query is about no particular message. Tab, Escape and, without
          // ES_WANTRETURN, Enter give up the claim on all keys, so a dialog can use them.
          if (const MSG* msg = reinterpret_cast<const MSG*>(lp); msg && msg->message == WM_KEYDOWN) {
            if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE ||
                (msg->wParam == VK_RETURN && !(CtlStyle(w) & ES_WANTRETURN)))
              code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
          }
        }
        return code;
      }
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_SETTEXT: {
        const WCHAR* s = reinterpret_cast<const WCHAR*>(lp);
        text = s ? s : u"";
        // Text set by the program starts afresh: selection, scrolling, modified flag and undo are
        // reset before MoveCaret and the notifications. The limit is not applied.
        anchor = caret = 0;
        scrollX = firstLine = 0;
        modified = false;
        canUndo = false;
        MoveCaret(w);
        Changed(w);
        return TRUE;
      }
      case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        // wp includes the terminator: with wp 5 and 8 characters, 4 are copied and out[4] is set
        // to 0.
        size_t n = std::min<size_t>(text.size(), static_cast<size_t>(wp) - 1);
        auto* out = reinterpret_cast<WCHAR*>(lp);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
      case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text.size());
      case WM_CHAR:
        Char(w, static_cast<WCHAR>(wp));
        return 0;
      case WM_KEYDOWN:
        Key(w, wp);
        return 0;
      case WM_LBUTTONDOWN: {
        // Taking the focus first creates the caret that Select then positions.
        if (GetFocus() != w) SetFocus(w);
        size_t pos = PosAt(w, CtlX(lp), CtlY(lp));
        Select(w, (wp & MK_SHIFT) ? anchor : pos, pos);
        tracking = true;
        // Capture keeps mouse messages coming when the pointer leaves the window during a drag.
        SetCapture(w);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (tracking) Select(w, anchor, PosAt(w, CtlX(lp), CtlY(lp)));
        return 0;
      case WM_LBUTTONUP:
        if (tracking) {
          // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED.
          tracking = false;
          if (GetCapture() == w) ReleaseCapture();
        }
        return 0;
      case WM_CAPTURECHANGED:
        tracking = false;
        return 0;
      case WM_LBUTTONDBLCLK: {
        size_t pos = PosAt(w, CtlX(lp), CtlY(lp));
        // Everything above a space belongs to a word, punctuation included: a double-click inside
        // "foo(bar) x" selects "foo(bar)" from its first part.
        auto word = [&](size_t i) { return i < text.size() && text[i] > u' '; };
        size_t a = pos, b = pos;
        while (a > 0 && word(a - 1)) --a;
        while (word(b)) ++b;
        Select(w, a, b);
        return 0;
      }
      case WM_SETFOCUS:
        // Set before MoveCaret, which skips the system caret otherwise. A new caret is hidden
        // until ShowCaret.
        focused = true;
        CreateCaret(w, nullptr, 1, LineHeight(w));
        MoveCaret(w);
        ShowCaret(w);
        CtlCommand(w, EN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        focused = false;
        tracking = false;
        DestroyCaret();
        // Repaints because the selection is hidden without focus unless ES_NOHIDESEL is set.
        InvalidateRect(w, nullptr, FALSE);
        CtlCommand(w, EN_KILLFOCUS);
        return 0;
      case WM_CLEAR:
        if (!(CtlStyle(w) & ES_READONLY) && anchor != caret) Replace(w, u"", false, true);
        return 0;
      case WM_PASTE:
        if (!(CtlStyle(w) & ES_READONLY)) Paste(w);
        return 0;
      case WM_UNDO:
      case EM_UNDO:
        if (!canUndo) return FALSE;
        Undo(w);
        return TRUE;
      case EM_CANUNDO: return canUndo ? TRUE : FALSE;
      case EM_EMPTYUNDOBUFFER:
        canUndo = false;
        undo.clear();
        return 0;
      case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(SelMin()), b = static_cast<DWORD>(SelMax());
        if (wp) *reinterpret_cast<DWORD*>(wp) = a;
        if (lp) *reinterpret_cast<DWORD*>(lp) = b;
        // The result has 16 bits for each end, so larger positions are returned as 65535; the
        // pointers above receive the full values.
        return MAKELRESULT(static_cast<int>(std::min<DWORD>(a, 0xFFFF)), static_cast<int>(std::min<DWORD>(b, 0xFFFF)));
      }
      case EM_SETSEL: {
        // Narrowing to int first lets -1 be recognised whatever the width of wp and lp.
        long long a = static_cast<int>(wp), b = static_cast<int>(lp);
        size_t n = text.size();
        if (a == -1) {
          Select(w, caret, caret);
          return 0;
        }
        // Negative values stand for the end of the text, so 0 and -1 select everything with the
        // caret at the end. A start of -1 was handled above and only drops the selection.
        size_t sa = a < 0 ? n : std::min<size_t>(static_cast<size_t>(a), n);
        size_t sb = b < 0 ? n : std::min<size_t>(static_cast<size_t>(b), n);
        Select(w, sa, sb);
        return 0;
      }
      case EM_REPLACESEL: {
        const WCHAR* s = reinterpret_cast<const WCHAR*>(lp);
        // Program text is held to the limit but not to the field's width.
        Replace(w, s ? s : u"", false, wp != 0);
        return 0;
      }
      case EM_LIMITTEXT:
        // 0 restores the default limit. Text already longer is not shortened.
        limit = wp == 0 ? kDefaultLimit : static_cast<size_t>(wp);
        return 0;
      case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit);
      case EM_SETPASSWORDCHAR: {
        password = static_cast<WCHAR>(wp);
        DWORD style = CtlStyle(w);
        // Keeps the style bit in step with password; the display goes by password alone.
        DWORD next = password ? (style | ES_PASSWORD) : (style & ~static_cast<DWORD>(ES_PASSWORD));
        if (next != style) SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(next));
        // Masking changes the character widths, so the caret needs a new position.
        MoveCaret(w);
        return 0;
      }
      case EM_GETPASSWORDCHAR: return password;
      case EM_SETREADONLY: {
        DWORD style = CtlStyle(w);
        // The style bit is the only record of read-only state; the editing paths test it each
        // time.
        DWORD next = wp ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
        if (next != style) SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(next));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case EM_GETMODIFY: return modified ? TRUE : FALSE;
      case EM_SETMODIFY:
        modified = wp != 0;
        return 0;
      case EM_GETLINECOUNT: return Multi(w) ? static_cast<LRESULT>(LineStarts().size()) : 1;
      case EM_LINEINDEX: {
        if (!Multi(w)) return (static_cast<int>(wp) <= 0) ? 0 : -1;
        auto starts = LineStarts();
        long long line = static_cast<int>(wp);
        // A negative number asks for the caret's line.
        if (line < 0) line = static_cast<long long>(LineOf(starts, caret));
        if (static_cast<size_t>(line) >= starts.size()) return -1;
        return static_cast<LRESULT>(starts[static_cast<size_t>(line)]);
      }
      case EM_LINEFROMCHAR: {
        if (!Multi(w)) return 0;
        auto starts = LineStarts();
        long long pos = static_cast<int>(wp);
        size_t at = pos < 0 ? caret : std::min<size_t>(static_cast<size_t>(pos), text.size());
        return static_cast<LRESULT>(LineOf(starts, at));
      }
      case EM_LINELENGTH: {
        if (!Multi(w)) return static_cast<LRESULT>(text.size());
        auto starts = LineStarts();
        long long pos = static_cast<int>(wp);
        // The message names a character position, not a line; a negative one means the caret, and
        // one beyond the text its end.
        size_t at = pos < 0 ? caret : std::min<size_t>(static_cast<size_t>(pos), text.size());
        size_t line = LineOf(starts, at);
        return static_cast<LRESULT>(LineEnd(starts, line) - starts[line]);
      }
      case EM_GETLINE: {
        // The buffer's first WORD says how many characters it holds; no terminator is added.
        if (!lp) return 0;
        auto* out = reinterpret_cast<WCHAR*>(lp);
        // Read before copying, because the copy overwrites this word.
        size_t capacity = static_cast<WORD>(out[0]);
        size_t from = 0, to = text.size();
        if (Multi(w)) {
          auto starts = LineStarts();
          if (wp >= starts.size()) return 0;
          from = starts[wp];
          to = LineEnd(starts, wp);
        }
        size_t n = std::min(capacity, to - from);
        std::copy_n(text.data() + from, n, out);
        return static_cast<LRESULT>(n);
      }
      // A single-line field answers with its first visible character instead of a line.
      case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(Multi(w) ? firstLine : scrollX);
      case EM_SCROLLCARET:
        MoveCaret(w);
        return TRUE;
      case EM_LINESCROLL:
        if (!Multi(w)) return FALSE;
        // Signed arithmetic allows scrolling up: firstLine 2 and lp -5 give 0. The upper bound
        // keeps the last line in view.
        firstLine = static_cast<size_t>(std::clamp<long long>(static_cast<long long>(firstLine) + static_cast<int>(lp), 0,
                                                              static_cast<long long>(LineStarts().size()) - 1));
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      case EM_SETMARGINS:
        // Only the sides named in wp change, and EC_USEFONTINFO gives 2 pixels.
        if (wp & EC_LEFTMARGIN) marginLeft = LOWORD(lp) == EC_USEFONTINFO ? 2 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN) marginRight = HIWORD(lp) == EC_USEFONTINFO ? 2 : HIWORD(lp);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case EM_GETMARGINS: return MAKELRESULT(marginLeft, marginRight);
      case EM_GETRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = TextArea(w);
        return 0;
      case EM_SETRECT:
      case EM_SETRECTNP:
        return 0;
      case EM_SETTABSTOPS: return TRUE;
      case EM_FMTLINES: return static_cast<LRESULT>(wp != 0);
      case EM_POSFROMCHAR: {
        // A position equal to the length is valid and gives the point after the last character.
        if (wp > text.size()) return -1;
        POINT p = PosOf(w, wp);
        return MAKELRESULT(p.x, p.y);
      }
      case EM_CHARFROMPOS: {
        size_t pos = PosAt(w, CtlX(lp), CtlY(lp));
        size_t line = Multi(w) ? LineOf(LineStarts(), pos) : 0;
        // Position in the low word, line in the high word, each capped at 65535.
        return MAKELRESULT(static_cast<int>(std::min<size_t>(pos, 0xFFFF)), static_cast<int>(std::min<size_t>(line, 0xFFFF)));
      }
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlEditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Edit>(w, m, wp, lp); }

}  // namespace vxp
