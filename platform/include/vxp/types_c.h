/* The platform's types as a C program sees them: the few that the module calls (vxp/module.h)
 * need, so that an application written in C loads a driver library without declaring them
 * itself. The same widths and the same C linkage as the C++ definitions in vxp/types.h; a C++
 * build never includes this file. */
#ifndef VXP_TYPES_C_H
#define VXP_TYPES_C_H

#ifdef __cplusplus
#error "vxp/types_c.h is for C; C++ includes vxp/types.h"
#endif

#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#define VXP_API extern

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef char CHAR;
typedef char16_t WCHAR;
typedef uintptr_t ULONG_PTR;
typedef void* LPVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HRSRC;
typedef struct VxpModuleTag* HMODULE;
typedef HMODULE HINSTANCE;
/* A generic function pointer; void(void) so that casting it to the real type is warning-free. */
typedef void (*FARPROC)(void);

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))

#endif /* VXP_TYPES_C_H */
