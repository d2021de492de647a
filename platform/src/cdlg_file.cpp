// The common file dialogs in their old style: the entry points, the checks of the caller's
// record before anything is shown, and the answer written back into it. Every read of the
// caller's strings and every write into its buffers is bounded by the sizes it gave.
#include <algorithm>
#include <cstring>

#include "platform/src/cdlg_internal.h"
#include "platform/src/internal.h"
#include "vxp/file.h"
#include "vxp/module.h"

namespace vxp {
namespace {

thread_local DWORD t_cdlg_error = 0;

// Longest double-terminated list (lpstrFilter) read from a caller without a size.
constexpr size_t kMaxFilterChars = 32768;

// A terminated string within max characters of p; false when there is no terminator there.
bool BoundedString(const WCHAR* p, size_t max, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < max; ++i) {
    if (p[i] == 0) {
      out.assign(p, i);
      return true;
    }
  }
  return false;
}

// Pairs of description and pattern up to an empty description (or the end of max).
void ReadFilterPairs(const WCHAR* p, size_t max, std::vector<CdlgFilter>& out) {
  size_t at = 0;
  DWORD index = 1;
  for (;;) {
    std::u16string desc, pat;
    if (at >= max || !BoundedString(p + at, max - at, desc) || desc.empty()) return;
    at += desc.size() + 1;
    if (at >= max || !BoundedString(p + at, max - at, pat)) return;
    at += pat.size() + 1;
    out.push_back({desc, pat, index++});
  }
}

// The check and preparation of the caller's record; 0 or the CommDlgExtendedError code.
DWORD Prepare(OPENFILENAMEW* ofn, bool save, CdlgState& s) {
  if (!ofn) return CDERR_INITIALIZATION;
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) &&
      ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)
    return CDERR_STRUCTSIZE;
  s.ofn = ofn;
  s.save = save;
  s.flags = ofn->Flags;
  if ((s.flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return CDERR_NOHOOK;
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return CDERR_INITIALIZATION;
  std::u16string initial;
  if (!BoundedString(ofn->lpstrFile, ofn->nMaxFile, initial)) return FNERR_INVALIDFILENAME;
  if (ofn->lpstrTitle) {
    std::u16string_view t;
    if (NameView(ofn->lpstrTitle, t)) s.title.assign(t);
  }

  // File types: the custom filter first (when it has a pattern), then the caller's pairs.
  if (ofn->lpstrCustomFilter && ofn->nMaxCustFilter > 0) {
    const WCHAR* c = ofn->lpstrCustomFilter;
    size_t max = ofn->nMaxCustFilter;
    std::u16string desc, pat;
    if (BoundedString(c, max, desc) && desc.size() + 1 < max &&
        BoundedString(c + desc.size() + 1, max - desc.size() - 1, pat) && !pat.empty())
      s.filters.push_back({desc.empty() ? pat : desc, pat, 0});
  }
  if (ofn->lpstrFilter) ReadFilterPairs(ofn->lpstrFilter, kMaxFilterChars, s.filters);
  s.filter = s.filters.empty() ? -1 : 0;
  for (size_t i = 0; i < s.filters.size(); ++i)
    if (s.filters[i].index == ofn->nFilterIndex) {
      s.filter = static_cast<int>(i);
      break;
    }
  s.pattern = s.filter >= 0 ? s.filters[static_cast<size_t>(s.filter)].pattern : u"*.*";

  // The first folder: lpstrInitialDir, else the folder of lpstrFile, else the current one.
  std::u16string cwd = CurrentDirectory();
  std::u16string folder;
  if (ofn->lpstrInitialDir) {
    std::u16string_view dir;
    std::u16string full;
    if (NameView(ofn->lpstrInitialDir, dir) && !dir.empty() &&
        CdlgComplete(cwd, std::u16string(dir), full) && CdlgIsFolder(full))
      folder = full;
  }
  std::u16string text = initial;
  size_t name_at = CdlgNameOffset(initial);
  if (!initial.empty()) {
    // The name must be a path the machine accepts; a pattern may carry a folder part.
    std::u16string head = initial.substr(0, name_at), tail = initial.substr(name_at);
    std::u16string full;
    if (CdlgHasWildcard(tail)) {
      if (CdlgHasWildcard(head)) return FNERR_INVALIDFILENAME;
      if (!head.empty() && !CdlgComplete(folder.empty() ? cwd : folder, head, full))
        return FNERR_INVALIDFILENAME;
    } else if (!CdlgComplete(folder.empty() ? cwd : folder, initial, full)) {
      return FNERR_INVALIDFILENAME;
    }
    if (!head.empty()) {
      std::u16string dir;
      if (folder.empty() && CdlgComplete(cwd, head, dir) && CdlgIsFolder(dir)) folder = dir;
      std::u16string here;
      if (CdlgComplete(cwd, head, here) && WEqualNoCase(here, folder)) text = tail;
    }
    if (CdlgHasWildcard(tail)) s.pattern = tail;
  }
  if (folder.empty()) folder = cwd;
  if (!CdlgIsFolder(folder)) folder = u"C:\\";
  s.folder = CdlgDiskCase(folder);
  s.initialText = text;
  return 0;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  CdlgState s;
  DWORD err = Prepare(ofn, save, s);
  if (err != 0) {
    t_cdlg_error = err;
    return FALSE;
  }
  s.msgFileOk = RegisterWindowMessageW(FILEOKSTRINGW);
  s.msgSelChange = RegisterWindowMessageW(LBSELCHSTRINGW);
  s.msgHelp = RegisterWindowMessageW(HELPMSGSTRINGW);
  std::u16string cwd_before = CurrentDirectory();

  INT_PTR result;
  if (s.flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!ofn->hInstance) return t_cdlg_error = CDERR_NOHINSTANCE, FALSE;
    s.standardTemplate = false;
    result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(ofn->hInstance),
                                     ofn->hwndOwner, CdlgDialogProc,
                                     reinterpret_cast<LPARAM>(&s));
  } else if (s.flags & OFN_ENABLETEMPLATE) {
    if (!ofn->hInstance) return t_cdlg_error = CDERR_NOHINSTANCE, FALSE;
    if (!ofn->lpTemplateName || !FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG))
      return t_cdlg_error = CDERR_FINDRESFAILURE, FALSE;
    s.standardTemplate = false;
    result = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner,
                             CdlgDialogProc, reinterpret_cast<LPARAM>(&s));
  } else {
    std::vector<DWORD> t = CdlgStandardTemplate(s.flags, save);
    result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                     ofn->hwndOwner, CdlgDialogProc,
                                     reinterpret_cast<LPARAM>(&s));
  }
  // The dialog follows the user's folders with the process's current directory; with
  // OFN_NOCHANGEDIR the caller keeps its own.
  if (s.flags & OFN_NOCHANGEDIR) SetCurrentDirectoryPath(cwd_before);
  if (result == IDOK) {
    t_cdlg_error = 0;
    return TRUE;
  }
  t_cdlg_error = result == -1 ? CDERR_DIALOGFAILURE : s.error;
  return FALSE;
}

}  // namespace

