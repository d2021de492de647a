// The model description reader: byte classes, text buffers, the statement reader and the value
// readers. Owns no state beyond the records it hands out, the allocation test hook and each
// thread's arena in use and cleared arena chunks kept for its next parse. Never
// reads a byte past the data it was given, whatever the data ends in (mid-statement, mid-quote,
// mid-hex run, on a DBCS lead byte), and never writes past a buffer's capacity.
#include "common/model/mdl_reader.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// GCC says it builds with the address checker by __SANITIZE_ADDRESS__, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define MDL_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDL_ARENA_POISONS 1
#endif
#endif
#if defined(MDL_ARENA_POISONS)
#include <sanitizer/asan_interface.h>
#endif

#include "common/store/env_lang.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/text.h"

// ---- Byte classes ----

namespace {

constexpr bool InSet(int byte, const char* set) {
  for (; *set != 0; ++set) {
    if (static_cast<unsigned char>(*set) == byte) return true;
  }
  return false;
}

struct ByteClassTable {
  uint8_t bits[256];
};

constexpr ByteClassTable MakeByteClasses() {
  ByteClassTable table{};
  for (int b = 0; b < 256; ++b) {
    uint8_t bits = 0;
    bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    bool digit = b >= '0' && b <= '9';
    if (b == '\t' || b == '\n' || b == '\r' || b == ' ' || InSet(b, "\"#$%&'()*,./:;<=>?{}|")) {
      bits |= kMdlClassSeparator;
    }
    if (letter || digit || InSet(b, "/@[\\]^_`")) bits |= kMdlClassKeyword;
    if (b > 0x20 && b < 0x7F && b != '/' && b != ':') bits |= kMdlClassOption;
    if (b == ' ' || b == '\t') bits |= kMdlClassBlank;
    if (b == '\n' || b == '\r') bits |= kMdlClassLineEnd;
    if ((b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f')) bits |= kMdlClassHexLetter;
    if (digit) bits |= kMdlClassDigit;
    table.bits[b] = bits;
  }
  return table;
}

constexpr ByteClassTable kByteClasses = MakeByteClasses();

// MdlKeywordRunLength finds the keyword class by its two ranges of ASCII.
constexpr bool KeywordClassIsTheRanges() {
  for (int b = 0; b < 256; ++b) {
    bool inRanges = (b >= kMdlKeywordLow1 && b <= kMdlKeywordHigh1) ||
                    (b >= kMdlKeywordLow2 && b <= kMdlKeywordHigh2);
    if (((kByteClasses.bits[b] & kMdlClassKeyword) != 0) != inRanges) return false;
  }
  return true;
}
static_assert(KeywordClassIsTheRanges());

constexpr bool OptionClassIsTheRange() {
  for (int b = 0; b < 256; ++b) {
    bool inRange = b > 0x20 && b < 0x7F && b != '/' && b != ':';
    if (((kByteClasses.bits[b] & kMdlClassOption) != 0) != inRange) return false;
  }
  return true;
}
static_assert(OptionClassIsTheRange());

std::atomic<int32_t> g_failAfter{-1};

}  // namespace

const uint8_t g_MdlByteClass[256] = {
#define R(n) kByteClasses.bits[n], kByteClasses.bits[n + 1], kByteClasses.bits[n + 2], \
    kByteClasses.bits[n + 3], kByteClasses.bits[n + 4], kByteClasses.bits[n + 5],   \
    kByteClasses.bits[n + 6], kByteClasses.bits[n + 7]
    R(0),   R(8),   R(16),  R(24),  R(32),  R(40),  R(48),  R(56),
    R(64),  R(72),  R(80),  R(88),  R(96),  R(104), R(112), R(120),
    R(128), R(136), R(144), R(152), R(160), R(168), R(176), R(184),
    R(192), R(200), R(208), R(216), R(224), R(232), R(240), R(248),
#undef R
};

// ---- Diagnostics ----

namespace {

#define MDL_DROP_TEXT(name, text) text,
const char* const kDropReasonTexts[kMdlDropReasonCount] = {MDL_DROP_REASONS(MDL_DROP_TEXT)};
#undef MDL_DROP_TEXT

}  // namespace

const char* MdlDropReasonText(int32_t reason) {
  if (reason < 0 || reason >= kMdlDropReasonCount) reason = kMdlDropNone;
  return kDropReasonTexts[reason];
}

void MdlAddDiagnostic(MdlDiagnostics* list, uint32_t line, int32_t reason) {
  if (list == nullptr) return;
  if (list->count >= static_cast<uint32_t>(kMdlMaxDiagnostics)) {
    if (list->missed < UINT32_MAX) list->missed++;
    return;
  }
  if (reason < 0 || reason >= kMdlDropReasonCount) reason = kMdlDropNone;
  list->entries[list->count++] = {line, static_cast<uint16_t>(reason)};
}

// ---- Memory ----

// Blocks up to this size come from malloc and are cleared here (see MdlAllocZeroed).
constexpr size_t kSmallBlock = 1024;

// ---- The record arena ----

namespace {

// Room is taken in chunks that double from the first size up to the last. A chunk is
// zero-filled when it is taken and no byte of it is handed out twice, so blocks need no
// clearing.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLastChunk = size_t{1} << 20;
// Chunks of a freed arena, cleared again, wait for the next parse of the thread up to this
// many bytes: a fresh chunk costs a page fault per page each time, more than its clearing.
constexpr size_t kKeptChunkBytes = size_t{4} << 20;
constexpr size_t kArenaAlign = 16;  // as malloc's blocks
#if defined(MDL_ARENA_POISONS)
// Blocks are kept apart by poisoned bytes, so the address checker still sees a record
// overrun into the next one.
constexpr size_t kRedZone = 16;
#else
constexpr size_t kRedZone = 0;
#endif

struct ArenaChunk {
  ArenaChunk* next;
  uint8_t* end;
  uint8_t* top;  // end of the bytes handed out, once the arena moved on to another chunk
  alignas(kArenaAlign) uint8_t data[1];
};

void PoisonChunk(ArenaChunk* chunk) {
#if defined(MDL_ARENA_POISONS)
  __asan_poison_memory_region(chunk->data, static_cast<size_t>(chunk->end - chunk->data));
#else
  (void)chunk;
#endif
}

void UnpoisonChunk(ArenaChunk* chunk) {
#if defined(MDL_ARENA_POISONS)
  __asan_unpoison_memory_region(chunk->data, static_cast<size_t>(chunk->end - chunk->data));
#else
  (void)chunk;
#endif
}

// The cleared chunks kept for this thread's next arena, largest first; freed with the thread.
struct KeptChunks {
  ArenaChunk* first = nullptr;
  size_t bytes = 0;
  ~KeptChunks() {
    for (ArenaChunk* chunk = first; chunk != nullptr;) {
      ArenaChunk* next = chunk->next;
      UnpoisonChunk(chunk);
      std::free(chunk);
      chunk = next;
    }
  }
};

thread_local MdlArena* t_arena = nullptr;
thread_local KeptChunks t_kept;

size_t RoomOf(const ArenaChunk* chunk) { return static_cast<size_t>(chunk->end - chunk->data); }

// Keeps a chunk whose bytes up to `top` were handed out, or frees it.
void KeepOrFree(ArenaChunk* chunk, uint8_t* top) {
  size_t room = RoomOf(chunk);
  if (t_kept.bytes + room > kKeptChunkBytes) {
    UnpoisonChunk(chunk);
    std::free(chunk);
    return;
  }
  UnpoisonChunk(chunk);
  std::memset(chunk->data, 0, static_cast<size_t>(top - chunk->data));
  PoisonChunk(chunk);
  ArenaChunk** at = &t_kept.first;
  while (*at != nullptr && RoomOf(*at) > room) at = &(*at)->next;
  chunk->next = *at;
  *at = chunk;
  t_kept.bytes += room;
}

// A cleared chunk of at least `room` bytes: a kept one when there is one, else a new one.
ArenaChunk* TakeChunk(size_t room) {
  if (t_kept.first != nullptr && RoomOf(t_kept.first) >= room) {
    ArenaChunk* chunk = t_kept.first;
    t_kept.first = chunk->next;
    t_kept.bytes -= RoomOf(chunk);
    return chunk;
  }
  auto* chunk = static_cast<ArenaChunk*>(std::calloc(1, offsetof(ArenaChunk, data) + room));
  if (chunk == nullptr) return nullptr;
  chunk->end = chunk->data + room;
  PoisonChunk(chunk);
  return chunk;
}

}  // namespace

struct MdlArena {
  ArenaChunk* chunks;  // newest first
  uint8_t* cursor;     // next free byte of the newest chunk
  size_t nextChunk;    // data bytes of the next chunk
  // The chunk that held the block MdlFree last passed over: a state is freed list by list in
  // the order its records were taken, so the next block is mostly in the same chunk.
  const ArenaChunk* lastFreed;
};

MdlArena* MdlNewArena() {
  auto* arena = static_cast<MdlArena*>(std::calloc(1, sizeof(MdlArena)));
  if (arena != nullptr) arena->nextChunk = kFirstChunk;
  return arena;
}

void MdlFreeArena(MdlArena* arena) {
  if (arena == nullptr) return;
  if (t_arena == arena) t_arena = nullptr;
  uint8_t* top = arena->cursor;
  for (ArenaChunk* chunk = arena->chunks; chunk != nullptr;) {
    ArenaChunk* next = chunk->next;
    KeepOrFree(chunk, top);
    chunk = next;
    if (chunk != nullptr) top = chunk->top;
  }
  std::free(arena);
}

MdlArena* MdlUseArena(MdlArena* arena) {
  MdlArena* previous = t_arena;
  t_arena = arena;
  return previous;
}

static bool ChunkHolds(const ArenaChunk* chunk, uintptr_t address) {
  return address >= reinterpret_cast<uintptr_t>(chunk->data) &&
         address < reinterpret_cast<uintptr_t>(chunk->end);
}

// The chunk of the arena holding the block, or null.
static const ArenaChunk* ChunkOf(const MdlArena* arena, const void* block) {
  auto address = reinterpret_cast<uintptr_t>(block);
  for (const ArenaChunk* chunk = arena->chunks; chunk != nullptr; chunk = chunk->next) {
    if (ChunkHolds(chunk, address)) return chunk;
  }
  return nullptr;
}

bool MdlArenaHolds(const MdlArena* arena, const void* block) {
  if (arena == nullptr || block == nullptr) return false;
  return ChunkOf(arena, block) != nullptr;
}

// A zero-filled block of 1 to kMdlArenaBlockLimit bytes, or null without memory.
static void* ArenaTake(MdlArena* arena, size_t bytes) {
  size_t step = (bytes + kRedZone + kArenaAlign - 1) & ~(kArenaAlign - 1);
  if (arena->chunks == nullptr || step > static_cast<size_t>(arena->chunks->end - arena->cursor)) {
    ArenaChunk* chunk = TakeChunk(arena->nextChunk);
    if (chunk == nullptr) return nullptr;
    if (arena->chunks != nullptr) arena->chunks->top = arena->cursor;
    chunk->next = arena->chunks;
    chunk->top = nullptr;
    arena->chunks = chunk;
    arena->cursor = chunk->data;
    size_t room = RoomOf(chunk);
    arena->nextChunk = room < kLastChunk ? room * 2 : kLastChunk;
  }
  void* block = arena->cursor;
  arena->cursor += step;
#if defined(MDL_ARENA_POISONS)
  __asan_unpoison_memory_region(block, bytes);
#endif
  return block;
}

void* MdlAllocZeroed(size_t bytes) {
  int32_t left = g_failAfter.load(std::memory_order_relaxed);
  if (left == 0) return nullptr;
  if (left > 0) g_failAfter.store(left - 1, std::memory_order_relaxed);
  if (bytes == 0) bytes = 1;
  if (t_arena != nullptr && bytes <= kMdlArenaBlockLimit) return ArenaTake(t_arena, bytes);
  // The C library's calloc never takes a block from its per-thread cache of freed small
  // blocks, while malloc does: a parse takes and gives back tens of thousands of records of a
  // few dozen bytes. Large blocks keep calloc, which gets fresh pages zeroed for free.
  if (bytes > kSmallBlock) return std::calloc(1, bytes);
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  // Hides from the compiler that the block is malloc's, so it does not merge the clear below
  // and the call back into calloc.
  asm("" : "+r"(block));
  std::memset(block, 0, bytes);
  return block;
}

void* MdlAllocUnfilled(size_t bytes) {
  if (bytes <= kMdlArenaBlockLimit) return MdlAllocZeroed(bytes);
  int32_t left = g_failAfter.load(std::memory_order_relaxed);
  if (left == 0) return nullptr;
  if (left > 0) g_failAfter.store(left - 1, std::memory_order_relaxed);
  return std::malloc(bytes);
}

void MdlFree(void* block) {
  if (block == nullptr) return;
  // A block of the arena in use goes back with the arena.
  MdlArena* arena = t_arena;
  if (arena != nullptr) {
    const ArenaChunk* last = arena->lastFreed;
    if (last != nullptr && ChunkHolds(last, reinterpret_cast<uintptr_t>(block))) return;
    if (const ArenaChunk* chunk = ChunkOf(arena, block)) {
      arena->lastFreed = chunk;
      return;
    }
  }
  std::free(block);
}

void MdlTestFailAllocAfter(int32_t count) {
  g_failAfter.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

char* MdlDupString(const char* text) {
  if (text == nullptr) return nullptr;
  size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MdlAllocZeroed(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

// ---- The reader ----

namespace {

// The lead bytes of the code page the last reader of this thread used. A code page's lead
// bytes come from a fixed table, so they are asked for again only when the machine's code
// page changes; the values below 4 name other code pages by the machine's settings and are
// never kept.
struct LeadByteCache {
  UINT codePage;
  bool filled;
  uint8_t bits[32];
};
thread_local LeadByteCache t_leadBytes;

void SetBit(uint8_t* bits, uint8_t byte) {
  bits[byte >> 3] |= static_cast<uint8_t>(1u << (byte & 7));
}
bool HasBit(const uint8_t* bits, uint8_t byte) { return (bits[byte >> 3] >> (byte & 7)) & 1; }

void FillLeadBytes(uint8_t* bits) {
  // Lead bytes are taken once per file: the code page cannot change under one parse.
  UINT codePage = GetACP();
  LeadByteCache& cache = t_leadBytes;
  if (codePage > 3 && cache.filled && cache.codePage == codePage) {
    std::memcpy(bits, cache.bits, sizeof(cache.bits));
    return;
  }
  for (int b = 0x80; b < 0x100; ++b) {
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b))) SetBit(bits, static_cast<uint8_t>(b));
  }
  if (codePage > 3) {
    cache.codePage = codePage;
    cache.filled = true;
    std::memcpy(cache.bits, bits, sizeof(cache.bits));
  }
}

// The bytes below 0x80 MdlReadValue looks at by themselves; the other value stops are bytes of
// 0x80 or more. The run scan below finds its candidates from this list alone.
constexpr uint8_t kValueStopBytes[] = {'\n', '\r', '"', '(', ')', '{', '}', '%'};
static_assert(sizeof(kValueStopBytes) == 8);

}  // namespace

static MdlReader* NewReader(const uint8_t* view, uint32_t size, uint32_t ownsView) {
  MdlReader* reader = static_cast<MdlReader*>(MdlAllocZeroed(sizeof(MdlReader)));
  if (reader == nullptr) return nullptr;
  reader->view = view;
  reader->cursor = view;
  reader->remaining = size;
  reader->ownsView = ownsView;
  reader->lineAtCounted = 1;
  // Until the lead bytes are known, every byte that could be one is looked at by itself.
  std::memset(reader->valueStops + 0x80, 1, 0x80);
  for (uint8_t byte : kValueStopBytes) reader->valueStops[byte] = 1;
  return reader;
}

// The whole file in a block of its own; false when it cannot be opened, sized or read, or is
// too large. An empty file gives no block and size 0.
static bool ReadWholeFile(const WCHAR* path, uint8_t** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER bytes{};
  // Only 32-bit sizes: a model file of 4 GiB or more is refused, not cut.
  bool ok = GetFileSizeEx(file, &bytes) && bytes.QuadPart >= 0 && bytes.QuadPart <= 0xFFFFFFFFll;
  uint32_t wanted = ok ? static_cast<uint32_t>(bytes.QuadPart) : 0;
  uint8_t* copy = nullptr;
  uint32_t got = 0;
  if (ok && wanted != 0) {
    copy = static_cast<uint8_t*>(MdlAllocUnfilled(wanted));
    ok = copy != nullptr;
    // A file that shrank since it was sized gives what it still holds.
    while (ok && got < wanted) {
      DWORD read = 0;
      ok = ReadFile(file, copy + got, wanted - got, &read, nullptr) != FALSE;
      if (read == 0) break;
      got += read;
    }
  }
  CloseHandle(file);
  if (!ok) {
    MdlFree(copy);
    return false;
  }
  *data = copy;
  *size = got;
  return true;
}

MdlReader* MdlOpenReader(const WCHAR* path) {
  if (path == nullptr) return nullptr;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!ReadWholeFile(path, &data, &size)) return nullptr;
  MdlReader* reader = NewReader(data, size, data != nullptr ? 1 : 0);
  if (reader == nullptr) MdlFree(data);
  return reader;
}

MdlReader* MdlOpenMemoryReader(const void* data, uint32_t size) {
  if (data == nullptr && size != 0) return nullptr;
  return NewReader(static_cast<const uint8_t*>(data), size, 0);
}

int32_t MdlReadByte(MdlReader* reader, uint8_t* byte) {
  if (reader->remaining == 0) return kMdlReadEnd;
  *byte = *reader->cursor++;
  reader->remaining--;
  return kMdlReadOk;
}

// MdlReadByte for the loops of this file: true and the byte, false at the end of data.
static inline bool NextByte(MdlReader* reader, uint8_t* byte) {
  if (reader->remaining == 0) return false;
  *byte = *reader->cursor++;
  reader->remaining--;
  return true;
}

// Delivers `count` bytes at once; never more than remain.
static inline void SkipBytes(MdlReader* reader, uint32_t count) {
  reader->cursor += count;
  reader->remaining -= count;
}

void MdlCloseReader(MdlReader* reader) {
  if (reader == nullptr) return;
  if (reader->ownsView) MdlFree(const_cast<uint8_t*>(reader->view));
  MdlFree(reader);
}

uint32_t MdlReaderLineOf(MdlReader* reader, uint32_t offset) {
  if (reader == nullptr) return 0;
  uint32_t size = static_cast<uint32_t>(reader->cursor - reader->view) + reader->remaining;
  if (offset > size) offset = size;
  if (offset < reader->linesCountedTo || reader->lineAtCounted == 0) {
    reader->linesCountedTo = 0;
    reader->lineAtCounted = 1;
  }
  const uint8_t* view = reader->view;
  uint32_t line = reader->lineAtCounted;
  for (uint32_t i = reader->linesCountedTo; i < offset; ++i) {
    // CR LF is one line end: its LF is not counted again.
    if (view[i] == '\r' || (view[i] == '\n' && (i == 0 || view[i - 1] != '\r'))) ++line;
  }
  reader->linesCountedTo = offset;
  reader->lineAtCounted = line;
  return line;
}

void MdlReaderNote(MdlReader* reader, uint32_t offset, int32_t reason) {
  if (reader == nullptr || reader->notes == nullptr) return;
  MdlAddDiagnostic(reader->notes, MdlReaderLineOf(reader, offset), reason);
}

// The offset of the byte delivered last.
static uint32_t LastOffset(const MdlReader* reader) {
  return static_cast<uint32_t>(reader->cursor - reader->view) - 1;
}

// Gives status 3 with its reason.
static int32_t Bad(MdlReader* reader, int32_t reason) {
  reader->badReason = static_cast<uint16_t>(reason);
  return kMdlReadBad;
}

static bool IsLeadByte(MdlReader* reader, uint8_t byte) {
  if (byte < 0x80) return false;  // lead bytes are only ever taken from 0x80 up
  if (!reader->leadBytesKnown) {
    FillLeadBytes(reader->leadBytes);
    reader->leadBytesKnown = 1;
    for (int b = 0x80; b < 0x100; ++b) {
      reader->valueStops[b] = HasBit(reader->leadBytes, static_cast<uint8_t>(b)) ? 1 : 0;
    }
  }
  return HasBit(reader->leadBytes, byte);
}

static bool IsValueStop(const MdlReader* reader, uint8_t byte) {
  return reader->valueStops[byte] != 0;
}

#if defined(__SSE2__)
// The value stop candidates among the sixteen bytes at `at`, a bit each: a byte of the list or
// any byte of 0x80 or more. The reader's table decides about each, since only lead bytes stop
// once they are known.
static inline uint32_t ValueStopCandidates(const uint8_t* at) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  auto is = [&](int k) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kValueStopBytes[k])));
  };
  __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(is(0), is(1)), _mm_or_si128(is(2), is(3))),
                             _mm_or_si128(_mm_or_si128(is(4), is(5)), _mm_or_si128(is(6), is(7))));
  // movemask of the bytes themselves gives their top bits: the bytes of 0x80 or more.
  return static_cast<uint32_t>(_mm_movemask_epi8(hit) | _mm_movemask_epi8(bytes));
}
#endif

