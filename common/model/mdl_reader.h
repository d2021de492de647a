// The model description reader: bytes of the model file to statements (keyword, two options,
// value), and the small value readers every keyword handler uses on a statement's value.
// Owns the byte-class table, the growable text buffers, the statement record and the reader
// over a copy of a file or a caller's memory. Never reads a byte past the end of the data it
// was given, never writes past a buffer's capacity, and runs no keyword handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Byte classes ----
constexpr uint8_t kMdlClassSeparator = 0x01;
constexpr uint8_t kMdlClassKeyword = 0x02;
constexpr uint8_t kMdlClassOption = 0x04;
constexpr uint8_t kMdlClassBlank = 0x10;     // space, TAB
constexpr uint8_t kMdlClassLineEnd = 0x20;   // LF, CR
constexpr uint8_t kMdlClassHexLetter = 0x40;
constexpr uint8_t kMdlClassDigit = 0x80;

extern const uint8_t g_MdlByteClass[256];

inline bool MdlHasClass(uint8_t byte, uint8_t mask) { return (g_MdlByteClass[byte] & mask) != 0; }
inline bool MdlIsBlank(uint8_t byte) { return MdlHasClass(byte, kMdlClassBlank); }
inline bool MdlIsLineEnd(uint8_t byte) { return MdlHasClass(byte, kMdlClassLineEnd); }
inline bool MdlIsSpace(uint8_t byte) {
  return MdlHasClass(byte, kMdlClassBlank | kMdlClassLineEnd);
}
inline bool MdlIsHexDigit(uint8_t byte) {
  return MdlHasClass(byte, kMdlClassDigit | kMdlClassHexLetter);
}

// ---- Read status of every reading step ----
enum MdlReadStatus : int32_t {
  kMdlReadOk = 0,        // a statement (or step) was read
  kMdlReadEnd = 1,       // end of data
  kMdlReadBad = 3,       // bad statement: dropped, reading goes on
  kMdlReadNoMemory = 4,  // a buffer could not grow: the parse fails
};

// ---- Why a statement was dropped ----
// One row per reason: the enum and the text table are both made from this list. The texts are
// short and fixed, for a person fixing the model description line by line.
#define MDL_DROP_REASONS(X)                                                                   \
  X(None, "no reason")                                                                        \
  X(TextOutside, "text outside a statement (statement lines begin with '*')")                 \
  X(Indented, "statement ignored: its '*' is not the first byte of the line")                 \
  X(NoKeyword, "'*' without a keyword")                                                       \
  X(NoColon, "no ':' after the keyword and its options")                                      \
  X(OptionByte, "a byte no option may hold (such as '/')")                                    \
  X(TooManyOptions, "more than two options before ':'")                                       \
  X(BracketInQuotes, "parenthesis or brace inside quotes (write it after '%')")               \
  X(Unbalanced, "')' or '}' without its opening one")                                         \
  X(BraceInParens, "brace inside parentheses")                                                \
  X(PercentAtLineEnd, "'%' before a line end inside quotes")                                  \
  X(Unfinished, "the file ends inside the statement")                                         \
  X(UnknownKeyword, "unknown keyword")                                                        \
  X(Rejected, "statement not accepted")                                                       \
  X(FeatureOpen, "OpenUI while a feature is open (CloseUI missing)")                          \
  X(BadField, "field missing, without its '*' or not a known symbol")                         \
  X(LongTypeWord, "type or flag word longer than 23 characters")                              \
  X(NoOptionRecords, "the feature's type holds no such option records")                       \
  X(BlockNumber, "block number missing or 0")                                                 \
  X(JudgeName, "condition names no setting, option or earlier Judge")                         \
  X(JudgeForm, "condition incomplete or unbalanced")                                          \
  X(NoClosingBrace, "list without its closing brace")                                         \
  X(LongToken, "word or number longer than 143 characters")                                   \
  X(NoText, "command string without its text")                                                \
  X(CommandForm, "Command entry without its '{' list, or nested too deep")                     \
  X(NoMemory, "out of memory")

enum MdlDropReason : uint16_t {
#define MDL_DROP_ENUM(name, text) kMdlDrop##name,
  MDL_DROP_REASONS(MDL_DROP_ENUM)
#undef MDL_DROP_ENUM
  kMdlDropReasonCount
};
// The reason's text; the text of kMdlDropNone for a value outside the list.
const char* MdlDropReasonText(int32_t reason);

