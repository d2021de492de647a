// Security: SIDs, ACLs, security descriptors (absolute and self-relative), access tokens, the
// access check, and the descriptors recorded per file. Token SIDs come from machine.ini
// (UserName, Administrator); nothing here ever grants more than machine.ini says.
#pragma once

#include "vxp/rights.h"
#include "vxp/types.h"

// ---- Access rights shared by every kind of object ----
// Guarded: file, registry and spooler headers name some of the same rights.

// ---- SIDs ----
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];  // big-endian 48-bit authority
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
VXP_CHECK_SIZE(SID_IDENTIFIER_AUTHORITY, 6);

// Variable length: SubAuthorityCount DWORDs follow the 8-byte header.
struct SID {
  BYTE Revision;                                 // 0: SID_REVISION
  BYTE SubAuthorityCount;                        // 1: at most SID_MAX_SUB_AUTHORITIES
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;  // 2
  DWORD SubAuthority[1];                         // 8
};
using PSID = void*;
VXP_CHECK_SIZE(SID, 12);
VXP_CHECK_OFFSET(SID, IdentifierAuthority, 2);
VXP_CHECK_OFFSET(SID, SubAuthority, 8);

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE (8 + SID_MAX_SUB_AUTHORITIES * 4)

#define SECURITY_NULL_SID_AUTHORITY \
  {                                 \
    { 0, 0, 0, 0, 0, 0 }            \
  }
#define SECURITY_WORLD_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 1 }             \
  }
#define SECURITY_LOCAL_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 2 }             \
  }
#define SECURITY_CREATOR_SID_AUTHORITY \
  {                                    \
    { 0, 0, 0, 0, 0, 3 }               \
  }
#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }

#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_INTERACTIVE_RID 0x00000004u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012u
#define SECURITY_NT_NON_UNIQUE 0x00000015u
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_USER_RID_ADMIN 0x000001F4u
#define DOMAIN_USER_RID_GUEST 0x000001F5u
#define DOMAIN_GROUP_RID_USERS 0x00000201u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u
#define DOMAIN_ALIAS_RID_GUESTS 0x00000222u
#define DOMAIN_ALIAS_RID_POWER_USERS 0x00000223u

// ---- ACLs and ACEs ----
struct ACL {
  BYTE AclRevision;  // 0: ACL_REVISION or ACL_REVISION_DS
  BYTE Sbz1;         // 1
  WORD AclSize;      // 2: whole buffer, ACEs included, DWORD-aligned
  WORD AceCount;     // 4
  WORD Sbz2;         // 6
};
using PACL = ACL*;
VXP_CHECK_SIZE(ACL, 8);
VXP_CHECK_OFFSET(ACL, AclSize, 2);
VXP_CHECK_OFFSET(ACL, AceCount, 4);

#define ACL_REVISION 2
#define ACL_REVISION_DS 4
#define MIN_ACL_REVISION 2
#define MAX_ACL_REVISION 4

struct ACE_HEADER {
  BYTE AceType;   // 0
  BYTE AceFlags;  // 1
  WORD AceSize;   // 2: the whole ACE, SID included
};
using PACE_HEADER = ACE_HEADER*;
VXP_CHECK_SIZE(ACE_HEADER, 4);

// The SID starts at SidStart and runs past the end of the record.
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;  // 0
  ACCESS_MASK Mask;   // 4
  DWORD SidStart;     // 8
};
using PACCESS_ALLOWED_ACE = ACCESS_ALLOWED_ACE*;
VXP_CHECK_SIZE(ACCESS_ALLOWED_ACE, 12);
VXP_CHECK_OFFSET(ACCESS_ALLOWED_ACE, Mask, 4);
VXP_CHECK_OFFSET(ACCESS_ALLOWED_ACE, SidStart, 8);

struct ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
using PACCESS_DENIED_ACE = ACCESS_DENIED_ACE*;
VXP_CHECK_SIZE(ACCESS_DENIED_ACE, 12);
VXP_CHECK_OFFSET(ACCESS_DENIED_ACE, SidStart, 8);

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define SYSTEM_AUDIT_ACE_TYPE 0x2
#define SYSTEM_ALARM_ACE_TYPE 0x3

