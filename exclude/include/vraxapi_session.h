/* The settings session of VRAXEXC.DLL. An application opens a session on a printer by name,
 * hands in a base configuration of lines "@PJL SET name = value \r\n", then changes one
 * variable at a time; after each step the session reports, as lines of the same form, every
 * variable of the base whose value the printer's rules changed as a consequence. It also lists
 * the values a variable may take, the printer's installed options, printer-held values, the
 * stamps' watermark command lines, the driver device mode in the ANSI layout and the path of
 * the driver's settings ini file.
 *
 * Texts are ANSI (system code page). Every call that returns text takes the caller's buffer
 * size, the buffer and an optional pointer that receives the needed size; sizes count the
 * terminating NUL bytes. Results: 0 done (or nothing to report); 1 the buffer is too small (the
 * needed size is stored) or, from ExcSetCommandBase and ExcUpdateCommand, a change list is
 * ready; -1 error (also for a null session); -2 only from ExcSetCommandBase: no line, or one of
 * APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY is not set. Calls on one session must not overlap. */
#ifndef VRAXAPI_SESSION_H
#define VRAXAPI_SESSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExcSession VRAXEXC_SESSION;

/* The bytes of the ANSI device mode ExcGetDriverDevmode fills. */
#define VRAXEXC_DEVMODE_A_SIZE 1172

VRAXEXC_SESSION* ExcGetExclusive(const char* printerName);
void ExcFreeExclusive(VRAXEXC_SESSION* session);
int32_t ExcSetCommandBase(VRAXEXC_SESSION* session, const char* text, int32_t* size);
int32_t ExcUpdateCommand(VRAXEXC_SESSION* session, const char* line, int32_t* size);
int32_t ExcGetCommandBase(VRAXEXC_SESSION* session, int32_t bufferSize, char* buffer,
                          int32_t* size);
int32_t ExcGetCommandChange(VRAXEXC_SESSION* session, int32_t bufferSize, char* buffer,
                            int32_t* size);
int32_t ExcGetCommandValue(VRAXEXC_SESSION* session, const char* name, int32_t selectableOnly,
                           int32_t bufferSize, char* buffer, int32_t* size);
int32_t ExcGetPrinterOption(VRAXEXC_SESSION* session, const char* name, int32_t bufferSize,
                            char* buffer, int32_t* size);
int32_t ExcGetPrinterValue(VRAXEXC_SESSION* session, const char* name, int32_t bufferSize,
                           char* buffer, int32_t* size);
int32_t ExcGetWaterMarkList(VRAXEXC_SESSION* session, int32_t kind, int32_t bufferSize,
                            char* buffer, int32_t* size);
int32_t ExcGetDriverDevmode(const char* printerName, int32_t type, int32_t bufferSize,
                            void* devmode, int32_t* size);
int32_t ExcGetIniFileName(const char* printerName, int32_t bufferSize, char* buffer,
                          int32_t* size);

typedef VRAXEXC_SESSION* (*VRAXEXC_PFN_GetExclusive)(const char* printerName);
typedef void (*VRAXEXC_PFN_FreeExclusive)(VRAXEXC_SESSION* session);
typedef int32_t (*VRAXEXC_PFN_SetCommandBase)(VRAXEXC_SESSION* session, const char* text,
                                              int32_t* size);
typedef int32_t (*VRAXEXC_PFN_UpdateCommand)(VRAXEXC_SESSION* session, const char* line,
                                             int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetCommandBase)(VRAXEXC_SESSION* session, int32_t bufferSize,
                                              char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetCommandChange)(VRAXEXC_SESSION* session, int32_t bufferSize,
                                                char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetCommandValue)(VRAXEXC_SESSION* session, const char* name,
                                               int32_t selectableOnly, int32_t bufferSize,
                                               char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetPrinterOption)(VRAXEXC_SESSION* session, const char* name,
                                                int32_t bufferSize, char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetPrinterValue)(VRAXEXC_SESSION* session, const char* name,
                                               int32_t bufferSize, char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetWaterMarkList)(VRAXEXC_SESSION* session, int32_t kind,
                                                int32_t bufferSize, char* buffer, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetDriverDevmode)(const char* printerName, int32_t type,
                                                int32_t bufferSize, void* devmode, int32_t* size);
typedef int32_t (*VRAXEXC_PFN_GetIniFileName)(const char* printerName, int32_t bufferSize,
                                              char* buffer, int32_t* size);

#ifdef __cplusplus
}
#endif

#endif /* VRAXAPI_SESSION_H */
