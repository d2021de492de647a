// The once-per-context page initialisation (run-time flags, controls bound to their items and
// features, cursors, brushes, presets, stamps and quality entries, the settings transaction)
// and the relayout that fits a page's children into its client area.
#include "ui64/engine/ui_page_engine.h"

// Placeholder until page initialisation is built: nothing is initialised.
void UiInitPage(DriverContext*, PageDesc*) {}

// Placeholder until the relayout is built: nothing moves.
void UiLayoutPageControls(DriverContext*, HWND) {}
