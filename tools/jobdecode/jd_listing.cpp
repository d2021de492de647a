// The listings of a decoded job stream, as text for a reader and as JSON for tools. Both are
// pure ASCII whatever the stream holds: text bodies are shown with their control and high bytes
// escaped (the printer's text is ANSI in the job's code page, not something a terminal can show).
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length the whole text would have had, so the append is capped: 300
  // characters wanted gives the 255 that fit. A negative result adds nothing. Pieces that can be
  // long, such as font faces and raw bytes, are therefore added byte by byte through Escaped or
  // JsonString.
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

// A text record whose body lies inside the bytes given (always so for a result of JdDecode).
bool IsText(const JdRecord& r, size_t size) {
  bool text = r.type == kJdRecJobHeader || r.type == kJdRecPageHeader ||
              r.type == kJdRecPageTrailer;
  // The offset is 64 bits wide, so a length near 2^32 cannot wrap the sum. Both listings ask this
  // before they touch a body, which makes it the bounds check for TextBody and JsonString.
  return text && r.offset + kJdRecordHeaderSize + r.length <= size;
}

// A command whose size never varies has no length worth printing.
bool FixedSize(uint8_t op) { return (op >= 49 && op <= 55) || op == 96 || op == 97; }

void Escaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    // A plain char may be signed; without the cast a byte such as 0xE9 could compare as negative
    // and not print as \xE9. A backslash in the text is not doubled, so the result is for reading,
    // not for turning back into bytes.
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b >= 0x7F)
      Append(out, "\\x%02X", b);
    else
      out += ch;
  }
}

// One line per CR LF; a parsed PJL SET line as "PJL SET KEY = value".
void TextBody(std::string& out, const uint8_t* body, uint32_t length) {
  for (const JdTextLine& line : JdSplitTextLines(body, length)) {
    out += "          ";
    // Only a PJL line that carries a value is rebuilt from its parts; the others are shown as they
    // were split.
    if (line.pjl && line.hasValue) {
      out += "PJL " + line.command + " ";
      Escaped(out, line.key);
      out += " = ";
      Escaped(out, line.value);
    } else {
      Escaped(out, line.text);
    }
    out += '\n';
  }
}

void JsonString(std::string& out, const uint8_t* s, size_t n) {
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = s[i];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b >= 0x7F) {
      Append(out, "\\u%04X", b);
    } else {
      out += static_cast<char>(b);
    }
  }
  out += '"';
}