// ---- Text buffers ----

int32_t MdlInitBuffer(MdlTextBuffer* buffer) {
  buffer->length = 0;
  buffer->cursor = 0;
  buffer->text = static_cast<char*>(MdlAllocZeroed(kMdlBufferStep + 1));
  buffer->capacity = buffer->text != nullptr ? kMdlBufferStep : 0;
  buffer->room = buffer->capacity;
  return buffer->text != nullptr ? 1 : 0;
}

void MdlClearBuffer(MdlTextBuffer* buffer) {
  buffer->length = 0;
  buffer->cursor = 0;
  if (buffer->text != nullptr) buffer->text[0] = 0;
}

int32_t MdlGrowBuffer(MdlTextBuffer* buffer) {
  if (buffer->capacity > UINT32_MAX - kMdlBufferStep - 1) return kMdlReadNoMemory;
  uint32_t capacity = buffer->capacity + kMdlBufferStep;
  char* text = static_cast<char*>(MdlAllocZeroed(size_t{capacity} + 1));
  if (text == nullptr) return kMdlReadNoMemory;
  if (buffer->text != nullptr) std::memcpy(text, buffer->text, buffer->length);
  MdlFree(buffer->text);
  buffer->text = text;
  buffer->capacity = capacity;
  buffer->room = capacity;
  return kMdlReadOk;
}