UINT_PTR CdlgCallHook(CdlgState& s, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!(s.flags & OFN_ENABLEHOOK) || !s.ofn->lpfnHook || !s.dlg) return 0;
  return s.ofn->lpfnHook(s.dlg, message, wparam, lparam);
}

std::u16string CdlgJoin(const std::u16string& folder, const std::u16string& name) {
  if (!folder.empty() && folder.back() == u'\\') return folder + name;
  return folder + u"\\" + name;
}

size_t CdlgNameOffset(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/:");
  return cut == std::u16string::npos ? 0 : cut + 1;
}

bool CdlgHasWildcard(const std::u16string& name) {
  return name.find_first_of(u"*?") != std::u16string::npos;
}

bool CdlgComplete(const std::u16string& folder, const std::u16string& name, std::u16string& full) {
  std::u16string joined;
  if (name.empty()) return false;
  if (name.size() >= 2 && name[1] == u':')
    joined = name;  // absolute, or relative to that drive's current folder
  else if (name[0] == u'\\' || name[0] == u'/')
    joined = (name.size() >= 2 && (name[1] == u'\\' || name[1] == u'/')) ? name
                                                                        : folder.substr(0, 2) + name;
  else
    joined = CdlgJoin(folder, name);
  return PathCanonical(joined, full) == ERROR_SUCCESS;
}

