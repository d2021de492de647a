// Security: SIDs, ACLs, security descriptors, access tokens, AccessCheck and the descriptors
// recorded per file. Owns the token objects and the per-thread impersonation token. A token's
// SIDs are read from machine.ini when the token is made; nothing here grants membership in
// Administrators unless machine.ini says Administrator=1. Never reads past the sizes a SID,
// ACL or self-relative descriptor declares for itself.
#include "vxp/security.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/memory.h"

using namespace vxp;

namespace {

using Bytes = std::vector<BYTE>;

// ---- SIDs ----
// The stand-in machine's account domain: S-1-5-21-<these>-<rid>.
constexpr DWORD kMachineSubs[3] = {2118447203u, 3817025431u, 1230618470u};
constexpr DWORD kRidNone = 513;  // the machine's "None" group, every local user's primary group

// SIDs are handled as raw bytes throughout: byte 0 is the revision, byte 1 the number of
// sub-authorities, bytes 2 to 7 the authority with its high byte first, then 4 bytes per
// sub-authority. The helpers below index by these offsets.
const BYTE* SidAt(const void* p) { return static_cast<const BYTE*>(p); }

// Looks at the first two bytes only, so a true result says the header is well formed, not that the
// whole SID is readable. Code that knows the buffer size uses SidOkWithin instead. Null gives
// false.
bool SidOk(const void* p) {
  const BYTE* s = SidAt(p);
  return s && s[0] == SID_REVISION && s[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Takes the count byte at its word and does not test for null, so validate first. A SID with five
// sub-authorities is 8 + 4 * 5 = 28 bytes.
DWORD SidLen(const void* p) { return 8u + 4u * SidAt(p)[1]; }

// Valid and wholly inside limit bytes.
bool SidOkWithin(const void* p, size_t limit) {
  // The order matters: the 8-byte test lets SidOk read the header, and SidOk must pass before the
  // count byte is used as a length. With limit 12, a SID of two sub-authorities (16 bytes) is
  // refused.
  return limit >= 8 && SidOk(p) && SidLen(p) <= limit;
}

// The caller keeps the count within SID_MAX_SUB_AUTHORITIES; nothing is checked here, and the
// callers in this file pass at most five.
Bytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subs) {
  Bytes b(8 + 4 * subs.size());
  b[0] = SID_REVISION;
  b[1] = static_cast<BYTE>(subs.size());
  // The authority is stored high byte first, unlike the sub-authorities, which are copied in
  // machine order. Authority 5 becomes the bytes 0 0 0 0 0 5.
  for (int i = 0; i < 6; ++i) b[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  size_t at = 8;
  for (DWORD s : subs) {
    std::memcpy(&b[at], &s, 4);
    at += 4;
  }
  return b;
}

// Both SIDs must already be valid. Comparing lengths first keeps memcmp inside the shorter one;
// after that equality is plain byte equality.
bool SidEqual(const void* a, const void* b) {
  return SidLen(a) == SidLen(b) && std::memcmp(a, b, SidLen(a)) == 0;
}

Bytes SidAdministrators() { return MakeSid(5, {32, DOMAIN_ALIAS_RID_ADMINS}); }
Bytes SidUsers() { return MakeSid(5, {32, DOMAIN_ALIAS_RID_USERS}); }
Bytes SidSystem() { return MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID}); }

// Case is ignored. The answer changes three things for a token: its user SID, whether it gets the
// Interactive and Users groups, and its primary group.
bool IsSystemUser(std::string_view name) { return WEqualNoCase(Utf8ToUtf16(name), u"SYSTEM"); }

// Well-known accounts keep their well-known RIDs; any other name gets a stable RID from a
// hash of its upper-case form, above the range Windows reserves for built-in accounts.
DWORD UserRid(std::string_view name) {
  // Upper-casing first gives "bob" and "BOB" the same RID, hence the same SID.
  std::u16string up = WToUpper(Utf8ToUtf16(name));
  if (up == u"ADMINISTRATOR") return DOMAIN_USER_RID_ADMIN;
  if (up == u"GUEST") return DOMAIN_USER_RID_GUEST;
  // Each UTF-16 unit is hashed as two bytes, low byte first. The result ends up in stored file
  // descriptors and in the keys of protected data, so changing the constants or the order would
  // cut existing users off from both.
  uint32_t h = 2166136261u;
  for (char16_t c : up) {
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  // The result lies between 1000 and 1000 + 0x00F00000 - 1 = 15729639, clear of the fixed RIDs
  // returned above.
  return 1000u + h % 0x00F00000u;
}

Bytes UserSid(std::string_view name) {
  // The system account has no machine part: its SID is the short S-1-5-18, not S-1-5-21 with a
  // RID.
  if (IsSystemUser(name)) return SidSystem();
  return MakeSid(5, {SECURITY_NT_NON_UNIQUE, kMachineSubs[0], kMachineSubs[1], kMachineSubs[2],
                     UserRid(name)});
}

// The SID must be valid, since its count byte drives the loop. Authority 5 with sub-authorities 32
// and 544 comes out as S-1-5-32-544, the form StringToSid reads back.
std::u16string SidToString(const void* p) {
  const BYTE* s = SidAt(p);
  uint64_t auth = 0;
  for (int i = 0; i < 6; ++i) auth = (auth << 8) | s[2 + i];
  std::string out = "S-1-";
  // An authority that needs more than 32 bits is written as 0x and twelve hex digits, others in
  // decimal. The value has 48 bits at most, so the text is 14 characters plus the terminator and
  // fits hex.
  if (auth >> 32) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "0x%012llX", static_cast<unsigned long long>(auth));
    out += hex;
  } else {
    out += std::to_string(auth);
  }
  for (int i = 0; i < s[1]; ++i) {
    DWORD sub;
    std::memcpy(&sub, s + 8 + 4 * i, 4);
    out += "-" + std::to_string(sub);
  }
  return Utf8ToUtf16(out);
}

// Pairs a two-letter alias with the full SID text it stands for. StringToSid swaps the text in and
// then parses it as usual, so an entry must itself be a well-formed SID string.
struct SidAlias {
  const char16_t* alias;
  const char16_t* sid;
};
const SidAlias kSidAliases[] = {
    {u"WD", u"S-1-1-0"},      {u"CO", u"S-1-3-0"},      {u"CG", u"S-1-3-1"},
    {u"NU", u"S-1-5-2"},      {u"IU", u"S-1-5-4"},      {u"AN", u"S-1-5-7"},
    {u"AU", u"S-1-5-11"},     {u"SY", u"S-1-5-18"},     {u"LS", u"S-1-5-19"},
    {u"NS", u"S-1-5-20"},     {u"BA", u"S-1-5-32-544"}, {u"BU", u"S-1-5-32-545"},
    {u"BG", u"S-1-5-32-546"}, {u"PU", u"S-1-5-32-547"},
};

// Parses one unsigned number of a SID string: decimal, or 0x hex when allowed.
bool ParseNumber(std::u16string_view t, bool allow_hex, uint64_t max, uint64_t& out) {
  int base = 10;
  if (allow_hex && t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  // Catches an empty field, such as the one between two hyphens in a row. A bare "0x" is too short
  // to count as hex, so it stays decimal and fails on the x.
  if (t.empty() || t.size() > 20) return false;
  uint64_t v = 0;
  for (char16_t c : t) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Tests for overflow before multiplying; max itself is allowed. With max 4294967295 and v =
    // 429496729, a next digit of 5 gives a bound of 429496729 and passes, while 6 gives 429496728
    // and is refused.
    if (v > (max - d) / base) return false;
    v = v * base + d;
  }
  out = v;
  return true;
}

