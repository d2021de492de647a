// Text: code pages (through glibc iconv), DBCS lead bytes, charset info, UTF-16 string helpers
// and a bounded formatter over char16_t.
#pragma once

#include "vxp/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

VXP_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes,
                                LPWSTR dst, int dst_chars);
VXP_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_chars,
                                LPSTR dst, int dst_bytes, LPCSTR default_char,
                                LPBOOL used_default_char);
// The machine's ANSI and OEM code pages (machine.ini).
VXP_API UINT GetACP();
VXP_API UINT GetOEMCP();
VXP_API BOOL IsDBCSLeadByte(BYTE test_char);
VXP_API BOOL IsDBCSLeadByteEx(UINT code_page, BYTE test_char);