bool CdlgIsFolder(const std::u16string& full) {
  DWORD a = GetFileAttributesW(full.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string CdlgDiskCase(const std::u16string& full) {
  if (full.size() < 3 || full[1] != u':') return full;
  std::u16string out = full.substr(0, 3);
  size_t i = 3;
  while (i < full.size()) {
    size_t j = full.find(u'\\', i);
    if (j == std::u16string::npos) j = full.size();
    std::u16string comp = full.substr(i, j - i);
    WIN32_FIND_DATAW fd;
    HANDLE h = CdlgHasWildcard(comp) ? INVALID_HANDLE_VALUE
                                     : FindFirstFileW(CdlgJoin(out, comp).c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      std::u16string_view found;
      if (NameView(fd.cFileName, found) && WEqualNoCase(found, comp)) comp.assign(found);
      FindClose(h);
    }
    out = CdlgJoin(out, comp);
    i = j + 1;
  }
  return out;
}

bool CdlgWriteAnswer(CdlgState& s, const std::u16string& folder,
                     const std::vector<std::u16string>& names, bool read_only,
                     const std::u16string& typed_extension) {
  OPENFILENAMEW* ofn = s.ofn;
  std::u16string answer;
  size_t offset;
  if (names.size() == 1) {
    answer = CdlgJoin(folder, names[0]);
    offset = CdlgNameOffset(answer);
  } else {
    answer = folder;
    offset = answer.size() + 1;
    for (const std::u16string& n : names) answer += u" " + n;
  }
  // A multiple answer ends with a second terminator when there is room for it.
  size_t needed = answer.size() + 1;
  if (needed > ofn->nMaxFile || needed > 0xFFFF) {
    // The size needed goes into the first two WCHARs (as much of it as the buffer holds).
    DWORD n = static_cast<DWORD>(needed);
    ofn->lpstrFile[0] = static_cast<WCHAR>(n & 0xFFFF);
    if (ofn->nMaxFile >= 2) ofn->lpstrFile[1] = static_cast<WCHAR>(n >> 16);
    s.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn->lpstrFile, answer.data(), answer.size() * sizeof(WCHAR));
  ofn->lpstrFile[answer.size()] = 0;
  if (names.size() > 1 && needed < ofn->nMaxFile) ofn->lpstrFile[answer.size() + 1] = 0;
  ofn->nFileOffset = static_cast<WORD>(offset);
  if (names.size() == 1) {
    // After the name's last '.'; at the terminator without one; 0 for a name ending in '.'.
    size_t dot = answer.find_last_of(u'.');
    if (dot == std::u16string::npos || dot < offset)
      ofn->nFileExtension = static_cast<WORD>(answer.size());
    else if (dot + 1 == answer.size())
      ofn->nFileExtension = 0;
    else
      ofn->nFileExtension = static_cast<WORD>(dot + 1);
  } else {
    ofn->nFileExtension = 0;
  }
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string& title = names[0];
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n * sizeof(WCHAR));
    ofn->lpstrFileTitle[n] = 0;
  }
  if (s.filter >= 0) {
    const CdlgFilter& f = s.filters[static_cast<size_t>(s.filter)];
    ofn->nFilterIndex = f.index;
    // The custom filter keeps its description and takes the pattern in use, when it fits.
    if (ofn->lpstrCustomFilter && ofn->nMaxCustFilter > 0) {
      std::u16string desc;
      if (BoundedString(ofn->lpstrCustomFilter, ofn->nMaxCustFilter, desc)) {
        size_t total = desc.size() + 1 + s.pattern.size() + 2;
        if (total <= ofn->nMaxCustFilter) {
          WCHAR* p = ofn->lpstrCustomFilter + desc.size() + 1;
          std::memcpy(p, s.pattern.data(), s.pattern.size() * sizeof(WCHAR));
          p[s.pattern.size()] = 0;
          p[s.pattern.size() + 1] = 0;
        }
      }
    }
  }
  ofn->Flags = read_only ? (ofn->Flags | OFN_READONLY) : (ofn->Flags & ~OFN_READONLY);
  bool different = false;
  if (ofn->lpstrDefExt) {
    std::u16string_view def;
    if (NameView(ofn->lpstrDefExt, def) && !def.empty())
      different = !WEqualNoCase(def.substr(0, 3), typed_extension);
  }
  ofn->Flags = different ? (ofn->Flags | OFN_EXTENSIONDIFFERENT)
                         : (ofn->Flags & ~OFN_EXTENSIONDIFFERENT);
  return true;
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  try {
    return Run(ofn, false);
  } catch (...) {
    t_cdlg_error = CDERR_MEMALLOCFAILURE;
    return FALSE;
  }
}

VXP_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
  try {
    return Run(ofn, true);
  } catch (...) {
    t_cdlg_error = CDERR_MEMALLOCFAILURE;
    return FALSE;
  }
}

VXP_API DWORD CommDlgExtendedError() { return t_cdlg_error; }

VXP_API short GetFileTitleW(LPCWSTR file, LPWSTR title, WORD size) {
  return Guarded<short>(-1, [&]() -> short {
    std::u16string_view v;
    if (!file || !NameView(file, v) || v.empty()) return -1;
    std::u16string path(v);
    size_t at = CdlgNameOffset(path);
    std::u16string name = path.substr(at);
    if (name.empty() || name == u"." || name == u"..") return -1;
    for (char16_t c : name)
      if (c < 32 || std::u16string_view(u"<>\"|*?").find(c) != std::u16string_view::npos)
        return -1;
    size_t needed = name.size() + 1;
    if (needed > 0x7FFF) return -1;
    if (!title || size < needed) return static_cast<short>(needed);
    std::memcpy(title, name.data(), name.size() * sizeof(WCHAR));
    title[name.size()] = 0;
    return 0;
  });
}
