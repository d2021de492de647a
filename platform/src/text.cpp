// Code pages and UTF-16 strings: MultiByteToWideChar and its kin over glibc iconv (UTF-8 is
// done here, strictly), DBCS lead bytes, charset info, the lstr* and Char* functions and our
// bounded Vxp string helpers. Owns the per-thread iconv descriptors (iconv_t is not
// thread-safe). Never writes past a capacity it was given, and never reads a source past its
// stated length.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/text.h"

// Conversion runs in two stages: FindPage resolves a code page number to a table row, then Decode
// or Encode converts the whole input into a growing string, which the exported functions measure,
// cut and copy to the caller's buffer. Both directions choose between hand-written UTF-8, a direct
// copy for pure ASCII, and an iconv loop that replaces one bad character and resumes. Between
// calls the code keeps a descriptor cache per thread and a shared record of which pages keep
// ASCII. Case mapping, comparison and the bounded copies work on string units in place, apart from
// lstrcmpiA, which widens first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16LE is read as char16_t");

namespace {

// Selects the conversion route and how output may be cut: a kSbcs string can end after any byte,
// while kDbcs and kUtf8 need a walk over whole characters.
enum PageKind : uint8_t { kSbcs, kDbcs, kUtf8 };

// iconv_name is null for UTF-8, so kind has to be tested before a descriptor is opened for a row.
struct CodePage {
  UINT cp;
  const char* iconv_name;
  PageKind kind;
  uint8_t lead[3][2];  // DBCS lead-byte ranges, {0,0} unused
  char16_t unicode_default;  // what an invalid byte sequence becomes
};

// The code pages a Windows machine of the driver's languages uses for ANSI and OEM text.
const CodePage kPages[] = {
    {437, "CP437", kSbcs, {}, u'?'},
    {737, "CP737", kSbcs, {}, u'?'},
    {775, "CP775", kSbcs, {}, u'?'},
    {850, "CP850", kSbcs, {}, u'?'},
    {852, "CP852", kSbcs, {}, u'?'},
    {857, "CP857", kSbcs, {}, u'?'},
    {866, "CP866", kSbcs, {}, u'?'},
    {874, "CP874", kSbcs, {}, u'?'},
    {932, "CP932", kDbcs, {{0x81, 0x9F}, {0xE0, 0xFC}}, 0x30FB},
    {936, "CP936", kDbcs, {{0x81, 0xFE}}, u'?'},
    {949, "CP949", kDbcs, {{0x81, 0xFE}}, u'?'},
    {950, "CP950", kDbcs, {{0x81, 0xFE}}, u'?'},
    {1250, "CP1250", kSbcs, {}, u'?'},
    {1251, "CP1251", kSbcs, {}, u'?'},
    {1252, "CP1252", kSbcs, {}, u'?'},
    {1253, "CP1253", kSbcs, {}, u'?'},
    {1254, "CP1254", kSbcs, {}, u'?'},
    {1255, "CP1255", kSbcs, {}, u'?'},
    {1256, "CP1256", kSbcs, {}, u'?'},
    {1257, "CP1257", kSbcs, {}, u'?'},
    {1258, "CP1258", kSbcs, {}, u'?'},
    {1361, "JOHAB", kDbcs, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}, u'?'},
    {20127, "ASCII", kSbcs, {}, u'?'},
    {28591, "ISO-8859-1", kSbcs, {}, u'?'},
    {65001, nullptr, kUtf8, {}, 0xFFFD},
};

// Returns a pointer into kPages, which KeepsAscii relies on to compute an index, or null for a
// page not listed. The ACP and OEMCP values come from machine settings, so even those can end in
// null.
const CodePage* FindPage(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) {
    cp = GetACP();
  } else if (cp == CP_OEMCP) {
    cp = GetOEMCP();
  }
  for (const auto& p : kPages)
    if (p.cp == cp) return &p;
  return nullptr;
}

// Both bounds are inclusive, and a row with a zero upper bound is skipped so that byte 0 does not
// match an unused {0,0}. In page 932, 0x83 falls in 0x81-0x9F and is a lead byte; 0xB1 is in
// neither range and stands alone.
bool IsLead(const CodePage* p, BYTE c) {
  if (p->kind != kDbcs) return false;
  for (const auto& r : p->lead)
    if (r[1] != 0 && c >= r[0] && c <= r[1]) return true;
  return false;
}