int32_t MdlAppendChar(MdlTextBuffer* buffer, uint8_t byte) {
  if (buffer->text == nullptr || buffer->length >= buffer->capacity) return kMdlReadNoMemory;
  buffer->text[buffer->length++] = static_cast<char>(byte);
  buffer->text[buffer->length] = 0;
  return kMdlReadOk;
}

// Room for `more` characters past the text. A full buffer's capacity grows by as many whole
// kMdlBufferStep steps as it needs: the capacity that growing step by step reaches. Its
// allocation grows only when that capacity does not fit in it, and then to at least twice its
// size, so a long value costs a few copies instead of one per step. 0, or 4 when out of memory
// (the old text stays).
static int32_t Reserve(MdlTextBuffer* buffer, uint64_t more) {
  uint64_t needed = uint64_t{buffer->length} + more;
  if (buffer->text != nullptr && needed <= buffer->capacity) return kMdlReadOk;
  uint64_t steps = needed > buffer->capacity
                       ? (needed - buffer->capacity + kMdlBufferStep - 1) / kMdlBufferStep
                       : 1;
  constexpr uint64_t kLimit = UINT32_MAX - 1;  // MdlGrowBuffer's limit
  uint64_t capacity = buffer->capacity + steps * kMdlBufferStep;
  if (capacity > kLimit) return kMdlReadNoMemory;
  uint64_t room = buffer->text == nullptr ? 0
                  : buffer->room > buffer->capacity ? buffer->room
                                                    : buffer->capacity;
  if (capacity > room) {
    room = room * 2 > capacity ? room * 2 : capacity;
    if (room > kLimit) room = kLimit;
    char* text = static_cast<char*>(MdlAllocZeroed(static_cast<size_t>(room) + 1));
    if (text == nullptr) return kMdlReadNoMemory;
    if (buffer->text != nullptr) std::memcpy(text, buffer->text, buffer->length);
    MdlFree(buffer->text);
    buffer->text = text;
  }
  buffer->capacity = static_cast<uint32_t>(capacity);
  buffer->room = static_cast<uint32_t>(room);
  return kMdlReadOk;
}

