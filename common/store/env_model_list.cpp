// Lookups in the model list of the context's model record. Owns nothing. Never reads a row
// past the list's count.
#include "common/store/env_model_list.h"

#include "common/base/context.h"
#include "vxp/text.h"

namespace {

const ModelNameList& ListOf(const DriverContext* ctx) {
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return record->models;
}

}  // namespace

int32_t EnvGetModelListCount(const DriverContext* ctx) {
  const ModelNameList& list = ListOf(ctx);
  return list.rows ? list.count : 0;
}

const ModelNameEntry* EnvGetModelListEntry(const DriverContext* ctx, int32_t index) {
  const ModelNameList& list = ListOf(ctx);
  if (!list.rows || index < 0 || index >= list.count) return nullptr;
  return &list.rows[index];
}

const ModelNameEntry* EnvFindModelListEntry(const DriverContext* ctx, const WCHAR* name) {
  if (!name) return nullptr;
  const ModelNameList& list = ListOf(ctx);
  for (int32_t k = 0; list.rows && k < list.count; ++k) {
    const WCHAR* row_name = list.rows[k].name;
    if (row_name && VxpWcsCmp(row_name, name) == 0) return &list.rows[k];
  }
  return nullptr;
}
