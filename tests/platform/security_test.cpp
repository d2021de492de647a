// Security: SIDs and their strings, ACL building, descriptors in both forms, tokens from
// machine.ini, AccessCheck (with the driver's administrator check) and per-file descriptors.
#include "vxp/security.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/memory.h"
#include "vxp/sync.h"

namespace {

using Bytes = std::vector<BYTE>;
using vrax_test::MachineTest;
using vrax_test::TestMachine;

// The ERROR_ constants may be signed, while GetLastError returns a DWORD; casting here keeps both
// sides of EXPECT_EQ the same type.
constexpr DWORD kErr(long e) { return static_cast<DWORD>(e); }

// A SID from its string, owned by the test.
Bytes Sid(const char16_t* s) {
  // The API hands back a LocalAlloc buffer, so the bytes are copied into a vector and the buffer
  // is freed here. Callers never have to free a SID.
  PSID p = nullptr;
  EXPECT_TRUE(ConvertStringSidToSidW(s, &p)) << "parsing a SID";
  // EXPECT_TRUE records a failure but carries on, so this return keeps GetLengthSid away from a
  // null pointer.
  if (!p) return {};
  Bytes b(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + GetLengthSid(p));
  LocalFree(p);
  return b;
}

// Turns a SID into its S-1-... form so that tests compare readable text. A SID that cannot be
// converted gives an empty string, which then fails the caller's comparison. The const_cast is
// needed because the API takes a non-const PSID.
std::u16string SidString(const void* sid) {
  LPWSTR s = nullptr;
  if (!ConvertSidToStringSidW(const_cast<void*>(sid), &s)) return u"";
  std::u16string out(s);
  LocalFree(s);
  return out;
}

// One line of a DACL in a test table. With allow false it becomes an access-denied ACE. The sid
// may be a two-letter alias such as BA or a full S-1-... string, since Sid() parses both.
struct AceEntry {
  bool allow;
  const char16_t* sid;
  DWORD mask;
};

// Builds an ACL with the entries in the given order, which matters because AccessCheck reads them
// first to last. The list is 512 bytes whatever it holds, and the self-relative size test counts
// on that number. An ACL has no pointers into itself, so the vector can be moved or returned
// freely.
Bytes Acl(const std::vector<AceEntry>& aces) {
  Bytes acl(512);
  EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), 512, ACL_REVISION));
  for (const auto& a : aces) {
    // The SID may be dropped after each pass, because adding an ACE copies it into the list.
    Bytes sid = Sid(a.sid);
    auto* p = reinterpret_cast<PACL>(acl.data());
    EXPECT_TRUE(a.allow ? AddAccessAllowedAce(p, ACL_REVISION, a.mask, sid.data())
                        : AddAccessDeniedAce(p, ACL_REVISION, a.mask, sid.data()));
  }
  return acl;
}

// An absolute descriptor and the parts it points at.
struct Descriptor {
  // Holds raw pointers into the three vectors below, so a copy of sd alone still depends on this
  // object. Keep the Descriptor alive for as long as such a copy is in use.
  SECURITY_DESCRIPTOR sd{};
  Bytes owner, group, dacl;
  // kNone leaves the DACL absent, kNull marks it present with a null pointer, and kList gives a
  // real list. An empty kList grants nothing, while the other two grant what is asked, so the
  // three must stay distinct.
  enum Dacl { kNone, kNull, kList };
  Descriptor(Dacl kind, const std::vector<AceEntry>& aces = {}, const char16_t* owner_sid = u"BA",
             const char16_t* group_sid = u"BA") {
    EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    // A null owner string leaves the owner unset, which is how tests get a descriptor that
    // AccessCheck refuses. The group below works the same way.
    if (owner_sid) {
      owner = Sid(owner_sid);
      SetSecurityDescriptorOwner(&sd, owner.data(), FALSE);
    }
    if (group_sid) {
      group = Sid(group_sid);
      SetSecurityDescriptorGroup(&sd, group.data(), FALSE);
    }
    // Acl() returns 512 bytes even for no entries, so dacl is empty just for kNull. That is what
    // lets the dacl.empty() test below tell a null DACL from a list without entries.
    if (kind == kList) dacl = Acl(aces);
    if (kind != kNone)
      SetSecurityDescriptorDacl(
          &sd, TRUE, dacl.empty() ? nullptr : reinterpret_cast<PACL>(dacl.data()), FALSE);
  }
};

// AccessCheck refuses a primary token, so the process token is duplicated into an impersonation
// token. Opening it with TOKEN_DUPLICATE is what permits the copy. The caller closes the returned
// handle.
HANDLE ImpersonationToken() {
  HANDLE process = nullptr, dup = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
  EXPECT_TRUE(DuplicateToken(process, SecurityImpersonation, &dup));
  CloseHandle(process);
  return dup;
}

// Tests that need a machine (tokens read machine.ini).
class SecurityTest : public MachineTest {};