// On failure out may hold a half-filled SID, so callers must use it only when the result is true.
bool StringToSid(std::u16string_view s, Bytes& out) {
  // The loop goes on after a match, which does no harm: the SID text put into s equals no alias.
  for (const auto& a : kSidAliases)
    if (WEqualNoCase(s, a.alias)) s = a.sid;
  if (s.size() < 4 || WUpper(s[0]) != u'S' || s[1] != u'-') return false;
  std::vector<std::u16string_view> parts;
  size_t i = 2;
  while (true) {
    // Splits on hyphens and keeps empty fields so that they fail later. "S-1-5-32-544" yields 1,
    // 5, 32 and 544.
    size_t j = s.find(u'-', i);
    parts.push_back(s.substr(i, j == std::u16string_view::npos ? j : j - i));
    if (j == std::u16string_view::npos) break;
    i = j + 1;
  }
  // The test for fewer than two parts comes first because the subtraction after it is unsigned and
  // would wrap. "S-1-5" is accepted and has no sub-authorities; the revision is compared as text,
  // so "01" is refused.
  if (parts.size() < 2 || parts.size() - 2 > SID_MAX_SUB_AUTHORITIES || parts[0] != u"1")
    return false;
  uint64_t auth;
  if (!ParseNumber(parts[1], true, 0xFFFFFFFFFFFFull, auth)) return false;
  out.assign(8 + 4 * (parts.size() - 2), 0);
  out[0] = SID_REVISION;
  out[1] = static_cast<BYTE>(parts.size() - 2);
  for (int k = 0; k < 6; ++k) out[2 + k] = static_cast<BYTE>(auth >> (8 * (5 - k)));
  for (size_t k = 2; k < parts.size(); ++k) {
    uint64_t sub;
    if (!ParseNumber(parts[k], false, 0xFFFFFFFFull, sub)) return false;
    DWORD d = static_cast<DWORD>(sub);
    std::memcpy(&out[8 + 4 * (k - 2)], &d, 4);
  }
  return true;
}

// ---- ACLs ----
bool AceHasSid(BYTE type) { return type <= SYSTEM_ALARM_ACE_TYPE; }

// Checks an ACL that must lie within limit bytes: header, each ACE inside AclSize, and the
// SID of every ACE kind we interpret inside its ACE.
bool AclOkWithin(const ACL* acl, size_t limit) {
  // Callers that do not know the buffer size pass 0xFFFF, the most the 16-bit AclSize can hold, so
  // the ACL's own size becomes the bound. The functions that walk ACEs without checks rely on this
  // having passed.
  if (!acl || limit < sizeof(ACL)) return false;
  if (acl->AclRevision < MIN_ACL_REVISION || acl->AclRevision > MAX_ACL_REVISION) return false;
  if (acl->AclSize < sizeof(ACL) || acl->AclSize > limit || (acl->AclSize & 3)) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    // A header must fit before it is read. AceCount is only a claim, and a count larger than the
    // ACEs really there is caught here or by the size test below.
    if (at + sizeof(ACE_HEADER) > acl->AclSize) return false;
    ACE_HEADER h;
    std::memcpy(&h, base + at, sizeof h);
    // The lower bound keeps the walk moving forward, since an ACE of size 0 would leave it in
    // place. Sizes in multiples of 4 keep the ACEs aligned.
    if (h.AceSize < sizeof(ACE_HEADER) || (h.AceSize & 3) || at + h.AceSize > acl->AclSize)
      return false;
    // Needs 16 bytes at least: 4 of header, 4 of mask and 8 for a SID without sub-authorities.
    // Other ACE types pass on their size alone, and Evaluate skips them.
    if (AceHasSid(h.AceType) && (h.AceSize < 8 + 8 || !SidOkWithin(base + at + 8, h.AceSize - 8u)))
      return false;
    at += h.AceSize;
  }
  return true;
}

// Bytes of ACEs in use: where the next ACE goes.
size_t AclUsed(const ACL* acl) {
  // The ACL must have passed AclOkWithin. An ACL with one ACE for a 12-byte SID has 8 + 20 = 28
  // bytes in use.
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + at, sizeof h);
    at += h.AceSize;
  }
  return at;
}

// Appends at the end and does not sort. Evaluate goes in list order, so a caller who wants a
// denial to win must add it before the matching allow.
BOOL AddAce(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid) {
  // The existing ACEs are checked first because AclUsed walks them by their stored sizes. All
  // refusals come before the first write, so a failed call leaves the ACL as it was.
  if (!acl || !AclOkWithin(acl, 0xFFFF)) return Fail(ERROR_INVALID_ACL);
  if (revision < MIN_ACL_REVISION || revision > MAX_ACL_REVISION)
    return Fail(ERROR_REVISION_MISMATCH);
  if (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS)) return Fail(ERROR_INVALID_FLAGS);
  if (!SidOk(sid)) return Fail(ERROR_INVALID_SID);
  size_t used = AclUsed(acl);
  // At most 8 + 68 = 76 bytes, which fits the WORD in the header, and a multiple of 4 as
  // AclOkWithin demands.
  size_t size = 8 + SidLen(sid);
  if (used + size > acl->AclSize) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  BYTE* at = reinterpret_cast<BYTE*>(acl) + used;
  ACE_HEADER h{type, static_cast<BYTE>(flags), static_cast<WORD>(size)};
  std::memcpy(at, &h, sizeof h);
  std::memcpy(at + 4, &mask, 4);
  std::memcpy(at + 8, sid, SidLen(sid));
  acl->AceCount++;
  // The revision is raised when needed but never lowered.
  if (revision > acl->AclRevision) acl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

// Sizes the buffer exactly, so the ACL has no spare room. For SIDs of 16, 12 and 16 bytes that is
// 8 + 24 + 20 + 24 = 76 bytes.
Bytes MakeAcl(const std::vector<std::pair<Bytes, DWORD>>& allows) {
  size_t size = sizeof(ACL);
  for (auto& a : allows) size += 8 + a.first.size();
  // The zero fill matters: with AceCount 0 the buffer is a valid empty ACL once revision and size
  // are set, and AddAce insists on a valid one.
  Bytes b(size);
  auto* acl = reinterpret_cast<ACL*>(b.data());
  acl->AclRevision = ACL_REVISION;
  acl->AclSize = static_cast<WORD>(size);
  for (auto& a : allows)
    AddAce(acl, ACL_REVISION, ACCESS_ALLOWED_ACE_TYPE, 0, a.second,
           const_cast<BYTE*>(a.first.data()));
  return b;
}

// ---- Security descriptors ----
// Either form of descriptor, read into pointers; an absent part is null.
struct SdView {
  // The view owns nothing. Its pointers lead into the descriptor it was read from, or into the
  // caller's SIDs and ACLs, and those must outlive it.
  WORD control = 0;
  const BYTE* owner = nullptr;
  const BYTE* group = nullptr;
  const ACL* sacl = nullptr;
  const ACL* dacl = nullptr;
};

constexpr size_t kNoLimit = size_t(1) << 30;  // caller memory: trusted to hold what it says