// The statements one parse dropped, in file order, by the line their `*` stands on (1-based;
// CR, LF and CR LF each end a line). Bounded: what does not fit is only counted.
constexpr int32_t kMdlMaxDiagnostics = 64;
struct MdlDiagnostic {
  uint32_t line;
  uint16_t reason;  // MdlDropReason
};
struct MdlDiagnostics {
  uint32_t count;   // entries held
  uint32_t missed;  // dropped statements beyond the room
  MdlDiagnostic entries[kMdlMaxDiagnostics];
};
void MdlAddDiagnostic(MdlDiagnostics* list, uint32_t line, int32_t reason);

// ---- Memory of the model compiler ----
// Every record of the reader and the parser is taken from here, zero-filled, and given back
// with MdlFree (null is ignored). Null when memory runs out.
void* MdlAllocZeroed(size_t bytes);
// A block whose bytes the caller writes before it reads them, so clearing it would be wasted:
// for a large one (a whole model file) the clear costs about as much as the read. Same
// failure hook as MdlAllocZeroed; MdlFree it.
void* MdlAllocUnfilled(size_t bytes);
void MdlFree(void* block);
// Test hook: the next `count` allocations succeed, every later one fails; -1 turns it off.
// Process-wide; for single-threaded tests and the fuzzer only.
void MdlTestFailAllocAfter(int32_t count);

// ---- The record arena of a parse ----
// A parse makes tens of thousands of small records that all live exactly as long as its
// state. While an arena is in use on a thread, MdlAllocZeroed takes blocks of up to
// kMdlArenaBlockLimit bytes from it (one allocation each for the test hook, as before) and
// MdlFree passes over blocks it holds; the arena gives them all back at once. Larger blocks,
// and every block taken while no arena is in use, stay the C library's: a record's owner is
// told by its address, so a state may hold both kinds.
constexpr size_t kMdlArenaBlockLimit = 1024;
struct MdlArena;
// A new empty arena (its first room is taken on first use), or null without memory.
MdlArena* MdlNewArena();
// Gives back every block of the arena and the arena; null is ignored. No block of it may be
// used afterwards.
void MdlFreeArena(MdlArena* arena);
// Makes the arena (or none, for null) the one this thread's MdlAllocZeroed and MdlFree use;
// returns the one used before, to be put back.
MdlArena* MdlUseArena(MdlArena* arena);
// Whether the block lies in the arena.
bool MdlArenaHolds(const MdlArena* arena, const void* block);

// ---- The reader ----
// One per open model file (or memory block). Only moves forward.
struct MdlReader {
  const uint8_t* view;    // the whole data, read-only
  const uint8_t* cursor;  // the next byte to deliver
  uint32_t remaining;     // bytes not yet delivered
  uint32_t ownsView;      // 1: view is a copy of a file, freed with the reader
  // Bit per byte value: a DBCS lead byte of the machine's ANSI code page. Asked for when a
  // value first holds a byte of 0x80 or more (leadBytesKnown), once per reader: the code page
  // cannot change under one parse, and a file of ASCII text never needs it.
  uint8_t leadBytes[32];
  uint8_t leadBytesKnown;
  // 1 for a byte MdlReadValue looks at by itself (lead bytes, or every byte of 0x80 or more
  // while they are not known, line ends, quote, parentheses, braces, `%`); runs of the other
  // bytes are copied as they stand.
  uint8_t valueStops[256];
  // Diagnostics. `notes` is where dropped statements and lines that hold no statement are
  // reported (null: nowhere, and no line is ever counted). `statementStart` is the offset of
  // the `*` of the statement read last; `badReason` why the last status 3 was given.
  MdlDiagnostics* notes;
  uint32_t statementStart;
  uint16_t badReason;     // MdlDropReason
  uint8_t inStatement;    // a keyword has begun: the end of data now cuts a statement short
  uint8_t afterBad;       // the lines after a value dropped mid-quote or mid-bracket are its wreck
  uint32_t linesCountedTo;  // lines are counted lazily, forward, up to this offset
  uint32_t lineAtCounted;
};

// Reads the whole file into memory the reader owns (a read costs less than mapping a file
// that is read once, front to back). Null when the record or the copy cannot be allocated,
// or the file cannot be opened or read, or is 4 GiB or larger. An empty file gives a reader at
// the end of data.
MdlReader* MdlOpenReader(const WCHAR* path);
// A reader over the caller's bytes, which must outlive it. Null without memory, or for a null
// pointer with a non-zero size.
MdlReader* MdlOpenMemoryReader(const void* data, uint32_t size);
// 0 and the byte, or 1 at the end of data (the out byte is then left unchanged).
int32_t MdlReadByte(MdlReader* reader, uint8_t* byte);
// Frees the file's copy and the reader; null is ignored.
void MdlCloseReader(MdlReader* reader);
// The 1-based line of a byte offset of the reader's data. Counting resumes where the last
// call stopped, so asking in file order reads the data once.
uint32_t MdlReaderLineOf(MdlReader* reader, uint32_t offset);
// Adds the reason with the line of the offset to the reader's notes; nothing without notes.
void MdlReaderNote(MdlReader* reader, uint32_t offset, int32_t reason);