// The driver's administrator check, step by step as it does it.
BOOL DriverAdminCheck() {
  // Impersonates the process itself if the thread has no token, builds a descriptor that admits
  // administrators alone, and asks AccessCheck for right 1 against it. The result is TRUE when the
  // token carries the administrators group.
  HANDLE token = nullptr;
  // Remembers whether the impersonation was started here, so that a caller's own impersonation is
  // not ended by the RevertToSelf below.
  bool impersonating = false;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &token)) {
    // ERROR_NO_TOKEN just means the thread is not impersonating, which can be cured by
    // ImpersonateSelf and a second try. Other errors end the check with FALSE.
    if (GetLastError() != kErr(ERROR_NO_TOKEN)) return FALSE;
    if (!ImpersonateSelf(SecurityImpersonation)) return FALSE;
    impersonating = true;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &token))
      return FALSE;
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // Two sub-authorities, 32 and 544, give S-1-5-32-544, the local administrators group.
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                           0, 0, &admins);
  // ACCESS_ALLOWED_ACE already includes SidStart, the first four bytes of the SID, so 4 is taken
  // off to avoid counting them twice. Here that is 8 + 12 + 16 - 4 = 32 bytes, exactly one ACE.
  DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) - 4;
  std::vector<BYTE> acl(acl_size);
  SECURITY_DESCRIPTOR sd;
  InitializeAcl(reinterpret_cast<PACL>(acl.data()), acl_size, ACL_REVISION);
  // Mask 3 includes bit 1, the right requested from AccessCheck below.
  AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, 3, admins);
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
  // Owner and group have no say in this answer for a non-administrator, but AccessCheck rejects a
  // descriptor that lacks either one.
  SetSecurityDescriptorOwner(&sd, admins, FALSE);
  SetSecurityDescriptorGroup(&sd, admins, FALSE);
  // The fields are read, write, execute and all. Neither the requested right 1 nor the ACE mask 3
  // is generic, so the mapping changes nothing here.
  GENERIC_MAPPING mapping = {1, 2, 0, 3};
  PRIVILEGE_SET ps;
  DWORD ps_size = sizeof ps, granted = 0;
  BOOL status = FALSE;
  // The return value says whether the check could be carried out, and status says whether access
  // was granted. Both are needed for a yes.
  BOOL ok = AccessCheck(&sd, token, 1, &mapping, &ps, &ps_size, &granted, &status);
  if (impersonating) RevertToSelf();
  CloseHandle(token);
  FreeSid(admins);
  return ok && status;
}

// The value goes from 1 to 0 and back to 1, so an answer remembered from an earlier pass would
// show up as a failure.
TEST_F(SecurityTest, DriverAdministratorCheckFollowsMachineIni) {
  for (const char* admin : {"1", "0", "1"}) {
    SCOPED_TRACE(admin);
    ASSERT_TRUE(VxpSetMachineValue("Administrator", admin));
    EXPECT_EQ(DriverAdminCheck(), admin[0] == '1' ? TRUE : FALSE);
    HANDLE t = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));  // reverted
  }
}

// One request against one DACL. status and granted are the two outputs expected from AccessCheck,
// and a refusal goes with granted 0.
struct AccessCase {
  const char* what;
  bool admin;
  Descriptor::Dacl kind;
  std::vector<AceEntry> aces;
  DWORD desired;
  BOOL status;
  DWORD granted;
};

