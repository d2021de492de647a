// The bounded formatter over UTF-16: VxpFormatW/VxpFormatVW (C varargs), VxpFormatArgsW
// (tagged arguments for formats read from resources) and the _snwprintf_s forms. One engine
// walks the format; an argument source hands it values. Never writes at or past the capacity,
// never reads an argument the caller did not give (tagged form), and never formats %n.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/src/internal.h"
#include "vxp/text.h"

namespace {

// The output: counts what fits, remembers that something did not.
struct Out {
  WCHAR* dst;
  size_t cap;
  size_t n = 0;
  bool cut = false;
  bool Put(WCHAR c) {
    if (n + 1 < cap) {
      dst[n++] = c;
      return true;
    }
    cut = true;
    return false;
  }
  // Stopping at the first refused character means a width of 2147483647 costs no more steps than
  // the buffer has room for.
  bool Repeat(WCHAR c, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (!Put(c)) return false;
    return true;
  }
  bool Text(const WCHAR* s, size_t len) {
    for (size_t i = 0; i < len; ++i)
      if (!Put(s[i])) return false;
    return true;
  }
};

enum Size { kSizeDefault, kSizeChar, kSizeShort, kSizeLong, kSize32, kSize64, kSizePtr };

// ok is false when the source had no usable integer; EmitInt and EmitChar then print nothing.
struct IntArg {
  bool ok;
  uint64_t bits;  // the value, sign-extended when it came from a signed source
  int width;      // 32 or 64: how many bits the caller actually passed
};

// kNone means no usable string argument and prints nothing, while a null ptr with a real kind
// prints "(null)".
struct StrArg {
  enum Kind { kNone, kWide, kAnsi } kind;
  const void* ptr;
};

// Where the values come from. Every request consumes one argument.
struct ArgSource {
  virtual IntArg Int(Size size) = 0;
  // want_wide: what the directive says the pointer is; a tagged source knows better.
  virtual StrArg Str(bool want_wide) = 0;
  virtual ~ArgSource() = default;
};

struct VaSource final : ArgSource {
  va_list* ap;
  explicit VaSource(va_list* a) : ap(a) {}
  IntArg Int(Size size) override {
    // C varargs carry no type, so the directive alone decides how much is read, and a format that
    // disagrees with the call reads wrong values. Char and short arrive promoted to int, and long
    // is read as int as well.
    if (size == kSize64 || size == kSizePtr)
      return {true, static_cast<uint64_t>(va_arg(*ap, long long)), 64};
    return {true, static_cast<uint64_t>(static_cast<int64_t>(va_arg(*ap, int))), 32};
  }
  StrArg Str(bool want_wide) override {
    const void* p = va_arg(*ap, const void*);
    return {want_wide ? StrArg::kWide : StrArg::kAnsi, p};
  }
};

struct ArraySource final : ArgSource {
  const VxpFormatArg* args;
  size_t count;
  size_t next = 0;
  ArraySource(const VxpFormatArg* a, size_t n) : args(a), count(n) {}
  // An argument of the wrong kind is still used up, so later directives stay in step with the
  // list. Past the end it returns null.
  const VxpFormatArg* Take() { return (args && next < count) ? &args[next++] : nullptr; }
  // The tag decides the width, not the directive. VXP_ARG_INT64 with 5000000000 prints in full
  // even under a plain %d.
  IntArg Int(Size) override {
    const VxpFormatArg* a = Take();
    if (!a) return {false, 0, 32};
    switch (a->kind) {
      case VXP_ARG_INT: return {true, static_cast<uint64_t>(static_cast<int64_t>(a->value.i)), 32};
      case VXP_ARG_UINT: return {true, a->value.u, 32};
      case VXP_ARG_INT64: return {true, static_cast<uint64_t>(a->value.i64), 64};
      case VXP_ARG_UINT64: return {true, a->value.u64, 64};
      default: return {false, 0, 32};
    }
  }
  StrArg Str(bool) override {
    const VxpFormatArg* a = Take();
    // The tag picks the string type, so a narrow string given to %s is converted instead of being
    // read as UTF-16.
    if (a && a->kind == VXP_ARG_WSTR) return {StrArg::kWide, a->value.ws};
    if (a && a->kind == VXP_ARG_ASTR) return {StrArg::kAnsi, a->value.as};
    return {StrArg::kNone, nullptr};
  }
};

struct Directive {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  size_t width = 0;
  bool has_prec = false;
  size_t prec = 0;
  Size size = kSizeDefault;
  bool size_wide = false;  // l or w on c/s
  bool size_ansi = false;  // h on c/s
};

void Pad(Out& o, const Directive& dir, size_t len, bool before) {
  // Called both before and after the text; the comparison lets one of the two calls pad: before it
  // for right alignment, after it when left is set.
  if (dir.width > len && dir.left != before) o.Repeat(u' ', dir.width - len);
}

void EmitText(Out& o, const Directive& dir, const WCHAR* s, size_t len) {
  Pad(o, dir, len, true);
  o.Text(s, len);
  Pad(o, dir, len, false);
}

void EmitString(Out& o, const Directive& dir, const StrArg& a) {
  static const char16_t kNull[] = u"(null)";
  if (a.kind == StrArg::kNone) return;
  // Without a precision the limit is the largest size_t. With one, the length scans stop there, so
  // "%.3s" may be given three characters without a terminator.
  size_t limit = dir.has_prec ? dir.prec : static_cast<size_t>(-1);
  if (!a.ptr) {
    EmitText(o, dir, kNull, std::min<size_t>(6, limit));
  } else if (a.kind == StrArg::kWide) {
    auto s = static_cast<const WCHAR*>(a.ptr);
    EmitText(o, dir, s, VxpWcsNLen(s, limit));
  } else {
    auto s = static_cast<const char*>(a.ptr);
    std::u16string w = vxp::AnsiToWide(std::string_view(s, strnlen(s, limit)));
    // The precision has limited the bytes read; here it limits the converted characters as well.
    if (w.size() > limit) w.resize(limit);
    EmitText(o, dir, w.data(), w.size());
  }
}

void EmitChar(Out& o, const Directive& dir, const IntArg& a, bool ansi) {
  if (!a.ok) return;
  WCHAR c = static_cast<WCHAR>(a.bits);
  if (ansi) {
    char b = static_cast<char>(a.bits);
    std::u16string w = vxp::AnsiToWide(std::string_view(&b, 1));
    c = w.empty() ? u'?' : w[0];
  }
  EmitText(o, dir, &c, 1);
}

void EmitInt(Out& o, const Directive& dir, IntArg a, WCHAR type) {
  if (!a.ok) return;
  bool is_signed = type == u'd' || type == u'i';
  // Narrow to what the directive names; a 64-bit tagged value given to %d keeps its bits.
  int bits = a.width;
  // Narrowing drops the upper bits: 70000 under %hd becomes 70000 & 0xFFFF, which prints 4464.
  if (dir.size == kSizeShort) bits = 16;
  if (dir.size == kSizeChar) bits = 8;
  if (dir.size == kSize64 || dir.size == kSizePtr) bits = 64;
  uint64_t v = a.bits;
  bool neg = false;
  if (bits < 64) {
    uint64_t mask = (uint64_t{1} << bits) - 1;
    v &= mask;
    if (is_signed && (v >> (bits - 1))) {
      neg = true;
      // Negating in unsigned arithmetic also works for the most negative value, which has no
      // positive signed counterpart. For -1 in 8 bits, 0xFF becomes 1 with neg set.
      v = (~v + 1) & mask;
    }
  } else if (is_signed && static_cast<int64_t>(v) < 0) {
    neg = true;
    v = ~v + 1;
  }
  unsigned base = (type == u'x' || type == u'X' || type == u'p') ? 16 : type == u'o' ? 8 : 10;
  const char* digits = (type == u'X' || type == u'p') ? "0123456789ABCDEF" : "0123456789abcdef";
  WCHAR buf[72];
  size_t nd = 0;
  // Digits are written backwards from the end of buf; 64 bits in octal need 22, well within 72.
  // Zero yields no digits at all: the default minimum of 1 supplies its "0", and "%.0d" prints
  // nothing for it.
  for (uint64_t t = v; t; t /= base) buf[sizeof buf / sizeof buf[0] - 1 - nd++] = digits[t % base];
  const WCHAR* body = buf + sizeof buf / sizeof buf[0] - nd;
  size_t min_digits = dir.has_prec ? dir.prec : 1;
  if (type == u'p' && !dir.has_prec) min_digits = 16;
  // For 8 under %#o the digits are "10", so the minimum rises to 3 and gives "010". A precision
  // that already adds zeros needs no change.
  if (type == u'o' && dir.alt && nd >= min_digits) min_digits = nd + 1;  // a leading 0
  size_t zeros = min_digits > nd ? min_digits - nd : 0;
  WCHAR prefix[2];
  size_t np = 0;
  if (is_signed && neg) {
    prefix[np++] = u'-';
  } else if (is_signed && dir.plus) {
    prefix[np++] = u'+';
  } else if (is_signed && dir.space) {
    prefix[np++] = u' ';
  } else if (dir.alt && v != 0 && (type == u'x' || type == u'X')) {
    prefix[np++] = u'0';
    prefix[np++] = static_cast<WCHAR>(type);
  }
  size_t len = np + zeros + nd;
  // Zero padding goes between sign and digits: -42 under %05d has length 3 and gains two zeros,
  // giving "-0042". A precision or the '-' flag turns it off.
  if (dir.zero && !dir.left && !dir.has_prec && dir.width > len) {
    zeros += dir.width - len;
    len = dir.width;
  }
  Pad(o, dir, len, true);
  if (o.Text(prefix, np) && o.Repeat(u'0', zeros)) o.Text(body, nd);
  Pad(o, dir, len, false);
}

// Reads a decimal count, saturating far above any useful width.
size_t ReadCount(const WCHAR*& p) {
  size_t n = 0;
  while (*p >= u'0' && *p <= u'9') {
    n = n * 10 + static_cast<size_t>(*p++ - u'0');
    // Clamping after each digit keeps the next multiplication from overflowing, however long the
    // number. The pointer still moves past all the digits.
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  }
  return n;
}

// Parses flags, width, precision, size and type in that order, and takes arguments in the same
// order: a '*' width, a '*' precision, then the value. Returns the length without the terminator,
// or -1 when the text was cut; the part that fit is kept.
int Run(WCHAR* dst, size_t cap, const WCHAR* fmt, ArgSource& src) {
  if (!dst) return -1;
  if (cap == 0) return -1;
  Out o{dst, cap};
  if (!fmt) {
    dst[0] = 0;
    return -1;
  }
  const WCHAR* p = fmt;
  while (*p && !o.cut) {
    if (*p != u'%') {
      o.Put(*p++);
      continue;
    }
    const WCHAR* start = p++;
    Directive dir;
    for (;; ++p) {
      if (*p == u'-') dir.left = true;
      else if (*p == u'+') dir.plus = true;
      else if (*p == u' ') dir.space = true;
      else if (*p == u'#') dir.alt = true;
      else if (*p == u'0') dir.zero = true;
      else break;
    }
    if (*p == u'*') {
      ++p;
      IntArg w = src.Int(kSizeDefault);
      auto wv = static_cast<int32_t>(w.ok ? w.bits : 0);
      if (wv < 0) {
        dir.left = true;
        // INT32_MIN cannot be negated in 32 bits, so it becomes the largest width. An ordinary -8
        // means left-aligned in 8 columns.
        wv = wv == INT32_MIN ? INT32_MAX : -wv;
      }
      dir.width = static_cast<size_t>(wv);
    } else {
      dir.width = ReadCount(p);
    }
    if (*p == u'.') {
      ++p;
      dir.has_prec = true;
      if (*p == u'*') {
        ++p;
        IntArg pr = src.Int(kSizeDefault);
        auto pv = static_cast<int32_t>(pr.ok ? pr.bits : 0);
        if (pv < 0) dir.has_prec = false;  // a negative precision counts as none
        dir.prec = pv < 0 ? 0 : static_cast<size_t>(pv);
      } else {
        dir.prec = ReadCount(p);
      }
    }
    // Longer prefixes are tested before their shorter forms; otherwise "hh" would be taken as "h"
    // and its second letter as the type.
    if (p[0] == u'h' && p[1] == u'h') {
      dir.size = kSizeChar;
      p += 2;
    } else if (p[0] == u'h') {
      dir.size = kSizeShort;
      dir.size_ansi = true;
      ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
      dir.size = kSize64;
      p += 2;
    } else if (p[0] == u'l' || p[0] == u'w') {
      dir.size = kSizeLong;  // LONG is 32 bits here, as on Windows
      dir.size_wide = true;
      ++p;
    } else if (p[0] == u'L') {
      dir.size = kSize64;
      ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      dir.size = kSize64;
      p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
      dir.size = kSize32;
      p += 3;
    } else if (p[0] == u'I') {
      dir.size = kSizePtr;
      ++p;
    }
    WCHAR type = *p;
    // At the end of the format p stays on the terminator, so a lone trailing '%' is printed and
    // the loop ends without reading past the string.
    if (type) ++p;
    switch (type) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        EmitInt(o, dir, src.Int(dir.size), type);
        break;
      case u'p': {
        dir.size = kSizePtr;
        EmitInt(o, dir, src.Int(kSizePtr), u'p');
        break;
      }
      // The two character types differ in their default: %c is wide unless h is given, %C is
      // narrow unless l or w is given. %s and %S follow the same pattern.
      case u'c':
        EmitChar(o, dir, src.Int(kSizeDefault), dir.size_ansi);
        break;
      case u'C':
        EmitChar(o, dir, src.Int(kSizeDefault), !dir.size_wide);
        break;
      case u's':
        EmitString(o, dir, src.Str(!dir.size_ansi));
        break;
      case u'S':
        EmitString(o, dir, src.Str(dir.size_wide));
        break;
      case u'%':
        o.Put(u'%');
        break;
      default:
        // Unknown or unfinished directive (and %n, which never writes): shown as written.
        o.Text(start, static_cast<size_t>(p - start));
        break;
    }
  }
  dst[o.n] = 0;
  return o.cut ? -1 : static_cast<int>(o.n);
}

