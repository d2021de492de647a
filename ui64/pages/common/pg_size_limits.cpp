// The limits of custom paper sizes by tray and orientation. One default table serves every
// model: the list of per-model tables is empty in this driver, so a model's own table is never
// found. Tables are static and never written.
#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "ui64/pages/common/pg_custom_size.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/text.h"

namespace {

// Kind 3 rows serve every platform. Lengths in 1/1200 inch: metric maximum and minimum length,
// maximum and minimum width, then the same in the inch columns.
constexpr FreeSizeLimitEntry kDefaultLimits[] = {
    {3, 3, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 3, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {3, 2, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 2, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {3, 263, 2, 0, {14408, 6600, 14408, 6600, 14412, 6600, 14412, 6600}},
    {3, 263, 1, 0, {21636, 6600, 14408, 6600, 21636, 6600, 14412, 6600}},
    {0, 0, 0, 0, {}},
};

// No model of this driver has a table of its own.
constexpr FreeSizeModelLimits kModelLimits[] = {{0, nullptr}};
constexpr int32_t kModelLimitCount = 0;

// The position (from 1) of the printer's driver name in the model record's model-name list;
// 0 when it is not there.
int32_t ModelPosition(DriverContext* ctx) {
  const ModelRecord* record = ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  const WCHAR* driver = EnvGetDriverName(ctx);
  if (!driver || !record->models.rows) return 0;
  for (uint16_t i = 0; i < record->models.count; ++i) {
    const WCHAR* name = record->models.rows[i].name;
    if (name && VxpWcsCmpNoCase(name, driver) == 0) return i + 1;
  }
  return 0;
}

}  // namespace

const FreeSizeLimitEntry* PgGetFreeSizeLimitTable() { return kDefaultLimits; }

const FreeSizeModelLimits* PgGetModelFreeSizeLimits(int32_t* count) {
  if (count) *count = kModelLimitCount;
  return kModelLimits;
}

const FreeSizeLimitEntry* PgFindModelSizeLimitTable(const FreeSizeModelLimits* rows,
                                                    int32_t count, int32_t position) {
  if (!rows || position < 1 || position > 32) return nullptr;
  const uint32_t bit = 1u << (position - 1);
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i].modelMask & bit) return rows[i].table;
  }
  return nullptr;
}

const FreeSizeLimitEntry* PgGetModelSizeLimitTable(DriverContext* ctx) {
  int32_t count = 0;
  const FreeSizeModelLimits* rows = PgGetModelFreeSizeLimits(&count);
  // The empty list needs no driver name.
  if (!ctx || count == 0) return nullptr;
  return PgFindModelSizeLimitTable(rows, count, ModelPosition(ctx));
}
