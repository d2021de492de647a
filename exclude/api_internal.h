// The frame of the driver's programming interface inside vraxexc: the item records and their
// handler types, the process-wide level state, the handle table, and the operations the exports
// and the handlers share. Handlers receive the handle's DriverContext, never a raw handle; the
// handle table is the only way from a 32-bit handle back to a context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/store/env_file.h"
#include "vraxapi.h"
#include "vxp/spool.h"

// ---- Item records ----

// CAPS: the answer (a size, a count or a value; with a null buffer the size or count), -1.
using ApiCapsHandler = int32_t (*)(DriverContext* ctx, uint32_t id, void* buffer);
// SET and VERIFY: 1 done (the new value holds); anything else is a failure.
using ApiSetHandler = int32_t (*)(DriverContext* ctx, uint32_t id, void* record,
                                  uint8_t* change_list, int32_t mode);
using ApiVerifyHandler = int32_t (*)(DriverContext* ctx, uint32_t id, void* record,
                                     uint8_t* change_list, int32_t mode);
// GET: the size of the record for that version (also with a null record), -1.
using ApiGetHandler = int32_t (*)(DriverContext* ctx, uint32_t id, void* record,
                                  int32_t version);

constexpr size_t kApiRelatedFields = 8;

// One row of the status and capability tables.
struct ApiItemRecord {
  int32_t id;                             // 0
  int32_t enabled;                        // 4: 0 = refused
  int32_t version;                        // 8: highest record version the handlers know
  uint16_t mainField;                     // 12: setting item the id stands for, 0 none
  uint16_t reserved;                      // 14
  ApiCapsHandler caps;                    // 16: capability tables only
  ApiSetHandler set;                      // 24: status tables only
  ApiVerifyHandler verify;                // 32
  ApiGetHandler get;                      // 40
  uint16_t related[kApiRelatedFields];    // 48: items the dependent-change step watches, 0 ends
};
static_assert(sizeof(ApiItemRecord) == 64);
static_assert(offsetof(ApiItemRecord, mainField) == 12);
static_assert(offsetof(ApiItemRecord, caps) == 16);
static_assert(offsetof(ApiItemRecord, set) == 24);
static_assert(offsetof(ApiItemRecord, verify) == 32);
static_assert(offsetof(ApiItemRecord, get) == 40);
static_assert(offsetof(ApiItemRecord, related) == 48);

// Kinds of ApiIsItemSupported and ApiBuildItemMask.
constexpr int32_t kApiKindCaps = 0;
constexpr int32_t kApiKindStatus = 1;

// Item lists and masks: id n is bit 0x80 >> ((n - 1) % 8) of byte (n - 1) / 8, ids 1-512.
constexpr size_t kApiMaskBytes = 64;
constexpr uint32_t kApiMaskIdMax = 512;

// ---- Process-wide level state (api_levels.cpp, under its lock) ----

struct ApiGlobals {
  uint8_t capsSupported[kApiMaskBytes];
  uint8_t statusSupported[kApiMaskBytes];
  int32_t apiLevel;     // the level in use; every level test reads it
  int32_t apiMaxLevel;  // the level of the printer named in the last level check
};

// ---- Handle table (api_handles.cpp) ----

// A new handle for ctx: never 0, unique among open handles, and a closed handle is not given
// out again. 0 for a null context, one already registered, or a full table.
uint32_t ApiRegisterHandle(DriverContext* ctx);
// Takes the handle out of the table; its context, or null for 0, forged or closed handles.
DriverContext* ApiUnregisterHandle(uint32_t handle);
// The open handle's context; null for 0, forged or closed handles.
DriverContext* ApiContextFromHandle(uint32_t handle);
// The handle ctx is registered under, 0 when none.
uint32_t ApiHandleFromContext(const DriverContext* ctx);

// A handle for a context built outside the interface (no ApiState), for the length of one
// call; an already registered context keeps its handle and stays registered.
class ApiTemporaryHandle {
 public:
  explicit ApiTemporaryHandle(DriverContext* ctx);
  ~ApiTemporaryHandle();
  ApiTemporaryHandle(const ApiTemporaryHandle&) = delete;
  ApiTemporaryHandle& operator=(const ApiTemporaryHandle&) = delete;

  uint32_t get() const { return handle_; }

 private:
  uint32_t handle_;
  bool owned_;
};

// ---- Levels and supported items (api_levels.cpp) ----

// VRAXDrvCheckAPIVer: the printer's level (0 for a null or empty name).
int32_t ApiCheckApiVersion(const char* printer_name);
// VRAXDrvInit: 1 done, 0 refused.
int32_t ApiInit(DriverContext* ctx, const VRAXAPI_INIT* init);
// The level in use.
int32_t ApiGetLevel();
// The maximum level of the printer named in the last level check.
int32_t ApiGetMaxLevel();
// Sets the level in use (a whole-process change: Enable raises it for its own work and puts it
// back); ApiSetLevels sets both, for tests that start from a known state.
void ApiSetLevel(int32_t level);
void ApiSetLevels(int32_t level, int32_t max_level);
// Rebuilds both supported masks at the maximum level.
void ApiBuildSupportMasks();
// 1 when the id of that kind is offered, else 0.
int32_t ApiIsItemSupported(int32_t kind, uint32_t id);
// The list of supported status ids into buffer (or its length for null); the length.
int32_t ApiGetSupportedStatusBits(void* buffer);