// ---- Text buffers and statements ----
constexpr uint32_t kMdlBufferStep = 1024;

// A growable narrow text. The capacity grows by whole kMdlBufferStep steps; the allocation is
// at least capacity + 1 bytes, so the terminator always fits. `length` is the number of
// characters held; `cursor` is where a value reader stands (an index into text, never past the
// terminator of the text it scans).
struct MdlTextBuffer {
  uint32_t capacity;
  uint32_t length;
  uint32_t cursor;
  // Characters the allocation holds besides the terminator (0 counts as capacity). The
  // statement reader lets it run ahead of the capacity, doubling, so a value of many steps is
  // not copied at every step.
  uint32_t room;
  char* text;
};

// 1, or 0 when the first 1,025 bytes cannot be allocated.
int32_t MdlInitBuffer(MdlTextBuffer* buffer);
// Length and cursor 0, text empty.
void MdlClearBuffer(MdlTextBuffer* buffer);
// Grows by kMdlBufferStep keeping the text: 0, or 4 when out of memory (the old text stays).
int32_t MdlGrowBuffer(MdlTextBuffer* buffer);
// 0, or 4 when the buffer is full (the caller grows it and appends again).
int32_t MdlAppendChar(MdlTextBuffer* buffer, uint8_t byte);
// Replaces the text with a copy of the zero-terminated string (for tests and tools that build
// a value by hand): 0, or 4 when out of memory. The cursor goes to 0.
int32_t MdlSetBufferText(MdlTextBuffer* buffer, const char* text);
// Frees the text; the record itself belongs to the caller.
void MdlFreeBufferText(MdlTextBuffer* buffer);

// One per parse, reused for every statement.
struct MdlStatement {
  MdlTextBuffer keyword;
  MdlTextBuffer option1;
  MdlTextBuffer option2;
  MdlTextBuffer value;
};

// Four initialised buffers, or null (nothing is left allocated).
MdlStatement* MdlNewStatement();
void MdlFreeStatement(MdlStatement* statement);

// ---- Statement reading ----
// Collects bytes while they have a bit of the mask, starting with the current byte; the byte
// that ends the run is left in *current. 3 for an empty run, 1 when data ends in the run.
int32_t MdlReadClassRun(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current,
                        uint8_t mask);
// Finds the next `*` line that is no comment and reads its keyword.
int32_t MdlSkipToKeyword(MdlTextBuffer* keyword, MdlReader* reader, uint8_t* current);
// A run of the option class (3 when empty).
int32_t MdlReadOptionToken(MdlTextBuffer* buffer, MdlReader* reader, uint8_t* current);
// The value after the colon (*current is the colon): runs over lines inside quotes,
// parentheses and braces; DBCS-aware in the machine's ANSI code page.
int32_t MdlReadValue(MdlTextBuffer* value, MdlReader* reader, uint8_t* current);
// Reads up to and including the next LF or CR: 0, or 1 at the end of data.
int32_t MdlSkipLine(MdlReader* reader);
// Empties the four buffers and reads the next statement. Every status above.
int32_t MdlReadStatement(MdlStatement* statement, MdlReader* reader);

// The "FileVersion" value alone. Always 1; `out` (of outChars wide characters, at most 15
// used) is left as it was when the file has no such statement or cannot be read.
int32_t MdlReadFileVersion(const WCHAR* path, WCHAR* out, int32_t outChars);
// The statement's whole value, widened into at most min(outChars, 15) characters, always
// terminated (so at most 14 characters arrive).
void MdlCopyFileVersion(const MdlStatement* statement, WCHAR* out, int32_t outChars);
constexpr int32_t kMdlFileVersionChars = 15;

// ---- Value readers: work on a buffer's text from its cursor and move the cursor ----