// Appends, growing the buffer when it is full.
static int32_t Append(MdlTextBuffer* buffer, uint8_t byte) {
  // Reserve returns at once when the byte fits; the test here saves the call.
  bool fits = buffer->text != nullptr && buffer->length < buffer->capacity;
  if (!fits && Reserve(buffer, 1) != kMdlReadOk) return kMdlReadNoMemory;
  buffer->text[buffer->length++] = static_cast<char>(byte);
  buffer->text[buffer->length] = 0;
  return kMdlReadOk;
}

// Appends the byte and the `count` bytes of the run after it, growing the buffer as needed.
static int32_t AppendRun(MdlTextBuffer* buffer, uint8_t first, const uint8_t* run,
                         uint32_t count) {
  bool fits = buffer->text != nullptr &&
              uint64_t{buffer->length} + count + 1 <= uint64_t{buffer->capacity};
  if (!fits && Reserve(buffer, uint64_t{count} + 1) != kMdlReadOk) return kMdlReadNoMemory;
  char* at = buffer->text + buffer->length;
  at[0] = static_cast<char>(first);
  if (count != 0) std::memcpy(at + 1, run, count);
  buffer->length += count + 1;
  buffer->text[buffer->length] = 0;
  return kMdlReadOk;
}

// After a run of `count` bytes appended from the reader's cursor: the byte that ended the run
// is delivered into *current (0), or the data ended in the run (1; *current is its last byte).
static int32_t EndRun(MdlReader* reader, uint8_t* current, uint32_t count) {
  if (count == reader->remaining) {
    if (count != 0) *current = reader->cursor[count - 1];
    SkipBytes(reader, count);
    return kMdlReadEnd;
  }
  *current = reader->cursor[count];
  SkipBytes(reader, count + 1);
  return kMdlReadOk;
}