// ---- Level tables, as the capability lookup reads them (api_levels.cpp) ----
// The id counts of a level for items of that kind: ids 1..low and 257..high exist (a high
// count below 257: no high ids). A level above 16 reads row 16; a level below 0 has no ids.
void ApiGetLevelCounts(int32_t kind, int32_t level, uint32_t* low, uint32_t* high);

// ---- Item tables (api_status_tables.cpp; capabilities: api_caps.h) ----

// The status record of id at the level in use, or null.
const ApiItemRecord* ApiFindStatusItem(uint32_t id);
// The 64-byte mask of the ids of that kind this build offers.
const uint8_t* ApiBuildItemMask(int32_t kind);

// Placeholder handlers the status rows point to until their handlers are built: each fails.
int32_t ApiSetPending(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);
int32_t ApiVerifyPending(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);
int32_t ApiGetPending(DriverContext* ctx, uint32_t id, void* record, int32_t version);

// ---- Open and close (api_enable.cpp) ----

// VRAXDrvEnable: a registered handle on the printer, 0 on failure (nothing left behind).
uint32_t ApiEnable(const char* printer_name);
// VRAXDrvDisable on a context already out of the handle table (or never in it): frees its
// ApiState and releases it. Always 1.
int32_t ApiDisable(DriverContext* ctx);
// Test hooks: the nth step of Enable on this thread that can fail does (each block it
// allocates, the context, the chapter list, the handle); 0 disarms. ApiEnableFailurePending
// tells whether the armed step is still ahead.
void ApiFailEnableStep(int n);
int ApiEnableFailurePending();
// The settings-ini entries the interface keeps for itself: quality entry 128 (a copy of entry
// 0's path with 'y' before its extension, and its name) and stamp entry 256 (made from stamp 0
// when its section has no kind yet; an existing one is left alone).
void ApiReserveIniEntries(DriverContext* ctx);
// Stores the model node of item's main control in its ControlDesc; 1 done, 0.
int32_t ApiBindMainControlNode(DriverContext* ctx, uint16_t item);

// ---- Dispatch and last error (api_dispatch.cpp) ----

int32_t ApiGetCaps(DriverContext* ctx, uint32_t id, void* buffer);
// The capability answer of a supported id (the dispatcher's checks, then its CAPS handler).
int32_t ApiQueryCaps(DriverContext* ctx, uint32_t id, void* buffer);
// ApiQueryCaps with the record given: the printer reopened, the shown and terminal-server
// tests, the handler called with the last error preset to 100 (the earlier code back unless it
// answers -1), the printer closed. 0 for a missing, disabled or handler-less record.
int32_t ApiCallCapsRecord(DriverContext* ctx, const ApiItemRecord* rec, uint32_t id,
                          void* buffer);
int32_t ApiSetStatus(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode);
int32_t ApiGetStatus(DriverContext* ctx, uint32_t id, void* record, int32_t version);
// Stores code for the handle; 1 stored, 0 (handle 0, below the last-error level, no ApiState).
int32_t ApiSetLastError(uint32_t handle, int32_t code);
// VRAXDrvGetLastError: the stored code, or -1.
int32_t ApiGetLastErrorCode(DriverContext* ctx);

// The handle's ApiState, or null (no work block, a context the interface did not open).
ApiState* ApiStateOf(DriverContext* ctx);
// The stored code whatever the level (the dispatchers keep and put it back), 0 without state.
int32_t ApiPeekLastError(DriverContext* ctx);
// ApiSetLastError for the handle ctx is registered under.
int32_t ApiSetContextLastError(DriverContext* ctx, int32_t code);
// (ApiWin32ErrorPairs lives with ApiRecordLastError: common/base/api_state.h.)

// ---- The all-capabilities snapshot (api_caps_snapshot.cpp) ----

// VRAXDrvGetCaps with VRAXAPI_CAPS_SNAPSHOT_BUILD / _FREE.
int32_t ApiBuildCapsSnapshot(DriverContext* ctx, void* buffer);
int32_t ApiFreeCapsSnapshot(DriverContext* ctx, void* buffer);

// ---- Status cores (api_set_status.cpp, api_get_status.cpp) ----

int32_t ApiSetStatusItem(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);
int32_t ApiGetStatusItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);

// ---- The SetStatus transaction and the dependent-change step (api_set_status.cpp,
// ---- api_propagate.cpp, api_status_tables.cpp) ----

// The status transaction with the record given (ApiSetStatusItem looks it up by id): the
// refusals, the SET handler, the dependent changes and the VERIFY handler, everything the set
// may have written put back on failure. -1, 0 done, or the item's record version.
int32_t ApiRunSetTransaction(DriverContext* ctx, const ApiItemRecord* item, uint32_t id,
                             void* record, uint8_t* change_list, int32_t mode);
