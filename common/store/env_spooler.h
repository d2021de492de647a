// Spooler information: the printer and driver records read into owned buffers with the
// two-call size protocol, the few facts of the printer record a context caches (connection
// state, names, attributes), the connection tests and the "AdminChange" printer-data switch.
// Owns no state beyond the context's cache. Never trusts a size the spooler reported without
// asking again into a buffer of that size.
#pragma once

#include <cstdint>

#include "vxp/spool.h"
#include "vxp/types.h"

struct DriverContext;

// Connection states of the context's printer cache.
constexpr int32_t kEnvConnectionUnknown = 0;
constexpr int32_t kEnvConnectionServer = 1;  // reached through a print server
constexpr int32_t kEnvConnectionLocal = 2;

// A new zero-filled buffer holding GetPrinterW data of that level, or null. Free it with
// EnvFreeMemory.
void* EnvGetPrinterInfo(HANDLE printer, DWORD level);
// A new buffer holding GetPrinterDriverW data (default environment) of that level, or null;
// level 3 (DRIVER_INFO_3W) is the one the driver uses. Free it with EnvFreeMemory.
void* EnvGetPrinterDriverInfo(HANDLE printer, DWORD level);
// Fills the context's printer cache where it is still empty. Nothing without both arguments.
void EnvCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx);
// 1 when the printer's Attributes share a bit with mask (cached, else read and cached); 0
// when the record cannot be read.
int EnvTestPrinterAttributes(DWORD mask, DriverContext* ctx);
// EnvTestPrinterAttributes(PRINTER_ATTRIBUTE_ENABLE_BIDI).
int EnvIsBidiEnabled(DriverContext* ctx);
// 1 when the context's printer is reached through a print server; the answer is cached.
int EnvIsPrinterConnection(DriverContext* ctx);
// 1 when the printer record of the handle names a server.
int EnvIsConnectionHandle(HANDLE printer);
// The negation of EnvIsConnectionHandle: 1 also when the record cannot be read.
int EnvIsLocalPrinterHandle(HANDLE printer);
// 1 when the record is given and names a server.
int EnvIsConnectionInfo(const PRINTER_INFO_2W* info);
// 1 when printer data "AdminChange" (a 4-byte value) was read into *value and is not 0.
int EnvIsAdminChangeOn(HANDLE printer, int32_t* value);
