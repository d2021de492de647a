// The old-style file dialog itself: the standard template, the folder, file, type and drive
// lists, and what OK does with the name edit (list a pattern, change folder, or check the
// name and end). The caller's hook sees every message first; a non-zero answer ends it there.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/src/cdlg_internal.h"
#include "platform/src/internal.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"

namespace vxp {
namespace {

// ---- The standard template ----

class TemplateWriter {
 public:
  // Low byte first, the byte order of a dialog template: 0x0081 is stored as 81 00. Dword builds
  // on this and puts its low word first.
  void Word(WORD w) { bytes_.insert(bytes_.end(), {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}); }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d));
    Word(static_cast<WORD>(d >> 16));
  }
  // Copies the UTF-16 units and a closing zero word. An empty string is thus a single zero word,
  // which a template reads as "no text".
  void Text(const char16_t* s) {
    for (; *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  // Pads with zeros to a multiple of four, so 26 bytes become 28. A size that is already a
  // multiple stays as it is.
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  // Appends one control in the DLGITEMTEMPLATE layout. The order of the writes is the format, so
  // none may be moved. Child and visible are added here, and callers pass only the styles that
  // differ.
  void Item(const char16_t* text, int id, WORD cls, DWORD style, short x, short y, short cx,
            short cy) {
    // The system expects each item on a DWORD boundary, and the text of the item before may have
    // ended off one.
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    // No extended style.
    Dword(0);
    for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(id));
    // 0xFFFF says that the class follows as a predefined atom and not as a string.
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);  // no creation data
    ++count_;
  }
  // Closes the template. The number of items is known only now, so it is written over the
  // placeholder word at count_at, which must be an offset taken with Size() before that word was
  // written.
  std::vector<DWORD> Finish(size_t count_at) {
    std::memcpy(bytes_.data() + count_at, &count_, 2);
    // Without the padding, the division by four below would cut off the last bytes and the copy
    // would run past the end of out.
    Align();
    // DWORD elements give the result the alignment a template needs in memory, which a byte vector
    // does not promise.
    std::vector<DWORD> out(bytes_.size() / 4);
    std::memcpy(out.data(), bytes_.data(), bytes_.size());
    return out;
  }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<BYTE> bytes_;
  WORD count_ = 0;
};

// The atoms of the predefined window classes, as templates name them.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;

// ---- Helpers ----

LRESULT Item(CdlgState& s, int id, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return SendDlgItemMessageW(s.dlg, id, message, w, l);
}

// The text of a control, empty when the dialog has no such control; a caller's template may leave
// some out.
std::u16string ItemText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return {};
  int n = GetWindowTextLengthW(c);
  // One unit more than the length, for the terminator GetWindowTextW writes. The resize below cuts
  // the string to what was really copied.
  std::u16string t(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
  int got = GetWindowTextW(c, t.data(), static_cast<int>(t.size()));
  t.resize(static_cast<size_t>(std::max(got, 0)));
  return t;
}

