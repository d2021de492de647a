// Settings-file passes read and write the section the context's printer-name buffer names; a
// caller that wants another section (a stamp, a custom size, a language section) swaps its name
// in for one pass. This guard does the swap and always brings the buffer back.
#pragma once

#include "common/base/context.h"
#include "vxp/types.h"

// Puts a section name into the printer-name buffer for its lifetime. Nests: each guard keeps
// its own copy of what the buffer held, never a shared slot of the work block. ok() is false
// (and nothing was swapped) without a context, for an empty name or one that does not fit.
class StgSectionScope {
 public:
  StgSectionScope(DriverContext* ctx, const WCHAR* section);
  ~StgSectionScope();
  StgSectionScope(const StgSectionScope&) = delete;
  StgSectionScope& operator=(const StgSectionScope&) = delete;
  bool ok() const { return ok_; }

 private:
  DriverContext* ctx_;
  WCHAR kept_[kWorkPathChars];
  bool ok_;
};
