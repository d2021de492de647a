// Where a tray label puts its parts: shared with the tests, which check the space rules without
// depending on the pictures drawn. User-interface build only.
#pragma once

#include "vxp/types.h"

// The tray whose label has no orientation mark (the bypass of the cover inserter).
constexpr uint16_t kUiTrayNoMark = 29;

struct UiTrayLabelLayout {
  RECT name;
  RECT paper;   // empty without a paper list
  RECT mark;    // empty for the tray without a mark or variant 2
  RECT tail;    // "/" and the media text of variant 0; else empty
};
// The parts left to right in client: the name as wide as name_width, the paper in what is left
// after the room kept at the right for the mark (a square of text_height) and the tail.
void UiLayoutTrayLabel(const RECT& client, int name_width, int text_height, int tail_width,
                       bool with_paper, bool with_mark, UiTrayLabelLayout* layout);
