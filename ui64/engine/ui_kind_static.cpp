// Feature pictures, option icons and static texts: showing their settings.
#include <cstddef>

#include "common/items/itm_store.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// No blank among the flags: "100% done" or "save 20% ink" is text, not a marked value.
bool IsFlag(WCHAR c) { return c == u'-' || c == u'0' || c == u'+' || c == u'#'; }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsSize(WCHAR c) { return c == u'h' || c == u'l' || c == u'L' || c == u'I' || c == u'w'; }

}  // namespace

int UiFormatShownValue(const WCHAR* format, int64_t value, WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return -1;
  out[0] = 0;
  if (!format) return 0;
  size_t n = 0;
  auto put = [&](const WCHAR* s, size_t len) {
    for (size_t i = 0; i < len && n + 1 < capacity; ++i) out[n++] = s[i];
  };
  for (const WCHAR* p = format; *p;) {
    if (*p != u'%') {
      put(p++, 1);
      continue;
    }
    if (p[1] == u'%') {
      put(p, 1);
      p += 2;
      continue;
    }
    // A label is text of the resource module: only number directives take the value; any
    // other directive (a string, a pointer, a '*' width) is copied as it stands.
    const WCHAR* q = p + 1;
    WCHAR spec[24] = {u'%'};
    size_t s = 1;
    while (IsFlag(*q) && s < 8) spec[s++] = *q++;
    while (IsDigit(*q) && s < 14) spec[s++] = *q++;
    while (IsSize(*q) || IsDigit(*q)) ++q;  // the value is always passed as 64 bits
    const WCHAR conv = *q;
    if (conv == u'd' || conv == u'i' || conv == u'u' || conv == u'x' || conv == u'X') {
      spec[s++] = u'l';
      spec[s++] = u'l';
      spec[s++] = conv;
      spec[s] = 0;
      WCHAR number[72];
      const int len = VxpFormatW(number, 72, spec, static_cast<long long>(value));
      if (len > 0) put(number, static_cast<size_t>(len));
      p = q + 1;
    } else {
      put(p, 1);
      ++p;
    }
  }
  out[n] = 0;
  return static_cast<int>(n);
}

int UiStaticShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  HWND window = UiKindWindow(page, control);
  if (!ctx || !window) return 0;
  const auto value = static_cast<int64_t>(ItmGetControlShownValue(ctx, control));
  UiKindForEachOption(ctx, control, [&](uint32_t option_id) {
    WCHAR format[kUiKindTextChars];
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx, option_id, format, kUiKindTextChars, 1);
    // The last option with a text names the setting.
    if (UiFormatShownValue(format, value, text, kUiKindTextChars) > 0) SetWindowTextW(window, text);
  });
  return 0;
}

int UiPictureShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  HWND window = UiKindWindow(page, control);
  if (!ctx || !window || !control->feature) return 0;
  const uint16_t type = MdlImgRead<ImgFeature>(control->feature).uiType & ~kMdlUiFlags;
  // A single-choice feature shows the chosen option's icon, unless the picture stands for a
  // related control; then, as for other features, every visible option is drawn.
  const bool one = type == kMdlUiPickOne && control->relatedId == 0;
  const uint64_t shown = ItmGetControlShownValue(ctx, control);
  bool drawn = false;
  UiKindForEachOption(ctx, control, [&](uint32_t option_id) {
    if (drawn || (one && !UiKindSameValue(ctx, control, option_id, shown))) return;
    PgDrawIconInWindow(ctx, window, option_id);
    drawn = one;
  });
  return 0;
}

int UiInvalidatePicture(DriverContext*, PageDesc* page, ControlDesc* control) {
  // The window procedure draws the picture; erasing first would only flicker.
  if (HWND window = UiKindWindow(page, control)) InvalidateRect(window, nullptr, FALSE);
  return 0;
}
