// The model description reader: byte classes, text buffers, the statement reader and the value
// readers. Owns no state beyond the records it hands out (and the allocation test hook). Never
// reads a byte past the data it was given, whatever the data ends in (mid-statement, mid-quote,
// mid-hex run, on a DBCS lead byte), and never writes past a buffer's capacity.
#include "model/mdl_reader.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "model/mdl_load.h"
#include "store/env_lang.h"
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

// ---- Memory ----

void* MdlAllocZeroed(size_t bytes) {
  int32_t left = g_failAfter.load(std::memory_order_relaxed);
  if (left == 0) return nullptr;
  if (left > 0) g_failAfter.store(left - 1, std::memory_order_relaxed);
  return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void MdlFree(void* block) { std::free(block); }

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

static MdlReader* NewReader(const uint8_t* view, uint32_t size, uint32_t mapped) {
  MdlReader* reader = static_cast<MdlReader*>(MdlAllocZeroed(sizeof(MdlReader)));
  if (reader == nullptr) return nullptr;
  reader->view = view;
  reader->cursor = view;
  reader->remaining = size;
  reader->mapped = mapped;
  // Lead bytes are taken once per file: the code page cannot change under one parse.
  UINT codePage = GetACP();
  for (int b = 0x80; b < 0x100; ++b) {
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b))) {
      reader->leadBytes[b >> 3] |= static_cast<uint8_t>(1u << (b & 7));
    }
  }
  return reader;
}

