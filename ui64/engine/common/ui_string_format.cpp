// Filling the places of a resource string by hand. Never passes the resource text to a
// formatter, and never writes past the output's capacity.
#include "ui64/engine/common/ui_string_format.h"

#include <string_view>

namespace {

constexpr WCHAR kPlace[] = u"%s";
constexpr size_t kPlaceChars = 2;

// Appends text to out at *used, never beyond capacity - 1 characters.
void Append(WCHAR* out, size_t capacity, size_t* used, std::u16string_view text) {
  for (WCHAR c : text) {
    if (*used + 1 >= capacity) return;
    out[(*used)++] = c;
  }
}

}  // namespace

int UiFillTwoPlaces(WCHAR* out, size_t capacity, const WCHAR* format, const WCHAR* first,
                    const WCHAR* second) {
  if (!out || capacity == 0 || !format || !first || !second) return 0;
  const std::u16string_view text(format);
  // Exactly two '%', each the start of "%s": anything else ("%d", "%%", a third place, a
  // lone '%') is not ours to fill and the caller shows the text as it is.
  size_t places[2] = {};
  int count = 0;
  for (size_t at = text.find(u'%'); at != std::u16string_view::npos;
       at = text.find(u'%', at + 1)) {
    if (count == 2 || text.substr(at, kPlaceChars) != kPlace) return 0;
    places[count++] = at;
    ++at;  // the 's' is not a '%'; the loop steps past it
  }
  if (count != 2) return 0;
  size_t used = 0;
  Append(out, capacity, &used, text.substr(0, places[0]));
  Append(out, capacity, &used, first);
  Append(out, capacity, &used,
         text.substr(places[0] + kPlaceChars, places[1] - places[0] - kPlaceChars));
  Append(out, capacity, &used, second);
  Append(out, capacity, &used, text.substr(places[1] + kPlaceChars));
  out[used] = 0;
  return 1;
}