int32_t MdlSetBufferText(MdlTextBuffer* buffer, const char* text) {
  MdlClearBuffer(buffer);
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    if (Append(buffer, static_cast<uint8_t>(*p)) != kMdlReadOk) return kMdlReadNoMemory;
  }
  return kMdlReadOk;
}

void MdlFreeBufferText(MdlTextBuffer* buffer) {
  MdlFree(buffer->text);
  buffer->text = nullptr;
  buffer->capacity = 0;
  buffer->room = 0;
  buffer->length = 0;
  buffer->cursor = 0;
}

MdlStatement* MdlNewStatement() {
  MdlStatement* statement = static_cast<MdlStatement*>(MdlAllocZeroed(sizeof(MdlStatement)));
  if (statement == nullptr) return nullptr;
  if (MdlInitBuffer(&statement->keyword) && MdlInitBuffer(&statement->option1) &&
      MdlInitBuffer(&statement->option2) && MdlInitBuffer(&statement->value)) {
    return statement;
  }
  MdlFreeStatement(statement);
  return nullptr;
}

void MdlFreeStatement(MdlStatement* statement) {
  if (statement == nullptr) return;
  MdlFreeBufferText(&statement->keyword);
  MdlFreeBufferText(&statement->option1);
  MdlFreeBufferText(&statement->option2);
  MdlFreeBufferText(&statement->value);
  MdlFree(statement);
}

// ---- Statement reading ----

// The option-class bytes at the start of the `limit` bytes at `at` (limit when all are).
static uint32_t OptionRunLength(const uint8_t* at, uint32_t limit) {
  uint32_t count = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step, as MdlKeywordRunLength: the class is the printable ASCII range less
  // two bytes, and the bytes of 0x80 or more are negative to the signed compares.
  const __m128i low = _mm_set1_epi8(0x20);
  const __m128i high = _mm_set1_epi8(0x7F);
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i colon = _mm_set1_epi8(':');
  for (; count + 16 <= limit; count += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + count));
    __m128i in = _mm_and_si128(_mm_cmpgt_epi8(bytes, low), _mm_cmplt_epi8(bytes, high));
    __m128i out = _mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmpeq_epi8(bytes, colon));
    auto outside = static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(out, in)) ^ 0xFFFF);
    if (outside != 0) return count + static_cast<uint32_t>(__builtin_ctz(outside));
  }
#endif
  while (count < limit && MdlHasClass(at[count], kMdlClassOption)) ++count;
  return count;
}

int32_t MdlReadClassRun(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current,
                        uint8_t mask) {
  if (!MdlHasClass(*current, mask)) return kMdlReadBad;
  // The whole run goes in at once, as byte by byte it would. The two classes statements are
  // made of are found sixteen bytes a step.
  const uint8_t* run = reader->cursor;
  uint32_t count = 0;
  if (mask == kMdlClassKeyword) {
    count = MdlKeywordRunLength(reinterpret_cast<const char*>(run), reader->remaining);
  } else if (mask == kMdlClassOption) {
    count = OptionRunLength(run, reader->remaining);
  } else {
    while (count < reader->remaining && MdlHasClass(run[count], mask)) ++count;
  }
  if (AppendRun(buffer, *current, run, count) != kMdlReadOk) return kMdlReadNoMemory;
  return EndRun(reader, current, count);
}