// ---- iconv descriptors, one set per thread ----
struct IconvCache {
  struct Entry {
    UINT cp;
    bool to_wide;
    iconv_t cd;
  };
  // Owns its descriptors. Callers of Get borrow one and must not close it.
  std::vector<Entry> entries;
  // Runs at thread exit, because the one instance is thread_local.
  ~IconvCache() {
    for (auto& e : entries) iconv_close(e.cd);
  }
  // Finds a descriptor by page and direction, opening it on first use. A failed open is returned
  // as (iconv_t)-1 and not stored, so the next call tries again.
  iconv_t Get(const CodePage* p, bool to_wide) {
    for (auto& e : entries)
      if (e.cp == p->cp && e.to_wide == to_wide) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return e.cd;
      }
    // iconv_open takes the target encoding first. Naming the byte order explicitly keeps a byte
    // order mark out of the converted text.
    iconv_t cd = to_wide ? iconv_open("UTF-16LE", p->iconv_name)
                         : iconv_open(p->iconv_name, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    entries.push_back({p->cp, to_wide, cd});
    return cd;
  }
};
thread_local IconvCache t_iconv;

// Windows gives the unassigned bytes 0x80-0x9F of its single-byte pages (0x81 in 1252 ...)
// the C1 control of the same value, both ways; iconv refuses them.
bool C1Passthrough(const CodePage* p, uint32_t v) {
  // Double-byte pages are excluded because values in this range serve there as lead bytes, and
  // 20127 because it is a 7-bit page where such bytes really are invalid.
  return p->kind == kSbcs && p->cp != 20127 && v >= 0x80 && v <= 0x9F;
}