void JsonString(std::string& out, const std::string& s) {
  JsonString(out, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The raw bytes as they are: 16 a line, hex then the printable ones.
void RawDump(std::string& out, const uint8_t* data, size_t size, const JdResult& result) {
  Append(out, "%06" PRIX64 "  raw bytes         len %" PRIu64 "\n", result.raw_offset,
         result.raw_length);
  // The loops test both this end and `size`, so a range reaching past the data is shown only as
  // far as the data goes.
  const uint64_t end = result.raw_offset + result.raw_length;
  for (uint64_t line = result.raw_offset; line < end && line < size; line += 16) {
    out += "         ";
    std::string shown;
    for (uint64_t i = line; i < line + 16; ++i) {
      if (i < end && i < size) {
        Append(out, " %02X", data[i]);
        shown += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.';
      } else {
        // Three blanks stand for a missing byte, keeping the right-hand column in line: 20 raw
        // bytes give a second line of 4 bytes and 12 such gaps.
        out += "   ";
      }
    }
    out += "  |" + shown + "|\n";
  }
}

// The fields of a command as name=value (after its length when the size varies).
void Fields(std::string& out, const JdCommand& c) {
  if (!FixedSize(c.opcode)) Append(out, " len %" PRIu64, c.length);
  for (int i = 0; i < c.field_count; ++i) {
    const JdField& f = c.fields[i];
    // The cast shows a negative value as its 64-bit pattern, so -1 prints as 0xFFFFFFFFFFFFFFFF.
    if (f.hex)
      Append(out, " %s=0x%" PRIX64, f.name, static_cast<uint64_t>(f.value));
    else
      Append(out, " %s=%" PRId64, f.name, f.value);
  }
  if (c.opcode == kJdOpFontSelect || c.opcode == kJdOpDownloadFont) {
    out += " face=\"";
    Escaped(out, c.face);
    out += '"';
  }
  if (!c.segments.empty()) {
    out += " per_subpath=";
    for (size_t i = 0; i < c.segments.size(); ++i) Append(out, "%s%u", i ? "," : "", c.segments[i]);
  }
}

}  // namespace

std::string JdListText(const uint8_t* data, size_t size, const JdResult& result) {
  std::string out;
  // Starts true when there are no raw bytes. Otherwise the dump is printed once, before the first
  // record that lies beyond it, or after the loop when no record does.
  bool raw_listed = result.raw_length == 0;
  for (const JdRecord& r : result.records) {
    if (!raw_listed && r.offset > result.raw_offset) {
      RawDump(out, data, size, result);
      raw_listed = true;
    }
    Append(out, "%06" PRIX64 "  %3u %-13s", r.offset, r.type, JdRecordName(r.type));
    if (r.type != kJdRecPageEnd) Append(out, "len %u", r.length);
    out += '\n';
    if (IsText(r, size)) TextBody(out, data + r.offset + kJdRecordHeaderSize, r.length);
    for (const JdCommand& c : r.commands) {
      // The name is padded to 13 columns so that the fields line up; a command with nothing after
      // its name would end in blanks, which are trimmed before the line break.
      Append(out, "          +%06" PRIX64 " @%06" PRIX64 " %3u %-13s", c.stream_offset,
             c.file_offset, c.opcode, JdOpcodeName(c.opcode));
      // The four values are taken by position, so this line depends on the order in which the
      // reader stores the fields of this command.
      if (c.opcode == kJdOpBeginPage)
        Append(out, " width %" PRId64 " length %" PRId64 " res %" PRId64 "x%" PRId64,
               c.fields[0].value, c.fields[1].value, c.fields[2].value, c.fields[3].value);
      else
        Fields(out, c);
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    }
  }
  if (!raw_listed) RawDump(out, data, size, result);
  for (const JdNote& n : result.notes)
    Append(out, "note at 0x%06" PRIX64 ": %s\n", n.offset, n.text.c_str());
  // The last line gives either the error or the totals. The records listed above are printed in
  // both cases. The reason is added directly and so escapes Append's 255-character limit.
  if (result.malformed) {
    Append(out, "malformed at 0x%06" PRIX64 ": ", result.error_offset);
    out += result.error_reason;
    out += '\n';
  } else {
    Append(out, "clean: %zu record%s, %d page%s, %" PRIu64 " command%s\n", result.records.size(),
           result.records.size() == 1 ? "" : "s", result.pages, result.pages == 1 ? "" : "s",
           result.commands, result.commands == 1 ? "" : "s");
  }
  return out;
}

std::string JdListJson(const uint8_t* data, size_t size, const JdResult& result) {
  std::string out = "{\"records\": [";
  // The separator is empty before the first element and a comma from then on, so no list ends in a
  // stray comma. The inner lists work the same way.
  const char* sep = "";
  for (const JdRecord& r : result.records) {
    Append(out, "%s\n  {\"offset\": %" PRIu64 ", \"type\": %u, \"name\": \"%s\", \"length\": %u",
           sep, r.offset, r.type, JdRecordName(r.type), r.length);
    sep = ",";
    // "text" and "lines" are present only for text records whose body is in the data, so a
    // consumer must treat them as optional; "commands" is written even when empty.
    if (IsText(r, size)) {
      out += ", \"text\": ";
      JsonString(out, data + r.offset + kJdRecordHeaderSize, r.length);
      out += ", \"lines\": [";
      const char* lsep = "";
      for (const JdTextLine& line :
           JdSplitTextLines(data + r.offset + kJdRecordHeaderSize, r.length)) {
        out += lsep;
        out += "{\"text\": ";
        JsonString(out, line.text);
        if (line.pjl) {
          out += ", \"pjl\": {\"command\": ";
          JsonString(out, line.command);
          // A PJL line without a value has just its command; key and value come together or not at
          // all.
          if (line.hasValue) {
            out += ", \"key\": ";
            JsonString(out, line.key);
            out += ", \"value\": ";
            JsonString(out, line.value);
          }
          out += '}';
        }
        out += '}';
        lsep = ", ";
      }
      out += ']';
    }
    out += ", \"commands\": [";
    const char* csep = "";
    for (const JdCommand& c : r.commands) {
      Append(out,
             "%s\n    {\"offset\": %" PRIu64 ", \"file_offset\": %" PRIu64
             ", \"opcode\": %u, \"name\": \"%s\", \"length\": %" PRIu64 ", \"fields\": {",
             csep, c.stream_offset, c.file_offset, c.opcode, JdOpcodeName(c.opcode), c.length);
      csep = ",";
      // JSON has no hexadecimal numbers, so the hex mark is ignored here: a field shown as 0xFF in
      // the text listing is 255.
      for (int i = 0; i < c.field_count; ++i)
        Append(out, "%s\"%s\": %" PRId64, i ? ", " : "", c.fields[i].name, c.fields[i].value);
      out += '}';
      if (c.opcode == kJdOpFontSelect || c.opcode == kJdOpDownloadFont) {
        out += ", \"face\": ";
        JsonString(out, c.face);
      }
      if (!c.segments.empty()) {
        out += ", \"per_subpath\": [";
        for (size_t i = 0; i < c.segments.size(); ++i)
          Append(out, "%s%u", i ? ", " : "", c.segments[i]);
        out += ']';
      }
      out += '}';
    }
    out += "]}";
  }
  out += "],\n \"raw\": ";
  // The range must lie wholly in the data, else "raw" is null. The text listing clips instead:
  // offset 90 and length 20 in 100 bytes gives ten bytes there and null here.
  if (result.raw_length > 0 && result.raw_offset + result.raw_length <= size) {
    Append(out, "{\"offset\": %" PRIu64 ", \"length\": %" PRIu64 ", \"bytes\": ",
           result.raw_offset, result.raw_length);
    JsonString(out, data + result.raw_offset, result.raw_length);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\n \"notes\": [";
  sep = "";
  for (const JdNote& n : result.notes) {
    Append(out, "%s\n  {\"offset\": %" PRIu64 ", \"text\": ", sep, n.offset);
    JsonString(out, n.text);
    out += '}';
    sep = ",";
  }
  out += "],\n \"error\": ";
  // "error" is null for a stream that decoded to its end without an error, so a tool can test this
  // one key.
  if (result.malformed) {
    Append(out, "{\"offset\": %" PRIu64 ", \"reason\": ", result.error_offset);
    JsonString(out, result.error_reason);
    out += '}';
  } else {
    out += "null";
  }
  out += "}\n";
  return out;
}
