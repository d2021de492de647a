// Items 10 and 26 (the job type and the identity texts of a job), 59 and 60 (authentication and
// the network key). The identity values are refreshed from the job-information plug-in first.
// Passwords and the network key never leave the driver: a password field of the record is
// always zero-filled, and its flag bit only says that a password which fits it is stored.
#include <cstring>
#include <initializer_list>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "vraxapi.h"

namespace {

using Record = VRAXAPI_JOB_TYPE_RECORD;

// Kind masks of the job-information plug-in.
constexpr uint32_t kJcOwner = 0x2;
constexpr uint32_t kJcJobPassword = 0x4;
constexpr uint32_t kJcUserId = 0x8;
constexpr uint32_t kJcDocument = 0x10;
constexpr uint32_t kJcStoredPassword = 0x80;
// The capability that gives the longest job password the printer takes.
constexpr uint32_t kCapsJobPasswordLength = 83;
constexpr int32_t kLongPassword = 8;
// The fields that are meaningful in every version, and the text fields of version 3.
constexpr uint32_t kFlagsAlways = VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_OWNER |
                                  VRAXAPI_JOB_DOCUMENT | VRAXAPI_JOB_MERGE_FILE |
                                  VRAXAPI_JOB_OVERLAY;
constexpr uint32_t kFlagsVersion3 = VRAXAPI_JOB_DOCUMENT_M8 | VRAXAPI_JOB_DOCUMENT_M9 |
                                    VRAXAPI_JOB_DOCUMENT_M10 | VRAXAPI_JOB_SHARED_DATA;

constexpr uint32_t Off(size_t offset) { return static_cast<uint32_t>(offset); }

// 1 when the setting holds a text of min..max bytes; the text itself is not kept.
bool HasSecret(DriverContext* ctx, uint32_t item, uint32_t min, uint32_t max) {
  char text[1100];
  const uint32_t length = ApiReadItemAnsi(ctx, item, text, sizeof text);
  std::memset(text, 0, sizeof text);
  return length >= min && length <= max;
}

// Takes the setting's value from the settings ini again (another program may have changed it).
void RereadFromIni(DriverContext* ctx, uint32_t item) {
  SettingItem* row = nullptr;
  ItmGetValue(ctx, item, &row);
  if (row) StgReadItemFromIni(ctx, row, EnvGetSettingsIniPath(ctx), nullptr, nullptr);
}

}  // namespace

