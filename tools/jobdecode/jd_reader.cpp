// The record framing of the job stream and the page state around it. One pass over the bytes;
// framing and content faults stop the reader at the first malformed byte, order anomalies (a
// page header without its end record, page data outside a page...) are notes and the reader goes
// on. The page's commands are walked as the page-data records arrive, because a command may
// continue in the next record.
#include "tools/jobdecode/jd_reader.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "tools/jobdecode/jd_opcodes.h"

namespace {

std::string Num(uint64_t n) { return std::to_string(n); }

bool IsTextRecord(uint8_t type) {
  return type == kJdRecJobHeader || type == kJdRecPageHeader || type == kJdRecPageTrailer;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size, JdResult* out, const JdOptions& options)
      : data_(data), size_(size), out_(out), options_(options) {
    stream_.Reset(data);
  }
  bool Run();

 private:
  enum class Page { kNone, kHeader, kOpen };  // outside; after a 244; after its 240

  bool Fail(uint64_t offset, std::string reason) {
    out_->malformed = true;
    out_->error_offset = offset;
    out_->error_reason = std::move(reason);
    return false;
  }
  void Note(uint64_t offset, std::string text) { out_->notes.push_back({offset, std::move(text)}); }
  uint32_t U32(uint64_t at) const {
    return data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16 |
           static_cast<uint32_t>(data_[at + 3]) << 24;
  }
  bool Record(uint64_t at);
  uint64_t RawEnd(uint64_t at) const;
  void CheckPageOrder(const JdCommand& c);
  void CheckText(uint8_t type, uint64_t body, uint32_t length);
  void CheckBeginPage(const JdCommand& c);
  void CheckGlyphs(const JdCommand& c);
  bool Walk();
  bool CloseStream(uint64_t at);
  void OpenStream() {
    stream_.Reset(data_);
    cursor_ = 0;
    streaming_ = true;
  }

  const uint8_t* data_;
  uint64_t size_;
  JdResult* out_;
  JdOptions options_;
  Page page_ = Page::kNone;
  bool printer_page_ = false;  // a begin page seen and its end page not yet
  JdStream stream_;
  bool streaming_ = false;
  uint64_t cursor_ = 0;  // stream offset of the next command
  // The printer's downloaded glyphs of the page (JdGlyphKey), under the font in force.
  JdPageFonts fonts_;
  uint64_t font_ = 0;
  std::set<uint64_t> glyphs_;
};

bool Reader::Run() {
  uint64_t at = 0;
  bool headers_only = true;
  while (at < size_) {
    if (options_.raw_after_header && headers_only && !out_->records.empty() &&
        data_[at] != kJdRecJobHeader) {
      headers_only = false;
      const uint64_t end = RawEnd(at);
      if (end > at) {
        out_->raw_offset = at;
        out_->raw_length = end - at;
        at = end;
      }
      continue;
    }
    if (!Record(at)) return false;
    headers_only = headers_only && out_->records.back().type == kJdRecJobHeader;
    at += kJdRecordHeaderSize + out_->records.back().length;
  }
  // A job that stops inside a page was cut (its writer died or the copy is short): the
  // missing bytes are where the file ends.
  if (page_ != Page::kNone) {
    if (!CloseStream(size_)) return false;
    return Fail(size_, "the file ends inside a page");
  }
  if (printer_page_) return Fail(size_, "the job ends between a begin page and its end page");
  return true;
}

// The end of the raw bytes starting at `at`: the first page header (reserved bytes zero, a text
// body without zero bytes inside the file) right followed by an empty page header end record;
// else the end of the file. One pass: the next zero byte is only ever searched forwards.
uint64_t Reader::RawEnd(uint64_t at) const {
  static const uint8_t kPageEnd[kJdRecordHeaderSize] = {kJdRecPageEnd, 0, 0, 0, 0, 0, 0, 0};
  uint64_t zero = at;  // the first zero byte at or after the last body start looked at
  for (uint64_t p = at; size_ - p >= 2 * kJdRecordHeaderSize; ++p) {
    if (data_[p] != kJdRecPageHeader || data_[p + 1] || data_[p + 2] || data_[p + 3]) continue;
    const uint64_t length = U32(p + 4);
    if (length > size_ - p - 2 * kJdRecordHeaderSize) continue;
    const uint64_t body = p + kJdRecordHeaderSize, end = body + length;
    if (zero < body) zero = body;
    while (zero < end && data_[zero] != 0) ++zero;
    if (zero < end) continue;
    if (std::memcmp(data_ + end, kPageEnd, kJdRecordHeaderSize) == 0) return p;
  }
  return size_;
}

