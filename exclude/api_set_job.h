// The status set handlers of job type, watermark, identity and security. Each has the SET
// signature of the status tables: 1 done, -1 refused (the last error says why). Caller texts
// are read only within their fields; a text that fills its field without a terminator is
// refused, never cut.
// Passwords, the network key and the user code go to the settings and the job-information
// plug-in only, never to printer data or an ini file.
#pragma once

#include "exclude/api_composite.h"
#include "exclude/api_set_rows.h"

int32_t ApiSetPresetFile(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);  // 1
int32_t ApiSetJobType(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);  // 10
int32_t ApiSetAppStamp(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                       int32_t mode);  // 16
int32_t ApiSetStampSelection(DriverContext* ctx, uint32_t id, void* record,
                             uint8_t* change_list, int32_t mode);  // 17
int32_t ApiSetUserId(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode);  // 26
int32_t ApiSetDriverCommand(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);  // 50
int32_t ApiSetCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                          int32_t mode);  // 55
int32_t ApiSetStoredPreset(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);  // 56
int32_t ApiSetAuthentication(DriverContext* ctx, uint32_t id, void* record,
                             uint8_t* change_list, int32_t mode);  // 59
int32_t ApiSetNetworkKey(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);  // 60

// Test seams, for models whose capability lists are not built and a machine without device
// fonts: every capability answer these handlers see (the watermark ids included), and the
// installed-font test. Null puts the real ones back.
void ApiSetJobCapsProbeForTest(ApiCompositeCapsProbe probe);
using ApiJobFontProbe = int32_t (*)(DriverContext* ctx, const char* face_name);
void ApiSetJobFontProbeForTest(ApiJobFontProbe probe);

inline constexpr ApiSetHandlerRow kApiJobSetHandlers[] = {
    {1, ApiSetPresetFile},       {10, ApiSetJobType},      {16, ApiSetAppStamp},
    {17, ApiSetStampSelection},  {26, ApiSetUserId},       {50, ApiSetDriverCommand},
    {55, ApiSetCopyProtect},     {56, ApiSetStoredPreset}, {59, ApiSetAuthentication},
    {60, ApiSetNetworkKey},
};