int32_t ApiGetJobType(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size < 0 || !record) return size;
  const int32_t v = ApiEffectiveVersion(version);
  int32_t password_length = ApiCompositeAskCaps(ctx, kCapsJobPasswordLength, nullptr);
  if (password_length == 0 || password_length == -1) password_length = 4;
  if (password_length == kLongPassword && v < 2) {
    return ApiCompositeFail(ctx, VRAXAPI_ERR_VERSION);
  }

  RereadFromIni(ctx, kItmId_vdmPrnMethod);
  RereadFromIni(ctx, kItmId_vdmSharedPrnData);
  ApiPutRecordU32(record, Off(offsetof(Record, printMethod)),
                  ApiGetStored(ctx, kItmId_vdmPrnMethod));

  // Every text field of the version starts zero-filled; version 1 ends before its padding.
  uint8_t* base = static_cast<uint8_t*>(record);
  std::memset(base + offsetof(Record, userId), 0,
              offsetof(Record, jobPassword8) - offsetof(Record, userId));
  if (v >= 2) {
    std::memset(base + offsetof(Record, jobPassword8), 0,
                offsetof(Record, documentNameM8) - offsetof(Record, jobPassword8));
  }
  if (v >= 3) {
    std::memset(base + offsetof(Record, documentNameM8), 0,
                offsetof(Record, reserved) - offsetof(Record, documentNameM8));
  }

  uint32_t flags = kFlagsAlways | (v >= 3 ? kFlagsVersion3 : 0);
  ApiJcReadItems(ctx, kJcUserId);
  ApiCopyItemTextIfFits(ctx, kItmId_vdmUserID, record, Off(offsetof(Record, userId)), 1, 8);
  ApiJcReadItems(ctx, kJcJobPassword);
  if (v < 2) {
    if (HasSecret(ctx, kItmId_vdmJOBPassword, 1, 4)) flags |= VRAXAPI_JOB_PASSWORD4;
  } else if (HasSecret(ctx, kItmId_vdmJOBPassword, 1, 8)) {
    flags |= VRAXAPI_JOB_PASSWORD8;
  }
  ApiJcReadItems(ctx, kJcStoredPassword);
  if (v < 2) {
    if (HasSecret(ctx, kItmId_vdmStoredPassword, 1, 4)) flags |= VRAXAPI_JOB_STORED_PASSWORD4;
  } else if (HasSecret(ctx, kItmId_vdmStoredPassword, 1, 8)) {
    flags |= VRAXAPI_JOB_STORED_PASSWORD8;
    if (v >= 3) flags |= VRAXAPI_JOB_STORED_PASSWORD_M9 | VRAXAPI_JOB_STORED_PASSWORD_M10;
  }
  ApiJcReadItems(ctx, kJcOwner);
  ApiCopyItemTextIfFits(ctx, kItmId_vdmOwnerName, record, Off(offsetof(Record, ownerName)), 1,
                        16);
  ApiJcReadItems(ctx, kJcDocument);
  ApiCopyItemTextIfFits(ctx, kItmId_vdmDocumentName, record,
                        Off(offsetof(Record, documentName)), 1, 16);
  ApiCopyItemTextIfFits(ctx, kItmId_vdmMergeFileName, record,
                        Off(offsetof(Record, mergeFileName)), 1, 64);
  ApiCopyItemTextIfFits(ctx, kItmId_wdmOvlPath, record, Off(offsetof(Record, overlayPath)), 1,
                        259);
  if (v >= 3) {
    for (size_t field : {offsetof(Record, documentNameM8), offsetof(Record, documentNameM9),
                         offsetof(Record, documentNameM10)}) {
      ApiCopyItemTextIfFits(ctx, kItmId_vdmDocumentName, record, Off(field), 1, 16);
    }
    ApiPutRecordU32(record, Off(offsetof(Record, sharedPrinterData)),
             ApiGetStored(ctx, kItmId_vdmSharedPrnData));
  }
  ApiPutRecordU32(record, Off(offsetof(Record, flags)), flags);
  return size;
}

int32_t ApiGetUserId(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return VRAXAPI_JOB_TYPE_SIZE_V1;
  ApiPutRecordU32(record, Off(offsetof(Record, flags)), 0);
  ApiJcReadItems(ctx, kJcUserId);
  if (ApiCopyItemTextIfFits(ctx, kItmId_vdmUserID, record, Off(offsetof(Record, userId)), 1, 8)) {
    ApiPutRecordU32(record, Off(offsetof(Record, flags)), VRAXAPI_JOB_USER_ID);
  }
  return VRAXAPI_JOB_TYPE_SIZE_V1;
}

int32_t ApiGetAuthentication(DriverContext* ctx, uint32_t id, void* record, int32_t) {
  const int32_t size = id == VRAXAPI_STATUS_NETWORK_KEY ? sizeof(VRAXAPI_NETWORK_KEY_RECORD)
                                                         : sizeof(VRAXAPI_AUTH_RECORD);
  if (!record) return size;
  uint32_t mode = 0;
  if (ApiGetStored(ctx, kItmId_vdmPrnFuncAuthenticationMode) != 0) {
    mode = ApiGetStored(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode) != 0 ? 2 : 1;
  }
  // Only the mode: the names, the password and the key are set, never read back.
  ApiPutRecordU32(record, Off(offsetof(VRAXAPI_AUTH_RECORD, mode)), mode);
  return size;
}