TEST_F(SecurityTest, AccessCheckWalksTheDacl) {
  // Read is 1, write is 2, execute is 4 and all is 7, so an ACE holding GENERIC_READ stands for
  // right 1.
  const GENERIC_MAPPING mapping = {1, 2, 4, 7};
  const std::vector<AceEntry> admins_rw = {{true, u"BA", 3}};
  // An administrator asking for 2 is stopped by the first ACE, but asking for 1 passes it and is
  // granted by the second. A plain user does not match the deny and gets 2 from the everyone
  // entry.
  const std::vector<AceEntry> deny_then_allow = {{false, u"BA", 2}, {true, u"WD", 7}};
  // Right 1 is fully granted by the first ACE, so the walk ends before the deny is reached.
  const std::vector<AceEntry> allow_then_deny = {{true, u"WD", 1}, {false, u"WD", 1}};
  const std::vector<AceEntry> generic = {{true, u"BU", GENERIC_READ}};
  // The test user is in both groups, so a request for 3 collects 1 from the first ACE and 2 from
  // the second.
  const std::vector<AceEntry> split = {{true, u"BU", 1}, {true, u"IU", 2}};
  // The DACL rows cover absent, null and empty lists separately: the first two grant the request
  // and the last refuses it. MAXIMUM_ALLOWED returns the sum of what the list gives, 1 + 2 = 3 for
  // split, and is refused when that sum is 0. Asking for no rights is refused even with a null
  // DACL.
  const AccessCase cases[] = {
      {"admin, admins allowed", true, Descriptor::kList, admins_rw, 1, TRUE, 1},
      {"admin, asks more than allowed", true, Descriptor::kList, admins_rw, 4, FALSE, 0},
      {"user, admins allowed", false, Descriptor::kList, admins_rw, 1, FALSE, 0},
      {"admin, denied first", true, Descriptor::kList, deny_then_allow, 2, FALSE, 0},
      {"admin, other right passes the deny", true, Descriptor::kList, deny_then_allow, 1, TRUE, 1},
      {"user, deny does not match", false, Descriptor::kList, deny_then_allow, 2, TRUE, 2},
      {"allow before deny wins", false, Descriptor::kList, allow_then_deny, 1, TRUE, 1},
      {"admin, null DACL", true, Descriptor::kNull, {}, 5, TRUE, 5},
      {"user, null DACL", false, Descriptor::kNull, {}, 2, TRUE, 2},
      {"user, no DACL at all", false, Descriptor::kNone, {}, 2, TRUE, 2},
      {"admin, empty DACL", true, Descriptor::kList, {}, 1, FALSE, 0},
      {"user, empty DACL", false, Descriptor::kList, {}, 1, FALSE, 0},
      {"generic right in the ACE is mapped", false, Descriptor::kList, generic, 1, TRUE, 1},
      {"rights from two groups add up", false, Descriptor::kList, split, 3, TRUE, 3},
      {"maximum allowed", false, Descriptor::kList, split, MAXIMUM_ALLOWED, TRUE, 3},
      {"maximum allowed, nothing", false, Descriptor::kList, {}, MAXIMUM_ALLOWED, FALSE, 0},
      {"nothing asked", true, Descriptor::kNull, {}, 0, FALSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting has to be in place before the token is opened below, because the token's groups
    // come from it.
    ASSERT_TRUE(VxpSetMachineValue("Administrator", c.admin ? "1" : "0"));
    // The owner is someone else, so no implied owner rights blur the DACL's answer.
    Descriptor d(c.kind, c.aces, u"SY", u"SY");
    HANDLE token = ImpersonationToken();
    PRIVILEGE_SET ps;
    // 99 is not an expected value in any row, so an output that AccessCheck failed to write is
    // noticed. The same goes for status.
    DWORD ps_size = sizeof ps, granted = 99;
    BOOL status = 99;
    GENERIC_MAPPING m = mapping;
    // A denial is still a successful call, so this must be true in all rows; the refusal itself
    // shows in status, granted and the last error.
    ASSERT_TRUE(AccessCheck(&d.sd, token, c.desired, &m, &ps, &ps_size, &granted, &status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(granted, c.granted);
    if (!c.status) {
      EXPECT_EQ(GetLastError(), kErr(ERROR_ACCESS_DENIED));
    }
    CloseHandle(token);
  }
}

TEST_F(SecurityTest, AccessCheckRefusesWhatItCannotJudge) {
  // A null DACL grants rights freely, so when a call with this descriptor fails, the token or the
  // requested right is to blame and not the list.
  Descriptor good(Descriptor::kNull);
  Descriptor no_owner(Descriptor::kNull, {}, nullptr, u"BA");
  Descriptor no_group(Descriptor::kNull, {}, u"BA", nullptr);
  // The copy shares good's owner and group pointers, so the revision is the one thing that
  // differs. It needs good to stay alive.
  SECURITY_DESCRIPTOR bad_revision = good.sd;
  bad_revision.Revision = 2;
  HANDLE imp = ImpersonationToken(), primary = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &primary));
  HANDLE no_query = nullptr;
  // This token has the right type and level but was opened without TOKEN_QUERY, which isolates the
  // missing access right as the cause.
  ASSERT_TRUE(DuplicateTokenEx(primary, TOKEN_IMPERSONATE, nullptr, SecurityImpersonation,
                               TokenImpersonation, &no_query));
  struct Case {
    const char* what;
    void* sd;
    HANDLE token;
    DWORD desired;
    DWORD error;
  };
  // Each row has a single defect and its own error code. In the last row the caller passes
  // GENERIC_READ unmapped: AccessCheck applies the mapping to ACEs, not to the requested rights,
  // so callers must map those first.
  const Case cases[] = {
      {"primary token", &good.sd, primary, 1, kErr(ERROR_NO_IMPERSONATION_TOKEN)},
      {"token without query right", &good.sd, no_query, 1, kErr(ERROR_ACCESS_DENIED)},
      {"forged token", &good.sd, reinterpret_cast<HANDLE>(0x7777770), 1,
       kErr(ERROR_INVALID_HANDLE)},
      {"no owner", &no_owner.sd, imp, 1, kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"no group", &no_group.sd, imp, 1, kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"bad revision", &bad_revision, imp, 1, kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"null descriptor", nullptr, imp, 1, kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"unmapped generic right", &good.sd, imp, GENERIC_READ, kErr(ERROR_GENERIC_NOT_MAPPED)},
  };
  GENERIC_MAPPING m = {1, 2, 0, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PRIVILEGE_SET ps;
    DWORD ps_size = sizeof ps, granted = 0;
    BOOL status = FALSE;
    // Unlike a denial, these requests cannot be judged at all, so the call itself returns FALSE
    // and status means nothing.
    EXPECT_FALSE(AccessCheck(c.sd, c.token, c.desired, &m, &ps, &ps_size, &granted, &status));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The forged handle from the table is left out, since it was never opened.
  for (HANDLE h : {imp, primary, no_query}) CloseHandle(h);
}

TEST_F(SecurityTest, AccessCheckAsksForRoomForThePrivilegeSet) {
  Descriptor d(Descriptor::kNull);
  HANDLE token = ImpersonationToken();
  GENERIC_MAPPING m = {1, 2, 0, 3};
  DWORD granted = 0;
  BOOL status = FALSE;
  // A PRIVILEGE_SET takes 20 bytes: two 4-byte fields and one 12-byte entry. 19 is one short, and
  // 8 covers just the two leading fields, which is refused too although no privileges are
  // reported.
  for (DWORD offered : {0u, 8u, 19u}) {
    // The call overwrites size with the number of bytes needed, so each pass starts from its own
    // copy.
    DWORD size = offered;
    PRIVILEGE_SET ps;
    EXPECT_FALSE(AccessCheck(&d.sd, token, 1, &m, &ps, &size, &granted, &status));
    EXPECT_EQ(GetLastError(), kErr(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, sizeof(PRIVILEGE_SET));
  }
  PRIVILEGE_SET ps;
  // A nonzero start value proves that the successful call writes the count, here 0 for no
  // privileges used.
  ps.PrivilegeCount = 77;
  DWORD size = sizeof ps;
  EXPECT_TRUE(AccessCheck(&d.sd, token, 1, &m, &ps, &size, &granted, &status));
  EXPECT_EQ(ps.PrivilegeCount, 0u);
  EXPECT_TRUE(status);
  CloseHandle(token);
}

TEST_F(SecurityTest, ThreadTokensExistOnlyWhileImpersonating) {
  // A non-null start value shows that a failed OpenThreadToken clears the output handle.
  HANDLE t = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
  EXPECT_EQ(GetLastError(), kErr(ERROR_NO_TOKEN));
  EXPECT_EQ(t, nullptr);
  // Identification is a lower level than impersonation, yet the thread token can still be opened.
  // Reading the level back shows that the one asked for is kept.
  ASSERT_TRUE(ImpersonateSelf(SecurityIdentification));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
  DWORD type = 0, level = 0, size = 0;
  ASSERT_TRUE(GetTokenInformation(t, TokenType, &type, sizeof type, &size));
  EXPECT_EQ(type, static_cast<DWORD>(TokenImpersonation));
  ASSERT_TRUE(GetTokenInformation(t, TokenImpersonationLevel, &level, sizeof level, &size));
  EXPECT_EQ(level, static_cast<DWORD>(SecurityIdentification));
  CloseHandle(t);
  ASSERT_TRUE(RevertToSelf());
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
  EXPECT_EQ(GetLastError(), kErr(ERROR_NO_TOKEN));

  // Impersonating a primary token takes an impersonation copy of it.
  HANDLE primary = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &primary));
  ASSERT_TRUE(ImpersonateLoggedOnUser(primary));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
  ASSERT_TRUE(GetTokenInformation(t, TokenType, &type, sizeof type, &size));
  EXPECT_EQ(type, static_cast<DWORD>(TokenImpersonation));
  // Reverting takes the token off the thread but does not close the handle in t, so t is still
  // closed at the end.
  RevertToSelf();
  // A primary token has no impersonation level, so asking for one fails.
  EXPECT_FALSE(GetTokenInformation(primary, TokenImpersonationLevel, &level, 4, &size));
  // An identification-level token cannot be raised to impersonation.
  HANDLE ident = nullptr, raised = nullptr;
  // All access is requested so that a missing TOKEN_DUPLICATE right cannot be why the next call
  // fails; the level has to be the reason.
  ASSERT_TRUE(DuplicateTokenEx(primary, TOKEN_ALL_ACCESS, nullptr, SecurityIdentification,
                               TokenImpersonation, &ident));
  EXPECT_FALSE(DuplicateToken(ident, SecurityImpersonation, &raised));
  EXPECT_EQ(GetLastError(), kErr(ERROR_BAD_IMPERSONATION_LEVEL));
  for (HANDLE h : {t, primary, ident}) CloseHandle(h);
}

// The token's SIDs, user first.
std::vector<std::u16string> TokenSids(HANDLE token) {
  // Fetches the user and then the groups with the usual two calls, first for the size and then for
  // the data, and checks the edges of that protocol on the way. The user's SID comes first and the
  // groups follow in token order, which callers rely on.
  std::vector<std::u16string> out;
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INSUFFICIENT_BUFFER));
  // The structures hold pointers, so the buffer is made of 64-bit words for alignment. Adding 7
  // before dividing rounds up: 36 bytes take 5 words.
  std::vector<uint64_t> user_buf((size + 7) / 8);
  // One byte too few must fail and write the needed size back. The next call uses that written
  // size, so a wrong value here would break it.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, user_buf.data(), size - 1, &size));
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user_buf.data(), size, &size));
  out.push_back(SidString(reinterpret_cast<TOKEN_USER*>(user_buf.data())->User.Sid));
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  std::vector<uint64_t> groups_buf((size + 7) / 8);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, groups_buf.data(), size, &size));
  auto* g = reinterpret_cast<TOKEN_GROUPS*>(groups_buf.data());
  // The SIDs sit in the same buffer behind the group array, and the Sid fields point at them. The
  // buffer must therefore outlive any use of g.
  const BYTE* lo = reinterpret_cast<BYTE*>(groups_buf.data());
  for (DWORD i = 0; i < g->GroupCount; ++i) {
    // Every SID lies inside the caller's buffer.
    const BYTE* s = static_cast<BYTE*>(g->Groups[i].Sid);
    EXPECT_TRUE(s >= lo && s + GetLengthSid(g->Groups[i].Sid) <= lo + size);
    out.push_back(SidString(g->Groups[i].Sid));
  }
  return out;
}

