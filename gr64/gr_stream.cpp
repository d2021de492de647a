// The command buffer and the job-stream records. Commands are built in place in chunks from
// the PDEV's pool; a flush writes one page-data record per chunk, in pieces of at most 4096
// bytes through the spool library's write entry. Never writes without a bound library (a job
// that was never started has nowhere to go), and never trusts a reservation size: it is
// checked before the chunk size is computed.
#include "gr64/gr_stream.h"

#include <cassert>

#include "gr64/gr_cmdstring.h"
#include "gr64/gr_pdev.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/spool.h"

namespace {

// A chunk big enough for one reservation of n bytes, in whole growth steps.
uint64_t ChunkDataBytes(uint32_t n) {
  return (uint64_t{n - 1} / kGrChunkBytes + 1) * kGrChunkBytes;
}

void PutRecordHeader(uint8_t* header, uint8_t type, uint32_t length) {
  header[0] = type;
  header[1] = header[2] = header[3] = 0;
  GrPutU32(header + 4, length);
}

}  // namespace

void GrResetCommandBuffer(GrJobWriter* w) {
  GrChunk* chunk = &w->inlineChunk.head;
  chunk->next = nullptr;
  chunk->cursor = w->inlineChunk.data;
  chunk->end = w->inlineChunk.data + kGrChunkBytes;
  w->first = w->last = chunk;
  w->pending = 0;
}

uint8_t* GrReserveCommand(GrJobWriter* w, uint32_t n) {
  if (n == 0 || n > kGrMaxReservation || !w->last) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GrChunk* last = w->last;
  // A request that would exactly fill the chunk opens a new one too: a chunk never ends full.
  if (static_cast<size_t>(last->end - last->cursor) <= n) {
    if (w->pending > kGrEarlyFlushPending && !GrFlushCommandBuffer(w)) return nullptr;
    uint64_t data_bytes = ChunkDataBytes(n);
    auto* chunk = static_cast<GrChunk*>(GrPoolAlloc(w->pdev->pool, sizeof(GrChunk) + data_bytes));
    if (!chunk) return nullptr;
    chunk->next = nullptr;
    chunk->cursor = chunk->Data();
    chunk->end = chunk->Data() + data_bytes;
    w->last->next = chunk;
    w->last = chunk;
    last = chunk;
  }
  uint8_t* p = last->cursor;
  last->cursor += n;
  // At most a cap per reservation and a flush above 1 MiB: the count stays far from wrapping,
  // but a caller that never flushes must not make it wrap either.
  w->pending = w->pending > UINT32_MAX - n ? UINT32_MAX : w->pending + n;
  return p;
}

void GrTrimCommand(GrJobWriter* w, uint8_t* end) {
  GrChunk* last = w->last;
  if (!last || end < last->Data() || end > last->cursor) {
    assert(!"trim outside the last reservation");
    return;
  }
  size_t used = static_cast<size_t>(end - last->Data());
  used = (used + 3) & ~size_t{3};
  // Rounding up never passes the cursor: only a reservation's unused tail is given back.
  uint8_t* cursor = last->Data() + used;
  if (cursor < last->cursor) last->cursor = cursor;
  // The pending count is not reduced: it only decides an early write-out.
}

int GrFlushCommandBuffer(GrJobWriter* w) {
  if (w->pending == 0) return 1;
  int ok = GrWritePageData(w);
  GrFreeCommandChunks(w);
  GrResetCommandBuffer(w);
  return ok;
}

void GrFreeCommandChunks(GrJobWriter* w) {
  GrChunk* chunk = w->inlineChunk.head.next;
  while (chunk) {
    GrChunk* next = chunk->next;
    GrPoolFree(w->pdev->pool, chunk);
    chunk = next;
  }
  w->inlineChunk.head.next = nullptr;
}

int GrWriteSpool(GrJobWriter* w, const void* bytes, uint32_t n) {
  if (n == 0) return 1;
  if (!w->spoolLibrary || !w->writeEntry) {
    // No document was started: nothing of a job is lost, so the write-failed flag stays clear.
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return 0;
  }
  auto* p = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    DWORD piece = n < kGrSpoolPiece ? n : kGrSpoolPiece;
    DWORD written = 0;
    if (!w->writeEntry(w->spoolHandle, const_cast<uint8_t*>(p), piece, &written) ||
        written != piece) {
      if (w->pdev) w->pdev->flags |= kGrFlagWriteFailed;
      return 0;
    }
    p += piece;
    n -= piece;
  }
  return 1;
}

int GrWritePageData(GrJobWriter* w) {
  for (GrChunk* chunk = w->first; chunk; chunk = chunk->next) {
    // Pass-through first page: the raw bytes of the escape replace the page's commands.
    if (w->pdev->passThroughMode && w->pdev->pageCount == 1) return 1;
    uint32_t length = static_cast<uint32_t>(chunk->cursor - chunk->Data());
    uint8_t header[kGrRecordHeaderBytes];
    PutRecordHeader(header, kGrRecPageData, length);
    if (!GrWriteSpool(w, header, sizeof header) || !GrWriteSpool(w, chunk->Data(), length))
      return 0;
  }
  return 1;
}

int GrWriteTextRecord(GrJobWriter* w, DriverContext* ctx, uint8_t type, GrTextGenerator gen) {
  uint32_t length = 0;
  if (gen(ctx, 0, nullptr, &length) < 0) return 0;
  if (length > kGrMaxReservation) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto* block = static_cast<uint8_t*>(
      GrPoolAlloc(w->pdev->pool, kGrRecordHeaderBytes + length + kGrTextRecordSpare));
  if (!block) return 0;
  PutRecordHeader(block, type, length);
  uint32_t written = 0;
  char* body = reinterpret_cast<char*>(block + kGrRecordHeaderBytes);
  // Both passes must agree: a body of another length would not match its header.
  int ok = gen(ctx, length, body, &written) >= 0 && written == length &&
           GrWriteSpool(w, block, kGrRecordHeaderBytes + length);
  GrPoolFree(w->pdev->pool, block);
  return ok;
}

int GrWriteJobHeaderRecord(GrJobWriter* w, DriverContext* ctx) {
  return GrWriteTextRecord(w, ctx, kGrRecJobHeader, GrExpandJobStart);
}

int GrWritePageHeaderRecord(GrJobWriter* w, DriverContext* ctx) {
  if (!GrWriteTextRecord(w, ctx, kGrRecPageHeader, GrExpandPageStart)) return 0;
  uint8_t header[kGrRecordHeaderBytes];
  PutRecordHeader(header, kGrRecPageHeaderEnd, 0);
  return GrWriteSpool(w, header, sizeof header);
}

int GrWritePageTrailerRecord(GrJobWriter* w, DriverContext* ctx) {
  return GrWriteTextRecord(w, ctx, kGrRecPageTrailer, GrExpandPageEnd);
}

int GrBindSpoolLibrary(GrJobWriter* w, HMODULE library) {
  w->spoolLibrary = library;
  w->writeEntry = library ? reinterpret_cast<PFN_DrvSplWritePrinter>(
                                GetProcAddress(library, "DrvSplWritePrinter"))
                          : nullptr;
  return w->writeEntry != nullptr;
}

void GrMoveSpoolBinding(GrJobWriter* to, GrJobWriter* from) {
  to->spoolLibrary = from->spoolLibrary;
  to->spoolHandle = from->spoolHandle;
  to->writeEntry = from->writeEntry;
  from->spoolLibrary = nullptr;
  from->spoolHandle = nullptr;
  from->writeEntry = nullptr;
}