// Reads the record at `at`: framing first, then what its type means for the page.
bool Reader::Record(uint64_t at) {
  uint8_t type = data_[at];
  if (type == kJdRecNeverWritten) return Fail(at, "record type 242 is never written");
  if (type < kJdRecPageEnd || type > kJdRecPageData)
    return Fail(at, "unknown record type " + Num(type));
  uint64_t left = size_ - at;
  if (left < kJdRecordHeaderSize)
    return Fail(at, "record header cut short: " + Num(left) + " of 8 bytes");
  uint32_t length = U32(at + 4);
  if (type == kJdRecPageEnd && length != 0)
    return Fail(at + 4, "page header end with a body of " + Num(length) + " bytes");
  if (type == kJdRecPageData && length % 4 != 0)
    return Fail(at + 4, "page data length " + Num(length) + " is not a multiple of 4");
  uint64_t body = at + kJdRecordHeaderSize;
  if (length > size_ - body)
    return Fail(size_, "body cut short: " + Num(length) + " announced, " + Num(size_ - body) +
                           " present");

  if (data_[at + 1] || data_[at + 2] || data_[at + 3])
    Note(at + 1, "record header bytes 1-3 not zero");
  if (out_->records.empty() && type != kJdRecJobHeader)
    Note(at, "the first record is not a job header");
  out_->records.push_back({at, type, length, {}});

  if (IsTextRecord(type)) {
    for (uint64_t i = 0; i < length; ++i)
      if (data_[body + i] == 0) return Fail(body + i, "zero byte in a text record");
    CheckText(type, body, length);
  }

  // A page's command stream ends at any record that is not page data.
  if (type != kJdRecPageData && page_ == Page::kOpen) {
    if (!CloseStream(at)) return false;
  }
  if (page_ == Page::kHeader && type != kJdRecPageEnd) {
    Note(at, "a page header not followed by its end record");
    page_ = Page::kNone;
    if (type == kJdRecPageData || type == kJdRecPageTrailer) {
      page_ = Page::kOpen;  // read what follows as the page's data
      OpenStream();
    }
  }
  switch (type) {
    case kJdRecJobHeader:
      if (out_->pages > 0 && page_ == Page::kNone) Note(at, "job header again");
      if (page_ == Page::kOpen) {
        Note(at, "a page without its trailer");
        page_ = Page::kNone;
      }
      break;
    case kJdRecPageHeader:
      if (page_ == Page::kOpen) Note(at, "a page without its trailer");
      ++out_->pages;
      page_ = Page::kHeader;
      break;
    case kJdRecPageEnd:
      if (page_ == Page::kHeader) {
        page_ = Page::kOpen;
        OpenStream();
      } else {
        Note(at, "a page header end not right after a page header");
      }
      break;
    case kJdRecPageTrailer:
      if (page_ == Page::kOpen)
        page_ = Page::kNone;
      else
        Note(at, "a page trailer without a page");
      break;
    case kJdRecPageData:
      if (page_ == Page::kOpen) {
        stream_.Append(body, length);
        return Walk();
      }
      // Outside a page: a stream of its own that ends with the record.
      Note(at, "page data outside a page");
      OpenStream();
      stream_.Append(body, length);
      return Walk() && CloseStream(body + length);
  }
  return true;
}

// The driver cleans every text it puts into a line, so a control byte other than the ones the
// format uses, or a bare CR, means a text reached the job header uncleaned.
void Reader::CheckText(uint8_t type, uint64_t body, uint32_t length) {
  for (uint64_t i = 0; i < length; ++i) {
    uint8_t b = data_[body + i];
    if (b == '\r' && !(i + 1 < length && data_[body + i + 1] == '\n')) {
      Note(body + i, "a CR without LF in a text record");
    } else if ((b < 0x20 && b != 0x1B && b != '\r' && b != '\n' && b != '\f') || b == 0x7F) {
      Note(body + i, "control byte " + Num(b) + " in a text record");
    }
  }
  std::vector<JdTextLine> lines = JdSplitTextLines(data_ + body, length);
  uint64_t line_at = body;
  for (const JdTextLine& line : lines) {
    if (line.hasValue && line.value.size() >= 2 && line.value.front() == '"' &&
        line.value.back() == '"' &&
        line.value.find('"', 1) != line.value.size() - 1)
      Note(line_at, "a quote inside the quoted value of " + line.key);
    line_at += line.text.size() + 2;
  }
  if (type == kJdRecJobHeader && out_->pages > 0 && lines.size() == 1 && lines[0].pjl &&
      lines[0].key == "JOBNAME")
    Note(body, "a job-name line after page 1");
}

// The driver writes the printable size and its one resolution twice; values that cannot be a
// page are listed, not refused (the settings may still be zero).
void Reader::CheckBeginPage(const JdCommand& c) {
  const int64_t width = c.fields[0].value, length = c.fields[1].value;
  const int64_t xres = c.fields[2].value, yres = c.fields[3].value;
  if (width == 0 || length == 0) Note(c.file_offset, "begin page with an empty page size");
  if (xres != yres) Note(c.file_offset, "begin page with two different resolutions");
  if (xres != 300 && xres != 600 && xres != 1200)
    Note(c.file_offset, "begin page with resolution " + Num(static_cast<uint64_t>(xres)));
}

