// The renderer's side of the job-information plug-in: at the start of a document the job
// strings (user code, owner, passwords, user id, document name, authentication items) are asked
// from NRVJC64.DLL in the driver directory and stored in the job's settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/jc_interface.h"
#include "vxp/types.h"

struct DriverContext;

// Items 1-5, 8, 9, 10, 11 (never 6 and 7, the fax number and line).
constexpr uint32_t kGrJobInfoMask = 0x389F;
// Output of the password conversion: at most 256 bytes and a zero.
constexpr size_t kGrAuthPasswordBytes = 257;

// Runs the bridge for the document being started. Always 1: a failure leaves the settings as
// they were and the document goes on.
int GrRunJobInfoPlugin(DriverContext* ctx, HANDLE printer, DWORD job_id);
// 1 when a connection was opened and the masked items walked, else 0.
int GrFetchJobStrings(DriverContext* ctx, HANDLE printer, DWORD job_id, uint32_t mask);
// Reads one item as ANSI text of at most buffer_size / 2 bytes, terminator included. 1 when a
// value was stored in ansi_out, else 0.
int GrGetJobStringItem(DWORD version, const JcItemsTable* table, HANDLE connection, DWORD item,
                       DWORD kind, DWORD buffer_size, char* ansi_out, DWORD* needed);
// Reads one item's wide value into buffer (always ended by a zero character). 0 on success,
// the plug-in's error, or -1 when the item has no value or nothing could be read.
int32_t GrGetPluginItem(const JcItemsTable* table, DWORD item, DWORD buffer_size, WCHAR* buffer,
                        HANDLE connection);
// The stored form of the authentication password (item 10): 0 with out filled (possibly
// empty), else the error or -1. out must hold kGrAuthPasswordBytes.
int32_t GrConvertAuthPassword(HANDLE printer, char* out, const JcConvertTable* convert,
                              const JcItemsTable* items, HANDLE connection);
// 1 when the printer data "AuthenticationSecureMode" reads and has bit 0 set.
int GrIsAuthSecureMode(HANDLE printer);