// Reads and checks a descriptor; a self-relative one must lie within limit bytes.
bool ReadSd(const void* p, size_t limit, SdView& v) {
  if (!p || limit < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
  const BYTE* b = static_cast<const BYTE*>(p);
  if (b[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  // Revision and control sit at the same offsets in both forms, so the form can be told before
  // either structure is read in full.
  std::memcpy(&v.control, b + 2, 2);
  if (v.control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE r;
    std::memcpy(&r, b, sizeof r);
    // Offset 0 means the part is absent, and an offset inside the header counts as bad. Both come
    // back as null, which is why the test below checks for a non-zero offset with no part.
    auto part = [&](DWORD off) -> const BYTE* {
      return off >= sizeof r && off < limit ? b + off : nullptr;
    };
    if ((r.Owner && !part(r.Owner)) || (r.Group && !part(r.Group)) || (r.Sacl && !part(r.Sacl)) ||
        (r.Dacl && !part(r.Dacl)))
      return false;
    v.owner = part(r.Owner);
    v.group = part(r.Group);
    v.sacl = (v.control & SE_SACL_PRESENT) ? reinterpret_cast<const ACL*>(part(r.Sacl)) : nullptr;
    v.dacl = (v.control & SE_DACL_PRESENT) ? reinterpret_cast<const ACL*>(part(r.Dacl)) : nullptr;
    // Each part is measured from its own offset to the end of the buffer, so a SID or ACL that
    // starts inside but runs past limit is refused.
    if (v.owner && !SidOkWithin(v.owner, limit - r.Owner)) return false;
    if (v.group && !SidOkWithin(v.group, limit - r.Group)) return false;
    if (v.sacl && !AclOkWithin(v.sacl, limit - r.Sacl)) return false;
    if (v.dacl && !AclOkWithin(v.dacl, limit - r.Dacl)) return false;
    return true;
  }
  // The absolute form holds pointers and can be larger than the self-relative header tested at the
  // top, so its size is tested again before the copy.
  if (limit < sizeof(SECURITY_DESCRIPTOR)) return false;
  SECURITY_DESCRIPTOR a;
  std::memcpy(&a, b, sizeof a);
  v.owner = SidAt(a.Owner);
  v.group = SidAt(a.Group);
  // A DACL marked present but null gives the same null pointer as no DACL at all; only the control
  // bit still tells them apart.
  v.sacl = (v.control & SE_SACL_PRESENT) ? a.Sacl : nullptr;
  v.dacl = (v.control & SE_DACL_PRESENT) ? a.Dacl : nullptr;
  if (v.owner && !SidOk(v.owner)) return false;
  if (v.group && !SidOk(v.group)) return false;
  if (v.sacl && !AclOkWithin(v.sacl, 0xFFFF)) return false;
  if (v.dacl && !AclOkWithin(v.dacl, 0xFFFF)) return false;
  return true;
}

// The self-relative bytes of a view: header, SACL, DACL, owner, group.
Bytes WriteSelfRelative(const SdView& v) {
  // The control bits are carried over, so a present but null DACL stays present with offset 0. The
  // view must be valid, because its SID and ACL sizes are used to copy.
  SECURITY_DESCRIPTOR_RELATIVE r{};
  r.Revision = SECURITY_DESCRIPTOR_REVISION;
  r.Control = static_cast<WORD>(v.control | SE_SELF_RELATIVE);
  Bytes out(sizeof r);
  // An absent part gets offset 0; otherwise the offset is the length of the output so far. The
  // default file descriptor has its DACL at 20, owner at 96 and group at 112, and ends at 124.
  auto append = [&](const void* p, size_t n) -> DWORD {
    if (!p) return 0;
    DWORD off = static_cast<DWORD>(out.size());
    out.insert(out.end(), SidAt(p), SidAt(p) + n);
    return off;
  };
  r.Sacl = append(v.sacl, v.sacl ? v.sacl->AclSize : 0);
  r.Dacl = append(v.dacl, v.dacl ? v.dacl->AclSize : 0);
  r.Owner = append(v.owner, v.owner ? SidLen(v.owner) : 0);
  r.Group = append(v.group, v.group ? SidLen(v.group) : 0);
  // The header goes in last because its offsets are known only after the parts are appended; the
  // space for it was kept from the start.
  std::memcpy(out.data(), &r, sizeof r);
  return out;
}

// Absolute descriptors only, as the setters require.
DWORD CheckAbsolute(PSECURITY_DESCRIPTOR sd) {
  // Returns the error code itself, with ERROR_SUCCESS being 0, so callers can write if (DWORD err
  // = CheckAbsolute(sd)).
  if (!sd) return ERROR_INVALID_PARAMETER;
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  if (a->Revision != SECURITY_DESCRIPTOR_REVISION) return ERROR_UNKNOWN_REVISION;
  if (a->Control & SE_SELF_RELATIVE) return ERROR_INVALID_SECURITY_DESCR;
  return ERROR_SUCCESS;
}

// Self-relative form: the part at a stored offset, or null.
BYTE* RelPart(PSECURITY_DESCRIPTOR sd, size_t offset_of_member) {
  // Call this only after seeing SE_SELF_RELATIVE; in the absolute form the same place holds part
  // of a pointer.
  DWORD off;
  std::memcpy(&off, static_cast<BYTE*>(sd) + offset_of_member, 4);
  return off ? static_cast<BYTE*>(sd) + off : nullptr;
}

// ---- Tokens ----
struct TokenData {
  // The vectors sids and attrs run in parallel and must grow together. A token is filled in by
  // ProcessTokenData or CopyAs and from then on shared as const, so a change means a new copy.
  std::string user;
  bool admin = false;
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  std::vector<Bytes> sids;   // [0] the user, then the groups
  std::vector<DWORD> attrs;  // per SID
};

// A handle carries its own access rights to the shared token.
struct TokenHandle : Object {
  TokenHandle(std::shared_ptr<const TokenData> t, DWORD a)
      : Object(kObjToken), token(std::move(t)), access(a) {}
  std::shared_ptr<const TokenData> token;
  DWORD access;
};

// Null means the thread acts as the process. ImpersonateSelf and ImpersonateLoggedOnUser set it
// and RevertToSelf clears it; OpenThreadToken, CheckTokenMembership with no token, and ProtectKey
// read it.
thread_local std::shared_ptr<const TokenData> t_impersonation;

constexpr DWORD kGroupOn = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

// Reads the settings again on each call, so a token made earlier keeps its SIDs when the settings
// change. Callers get a fresh primary token of their own.
std::shared_ptr<TokenData> ProcessTokenData() {
  auto t = std::make_shared<TokenData>();
  t->user = MachineGetString("UserName", "user");
  t->admin = MachineGetInt("Administrator", 1) != 0;
  bool system = IsSystemUser(t->user);
  t->sids.push_back(UserSid(t->user));
  // The user entry has no attributes; TokenHas counts index 0 as enabled without looking at them.
  t->attrs.push_back(0);
  auto group = [&](Bytes sid, DWORD attr) {
    t->sids.push_back(std::move(sid));
    t->attrs.push_back(attr);
  };
  // SE_GROUP_OWNER is what TokenOwnerSid searches for, so this entry also decides who owns new
  // objects.
  if (t->admin) group(SidAdministrators(), kGroupOn | SE_GROUP_OWNER);
  group(MakeSid(1, {SECURITY_WORLD_RID}), kGroupOn);
  group(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kGroupOn);
  if (!system) {
    group(MakeSid(5, {SECURITY_INTERACTIVE_RID}), kGroupOn);
    group(SidUsers(), kGroupOn);
  }
  return t;
}

std::shared_ptr<TokenData> CopyAs(const TokenData& from, TOKEN_TYPE type,
                                  SECURITY_IMPERSONATION_LEVEL level) {
  // Copies because the source may be shared by handles and threads. A primary token has no
  // impersonation level, so the level argument is dropped for it.
  auto t = std::make_shared<TokenData>(from);
  t->type = type;
  t->level = type == TokenImpersonation ? level : SecurityAnonymous;
  return t;
}

bool TokenHas(const TokenData& t, const void* sid) {
  // Groups count only while enabled. The loop starts at the user, whose attribute word is 0 and
  // would otherwise fail the test.
  for (size_t i = 0; i < t.sids.size(); ++i)
    if ((i == 0 || (t.attrs[i] & SE_GROUP_ENABLED)) && SidEqual(t.sids[i].data(), sid)) return true;
  return false;
}

// The SID new objects get as owner: Administrators for an administrator, else the user.
const Bytes& TokenOwnerSid(const TokenData& t) {
  for (size_t i = 1; i < t.sids.size(); ++i)
    if (t.attrs[i] & SE_GROUP_OWNER) return t.sids[i];
  return t.sids[0];
}

HANDLE InsertToken(std::shared_ptr<const TokenData> t, DWORD access) {
  // MAXIMUM_ALLOWED is a request, not a right, so it is turned into real rights here. Later calls
  // test the stored mask for TOKEN_QUERY, TOKEN_DUPLICATE or TOKEN_IMPERSONATE.
  if (access & MAXIMUM_ALLOWED) access = TOKEN_ALL_ACCESS;
  return HandleInsert(std::make_shared<TokenHandle>(std::move(t), access));
}

bool IsLevel(int level) { return level >= SecurityAnonymous && level <= SecurityDelegation; }

// Pseudo-handle values for the current process and thread. They are compared before any table
// lookup.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// ---- Access check ----
DWORD MapMask(DWORD mask, const GENERIC_MAPPING& m) {
  // Adds the specific rights for each generic bit, then strips the generic bits. If GenericRead is
  // 0x00120089, a mask of 0x80000000 becomes 0x00120089.
  if (mask & GENERIC_READ) mask |= m.GenericRead;
  if (mask & GENERIC_WRITE) mask |= m.GenericWrite;
  if (mask & GENERIC_EXECUTE) mask |= m.GenericExecute;
  if (mask & GENERIC_ALL) mask |= m.GenericAll;
  return mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// Walks the DACL in order. Returns the rights granted, or 0 with denied set.
DWORD Evaluate(const SdView& v, const TokenData& t, DWORD desired, const GENERIC_MAPPING& m,
               bool& denied) {
  // MAXIMUM_ALLOWED asks for whatever can be had, so the walk then visits the whole list. Without
  // it the walk stops as soon as the outcome is known.
  bool max = desired & MAXIMUM_ALLOWED;
  DWORD want = desired & ~static_cast<DWORD>(MAXIMUM_ALLOWED);
  denied = false;
  if (want == 0 && !max) {  // asking for nothing is not a grant
    denied = true;
    return 0;
  }
  // Differs from a DACL with no ACEs, which grants nothing beyond the owner's implied rights.
  if (!v.dacl) {  // no DACL: everything
    return want | (max ? MapMask(GENERIC_ALL, m) : 0);
  }
  // The owner may always read and change the DACL.
  DWORD implied = (v.owner && TokenHas(t, v.owner)) ? (READ_CONTROL | WRITE_DAC) : 0;
  const BYTE* base = reinterpret_cast<const BYTE*>(v.dacl);
  DWORD allowed = implied, refused = 0;
  // Tracks wanted rights not yet granted. Rights implied by ownership are taken out first, so a
  // denying ACE cannot refuse them.
  DWORD remaining = want & ~implied;
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < v.dacl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + at, sizeof h);
    const BYTE* ace = base + at;
    at += h.AceSize;
    // Such an ACE is meant for child objects and has no say here. The offset has already moved on,
    // so continue is enough.
    if (h.AceFlags & INHERIT_ONLY_ACE) continue;
    if (h.AceType != ACCESS_ALLOWED_ACE_TYPE && h.AceType != ACCESS_DENIED_ACE_TYPE) continue;
    if (!TokenHas(t, ace + 8)) continue;
    DWORD mask;
    std::memcpy(&mask, ace + 4, 4);
    mask = MapMask(mask, m);
    if (h.AceType == ACCESS_ALLOWED_ACE_TYPE) {
      // The first ACE to name a right decides it. Under MAXIMUM_ALLOWED, allow 1, deny 3, allow 2
      // ends with 1: the denial refuses 2 before the last ACE can grant it.
      allowed |= mask & ~refused;
      remaining &= ~mask;
    } else {
      refused |= mask & ~allowed;
      // Wanting 3, a denial of 2 followed by an allow of 3 stops here with nothing allowed, so the
      // request is refused. With the two ACEs swapped, the allow clears remaining and the walk
      // ends before the denial.
      if (!max && (mask & remaining)) break;  // a right still wanted is refused
    }
    if (!max && remaining == 0) break;
  }
  // Named rights must all be granted, even when asked for along with MAXIMUM_ALLOWED. There is no
  // partial grant.
  if ((want & ~allowed) || (max && allowed == 0)) {
    denied = true;
    return 0;
  }
  // A plain request returns just the rights asked for, though the ACEs may allow more.
  return max ? allowed : want;
}

// ---- Per-file records ----
std::string ToHex(const Bytes& b) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (BYTE c : b) {
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 15]);
  }
  return s;
}