int32_t MdlSkipLine(MdlReader* reader) {
  const uint8_t* at = reader->cursor;
  for (uint32_t i = 0; i < reader->remaining; ++i) {
    if (MdlIsLineEnd(at[i])) {
      SkipBytes(reader, i + 1);
      return kMdlReadOk;
    }
  }
  SkipBytes(reader, reader->remaining);
  return kMdlReadEnd;
}

// A line the reader passes over whose first byte was just delivered: reported when it holds
// more than blanks and stands at the start of a line (the rest of a line after a dropped
// statement is that statement's wreck, already reported).
static void NoteSkippedLine(MdlReader* reader) {
  uint32_t at = LastOffset(reader);
  if (reader->afterBad || (at != 0 && !MdlIsLineEnd(reader->view[at - 1]))) return;
  const uint8_t* line = reader->view + at;
  uint32_t left = reader->remaining + 1;
  uint32_t i = 0;
  while (i < left && MdlIsBlank(line[i])) ++i;
  if (i == left || MdlIsLineEnd(line[i])) return;  // a blank line
  if (line[i] == '*') {
    if (i + 1 < left && line[i + 1] == '%') return;  // a comment, wherever it starts
    MdlReaderNote(reader, at, kMdlDropIndented);
    return;
  }
  MdlReaderNote(reader, at, kMdlDropTextOutside);
}

int32_t MdlSkipToKeyword(MdlTextBuffer* keyword, MdlReader* reader, uint8_t* current) {
  for (;;) {
    if (!NextByte(reader, current)) return kMdlReadEnd;
    if (MdlIsLineEnd(*current)) continue;
    if (*current != '*') {
      // Only lines that begin with `*` carry statements.
      if (reader->notes != nullptr) NoteSkippedLine(reader);
      if (MdlSkipLine(reader) != kMdlReadOk) return kMdlReadEnd;
      continue;
    }
    reader->statementStart = LastOffset(reader);
    if (!NextByte(reader, current)) return kMdlReadEnd;
    if (*current == '%') {
      if (MdlSkipLine(reader) != kMdlReadOk) return kMdlReadEnd;
      continue;
    }
    reader->inStatement = 1;
    reader->afterBad = 0;
    int32_t status = MdlReadClassRun(keyword, reader, current, kMdlClassKeyword);
    return status == kMdlReadBad ? Bad(reader, kMdlDropNoKeyword) : status;
  }
}

int32_t MdlReadOptionToken(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current) {
  return MdlReadClassRun(buffer, reader, current, kMdlClassOption);
}

// Passes over blanks; 1 when the data ends among them.
static int32_t SkipBlanks(MdlReader* reader, uint8_t* current) {
  while (MdlIsBlank(*current)) {
    if (!NextByte(reader, current)) return kMdlReadEnd;
  }
  return kMdlReadOk;
}

// Appends `count` bytes, growing the buffer as needed: 0, or 4 when out of memory.
static int32_t AppendBytes(MdlTextBuffer* buffer, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return kMdlReadOk;
  if (Reserve(buffer, count) != kMdlReadOk) return kMdlReadNoMemory;
  std::memcpy(buffer->text + buffer->length, bytes, count);
  buffer->length += count;
  buffer->text[buffer->length] = 0;
  return kMdlReadOk;
}

int32_t MdlReadValue(MdlTextBuffer* value, MdlReader* reader, uint8_t* current) {
  if (!NextByte(reader, current)) return kMdlReadEnd;
  if (SkipBlanks(reader, current) != kMdlReadOk) return kMdlReadEnd;
  // The value is the bytes as they stand from its first one up to the line end that ends it
  // (or the byte a rule refuses, or the end of the data): the scan only finds that end, and
  // they go in with one copy. `at` is the byte looked at, the one in *current; `count` bytes
  // are available from the first.
  const uint8_t* first = reader->cursor - 1;
  const uint32_t count = reader->remaining + 1;
  uint32_t at = 0;
  bool inQuotes = false;
  uint32_t parens = 0;
  uint32_t braces = 0;
  int32_t status = kMdlReadOk;
  uint32_t kept = 0;  // bytes of the value
  // The rules for the value stop at `at`: true when the value goes on after it (`at` may have
  // moved on to the byte it takes as it stands), false when it ends the value. Inlined, so
  // the state stays in registers.
  auto stop = [&](uint8_t byte) __attribute__((always_inline)) -> bool {
    int32_t reason = kMdlDropNone;
    bool takesNext = false;  // the next byte is taken as it stands
    if (byte >= 0x80) {
      // Only a lead byte stops once they are known: a double-byte character is taken whole.
      takesNext = IsLeadByte(reader, byte);
    } else {
      switch (byte) {
        case '\n':
        case '\r':
          if (!inQuotes && parens == 0 && braces == 0) {
            kept = at;
            return false;
          }
          break;
        case '"': inQuotes = !inQuotes; break;
        case '(':
          if (inQuotes) {
            reason = kMdlDropBracketInQuotes;
          } else {
            parens++;
          }
          break;
        case ')':
          if (inQuotes) {
            reason = kMdlDropBracketInQuotes;
          } else if (parens == 0) {
            reason = kMdlDropUnbalanced;
          } else {
            parens--;
          }
          break;
        case '{':
          if (inQuotes) {
            reason = kMdlDropBracketInQuotes;
          } else if (parens != 0) {
            reason = kMdlDropBraceInParens;
          } else {
            braces++;
          }
          break;
        case '}':
          if (inQuotes) {
            reason = kMdlDropBracketInQuotes;
          } else if (parens != 0) {
            reason = kMdlDropBraceInParens;
          } else if (braces == 0) {
            reason = kMdlDropUnbalanced;
          } else {
            braces--;
          }
          break;
        case '%': takesNext = inQuotes; break;
        default: break;
      }
    }
    if (takesNext) {
      if (at + 1 == count) {
        kept = count;
        status = kMdlReadEnd;
        return false;
      }
      ++at;
      if (byte == '%' && MdlIsLineEnd(first[at])) reason = kMdlDropPercentAtLineEnd;
    }
    if (reason != kMdlDropNone) {
      // The refused byte is delivered, not kept. A value dropped while quotes, parentheses
      // or braces are open may go on over the next lines: those lines are its wreck, not
      // statements of their own.
      reader->afterBad = inQuotes || parens != 0 || braces != 0;
      reader->badReason = static_cast<uint16_t>(reason);
      kept = at;
      status = kMdlReadBad;
      return false;
    }
    return true;
  };
  // None of the rules applies to a byte that is no value stop, whatever the state: only the
  // stops are looked at. Values run to hundreds of bytes with a stop every few dozen, so the
  // stops of sixteen bytes are found at once and taken in turn from one mask.
  uint32_t next = 0;  // the first byte not yet looked at
  for (;;) {
#if defined(__SSE2__)
    if (next + 16 <= count) {  // no load reaches past the data
      uint32_t base = next;
      uint32_t candidates = ValueStopCandidates(first + base);
      next = base + 16;
      bool ended = false;
      while (candidates != 0) {
        at = base + static_cast<uint32_t>(__builtin_ctz(candidates));
        candidates &= candidates - 1;
        if (!IsValueStop(reader, first[at])) continue;
        if (!stop(first[at])) {
          ended = true;
          break;
        }
        // A byte taken as it stands is no stop, even when it is a candidate.
        uint32_t past = at + 1 - base;  // 1 to 17
        candidates &= ~0u << past;
        if (at + 1 > next) next = at + 1;
      }
      if (ended) break;
      continue;
    }
#endif
    if (next >= count) {  // the data ended in the value
      at = count - 1;
      kept = count;
      status = kMdlReadEnd;
      break;
    }
    at = next;
    if (IsValueStop(reader, first[at]) && !stop(first[at])) break;
    next = at + 1;
  }
  *current = first[at];
  SkipBytes(reader, at);  // the reader stood just past the first byte
  if (AppendBytes(value, first, kept) != kMdlReadOk) return kMdlReadNoMemory;
  if (status == kMdlReadOk) value->cursor = 0;
  return status;
}