// The groups are compared as a sequence, so their order is part of what is expected.
struct AccountCase {
  const char* user;
  const char* admin;
  std::vector<std::u16string> groups;
};

TEST_F(SecurityTest, TokenSidsComeFromMachineIni) {
  // Administrator=1 puts S-1-5-32-544 in front, and 0 leaves it out. SYSTEM lacks the interactive
  // and users groups, S-1-5-4 and S-1-5-32-545.
  const AccountCase cases[] = {
      {"user", "1", {u"S-1-5-32-544", u"S-1-1-0", u"S-1-5-11", u"S-1-5-4", u"S-1-5-32-545"}},
      {"user", "0", {u"S-1-1-0", u"S-1-5-11", u"S-1-5-4", u"S-1-5-32-545"}},
      {"Administrator",
       "1",
       {u"S-1-5-32-544", u"S-1-1-0", u"S-1-5-11", u"S-1-5-4", u"S-1-5-32-545"}},
      {"SYSTEM", "1", {u"S-1-5-32-544", u"S-1-1-0", u"S-1-5-11"}},
  };
  // Filled by the first row, whose user name is the same as in the second. The second row then
  // shows that the administrator setting does not alter the user's SID.
  std::u16string first_user_sid;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " admin=" + c.admin);
    ASSERT_TRUE(VxpSetMachineValue("UserName", c.user));
    ASSERT_TRUE(VxpSetMachineValue("Administrator", c.admin));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<std::u16string> sids = TokenSids(token);
    ASSERT_FALSE(sids.empty());
    std::u16string user = sids[0];
    sids.erase(sids.begin());
    EXPECT_EQ(sids, c.groups);
    if (std::string(c.user) == "SYSTEM") {
      EXPECT_EQ(user, u"S-1-5-18");
    } else {
      // rfind with position 0 can match only at the start, so this is a prefix test for an
      // ordinary account SID.
      EXPECT_EQ(user.rfind(u"S-1-5-21-", 0), 0u);
      if (std::string(c.user) == "Administrator") {
        EXPECT_EQ(user.substr(user.size() - 4), u"-500");
      }
    }
    if (first_user_sid.empty()) {
      first_user_sid = user;
    } else if (std::string(c.user) == "user") {
      EXPECT_EQ(user, first_user_sid);  // the same name gives the same SID
    }

    Bytes admins = Sid(u"BA");
    // -1 is neither TRUE nor FALSE, so a result that was never written cannot pass.
    BOOL member = -1;
    // A null token means the caller's own identity. The thread is not impersonating, so the
    // process token decides, while an explicit primary token is refused below.
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins.data(), &member));
    EXPECT_EQ(member, c.admin[0] == '1' ? TRUE : FALSE);
    EXPECT_FALSE(CheckTokenMembership(token, admins.data(), &member));  // a primary token
    EXPECT_EQ(GetLastError(), kErr(ERROR_NO_IMPERSONATION_TOKEN));
    CloseHandle(token);
  }
}

struct SidStringCase {
  const char16_t* in;
  const char16_t* out;  // null: refused
};

