// The job-stream reader: takes the bytes the renderer sent to the spool library and lists every
// record and every printer command in them, or says where the stream stops following the format.
// It is a reader of bytes only (no platform, no renderer headers), written from the format and
// not from the encoders, so it can check them.
//
// Never trusts a length read from the input: every announced length is compared with the bytes
// that remain before it is used, offsets are 64-bit, and nothing is allocated by a read length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Record types of the job stream (byte 0 of the record header).
constexpr uint8_t kJdRecPageEnd = 240;      // empty; follows every page header
constexpr uint8_t kJdRecPageTrailer = 241;  // text
constexpr uint8_t kJdRecNeverWritten = 242;
constexpr uint8_t kJdRecJobHeader = 243;   // text
constexpr uint8_t kJdRecPageHeader = 244;  // text
constexpr uint8_t kJdRecPageData = 245;    // printer commands
// Record header: u8 type, 3 reserved bytes, u32 body length (little-endian), then the body.
constexpr uint32_t kJdRecordHeaderSize = 8;

// One named value of a command; `hex` values are listed as 0x... in the text listing.
struct JdField {
  const char* name;
  int64_t value;
  bool hex = false;
};

// The most fields any command lists (the image has 12): a fixed array keeps a long listing free
// of an allocation per command.
constexpr int kJdMaxFields = 16;

struct JdCommand {
  uint64_t stream_offset;  // in the page's command stream (the 245 bodies since the 240)
  uint64_t file_offset;    // of its first byte
  uint8_t opcode;
  uint64_t length;
  int field_count;
  JdField fields[kJdMaxFields];
  std::string face;                // font selects (80, 86): the face name's bytes
  std::vector<uint32_t> segments;  // paths (17, 18): the segment count of each subpath
};

struct JdRecord {
  uint64_t offset;  // of the record header in the file
  uint8_t type;
  uint32_t length;  // of the body; the body starts at offset + 8
  std::vector<JdCommand> commands;  // commands that start in this record's body
};

struct JdNote {
  uint64_t offset;
  std::string text;
};

struct JdResult {
  std::vector<JdRecord> records;  // every record read, up to and with the one holding the error
  std::vector<JdNote> notes;      // order anomalies: listed, never stop the reader
  bool malformed = false;
  uint64_t error_offset = 0;  // the first byte the reader could not follow (file size: missing)
  std::string error_reason;
  int pages = 0;           // page headers seen
  uint64_t commands = 0;   // commands read in all records
  // Raw bytes after the job header (JdOptions::raw_after_header): offset and length, 0 when none.
  uint64_t raw_offset = 0;
  uint64_t raw_length = 0;
};

struct JdOptions {
  // A pass-through job's first page is the application's own bytes, written unframed after the
  // job header records: take everything after the leading job headers, up to the next page
  // header followed by its end record (or the end of the file), as raw bytes. Off by default so
  // a damaged stream is still reported malformed.
  bool raw_after_header = false;
};

// Reads `size` bytes of a job stream into `out` (cleared first). Returns true when the stream is
// clean, false when it is malformed (out->error_offset and error_reason say where and why).
bool JdDecode(const uint8_t* data, size_t size, JdResult* out);
bool JdDecode(const uint8_t* data, size_t size, JdResult* out, const JdOptions& options);

// The name of a record type or an opcode ("page data", "begin page"); "?" when unknown.
const char* JdRecordName(uint8_t type);
const char* JdOpcodeName(uint8_t opcode);

// One line of a text record (split at CR LF). A line "@PJL <COMMAND> ..." is PJL; for SET the
// key and the value are parsed ("@PJL SET DATE = "x" " gives DATE and "x" with its quotes; the
// blank before CR LF belongs to the format and is not part of the value).
struct JdTextLine {
  std::string text;  // the line's bytes without CR LF
  bool pjl = false;
  std::string command;  // "SET", "JOB", "ENTER"...
  std::string key;      // SET only
  std::string value;    // SET only
  bool hasValue = false;
};
std::vector<JdTextLine> JdSplitTextLines(const uint8_t* body, uint32_t length);

// The listings of a decoded stream (`data` is the stream JdDecode read, for the text bodies).
// Text: one line per record, commands indented, the raw bytes as a hex dump where the records
// stopped for them, notes, and a last line "clean: ..." or "malformed at 0x...: reason".
// JSON: {"records": [...], "raw": null|{...}, "notes": [...], "error": null|{...}}.
std::string JdListText(const uint8_t* data, size_t size, const JdResult& result);
std::string JdListJson(const uint8_t* data, size_t size, const JdResult& result);