// Why the byte where an option or the colon was due is neither.
static int32_t MisplacedByteReason(uint8_t byte) {
  if (MdlIsLineEnd(byte)) return kMdlDropNoColon;
  return MdlHasClass(byte, kMdlClassOption) ? kMdlDropTooManyOptions : kMdlDropOptionByte;
}

static int32_t ReadStatementParts(MdlStatement* statement, MdlReader* reader) {
  uint8_t current = 0;
  int32_t status = MdlSkipToKeyword(&statement->keyword, reader, &current);
  if (status != kMdlReadOk) return status;
  if (MdlIsLineEnd(current)) return kMdlReadOk;  // a keyword alone on its line
  if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
  if (current != ':') {
    status = MdlReadOptionToken(&statement->option1, reader, &current);
    if (status == kMdlReadBad) return Bad(reader, MisplacedByteReason(current));
    if (status != kMdlReadOk) return status;
    if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
    if (current != ':') {
      status = MdlReadOptionToken(&statement->option2, reader, &current);
      if (status == kMdlReadBad) return Bad(reader, MisplacedByteReason(current));
      if (status != kMdlReadOk) return status;
      if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
      if (current != ':') return Bad(reader, MisplacedByteReason(current));
    }
  }
  return MdlReadValue(&statement->value, reader, &current);
}

int32_t MdlReadStatement(MdlStatement* statement, MdlReader* reader) {
  MdlClearBuffer(&statement->keyword);
  MdlClearBuffer(&statement->option1);
  MdlClearBuffer(&statement->option2);
  MdlClearBuffer(&statement->value);
  reader->inStatement = 0;
  int32_t status = ReadStatementParts(statement, reader);
  if (status == kMdlReadBad) {
    MdlReaderNote(reader, reader->statementStart, reader->badReason);
  } else if (status == kMdlReadEnd && reader->inStatement) {
    MdlReaderNote(reader, reader->statementStart, kMdlDropUnfinished);
  }
  return status;
}

// ---- The version alone ----

void MdlCopyFileVersion(const MdlStatement* statement, WCHAR* out, int32_t outChars) {
  if (statement == nullptr || out == nullptr || outChars < 1) return;
  int32_t chars = outChars < kMdlFileVersionChars ? outChars : kMdlFileVersionChars;
  EnvAnsiToWide(out, static_cast<size_t>(chars), statement->value.text, chars);
}

int32_t MdlReadFileVersion(const WCHAR* path, WCHAR* out, int32_t outChars) {
  MdlReader* reader = MdlOpenReader(path);
  MdlStatement* statement = reader != nullptr ? MdlNewStatement() : nullptr;
  if (statement != nullptr) {
    for (;;) {
      int32_t status = MdlReadStatement(statement, reader);
      if (status == kMdlReadEnd || status == kMdlReadNoMemory) break;
      if (status == kMdlReadOk && std::strcmp(statement->keyword.text, "FileVersion") == 0) {
        MdlCopyFileVersion(statement, out, outChars);
        break;
      }
    }
  }
  MdlFreeStatement(statement);
  MdlCloseReader(reader);
  return 1;
}

// ---- Value readers ----

void MdlSkipSpace(MdlTextBuffer* buffer) {
  while (MdlIsSpace(MdlPeek(buffer))) buffer->cursor++;
}

void MdlSkipBlanks(MdlTextBuffer* buffer) {
  while (MdlIsBlank(MdlPeek(buffer))) buffer->cursor++;
}

void MdlSkipRestOfLine(MdlTextBuffer* buffer) {
  for (uint8_t byte = MdlPeek(buffer); byte != 0; byte = MdlPeek(buffer)) {
    buffer->cursor++;
    if (MdlIsLineEnd(byte)) return;
  }
}

char* MdlReadWord(MdlTextBuffer* buffer, uint8_t* ending) {
  uint8_t ignored = 0;
  if (ending == nullptr) ending = &ignored;
  MdlSkipSpace(buffer);
  if (MdlPeek(buffer) == 0) {
    *ending = 0;
    return nullptr;
  }
  if (MdlPeek(buffer) == '*') buffer->cursor++;
  char* word = buffer->text + buffer->cursor;
  uint8_t byte = MdlPeek(buffer);
  while (byte != 0 && !MdlHasClass(byte, kMdlClassSeparator)) {
    buffer->cursor++;
    byte = MdlPeek(buffer);
  }
  *ending = byte;
  if (byte != 0) {
    buffer->text[buffer->cursor] = 0;
    buffer->cursor++;
  }
  return word;
}