// The caller's record version against the item's highest (unsigned): 0 not above, 1 above,
// 2 above with mode 2 (a version query), and 2 for a null record.
int32_t ApiCheckRecordVersion(uint32_t id, const void* record, int32_t item_version,
                              int32_t mode);
// The picture a set is judged against: the current settings into the saved copy (with their
// own font lists) and the hidden/greyed state of every watched field.
void ApiTakeSetSnapshot(DriverContext* ctx, const ApiItemRecord* item, const void* record,
                        const uint8_t* change_list);
void ApiSnapshotConstraints(DriverContext* ctx);
// The model's change rules of what the set touched, the derived fields, and the change list
// (when given) of the status items that now read differently.
void ApiPropagateChanges(DriverContext* ctx, const ApiItemRecord* item, const void* record,
                         uint8_t* change_list);
// The bytes of a change list at the level in use: 32 below level 6, 64 from level 6.
uint32_t ApiChangeListBytes();
// Sets id's bit when the id has an enabled record at the level in use and its byte lies in
// the list; 1 marked, 0.
int32_t ApiMarkChanged(uint8_t* change_list, uint32_t id);

// A status item's on/off setting; extra bit 0x1: its other fields count only while the
// switch is usable, 0x2: cover and mark types count only while it is on.
struct ApiSwitchFieldRow {
  uint32_t id;
  uint16_t field;
  uint16_t reserved;
  uint32_t extra;
};
constexpr int32_t kApiSwitchFieldRows = 16;
extern const ApiSwitchFieldRow ApiSwitchFieldTable[kApiSwitchFieldRows];
// The switch field of a status id, 0 when none; *row (optional) gets its row or null.
uint16_t ApiFindSwitchField(uint32_t id, const ApiSwitchFieldRow** row);
// 1 for ids 14 and 15 while the margin switch is on.
int32_t ApiNeedsMarginReset(DriverContext* ctx, uint32_t id);
// The margins back to their defaults when the margin switch is off.
void ApiResetMarginsIfOff(DriverContext* ctx);

// The setting items a status id's set may write, which the dependent-change step watches
// for it, in the order it examines them; *count gets their number (0: none, null result).
const uint16_t* ApiGetRelatedFields(uint32_t id, uint32_t* count);

// ---- The printer and its driver files (api_printer.cpp) ----

// Opens the context's printer again by its stored name into both handle slots and *out;
// 1 done, 0. The caller closes *out.
int32_t ApiReopenPrinter(DriverContext* ctx, HANDLE* out, PRINTER_DEFAULTSW* defaults);
// The driver defaults ini of the printer into out (capacity in characters, NUL included);
// its length, 0 when none.
uint32_t ApiGetDriverIniPath(HANDLE printer, WCHAR* out, uint32_t capacity);
// The folder of the printer's driver library with its trailing backslash; its length, 0.
uint32_t ApiGetDriverDirectory(HANDLE printer, WCHAR* out, uint32_t capacity);
int32_t ApiReadPrinterIniInt(HANDLE printer, const WCHAR* section, const WCHAR* key,
                             int32_t fallback);
// An integer of the driver defaults ini, 0 when missing.
int32_t ApiReadFunc1(HANDLE printer, const WCHAR* section, const WCHAR* key);
int32_t ApiHasFunc1Bit0(DriverContext* ctx);
int32_t ApiHasFunc1Bit1(DriverContext* ctx);
int32_t ApiHasFunc1Bit2(DriverContext* ctx);
int32_t ApiHasFunc1Bits(DriverContext* ctx, uint32_t mask);
int32_t ApiRefreshBidiState(DriverContext* ctx, int32_t query);

// The printer reopened for one call: both handle slots of the context hold it while the object
// lives; it is closed and the slots get back what they held when the object goes, so a nested
// call on the same handle leaves its caller's printer handle as it was.
class ApiReopenedPrinter {
 public:
  explicit ApiReopenedPrinter(DriverContext* ctx, PRINTER_DEFAULTSW* defaults = nullptr);
  ~ApiReopenedPrinter();
  ApiReopenedPrinter(const ApiReopenedPrinter&) = delete;
  ApiReopenedPrinter& operator=(const ApiReopenedPrinter&) = delete;

  bool ok() const { return handle_ != nullptr; }

 private:
  DriverContext* ctx_;
  HANDLE handle_ = nullptr;
  HANDLE savedPrinter_ = nullptr;
  HANDLE savedPrinter2_ = nullptr;
};

// ---- The exception guard of every export ----
// Each call is one call sequence: it runs inside a read scope, so the stored files it reads
// (printer data, ini files, machine.ini) are looked at once each, not once per value.

template <class R, class Fn>
R ApiGuarded(R failure, Fn&& fn) noexcept {
  try {
    EnvReadScope scope;
    return fn();
  } catch (...) {
    return failure;
  }
}
