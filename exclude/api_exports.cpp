// The twelve exports of the programming interface. Each maps the caller's 32-bit handle back to
// its context through the handle table and hands the rest to its work function under the one
// exception guard, so nothing thrown leaves the library. Handle 0, and a handle the table does
// not know (forged or already closed), get the answer of handle 0 and nothing is done.
#include <type_traits>

#include "exclude/api_devmode.h"
#include "exclude/api_internal.h"
#include "vraxapi.h"
#include "vxp/types.h"

VRAX_EXPORT int32_t VRAXDrvCheckAPIVer(const char* printerName) {
  return ApiGuarded<int32_t>(0, [&] { return ApiCheckApiVersion(printerName); });
}

VRAX_EXPORT VRAXAPI_HANDLE VRAXDrvEnable(const char* printerName) {
  return ApiGuarded<VRAXAPI_HANDLE>(0, [&] { return ApiEnable(printerName); });
}

VRAX_EXPORT int32_t VRAXDrvInit(VRAXAPI_HANDLE handle, const VRAXAPI_INIT* init) {
  return ApiGuarded<int32_t>(0, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiInit(ctx, init) : 0;
  });
}

VRAX_EXPORT int32_t VRAXDrvGetCaps(VRAXAPI_HANDLE handle, uint32_t id, void* buffer) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiGetCaps(ctx, id, buffer) : -1;
  });
}

VRAX_EXPORT int32_t VRAXDrvSetStatus(VRAXAPI_HANDLE handle, uint32_t id, void* record,
                                     uint8_t* changeList, int32_t mode) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiSetStatus(ctx, id, record, changeList, mode) : -1;
  });
}

VRAX_EXPORT int32_t VRAXDrvGetStatus(VRAXAPI_HANDLE handle, uint32_t id, void* record,
                                     int32_t version) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiGetStatus(ctx, id, record, version) : -1;
  });
}

VRAX_EXPORT int32_t VRAXDrvGetDevmode(VRAXAPI_HANDLE handle, int32_t flags, void* out) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiGetDevmode(ctx, flags, out) : -1;
  });
}

VRAX_EXPORT int32_t VRAXDrvGetDevmodeEx(VRAXAPI_HANDLE handle, int32_t flags, void* out,
                                        const void* devmodeIn) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiGetDevmodeEx(ctx, flags, out, devmodeIn) : -1;
  });
}

VRAX_EXPORT int32_t VRAXDrvSaveQualityData(VRAXAPI_HANDLE handle) {
  return ApiGuarded<int32_t>(0, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiSaveQualityData(ctx) : 0;
  });
}

VRAX_EXPORT int32_t VRAXDrvRestoreQualityData(VRAXAPI_HANDLE handle) {
  return ApiGuarded<int32_t>(0, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiRestoreQualityData(ctx) : 0;
  });
}

VRAX_EXPORT int32_t VRAXDrvGetLastError(VRAXAPI_HANDLE handle) {
  return ApiGuarded<int32_t>(-1, [&] {
    DriverContext* ctx = ApiContextFromHandle(handle);
    return ctx ? ApiGetLastErrorCode(ctx) : -1;
  });
}

// The handle leaves the table before its context is released, so a second Disable, or a call
// racing with this one, finds no context to use.
VRAX_EXPORT int32_t VRAXDrvDisable(VRAXAPI_HANDLE handle) {
  return ApiGuarded<int32_t>(1, [&] {
    DriverContext* ctx = ApiUnregisterHandle(handle);
    return ctx ? ApiDisable(ctx) : 1;
  });
}

// Applications resolve the exports by name and call them through these types.
static_assert(std::is_same_v<decltype(&VRAXDrvCheckAPIVer), VRAXAPI_PFN_CheckAPIVer>);
static_assert(std::is_same_v<decltype(&VRAXDrvEnable), VRAXAPI_PFN_Enable>);
static_assert(std::is_same_v<decltype(&VRAXDrvInit), VRAXAPI_PFN_Init>);
static_assert(std::is_same_v<decltype(&VRAXDrvGetCaps), VRAXAPI_PFN_GetCaps>);
static_assert(std::is_same_v<decltype(&VRAXDrvSetStatus), VRAXAPI_PFN_SetStatus>);
static_assert(std::is_same_v<decltype(&VRAXDrvGetStatus), VRAXAPI_PFN_GetStatus>);
static_assert(std::is_same_v<decltype(&VRAXDrvGetDevmode), VRAXAPI_PFN_GetDevmode>);
static_assert(std::is_same_v<decltype(&VRAXDrvGetDevmodeEx), VRAXAPI_PFN_GetDevmodeEx>);
static_assert(std::is_same_v<decltype(&VRAXDrvSaveQualityData), VRAXAPI_PFN_SaveQualityData>);
static_assert(
    std::is_same_v<decltype(&VRAXDrvRestoreQualityData), VRAXAPI_PFN_RestoreQualityData>);
static_assert(std::is_same_v<decltype(&VRAXDrvGetLastError), VRAXAPI_PFN_GetLastError>);
static_assert(std::is_same_v<decltype(&VRAXDrvDisable), VRAXAPI_PFN_Disable>);
