// The job stream and the command buffer. The job is a sequence of records, each an 8-byte
// header and a body:
//   offset 0  u8   record type (kGrRec*)
//   offset 1  3    reserved, written 0 (readers take the type from byte 0 alone)
//   offset 4  u32  body length, little-endian
//   offset 8  ...  body
// Printer commands are built in place in a chain of chunks and written as page-data records,
// one per chunk, in pieces of at most 4096 bytes through the spool library's write entry.
// Nothing here writes without a bound spool library.
#pragma once

#include <cstdint>

#include "vxp/spl.h"
#include "vxp/types.h"

struct DriverContext;
struct GrPdev;

constexpr uint8_t kGrRecPageHeaderEnd = 240;  // empty; always follows a page header
constexpr uint8_t kGrRecPageTrailer = 241;    // page trailer text
constexpr uint8_t kGrRecJobHeader = 243;      // job header text, also the job-name line
constexpr uint8_t kGrRecPageHeader = 244;     // page header text
constexpr uint8_t kGrRecPageData = 245;       // printer command records of one chunk
constexpr uint32_t kGrRecordHeaderBytes = 8;
constexpr uint32_t kGrChunkBytes = 10240;             // inline chunk and the growth step
constexpr uint32_t kGrEarlyFlushPending = 0x100000;   // write out early above this much
constexpr uint32_t kGrSpoolPiece = 4096;              // largest single write
constexpr uint32_t kGrTextRecordSpare = 4;            // room for a generator's terminating zero
constexpr uint32_t kGrMaxReservation = 64u << 20;     // one reservation never needs more

// A chunk head; its data bytes follow it in the same block.
struct GrChunk {
  GrChunk* next;
  uint8_t* cursor;  // first free byte
  uint8_t* end;     // past the last data byte
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct GrJobWriter {
  HANDLE printer;  // the printer of the PDEV
  GrPdev* pdev;    // flags, pool, page count, pass-through mode
  struct {
    GrChunk head;
    alignas(8) uint8_t data[kGrChunkBytes];
  } inlineChunk;
  GrChunk* first;  // start of the chunk list (the inline chunk when empty)
  GrChunk* last;   // receives new reservations
  uint32_t pending;  // bytes reserved since the buffer was last emptied
  HMODULE spoolLibrary;  // loaded at the start of a document, freed at its end
  HANDLE spoolHandle;    // from the library's start-document entry
  PFN_DrvSplWritePrinter writeEntry;
};

// Little-endian stores into the command buffer (never through typed pointers).
inline void GrPutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void GrPutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void GrResetCommandBuffer(GrJobWriter* w);
uint8_t* GrReserveCommand(GrJobWriter* w, uint32_t n);  // null on failure
void GrTrimCommand(GrJobWriter* w, uint8_t* end);
int GrFlushCommandBuffer(GrJobWriter* w);  // 1/0; the buffer is emptied either way
void GrFreeCommandChunks(GrJobWriter* w);
int GrWriteSpool(GrJobWriter* w, const void* bytes, uint32_t n);  // 1/0
int GrWritePageData(GrJobWriter* w);                               // 1/0

// A text generator: measuring call (ctx, 0, nullptr, &len), writing call (ctx, len, buffer,
// &written) with kGrTextRecordSpare bytes after the buffer. Negative: failure.
using GrTextGenerator = int32_t (*)(DriverContext* ctx, uint32_t size, char* buffer,
                                    uint32_t* out_length);
int GrWriteTextRecord(GrJobWriter* w, DriverContext* ctx, uint8_t type, GrTextGenerator gen);
int GrWriteJobHeaderRecord(GrJobWriter* w, DriverContext* ctx);
int GrWritePageHeaderRecord(GrJobWriter* w, DriverContext* ctx);  // then the empty end record
int GrWritePageTrailerRecord(GrJobWriter* w, DriverContext* ctx);

int GrBindSpoolLibrary(GrJobWriter* w, HMODULE library);  // 1 when the write entry is found
void GrMoveSpoolBinding(GrJobWriter* to, GrJobWriter* from);
