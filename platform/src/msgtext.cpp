// The system's texts of error codes (FormatMessageW from the system table). Owns the table of
// texts, which nothing writes. Never expands an insert and never copies a text past the
// caller's buffer: a short buffer gets nothing and ERROR_INSUFFICIENT_BUFFER.
#include <cstring>

#include "platform/src/internal.h"
#include "vxp/memory.h"
#include "vxp/text.h"

using namespace vxp;

namespace {

// Turns a system error code into its text for a caller of FormatMessageW. The request is checked
// first, then Lookup searches a constant table, and the text found is copied with its terminator
// either into the caller's buffer or into a block allocated for the caller. The table is read-only
// and no other state is kept here, so calls need no lock or order. Failures return 0 after setting
// a last error that tells a bad request, an unknown code, a short buffer and a failed allocation
// apart.
struct MessageRow {
  DWORD code;
  // A literal that ends in \r\n; both characters count towards the length callers get back.
  const char16_t* text;
};

// The codes the driver and its callers meet, with the system's wording.
const MessageRow kMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists.\r\n"},
    {ERROR_INVALID_PRINTER_COMMAND, u"The printer command is invalid.\r\n"},
    {ERROR_INVALID_FORM_NAME, u"The specified form name is invalid.\r\n"},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.\r\n"},
    {ERROR_NOT_READY, u"The device is not ready.\r\n"},
};

// Linear scan by exact code. The result points into static storage and must not be freed; null
// means no row, which differs from ERROR_SUCCESS, since that code has a row of its own.
const char16_t* Lookup(DWORD code) {
  for (const MessageRow& row : kMessages)
    if (row.code == code) return row.text;
  return nullptr;
}

}  // namespace

VXP_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                             LPWSTR buffer, DWORD size, va_list* arguments) {
  (void)source;
  (void)language_id;  // one language on this machine
  (void)arguments;    // no system text here has inserts
  return Guarded<DWORD>(0, [&]() -> DWORD {
    // The null test on buffer has to come before the allocate branch, which writes through it.
    // Adding a string or module source to the system flag is refused too, not ignored.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // A caller that frees what it got must never see a stale pointer.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) *reinterpret_cast<LPWSTR*>(buffer) = nullptr;
    const char16_t* text = Lookup(message_id);
    if (!text) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    // Counts characters without the terminator, hence the n + 1 in the copies below.
    size_t n = VxpWcsLen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
      auto* out = reinterpret_cast<LPWSTR*>(buffer);
      // In allocate mode size is a minimum, not a limit: "Access is denied.\r\n" has n = 19, so
      // size 0 allocates 20 characters and size 64 allocates 64.
      size_t chars = n + 1 > size ? n + 1 : size;
      auto* block = static_cast<LPWSTR>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
      if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      // The byte count relies on WCHAR being as wide as char16_t. The caller now owns the block
      // and releases it with LocalFree.
      std::memcpy(block, text, (n + 1) * sizeof(WCHAR));
      *out = block;
      return static_cast<DWORD>(n);
    }
    // Equality fails as well, because the terminator needs a place: with n = 19, size 19 is
    // refused and 20 fits.
    if (size <= n) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, text, (n + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(n);
  });
}
