/* The public header as a C application sees it: it compiles as C11 with every warning an
 * error, its records have the layout the library reads, and the exports and their pointer
 * types agree. Compiled only; nothing here runs. */
#include "vraxapi.h"
#include "vraxapi_status.h"

_Static_assert(sizeof(VRAXAPI_HANDLE) == 4, "handles are 32-bit");
_Static_assert(sizeof(VRAXAPI_INIT) == 8, "init record is 8 bytes");
_Static_assert(sizeof(VRAXAPI_STATUS_HEAD) == 4, "status head is 4 bytes");
_Static_assert(VRAXAPI_ITEM_LIST_MAX == 64, "item lists up to 64 bytes");
_Static_assert(VRAXAPI_DEVMODE_COPY_SIZE == 1236, "device-mode copy size");
_Static_assert(sizeof(VRAXAPI_STATUS_RECORD) == VRAXAPI_STATUS_RECORD_SIZE, "status record");
_Static_assert(sizeof(VRAXAPI_COLOR_RECORD) == VRAXAPI_STATUS_RECORD_SIZE, "colour record");
_Static_assert(sizeof(VRAXAPI_COLOR_BALANCE_RECORD) == VRAXAPI_STATUS_RECORD_SIZE,
               "colour balance record");
_Static_assert(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, imageRed) == 26, "image red at 26");
_Static_assert(sizeof(VRAXAPI_PRESET_RECORD) == 824, "preset record");
_Static_assert(sizeof(VRAXAPI_JOB_TYPE_RECORD) == VRAXAPI_JOB_TYPE_SIZE_V3, "job type record");
_Static_assert(sizeof(VRAXAPI_STAMP_RECORD) == 420, "stamp record");
_Static_assert(sizeof(VRAXAPI_HEADER_FOOTER_RECORD) == 108, "header and footer record");
_Static_assert(sizeof(VRAXAPI_DRIVER_INFO_RECORD) == 300, "driver information record");
_Static_assert(offsetof(VRAXAPI_DRIVER_INFO_RECORD, u.v.size) == 28, "list size at 28");
_Static_assert(sizeof(VRAXAPI_COPY_PROTECT_RECORD) == 172, "copy-protect record");
_Static_assert(sizeof(VRAXAPI_AUTH_RECORD) == 524, "authentication record");
_Static_assert(sizeof(VRAXAPI_NETWORK_KEY_RECORD) == 44, "network key record");
_Static_assert(sizeof(VRAXAPI_TRAY_INFO_RECORD) == 56, "tray information record");
_Static_assert(sizeof(VRAXAPI_CHAPTER_RECORD) == 40, "chapter record");

int vraxapi_c_check(void);

int vraxapi_c_check(void) {
  VRAXAPI_PFN_CheckAPIVer check_api_ver = VRAXDrvCheckAPIVer;
  VRAXAPI_PFN_Enable enable = VRAXDrvEnable;
  VRAXAPI_PFN_Init init = VRAXDrvInit;
  VRAXAPI_PFN_GetCaps get_caps = VRAXDrvGetCaps;
  VRAXAPI_PFN_SetStatus set_status = VRAXDrvSetStatus;
  VRAXAPI_PFN_GetStatus get_status = VRAXDrvGetStatus;
  VRAXAPI_PFN_GetDevmode get_devmode = VRAXDrvGetDevmode;
  VRAXAPI_PFN_GetDevmodeEx get_devmode_ex = VRAXDrvGetDevmodeEx;
  VRAXAPI_PFN_SaveQualityData save_quality = VRAXDrvSaveQualityData;
  VRAXAPI_PFN_RestoreQualityData restore_quality = VRAXDrvRestoreQualityData;
  VRAXAPI_PFN_GetLastError get_last_error = VRAXDrvGetLastError;
  VRAXAPI_PFN_Disable disable = VRAXDrvDisable;
  VRAXAPI_INIT init_record = {0, VRAXAPI_LEVEL_MAX};
  VRAXAPI_STATUS_HEAD head = {1u};
  VRAXAPI_STATUS_RECORD status = {0};
  VRAXAPI_COLOR_BALANCE_RECORD balance = {0};
  VRAXAPI_DRIVER_INFO_RECORD info = {0};
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX] = {0};
  uint8_t devmode[VRAXAPI_DEVMODE_COPY_SIZE] = {0};
  uint32_t ids[] = {VRAXAPI_CAPS_SUPPORTED_STATUS, VRAXAPI_CAPS_SNAPSHOT_BUILD,
                    VRAXAPI_CAPS_SNAPSHOT_FREE, VRAXAPI_CAPS_KEYED};
  int32_t errors[] = {VRAXAPI_ERR_NONE,       VRAXAPI_ERR_DEVMODE_FLAGS,
                      VRAXAPI_ERR_UNSUPPORTED, VRAXAPI_ERR_NULL_RECORD,
                      VRAXAPI_ERR_VERSION,    VRAXAPI_ERR_REFUSED,
                      VRAXAPI_ERR_FAILED,     VRAXAPI_ERR_PRINT_MACRO,
                      VRAXAPI_ERR_TERMINAL_SERVER, VRAXAPI_ERR_BIDI_FAILED,
                      VRAXAPI_ERR_BIDI_MEMORY, VRAXAPI_ERR_BIDI_PARAMETER};
  VRAXAPI_HANDLE handle;
  int32_t sum = 0;

  /* Never called: the check is that these calls type-check as an application writes them. */
  if (ids[0] != 0u) {
    handle = enable("printer");
    sum += check_api_ver("printer") + init(handle, &init_record) +
           get_caps(handle, ids[3], NULL) +
           set_status(handle, 1u, &head, changes, 0) + get_status(handle, 1u, &head, 1) +
           get_status(handle, VRAXAPI_STATUS_DRIVER_INFO, &info, 1) +
           get_devmode(handle, 0x1, devmode) + get_devmode_ex(handle, 0x8, devmode, devmode) +
           save_quality(handle) + restore_quality(handle) + get_last_error(handle) +
           get_status(handle, 7u, &status, 2) + get_status(handle, 43u, &balance, 1) +
           disable(handle);
  }
  return (int)(sum + errors[0] + (int32_t)VRAXAPI_LEVEL_DEFAULT);
}
