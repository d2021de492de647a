// The scripting exports of the fake plug-ins: each fake defines the functions of its block as
// plain C exports, a test resolves them with GetProcAddress on its own handle of the fake (the
// loader shares one module per file, so the fake's state outlives every FreeLibrary of the
// driver). A fake's log holds call names, kinds, numbers and sizes only, never a value.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// Every fake: forget every scripted answer, stored value and the log.
using FakeResetFn = void (*)();
// The log since the last reset ("entry;entry;..."); copies at most size - 1 bytes and a
// terminator, returns the log's full length.
using FakeLogFn = DWORD (*)(char* out, DWORD size);
inline constexpr char kFakeResetName[] = "FakeReset";
inline constexpr char kFakeLogName[] = "FakeLog";

// ---- NRVJC64 (job information) ----
// Stores text as the printer's value of kind; null text forgets it.
using FakeJcSetValueFn = void (*)(LPCWSTR printer, DWORD kind, LPCWSTR text);
// Copies the printer's value of kind (at most chars - 1 characters and a terminator) with the
// form and byte size it was written with; 1 when the fake holds one.
using FakeJcGetValueFn = int (*)(LPCWSTR printer, DWORD kind, WCHAR* out, DWORD chars,
                                 DWORD* form, DWORD* bytes);
// Makes table slot answer code without doing its work, for kind (0: every kind).
using FakeJcSetResultFn = void (*)(DWORD slot, DWORD kind, DWORD code);
// Makes the item read report bytes as the size needed for kind (0: the value's real size).
using FakeJcSetNeededFn = void (*)(DWORD kind, DWORD bytes);
// Grants or refuses an interface version.
using FakeJcGrantFn = void (*)(DWORD version, int granted);
inline constexpr char kFakeJcSetValueName[] = "FakeJcSetValue";
inline constexpr char kFakeJcGetValueName[] = "FakeJcGetValue";
inline constexpr char kFakeJcSetResultName[] = "FakeJcSetResult";
inline constexpr char kFakeJcSetNeededName[] = "FakeJcSetNeeded";
inline constexpr char kFakeJcGrantName[] = "FakeJcGrant";

// ---- ZMPNInf (print notification) ----
// The answers for the printer (ANSI name): the capability entry's result and mask, the value
// entry's result and mask.
using FakePnSetFn = void (*)(const char* printer, DWORD cap_result, DWORD cap_mask,
                             DWORD value_result, DWORD value_mask);
inline constexpr char kFakePnSetName[] = "FakePnSet";
// A library without the value entry: the fake built as ZMPNInfNoValue.so (a fake cannot hide
// its own export from GetProcAddress).
inline constexpr char kFakePnNoValueFile[] = "ZMPNInfNoValue.so";

// ---- qx4man64 (bidirectional library) ----
// The printer as the library sees it: supported flag (0: opens, but unsupported) and model.
using FakeBidiSetPrinterFn = void (*)(LPCWSTR printer, int supported, LPCWSTR model);
// The bytes of a data code and the count its read returns (kFakeBidiWholeEntries: the whole
// u32 entries of the bytes).
using FakeBidiSetDataFn = void (*)(LPCWSTR printer, DWORD code, const void* bytes, DWORD size,
                                   int32_t count);
inline constexpr int32_t kFakeBidiWholeEntries = INT32_MIN;
// Makes the sizing read of a data code report needed (0: the real size).
using FakeBidiSetNeededFn = void (*)(LPCWSTR printer, DWORD code, DWORD needed);
// A second-level item: its bytes, whether the read succeeds, and the last error the sizing
// read leaves.
using FakeBidiSetSecondFn = void (*)(LPCWSTR printer, DWORD item, const void* bytes, DWORD size,
                                     BOOL ok, DWORD sizing_error);
// Makes slot 0-7 (kFakeBidiInit: the initialise export) fail with last_error (kFakeBidiNoFailure:
// stop failing).
using FakeBidiFailFn = void (*)(DWORD slot, DWORD last_error);
inline constexpr DWORD kFakeBidiInit = 99;
inline constexpr DWORD kFakeBidiNoFailure = ~0u;
// Makes the data read sleep this long first (widens the window of the concurrency test).
using FakeBidiSetDelayFn = void (*)(DWORD milliseconds);
inline constexpr char kFakeBidiSetPrinterName[] = "FakeBidiSetPrinter";
inline constexpr char kFakeBidiSetDataName[] = "FakeBidiSetData";
inline constexpr char kFakeBidiSetNeededName[] = "FakeBidiSetNeeded";
inline constexpr char kFakeBidiSetSecondName[] = "FakeBidiSetSecond";
inline constexpr char kFakeBidiFailName[] = "FakeBidiFail";
inline constexpr char kFakeBidiSetDelayName[] = "FakeBidiSetDelay";

// ---- ZMBIDISS (print server's management service) ----
// The server the library reports for a local printer name (wide): its type byte and the name
// of the server's printer.
using FakeZmSetServerFn = void (*)(LPCWSTR printer, DWORD server_type, LPCWSTR server_printer);
// A server file under its remote path as the driver will ask it (ANSI, compared without case);
// null bytes with size 0: an empty file. FakeZmRemoveFile forgets it (the size query then
// fails).
using FakeZmSetFileFn = void (*)(const char* remote, const void* bytes, DWORD size);
using FakeZmRemoveFileFn = void (*)(const char* remote);
// A printer-data value of the server printer: its registry type and bytes.
using FakeZmSetPrinterDataFn = void (*)(const char* value, DWORD reg_type, const void* bytes,
                                        DWORD size);
// The server printer's device mode (any size: the driver must refuse a wrong one); null bytes:
// none served.
using FakeZmSetDevmodeFn = void (*)(const void* bytes, DWORD size);
// Makes the named entry answer code without doing its work (0: normal again); for
// "ZMGetServerType" code is the whole result. "ZMPrintConfigDisConnect" still closes the
// connection and "ZMSetDevmode" still records its arguments.
using FakeZmSetResultFn = void (*)(const char* entry, DWORD code);
// The OS record the library reports (major version, platform id).
using FakeZmSetOsFn = void (*)(DWORD major, DWORD platform_id);
// The arguments of the last "ZMSetDevmode", each at most chars - 1 characters and a
// terminator; 1 when it was called since the last reset.
using FakeZmLastSetDevmodeFn = int (*)(WCHAR* printer, WCHAR* dll, WCHAR* entry, DWORD chars);
// The number of connections open now (connect minus disconnect).
using FakeZmOpenConnectionsFn = int (*)();
inline constexpr char kFakeZmSetServerName[] = "FakeZmSetServer";
inline constexpr char kFakeZmSetFileName[] = "FakeZmSetFile";
inline constexpr char kFakeZmRemoveFileName[] = "FakeZmRemoveFile";
inline constexpr char kFakeZmSetPrinterDataName[] = "FakeZmSetPrinterData";
inline constexpr char kFakeZmSetDevmodeName[] = "FakeZmSetDevmode";
inline constexpr char kFakeZmSetResultName[] = "FakeZmSetResult";
inline constexpr char kFakeZmSetOsName[] = "FakeZmSetOs";
inline constexpr char kFakeZmLastSetDevmodeName[] = "FakeZmLastSetDevmode";
inline constexpr char kFakeZmOpenConnectionsName[] = "FakeZmOpenConnections";
// A library without "ZMRegFileGetData": the fake built as ZMBIDISSNoRegData.so (a fake cannot
// hide its own export from GetProcAddress).
inline constexpr char kFakeZmNoRegDataFile[] = "ZMBIDISSNoRegData.so";
