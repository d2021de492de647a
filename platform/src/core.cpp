// The platform's core: the per-thread last error, global and local memory, the handle table
// and UTF-16 helpers. Owns the handle table; never hands out a raw object pointer as a handle.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/src/internal.h"
#include "vxp/memory.h"

namespace {
// Provides the per-thread error code, size-tracked memory blocks, numeric handles for shared
// objects, and text conversion. Memory calls go through MemAlloc and MemFree, which put a header
// in front of the caller's pointer and find it again by stepping back from that pointer. Handle
// calls share one table under one mutex, and the table holds a reference to each object until
// HandleRemove drops it. Failed allocations and frees set the last error, while failed lookups and
// removals in the table just return null or false.
thread_local DWORD t_last_error = 0;
}

VXP_API DWORD GetLastError() { return t_last_error; }
VXP_API void SetLastError(DWORD code) { t_last_error = code; }

// ---- Memory ----
// Each block carries a small header with its size, so GlobalSize and GlobalReAlloc work.
namespace {
constexpr uint32_t kMemMagic = 0x4D454D56;  // "VMEM"
// Exactly 16 bytes, so the data behind the header keeps the 16-byte alignment of the block itself.
struct alignas(16) MemHeader {
  uint32_t magic;
  uint32_t flags;
  SIZE_T size;
};
static_assert(sizeof(MemHeader) == 16);

// p must be null or a pointer MemAlloc returned, because the 16 bytes before it are read to test
// the magic.
MemHeader* HeaderOf(void* p) {
  if (!p) return nullptr;
  auto* h = reinterpret_cast<MemHeader*>(p) - 1;
  return h->magic == kMemMagic ? h : nullptr;
}

thread_local ULONG t_alloc_skip = 0;
thread_local ULONG t_alloc_failures = 0;

// True when the injection makes this allocation fail.
bool InjectedFailure() {
  if (t_alloc_failures == 0) return false;
  // Skips are used up first: with skip 2 and count 1, two allocations succeed, the third fails and
  // the fourth succeeds again.
  if (t_alloc_skip > 0) {
    --t_alloc_skip;
    return false;
  }
  --t_alloc_failures;
  return true;
}

void* MemAlloc(UINT flags, SIZE_T bytes) {
  // The cap of 2^40 bytes also keeps the header addition below from wrapping. It is tested first,
  // so an oversized request uses up no injected failure.
  if (bytes > (SIZE_T(1) << 40) || InjectedFailure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A zero-byte request still gets one byte behind the header, while size records 0.
  auto* h = static_cast<MemHeader*>(std::malloc(sizeof(MemHeader) + (bytes ? bytes : 1)));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->magic = kMemMagic;
  h->flags = flags;
  h->size = bytes;
  if (flags & GMEM_ZEROINIT) std::memset(h + 1, 0, bytes);
  return h + 1;
}

// Returns null when the block was freed and the pointer itself on failure. Null input counts as
// success and leaves the last error alone.
void* MemFree(void* p) {
  if (!p) return nullptr;
  MemHeader* h = HeaderOf(p);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return p;
  }
  h->magic = 0;
  std::free(h);
  return nullptr;
}
}  // namespace

VXP_API void VxpInjectGlobalAllocFailure(ULONG skip, ULONG count) {
  // A count of 0 switches injection off. Both counters belong to the calling thread.
  t_alloc_skip = count ? skip : 0;
  t_alloc_failures = count;
}

VXP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }

VXP_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  MemHeader* h = HeaderOf(mem);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The block always moves, and its old flags carry over. With GMEM_ZEROINIT the new block is
  // cleared before the copy, so a grown tail reads as zero. On failure the old block stays valid
  // and still belongs to the caller.
  void* n = MemAlloc(h->flags | (flags & GMEM_ZEROINIT), bytes);
  if (!n) return nullptr;
  std::memcpy(n, mem, h->size < bytes ? h->size : bytes);
  MemFree(mem);
  return n;
}