// Takes both letter cases, while ToHex writes lower case. On failure out holds the bytes read so
// far; an empty string succeeds with no bytes.
bool FromHex(const std::string& s, Bytes& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<BYTE>(v));
  }
  return true;
}

// Resolves a file name to its canonical path; the file must exist.
DWORD ExistingFile(LPCWSTR name, std::u16string& full) {
  // The canonical name in full is the key for the file's stored record; the mapped host path
  // serves only to test that the file is there. A failing stat is reported as file not found,
  // whatever its cause.
  if (!name) return ERROR_INVALID_PARAMETER;
  DWORD err = PathCanonical(name, full);
  if (err != ERROR_SUCCESS) return err;
  std::string lp;
  err = PathMap(full, lp);
  if (err != ERROR_SUCCESS) return err;
  struct stat st;
  return stat(lp.c_str(), &st) == 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// What a file answers before anyone set its descriptor.
Bytes DefaultFileSd() {
  static const DWORD kFileAll = 0x001F01FFu, kFileReadExecute = 0x001200A9u;
  // These buffers must stay alive until WriteSelfRelative has copied them, since the view merely
  // points at them.
  Bytes owner = SidAdministrators(), group = SidSystem();
  Bytes dacl = MakeAcl(
      {{SidAdministrators(), kFileAll}, {SidSystem(), kFileAll}, {SidUsers(), kFileReadExecute}});
  SdView v;
  v.control = SE_DACL_PRESENT;
  v.owner = owner.data();
  v.group = group.data();
  v.dacl = reinterpret_cast<const ACL*>(dacl.data());
  return WriteSelfRelative(v);
}

// The stored descriptor of a file, or the default. False when the record is damaged.
bool LoadFileSd(const std::u16string& full, Bytes& sd) {
  std::string hex;
  // An empty record counts as none. The default is built on demand and not saved, so such files
  // keep following DefaultFileSd.
  if (!MetaGet(full, "sd", hex) || hex.empty()) {
    sd = DefaultFileSd();
    return true;
  }
  // Only the self-relative form may be read from stored bytes: the absolute form holds pointers.
  SECURITY_DESCRIPTOR_RELATIVE head;
  if (!FromHex(hex, sd) || sd.size() < sizeof head) return false;
  std::memcpy(&head, sd.data(), sizeof head);
  SdView v;
  // The view is used only as a check and then dropped; callers read sd again to get pointers into
  // their own buffer.
  return (head.Control & SE_SELF_RELATIVE) && ReadSd(sd.data(), sd.size(), v);
}

}  // namespace

// ---- Exported: SIDs ----

namespace vxp {
std::u16string UserSidString(std::string_view user_name) {
  Bytes sid = UserSid(user_name);
  return SidToString(sid.data());
}
}  // namespace vxp

VXP_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_count,
                                      DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                      DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
  // Eight is the number of sub-authority parameters. Those past sub_count are ignored.
  if (!authority || !sid || sub_count > 8) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  // Comes from LocalAlloc, so the caller releases it through FreeSid, which calls LocalFree.
  auto* p = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, 8 + 4u * sub_count));
  if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  p[0] = SID_REVISION;
  p[1] = sub_count;
  std::memcpy(p + 2, authority->Value, 6);
  std::memcpy(p + 8, subs, 4u * sub_count);
  *sid = p;
  return TRUE;
}

VXP_API PVOID FreeSid(PSID sid) { return LocalFree(sid); }

// The caller must provide 8 + 4 * sub_count bytes. The sub-authorities start at zero and are
// filled in through GetSidSubAuthority.
VXP_API BOOL InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_count) {
  if (!sid || !authority) return Fail(ERROR_INVALID_PARAMETER);
  if (sub_count > SID_MAX_SUB_AUTHORITIES) return Fail(ERROR_INVALID_PARAMETER);
  auto* p = static_cast<BYTE*>(sid);
  p[0] = SID_REVISION;
  p[1] = sub_count;
  std::memcpy(p + 2, authority->Value, 6);
  std::memset(p + 8, 0, 4u * sub_count);
  return TRUE;
}

VXP_API DWORD GetLengthSid(PSID sid) { return sid ? SidLen(sid) : 0; }

VXP_API BOOL IsValidSid(PSID sid) { return SidOk(sid) ? TRUE : FALSE; }

VXP_API BOOL EqualSid(PSID sid1, PSID sid2) {
  if (!SidOk(sid1) || !SidOk(sid2)) return Fail(ERROR_INVALID_SID);
  // FALSE can mean different or invalid. Clearing the last error lets the caller tell the two
  // apart.
  SetLastError(ERROR_SUCCESS);
  return SidEqual(sid1, sid2) ? TRUE : FALSE;
}

