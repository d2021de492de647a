// The list refreshers: chosen list controls set up again after the lists behind them changed
// (trays, papers, output trays, stamps, presets).
#include "ui64/engine/ui_page_engine.h"

// Placeholders until the list refreshers are built: nothing is set up again.
void UiRefreshControlList(DriverContext*, const UiRefreshPair*) {}
void UiRefreshSourceTrayLists(DriverContext*) {}
void UiRefreshPaperSizeLists(DriverContext*) {}
void UiRefreshOutputTrayLists(DriverContext*) {}
void UiRefreshStampControls(DriverContext*) {}
void UiRefreshPresetLists(DriverContext*) {}
void UiRefreshStampList(DriverContext*) {}