VXP_API HGLOBAL GlobalFree(HGLOBAL mem) { return MemFree(mem); }
VXP_API LPVOID GlobalLock(HGLOBAL mem) { return mem; }
VXP_API BOOL GlobalUnlock(HGLOBAL mem) {
  // Fixed memory has no lock count: FALSE with NO_ERROR, as for an unlocked block.
  (void)mem;
  SetLastError(NO_ERROR);
  return FALSE;
}
// Returns 0 for null and for a block of zero bytes alike, without setting an error.
VXP_API SIZE_T GlobalSize(HGLOBAL mem) {
  MemHeader* h = HeaderOf(mem);
  return h ? h->size : 0;
}
VXP_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
VXP_API HLOCAL LocalFree(HLOCAL mem) { return MemFree(mem); }

// ---- Handles ----
namespace vxp {
namespace {
struct HandleTable {
  std::mutex lock;  // guards everything below
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> live;
  // Raised by 4 before use: the first handle is 0x1004, and removing a handle does not bring its
  // number back.
  uintptr_t next = 0x1000;
};
HandleTable& Table() {
  static HandleTable* t = new HandleTable;  // outlives every static destructor
  return *t;
}
}  // namespace

HANDLE HandleInsert(std::shared_ptr<Object> obj) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  t.next += 4;
  t.live[t.next] = std::move(obj);
  return reinterpret_cast<HANDLE>(t.next);
}

// Kind 0 matches any object. The returned reference keeps the object alive even if another thread
// removes the handle right afterwards.
std::shared_ptr<Object> HandleLookup(HANDLE h, uint32_t kind) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.live.end()) return nullptr;
  if (kind != 0 && it->second->kind != kind) return nullptr;
  return it->second;
}

bool HandleRemove(HANDLE h, uint32_t kind) {
  // Declared before the guard because locals die in reverse order: the mutex is released first. A
  // destructor that came back to the table under the lock would deadlock.
  std::shared_ptr<Object> dying;  // destroyed outside the lock
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.live.end()) return false;
  if (kind != 0 && it->second->kind != kind) return false;
  dying = std::move(it->second);
  t.live.erase(it);
  return true;
}

// ---- UTF helpers ----
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // An unknown lead byte or a sequence cut off by the end of input yields one U+FFFD and
    // advances one byte.
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      n = 4;
    }
    i += n;
    // Above the 16-bit range a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which
    // splits into 0xD83D and 0xDE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      // Four-byte sequences can encode up to 0x1FFFFF, beyond the last code point 0x10FFFF.
      out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate counts only with a low one right after it; D83D DE00 joins to 0x1F600 and
    // uses up both units.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

size_t WLen(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Maps one unit to one unit without any locale, so lengths stay the same and results are the same
// on each machine.
char16_t WUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs, mostly even upper / odd lower
    // In these two ranges the odd value is the capital: 0x13A becomes 0x139. Elsewhere in the
    // block it is the even one: 0x101 becomes 0x100.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? c : static_cast<char16_t>(c - 1);
    // Kept as they are; the parity rule below would turn 0x131 into 0x130.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // 0x3C2, the final sigma, has no capital 32 places below it.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);  // full-width Latin
  return c;
}

bool WEqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (WUpper(a[i]) != WUpper(b[i])) return false;
  return true;
}

std::u16string WToUpper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = WUpper(c);
  return out;
}

}  // namespace vxp

namespace vxp {
// The view points into the caller's string, so it lasts no longer than that. An empty name is
// accepted; a name of kMaxNameChars or more fails and leaves out unchanged.
bool NameView(LPCWSTR name, std::u16string_view& out) {
  if (!name) return false;
  size_t n = 0;
  while (n < kMaxNameChars && name[n]) ++n;
  if (n == kMaxNameChars) return false;
  out = std::u16string_view(name, n);
  return true;
}
}  // namespace vxp