// Text of one entry of a list box or, with combo set, of a combo box. An index out of range makes
// the length query answer a negative value, and the result is empty.
std::u16string ListText(CdlgState& s, int id, int index, bool combo) {
  LRESULT n = Item(s, id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (n < 0) return {};
  std::u16string t(static_cast<size_t>(n) + 1, u'\0');
  LRESULT got = Item(s, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(t.data()));
  t.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return t;
}

// Strips spaces only, tabs stay: "  a.txt " becomes "a.txt", and a text of nothing but spaces
// becomes empty.
std::u16string Trim(const std::u16string& t) {
  size_t b = t.find_first_not_of(u' ');
  if (b == std::u16string::npos) return {};
  size_t e = t.find_last_not_of(u' ');
  return t.substr(b, e - b + 1);
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  return WToUpper(a) < WToUpper(b);
}

// Cuts a filter such as "*.txt; *.prn;" into "*.txt" and "*.prn". Empty pieces are dropped, and so
// are pieces with a path separator or a colon, since Find joins each pattern to the current
// folder.
std::vector<std::u16string> SplitPatterns(const std::u16string& patterns) {
  std::vector<std::u16string> out;
  size_t i = 0;
  // With "*.a;*.b" (7 units) i goes 0, 4, 8 and the loop ends. At i equal to the size, after a
  // closing semicolon, the piece is empty and is dropped.
  while (i <= patterns.size()) {
    size_t j = patterns.find(u';', i);
    if (j == std::u16string::npos) j = patterns.size();
    std::u16string p = Trim(patterns.substr(i, j - i));
    if (!p.empty() && p.find_first_of(u"\\/:") == std::u16string::npos) out.push_back(p);
    i = j + 1;
  }
  return out;
}

bool ShowHidden(const CdlgState& s) { return (s.flags & OFN_FORCESHOWHIDDEN) != 0; }

// Entries of the folder matching a pattern: folders or files.
void Find(const CdlgState& s, const std::u16string& pattern, bool folders,
          std::vector<std::u16string>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(CdlgJoin(s.folder, pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::u16string_view name;
    // The folder itself and its parent are no entries here: FillFolders lists the levels above on
    // its own.
    if (!NameView(fd.cFileName, name) || name == u"." || name == u"..") continue;
    // Keeps an entry only when its being a folder agrees with what was asked for.
    if (((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders) continue;
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !ShowHidden(s)) continue;
    out.emplace_back(name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// A file can match two patterns: "*.txt;a*" finds a.txt twice. std::unique removes neighbours
// only, so the sort has to come first. The sort is stable, so of equal names the one found first
// stays.
void SortUnique(std::vector<std::u16string>& v) {
  std::stable_sort(v.begin(), v.end(), LessNoCase);
  v.erase(std::unique(v.begin(), v.end(),
                      [](const std::u16string& a, const std::u16string& b) {
                        return WEqualNoCase(a, b);
                      }),
          v.end());
}

// The drives of the machine: the one-letter folders under its drive folder.
std::vector<char16_t> Drives() {
  std::vector<char16_t> out;
  std::string root = MachineRoot();
  if (root.empty()) return out;
  std::string base = root + "/drive";
  if (DIR* d = opendir(base.c_str())) {
    while (dirent* e = readdir(d)) {
      char c = e->d_name[0];
      // Only a folder named by exactly one lower-case letter counts as a drive, so "c" is taken
      // while "C" and "cd" are passed over.
      if (c >= 'a' && c <= 'z' && e->d_name[1] == 0 && IsDir(base + "/" + e->d_name))
        out.push_back(static_cast<char16_t>(c));
    }
    closedir(d);
  }
  // readdir gives no particular order.
  std::sort(out.begin(), out.end());
  return out;
}

// Lower-cases A to Z only ('C' 67 becomes 'c' 99); other characters pass unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// ---- Lists ----

void FillFiles(CdlgState& s) {
  // A caller's template may have no file list. The lists are optional throughout, so each fill
  // checks for its control first.
  if (!GetDlgItem(s.dlg, lst1)) return;
  std::vector<std::u16string> files;
  for (const std::u16string& p : SplitPatterns(s.pattern)) Find(s, p, false, files);
  SortUnique(files);
  Item(s, lst1, LB_RESETCONTENT);
  for (const std::u16string& f : files) Item(s, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  // The remembered indices belong to the old list. Kept, they would make FileSelectionChanged
  // report removals of items that are gone.
  s.fileSelection.clear();
}

// Item 0 the drive root ("c:\"), one item per folder level down to the current one (the
// selection), then its subfolders.
void FillFolders(CdlgState& s) {
  if (GetDlgItem(s.dlg, stc1)) SetDlgItemTextW(s.dlg, stc1, s.folder.c_str());
  if (!GetDlgItem(s.dlg, lst2)) return;
  Item(s, lst2, LB_RESETCONTENT);
  std::u16string root = {Lower(s.folder[0]), u':', u'\\'};
  Item(s, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
  int level = 0;
  // Starts behind "C:\". For "C:\docs\old" the loop adds "docs" and "old" and leaves level at 2,
  // the index of "old". For a drive root it does not run and level stays 0.
  size_t i = 3;
  while (i < s.folder.size()) {
    size_t j = s.folder.find(u'\\', i);
    if (j == std::u16string::npos) j = s.folder.size();
    std::u16string comp = s.folder.substr(i, j - i);
    Item(s, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(comp.c_str()));
    ++level;
    i = j + 1;
  }
  // The subfolders go behind the path items, and FolderChosen relies on this order to tell the two
  // kinds apart by index.
  std::vector<std::u16string> subs;
  Find(s, u"*", true, subs);
  SortUnique(subs);
  for (const std::u16string& f : subs) Item(s, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  Item(s, lst2, LB_SETCURSEL, static_cast<WPARAM>(level));
}

// Selects the current drive in the drive list. The search starts at the top (-1). When the drive
// is not listed it answers CB_ERR, which is also -1, and setting that clears the selection.
void SelectDrive(CdlgState& s) {
  if (!GetDlgItem(s.dlg, cmb2)) return;
  std::u16string want = {Lower(s.folder[0]), u':'};
  Item(s, cmb2, CB_SETCURSEL, static_cast<WPARAM>(Item(s, cmb2, CB_FINDSTRINGEXACT,
                                                        static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(want.c_str()))));
}

// Moves the dialog to another folder and refreshes the lists that depend on it. On false nothing
// has changed. The check for a drive letter and at least three units keeps s.folder in the "C:\"
// form that FillFolders, SelectDrive and FolderChosen index into.
bool ChangeFolder(CdlgState& s, const std::u16string& path) {
  std::u16string full;
  if (!CdlgComplete(s.folder, path, full) || full.size() < 3 || full[1] != u':' ||
      !CdlgIsFolder(full))
    return false;
  // Set before the fills, which read s.folder.
  s.folder = CdlgDiskCase(full);
  if (!(s.flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryPath(s.folder);
  FillFolders(s);
  FillFiles(s);
  SelectDrive(s);
  return true;
}

// Shows a message box under the dialog's own title and returns the button chosen.
int Box(CdlgState& s, const std::u16string& text, UINT type) {
  int n = GetWindowTextLengthW(s.dlg);
  std::u16string caption(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
  caption.resize(static_cast<size_t>(std::max(GetWindowTextW(s.dlg, caption.data(), n + 1), 0)));
  // Read before the box opens, because the box takes the focus.
  HWND focus = GetFocus();
  int answer = MessageBoxW(s.dlg, text.c_str(), caption.c_str(), type);
  // The box hands the activation back to no one (its owner is disabled when it goes): the
  // dialog takes it back, with the focus where the user left it.
  if (IsWindow(s.dlg) && GetActiveWindow() != s.dlg) {
    SetActiveWindow(s.dlg);
    if (focus && IsWindow(focus)) SetFocus(focus);
  }
  return answer;
}

// ---- Initialisation ----

void Init(CdlgState& s) {
  // The title: the caller's, else the standard one (a caller's template keeps its caption).
  if (!s.title.empty())
    SetWindowTextW(s.dlg, s.title.c_str());
  else if (s.standardTemplate || GetWindowTextLengthW(s.dlg) == 0)
    SetWindowTextW(s.dlg, s.save ? u"Save As" : u"Open");
  // A caller's template may hold the Help button and the read-only box whatever the flags say, so
  // they are hidden here. The standard template leaves them out instead.
  if (HWND help = GetDlgItem(s.dlg, pshHelp))
    if (!(s.flags & OFN_SHOWHELP)) ShowWindow(help, SW_HIDE);
  if (HWND ro = GetDlgItem(s.dlg, chx1)) {
    if (s.flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
    // Set even when the box is hidden, since Finish reads its state either way.
    CheckDlgButton(s.dlg, chx1, (s.flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  }
  if (GetDlgItem(s.dlg, cmb1)) {
    for (const CdlgFilter& f : s.filters)
      Item(s, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    // A negative filter means that none is chosen, and the type list stays without a selection.
    if (s.filter >= 0) Item(s, cmb1, CB_SETCURSEL, static_cast<WPARAM>(s.filter));
  }
  if (GetDlgItem(s.dlg, cmb2)) {
    for (char16_t d : Drives()) {
      std::u16string t = {d, u':'};
      Item(s, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
  }
  if (GetDlgItem(s.dlg, edt1)) {
    // MAX_PATH counts the terminator, hence one less. With multiple selection the edit holds
    // several names in a row and may need more than one path's length.
    if (!(s.flags & OFN_ALLOWMULTISELECT)) Item(s, edt1, EM_LIMITTEXT, MAX_PATH - 1);
    SetDlgItemTextW(s.dlg, edt1, (s.initialText.empty() ? s.pattern : s.initialText).c_str());
  }
  // Comes after the drive list is filled, since ChangeFolder selects the drive in it. If the
  // folder cannot be entered, the lists are still filled for it as it stands.
  if (!ChangeFolder(s, s.folder)) {
    FillFolders(s);
    FillFiles(s);
  }
}

// ---- OK ----

enum class Outcome { kStay, kEnd };

// The checks the flags ask for on one completed name; false when it is refused (the message
// box was shown).
bool CheckName(CdlgState& s, const std::u16string& full) {
  // The folder part without its closing backslash: "C:\a\b.txt" gives "C:\a". A drive root keeps
  // it, as "C:\" has only three units and "C:" would mean something else.
  std::u16string dir = full.substr(0, CdlgNameOffset(full));
  if (dir.size() > 3 && dir.back() == u'\\') dir.pop_back();
  DWORD attrs = GetFileAttributesW(full.c_str());
  // A folder of that name does not count as an existing file.
  bool exists = attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
  bool path_must = (s.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT)) != 0;
  if (path_must && !CdlgIsFolder(dir)) {
    Box(s, full + u"\nPath does not exist.\nCheck the path and try again.",
        MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A missing file is settled in this block, since the checks below need an existing one. With
  // both flags set, OFN_FILEMUSTEXIST refuses first and the question about creating is not asked.
  if (!exists) {
    if (s.flags & OFN_FILEMUSTEXIST) {
      Box(s, full + u"\nFile not found.\nCheck the file name and try again.",
          MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (s.flags & OFN_CREATEPROMPT) {
      if (Box(s, full + u"\nThis file does not exist.\nDo you want to create it?",
              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    }
    return true;
  }
  if (s.save && (s.flags & OFN_OVERWRITEPROMPT)) {
    if (Box(s, full + u" already exists.\nDo you want to replace it?",
            MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return false;
  }
  // Applies to opening as well as saving. In a save dialog it comes after the user has agreed to
  // replace the file.
  if ((s.flags & OFN_NOREADONLYRETURN) && (attrs & FILE_ATTRIBUTE_READONLY)) {
    Box(s, full + u"\nThis file is read-only.\nTry again with another file name.",
        MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void InvalidName(CdlgState& s, const std::u16string& text) {
  Box(s, text + u"\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
}

// The name with the default extension when it has none (the old-style dialog appends at most
// its first three characters).
std::u16string WithDefaultExtension(const CdlgState& s, const std::u16string& name) {
  // "report" with the default "html" becomes "report.htm". A dot anywhere in the name part, even a
  // closing one as in "report.", leaves the name alone, while a dot in the folder part does not
  // count.
  if (!s.ofn->lpstrDefExt) return name;
  std::u16string_view def;
  if (!NameView(s.ofn->lpstrDefExt, def) || def.empty()) return name;
  def = def.substr(0, 3);
  std::u16string part = name.substr(CdlgNameOffset(name));
  if (part.find(u'.') != std::u16string::npos) return name;
  return name + u"." + std::u16string(def);
}

// The part behind the last dot of the name: "a.tar.gz" gives "gz". Both "a" and "a." give an empty
// string.
std::u16string ExtensionOf(const std::u16string& name) {
  std::u16string part = name.substr(CdlgNameOffset(name));
  size_t dot = part.find_last_of(u'.');
  return dot == std::u16string::npos ? std::u16string() : part.substr(dot + 1);
}

// The selected names of lst1 in list order.
std::vector<std::u16string> SelectedFiles(CdlgState& s) {
  std::vector<std::u16string> out;
  if (!GetDlgItem(s.dlg, lst1)) return out;
  LRESULT n = Item(s, lst1, LB_GETSELCOUNT);
  // A single-selection list answers LB_ERR to the count, so its current item is taken instead, if
  // there is one.
  if (n == LB_ERR) {
    LRESULT cur = Item(s, lst1, LB_GETCURSEL);
    if (cur >= 0) out.push_back(ListText(s, lst1, static_cast<int>(cur), false));
    return out;
  }
  std::vector<int> idx(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  if (!idx.empty())
    Item(s, lst1, LB_GETSELITEMS, idx.size(), reinterpret_cast<LPARAM>(idx.data()));
  for (int i : idx) out.push_back(ListText(s, lst1, i, false));
  return out;
}

// Names with one space between them. FileSelectionChanged puts this text in the edit and OnOk
// compares against it, so both must use this same form.
std::u16string JoinNames(const std::vector<std::u16string>& names) {
  std::u16string t;
  for (const std::u16string& n : names) t += (t.empty() ? u"" : u" ") + n;
  return t;
}

// Ends the dialog with the chosen names. The answer is written into the caller's structure first,
// so that the hook can look at it there. A non-zero reply from the hook keeps the dialog open, and
// the current directory moves only once the hook has agreed.
Outcome Finish(CdlgState& s, const std::u16string& folder, const std::vector<std::u16string>& names,
               const std::u16string& extension) {
  bool read_only = GetDlgItem(s.dlg, chx1) && IsDlgButtonChecked(s.dlg, chx1) == BST_CHECKED;
  if (!CdlgWriteAnswer(s, folder, names, read_only, extension)) {
    EndDialog(s.dlg, IDABORT);
    return Outcome::kEnd;
  }
  if (CdlgCallHook(s, s.msgFileOk, 0, reinterpret_cast<LPARAM>(s.ofn)) != 0) return Outcome::kStay;
  if (!(s.flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryPath(folder);
  EndDialog(s.dlg, IDOK);
  return Outcome::kEnd;
}

// Acts on the text of the edit, tried in this order: a pattern, several names, a folder, a single
// file. The file paths end in Finish; the others leave the dialog open.
Outcome OnOk(CdlgState& s) {
  std::u16string text = Trim(ItemText(s.dlg, edt1));
  if (text.empty()) return Outcome::kStay;
  size_t at = CdlgNameOffset(text);
  std::u16string head = text.substr(0, at), tail = text.substr(at);

  // A pattern, with or without a folder part: list it.
  if (CdlgHasWildcard(tail)) {
    std::u16string dir;
    if (!head.empty()) {
      // The folder part is taken relative to the current folder. On failure the old pattern and
      // folder remain.
      if (!CdlgComplete(s.folder, head, dir) || !ChangeFolder(s, dir)) {
        Box(s, text + u"\nPath does not exist.\nCheck the path and try again.",
            MB_OK | MB_ICONEXCLAMATION);
        return Outcome::kStay;
      }
      // The folder part is now in s.folder, so only the pattern stays in the edit.
      SetDlgItemTextW(s.dlg, edt1, tail.c_str());
    }
    s.pattern = tail;
    // ChangeFolder above has listed the files with the old pattern, so they are listed again with
    // the new one.
    FillFiles(s);
    return Outcome::kStay;
  }

  // Several names: the list's selection, or names typed with spaces between them.
  if (s.flags & OFN_ALLOWMULTISELECT) {
    std::vector<std::u16string> names;
    std::vector<std::u16string> selected = SelectedFiles(s);
    std::u16string whole;
    // A text that names one existing file, such as "my file.txt", must not be cut at its space.
    bool whole_is_file = CdlgComplete(s.folder, text, whole) && !CdlgIsFolder(whole) &&
                         GetFileAttributesW(whole.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The list's selection counts only while the edit still shows exactly it. Once the user has
    // edited the text, the text decides.
    if (selected.size() > 1 && JoinNames(selected) == text) {
      names = selected;
    } else if (!whole_is_file && text.find(u' ') != std::u16string::npos) {
      size_t i = 0;
      while (i < text.size()) {
        size_t j = text.find(u' ', i);
        if (j == std::u16string::npos) j = text.size();
        // Skips the empty pieces between repeated spaces, so "a.txt  b.txt" gives two names.
        if (j > i) names.push_back(text.substr(i, j - i));
        i = j + 1;
      }
    }
    // With fewer than two names the text goes on to the single-name case below.
    if (names.size() > 1) {
      for (const std::u16string& n : names) {
        // Only names from the list can be refused here, as names cut from typed text hold no
        // space.
        if (n.find(u' ') != std::u16string::npos) {
          Box(s, n + u"\nA name with a space cannot be part of a multiple selection.\n"
                     u"Choose it on its own.",
              MB_OK | MB_ICONEXCLAMATION);
          return Outcome::kStay;
        }
      }
      // Names are gathered here and handed on after the last has passed. One refusal leaves the
      // dialog open with no answer written.
      std::vector<std::u16string> done;
      for (const std::u16string& n : names) {
        std::u16string full;
        std::u16string with_ext = WithDefaultExtension(s, n);
        // The names are returned with s.folder as their common folder, so none may bring a path of
        // its own.
        if (n.find_first_of(u"\\/:") != std::u16string::npos ||
            !CdlgComplete(s.folder, with_ext, full)) {
          InvalidName(s, n);
          return Outcome::kStay;
        }
        if (!CheckName(s, full)) return Outcome::kStay;
        done.push_back(full.substr(CdlgNameOffset(full)));
      }
      // The first name's extension stands for the whole selection.
      return Finish(s, s.folder, done, ExtensionOf(done[0]));
    }
  }

  // One name: a folder to change into, or the file chosen.
  std::u16string full;
  if (!CdlgComplete(s.folder, text, full)) {
    InvalidName(s, text);
    return Outcome::kStay;
  }
  // Tested before the default extension is added; otherwise typing the folder "docs" would look
  // for a file such as "docs.txt".
  if (CdlgIsFolder(full)) {
    ChangeFolder(s, full);
    SetDlgItemTextW(s.dlg, edt1, s.pattern.c_str());
    return Outcome::kStay;
  }
  std::u16string with_ext;
  if (!CdlgComplete(s.folder, WithDefaultExtension(s, text), with_ext)) {
    InvalidName(s, text);
    return Outcome::kStay;
  }
  if (!CheckName(s, with_ext)) return Outcome::kStay;
  size_t name_at = CdlgNameOffset(with_ext);
  std::u16string folder = with_ext.substr(0, name_at);
  // As in CheckName, a drive root keeps its backslash.
  if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  return Finish(s, folder, {with_ext.substr(name_at)}, ExtensionOf(with_ext));
}

// ---- List notifications ----

void TellHook(CdlgState& s, int id, int index, int code) {
  // Index in the low word, code in the high word: index 3 with code 2 gives 0x00020003. The casts
  // to WORD keep a negative index, such as -1 for no selection, from running over into the code.
  DWORD l = (static_cast<DWORD>(static_cast<WORD>(index))) |
            (static_cast<DWORD>(static_cast<WORD>(code)) << 16);
  CdlgCallHook(s, s.msgSelChange, static_cast<WPARAM>(id), static_cast<LPARAM>(l));
}

// Brings the edit in line with the file list, then tells the hook what changed. With nothing
// selected the edit keeps its text.
void FileSelectionChanged(CdlgState& s) {
  bool multi = Item(s, lst1, LB_GETSELCOUNT) != LB_ERR;
  std::vector<std::u16string> names = SelectedFiles(s);
  if (!names.empty()) SetDlgItemTextW(s.dlg, edt1, JoinNames(names).c_str());
  if (!multi) {
    LRESULT cur = Item(s, lst1, LB_GETCURSEL);
    TellHook(s, lst1, static_cast<int>(cur), CD_LBSELCHANGE);
    return;
  }
  LRESULT n = Item(s, lst1, LB_GETSELCOUNT);
  std::vector<int> now(static_cast<size_t>(std::max<LRESULT>(n, 0)));
  if (!now.empty()) Item(s, lst1, LB_GETSELITEMS, now.size(), reinterpret_cast<LPARAM>(now.data()));
  // The new selection is stored before the hook is called. With {1, 3} before and {3, 4} now, the
  // hook hears that 1 was removed and then that 4 was added; 3 is not mentioned.
  std::vector<int> before = std::move(s.fileSelection);
  s.fileSelection = now;
  for (int i : before)
    if (std::find(now.begin(), now.end(), i) == now.end()) TellHook(s, lst1, i, CD_LBSELSUB);
  for (int i : now)
    if (std::find(before.begin(), before.end(), i) == before.end()) TellHook(s, lst1, i, CD_LBSELADD);
  if (now.empty()) TellHook(s, lst1, 0, CD_LBSELNOITEMS);
}

// Rebuilds the path from the list items up to the chosen one and changes to it.
void FolderChosen(CdlgState& s) {
  LRESULT cur = Item(s, lst2, LB_GETCURSEL);
  if (cur < 0) return;
  // Items 0..level are the path; below it the subfolders.
  std::u16string path = ListText(s, lst2, 0, false);
  // Must come to the same level as in FillFolders. "C:\docs\old" has one backslash behind the
  // root, plus one for the last component: 2. A drive root gives 0.
  int level = 0;
  for (size_t i = 3; i < s.folder.size(); ++i)
    if (s.folder[i] == u'\\') ++level;
  if (s.folder.size() > 3) ++level;
  // In that example item 1 gives "c:\docs". Item 4 lies below level 2, so the whole path is joined
  // first and the subfolder's name is added after it.
  int upto = std::min<int>(static_cast<int>(cur), level);
  for (int i = 1; i <= upto; ++i) path = CdlgJoin(path, ListText(s, lst2, i, false));
  if (cur > level) path = CdlgJoin(path, ListText(s, lst2, static_cast<int>(cur), false));
  std::u16string full;
  if (CdlgComplete(s.folder, path, full)) ChangeFolder(s, full);
}

// Makes the chosen type's pattern the current one and lists the files again. The range check
// covers a list entry that has no filter behind it.
void TypeChosen(CdlgState& s) {
  LRESULT cur = Item(s, cmb1, CB_GETCURSEL);
  if (cur < 0 || static_cast<size_t>(cur) >= s.filters.size()) return;
  s.filter = static_cast<int>(cur);
  s.pattern = s.filters[static_cast<size_t>(cur)].pattern;
  std::u16string text = Trim(ItemText(s.dlg, edt1));
  // A name the user has typed stays; only an empty edit or a pattern is replaced.
  if (text.empty() || CdlgHasWildcard(text)) SetDlgItemTextW(s.dlg, edt1, s.pattern.c_str());
  FillFiles(s);
}

void DriveChosen(CdlgState& s) {
  LRESULT cur = Item(s, cmb2, CB_GETCURSEL);
  if (cur < 0) return;
  std::u16string d = ListText(s, cmb2, static_cast<int>(cur), true);
  if (d.size() < 2) return;
  // Builds a root such as "d:\". If the drive cannot be entered, the list goes back to the drive
  // still current.
  if (!ChangeFolder(s, d.substr(0, 2) + u"\\")) SelectDrive(s);
}

// ---- The running dialogs of this thread ----

thread_local std::vector<std::pair<HWND, CdlgState*>> t_dialogs;

// The state registered for a dialog window, or nullptr before its WM_INITDIALOG and after its
// WM_NCDESTROY.
CdlgState* Find(HWND dlg) {
  for (auto& d : t_dialogs)
    if (d.first == dlg) return d.second;
  return nullptr;
}

}  // namespace

// Builds the template in memory: the header, then the controls in tab order. The caption is left
// empty because Init sets it.
std::vector<DWORD> CdlgStandardTemplate(DWORD flags, bool) {
  TemplateWriter w;
  w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK);
  w.Dword(0);
  // Remembers where the item count belongs; the zero written next holds its place until Finish.
  size_t count_at = w.Size();
  w.Word(0);
  for (short v : {0, 0, 268, 134}) w.Word(static_cast<WORD>(v));
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(u"");
  // Point size and font name are present because DS_SETFONT is set; without that style they would
  // have to go.
  w.Word(8);
  w.Text(u"MS Shell Dlg");
  DWORD files = LBS_NOTIFY | LBS_HASSTRINGS | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER |
                WS_TABSTOP | LBS_NOINTEGRALHEIGHT;
  // This style also makes LB_GETSELCOUNT answer a count and not LB_ERR, which is how the code for
  // the file list recognises multiple selection.
  if (flags & OFN_ALLOWMULTISELECT) files |= LBS_EXTENDEDSEL;
  w.Item(u"File &name:", stc3, kStatic, SS_LEFT, 6, 6, 90, 9);
  w.Item(u"", edt1, kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12);
  w.Item(u"", lst1, kListBox, files, 6, 32, 90, 68);
  w.Item(u"&Folders:", -1, kStatic, SS_LEFT, 106, 6, 92, 9);
  w.Item(u"", stc1, kStatic, SS_LEFT | SS_NOPREFIX, 106, 18, 92, 9);
  w.Item(u"", lst2, kListBox,
         LBS_NOTIFY | LBS_HASSTRINGS | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP |
             LBS_NOINTEGRALHEIGHT,
         106, 32, 92, 68);
  w.Item(u"List files of &type:", stc2, kStatic, SS_LEFT, 6, 104, 90, 9);
  // The height of a combo box includes its opened list, hence 96 units for a control that looks
  // one line high.
  w.Item(u"", cmb1, kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 96);
  w.Item(u"Dri&ves:", stc4, kStatic, SS_LEFT, 106, 104, 92, 9);
  w.Item(u"", cmb2, kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 106, 114, 92, 68);
  w.Item(u"OK", IDOK, kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 6, 54, 14);
  w.Item(u"Cancel", IDCANCEL, kButton, BS_PUSHBUTTON | WS_TABSTOP, 208, 24, 54, 14);
  if (flags & OFN_SHOWHELP)
    w.Item(u"&Help", pshHelp, kButton, BS_PUSHBUTTON | WS_TABSTOP, 208, 46, 54, 14);
  if (!(flags & OFN_HIDEREADONLY))
    w.Item(u"&Read only", chx1, kButton, BS_AUTOCHECKBOX | WS_TABSTOP, 208, 68, 54, 12);
  return w.Finish(count_at);
}

namespace {

// On WM_INITDIALOG ties the state passed in lparam to the window. Later messages find it by
// handle, and those that arrive earlier are left to the default handling without reaching the
// hook.
INT_PTR DialogProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    CdlgState* s = reinterpret_cast<CdlgState*>(lparam);
    if (!s) return FALSE;
    s->dlg = dlg;
    // Registered before Init, because the messages Init sends can lead back into this procedure.
    t_dialogs.emplace_back(dlg, s);
    Init(*s);
    // The hook sees WM_INITDIALOG once the controls are filled, with the caller's structure as
    // lparam in place of the internal state. Its answer then decides whether the system sets the
    // default focus.
    if ((s->flags & OFN_ENABLEHOOK) && s->ofn->lpfnHook)
      return static_cast<INT_PTR>(
          CdlgCallHook(*s, message, wparam, reinterpret_cast<LPARAM>(s->ofn)));
    return TRUE;
  }
  CdlgState* s = Find(dlg);
  if (!s) return FALSE;
  // The last message of the window. Only the entry is dropped: s was looked up before, so the hook
  // still receives this message.
  if (message == WM_NCDESTROY) {
    t_dialogs.erase(std::remove_if(t_dialogs.begin(), t_dialogs.end(),
                                   [dlg](const auto& d) { return d.first == dlg; }),
                    t_dialogs.end());
  }
  if (UINT_PTR answer = CdlgCallHook(*s, message, wparam, lparam))
    return static_cast<INT_PTR>(answer);
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam);
  UINT code = HIWORD(wparam);
  switch (id) {
    case IDOK: OnOk(*s); return TRUE;
    case IDCANCEL:
      // Cancelling is not a failure, so an error left from before is cleared.
      s->error = 0;
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case pshHelp:
      if (s->ofn->hwndOwner)
        SendMessageW(s->ofn->hwndOwner, s->msgHelp, reinterpret_cast<WPARAM>(dlg),
                     reinterpret_cast<LPARAM>(s->ofn));
      return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE) FileSelectionChanged(*s);
      if (code == LBN_DBLCLK) {
        // Puts the clicked name into the edit first, since OnOk reads the edit.
        FileSelectionChanged(*s);
        OnOk(*s);
      }
      return TRUE;
    case lst2:
      // A single click only informs the hook; the folder changes on a double click.
      if (code == LBN_SELCHANGE)
        TellHook(*s, lst2, static_cast<int>(Item(*s, lst2, LB_GETCURSEL)), CD_LBSELCHANGE);
      if (code == LBN_DBLCLK) FolderChosen(*s);
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) TypeChosen(*s);
      return TRUE;
    case cmb2:
      if (code == CBN_SELCHANGE) DriveChosen(*s);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// No exception leaves for the window manager: a failure inside ends the dialog as failed.
INT_PTR CdlgDialogProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return DialogProc(dlg, message, wparam, lparam);
  } catch (...) {
    // During WM_INITDIALOG the failure may come before the window is registered, so the state is
    // taken from lparam then.
    CdlgState* s = message == WM_INITDIALOG ? reinterpret_cast<CdlgState*>(lparam) : Find(dlg);
    if (s) s->error = CDERR_MEMALLOCFAILURE;
    EndDialog(dlg, IDABORT);
    return FALSE;
  }
}

}  // namespace vxp