TEST(SecuritySids, StringsRoundTrip) {
  // The rows mark the limits of the parser. Aliases work in lower case too; 4294967295 is the
  // largest sub-authority and one more is refused; fifteen sub-authorities is the maximum, so the
  // row with sixteen fails. An authority too big for 32 bits is written in hex, and a SID without
  // sub-authorities is accepted.
  const SidStringCase cases[] = {
      {u"S-1-5-32-544", u"S-1-5-32-544"},
      {u"BA", u"S-1-5-32-544"},
      {u"wd", u"S-1-1-0"},
      {u"S-1-5-21-1-2-3-4294967295", u"S-1-5-21-1-2-3-4294967295"},
      {u"S-1-0x123456789ABC-7", u"S-1-0x123456789ABC-7"},
      {u"S-1-5", u"S-1-5"},
      {u"S-2-5-32", nullptr},
      {u"S-1-5-4294967296", nullptr},
      {u"S-1-5--1", nullptr},
      {u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},
      {u"S-1-5-x", nullptr},
      {u"", nullptr},
      {u"XY", nullptr},
  };
  for (const auto& c : cases) {
    // The inputs are plain ASCII, so narrowing each unit to char loses nothing in the trace.
    SCOPED_TRACE(std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in)));
    PSID sid = nullptr;
    BOOL ok = ConvertStringSidToSidW(c.in, &sid);
    // A refused string returns no SID, so the loop moves on without reaching LocalFree.
    if (!c.out) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_SID));
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_TRUE(IsValidSid(sid));
    EXPECT_EQ(SidString(sid), c.out);
    LocalFree(sid);
  }
}

TEST(SecuritySids, AllocateCompareAndCopy) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID a = nullptr, b = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &a));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &b));
  // 8 bytes of header and authority plus two 4-byte sub-authorities make 16.
  EXPECT_EQ(GetLengthSid(a), 16u);
  EXPECT_EQ(SidString(a), u"S-1-5-32-544");
  EXPECT_FALSE(EqualSid(a, b));
  // EqualSid returns FALSE both for different SIDs and for an invalid one. The last error tells
  // them apart: success here, ERROR_INVALID_SID further down.
  EXPECT_EQ(GetLastError(), kErr(ERROR_SUCCESS));
  BYTE copy[16];
  EXPECT_FALSE(CopySid(15, copy, a));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof copy, copy, a));
  EXPECT_TRUE(EqualSid(copy, a));
  EXPECT_EQ(*GetSidSubAuthority(copy, 1), 544u);
  EXPECT_EQ(*GetSidSubAuthorityCount(copy), 2);
  copy[0] = 2;  // a revision nobody knows
  EXPECT_FALSE(IsValidSid(copy));
  EXPECT_FALSE(EqualSid(copy, a));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_SID));
  PSID none = nullptr;
  // The function takes eight sub-authority values, so a count of nine is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &none));
  EXPECT_EQ(FreeSid(a), nullptr);
  FreeSid(b);
}

TEST(SecurityAcls, BuildAndReadBack) {
  struct InitCase {
    DWORD length, revision;
    BOOL ok;
  };
  // A length of 8 is a bare header and the smallest allowed, so 4 fails. 62 is not a multiple of
  // four, and 0x10000 does not fit the 16-bit size field of an ACL. Revisions 1 and 5 lie on
  // either side of the accepted range.
  const InitCase inits[] = {
      {64, ACL_REVISION, TRUE}, {64, ACL_REVISION_DS, TRUE},    {64, 1, FALSE},
      {64, 5, FALSE},           {62, ACL_REVISION, FALSE},      {4, ACL_REVISION, FALSE},
      {8, ACL_REVISION, TRUE},  {0x10000, ACL_REVISION, FALSE},
  };
  alignas(8) BYTE buf[128];
  for (const auto& c : inits) {
    // Packs both inputs into one number for the trace: length 64 with revision 2 shows as 642.
    SCOPED_TRACE(c.length * 10 + c.revision);
    EXPECT_EQ(InitializeAcl(reinterpret_cast<PACL>(buf), c.length, c.revision), c.ok);
  }
  Bytes admins = Sid(u"BA"), world = Sid(u"WD");  // 16 and 12 bytes
  auto* acl = reinterpret_cast<PACL>(buf);
  // The sum is the 8-byte header, a 24-byte ACE (8 + 16 for the administrators SID) and a 20-byte
  // ACE (8 + 12 for everyone). Two entries fill the list to the last byte, so a third must be
  // refused.
  ASSERT_TRUE(InitializeAcl(acl, 8 + 24 + 20, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins.data()));
  ASSERT_TRUE(AddAccessDeniedAceEx(acl, ACL_REVISION, CONTAINER_INHERIT_ACE, 2, world.data()));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, world.data()));  // full
  EXPECT_EQ(GetLastError(), kErr(ERROR_ALLOTTED_SPACE_EXCEEDED));
  // The list is already full, yet the error names the flags, so flags are checked before space.
  EXPECT_FALSE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0x80, 1, world.data()));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_FLAGS));
  EXPECT_TRUE(IsValidAcl(acl));
  EXPECT_EQ(acl->AceCount, 2);

  void* ace = nullptr;
  // Indexes start at 0, and the result points into buf rather than at a copy. That is why changing
  // the header size further down damages the ACL itself.
  ASSERT_TRUE(GetAce(acl, 1, &ace));
  auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
  EXPECT_EQ(denied->Header.AceType, ACCESS_DENIED_ACE_TYPE);
  EXPECT_EQ(denied->Header.AceFlags, CONTAINER_INHERIT_ACE);
  EXPECT_EQ(denied->Header.AceSize, 20);
  EXPECT_EQ(denied->Mask, 2u);
  // SidStart is the first four bytes of the SID, and the rest follows it in the ACE, so its
  // address serves as the SID's address.
  EXPECT_TRUE(EqualSid(&denied->SidStart, world.data()));
  EXPECT_FALSE(GetAce(acl, 2, &ace));

  // An ACE that claims more room than the ACL has makes it invalid.
  denied->Header.AceSize = 200;
  EXPECT_FALSE(IsValidAcl(acl));
}