VXP_API BOOL CopySid(DWORD dest_length, PSID dest, PSID source) {
  if (!SidOk(source)) return Fail(ERROR_INVALID_SID);
  if (!dest || dest_length < SidLen(source)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // memmove, because source and destination may overlap.
  std::memmove(dest, source, SidLen(source));
  return TRUE;
}

VXP_API PDWORD GetSidSubAuthority(PSID sid, DWORD index) {
  if (!SidOk(sid) || index >= SidAt(sid)[1]) {
    SetLastError(ERROR_INVALID_SID);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  // Points into the caller's SID, so writing through it changes that SID.
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

VXP_API BYTE* GetSidSubAuthorityCount(PSID sid) {
  if (!SidOk(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<BYTE*>(sid) + 1;
}

VXP_API BOOL ConvertStringSidToSidW(LPCWSTR string_sid, PSID* sid) {
  if (!string_sid || !sid) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded(FALSE, [&]() -> BOOL {
    Bytes b;
    if (!StringToSid(std::u16string_view(string_sid, WLen(string_sid)), b))
      return Fail(ERROR_INVALID_SID);
    // The text is parsed into a vector first, so the caller's pointer is set only after parsing
    // and allocation both succeed. The caller frees the copy with LocalFree.
    void* p = LocalAlloc(LMEM_FIXED, b.size());
    if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(p, b.data(), b.size());
    *sid = p;
    return TRUE;
  });
}

VXP_API BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* string_sid) {
  if (!string_sid) return Fail(ERROR_INVALID_PARAMETER);
  if (!SidOk(sid)) return Fail(ERROR_INVALID_SID);
  return Guarded(FALSE, [&]() -> BOOL {
    std::u16string s = SidToString(sid);
    auto* p = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (s.size() + 1) * sizeof(WCHAR)));
    if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    *string_sid = p;
    return TRUE;
  });
}

// ---- Exported: ACLs ----

VXP_API BOOL InitializeAcl(PACL acl, DWORD acl_length, DWORD acl_revision) {
  // acl_length must already cover the ACEs to come, since an ACL does not grow. One ACE for a
  // 12-byte SID needs 8 + 20 = 28 bytes.
  if (!acl) return Fail(ERROR_INVALID_PARAMETER);
  if (acl_revision < MIN_ACL_REVISION || acl_revision > MAX_ACL_REVISION)
    return Fail(ERROR_INVALID_PARAMETER);
  if (acl_length < sizeof(ACL)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // AclSize is 16 bits wide, and AclOkWithin refuses sizes that are not multiples of 4, so such a
  // length would yield an ACL no later call accepts.
  if (acl_length > 0xFFFF || (acl_length & 3)) return Fail(ERROR_INVALID_PARAMETER);
  acl->AclRevision = static_cast<BYTE>(acl_revision);
  acl->Sbz1 = 0;
  acl->AclSize = static_cast<WORD>(acl_length);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return TRUE;
}

VXP_API BOOL IsValidAcl(PACL acl) { return AclOkWithin(acl, 0xFFFF) ? TRUE : FALSE; }

VXP_API BOOL AddAccessAllowedAce(PACL acl, DWORD ace_revision, DWORD access_mask, PSID sid) {
  return AddAce(acl, ace_revision, ACCESS_ALLOWED_ACE_TYPE, 0, access_mask, sid);
}

VXP_API BOOL AddAccessAllowedAceEx(PACL acl, DWORD ace_revision, DWORD ace_flags, DWORD access_mask,
                                   PSID sid) {
  return AddAce(acl, ace_revision, ACCESS_ALLOWED_ACE_TYPE, ace_flags, access_mask, sid);
}

VXP_API BOOL AddAccessDeniedAce(PACL acl, DWORD ace_revision, DWORD access_mask, PSID sid) {
  return AddAce(acl, ace_revision, ACCESS_DENIED_ACE_TYPE, 0, access_mask, sid);
}

VXP_API BOOL AddAccessDeniedAceEx(PACL acl, DWORD ace_revision, DWORD ace_flags, DWORD access_mask,
                                  PSID sid) {
  return AddAce(acl, ace_revision, ACCESS_DENIED_ACE_TYPE, ace_flags, access_mask, sid);
}

VXP_API BOOL GetAce(PACL acl, DWORD ace_index, LPVOID* ace) {
  // The whole ACL is checked first because ACEs differ in size and can be reached only by stepping
  // over those before them. The pointer returned leads into the caller's ACL.
  if (!ace || !AclOkWithin(acl, 0xFFFF)) return Fail(ERROR_INVALID_PARAMETER);
  if (ace_index >= acl->AceCount) return Fail(ERROR_INVALID_PARAMETER);
  BYTE* base = reinterpret_cast<BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (DWORD i = 0; i < ace_index; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, base + at, sizeof h);
    at += h.AceSize;
  }
  *ace = base + at;
  return TRUE;
}

// ---- Exported: security descriptors ----

VXP_API BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  if (!sd) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // Leaves an absolute descriptor with no owner, group or ACLs. Having no DACL it restricts
  // nothing, but AccessCheck refuses it until owner and group are set.
  std::memset(sd, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(sd)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

VXP_API BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
  SdView v;
  return ReadSd(sd, kNoLimit, v) ? TRUE : FALSE;
}

VXP_API DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd) {
  SdView v;
  if (!ReadSd(sd, kNoLimit, v)) return 0;
  // Counts the header and the parts without gaps, which matches what WriteSelfRelative produces:
  // 124 bytes for the default file descriptor. An unreadable descriptor gives 0.
  DWORD n = (v.control & SE_SELF_RELATIVE) ? sizeof(SECURITY_DESCRIPTOR_RELATIVE)
                                           : sizeof(SECURITY_DESCRIPTOR);
  if (v.owner) n += SidLen(v.owner);
  if (v.group) n += SidLen(v.group);
  if (v.sacl) n += v.sacl->AclSize;
  if (v.dacl) n += v.dacl->AclSize;
  return n;
}

VXP_API BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd,
                                          PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision) {
  if (!sd || !control || !revision) return Fail(ERROR_INVALID_PARAMETER);
  // Works for both forms, because revision and control lie at the same offsets in each.
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  *revision = a->Revision;
  if (a->Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  *control = a->Control;
  return TRUE;
}

VXP_API BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL dacl_present, PACL dacl,
                                       BOOL dacl_defaulted) {
  if (DWORD err = CheckAbsolute(sd)) return Fail(err);
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  // The old state is cleared first, so dacl_present FALSE removes an earlier DACL. Only the
  // pointer is stored: the ACL must outlive the descriptor, and it is not checked until the
  // descriptor is read.
  a->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
  a->Dacl = nullptr;
  if (dacl_present) {
    a->Control |= SE_DACL_PRESENT;
    if (dacl_defaulted) a->Control |= SE_DACL_DEFAULTED;
    a->Dacl = dacl;
  }
  return TRUE;
}

VXP_API BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL dacl_present, PACL* dacl,
                                       LPBOOL dacl_defaulted) {
  if (!sd || !dacl_present || !dacl || !dacl_defaulted) return Fail(ERROR_INVALID_PARAMETER);
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  if (a->Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  *dacl_present = (a->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl_defaulted = (a->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  // Callers must look at dacl_present as well: a null pointer with TRUE is a DACL that is present
  // but null, while with FALSE there is none.
  if (!*dacl_present)
    *dacl = nullptr;
  else if (a->Control & SE_SELF_RELATIVE)
    *dacl = reinterpret_cast<PACL>(RelPart(sd, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl)));
  else
    *dacl = a->Dacl;
  return TRUE;
}

namespace {
BOOL SetSid(PSECURITY_DESCRIPTOR sd, PSID sid, BOOL defaulted, bool owner) {
  // Stores the pointer without copying or checking the SID, so the SID must outlive the
  // descriptor. Null takes the owner or group away.
  if (DWORD err = CheckAbsolute(sd)) return Fail(err);
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  WORD flag = owner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED;
  (owner ? a->Owner : a->Group) = sid;
  a->Control = static_cast<WORD>(defaulted ? (a->Control | flag) : (a->Control & ~flag));
  return TRUE;
}

BOOL GetSid(PSECURITY_DESCRIPTOR sd, PSID* sid, LPBOOL defaulted, bool owner) {
  if (!sd || !sid || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
  if (a->Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // One flag per part, so marking the owner as defaulted leaves the group's flag alone.
  WORD flag = owner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED;
  *defaulted = (a->Control & flag) ? TRUE : FALSE;
  if (a->Control & SE_SELF_RELATIVE)
    *sid = RelPart(sd, owner ? offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner)
                             : offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group));
  else
    *sid = owner ? a->Owner : a->Group;
  return TRUE;
}
}  // namespace

VXP_API BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL owner_defaulted) {
  return SetSid(sd, owner, owner_defaulted, true);
}

VXP_API BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner,
                                        LPBOOL owner_defaulted) {
  return GetSid(sd, owner, owner_defaulted, true);
}

VXP_API BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL group_defaulted) {
  return SetSid(sd, group, group_defaulted, false);
}

VXP_API BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID* group,
                                        LPBOOL group_defaulted) {
  return GetSid(sd, group, group_defaulted, false);
}

