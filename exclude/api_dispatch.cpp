// Dispatch of the capability and status calls of a handle to the item handlers, and the
// handle's last error. Every call that reaches a handler runs with the printer reopened and
// closes it before it returns. The last error is kept only from level 9 on; around a handler
// the dispatcher presets a default code and puts the caller's earlier code back on success, so
// a successful call leaves the last error as it was.
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"

namespace {

// Capability ids answered only while their main setting is shown.
bool NeedsShownMainField(uint32_t id) {
  switch (id) {
    case 8: case 55: case 61: case 64: case 65: case 70: case 72: case 75: case 126:
      return true;
    default:
      return id >= 262 && id <= 269;
  }
}

// Capability ids not offered under the terminal-server restriction.
bool RestrictedOnTerminalServer(uint32_t id) {
  return (id >= 49 && id <= 53) || (id >= 121 && id <= 123);
}

// The record's handler on the reopened printer, with the shown and terminal-server tests.
int32_t CallCapsHandler(DriverContext* ctx, const ApiItemRecord* rec, uint32_t id,
                        void* buffer) {
  if (!rec || !rec->enabled || !rec->caps) return 0;
  ApiReopenedPrinter printer(ctx);
  if (!printer.ok()) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }
  if (NeedsShownMainField(id) && !ApiIsItemShown(ctx, rec->mainField)) return 0;
  if (RestrictedOnTerminalServer(id) && ApiIsTerminalServerSession(ctx)) return 0;
  // A handler that fails without a code of its own leaves the preset one.
  const int32_t kept = ApiPeekLastError(ctx);
  ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
  const int32_t result = rec->caps(ctx, id, buffer);
  if (result != -1) ApiSetContextLastError(ctx, kept);
  return result;
}

}  // namespace

ApiState* ApiStateOf(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  return static_cast<ApiState*>(ctx->work->apiHandleState);
}

int32_t ApiPeekLastError(DriverContext* ctx) {
  ApiState* state = ApiStateOf(ctx);
  return state ? state->lastError : 0;
}

int32_t ApiSetLastError(uint32_t handle, int32_t code) {
  if (handle == 0 || ApiGetLevel() < VRAXAPI_LEVEL_LAST_ERROR) return 0;
  ApiState* state = ApiStateOf(ApiContextFromHandle(handle));
  if (!state) return 0;
  state->lastError = code;
  return 1;
}

int32_t ApiSetContextLastError(DriverContext* ctx, int32_t code) {
  return ApiSetLastError(ApiHandleFromContext(ctx), code);
}

int32_t ApiGetLastErrorCode(DriverContext* ctx) {
  if (ApiGetLevel() < VRAXAPI_LEVEL_LAST_ERROR) return -1;
  ApiState* state = ApiStateOf(ctx);
  return state ? state->lastError : -1;
}

int32_t ApiGetCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  if (!ctx) return -1;
  if (id == VRAXAPI_CAPS_SUPPORTED_STATUS) return ApiGetSupportedStatusBits(buffer);
  if (id == VRAXAPI_CAPS_SNAPSHOT_BUILD) {
    // The snapshot sizes its own lists: its passes are not the caller's.
    ApiInnerCapsScope inner(ctx);
    return ApiBuildCapsSnapshot(ctx, buffer);
  }
  if (id == VRAXAPI_CAPS_SNAPSHOT_FREE) return ApiFreeCapsSnapshot(ctx, buffer);
  // Every answer counts as the caller's count pass, "nothing" too: a level raised in between
  // must not let the fill pass write into a buffer sized for nothing.
  const ApiListPass pass = ApiBeginListPass(ctx, id, buffer);
  // An id not offered is no error: the answer is simply "nothing".
  const int32_t result =
      ApiIsItemSupported(kApiKindCaps, id) ? ApiQueryCaps(ctx, id, buffer) : 0;
  ApiEndListPass(ctx, id, buffer, result, pass);
  return result;
}

int32_t ApiQueryCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  if (!ctx) return -1;
  return ApiCallCapsRecord(ctx, ApiFindCapsItem(id), id, buffer);
}

int32_t ApiCallCapsRecord(DriverContext* ctx, const ApiItemRecord* rec, uint32_t id,
                          void* buffer) {
  if (!ctx) return -1;
  // A fill pass writes no more than the caller's last count pass of the same id answered; the
  // pass of a call that came through ApiGetCaps is already open, and this one is inner.
  const ApiListPass pass = ApiBeginListPass(ctx, id, buffer);
  const int32_t result = CallCapsHandler(ctx, rec, id, buffer);
  ApiEndListPass(ctx, id, buffer, result, pass);
  return result;
}

int32_t ApiSetStatus(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode) {
  if (!ctx) return -1;
  if (!ApiIsItemSupported(kApiKindStatus, id)) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_UNSUPPORTED);
    return -1;
  }
  return ApiSetStatusItem(ctx, id, record, change_list, mode);
}

int32_t ApiGetStatus(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  if (!ctx) return -1;
  if (!ApiIsItemSupported(kApiKindStatus, id)) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_UNSUPPORTED);
    return -1;
  }
  return ApiGetStatusItem(ctx, id, record, version);
}