// The printer's page runs from a begin page to its end page, across records and streams.
void Reader::CheckPageOrder(const JdCommand& c) {
  if (c.opcode == kJdOpBeginPage) {
    if (printer_page_) Note(c.file_offset, "begin page inside a page (no end page before it)");
    printer_page_ = true;
  } else if (c.opcode == kJdOpEndPage) {
    if (!printer_page_) Note(c.file_offset, "end page without a begin page");
    printer_page_ = false;
  }
}

// A glyph is sent once a page and referred to after that; the printer forgets its glyphs at
// every page. Both slips are listed, not refused: the page still reads.
void Reader::CheckGlyphs(const JdCommand& c) {
  const uint64_t at = cursor_;
  switch (c.opcode) {
    case kJdOpBeginPage:
      fonts_.Clear();
      font_ = 0;
      glyphs_.clear();
      break;
    case kJdOpFontSelect:
    case kJdOpDownloadFont: font_ = fonts_.Select(stream_, at, c.length); break;
    case kJdOpGlyph:
    case kJdOpGlyphDefine: {
      const uint8_t flags = stream_.U8(at + 2);
      const uint16_t code = stream_.U16(at + (c.opcode == kJdOpGlyph ? 60 : 24));
      const uint64_t key = JdGlyphKey(font_, code, flags);
      if (flags & kJdGlyphReference) {
        if (!glyphs_.count(key))
          Note(c.file_offset, JdFormat("glyph 0x%04X referred to before it was sent", code));
      } else if (!glyphs_.insert(key).second) {
        Note(c.file_offset, JdFormat("glyph 0x%04X sent again on this page", code));
      }
      break;
    }
    case kJdOpGlyphString: {
      const uint8_t flags = stream_.U8(at + 2);
      const uint16_t count = stream_.U16(at + 32);
      for (uint16_t i = 0; i < count; ++i) {
        const uint16_t code = stream_.U16(at + 36 + 6 * uint64_t{i} + 4);
        if (!glyphs_.count(JdGlyphKey(font_, code, flags))) {
          Note(c.file_offset, JdFormat("glyph 0x%04X referred to before it was sent", code));
          break;  // one note a string
        }
      }
      break;
    }
    default: break;
  }
}

// Reads every command whose bytes are all in the stream.
bool Reader::Walk() {
  while (cursor_ < stream_.End()) {
    JdCheck len = JdCommandLength(stream_, cursor_);
    if (len.verdict == kJdNeedMore) return true;
    if (len.verdict == kJdBad)
      return Fail(stream_.FileOffset(cursor_ + len.at), len.reason);
    if (stream_.End() - cursor_ < len.length) return true;
    JdCheck body = JdCommandBody(stream_, cursor_, len.length);
    if (body.verdict == kJdBad)
      return Fail(stream_.FileOffset(cursor_ + body.at), body.reason);

    JdCommand c{};
    c.stream_offset = cursor_;
    c.file_offset = stream_.FileOffset(cursor_);
    c.opcode = stream_.U8(cursor_);
    c.length = len.length;
    JdCommandFields(stream_, cursor_, len.length, &c);
    if (c.opcode == kJdOpBeginPage) CheckBeginPage(c);  // fields: width, length, xres, yres
    CheckPageOrder(c);
    CheckGlyphs(c);
    // The record the command starts in: the last one unless the command began earlier.
    JdRecord* home = &out_->records.back();
    for (size_t i = out_->records.size(); i-- > 0;) {
      if (out_->records[i].offset < c.file_offset) {
        home = &out_->records[i];
        break;
      }
    }
    home->commands.push_back(std::move(c));
    ++out_->commands;
    cursor_ += len.length;
  }
  return true;
}

// The stream ends at `at` (a record's first byte or the file end): a command still open there is
// cut short.
bool Reader::CloseStream(uint64_t at) {
  if (!streaming_) return true;
  streaming_ = false;
  if (cursor_ == stream_.End()) return true;
  uint64_t have = stream_.End() - cursor_;
  uint8_t op = stream_.U8(cursor_);
  JdCheck len = JdCommandLength(stream_, cursor_);
  std::string need = len.verdict == kJdNeedMore ? "at least " + Num(len.need) : Num(len.length);
  return Fail(at, "command " + Num(op) + " cut short: " + Num(have) + " of " + need + " bytes");
}

}  // namespace

const char* JdRecordName(uint8_t type) {
  switch (type) {
    case kJdRecJobHeader: return "job header";
    case kJdRecPageHeader: return "page header";
    case kJdRecPageEnd: return "page header end";
    case kJdRecPageData: return "page data";
    case kJdRecPageTrailer: return "page trailer";
    default: return "?";
  }
}

bool JdDecode(const uint8_t* data, size_t size, JdResult* out) {
  return JdDecode(data, size, out, JdOptions());
}

bool JdDecode(const uint8_t* data, size_t size, JdResult* out, const JdOptions& options) {
  *out = JdResult();
  if (!data) size = 0;
  return Reader(data, size, out, options).Run();
}