VXP_API BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute_sd,
                                PSECURITY_DESCRIPTOR self_relative_sd, LPDWORD buffer_length) {
  if (!absolute_sd || !buffer_length) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded(FALSE, [&]() -> BOOL {
    SdView v;
    if (!ReadSd(absolute_sd, kNoLimit, v)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (v.control & SE_SELF_RELATIVE) return Fail(ERROR_BAD_DESCRIPTOR_FORMAT);
    Bytes out = WriteSelfRelative(v);
    // A null or short buffer is how callers ask for the size: they read it from buffer_length and
    // call again. On success buffer_length is left unchanged.
    if (!self_relative_sd || *buffer_length < out.size()) {
      *buffer_length = static_cast<DWORD>(out.size());
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(self_relative_sd, out.data(), out.size());
    return TRUE;
  });
}

// ---- Exported: per-file descriptors ----

VXP_API BOOL SetFileSecurityW(LPCWSTR file_name, SECURITY_INFORMATION security_information,
                              PSECURITY_DESCRIPTOR sd) {
  return Guarded(FALSE, [&]() -> BOOL {
    std::u16string full;
    if (DWORD err = ExistingFile(file_name, full)) return Fail(err);
    SdView in;
    if (!ReadSd(sd, kNoLimit, in)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (security_information & SACL_SECURITY_INFORMATION) return Fail(ERROR_PRIVILEGE_NOT_HELD);
    constexpr DWORD kAll =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (security_information & ~kAll) return Fail(ERROR_INVALID_PARAMETER);
    if ((security_information & OWNER_SECURITY_INFORMATION) && !in.owner)
      return Fail(ERROR_INVALID_OWNER);
    if ((security_information & GROUP_SECURITY_INFORMATION) && !in.group)
      return Fail(ERROR_INVALID_PRIMARY_GROUP);
    // Parts not named keep their stored value; a damaged record can only be replaced whole.
    Bytes old;
    SdView keep;
    if (!LoadFileSd(full, old)) {
      // With a damaged record there is nothing to keep, so owner, group and DACL must all be
      // given. The view keep then stays empty.
      if ((security_information & kAll) != kAll) return Fail(ERROR_INVALID_SECURITY_DESCR);
      old.clear();
    } else {
      // The result can be ignored, since LoadFileSd has just checked these same bytes. The
      // pointers in keep lead into old, which must live until WriteSelfRelative below.
      ReadSd(old.data(), old.size(), keep);
    }
    SdView out = keep;
    // Takes off the form bit while parts from two descriptors are mixed; WriteSelfRelative puts it
    // back.
    out.control &= ~SE_SELF_RELATIVE;
    if (security_information & OWNER_SECURITY_INFORMATION) {
      out.owner = in.owner;
      out.control = static_cast<WORD>((out.control & ~SE_OWNER_DEFAULTED) |
                                      (in.control & SE_OWNER_DEFAULTED));
    }
    if (security_information & GROUP_SECURITY_INFORMATION) {
      out.group = in.group;
      out.control = static_cast<WORD>((out.control & ~SE_GROUP_DEFAULTED) |
                                      (in.control & SE_GROUP_DEFAULTED));
    }
    if (security_information & DACL_SECURITY_INFORMATION) {
      // These bits travel with the DACL and are replaced as a group. Naming the DACL when the
      // given descriptor has none therefore clears SE_DACL_PRESENT in the record.
      constexpr WORD kDaclBits = SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_PROTECTED |
                                 SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ;
      out.dacl = in.dacl;
      out.control = static_cast<WORD>((out.control & ~kDaclBits) | (in.control & kDaclBits));
    }
    Bytes rel = WriteSelfRelative(out);
    if (!MetaSet(full, "sd", ToHex(rel))) return Fail(ERROR_CANTWRITE);
    return TRUE;
  });
}

VXP_API BOOL GetFileSecurityW(LPCWSTR file_name, SECURITY_INFORMATION requested_information,
                              PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD length_needed) {
  if (!length_needed) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded(FALSE, [&]() -> BOOL {
    std::u16string full;
    if (DWORD err = ExistingFile(file_name, full)) return Fail(err);
    if (requested_information & SACL_SECURITY_INFORMATION) return Fail(ERROR_PRIVILEGE_NOT_HELD);
    Bytes stored;
    if (!LoadFileSd(full, stored)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    SdView all, out;
    ReadSd(stored.data(), stored.size(), all);
    if (requested_information & OWNER_SECURITY_INFORMATION) {
      out.owner = all.owner;
      out.control |= all.control & SE_OWNER_DEFAULTED;
    }
    if (requested_information & GROUP_SECURITY_INFORMATION) {
      out.group = all.group;
      out.control |= all.control & SE_GROUP_DEFAULTED;
    }
    if (requested_information & DACL_SECURITY_INFORMATION) {
      out.dacl = all.dacl;
      // Takes the stored control bits except those belonging to the other parts or to the storage
      // form, so flags such as SE_DACL_PROTECTED are passed on.
      out.control |= all.control & ~(SE_OWNER_DEFAULTED | SE_GROUP_DEFAULTED | SE_SACL_PRESENT |
                                     SE_SACL_DEFAULTED | SE_SELF_RELATIVE);
    }
    // The size covers the requested parts only: for the default descriptor, the owner alone takes
    // 20 + 16 = 36 bytes. length_needed is set before the buffer test, so a first call with no
    // buffer learns the size.
    Bytes rel = WriteSelfRelative(out);
    *length_needed = static_cast<DWORD>(rel.size());
    if (!sd || length < rel.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(sd, rel.data(), rel.size());
    return TRUE;
  });
}

// ---- Exported: tokens ----

namespace {
// The shared pointer keeps the token object alive for the rest of a call, even if the handle is
// closed meanwhile.
std::shared_ptr<TokenHandle> GetToken(HANDLE h) { return HandleGet<TokenHandle>(h, kObjToken); }
}  // namespace

VXP_API BOOL OpenProcessToken(HANDLE process, DWORD desired_access, PHANDLE token) {
  if (!token) return Fail(ERROR_INVALID_PARAMETER);
  if (process != kCurrentProcess && !HandleLookup(process, kObjProcess))
    return Fail(ERROR_INVALID_HANDLE);
  return Guarded(FALSE, [&]() -> BOOL {
    *token = InsertToken(ProcessTokenData(), desired_access);
    return TRUE;
  });
}

VXP_API BOOL OpenThreadToken(HANDLE thread, DWORD desired_access, BOOL open_as_self,
                             PHANDLE token) {
  (void)open_as_self;  // one security context per process: nothing to open "as"
  if (!token) return Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  if (thread != kCurrentThread) {
    // Another thread's impersonation is not visible here; a live thread handle has none.
    return Fail(HandleLookup(thread, kObjThread) ? ERROR_NO_TOKEN : ERROR_INVALID_HANDLE);
  }
  // The new handle shares this token rather than copying it, so it stays usable after
  // RevertToSelf.
  if (!t_impersonation) return Fail(ERROR_NO_TOKEN);
  return Guarded(FALSE, [&]() -> BOOL {
    *token = InsertToken(t_impersonation, desired_access);
    return TRUE;
  });
}

VXP_API BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (!IsLevel(level)) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded(FALSE, [&]() -> BOOL {
    // Starts from the process identity, not from a token the thread may already be using, and
    // replaces that one.
    t_impersonation = CopyAs(*ProcessTokenData(), TokenImpersonation, level);
    return TRUE;
  });
}

VXP_API BOOL RevertToSelf() {
  t_impersonation.reset();
  return TRUE;
}

VXP_API BOOL DuplicateTokenEx(HANDLE existing_token, DWORD desired_access,
                              LPSECURITY_ATTRIBUTES attributes, SECURITY_IMPERSONATION_LEVEL level,
                              TOKEN_TYPE type, PHANDLE new_token) {
  (void)attributes;
  if (!new_token) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsLevel(level) || (type != TokenPrimary && type != TokenImpersonation))
    return Fail(ERROR_INVALID_PARAMETER);
  auto h = GetToken(existing_token);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  // The level test that follows covers impersonation tokens only. A primary token carries
  // SecurityAnonymous as a filler, and comparing with it would block every higher level.
  if (!(h->access & TOKEN_DUPLICATE)) return Fail(ERROR_ACCESS_DENIED);
  // An impersonation token cannot be raised above its own level.
  if (h->token->type == TokenImpersonation && level > h->token->level)
    return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  // A desired_access of 0 means the same rights as the source handle.
  return Guarded(FALSE, [&]() -> BOOL {
    *new_token =
        InsertToken(CopyAs(*h->token, type, level), desired_access ? desired_access : h->access);
    return TRUE;
  });
}

VXP_API BOOL DuplicateToken(HANDLE existing_token, SECURITY_IMPERSONATION_LEVEL level,
                            PHANDLE new_token) {
  // These rights suit what such a token is for: AccessCheck and CheckTokenMembership need
  // TOKEN_QUERY, ImpersonateLoggedOnUser needs TOKEN_IMPERSONATE too. TOKEN_DUPLICATE is left out,
  // so the result cannot be duplicated again through this handle.
  return DuplicateTokenEx(existing_token, TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, level,
                          TokenImpersonation, new_token);
}

VXP_API BOOL ImpersonateLoggedOnUser(HANDLE token) {
  auto h = GetToken(token);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  bool primary = h->token->type == TokenPrimary;
  // A primary token is copied into an impersonation token, hence TOKEN_DUPLICATE. An impersonation
  // token is used as it is and keeps its level. The thread holds its own reference, so the caller
  // may close the handle.
  DWORD need = TOKEN_QUERY | (primary ? TOKEN_DUPLICATE : TOKEN_IMPERSONATE);
  if ((h->access & need) != need) return Fail(ERROR_ACCESS_DENIED);
  return Guarded(FALSE, [&]() -> BOOL {
    t_impersonation =
        primary ? CopyAs(*h->token, TokenImpersonation, SecurityImpersonation) : h->token;
    return TRUE;
  });
}

namespace {
// Lays out a SID_AND_ATTRIBUTES array followed by the SIDs, pointers aimed into out.
DWORD WriteSidArray(const std::vector<const Bytes*>& sids, const std::vector<DWORD>& attrs,
                    BYTE* out, size_t array_at, size_t cap) {
  // The SIDs start right after the array. With 8-byte pointers, four groups of 12, 12, 12 and 16
  // bytes and array_at 8 give 8 + 64 = 72 for the first SID and 124 in total.
  size_t at = array_at + sids.size() * sizeof(SID_AND_ATTRIBUTES);
  size_t need = at;
  for (auto* s : sids) need += s->size();
  // With no buffer, or one too small, only the size is returned and nothing is written.
  if (!out || cap < need) return static_cast<DWORD>(need);
  for (size_t i = 0; i < sids.size(); ++i) {
    // The address stored is absolute, so it holds only while the data stays in this buffer; a copy
    // elsewhere would still point back here.
    SID_AND_ATTRIBUTES sa{out + at, attrs[i]};
    std::memcpy(out + array_at + i * sizeof sa, &sa, sizeof sa);
    std::memcpy(out + at, sids[i]->data(), sids[i]->size());
    at += sids[i]->size();
  }
  return static_cast<DWORD>(need);
}
}  // namespace

VXP_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS info_class, LPVOID info,
                                 DWORD info_length, PDWORD return_length) {
  if (!return_length) return Fail(ERROR_INVALID_PARAMETER);
  auto h = GetToken(token);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (!(h->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  return Guarded(FALSE, [&]() -> BOOL {
    const TokenData& t = *h->token;
    BYTE* out = static_cast<BYTE*>(info);
    DWORD need = 0;
    // Each class sets need and fits, and the shared ending turns them into the returned length and
    // the result.
    bool fits = false;
    auto dword = [&](DWORD v) {
      need = 4;
      fits = out && info_length >= 4;
      if (fits) std::memcpy(out, &v, 4);
    };
    // One SID behind a pointer: TOKEN_USER, TOKEN_OWNER, TOKEN_PRIMARY_GROUP.
    auto one_sid = [&](const Bytes& sid, size_t record, DWORD attr) {
      need = static_cast<DWORD>(record + sid.size());
      fits = out && info_length >= need;
      if (!fits) return;
      // The record goes first and its SID right behind it. The SID pointer is the first field in
      // all three structures. A 28-byte user SID takes 16 + 28 = 44 bytes.
      std::memset(out, 0, record);
      BYTE* p = out + record;
      std::memcpy(out, &p, sizeof p);
      // TOKEN_USER is told apart by its size: it alone has an attribute word, which follows the
      // 8-byte pointer.
      if (record == sizeof(TOKEN_USER)) std::memcpy(out + 8, &attr, 4);
      std::memcpy(p, sid.data(), sid.size());
    };
    switch (info_class) {
      case TokenUser:
        one_sid(t.sids[0], sizeof(TOKEN_USER), 0);
        break;
      case TokenOwner:
        one_sid(TokenOwnerSid(t), sizeof(TOKEN_OWNER), 0);
        break;
      case TokenPrimaryGroup: {
        Bytes g = IsSystemUser(t.user) ? SidSystem()
                                       : MakeSid(5, {SECURITY_NT_NON_UNIQUE, kMachineSubs[0],
                                                     kMachineSubs[1], kMachineSubs[2], kRidNone});
        one_sid(g, sizeof(TOKEN_PRIMARY_GROUP), 0);
        break;
      }
      case TokenGroups: {
        std::vector<const Bytes*> sids;
        std::vector<DWORD> attrs;
        // Starts at 1 because entry 0 is the user, which TokenUser reports.
        for (size_t i = 1; i < t.sids.size(); ++i) {
          sids.push_back(&t.sids[i]);
          attrs.push_back(t.attrs[i]);
        }
        size_t array_at = offsetof(TOKEN_GROUPS, Groups);
        // The first call only measures; the second, below, writes once the buffer is known to be
        // large enough.
        need = WriteSidArray(sids, attrs, nullptr, array_at, 0);
        fits = out && info_length >= need;
        if (fits) {
          std::memset(out, 0, array_at);
          DWORD n = static_cast<DWORD>(sids.size());
          std::memcpy(out, &n, 4);
          WriteSidArray(sids, attrs, out, array_at, info_length);
        }
        break;
      }
      case TokenType:
        dword(t.type);
        break;
      case TokenImpersonationLevel:
        if (t.type != TokenImpersonation) return Fail(ERROR_INVALID_PARAMETER);
        dword(t.level);
        break;
      case TokenElevation:
        dword(t.admin ? 1 : 0);
        break;
      case TokenElevationType:
        dword(1);  // TokenElevationTypeDefault: no split tokens on this machine
        break;
      default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *return_length = need;
    // The needed size has been stored by now, so a caller may pass no buffer, read the size and
    // call again.
    if (!fits) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
  });
}

VXP_API BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL is_member) {
  if (!is_member || !sid) return Fail(ERROR_INVALID_PARAMETER);
  if (!SidOk(sid)) return Fail(ERROR_INVALID_SID);
  return Guarded(FALSE, [&]() -> BOOL {
    std::shared_ptr<const TokenData> t;
    if (!token) {
      t = t_impersonation;
      if (!t) t = ProcessTokenData();
    } else {
      auto h = GetToken(token);
      if (!h) return Fail(ERROR_INVALID_HANDLE);
      // A primary token, such as OpenProcessToken returns, must go through DuplicateToken first.
      // With no token at all, the thread's or the process's identity is used without these tests.
      if (h->token->type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
      if (!(h->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
      t = h->token;
    }
    *is_member = TokenHas(*t, sid) ? TRUE : FALSE;
    return TRUE;
  });
}

// ---- Exported: access check ----

VXP_API void MapGenericMask(PDWORD access_mask, PGENERIC_MAPPING mapping) {
  // AccessCheck refuses generic bits in the desired access, so callers run their mask through this
  // first.
  if (access_mask && mapping) *access_mask = MapMask(*access_mask, *mapping);
}

VXP_API BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE client_token, DWORD desired_access,
                         PGENERIC_MAPPING mapping, PPRIVILEGE_SET privilege_set,
                         LPDWORD privilege_set_length, LPDWORD granted_access,
                         LPBOOL access_status) {
  // The return value tells whether the check could run; the verdict is in access_status. A denial
  // therefore returns TRUE, with the status FALSE and no rights granted.
  if (!mapping || !privilege_set_length || !granted_access || !access_status)
    return Fail(ERROR_INVALID_PARAMETER);
  auto h = GetToken(client_token);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (!(h->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  const TokenData& t = *h->token;
  if (t.type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
  if (t.level < SecurityIdentification) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  // The check needs an owner and a group, whatever the DACL says.
  SdView v;
  if (!ReadSd(sd, kNoLimit, v) || !v.owner || !v.group) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (desired_access & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
    return Fail(ERROR_GENERIC_NOT_MAPPED);
  // No privilege is ever used, but the caller must offer room for an empty set.
  constexpr DWORD kPrivNeed = sizeof(PRIVILEGE_SET);
  // Tested before the null check on privilege_set, so a caller can pass null with length 0 to
  // learn the size.
  if (*privilege_set_length < kPrivNeed) {
    *privilege_set_length = kPrivNeed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  if (!privilege_set) return Fail(ERROR_INVALID_PARAMETER);
  privilege_set->PrivilegeCount = 0;
  privilege_set->Control = 0;
  if (desired_access & ACCESS_SYSTEM_SECURITY) {  // needs a privilege no token here holds
    *granted_access = 0;
    *access_status = FALSE;
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return TRUE;
  }
  bool denied = false;
  DWORD granted = Evaluate(v, t, desired_access, *mapping, denied);
  *granted_access = granted;
  *access_status = denied ? FALSE : TRUE;
  // Sets the reason for a denial, since the function itself still returns TRUE.
  SetLastError(denied ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
  return TRUE;
}

// ---- Exported: per-user data protection ----

namespace {

constexpr BYTE kBlobMagic[4] = {'V', 'X', 'P', 'D'};
constexpr size_t kSaltBytes = 16;
constexpr size_t kTagBytes = 8;
// 32 bytes: magic at 0, version at 4, flags at 5, two zero bytes, salt at 8, tag at 24. The data
// follows at 32.
constexpr size_t kBlobHeader = 4 + 4 + kSaltBytes + kTagBytes;  // magic, version+flags, salt, tag

// Unsigned wrap-around is intended here. Stored blobs depend on the exact constants and shifts, so
// changing any of them makes existing blobs unreadable.
uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A keyed 64-bit function of the parts, in order; each part's length is mixed in, so no two
// different splits of the same bytes agree.
uint64_t Prf(std::initializer_list<std::pair<const BYTE*, size_t>> parts) {
  uint64_t h = 0x6A09E667F3BCC908ull;
  for (const auto& [p, n] : parts) {
    h = Mix(h ^ n);
    // Each byte is placed in one of eight lanes by its index before mixing, so byte 9 is shifted
    // left by 8. A part of length 0 is never read and may have a null pointer.
    for (size_t i = 0; i < n; ++i) h = Mix(h ^ (static_cast<uint64_t>(p[i]) << ((i % 8) * 8)));
  }
  return h;
}

// The key: the identity the blob is bound to (the user's SID, or none for the machine) and
// the caller's entropy.
Bytes ProtectKey(DWORD flags, const DATA_BLOB* entropy) {
  Bytes identity;
  if (!(flags & CRYPTPROTECT_LOCAL_MACHINE)) {
    // The key follows the identity the thread is acting under, so data protected while
    // impersonating needs the same user SID to be read again.
    std::shared_ptr<const TokenData> t = t_impersonation;
    if (!t) t = ProcessTokenData();
    identity = t->sids.at(0);
  }
  // No entropy, a null pointer and a length of 0 all count as the same empty entropy.
  const BYTE* e = entropy && entropy->pbData ? entropy->pbData : nullptr;
  const size_t en = e ? entropy->cbData : 0;
  const BYTE domain[] = {'p', 'r', 'o', 't', 'e', 'c', 't'};
  Bytes key(32);
  // Each round yields 8 bytes, so four rounds fill the 32-byte key. The round number among the
  // inputs makes the four parts differ.
  for (uint64_t round = 0; round < 4; ++round) {
    const uint64_t k = Prf({{domain, sizeof domain},
                            {reinterpret_cast<const BYTE*>(&round), sizeof round},
                            {identity.data(), identity.size()},
                            {e, en}});
    std::memcpy(key.data() + round * 8, &k, 8);
  }
  return key;
}

// XORs the data with a stream made from key, salt and block number, so the same call both encrypts
// and decrypts. For 20 bytes it makes three blocks and uses 4 bytes of the last.
void Crypt(const Bytes& key, const BYTE* salt, const BYTE* in, BYTE* out, size_t n) {
  for (size_t block = 0; block * 8 < n; ++block) {
    const uint64_t b = block;
    const uint64_t stream = Prf({{key.data(), key.size()},
                                 {salt, kSaltBytes},
                                 {reinterpret_cast<const BYTE*>(&b), sizeof b}});
    for (size_t i = 0; i < 8 && block * 8 + i < n; ++i)
      out[block * 8 + i] = static_cast<BYTE>(in[block * 8 + i] ^ (stream >> (i * 8)));
  }
}

// Computed over the plain data, so reading a blob means decrypting first and comparing afterwards.
// The leading label keeps its input distinct from those of the key and the stream.
uint64_t Tag(const Bytes& key, const BYTE* salt, DWORD flags, const BYTE* plain, size_t n) {
  const BYTE t[] = {'t', 'a', 'g'};
  return Prf({{t, sizeof t},
              {key.data(), key.size()},
              {salt, kSaltBytes},
              {reinterpret_cast<const BYTE*>(&flags), sizeof flags},
              {plain, n}});
}

BOOL HandOut(const BYTE* data, size_t n, DATA_BLOB* out) {
  // Asks for at least one byte, so empty data still comes back with a real pointer and cbData 0.
  // The caller frees it with LocalFree.
  auto* p = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, n ? n : 1));
  if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (n) std::memcpy(p, data, n);
  out->cbData = static_cast<DWORD>(n);
  out->pbData = p;
  return TRUE;
}

}  // namespace

VXP_API BOOL CryptProtectData(DATA_BLOB* data_in, LPCWSTR, DATA_BLOB* entropy, PVOID, PVOID,
                              DWORD flags, DATA_BLOB* data_out) {
  if (!data_in || !data_out || (data_in->cbData && !data_in->pbData))
    return Fail(ERROR_INVALID_PARAMETER);
  // Keeps header and data together within 0x7FFFFFFF bytes, so the total fits cbData.
  if (data_in->cbData > 0x7FFFFFFFu - kBlobHeader) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded(FALSE, [&]() -> BOOL {
    // Only this flag affects the key, and only this one is stored; other flags are ignored.
    const DWORD bound = flags & CRYPTPROTECT_LOCAL_MACHINE;
    const Bytes key = ProtectKey(bound, entropy);
    // The zero fill also sets bytes 6 and 7, which CryptUnprotectData requires to be zero.
    Bytes blob(kBlobHeader + data_in->cbData);
    std::memcpy(blob.data(), kBlobMagic, 4);
    blob[4] = 1;  // version
    blob[5] = static_cast<BYTE>(bound);
    BYTE* salt = blob.data() + 8;
    std::random_device rd;
    // A new salt for each call makes equal data give different blobs. It is stored in the clear
    // because decryption needs it.
    for (size_t i = 0; i < kSaltBytes; ++i) salt[i] = static_cast<BYTE>(rd());
    const uint64_t tag = Tag(key, salt, bound, data_in->pbData, data_in->cbData);
    std::memcpy(blob.data() + 8 + kSaltBytes, &tag, kTagBytes);
    if (data_in->cbData)
      Crypt(key, salt, data_in->pbData, blob.data() + kBlobHeader, data_in->cbData);
    return HandOut(blob.data(), blob.size(), data_out);
  });
}

VXP_API BOOL CryptUnprotectData(DATA_BLOB* data_in, LPWSTR* description, DATA_BLOB* entropy,
                                PVOID, PVOID, DWORD, DATA_BLOB* data_out) {
  if (!data_in || !data_out || (data_in->cbData && !data_in->pbData))
    return Fail(ERROR_INVALID_PARAMETER);
  // Protecting drops the description, so there is none to return. It is cleared before the blob is
  // examined, so the caller sees null on a bad blob too.
  if (description) *description = nullptr;
  return Guarded(FALSE, [&]() -> BOOL {
    const BYTE* blob = data_in->pbData;
    const size_t n = data_in->cbData;
    // The length test comes first so that the header bytes can be read; it also covers an empty
    // input with a null pointer.
    if (n < kBlobHeader || std::memcmp(blob, kBlobMagic, 4) != 0 || blob[4] != 1 ||
        (blob[5] & ~CRYPTPROTECT_LOCAL_MACHINE) != 0 || blob[6] || blob[7])
      return Fail(ERROR_INVALID_DATA);
    // The binding is read from the blob, not from the caller's flags, so a reader need not know
    // how the data was protected.
    const DWORD bound = blob[5];
    const Bytes key = ProtectKey(bound, entropy);
    const BYTE* salt = blob + 8;
    Bytes plain(n - kBlobHeader);
    if (!plain.empty()) Crypt(key, salt, blob + kBlobHeader, plain.data(), plain.size());
    uint64_t stored = 0;
    std::memcpy(&stored, blob + 8 + kSaltBytes, kTagBytes);
    // Another user, other entropy and altered bytes all end here with the same error, and the
    // decrypted bytes are not handed out.
    if (Tag(key, salt, bound, plain.data(), plain.size()) != stored)
      return Fail(ERROR_INVALID_DATA);
    return HandOut(plain.data(), plain.size(), data_out);
  });
}