#define OBJECT_INHERIT_ACE 0x01
#define CONTAINER_INHERIT_ACE 0x02
#define NO_PROPAGATE_INHERIT_ACE 0x04
#define INHERIT_ONLY_ACE 0x08
#define INHERITED_ACE 0x10
#define VALID_INHERIT_FLAGS 0x1F

// ---- Security descriptors ----
using SECURITY_DESCRIPTOR_CONTROL = WORD;
using PSECURITY_DESCRIPTOR_CONTROL = WORD*;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_INFORMATION = DWORD*;
using PSECURITY_DESCRIPTOR = void*;

// Absolute form: the parts live wherever the pointers say.
struct SECURITY_DESCRIPTOR {
  BYTE Revision;                        //  0: SECURITY_DESCRIPTOR_REVISION
  BYTE Sbz1;                            //  1
  SECURITY_DESCRIPTOR_CONTROL Control;  //  2: SE_* bits
  PSID Owner;                           //  8
  PSID Group;                           // 16
  PACL Sacl;                            // 24
  PACL Dacl;                            // 32
};
using PISECURITY_DESCRIPTOR = SECURITY_DESCRIPTOR*;
VXP_CHECK_SIZE(SECURITY_DESCRIPTOR, 40);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR, Control, 2);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR, Owner, 8);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR, Group, 16);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR, Sacl, 24);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR, Dacl, 32);

// Self-relative form (SE_SELF_RELATIVE set): offsets from the start, 0 for an absent part.
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;                        //  0
  BYTE Sbz1;                            //  1
  SECURITY_DESCRIPTOR_CONTROL Control;  //  2
  DWORD Owner;                          //  4
  DWORD Group;                          //  8
  DWORD Sacl;                           // 12
  DWORD Dacl;                           // 16
};
VXP_CHECK_SIZE(SECURITY_DESCRIPTOR_RELATIVE, 20);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR_RELATIVE, Owner, 4);
VXP_CHECK_OFFSET(SECURITY_DESCRIPTOR_RELATIVE, Dacl, 16);

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH 40

#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_DACL_AUTO_INHERIT_REQ 0x0100
#define SE_SACL_AUTO_INHERIT_REQ 0x0200
#define SE_DACL_AUTO_INHERITED 0x0400
#define SE_SACL_AUTO_INHERITED 0x0800
#define SE_DACL_PROTECTED 0x1000
#define SE_SACL_PROTECTED 0x2000
#define SE_SELF_RELATIVE 0x8000

#define OWNER_SECURITY_INFORMATION 0x00000001u
#define GROUP_SECURITY_INFORMATION 0x00000002u
#define DACL_SECURITY_INFORMATION 0x00000004u
#define SACL_SECURITY_INFORMATION 0x00000008u

struct GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
};
using PGENERIC_MAPPING = GENERIC_MAPPING*;
VXP_CHECK_SIZE(GENERIC_MAPPING, 16);

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
using PLUID = LUID*;
VXP_CHECK_SIZE(LUID, 8);

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
VXP_CHECK_SIZE(LUID_AND_ATTRIBUTES, 12);

struct PRIVILEGE_SET {
  DWORD PrivilegeCount;              // 0
  DWORD Control;                     // 4
  LUID_AND_ATTRIBUTES Privilege[1];  // 8
};
using PPRIVILEGE_SET = PRIVILEGE_SET*;
VXP_CHECK_SIZE(PRIVILEGE_SET, 20);
VXP_CHECK_OFFSET(PRIVILEGE_SET, Privilege, 8);

// ---- Tokens ----
#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
#define TOKEN_QUERY 0x0008u
#define TOKEN_QUERY_SOURCE 0x0010u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ADJUST_GROUPS 0x0040u
#define TOKEN_ADJUST_DEFAULT 0x0080u
#define TOKEN_ADJUST_SESSIONID 0x0100u
#define TOKEN_ALL_ACCESS 0x000F01FFu
#define TOKEN_READ 0x00020008u
#define TOKEN_WRITE 0x000200E0u
#define TOKEN_EXECUTE 0x00020000u

enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };
enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};
enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups = 2,
  TokenPrivileges = 3,
  TokenOwner = 4,
  TokenPrimaryGroup = 5,
  TokenDefaultDacl = 6,
  TokenSource = 7,
  TokenType = 8,
  TokenImpersonationLevel = 9,
  TokenStatistics = 10,
  TokenElevationType = 18,
  TokenElevation = 20,
};

struct SID_AND_ATTRIBUTES {
  PSID Sid;          // 0
  DWORD Attributes;  // 8: SE_GROUP_* for groups, 0 for the user
};
using PSID_AND_ATTRIBUTES = SID_AND_ATTRIBUTES*;
VXP_CHECK_SIZE(SID_AND_ATTRIBUTES, 16);

struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
using PTOKEN_USER = TOKEN_USER*;
VXP_CHECK_SIZE(TOKEN_USER, 16);

struct TOKEN_GROUPS {
  DWORD GroupCount;              // 0
  SID_AND_ATTRIBUTES Groups[1];  // 8
};
using PTOKEN_GROUPS = TOKEN_GROUPS*;
VXP_CHECK_SIZE(TOKEN_GROUPS, 24);
VXP_CHECK_OFFSET(TOKEN_GROUPS, Groups, 8);

struct TOKEN_OWNER {
  PSID Owner;
};
VXP_CHECK_SIZE(TOKEN_OWNER, 8);
struct TOKEN_PRIMARY_GROUP {
  PSID PrimaryGroup;
};
VXP_CHECK_SIZE(TOKEN_PRIMARY_GROUP, 8);
struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};
VXP_CHECK_SIZE(TOKEN_ELEVATION, 4);

#define SE_GROUP_MANDATORY 0x00000001u
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002u
#define SE_GROUP_ENABLED 0x00000004u
#define SE_GROUP_OWNER 0x00000008u
#define SE_GROUP_USE_FOR_DENY_ONLY 0x00000010u
#define SE_GROUP_LOGON_ID 0xC0000000u

// ---- SIDs ----
VXP_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_count,
                                      DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                      DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
// Frees a SID from AllocateAndInitializeSid; returns null.
VXP_API PVOID FreeSid(PSID sid);
VXP_API BOOL InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_count);
VXP_API DWORD GetLengthSid(PSID sid);
VXP_API BOOL IsValidSid(PSID sid);
VXP_API BOOL EqualSid(PSID sid1, PSID sid2);
VXP_API BOOL CopySid(DWORD dest_length, PSID dest, PSID source);
VXP_API PDWORD GetSidSubAuthority(PSID sid, DWORD index);
VXP_API BYTE* GetSidSubAuthorityCount(PSID sid);
// "S-1-5-32-544" and the two-letter aliases (BA, BU, WD, SY, AU, IU...); the result is freed
// with LocalFree.
VXP_API BOOL ConvertStringSidToSidW(LPCWSTR string_sid, PSID* sid);
VXP_API BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* string_sid);

// ---- ACLs ----
VXP_API BOOL InitializeAcl(PACL acl, DWORD acl_length, DWORD acl_revision);
VXP_API BOOL IsValidAcl(PACL acl);
VXP_API BOOL AddAccessAllowedAce(PACL acl, DWORD ace_revision, DWORD access_mask, PSID sid);
VXP_API BOOL AddAccessAllowedAceEx(PACL acl, DWORD ace_revision, DWORD ace_flags, DWORD access_mask,
                                   PSID sid);
VXP_API BOOL AddAccessDeniedAce(PACL acl, DWORD ace_revision, DWORD access_mask, PSID sid);
VXP_API BOOL AddAccessDeniedAceEx(PACL acl, DWORD ace_revision, DWORD ace_flags, DWORD access_mask,
                                  PSID sid);
VXP_API BOOL GetAce(PACL acl, DWORD ace_index, LPVOID* ace);

