// What the two halves of the file dialogs share: the entry points and the answer written into
// the caller's record (cdlg_file.cpp), the dialog itself with its lists (cdlg_dialog.cpp).
#pragma once

#ifndef VXP_BUILDING
#error "platform/src headers are private to the platform library"
#endif

#include <string>
#include <vector>

#include "vxp/commdlg.h"
#include "vxp/user.h"

namespace vxp {

struct CdlgFilter {
  std::u16string description;
  std::u16string pattern;  // one or more patterns separated by ';'
  DWORD index;             // the caller's nFilterIndex for it: 0 the custom filter, else 1..n
};

// One running dialog. Everything read from the caller's record is read once, bounded, in
// CdlgPrepare; the record is written only through CdlgWriteAnswer.
struct CdlgState {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  DWORD flags = 0;
  HWND dlg = nullptr;
  bool standardTemplate = true;
  std::u16string title;        // the caller's lpstrTitle, empty when none
  std::u16string folder;       // the current folder, canonical ("C:\", "C:\data")
  std::u16string pattern;      // the patterns the file list shows
  std::u16string initialText;  // the name edit's first text
  std::vector<CdlgFilter> filters;
  int filter = -1;  // position in filters of the chosen type, -1 without filters
  std::vector<int> fileSelection;  // lst1's selection as last reported to the hook
  UINT msgFileOk = 0, msgSelChange = 0, msgHelp = 0;
  DWORD error = 0;  // set when the dialog ends on a failure
};

// The dialog procedure; init_param of the dialog is the CdlgState.
INT_PTR CdlgDialogProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
// The standard old-style template for these flags, built in memory (DWORD aligned).
std::vector<DWORD> CdlgStandardTemplate(DWORD flags, bool save);

// The caller's hook, when it has one: its answer, else 0.
UINT_PTR CdlgCallHook(CdlgState& s, UINT message, WPARAM wparam, LPARAM lparam);

// Writes the chosen names into the caller's record: single is the full path of one file;
// otherwise folder and names make "folder n1 n2". false with s.error FNERR_BUFFERTOOSMALL
// when lpstrFile cannot hold the answer (the size needed is then in its first WCHARs).
bool CdlgWriteAnswer(CdlgState& s, const std::u16string& folder,
                     const std::vector<std::u16string>& names, bool read_only,
                     const std::u16string& typed_extension);

// Paths: folder joined with name; the name part of a path; whether a name has wildcards.
std::u16string CdlgJoin(const std::u16string& folder, const std::u16string& name);
size_t CdlgNameOffset(const std::u16string& path);
bool CdlgHasWildcard(const std::u16string& name);
// A name typed by the user completed against the folder (relative, drive-relative "\x",
// absolute) and made canonical by the platform's path layer; false for a name it refuses
// (bad characters, ".." above the drive, too long).
bool CdlgComplete(const std::u16string& folder, const std::u16string& name, std::u16string& full);
// The path with each existing component spelled as the disk has it.
std::u16string CdlgDiskCase(const std::u16string& full);
bool CdlgIsFolder(const std::u16string& full);

}  // namespace vxp
