// Path builders of the driver's files. For now only the UI resource module's path, built from
// the driver directory the context already holds. Never writes past a path buffer: a path that
// does not fit is left empty, which callers take as "no file".
#include "store/env_paths.h"

#include "store/env_context.h"

namespace {

// The UI resource module the driver is installed with (English); the language code sits in
// the two characters before the extension.
constexpr char16_t kResourceFileName[] = u"QX19R1us.DLL";

// Joins folder, a backslash when the folder lacks one, and file into out (capacity in
// characters); out is left empty when the result does not fit.
void JoinPath(WCHAR* out, size_t capacity, const WCHAR* folder, const WCHAR* file) {
  out[0] = 0;
  size_t folder_len = 0;
  while (folder_len < capacity && folder[folder_len]) ++folder_len;
  size_t file_len = 0;
  while (file[file_len]) ++file_len;
  if (folder_len == 0 || folder_len >= capacity) return;
  bool slash = folder[folder_len - 1] != u'\\';
  if (folder_len + (slash ? 1 : 0) + file_len + 1 > capacity) return;
  size_t n = 0;
  for (size_t i = 0; i < folder_len; ++i) out[n++] = folder[i];
  if (slash) out[n++] = u'\\';
  for (size_t i = 0; i < file_len; ++i) out[n++] = file[i];
  out[n] = 0;
}

}  // namespace

// Until the model image names the module (with the language code patched in), the sample
// printer's English module is used. The path lives per thread, so it stays valid until the
// next call on the same thread.
const WCHAR* EnvGetResourceDllPath(DriverContext* ctx) {
  thread_local WCHAR path[kWorkPathChars];
  path[0] = 0;
  if (!ctx) return nullptr;
  if (!ctx->work) return path;
  JoinPath(path, kWorkPathChars - 1, ctx->work->driverDirectory, kResourceFileName);
  return path;
}