// ---- Decoding ----
// Converts bytes to UTF-16. Invalid input becomes the page's default character and sets
// *invalid.
bool DecodeUtf8(std::string_view in, std::u16string& out, bool* invalid) {
  size_t i = 0;
  while (i < in.size()) {
    BYTE b0 = static_cast<BYTE>(in[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int need = 0;
    // Bounds for the first continuation byte only; later ones use the full 0x80-0xBF. The narrowed
    // cases below reject overlong forms (after E0 and F0), surrogates (after ED) and values above
    // U+10FFFF (after F4).
    BYTE lo = 0x80, hi = 0xBF;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms of ASCII, so leads begin at C2. Those two, stray
    // continuation bytes and F5-FF match no branch, leave need at 0 and are replaced one at a
    // time.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    // On failure k is the number of bytes to drop, and the byte that broke the sequence is read
    // again. For E2 82 41, k=1 accepts 82 and k=2 rejects 41, so one U+FFFD is written, i moves by
    // 2 and 41 then decodes as 'A'.
    size_t k = 1;
    bool ok = need > 0;
    for (; ok && k <= static_cast<size_t>(need); ++k) {
      if (i + k >= in.size()) {
        ok = false;
        break;
      }
      BYTE b = static_cast<BYTE>(in[i + k]);
      BYTE l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (b < l || b > h) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      // One replacement per maximal invalid subpart: the lead and its valid continuations.
      *invalid = true;
      out.push_back(0xFFFD);
      i += k;
      continue;
    }
    i += need + 1;
    // Splits a supplementary character into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
    // whose top bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return true;
}

// Whether the page keeps every ASCII character as the same byte, both ways. Asked of iconv
// itself once per page, so a page that does not is still converted by iconv.
bool KeepsAscii(const CodePage* p) {
  // Static storage starts at 0, so each page begins as not asked. Two threads may probe the same
  // page at once; both reach and store the same answer, so no lock is needed.
  static std::atomic<int8_t> known[std::size(kPages)];  // 0 not asked yet, 1 keeps, -1 not
  // The index comes from pointer arithmetic, so p must be a row of kPages and not a copy of one.
  const auto i = static_cast<size_t>(p - kPages);
  if (i >= std::size(kPages)) return false;
  if (int8_t k = known[i].load(std::memory_order_acquire)) return k > 0;
  char16_t wide[128];
  char bytes[128];
  for (int c = 0; c < 128; ++c) {
    wide[c] = static_cast<char16_t>(c);
    bytes[c] = static_cast<char>(c);
  }
  bool same = false;
  // The probe uses descriptors of its own and closes them below, leaving the thread's cache
  // untouched. If either fails to open, same stays false and the caller goes on to the iconv
  // route, which reports the failure itself.
  iconv_t to = iconv_open(p->iconv_name, "UTF-16LE");
  iconv_t from = iconv_open("UTF-16LE", p->iconv_name);
  const auto bad = reinterpret_cast<iconv_t>(-1);
  if (to != bad && from != bad) {
    char narrow[256];
    char* src = reinterpret_cast<char*>(wide);
    char* dst = narrow;
    size_t left = sizeof wide, room = sizeof narrow;
    // Success alone is not enough: the 128 characters must be fully consumed and yield exactly the
    // same 128 bytes. A page that gave 0x5C another meaning would fail here or in the reverse
    // test, and so lose the shortcut.
    same = iconv(to, &src, &left, &dst, &room) != static_cast<size_t>(-1) && left == 0 &&
           sizeof narrow - room == sizeof bytes && std::memcmp(narrow, bytes, sizeof bytes) == 0;
    char16_t back[256];
    src = bytes;
    dst = reinterpret_cast<char*>(back);
    left = sizeof bytes;
    room = sizeof back;
    same = same && iconv(from, &src, &left, &dst, &room) != static_cast<size_t>(-1) &&
           left == 0 && sizeof back - room == sizeof wide &&
           std::memcmp(back, wide, sizeof wide) == 0;
  }
  if (to != bad) iconv_close(to);
  if (from != bad) iconv_close(from);
  known[i].store(same ? 1 : -1, std::memory_order_release);
  return same;
}

// Replaces out. Returns false only if iconv cannot be opened or fails in an unexpected way;
// malformed input still returns true. *invalid is set but not cleared, so callers must start it at
// false.
bool Decode(const CodePage* p, std::string_view in, std::u16string& out, bool* invalid) {
  out.clear();
  if (p->kind == kUtf8) return DecodeUtf8(in, out, invalid);
  // Names, keys and numbers are plain ASCII: a page that keeps ASCII needs no iconv for them.
  if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<BYTE>(c) < 0x80; }) &&
      KeepsAscii(p)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = t_iconv.Get(p, true);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv's interface wants a non-const pointer, but it does not write to the input.
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char16_t chunk[512];
  while (left > 0) {
    char* dst = reinterpret_cast<char*>(chunk);
    size_t room = sizeof chunk;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    // Whatever was converted before the stop is kept before the error is examined. room counts
    // bytes, hence the division to get UTF-16 units.
    out.append(chunk, (sizeof chunk - room) / 2);
    if (r != static_cast<size_t>(-1)) break;
    // Only the chunk was full. iconv has already advanced src and left, so the next round carries
    // on from there.
    if (errno == E2BIG) continue;
    // EILSEQ is a bad sequence and EINVAL one cut off by the end of the input; src points at its
    // first byte in both cases. A page 932 string ending in a lone 0x83 takes this path and gets
    // U+30FB for that byte.
    if (errno != EILSEQ && errno != EINVAL) return false;
    BYTE b = static_cast<BYTE>(*src);
    if (C1Passthrough(p, b)) {
      out.push_back(b);
    } else {
      *invalid = true;
      out.push_back(p->unicode_default);
    }
    // Skip the offending byte only: after a lead byte with a bad trail byte, the trail byte
    // is read again as a character of its own.
    ++src;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// ---- Encoding ----
// Converts UTF-16 to bytes; a character the page lacks becomes def (and sets *used_def), a
// lone surrogate sets *invalid too.
void EncodeUtf8(std::u16string_view in, std::string& out, bool* invalid) {
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] < 0xE000) {
      // The reverse of the split in DecodeUtf8: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // U+1F600. The extra increment steps over the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      *invalid = true;
      // A lone surrogate then goes through the three-byte branch below and comes out as EF BF BD.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC takes this branch: the top four bits give E2, the middle six 82 and the low six AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// True when iconv has no character for the single byte b in page p (an unassigned position).
bool ByteUnassigned(const CodePage* p, BYTE b) {
  // Asks the decoding descriptor, a separate cache entry from the encoding one Encode is using.
  // Encode holds its descriptor by value, so the vector may grow here without harm to it.
  iconv_t cd = t_iconv.Get(p, true);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char c = static_cast<char>(b);
  char16_t w[2];
  char* src = &c;
  char* dst = reinterpret_cast<char*>(w);
  size_t left = 1, room = sizeof w;
  return iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1);
}

// def must already be bytes of page p, since it is appended without conversion; UTF-8 ignores it.
// *used_def and *invalid are only ever set to true, so callers initialise them. False means iconv
// could not be opened or failed unexpectedly, not that a character was missing.
bool Encode(const CodePage* p, std::u16string_view in, std::string& out, std::string_view def,
            bool* used_def, bool* invalid) {
  out.clear();
  if (p->kind == kUtf8) {
    EncodeUtf8(in, out, invalid);
    return true;
  }
  if (std::all_of(in.begin(), in.end(), [](char16_t c) { return c < 0x80; }) && KeepsAscii(p)) {
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<char>(in[i]);
    return true;
  }
  iconv_t cd = t_iconv.Get(p, false);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The units can be handed over as raw bytes because the assertion at the top guarantees that
  // memory order is UTF-16LE.
  char* src = reinterpret_cast<char*>(const_cast<char16_t*>(in.data()));
  size_t left = in.size() * 2;
  char chunk[1024];
  while (left > 0) {
    char* dst = chunk;
    size_t room = sizeof chunk;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(chunk, sizeof chunk - room);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    char16_t c;
    std::memcpy(&c, src, 2);
    // Decides how much input one default character stands for. In page 1252, D83D DE00 skips 4
    // bytes and gives a single '?', while D83D followed by 'A' skips 2, marks the input invalid
    // and leaves the 'A' to be encoded normally.
    size_t skip = 2;
    if (c >= 0xD800 && c < 0xDC00 && left >= 4) {
      char16_t c2;
      std::memcpy(&c2, src + 2, 2);
      if (c2 >= 0xDC00 && c2 < 0xE000) skip = 4;  // a whole pair the page lacks
    }
    // The control passes through only where its byte is free. In page 1252, U+0081 becomes 0x81,
    // but U+0080 becomes the default character, because byte 0x80 already means the euro sign.
    if (skip == 2 && C1Passthrough(p, c) && ByteUnassigned(p, static_cast<BYTE>(c))) {
      out.push_back(static_cast<char>(c));
    } else {
      if (c >= 0xD800 && c < 0xE000 && skip == 2) *invalid = true;
      *used_def = true;
      out.append(def);
    }
    src += skip;
    // Clamped because left is unsigned and would wrap to a huge count if it went below zero.
    left -= skip > left ? left : skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

// The longest prefix of bytes (of page p) that ends on a character boundary and fits cap.
size_t FitBytes(const CodePage* p, std::string_view bytes, size_t cap) {
  if (bytes.size() <= cap) return bytes.size();
  if (p->kind == kSbcs) return cap;
  // The walk starts at the front because a trail byte can have the value of a lead byte, so the
  // end alone does not show where characters begin. With page 932 bytes 83 41 83 42 and cap 3, the
  // first pair fits, the second would reach 4, and the result is 2.
  size_t i = 0;
  while (i < bytes.size()) {
    BYTE b = static_cast<BYTE>(bytes[i]);
    size_t n = 1;
    if (p->kind == kDbcs) {
      // A lead byte with nothing after it counts as one byte, so the walk does not run past the
      // end.
      n = IsLead(p, b) && i + 1 < bytes.size() ? 2 : 1;
    } else if (b >= 0xF0) {
      // The lead byte gives the length. EncodeUtf8 produces well-formed text, so i lands on lead
      // bytes and not inside a sequence.
      n = 4;
    } else if (b >= 0xE0) {
      n = 3;
    } else if (b >= 0xC0) {
      n = 2;
    }
    if (i + n > cap) break;
    i += n;
  }
  return i;
}

// Upper/lower case over the ranges WUpper knows, for Char*, lstrcmpi and friends.
char16_t WLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // U+00D7 is the multiplication sign, sitting among the capitals.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  // Must come before the block below, where even values are treated as capitals and this one would
  // turn into 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    // In these two runs the capitals are odd, so 0x141 becomes 0x142. In the rest of the block
    // they are even, so 0x100 becomes 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    // These letters do not form a neighbouring upper and lower pair, so the parity rule must not
    // touch them.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  // This Cyrillic row has its small letters 80 places on (0x401 becomes 0x451), unlike the main
  // alphabet at 32.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
  return c;
}

// One case for comparisons; lower case so that '_' and friends sort before letters.
char16_t Fold(char16_t c) { return WLower(vxp::WUpper(c)); }

// Orders by UTF-16 unit value, with no locale rules. Null equals null and sorts before any string,
// including an empty one. The result is exactly -1, 0 or 1.
int CmpW(const WCHAR* a, const WCHAR* b, bool nocase) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    char16_t x = nocase ? Fold(*a) : *a, y = nocase ? Fold(*b) : *b;
    if (x != y) return x < y ? -1 : 1;
    // Both units are equal at this point, so a zero means both strings ended together.
    if (!x) return 0;
  }
}

}  // namespace