int RunGuarded(WCHAR* dst, size_t cap, const WCHAR* fmt, ArgSource& src) {
  // Converting narrow text allocates and may throw. Exceptions are stopped here, before the
  // exported C functions, and the half-written text is replaced by an empty string.
  try {
    return Run(dst, cap, fmt, src);
  } catch (...) {
    if (dst && cap) dst[0] = 0;
    return -1;
  }
}

}  // namespace

VXP_API int VxpFormatVW(WCHAR* dst, size_t cap, const WCHAR* fmt, va_list args) {
  va_list ap;
  // Working on a copy leaves the caller's list where it was. It also gives a real va_list object
  // to point to, since as a parameter the type may have decayed to a pointer.
  va_copy(ap, args);
  VaSource src(&ap);
  int r = RunGuarded(dst, cap, fmt, src);
  va_end(ap);
  return r;
}

VXP_API int VxpFormatW(WCHAR* dst, size_t cap, const WCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = VxpFormatVW(dst, cap, fmt, ap);
  va_end(ap);
  return r;
}

VXP_API int VxpFormatArgsW(WCHAR* dst, size_t cap, const WCHAR* fmt, const VxpFormatArg* args,
                           size_t nargs) {
  ArraySource src(args, nargs);
  return RunGuarded(dst, cap, fmt, src);
}

VXP_API int _vsnwprintf_s(WCHAR* buffer, size_t buffer_chars, size_t count, const WCHAR* fmt,
                          va_list args) {
  if (!buffer || buffer_chars == 0) return -1;
  // _TRUNCATE is the largest size_t and must be tested first; the last branch would otherwise take
  // it and empty the buffer on overflow.
  if (count == _TRUNCATE) return VxpFormatVW(buffer, buffer_chars, fmt, args);
  // A count below the buffer size asks for a cut: with count 3, "hello" leaves "hel" and returns
  // -1. The comparison also means count + 1 cannot wrap.
  if (count < buffer_chars) return VxpFormatVW(buffer, count + 1, fmt, args);
  int r = VxpFormatVW(buffer, buffer_chars, fmt, args);
  // Here the buffer, not the count, was too small, so the caller gets an empty string instead of a
  // partial one.
  if (r < 0) buffer[0] = 0;
  return r;
}

VXP_API int _snwprintf_s(WCHAR* buffer, size_t buffer_chars, size_t count, const WCHAR* fmt,
                         ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _vsnwprintf_s(buffer, buffer_chars, count, fmt, ap);
  va_end(ap);
  return r;
}
