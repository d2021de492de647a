// The limits of custom paper sizes by tray. One default table serves every model: the list of
// per-model tables is empty in this driver, so a model's own table is never found.
#include "ui64/pages/common/pg_services.h"

namespace {

constexpr FreeSizeLimitEntry kDefaultLimits[] = {
    {3, 3, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 3, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {3, 2, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 2, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {3, 263, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 263, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {0, 0, 0, 0, {}},
};

}  // namespace

const FreeSizeLimitEntry* PgGetFreeSizeLimitTable() { return kDefaultLimits; }

const FreeSizeLimitEntry* PgGetModelSizeLimitTable(DriverContext*) { return nullptr; }