MdlReader* MdlOpenReader(const WCHAR* path) {
  const void* view = nullptr;
  uint32_t size = 0;
  if (!MdlMapFileReadOnly(path, &view, nullptr, &size)) return nullptr;
  MdlReader* reader = NewReader(static_cast<const uint8_t*>(view), size, view != nullptr);
  if (reader == nullptr) MdlUnmapFile(view);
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

void MdlCloseReader(MdlReader* reader) {
  if (reader == nullptr) return;
  if (reader->mapped) MdlUnmapFile(reader->view);
  MdlFree(reader);
}

static bool IsLeadByte(const MdlReader* reader, uint8_t byte) {
  return (reader->leadBytes[byte >> 3] >> (byte & 7)) & 1;
}

// ---- Text buffers ----

int32_t MdlInitBuffer(MdlTextBuffer* buffer) {
  buffer->length = 0;
  buffer->cursor = 0;
  buffer->text = static_cast<char*>(MdlAllocZeroed(kMdlBufferStep + 1));
  buffer->capacity = buffer->text != nullptr ? kMdlBufferStep : 0;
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
  return kMdlReadOk;
}

int32_t MdlAppendChar(MdlTextBuffer* buffer, uint8_t byte) {
  if (buffer->text == nullptr || buffer->length >= buffer->capacity) return kMdlReadNoMemory;
  buffer->text[buffer->length++] = static_cast<char>(byte);
  buffer->text[buffer->length] = 0;
  return kMdlReadOk;
}

// Appends, growing the buffer when it is full.
static int32_t Append(MdlTextBuffer* buffer, uint8_t byte) {
  if (MdlAppendChar(buffer, byte) == kMdlReadOk) return kMdlReadOk;
  if (MdlGrowBuffer(buffer) != kMdlReadOk) return kMdlReadNoMemory;
  return MdlAppendChar(buffer, byte);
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

int32_t MdlReadClassRun(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current,
                        uint8_t mask) {
  if (!MdlHasClass(*current, mask)) return kMdlReadBad;
  do {
    if (Append(buffer, *current) != kMdlReadOk) return kMdlReadNoMemory;
    if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
  } while (MdlHasClass(*current, mask));
  return kMdlReadOk;
}

int32_t MdlSkipLine(MdlReader* reader) {
  uint8_t byte = 0;
  do {
    if (MdlReadByte(reader, &byte) != kMdlReadOk) return kMdlReadEnd;
  } while (!MdlIsLineEnd(byte));
  return kMdlReadOk;
}

int32_t MdlSkipToKeyword(MdlTextBuffer* keyword, MdlReader* reader, uint8_t* current) {
  for (;;) {
    if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
    if (MdlIsLineEnd(*current)) continue;
    if (*current != '*') {
      // Only lines that begin with `*` carry statements.
      if (MdlSkipLine(reader) != kMdlReadOk) return kMdlReadEnd;
      continue;
    }
    if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
    if (*current == '%') {
      if (MdlSkipLine(reader) != kMdlReadOk) return kMdlReadEnd;
      continue;
    }
    return MdlReadClassRun(keyword, reader, current, kMdlClassKeyword);
  }
}

int32_t MdlReadOptionToken(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current) {
  return MdlReadClassRun(buffer, reader, current, kMdlClassOption);
}

// Passes over blanks; 1 when the data ends among them.
static int32_t SkipBlanks(MdlReader* reader, uint8_t* current) {
  while (MdlIsBlank(*current)) {
    if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
  }
  return kMdlReadOk;
}

int32_t MdlReadValue(MdlTextBuffer* value, MdlReader* reader, uint8_t* current) {
  if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
  if (SkipBlanks(reader, current) != kMdlReadOk) return kMdlReadEnd;
  bool inQuotes = false;
  uint32_t parens = 0;
  uint32_t braces = 0;
  for (;;) {
    uint8_t byte = *current;
    if (MdlIsLineEnd(byte) && !inQuotes && parens == 0 && braces == 0) break;
    if (IsLeadByte(reader, byte)) {
      // A double-byte character is taken whole; its trail byte means nothing here.
      if (Append(value, byte) != kMdlReadOk) return kMdlReadNoMemory;
      if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
      byte = *current;
    } else if (byte == '"') {
      inQuotes = !inQuotes;
    } else if (byte == '(') {
      if (inQuotes) return kMdlReadBad;
      parens++;
    } else if (byte == ')') {
      if (inQuotes || parens == 0) return kMdlReadBad;
      parens--;
    } else if (byte == '{') {
      if (inQuotes || parens != 0) return kMdlReadBad;
      braces++;
    } else if (byte == '}') {
      if (inQuotes || parens != 0 || braces == 0) return kMdlReadBad;
      braces--;
    } else if (byte == '%' && inQuotes) {
      if (Append(value, byte) != kMdlReadOk) return kMdlReadNoMemory;
      if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
      byte = *current;
      if (MdlIsLineEnd(byte)) return kMdlReadBad;
    }
    if (Append(value, byte) != kMdlReadOk) return kMdlReadNoMemory;
    if (MdlReadByte(reader, current) != kMdlReadOk) return kMdlReadEnd;
  }
  value->cursor = 0;
  return kMdlReadOk;
}

int32_t MdlReadStatement(MdlStatement* statement, MdlReader* reader) {
  MdlClearBuffer(&statement->keyword);
  MdlClearBuffer(&statement->option1);
  MdlClearBuffer(&statement->option2);
  MdlClearBuffer(&statement->value);
  uint8_t current = 0;
  int32_t status = MdlSkipToKeyword(&statement->keyword, reader, &current);
  if (status != kMdlReadOk) return status;
  if (MdlIsLineEnd(current)) return kMdlReadOk;  // a keyword alone on its line
  if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
  if (current != ':') {
    status = MdlReadOptionToken(&statement->option1, reader, &current);
    if (status != kMdlReadOk) return status;
    if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
    if (current != ':') {
      status = MdlReadOptionToken(&statement->option2, reader, &current);
      if (status != kMdlReadOk) return status;
      if (SkipBlanks(reader, &current) != kMdlReadOk) return kMdlReadEnd;
      if (current != ':') return kMdlReadBad;
    }
  }
  return MdlReadValue(&statement->value, reader, &current);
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
