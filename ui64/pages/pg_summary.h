// The settings summary module: read-only edits that show the current settings as text, one
// line per setting. PgBuildSettingsSummary is declared with the other page services in
// pg_pages.h.
#pragma once

#include <cstdint>

#include "ui64/engine/common/ui_services.h"

// Characters of the text built for a control with a summary list, and without one.
constexpr int kPgSummaryListChars = 10240;
constexpr int kPgSummaryPlainChars = 1025;
// A line is begun only while this much room is left; else the text ends with the marker.
constexpr int kPgSummaryLineRoom = 256;
// Ends a summary that ran out of room: five U+30FB then "etc".
constexpr const WCHAR* kPgSummaryMarker = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

// The print-quality summary.
constexpr uint16_t kPgPageQualitySummary = 1020;
constexpr uint16_t kPgCtlQualitySummary = 2248;

// WM_PAINT of the print-quality summary 2248 rebuilds its text; any other message or control
// does nothing. Always 0, so the engine goes on with its own handling.
int PgSummaryPaintHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam);
// The summary module's control handler: PgSummaryPaintHandler on page 1020, else 0. It enters
// the module table as the library loads.
int PgSummaryControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