// Skips blanks and line ends and one leading `*`; the word runs to the first blank, line end,
// separator-class byte or the end. The ending byte is reported (0 at the end), overwritten by
// 0 (the word is terminated in place) and consumed. Null at the end of the text.
char* MdlReadWord(MdlTextBuffer* buffer, uint8_t* ending);
// Skips blanks and line ends and parses an optional `-` and digits; reports the byte at the
// new cursor without consuming it (0 at the end). 0 when no number starts there.
int32_t MdlReadInt(MdlTextBuffer* buffer, uint8_t* next);
// An optional leading `-` and decimal digits; the `-` counts as used even alone. Digits beyond
// the range of int32 wrap as unsigned arithmetic does (never undefined).
int32_t MdlParseInt(const char* text, int32_t* used);
// Moves the cursor just past the next occurrence of the byte; false (cursor at the end) if none.
bool MdlSkipPastChar(MdlTextBuffer* buffer, uint8_t byte);
// Decodes the next quoted string of a zero-terminated text in place. Reports the decoded
// length (terminator counted; 0 for an empty result), the characters consumed (up to and
// including the closing quote) and the byte after the closing quote (0 at the end).
void MdlScanQuoted(char* text, uint32_t* decodedLength, uint32_t* consumed, uint8_t* next);
// The next quoted string as a new narrow string (MdlFree it), cursor past the closing quote;
// null for an empty string or no quote (cursor unchanged) or without memory.
char* MdlReadQuotedString(MdlTextBuffer* buffer, uint8_t* next);
// The same, widened in the machine's ANSI code page (MdlFree it).
WCHAR* MdlReadQuotedWideString(MdlTextBuffer* buffer, uint8_t* next);
// The keyword class is two ranges of ASCII, so a run of it is found by range tests.
constexpr uint8_t kMdlKeywordLow1 = '/', kMdlKeywordHigh1 = '9';
constexpr uint8_t kMdlKeywordLow2 = '@', kMdlKeywordHigh2 = 'z';
// The keyword-class bytes at the start of the `limit` bytes of text (limit when all are).
// Inline: the rule readers ask for it at every name, most of them a few bytes long.
inline uint32_t MdlKeywordRunLength(const char* text, uint32_t limit) {
  uint32_t count = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step. Signed byte compares: bytes of 0x80 or more are negative and fall
  // outside both ranges, as they fall outside the class.
  const __m128i low1 = _mm_set1_epi8(static_cast<char>(kMdlKeywordLow1 - 1));
  const __m128i high1 = _mm_set1_epi8(static_cast<char>(kMdlKeywordHigh1 + 1));
  const __m128i low2 = _mm_set1_epi8(static_cast<char>(kMdlKeywordLow2 - 1));
  const __m128i high2 = _mm_set1_epi8(static_cast<char>(kMdlKeywordHigh2 + 1));
  for (; count + 16 <= limit; count += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + count));
    __m128i in1 = _mm_and_si128(_mm_cmpgt_epi8(bytes, low1), _mm_cmplt_epi8(bytes, high1));
    __m128i in2 = _mm_and_si128(_mm_cmpgt_epi8(bytes, low2), _mm_cmplt_epi8(bytes, high2));
    auto outside = static_cast<uint32_t>(~_mm_movemask_epi8(_mm_or_si128(in1, in2)) & 0xFFFF);
    if (outside != 0) return count + static_cast<uint32_t>(__builtin_ctz(outside));
  }
#endif
  while (count < limit && MdlHasClass(static_cast<uint8_t>(text[count]), kMdlClassKeyword)) {
    ++count;
  }
  return count;
}
// `0`-`9` 0-9, `a`-`f` 10-15, any other byte its code minus 55 (`A`-`F` 10-15).
int32_t MdlHexDigitValue(uint8_t byte);

// A row of a name table; a table ends with a row whose name is null, whose value is the
// answer for a name no row holds.
struct MdlNameValue {
  const char* name;
  int32_t value;
};
int32_t MdlLookupNameValue(const MdlNameValue* table, const char* name);
// The name of the first row holding the value, or null (the ending row names nothing).
const char* MdlLookupValueName(const MdlNameValue* table, int32_t value);
// 1 for "True", 0 for everything else.
int32_t MdlLookupBoolName(const char* name);
// 1 when every byte is a digit (1 for ""), else 0.
int32_t MdlIsDigitText(const char* text);
// 1 when every byte is an ASCII letter or digit (1 for ""), else 0.
int32_t MdlIsAlphanumericText(const char* text);

// ---- Scanning helpers shared by the handlers ----
// The byte at the cursor (0 at the end of the text).
inline uint8_t MdlPeek(const MdlTextBuffer* buffer) {
  return static_cast<uint8_t>(buffer->text[buffer->cursor]);
}
// Moves the cursor over blanks and line ends.
void MdlSkipSpace(MdlTextBuffer* buffer);
// Moves the cursor over blanks only.
void MdlSkipBlanks(MdlTextBuffer* buffer);
// Moves the cursor past the rest of the line (after the next LF or CR, or to the end).
void MdlSkipRestOfLine(MdlTextBuffer* buffer);
// A new copy of the text (MdlFree it); null for null or without memory.
char* MdlDupString(const char* text);