int32_t MdlParseInt(const char* text, int32_t* used) {
  int32_t count = 0;
  bool negative = false;
  if (text != nullptr && text[0] == '-') {
    negative = true;
    count = 1;
  }
  uint32_t value = 0;
  while (text != nullptr && MdlHasClass(static_cast<uint8_t>(text[count]), kMdlClassDigit)) {
    value = value * 10u + static_cast<uint32_t>(text[count] - '0');
    count++;
  }
  if (used != nullptr) *used = count;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t MdlReadInt(MdlTextBuffer* buffer, uint8_t* next) {
  uint8_t ignored = 0;
  if (next == nullptr) next = &ignored;
  MdlSkipSpace(buffer);
  if (MdlPeek(buffer) == 0) {
    *next = 0;
    return 0;
  }
  int32_t used = 0;
  int32_t value = MdlParseInt(buffer->text + buffer->cursor, &used);
  buffer->cursor += static_cast<uint32_t>(used);
  *next = MdlPeek(buffer);
  return value;
}

bool MdlSkipPastChar(MdlTextBuffer* buffer, uint8_t byte) {
  for (uint8_t at = MdlPeek(buffer); at != 0; at = MdlPeek(buffer)) {
    buffer->cursor++;
    if (at == byte) return true;
  }
  return false;
}

void MdlScanQuoted(char* text, uint32_t* decodedLength, uint32_t* consumed, uint8_t* next) {
  uint32_t in = 0;
  uint32_t out = 0;
  while (text[in] != 0 && text[in] != '"') in++;
  if (text[in] == '"') in++;
  bool inHex = false;
  int32_t highHalf = -1;
  // Every output byte consumed at least one input byte after the opening quote, so the output
  // never overtakes the input it is written over.
  for (;;) {
    uint8_t byte = static_cast<uint8_t>(text[in]);
    if (byte == 0) break;
    in++;
    if (byte == '"') break;
    if (MdlIsLineEnd(byte)) continue;
    if (inHex) {
      if (byte == '>') {
        inHex = false;
      } else if (MdlIsHexDigit(byte)) {
        if (highHalf < 0) {
          highHalf = MdlHexDigitValue(byte);
        } else {
          text[out++] = static_cast<char>((highHalf << 4) | MdlHexDigitValue(byte));
          highHalf = -1;
        }
      } else {
        highHalf = -1;  // only two adjacent digits make a byte
      }
      continue;
    }
    if (byte == '<') {
      inHex = true;
      highHalf = -1;
      continue;
    }
    if (byte == '%') {
      if (text[in] == 0) break;
      byte = static_cast<uint8_t>(text[in++]);
    }
    text[out++] = static_cast<char>(byte);
  }
  if (out > 0) text[out] = 0;
  if (decodedLength != nullptr) *decodedLength = out > 0 ? out + 1 : 0;
  if (consumed != nullptr) *consumed = in;
  if (next != nullptr) *next = static_cast<uint8_t>(text[in]);
}

// Decodes at the cursor; the decoded text stays in place at the old cursor.
static char* DecodeAtCursor(MdlTextBuffer* buffer, uint32_t* decodedLength, uint8_t* next) {
  uint8_t ignored = 0;
  if (next == nullptr) next = &ignored;
  char* start = buffer->text + buffer->cursor;
  uint32_t consumed = 0;
  uint8_t after = 0;
  MdlScanQuoted(start, decodedLength, &consumed, &after);
  if (*decodedLength == 0) {
    *next = 0;
    return nullptr;
  }
  buffer->cursor += consumed;
  *next = after;
  return start;
}

char* MdlReadQuotedString(MdlTextBuffer* buffer, uint8_t* next) {
  uint32_t length = 0;
  char* decoded = DecodeAtCursor(buffer, &length, next);
  if (decoded == nullptr) return nullptr;
  char* copy = static_cast<char*>(MdlAllocZeroed(length));
  if (copy != nullptr) std::memcpy(copy, decoded, length);
  return copy;
}

WCHAR* MdlReadQuotedWideString(MdlTextBuffer* buffer, uint8_t* next) {
  uint32_t length = 0;
  char* decoded = DecodeAtCursor(buffer, &length, next);
  if (decoded == nullptr) return nullptr;
  WCHAR* wide = static_cast<WCHAR*>(MdlAllocZeroed(size_t{length} * sizeof(WCHAR)));
  if (wide != nullptr) EnvAnsiToWide(wide, length, decoded, static_cast<int>(length));
  return wide;
}

int32_t MdlHexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return byte - 55;
}

int32_t MdlLookupNameValue(const MdlNameValue* table, const char* name) {
  const MdlNameValue* row = table;
  for (; row->name != nullptr; ++row) {
    if (name != nullptr && std::strcmp(row->name, name) == 0) return row->value;
  }
  return row->value;
}

const char* MdlLookupValueName(const MdlNameValue* table, int32_t value) {
  for (const MdlNameValue* row = table; row != nullptr && row->name != nullptr; ++row) {
    if (row->value == value) return row->name;
  }
  return nullptr;
}

int32_t MdlLookupBoolName(const char* name) {
  static const MdlNameValue kBoolNames[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};
  return MdlLookupNameValue(kBoolNames, name);
}

int32_t MdlIsDigitText(const char* text) {
  if (text == nullptr) return 0;
  for (; *text != 0; ++text) {
    if (!MdlHasClass(static_cast<uint8_t>(*text), kMdlClassDigit)) return 0;
  }
  return 1;
}

int32_t MdlIsAlphanumericText(const char* text) {
  if (text == nullptr) return 0;
  for (; *text != 0; ++text) {
    char c = *text;
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return 0;
  }
  return 1;
}
