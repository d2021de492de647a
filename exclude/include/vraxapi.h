/* The driver's programming interface for applications (VRAXEXC.DLL). An application opens a
 * handle on a printer by name, asks which items exist, reads capabilities, sets and reads
 * settings items one at a time by numeric id, fetches the resulting device mode and reads the
 * last error of the handle. Plain C: fixed-width types only, ANSI strings in the system code
 * page, every handle a 32-bit value. Applications load the library and resolve the exports by
 * name (the VRAXAPI_PFN_* types); the prototypes are for those that link against it.
 *
 * The ids of the status and capability items, their records and units are in vraxapi_items.h
 * (included below); the larger records in vraxapi_composite.h; the all-capabilities snapshot
 * in vraxapi_snapshot.h; the settings session in vraxapi_session.h. exclude/README.md has a
 * first program.
 *
 * A session of calls:
 *   VRAXDrvCheckAPIVer(name)           the printer's level (0: no such printer)
 *   h = VRAXDrvEnable(name)            a handle (0: failure)
 *   VRAXDrvInit(h, {0, level})         the level the application was written for
 *   VRAXDrvGetCaps / SetStatus / GetStatus / GetDevmode ...
 *   VRAXDrvDisable(h)
 *
 * Levels. The level in use decides which ids, record versions and list lengths exist. It is 3
 * until VRAXDrvInit, also on a printer of a higher level (VRAXDrvEnable and VRAXDrvCheckAPIVer
 * lower it to the printer's level only when that is 3 or less): call VRAXDrvInit first.
 *
 * What the interface guarantees beyond the bare calls:
 * - A set that fails changes nothing: the settings, the printer's settings file and its printer
 *   data are put back as they were before the call, and the change list comes back all zero.
 * - Secrets (passwords, the network key) are set, never read back: a get leaves those fields
 *   zero-filled or as the caller put them (vraxapi_composite.h says which, per record).
 * - Driver information selector VRAXAPI_INFO_PUNCH_LIST copies the punch list into the
 *   record's own text field; the library never reads an address from a record.
 * - A list of the all-capabilities snapshot that cannot be read fails only its own group: its
 *   count is VRAXAPI_CAPS_LIST_FAILED and the rest of the snapshot is complete. */
#ifndef VRAXAPI_H
#define VRAXAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VRAXAPI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define VRAXAPI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* A handle from VRAXDrvEnable: an opaque 32-bit value, never 0 while open. A closed handle is
 * refused, it is never bound again to another printer. */
typedef uint32_t VRAXAPI_HANDLE;

/* ---- API levels ---- */
/* The level a printer offers when its driver defaults name none, and the highest level. */
#define VRAXAPI_LEVEL_DEFAULT 3
#define VRAXAPI_LEVEL_MAX 16
/* From this level the item lists are 64 bytes long (ids 257 and above exist). */
#define VRAXAPI_LEVEL_LONG_LISTS 6
/* Below this level no last error is kept and VRAXDrvGetLastError answers -1. */
#define VRAXAPI_LEVEL_LAST_ERROR 9

/* ---- Records ---- */

/* VRAXDrvInit: the level the application was written for; bytes 0-3 are not read. */
typedef struct VRAXAPI_INIT {
  int32_t reserved; /* 0 */
  int32_t level;    /* 4 */
} VRAXAPI_INIT;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_INIT) == 8, "VRAXAPI_INIT is 8 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_INIT, level) == 4, "level at byte 4");

/* Every status record of VRAXDrvSetStatus and VRAXDrvGetStatus begins with its version; the
 * item's values follow from byte 4, laid out per item and version. */
typedef struct VRAXAPI_STATUS_HEAD {
  uint32_t version; /* 0 */
} VRAXAPI_STATUS_HEAD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_STATUS_HEAD) == 4, "VRAXAPI_STATUS_HEAD is 4 bytes");

/* ---- Item lists ----
 * Lists of item ids (the supported status ids, the change list of VRAXDrvSetStatus) are bit
 * masks: id n is bit (0x80 >> ((n - 1) % 8)) of byte (n - 1) / 8, so ids 257 and above start at
 * byte 32. A list is 32 bytes below level 6 and 64 bytes from level 6 on. */