// ---- Security descriptors ----
VXP_API BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
VXP_API BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
VXP_API DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd);
VXP_API BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd,
                                          PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision);
VXP_API BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL dacl_present, PACL dacl,
                                       BOOL dacl_defaulted);
VXP_API BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL dacl_present, PACL* dacl,
                                       LPBOOL dacl_defaulted);
VXP_API BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL owner_defaulted);
VXP_API BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner,
                                        LPBOOL owner_defaulted);
VXP_API BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL group_defaulted);
VXP_API BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID* group,
                                        LPBOOL group_defaulted);
VXP_API BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute_sd,
                                PSECURITY_DESCRIPTOR self_relative_sd, LPDWORD buffer_length);

// ---- Per-file descriptors ----
// Recorded per canonical path; a file without a record answers a default descriptor (owner
// Administrators, group SYSTEM, DACL: Administrators and SYSTEM full, Users read and execute).
VXP_API BOOL SetFileSecurityW(LPCWSTR file_name, SECURITY_INFORMATION security_information,
                              PSECURITY_DESCRIPTOR sd);
VXP_API BOOL GetFileSecurityW(LPCWSTR file_name, SECURITY_INFORMATION requested_information,
                              PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD length_needed);

// ---- Tokens and impersonation ----
VXP_API BOOL OpenProcessToken(HANDLE process, DWORD desired_access, PHANDLE token);
VXP_API BOOL OpenThreadToken(HANDLE thread, DWORD desired_access, BOOL open_as_self, PHANDLE token);
VXP_API BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
VXP_API BOOL RevertToSelf();
VXP_API BOOL DuplicateToken(HANDLE existing_token, SECURITY_IMPERSONATION_LEVEL level,
                            PHANDLE new_token);
VXP_API BOOL DuplicateTokenEx(HANDLE existing_token, DWORD desired_access,
                              LPSECURITY_ATTRIBUTES attributes, SECURITY_IMPERSONATION_LEVEL level,
                              TOKEN_TYPE type, PHANDLE new_token);
VXP_API BOOL ImpersonateLoggedOnUser(HANDLE token);
VXP_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS info_class, LPVOID info,
                                 DWORD info_length, PDWORD return_length);
// Null token: the thread's impersonation token, else a copy of the process token.
VXP_API BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL is_member);

// ---- Access check ----
VXP_API void MapGenericMask(PDWORD access_mask, PGENERIC_MAPPING mapping);
VXP_API BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE client_token, DWORD desired_access,
                         PGENERIC_MAPPING mapping, PPRIVILEGE_SET privilege_set,
                         LPDWORD privilege_set_length, LPDWORD granted_access,
                         LPBOOL access_status);

// ---- Per-user data protection ----
// A protected blob opens only for the user who made it (the thread's impersonation token, else
// the process's user) and with the same optional entropy; with CRYPTPROTECT_LOCAL_MACHINE any
// user of the machine opens it. The key is derived from that identity: the stand-in models who
// can open a blob, not the strength of a key store. Outputs are freed with LocalFree.
struct DATA_BLOB {
  DWORD cbData;  // 0
  BYTE* pbData;  // 8
};
using PDATA_BLOB = DATA_BLOB*;
VXP_CHECK_SIZE(DATA_BLOB, 16);
VXP_CHECK_OFFSET(DATA_BLOB, pbData, 8);

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u

// description, reserved and prompt are accepted and not used (no prompt is ever shown).
VXP_API BOOL CryptProtectData(DATA_BLOB* data_in, LPCWSTR description, DATA_BLOB* entropy,
                              PVOID reserved, PVOID prompt, DWORD flags, DATA_BLOB* data_out);
// A blob of another user, another entropy, altered or cut short: FALSE, ERROR_INVALID_DATA.
// *description, when asked for, is set to null.
VXP_API BOOL CryptUnprotectData(DATA_BLOB* data_in, LPWSTR* description, DATA_BLOB* entropy,
                                PVOID reserved, PVOID prompt, DWORD flags, DATA_BLOB* data_out);
