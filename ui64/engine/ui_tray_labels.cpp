// Owner-drawn tray labels: a tray's name, its paper size, an orientation mark and its media in
// one static control.
#include "ui64/engine/ui_page_engine.h"

// Placeholders until tray labels are built: an empty table, nothing is painted.
const UiTrayLabel* UiGetTrayLabelTable() {
  static constexpr UiTrayLabel kEnd{};
  return &kEnd;
}
int UiDrawTrayLabel(DriverContext*, PageDesc*, ControlDesc*, uint32_t, uint16_t, int) {
  return 0;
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
int UiDrawTrayLabelByTable(DriverContext*, PageDesc*, ControlDesc*, uint32_t) { return 0; }