#define VRAXAPI_ITEM_LIST_SHORT 32
#define VRAXAPI_ITEM_LIST_LONG 64
#define VRAXAPI_ITEM_LIST_MAX VRAXAPI_ITEM_LIST_LONG

/* ---- Capability ids of VRAXDrvGetCaps with a meaning of their own ---- */
#define VRAXAPI_CAPS_SUPPORTED_STATUS 0u        /* the list of supported status ids */
#define VRAXAPI_CAPS_SNAPSHOT_BUILD 0x80000001u /* build the all-capabilities snapshot */
#define VRAXAPI_CAPS_SNAPSHOT_FREE 0x80000002u  /* release it */
#define VRAXAPI_CAPS_KEYED 0x30000u             /* offered at every level */

/* ---- Device modes ----
 * VRAXDrvGetDevmode and VRAXDrvGetDevmodeEx copy the device mode (the 220-byte public part
 * followed by the driver's 1,016-byte private part) into the caller's buffer. The buffer MUST
 * hold VRAXAPI_DEVMODE_COPY_SIZE bytes: the calls take no size and always write exactly that
 * many. With a NULL buffer they copy nothing and answer the size, so an application may ask
 * first and allocate what it is told. */
#define VRAXAPI_DEVMODE_COPY_SIZE 1236

/* Flags of VRAXDrvGetDevmode and VRAXDrvGetDevmodeEx. The first of the three recipe bits that
 * is set chooses how the handle's settings are rebuilt before the copy; the modifier bits add
 * steps. Without a recipe bit the call fails with VRAXAPI_ERR_DEVMODE_FLAGS. */
#define VRAXAPI_DEVMODE_FROM_PRINTER 0x1   /* rebuild from the printer's defaults */
#define VRAXAPI_DEVMODE_FROM_DEFAULTS 0x2  /* rebuild from fresh driver defaults */
#define VRAXAPI_DEVMODE_REVALIDATE 0x4     /* check the handle's current settings again */
/* VRAXDrvGetDevmodeEx only, and only as the whole flags value: merge devmodeIn into the
 * handle's settings. devmodeIn must be a whole device mode of this driver, as a copy out gave
 * it: dmSize 220, dmDriverExtra 1016 and the driver's private part. NULL, or any other device
 * mode, fails with VRAXAPI_ERR_NULL_RECORD and leaves the settings as they were. */
#define VRAXAPI_DEVMODE_MERGE 0x8
#define VRAXAPI_DEVMODE_REFRESH_BIDI 0x10    /* with 0x1 or 0x2: ask the printer again */
#define VRAXAPI_DEVMODE_PROBE_NOTIFY 0x20    /* from level 10: probe notification support */
#define VRAXAPI_DEVMODE_REBUILD_PRESETS 0x40 /* from level 11: rebuild the preset list */

/* ---- Last-error codes (VRAXDrvGetLastError) ---- */
#define VRAXAPI_ERR_NONE 0
#define VRAXAPI_ERR_DEVMODE_FLAGS 1      /* device-mode call without a known flag */
#define VRAXAPI_ERR_UNSUPPORTED 2        /* status id not offered, or refused at this level */
#define VRAXAPI_ERR_NULL_RECORD 5        /* a required record or device mode is NULL, or the
                                            device mode handed in is not a whole one of this
                                            driver */
#define VRAXAPI_ERR_VERSION 6            /* record version not offered at this level */
#define VRAXAPI_ERR_REFUSED 7            /* the value was refused or does not hold */
#define VRAXAPI_ERR_FAILED 100           /* general failure (printer not reopened, no memory) */
#define VRAXAPI_ERR_PRINT_MACRO 1000     /* colour item while a user print macro is in use */
#define VRAXAPI_ERR_TERMINAL_SERVER 1002 /* job action refused in a terminal-server session */
#define VRAXAPI_ERR_BIDI_FAILED 200      /* the printer could not be asked */
#define VRAXAPI_ERR_BIDI_MEMORY 201
#define VRAXAPI_ERR_BIDI_PARAMETER 202

