// The job-information plug-in loaded for one call by a caller that has a printer but no
// context (the renderer's job strings, the interface's single-value fetch).
#pragma once

#include "common/base/jc_interface.h"
#include "vxp/spool.h"

struct PlgJcModule {
  PRINTER_INFO_2W* info = nullptr;  // the printer's record (its name opens the plug-in's link)
  HMODULE module = nullptr;
  PFN_JCGetInterface get = nullptr;
  PFN_JCDisposeInterface dispose = nullptr;
};

// Loads the plug-in of printer's driver directory and resolves its two entries: 1 with every
// field set, else 0 (a missing printer record, file or entry is a normal answer). What was
// taken stays in *m either way, for PlgJcReleaseModule.
int PlgJcLoadModule(HANDLE printer, PlgJcModule* m);

// Frees the library and the printer record; the caller disposes its tables first.
void PlgJcReleaseModule(PlgJcModule* m);