namespace vxp {

std::u16string AnsiToWide(std::string_view s, UINT code_page) {
  std::u16string out;
  bool invalid = false;
  const CodePage* p = FindPage(code_page);
  // With an unknown page or a failed conversion, each byte becomes the unit of the same value.
  // Reading through unsigned char stops sign extension: 0xE9 gives 0x00E9, not 0xFFE9.
  if (!p || !Decode(p, s, out, &invalid))
    out.assign(reinterpret_cast<const unsigned char*>(s.data()),
               reinterpret_cast<const unsigned char*>(s.data()) + s.size());
  return out;
}

std::u16string AnsiToWide(const char* s, UINT code_page) {
  return s ? AnsiToWide(std::string_view(s), code_page) : std::u16string();
}

std::string WideToAnsi(std::u16string_view s, UINT code_page) {
  std::string out;
  bool used = false, invalid = false;
  const CodePage* p = FindPage(code_page);
  if (!p || !Encode(p, s, out, "?", &used, &invalid)) {
    // Encode may have appended some output before it failed, so the fallback starts again from
    // empty.
    out.clear();
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

}  // namespace vxp

using vxp::Fail;
using vxp::Guarded;

// FindPage asks for this on each CP_ACP lookup, so the setting decides how default conversions
// behave; 1252 applies when it is absent.
VXP_API UINT GetACP() { return static_cast<UINT>(vxp::MachineGetInt("ANSICodePage", 1252)); }
VXP_API UINT GetOEMCP() { return static_cast<UINT>(vxp::MachineGetInt("OEMCodePage", 437)); }

VXP_API BOOL IsDBCSLeadByteEx(UINT code_page, BYTE test_char) {
  const CodePage* p = FindPage(code_page);
  if (!p) return Fail(ERROR_INVALID_PARAMETER);
  return IsLead(p, test_char) ? TRUE : FALSE;
}

VXP_API BOOL IsDBCSLeadByte(BYTE test_char) { return IsDBCSLeadByteEx(CP_ACP, test_char); }

// The whole input is converted before the destination is considered, so a size query and a real
// call agree on the count, and a rejected input leaves dst untouched.
VXP_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes,
                                LPWSTR dst, int dst_chars) {
  return Guarded<int>(0, [&]() -> int {
    if (!src || src_bytes == 0 || src_bytes < -1 || dst_chars < 0 || (!dst && dst_chars) ||
        (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const CodePage* p = FindPage(code_page);
    if (!p) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    DWORD allowed = p->kind == kUtf8 ? MB_ERR_INVALID_CHARS
                                     : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS |
                                        MB_ERR_INVALID_CHARS);
    // The two composition flags are checked for validity and exclude each other, but have no
    // effect on the result of Decode.
    if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // With -1 the terminator is part of the input and of the count: "ab" returns 3. With an
    // explicit length of 2 it returns 2 and no terminator is written.
    size_t n = src_bytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_bytes);
    std::u16string out;
    bool invalid = false;
    if (!Decode(p, std::string_view(src, n), out, &invalid)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // The count is returned as an int, so a longer result cannot be reported.
    if (out.size() > 0x7FFFFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    if (dst_chars == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dst_chars)) {
      // Windows leaves what fitted in the buffer; callers may rely on the prefix.
      std::memcpy(dst, out.data(), static_cast<size_t>(dst_chars) * sizeof(WCHAR));
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
  });
}

// Same order as MultiByteToWideChar: check arguments, convert everything, then look at the
// destination. Here a short buffer receives whole characters only, by way of FitBytes.
VXP_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_chars,
                                LPSTR dst, int dst_bytes, LPCSTR default_char,
                                LPBOOL used_default_char) {
  return Guarded<int>(0, [&]() -> int {
    if (!src || src_chars == 0 || src_chars < -1 || dst_bytes < 0 || (!dst && dst_bytes) ||
        (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const CodePage* p = FindPage(code_page);
    if (!p) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (p->kind == kUtf8) {
      // UTF-8 has every character: a default character makes no sense there.
      if (default_char || used_default_char) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      if (flags & ~WC_ERR_INVALID_CHARS) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
      }
    } else if (flags & ~(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK |
                         WC_NO_BEST_FIT_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // Cleared before converting, so that a later failure does not leave an old value behind. The
    // argument and flag errors above return without touching it.
    if (used_default_char) *used_default_char = FALSE;
    std::string def = "?";
    if (default_char) {
      def.assign(1, default_char[0]);
      // A default character takes a second byte only if the first is a lead byte of this page and
      // a non-zero byte follows.
      if (IsLead(p, static_cast<BYTE>(default_char[0])) && default_char[1])
        def.push_back(default_char[1]);
    }
    size_t n = src_chars == -1 ? vxp::WLen(src) + 1 : static_cast<size_t>(src_chars);
    std::string out;
    bool used = false, invalid = false;
    if (!Encode(p, std::u16string_view(src, n), out, def, &used, &invalid)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Reached with this flag only for UTF-8, since the flag check above refuses it for the other
    // pages.
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // Set before the size checks, so a size query or a short buffer also reports whether a default
    // was used.
    if (used_default_char) *used_default_char = used ? TRUE : FALSE;
    if (out.size() > 0x7FFFFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    if (dst_bytes == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dst_bytes)) {
      std::memcpy(dst, out.data(), FitBytes(p, out, static_cast<size_t>(dst_bytes)));
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
  });
}

// Sizes are in bytes and no terminator is added. Output that does not fit is cut and still
// reported as STATUS_SUCCESS, so the caller must look at *dst_bytes.
VXP_API NTSTATUS RtlMultiByteToUnicodeN(WCHAR* dst, ULONG dst_max_bytes, ULONG* dst_bytes,
                                        const CHAR* src, ULONG src_bytes) {
  if (dst_bytes) *dst_bytes = 0;
  if ((!dst && dst_max_bytes) || (!src && src_bytes)) return STATUS_INVALID_PARAMETER;
  try {
    const CodePage* p = FindPage(CP_ACP);
    if (!p) return STATUS_INVALID_PARAMETER;
    std::u16string out;
    bool invalid = false;
    // Empty input skips Decode, because src may then be null.
    if (src_bytes && !Decode(p, std::string_view(src, src_bytes), out, &invalid))
      return STATUS_INVALID_PARAMETER;
    // An odd byte capacity rounds down: 5 bytes hold 2 units.
    size_t units = std::min<size_t>(out.size(), dst_max_bytes / sizeof(WCHAR));
    // Never end on half of a surrogate pair.
    if (units < out.size() && units > 0 && out[units - 1] >= 0xD800 && out[units - 1] < 0xDC00)
      --units;
    if (units) std::memcpy(dst, out.data(), units * sizeof(WCHAR));
    if (dst_bytes) *dst_bytes = static_cast<ULONG>(units * sizeof(WCHAR));
    return STATUS_SUCCESS;
  } catch (...) {
    return STATUS_INVALID_PARAMETER;
  }
}

VXP_API NTSTATUS RtlUnicodeToMultiByteN(CHAR* dst, ULONG dst_max_bytes, ULONG* dst_bytes,
                                        const WCHAR* src, ULONG src_bytes) {
  if (dst_bytes) *dst_bytes = 0;
  if ((!dst && dst_max_bytes) || (!src && src_bytes)) return STATUS_INVALID_PARAMETER;
  try {
    const CodePage* p = FindPage(CP_ACP);
    if (!p) return STATUS_INVALID_PARAMETER;
    std::string out;
    bool used = false, invalid = false;
    // An odd last byte of the source is ignored, as it cannot form a unit.
    size_t units = src_bytes / sizeof(WCHAR);
    if (units && !Encode(p, std::u16string_view(src, units), out, "?", &used, &invalid))
      return STATUS_INVALID_PARAMETER;
    size_t n = FitBytes(p, out, dst_max_bytes);
    if (n) std::memcpy(dst, out.data(), n);
    if (dst_bytes) *dst_bytes = static_cast<ULONG>(n);
    return STATUS_SUCCESS;
  } catch (...) {
    return STATUS_INVALID_PARAMETER;
  }
}

// ---- Charset info ----
namespace {
struct CharsetRow {
  UINT charset;
  UINT cp;
  DWORD csb;  // fsCsb[0] bit
};
// Rows run in ascending bit order, and the first match wins a font signature lookup. The symbol
// row can be looked up here although its code page has no row in kPages.
const CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 1u << 0},        {EASTEUROPE_CHARSET, 1250, 1u << 1},
    {RUSSIAN_CHARSET, 1251, 1u << 2},     {GREEK_CHARSET, 1253, 1u << 3},
    {TURKISH_CHARSET, 1254, 1u << 4},     {HEBREW_CHARSET, 1255, 1u << 5},
    {ARABIC_CHARSET, 1256, 1u << 6},      {BALTIC_CHARSET, 1257, 1u << 7},
    {VIETNAMESE_CHARSET, 1258, 1u << 8},  {THAI_CHARSET, 874, 1u << 16},
    {SHIFTJIS_CHARSET, 932, 1u << 17},    {GB2312_CHARSET, 936, 1u << 18},
    {HANGEUL_CHARSET, 949, 1u << 19},     {CHINESEBIG5_CHARSET, 950, 1u << 20},
    {JOHAB_CHARSET, 1361, 1u << 21},      {SYMBOL_CHARSET, CP_SYMBOL, 1u << 31},
};
}  // namespace

VXP_API BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO charset_info, DWORD flags) {
  if (!charset_info) return Fail(ERROR_INVALID_PARAMETER);
  // For the two value forms the pointer itself carries the number.
  uintptr_t value = reinterpret_cast<uintptr_t>(src);
  if (flags == TCI_SRCFONTSIG) {
    if (!src) return Fail(ERROR_INVALID_PARAMETER);
    // Reads a single DWORD, of which several bits may be set. A value of 0x5 matches bits 0 and 2,
    // and the ANSI row with page 1252 is returned because it comes first.
    value = *src;
  } else if (flags != TCI_SRCCHARSET && flags != TCI_SRCCODEPAGE) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  for (const auto& r : kCharsets) {
    bool hit = flags == TCI_SRCCHARSET   ? r.charset == value
               : flags == TCI_SRCCODEPAGE ? r.cp == value
                                          : (r.csb & value) != 0;
    if (!hit) continue;
    // Clears the rest of the signature, so only the matched bit of fsCsb[0] is set on return.
    std::memset(charset_info, 0, sizeof *charset_info);
    charset_info->ciCharset = r.charset;
    charset_info->ciACP = r.cp;
    charset_info->fs.fsCsb[0] = r.csb;
    return TRUE;
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

// ---- lstr* ----
VXP_API int lstrlenW(LPCWSTR s) {
  size_t n = vxp::WLen(s);
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

VXP_API int lstrlenA(LPCSTR s) {
  size_t n = s ? std::strlen(s) : 0;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// max_chars includes the terminator: with 4, "abcdef" is stored as "abc" and a zero. With 0
// nothing is written, not even a terminator, and the rest of the buffer is not padded.
VXP_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max_chars) {
  if (!dst || !src || max_chars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (max_chars == 0) return dst;
  int i = 0;
  for (; i < max_chars - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

VXP_API LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max_bytes) {
  if (!dst || !src || max_bytes < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (max_bytes == 0) return dst;
  int i = 0;
  for (; i < max_bytes - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

VXP_API int lstrcmpW(LPCWSTR a, LPCWSTR b) { return CmpW(a, b, false); }
VXP_API int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CmpW(a, b, true); }

VXP_API int lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int r = std::strcmp(a, b);
  // strcmp promises only a sign; this narrows it to the same -1, 0 and 1 that CmpW gives.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Both strings are widened through the default page, so accented letters fold as well. If that
// throws, the result falls back to a case-sensitive comparison instead of letting the exception
// out.
VXP_API int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  try {
    return CmpW(vxp::AnsiToWide(a).c_str(), vxp::AnsiToWide(b).c_str(), true);
  } catch (...) {
    return lstrcmpA(a, b);
  }
}

// ---- Char* ----
namespace {
// A value with no bits above the low 16 is a character passed in the pointer argument. Null counts
// as character 0, so the Char* functions do not dereference it.
bool IsSingleChar(const void* s) { return (reinterpret_cast<uintptr_t>(s) >> 16) == 0; }
}  // namespace

// A single character comes back in pointer form and must not be dereferenced; a real string is
// changed in place up to its terminator.
VXP_API LPWSTR CharUpperW(LPWSTR s) {
  if (IsSingleChar(s)) {
    auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(s));
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(vxp::WUpper(c)));
  }
  for (LPWSTR p = s; *p; ++p) *p = vxp::WUpper(*p);
  return s;
}

VXP_API LPWSTR CharLowerW(LPWSTR s) {
  if (IsSingleChar(s)) {
    auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(s));
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(WLower(c)));
  }
  for (LPWSTR p = s; *p; ++p) *p = WLower(*p);
  return s;
}

// Works by count alone: zeros inside the range do not stop it, and length must not exceed the
// buffer.
VXP_API DWORD CharUpperBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = vxp::WUpper(s[i]);
  return length;
}

VXP_API DWORD CharLowerBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = WLower(s[i]);
  return length;
}

// Success returns one of the CSTR_ values, leaving 0 to mean failure. Of the accepted flags only
// NORM_IGNORECASE changes the comparison, which goes by unit value whatever the locale.
VXP_API int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int a_chars, LPCWSTR b,
                           int b_chars) {
  (void)locale;
  if (!a || !b || a_chars < -1 || b_chars < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~(NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT |
                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A negative length means up to the terminator. An explicit one may cover embedded zeros, which
  // are compared like other units.
  size_t na = a_chars < 0 ? vxp::WLen(a) : static_cast<size_t>(a_chars);
  size_t nb = b_chars < 0 ? vxp::WLen(b) : static_cast<size_t>(b_chars);
  bool nocase = flags & NORM_IGNORECASE;
  for (size_t i = 0; i < na && i < nb; ++i) {
    char16_t x = nocase ? Fold(a[i]) : a[i], y = nocase ? Fold(b[i]) : b[i];
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // The common part was equal, so the shorter string sorts first.
  return na == nb ? CSTR_EQUAL : (na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

// ---- Vxp helpers ----
VXP_API size_t VxpWcsLen(const WCHAR* s) { return vxp::WLen(s); }

// The count is tested before the unit is read, so s[max_chars] is not touched and the buffer need
// not be terminated. Null has length 0.
VXP_API size_t VxpWcsNLen(const WCHAR* s, size_t max_chars) {
  size_t n = 0;
  if (s)
    while (n < max_chars && s[n]) ++n;
  return n;
}

// cap counts the terminator, and FALSE means the text was cut: "abcdef" into cap 4 leaves "abc". A
// null src stores an empty string and returns TRUE. memmove allows the two ranges to overlap.
VXP_API BOOL VxpWcsCopyN(WCHAR* dst, size_t cap, const WCHAR* src, size_t count) {
  if (!dst || cap == 0) return FALSE;
  size_t n = VxpWcsNLen(src, count);
  bool cut = n > cap - 1;
  if (cut) n = cap - 1;
  if (n) std::memmove(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
  return cut ? FALSE : TRUE;
}

VXP_API BOOL VxpWcsCopy(WCHAR* dst, size_t cap, const WCHAR* src) {
  return VxpWcsCopyN(dst, cap, src, static_cast<size_t>(-1));
}

VXP_API BOOL VxpWcsCat(WCHAR* dst, size_t cap, const WCHAR* src) {
  if (!dst || cap == 0) return FALSE;
  // cap is the size of the whole buffer, not the space left. With "ab" in a buffer of 5, 3 units
  // remain, so adding "cde" gives "abcd" and FALSE.
  size_t len = VxpWcsNLen(dst, cap);
  if (len == cap) {  // no terminator inside the buffer
    dst[cap - 1] = 0;
    return FALSE;
  }
  return VxpWcsCopy(dst + len, cap - len, src);
}

VXP_API BOOL VxpStrCopy(char* dst, size_t cap, const char* src) {
  if (!dst || cap == 0) return FALSE;
  // Looking at cap bytes is enough to detect a cut: a result equal to cap already means there is
  // no room for the terminator.
  size_t n = src ? strnlen(src, cap) : 0;
  bool cut = n > cap - 1;
  if (cut) n = cap - 1;
  if (n) std::memmove(dst, src, n);
  dst[n] = 0;
  return cut ? FALSE : TRUE;
}

VXP_API int VxpWcsCmp(const WCHAR* a, const WCHAR* b) { return CmpW(a, b, false); }

// Compares through WUpper alone, while CmpW folds on to lower case. The order can differ for '_'
// (0x5F), which lies above 'A' but below 'a', so a list sorted with one must not be searched with
// the other.
VXP_API int VxpWcsCmpNoCase(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    char16_t x = vxp::WUpper(*a), y = vxp::WUpper(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// *end starts at s and moves only if at least one digit was read, which lets a caller tell "0"
// from no number at all. Overflow saturates without any other signal.
VXP_API LONG VxpWcsToLong(const WCHAR* s, const WCHAR** end, int base) {
  if (end) *end = s;
  if (!s || base < 0 || base == 1 || base > 36) return 0;
  const WCHAR* p = s;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool neg = false;
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  auto digit = [](WCHAR c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    // Larger than any base allowed, so the terminator and other characters end the digit loop.
    return 99;
  };
  // The prefix counts only with a hex digit after it: "0xg" reads as 0 and stops at the 'x'. The
  // tests run left to right, so nothing beyond the terminator is read.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
      digit(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped but read as an octal digit, so a plain "0" still counts as a
    // number. "08" gives 0 and stops at the 8.
    base = p[0] == u'0' ? 8 : 10;
  }
  const WCHAR* first = p;
  int64_t v = 0;
  for (; digit(*p) < base; ++p) {
    v = v * base + digit(*p);
    // Capping on each round keeps the next multiplication, by at most 36, well inside 64 bits. The
    // cap is 2^31, the magnitude of INT32_MIN, one more than INT32_MAX.
    if (v > 0x80000000LL) v = 0x80000000LL;  // saturate, keep consuming digits
  }
  if (p == first) return 0;
  if (end) *end = p;
  // At the cap, an exact -2147483648 and anything below it both give INT32_MIN, chosen without
  // negating a value outside the positive range of LONG.
  if (neg) return v >= 0x80000000LL ? INT32_MIN : static_cast<LONG>(-v);
  return v > 0x7FFFFFFF ? INT32_MAX : static_cast<LONG>(v);
}