/* ---- Answers ---- */
/* VRAXDrvInit, VRAXDrvSaveQualityData, VRAXDrvRestoreQualityData and VRAXDrvDisable answer 1
 * when done. */
#define VRAXAPI_DONE 1
/* The failure answer of every call that answers a count, a size or a set result. */
#define VRAXAPI_FAILED (-1)
/* VRAXDrvSetStatus: the set was applied. It may also answer the item's highest record version
 * (1-3) when the caller's record version is above it: the set was applied too (or, in
 * VRAXAPI_SET_VERSION_ONLY mode, only asked). Test success with VRAXAPI_SET_SUCCEEDED, never
 * with == 0. */
#define VRAXAPI_SET_DONE 0
#define VRAXAPI_SET_SUCCEEDED(answer) ((answer) >= 0)

/* The mode argument of VRAXDrvSetStatus: VRAXAPI_SET_APPLY (0) sets the item;
 * VRAXAPI_SET_VERSION_ONLY (2) with a record version above the item's highest answers that
 * version and sets nothing (with a version the item knows it sets as 0 does). No other value
 * has a meaning of its own. */
#define VRAXAPI_SET_APPLY 0
#define VRAXAPI_SET_VERSION_ONLY 2

/* ---- Exports ----
 * Every export but VRAXDrvCheckAPIVer and VRAXDrvEnable answers -1 for handle 0 (VRAXDrvInit,
 * VRAXDrvSaveQualityData, VRAXDrvRestoreQualityData: 0; VRAXDrvDisable: 1) and does nothing.
 * A failed call sets the handle's last error (from level 9: VRAXDrvGetLastError); a successful
 * one leaves it as it was. One handle must not be used by two threads at once. */

/* The printer's API level (1-16; 3 when its driver names none); 0 for a NULL or empty name.
 * Also sets the level in use to that level when it is 3 or less. */
int32_t VRAXDrvCheckAPIVer(const char* printerName);
/* A new handle on the printer, 0 on failure. The level in use stays as it was (3 for a fresh
 * process) until VRAXDrvInit. */
VRAXAPI_HANDLE VRAXDrvEnable(const char* printerName);
/* Sets the level in use to init->level, never above the printer's level; VRAXAPI_DONE, or 0
 * for handle 0, a NULL record or a level below 0 (nothing changed). The level belongs to the
 * process: it holds for every open handle. */
int32_t VRAXDrvInit(VRAXAPI_HANDLE handle, const VRAXAPI_INIT* init);
/* One capability (VRAXAPI_CAPS_ITEMS): a count, a value, 0 when not offered at the level in
 * use or by the printer, -1 on failure. Lists are asked twice: NULL for the count, then a
 * buffer of that many elements (the call takes no buffer size). Id 0 answers the list of
 * supported status ids (32 or 64 bytes, VRAXAPI_ITEM_LIST_*). */
int32_t VRAXDrvGetCaps(VRAXAPI_HANDLE handle, uint32_t id, void* buffer);
/* Sets one status item (VRAXAPI_STATUS_ITEMS) from record, whose version word says which
 * fields it carries. Answers VRAXAPI_SET_DONE (0); the item's highest record version (1-3)
 * when record's version is above it (set applied; in mode VRAXAPI_SET_VERSION_ONLY nothing
 * set); -1 on failure, with nothing changed and the last error set; the change list then
 * names nothing (cleared, or left as it was when the id or record was refused at once).
 * changeList (an item list of 32 bytes below level 6, 64 from level 6, or NULL) receives the
 * status items that now read differently: mostly other items, but it may hold the item itself
 * when the printer's rules adjusted it, and the first set on a handle also marks the items it
 * brought into line with the rules (e.g. 262 at level 6 and up). An item the rules change
 * silently is not always marked: read back what matters (vraxapi_items.h).
 * The set may write into the caller's record: item 7 exchanges a custom width and length so
 * that the width is the shorter; item 16 sets the colour of a two-plane text stamp to 0; item
 * 47 clears the flag bits it does not know. */