TEST(SecurityDescriptors, SettersGettersAndSelfRelativeForm) {
  Descriptor d(Descriptor::kList, {{true, u"BU", 1}}, u"BA", u"SY");
  EXPECT_TRUE(IsValidSecurityDescriptor(&d.sd));
  DWORD size = 0;
  // A null buffer asks for the size alone, which the call reports through size while failing.
  EXPECT_FALSE(MakeSelfRelativeSD(&d.sd, nullptr, &size));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INSUFFICIENT_BUFFER));
  // The parts are a 20-byte header, the whole 512-byte ACL with its unused room, 16 bytes for the
  // administrators SID and 12 for the SYSTEM SID.
  EXPECT_EQ(size, 20u + 512u + 16u + 12u);
  std::vector<uint64_t> rel((size + 7) / 8);
  // The short attempt gets its own variable, so the full size stays available for the real call.
  DWORD short_size = size - 1;
  EXPECT_FALSE(MakeSelfRelativeSD(&d.sd, rel.data(), &short_size));
  ASSERT_TRUE(MakeSelfRelativeSD(&d.sd, rel.data(), &size));
  EXPECT_TRUE(IsValidSecurityDescriptor(rel.data()));
  EXPECT_EQ(GetSecurityDescriptorLength(rel.data()), size);

  // defaulted starts as TRUE so that the FALSE expected below has to come from the getter.
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(rel.data(), &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  EXPECT_NE(static_cast<void*>(dacl), static_cast<void*>(d.dacl.data()));  // a copy inside
  PSID owner = nullptr, group = nullptr;
  // The returned pointers lead into rel, so they are valid just as long as that buffer.
  ASSERT_TRUE(GetSecurityDescriptorOwner(rel.data(), &owner, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorGroup(rel.data(), &group, &defaulted));
  EXPECT_EQ(SidString(owner), u"S-1-5-32-544");
  EXPECT_EQ(SidString(group), u"S-1-5-18");
  // The setters take absolute descriptors only; a self-relative one cannot be converted again.
  EXPECT_FALSE(SetSecurityDescriptorDacl(rel.data(), FALSE, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_SECURITY_DESCR));
  EXPECT_FALSE(MakeSelfRelativeSD(rel.data(), rel.data(), &size));
  EXPECT_EQ(GetLastError(), kErr(ERROR_BAD_DESCRIPTOR_FORMAT));
  SECURITY_DESCRIPTOR sd;
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), kErr(ERROR_UNKNOWN_REVISION));
}

