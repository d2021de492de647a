// The installable options module's tray index map; the option list's page lives in the
// user-interface library (ui64/pages/pg_options_page.cpp).
#include "ui64/pages/common/pg_services.h"

namespace {

// Paper-source ids (the option ids of the trays) and the tray index each selects; a tray may
// be known by several ids. The first row wins.
struct TrayRow {
  int32_t trayIndex;
  uint16_t paperSource;
};

constexpr TrayRow kTrayMap[] = {
    {0, 2},       {1, 3},       {1, 13624},   {2, 5},     {2, 13625},   {3, 6},
    {3, 865},     {3, 13626},   {4, 439},     {4, 866},   {4, 13627},   {5, 839},
    {6, 837},     {13, 13364},  {14, 13738},  {14, 13254}, {15, 13663}, {15, 13255},
    {16, 13260},  {17, 13261},  {18, 13262},  {19, 13263}, {25, 7},     {25, 169},
    {25, 800},    {25, 801},    {27, 4},      {27, 618},  {28, 8},      {29, 823},
    {286, 13551}, {299, 13552},
};

}  // namespace

int32_t PgGetTrayIndex(uint32_t paper_source) {
  for (const TrayRow& row : kTrayMap) {
    if (row.paperSource == paper_source) return row.trayIndex;
  }
  return 0;
}