int32_t VRAXDrvSetStatus(VRAXAPI_HANDLE handle, uint32_t id, void* record, uint8_t* changeList,
                         int32_t mode);
/* Reads one status item into record in the given version (0: version 1; a version above the
 * item's highest fails with last error 6 and leaves the record untouched). Answers the record
 * size of that version, also for a NULL record (nothing written); -1 on failure. Writes the
 * version word and the fields the item fills, nothing else. */
int32_t VRAXDrvGetStatus(VRAXAPI_HANDLE handle, uint32_t id, void* record, int32_t version);
/* Rebuilds the handle's settings by the recipe of flags (VRAXAPI_DEVMODE_*) and copies the
 * device mode into out, which must hold VRAXAPI_DEVMODE_COPY_SIZE bytes, or nothing for NULL.
 * VRAXAPI_DEVMODE_COPY_SIZE, or -1 with the last error set (nothing copied). */
int32_t VRAXDrvGetDevmode(VRAXAPI_HANDLE handle, int32_t flags, void* out);
/* The same; flags exactly VRAXAPI_DEVMODE_MERGE merges devmodeIn (a whole device mode of this
 * driver, VRAXAPI_DEVMODE_COPY_SIZE bytes) first. devmodeIn is only read. */
int32_t VRAXDrvGetDevmodeEx(VRAXAPI_HANDLE handle, int32_t flags, void* out,
                            const void* devmodeIn);
/* Keep a copy of the settings / bring back its quality items; VRAXAPI_DONE, 0 on failure. */
int32_t VRAXDrvSaveQualityData(VRAXAPI_HANDLE handle);
int32_t VRAXDrvRestoreQualityData(VRAXAPI_HANDLE handle);
/* The handle's last-error code (VRAXAPI_ERR_*), -1 for handle 0 or below level 9. */
int32_t VRAXDrvGetLastError(VRAXAPI_HANDLE handle);
/* Closes the handle; always VRAXAPI_DONE. */
int32_t VRAXDrvDisable(VRAXAPI_HANDLE handle);

/* The exports as GetProcAddress hands them out. */
typedef int32_t (*VRAXAPI_PFN_CheckAPIVer)(const char* printerName);
typedef VRAXAPI_HANDLE (*VRAXAPI_PFN_Enable)(const char* printerName);
typedef int32_t (*VRAXAPI_PFN_Init)(VRAXAPI_HANDLE handle, const VRAXAPI_INIT* init);
typedef int32_t (*VRAXAPI_PFN_GetCaps)(VRAXAPI_HANDLE handle, uint32_t id, void* buffer);
typedef int32_t (*VRAXAPI_PFN_SetStatus)(VRAXAPI_HANDLE handle, uint32_t id, void* record,
                                         uint8_t* changeList, int32_t mode);
typedef int32_t (*VRAXAPI_PFN_GetStatus)(VRAXAPI_HANDLE handle, uint32_t id, void* record,
                                         int32_t version);
typedef int32_t (*VRAXAPI_PFN_GetDevmode)(VRAXAPI_HANDLE handle, int32_t flags, void* out);
typedef int32_t (*VRAXAPI_PFN_GetDevmodeEx)(VRAXAPI_HANDLE handle, int32_t flags, void* out,
                                            const void* devmodeIn);
typedef int32_t (*VRAXAPI_PFN_SaveQualityData)(VRAXAPI_HANDLE handle);
typedef int32_t (*VRAXAPI_PFN_RestoreQualityData)(VRAXAPI_HANDLE handle);
typedef int32_t (*VRAXAPI_PFN_GetLastError)(VRAXAPI_HANDLE handle);
typedef int32_t (*VRAXAPI_PFN_Disable)(VRAXAPI_HANDLE handle);

#ifdef __cplusplus
}
#endif

#include "vraxapi_status.h"
#include "vraxapi_items.h"
#include "vraxapi_composite.h"
#include "vraxapi_snapshot.h"
#include "vraxapi_session.h"

#endif /* VRAXAPI_H */