TEST(SecurityDescriptors, InvalidDescriptorsAreRecognised) {
  struct Case {
    const char* what;
    // Damages one field of a valid descriptor. The lambdas capture nothing, which is what allows
    // them to be stored as plain function pointers.
    void (*spoil)(Descriptor&, std::vector<uint64_t>& rel);
    // Selects which form is validated, since a row spoils either the absolute descriptor or its
    // self-relative copy.
    bool use_rel;
  };
  // The byte indexes follow the binary layouts: byte 0 of a SID is its revision and byte 1 its
  // sub-authority count, where 16 is one above the maximum. In an ACL, byte 0 is the revision and
  // byte 4 the low byte of the ACE count, so 40 entries are claimed where one was added.
  const Case cases[] = {
      {"revision", [](Descriptor& d, std::vector<uint64_t>&) { d.sd.Revision = 0; }, false},
      {"owner SID revision", [](Descriptor& d, std::vector<uint64_t>&) { d.owner[0] = 3; }, false},
      {"owner SID too many sub-authorities",
       [](Descriptor& d, std::vector<uint64_t>&) { d.owner[1] = 16; }, false},
      {"ACL revision", [](Descriptor& d, std::vector<uint64_t>&) { d.dacl[0] = 9; }, false},
      {"ACE count past the ACL", [](Descriptor& d, std::vector<uint64_t>&) { d.dacl[4] = 40; },
       false},
      {"offset past the end",
       [](Descriptor&, std::vector<uint64_t>& rel) {
         // The block is only a few hundred bytes long, so this offset must be rejected by
         // comparing it with a limit and not by following it.
         reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(rel.data())->Owner = 0x7FFFFFF0;
       },
       true},
      {"offset inside the header",
       [](Descriptor&, std::vector<uint64_t>& rel) {
         // The header takes 20 bytes, so an ACL at offset 4 would overlap the descriptor's own
         // offset fields.
         reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(rel.data())->Dacl = 4;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each row, so damage from one does not reach the next.
    Descriptor d(Descriptor::kList, {{true, u"BU", 1}});
    DWORD size = 0;
    MakeSelfRelativeSD(&d.sd, nullptr, &size);
    std::vector<uint64_t> rel((size + 7) / 8);
    ASSERT_TRUE(MakeSelfRelativeSD(&d.sd, rel.data(), &size));
    // The damage comes after the conversion, which needs an intact source to succeed.
    c.spoil(d, rel);
    void* sd = c.use_rel ? static_cast<void*>(rel.data()) : static_cast<void*>(&d.sd);
    EXPECT_FALSE(IsValidSecurityDescriptor(sd));
  }
  EXPECT_FALSE(IsValidSecurityDescriptor(nullptr));
}

class SecurityFileTest : public MachineTest {
 protected:
  // The file has to exist before each test, because security calls on a missing file fail with
  // ERROR_FILE_NOT_FOUND.
  void SetUp() override { TestMachine::WriteFile(machine_.Map(u"C:\\VRAX\\a.ini"), "x"); }
  // The file's descriptor through the two-call protocol.
  std::vector<uint64_t> Get(SECURITY_INFORMATION what, DWORD* size_out = nullptr) {
    DWORD need = 0;
    // The path is written in another letter case than in the calls below, so this also checks that
    // both spellings reach the same file.
    EXPECT_FALSE(GetFileSecurityW(u"c:\\vrax\\A.INI", what, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), kErr(ERROR_INSUFFICIENT_BUFFER));
    std::vector<uint64_t> buf((need + 7) / 8);
    DWORD again = 0;
    // One byte too few must fail and still report the full size.
    EXPECT_FALSE(GetFileSecurityW(u"C:\\VRAX\\a.ini", what, buf.data(), need - 1, &again));
    EXPECT_EQ(again, need);
    EXPECT_TRUE(GetFileSecurityW(u"C:\\VRAX\\a.ini", what, buf.data(), need, &again));
    if (size_out) *size_out = need;
    return buf;
  }
};

TEST_F(SecurityFileTest, DescriptorsRoundTripPerFile) {
  // Before anyone sets one, a file answers the default.
  auto before = Get(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  PSID owner = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(before.data(), &owner, &defaulted));
  // The default owner is the administrators group. Later steps compare against it to see whether
  // the owner was touched.
  EXPECT_EQ(SidString(owner), u"S-1-5-32-544");
  ASSERT_TRUE(GetSecurityDescriptorDacl(before.data(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  EXPECT_EQ(dacl->AceCount, 3);

  // The owner here differs from the default on purpose: it must be ignored while just the DACL is
  // being set, and take effect once the owner flag is passed.
  Descriptor d(Descriptor::kList, {{false, u"WD", 2}, {true, u"BU", 1}}, u"BU", u"SY");
  ASSERT_TRUE(SetFileSecurityW(u"C:\\VRAX\\a.ini", DACL_SECURITY_INFORMATION, &d.sd));
  auto after =
      Get(OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  ASSERT_TRUE(GetSecurityDescriptorDacl(after.data(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, 2);
  void* ace = nullptr;
  // The deny entry was given first and must come back first, since the order of ACEs decides the
  // outcome of an access check.
  ASSERT_TRUE(GetAce(dacl, 0, &ace));
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_DENIED_ACE_TYPE);
  ASSERT_TRUE(GetSecurityDescriptorOwner(after.data(), &owner, &defaulted));
  EXPECT_EQ(SidString(owner), u"S-1-5-32-544");  // only the DACL was set

  // The same descriptor is used again, this time with the flag that selects its owner,
  // S-1-5-32-545.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\VRAX\\a.ini", OWNER_SECURITY_INFORMATION, &d.sd));
  auto only_owner = Get(OWNER_SECURITY_INFORMATION);
  ASSERT_TRUE(GetSecurityDescriptorOwner(only_owner.data(), &owner, &defaulted));
  EXPECT_EQ(SidString(owner), u"S-1-5-32-545");
  ASSERT_TRUE(GetSecurityDescriptorDacl(only_owner.data(), &present, &dacl, &defaulted));
  EXPECT_FALSE(present);  // not asked for

  // A null DACL is stored as such, and a fresh process sees it.
  Descriptor open(Descriptor::kNull);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\VRAX\\a.ini", DACL_SECURITY_INFORMATION, &open.sd));
  // The child reports 0 for success. Its pointer starts non-null, so the null DACL has to be
  // written by the getter, and present must be true to tell it from an absent one.
  EXPECT_EQ(vrax_test::RunInChild([&] {
              auto sd = Get(DACL_SECURITY_INFORMATION);
              BOOL p = FALSE, dd = FALSE;
              PACL a = reinterpret_cast<PACL>(1);
              return GetSecurityDescriptorDacl(sd.data(), &p, &a, &dd) && p && !a ? 0 : 1;
            }),
            0);
}

TEST_F(SecurityFileTest, BadRequestsAreRefused) {
  Descriptor d(Descriptor::kNull);
  // Has a group but no owner, so it fails just when the caller asks to set the owner.
  Descriptor no_owner(Descriptor::kNull, {}, nullptr);
  // Shares d's owner and group pointers and differs from it in the revision alone.
  SECURITY_DESCRIPTOR broken = d.sd;
  broken.Revision = 7;
  struct Case {
    const char* what;
    const char16_t* path;
    SECURITY_INFORMATION info;
    void* sd;
    DWORD error;
  };
  // Each row breaks one part of a request that would otherwise work, so the error code names that
  // part. Setting the audit list fails for want of a privilege, even though the path and
  // descriptor are good.
  const Case cases[] = {
      {"missing file", u"C:\\VRAX\\none.ini", DACL_SECURITY_INFORMATION, &d.sd,
       kErr(ERROR_FILE_NOT_FOUND)},
      {"invalid descriptor", u"C:\\VRAX\\a.ini", DACL_SECURITY_INFORMATION, &broken,
       kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"null descriptor", u"C:\\VRAX\\a.ini", DACL_SECURITY_INFORMATION, nullptr,
       kErr(ERROR_INVALID_SECURITY_DESCR)},
      {"owner asked, none given", u"C:\\VRAX\\a.ini", OWNER_SECURITY_INFORMATION, &no_owner.sd,
       kErr(ERROR_INVALID_OWNER)},
      {"audit list", u"C:\\VRAX\\a.ini", SACL_SECURITY_INFORMATION, &d.sd,
       kErr(ERROR_PRIVILEGE_NOT_HELD)},
      {"path leaving the root", u"C:\\..\\..\\etc\\passwd", DACL_SECURITY_INFORMATION, &d.sd,
       kErr(ERROR_BAD_PATHNAME)},
      {"null path", nullptr, DACL_SECURITY_INFORMATION, &d.sd, kErr(ERROR_INVALID_PARAMETER)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(SetFileSecurityW(c.path, c.info, c.sd));
    EXPECT_EQ(GetLastError(), c.error);
  }
  DWORD need = 0;
  EXPECT_FALSE(
      GetFileSecurityW(u"C:\\VRAX\\none.ini", DACL_SECURITY_INFORMATION, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), kErr(ERROR_FILE_NOT_FOUND));
  // The file exists, so the refusal comes from the missing pointer for the needed size.
  EXPECT_FALSE(
      GetFileSecurityW(u"C:\\VRAX\\a.ini", DACL_SECURITY_INFORMATION, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_PARAMETER));
}

// ---- Per-user data protection ----

// The blob's bytes, freed from LocalFree's buffer; empty with ok false when the call failed.
struct Opened {
  bool ok = false;
  // 0 when ok is true, otherwise the last error as it stood straight after the call.
  DWORD error = 0;
  Bytes data;
};

Bytes Protect(const Bytes& plain, DWORD flags = CRYPTPROTECT_UI_FORBIDDEN,
              const Bytes* entropy = nullptr) {
  // DATA_BLOB has a non-const pointer even for input, hence the casts. When no entropy is given, a
  // null pointer is passed to the API instead of an empty blob.
  DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())};
  DATA_BLOB ent{entropy ? static_cast<DWORD>(entropy->size()) : 0,
                entropy ? const_cast<BYTE*>(entropy->data()) : nullptr};
  DATA_BLOB out{};
  EXPECT_TRUE(CryptProtectData(&in, u"code", entropy ? &ent : nullptr, nullptr, nullptr, flags,
                               &out));
  Bytes b(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return b;
}

Opened Unprotect(const Bytes& blob, const Bytes* entropy = nullptr) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB ent{entropy ? static_cast<DWORD>(entropy->size()) : 0,
                entropy ? const_cast<BYTE*>(entropy->data()) : nullptr};
  DATA_BLOB out{};
  // Starts non-null so that the check below proves the call cleared it. It must come back null on
  // success and on failure alike, although Protect passes a description, so there is nothing to
  // free.
  LPWSTR description = reinterpret_cast<LPWSTR>(1);
  Opened r;
  r.ok = CryptUnprotectData(&in, &description, entropy ? &ent : nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out) != FALSE;
  // Read before any other call can replace the last error.
  r.error = r.ok ? 0 : GetLastError();
  EXPECT_EQ(description, nullptr);
  if (r.ok) {
    r.data.assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
  }
  return r;
}

bool Contains(const Bytes& hay, const Bytes& needle) {
  // An empty needle would be found in any non-empty data, so it is ruled out first and counts as
  // not contained.
  return !needle.empty() &&
         std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST_F(SecurityTest, ProtectedDataOpensOnlyForItsUser) {
  ASSERT_TRUE(VxpSetMachineValue("UserName", "alice"));
  // The closing zero byte is part of the secret and must come back with it.
  const Bytes code = {'1', '2', '3', '4', '5', '6', '7', '8', 0};
  const Bytes blob = Protect(code);
  // The search leaves out the closing zero, so the digits alone are enough to make this fail.
  EXPECT_FALSE(Contains(blob, Bytes(code.begin(), code.end() - 1)));
  EXPECT_NE(Protect(code), blob) << "each blob has its own salt";
  Opened mine = Unprotect(blob);
  ASSERT_TRUE(mine.ok);
  EXPECT_EQ(mine.data, code);

  // Another user of the machine cannot open it, and neither can a caller impersonating one.
  ASSERT_TRUE(VxpSetMachineValue("UserName", "bob"));
  Opened other = Unprotect(blob);
  EXPECT_FALSE(other.ok);
  EXPECT_EQ(other.error, kErr(ERROR_INVALID_DATA));
  // The thread takes on a token while the user is bob. Switching the machine to alice afterwards
  // does not change that token, so the blob stays shut until RevertToSelf, when the process counts
  // as alice again.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(VxpSetMachineValue("UserName", "alice"));
  EXPECT_FALSE(Unprotect(blob).ok) << "the thread acts as bob";
  ASSERT_TRUE(RevertToSelf());
  EXPECT_TRUE(Unprotect(blob).ok);

  // A machine-bound blob opens for any user.
  const Bytes machine = Protect(code, CRYPTPROTECT_LOCAL_MACHINE);
  ASSERT_TRUE(VxpSetMachineValue("UserName", "bob"));
  Opened any = Unprotect(machine);
  ASSERT_TRUE(any.ok);
  EXPECT_EQ(any.data, code);
}

TEST_F(SecurityTest, ProtectedDataRefusesAlteredOrForeignBlobs) {
  ASSERT_TRUE(VxpSetMachineValue("UserName", "alice"));
  const Bytes code = {'A', 'B', 'C', 0};
  const Bytes entropy = {1, 2, 3};
  const Bytes blob = Protect(code, CRYPTPROTECT_UI_FORBIDDEN, &entropy);
  // Shows that the blob opens with the right entropy, so the refusals below come from the changes
  // made to it.
  ASSERT_TRUE(Unprotect(blob, &entropy).ok);
  EXPECT_FALSE(Unprotect(blob).ok) << "without its entropy";

  struct Case {
    const char* what;
    Bytes blob;
  };
  // A blob is 32 bytes longer than its text, here 36. The fixed indexes below depend on this, so
  // the test stops if it does not hold: byte 33 is the second byte of the text, and byte 30 falls
  // in the tag.
  ASSERT_EQ(blob.size(), 32u + code.size());
  Bytes flipped = blob;
  flipped[33] ^= 1;
  Bytes bad_tag = blob;
  bad_tag[30] ^= 0x80;
  // The blob cut to 20 bytes and the 4-byte clear text are both shorter than the 32 added bytes,
  // so length has to be checked before anything is read. All rows give the same error, whatever
  // the damage.
  std::vector<Case> cases = {
      {"empty", {}},
      {"cut short", Bytes(blob.begin(), blob.begin() + 20)},
      {"a byte of the text changed", flipped},
      {"the tag changed", bad_tag},
      {"clear text", code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The correct entropy is passed, which leaves the altered blob as the one possible cause.
    Opened r = Unprotect(c.blob, &entropy);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kErr(ERROR_INVALID_DATA));
  }
  // An empty secret still makes a blob that opens to nothing.
  Opened empty = Unprotect(Protect({}));
  ASSERT_TRUE(empty.ok);
  EXPECT_TRUE(empty.data.empty());
  DATA_BLOB out{};
  // A null input blob is an error, unlike the empty one above, which is a valid secret of length
  // 0.
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), kErr(ERROR_INVALID_PARAMETER));
}

}  // namespace
