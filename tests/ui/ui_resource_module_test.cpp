// The sample printer's UI resource modules as the install places them: each module reads,
// every page of the page table finds its dialog with every control the engine looks for, the
// strings the engine and the rules load are there in both languages, and the pictures load at
// the sizes their lists draw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/stg_settings_file.h"
#include "tests/support/build_paths.h"
#include "tests/ui/ui_fixture.h"
#include "tools/install/vrax_install.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"
#include "vxp/gdi_user.h"
#include "vxp/module.h"
#include "vxp/user.h"

namespace {

constexpr const char16_t* kLanguageModules[] = {u"QX19R1us.DLL", u"QX19R1fr.DLL"};
constexpr char16_t kSecondModule[] = u"QX19C1XX.DLL";

// The printer picture whose trays the click zones select, and its size in pixels.
constexpr UINT kPrinterPicture = 6199;
constexpr LONG kPrinterPictureWidth = 170;
constexpr LONG kPrinterPictureHeight = 108;

// Where the picture composer looks a bitmap id up: 0 the language module, 1 the second.
struct BitmapRange {
  UINT first, last;
  int module;
};
constexpr BitmapRange kBitmapRanges[] = {
    {8213, 10000, 1}, {6001, 6228, 0}, {6239, 6400, 0}, {7955, 7972, 0}, {7983, 7999, 0},
    {8101, 8169, 0},  {8184, 8212, 0}, {6229, 6238, 1}, {6401, 7954, 1}, {7973, 7982, 1},
    {8000, 8100, 1},  {8170, 8183, 1},
};
int ModuleOfBitmap(UINT id) {
  for (const BitmapRange& r : kBitmapRanges)
    if (id >= r.first && id <= r.last) return r.module;
  return -1;
}

// One control of a dialog template.
struct TemplateItem {
  WORD id = 0;
  DWORD style = 0;
  RECT rect{};
  std::u16string cls;    // a class name, or "#128" .. "#133" for the class ordinals
  std::u16string text;
};
struct DialogTemplate {
  DWORD style = 0;
  short cx = 0, cy = 0;
  std::u16string caption;
  std::vector<TemplateItem> items;
};

// Reads the binary template LockResource gives; false when it runs past its size.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Read(DialogTemplate& out) {
    DLGTEMPLATE head;
    if (!Take(&head, sizeof head)) return false;
    out.style = head.style;
    out.cx = head.cx;
    out.cy = head.cy;
    std::u16string ignored;
    if (!NameOrOrdinal(ignored) || !NameOrOrdinal(ignored) || !String(out.caption)) return false;
    if (head.style & DS_SETFONT) {
      WORD points;
      if (!Take(&points, sizeof points) || !String(ignored)) return false;
    }
    for (WORD i = 0; i < head.cdit; ++i) {
      at_ = (at_ + 3) & ~size_t(3);
      DLGITEMTEMPLATE item;
      TemplateItem t;
      WORD extra = 0;
      if (!Take(&item, sizeof item) || !NameOrOrdinal(t.cls) || !NameOrOrdinal(t.text) ||
          !Take(&extra, sizeof extra) || at_ + extra > size_)
        return false;
      at_ += extra;
      t.id = item.id;
      t.style = item.style;
      t.rect = RECT{item.x, item.y, item.x + item.cx, item.y + item.cy};
      out.items.push_back(t);
    }
    return true;
  }

 private:
  bool Take(void* to, size_t n) {
    if (at_ + n > size_) return false;
    std::memcpy(to, data_ + at_, n);
    at_ += n;
    return true;
  }
  bool String(std::u16string& s) {
    s.clear();
    for (WORD c; Take(&c, sizeof c);) {
      if (!c) return true;
      s.push_back(static_cast<char16_t>(c));
    }
    return false;
  }
  bool NameOrOrdinal(std::u16string& s) {
    WORD first;
    if (!Take(&first, sizeof first)) return false;
    if (first == 0xFFFF) {
      WORD ordinal;
      if (!Take(&ordinal, sizeof ordinal)) return false;
      std::string n = "#" + std::to_string(ordinal);
      s.assign(n.begin(), n.end());
      return true;
    }
    if (first == 0) {
      s.clear();
      return true;
    }
    s.assign(1, static_cast<char16_t>(first));
    std::u16string rest;
    if (!String(rest)) return false;
    s += rest;
    return true;
  }
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The window class a control of each kind must be: the engine sends the class's messages.
std::u16string ClassOfKind(uint16_t kind) {
  switch (kind) {
    case 4: case 21: case 22: case 41: return u"#128";      // BUTTON
    case 61: case 63: return u"#129";                       // EDIT
    case 1: case 2: return u"#130";                         // STATIC
    case 42: case 47: case 49: case 50: return u"#131";     // LISTBOX
    case 23: case 81: case 82: case 84: return u"#132";     // SCROLLBAR
    case 43: case 48: return u"#133";                       // COMBOBOX
    case 85: return u"msctls_trackbar32";
    case 105: return u"SysTreeView32";
    default: return u"?";
  }
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

const PageTable& Pages() { return g_UiStaticPageTable; }

// The installed sample printer with its generated modules loaded as data files.
class UiResourceModuleTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    dir_ = vrax_test::SampleDriverDirectory() + u"\\";
    for (const char16_t* name : kLanguageModules) {
      HMODULE m = LoadLibraryExW((dir_ + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      ASSERT_NE(m, nullptr) << Narrow(name) << " does not load: " << GetLastError();
      languages_.push_back(m);
    }
    second_ = LoadLibraryExW((dir_ + kSecondModule).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(second_, nullptr) << "the second module does not load: " << GetLastError();
  }
  void TearDown() override {
    for (HMODULE m : languages_) FreeLibrary(m);
    if (second_) FreeLibrary(second_);
    SamplePrinterTest::TearDown();
  }

  static bool Dialog(HMODULE module, uint16_t id, DialogTemplate& out) {
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!res) return false;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    return data && TemplateReader(data, SizeofResource(module, res)).Read(out);
  }

  static std::u16string String(HMODULE module, UINT id) {
    WCHAR buf[1024];
    int n = LoadStringW(module, id, buf, 1024);
    return std::u16string(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }

  std::u16string dir_;
  std::vector<HMODULE> languages_;
  HMODULE second_ = nullptr;
};

// The check names the line at fault, which a failed load does not.
using UiResourceFileTest = vrax_test::SamplePrinterTest;

TEST_F(UiResourceFileTest, EveryModuleReads) {
  const std::u16string dir = vrax_test::SampleDriverDirectory() + u"\\";
  for (const char16_t* name : {kLanguageModules[0], kLanguageModules[1], kSecondModule}) {
    DWORD bad_line = 0;
    EXPECT_EQ(VxpCheckResourceFile((dir + name).c_str(), &bad_line), DWORD(ERROR_SUCCESS))
        << Narrow(name) << " line " << bad_line;
  }
}

// Walks the page table the engine walks: every control it will look up by id is in the
// page's dialog, of the class its kind talks to, inside the dialog.
TEST_F(UiResourceModuleTest, EveryPageDialogHoldsItsControls) {
  ASSERT_EQ(Pages().count, kUiPageCount);
  for (size_t lang = 0; lang < languages_.size(); ++lang) {
    for (int64_t p = 0; p < Pages().count; ++p) {
      PageDesc* page = &Pages().rows[p];
      SCOPED_TRACE(Narrow(kLanguageModules[lang]) + " page " + std::to_string(page->dialogId));
      DialogTemplate dlg;
      ASSERT_TRUE(Dialog(languages_[lang], page->dialogId, dlg)) << "no readable dialog";
      EXPECT_FALSE(dlg.caption.empty());
      std::map<WORD, const TemplateItem*> by_id;
      for (const TemplateItem& item : dlg.items) by_id.emplace(item.id, &item);
      for (int i = 0; i < page->controlCount; ++i) {
        const ControlDesc* c = UiGetPageControl(page, i);
        ASSERT_NE(c, nullptr);
        auto found = by_id.find(c->controlId);
        if (found == by_id.end()) {
          ADD_FAILURE() << "control " << c->controlId << " missing";
          continue;
        }
        const TemplateItem& item = *found->second;
        // The options page's tray list is a list view in the tree kind's place.
        const bool tray_list = page->dialogId == 1011 && c->controlId == 2166;
        EXPECT_EQ(Narrow(item.cls), tray_list ? "SysListView32" : Narrow(ClassOfKind(c->kind)))
            << "control " << c->controlId << " of kind " << c->kind;
        // A combo box's height holds its drop-down list, which may reach past the dialog.
        const LONG bottom = item.cls == u"#133" ? item.rect.top + 12 : item.rect.bottom;
        EXPECT_TRUE(item.rect.left >= 0 && item.rect.top >= 0 && item.rect.right <= dlg.cx &&
                    bottom <= dlg.cy)
            << "control " << c->controlId << " lies outside the " << dlg.cx << " x " << dlg.cy
            << " dialog";
        // Buttons, check boxes, radio buttons and frames say what they are.
        if (c->kind == 21 || c->kind == 22 || c->kind == 41 || c->kind == 4) {
          EXPECT_FALSE(item.text.empty()) << "control " << c->controlId << " has no text";
        }
      }
    }
  }
}

// Spins are small vertical scroll bars beside their edits, the plain and drawn bars
// horizontal ones: their handlers speak SBM_* and read WM_VSCROLL or WM_HSCROLL.
TEST_F(UiResourceModuleTest, SpinsAndBarsAreScrollBarsOfTheirDirection) {
  int spins = 0, bars = 0;
  for (int64_t p = 0; p < Pages().count; ++p) {
    PageDesc* page = &Pages().rows[p];
    DialogTemplate dlg;
    ASSERT_TRUE(Dialog(languages_[0], page->dialogId, dlg)) << page->dialogId;
    for (int i = 0; i < page->controlCount; ++i) {
      const ControlDesc* c = UiGetPageControl(page, i);
      const bool spin = c->kind == kUiKindSpin || c->kind == 81;
      if (!spin && c->kind != kUiKindScrollBar && c->kind != kUiKindDrawnScrollBar) continue;
      SCOPED_TRACE("page " + std::to_string(page->dialogId) + " control " +
                   std::to_string(c->controlId));
      auto item = std::find_if(dlg.items.begin(), dlg.items.end(),
                               [&](const TemplateItem& t) { return t.id == c->controlId; });
      ASSERT_NE(item, dlg.items.end());
      EXPECT_EQ(Narrow(item->cls), "#132");
      EXPECT_EQ(item->style & SBS_VERT, spin ? DWORD(SBS_VERT) : DWORD(0));
      (spin ? spins : bars) += 1;
      if (spin) {
        // Taller than wide, beside its edit.
        EXPECT_LT(item->rect.right - item->rect.left, item->rect.bottom - item->rect.top);
      }
    }
  }
  EXPECT_EQ(spins, 26);
  EXPECT_EQ(bars, 18);
}

// The lists the driver draws (option pictures, the hidden-function check list, the preset
// list) are owner-drawn list boxes that keep their items' texts and tell their selection:
// the page draws their items on WM_DRAWITEM and stores on LBN_SELCHANGE.
TEST_F(UiResourceModuleTest, DrawnListsAreOwnerDrawnListBoxes) {
  constexpr DWORD kWanted = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY;
  std::map<uint16_t, int> lists;
  for (HMODULE module : languages_) {
    for (int64_t p = 0; p < Pages().count; ++p) {
      PageDesc* page = &Pages().rows[p];
      DialogTemplate dlg;
      ASSERT_TRUE(Dialog(module, page->dialogId, dlg)) << page->dialogId;
      for (int i = 0; i < page->controlCount; ++i) {
        const ControlDesc* c = UiGetPageControl(page, i);
        if (c->kind != 47 && c->kind != 49 && c->kind != 50) continue;
        SCOPED_TRACE("page " + std::to_string(page->dialogId) + " control " +
                     std::to_string(c->controlId));
        auto item = std::find_if(dlg.items.begin(), dlg.items.end(),
                                 [&](const TemplateItem& t) { return t.id == c->controlId; });
        ASSERT_NE(item, dlg.items.end());
        EXPECT_EQ(Narrow(item->cls), "#131");
        EXPECT_EQ(item->style & kWanted, kWanted);
        EXPECT_EQ(item->style & (LBS_SORT | LBS_OWNERDRAWVARIABLE), DWORD(0));
        ++lists[c->kind];
      }
    }
  }
  EXPECT_GT(lists[47], 0);
  EXPECT_EQ(lists[49], 2);  // the check list in both languages
  EXPECT_EQ(lists[50], 4);  // the two preset lists in both languages
}

// No password or network key is shown in clear, whatever the model says: the confirmation
// and authentication edits and every edit bound to a secret item mask what is typed; the
// other edits (the user name beside the password among them) do not.
TEST_F(UiResourceModuleTest, SecretEditsArePasswordEdits) {
  DriverContext* ctx = ItmGetTemplateContext();
  const std::set<uint16_t> unbound_secrets = {2988, 2996, 2999, 3006};
  std::set<uint32_t> secret_items(std::begin(kStgSecretItemIds), std::end(kStgSecretItemIds));
  secret_items.insert(1551);  // the password-input dialog's text
  for (size_t lang = 0; lang < languages_.size(); ++lang) {
    std::set<uint16_t> masked;
    int plain = 0;
    for (int64_t p = 0; p < Pages().count; ++p) {
      PageDesc* page = &Pages().rows[p];
      DialogTemplate dlg;
      ASSERT_TRUE(Dialog(languages_[lang], page->dialogId, dlg)) << page->dialogId;
      for (int i = 0; i < page->controlCount; ++i) {
        const ControlDesc* c = UiGetPageControl(page, i);
        if (c->kind != 61 && c->kind != 63) continue;
        const SettingItem* row =
            c->uiNumber > 0 ? ItmFindByUiNumber(ctx, static_cast<uint32_t>(c->uiNumber)) : nullptr;
        const bool secret = unbound_secrets.count(c->controlId) > 0 ||
                            (row && secret_items.count(static_cast<uint32_t>(row->id)) > 0);
        SCOPED_TRACE(Narrow(kLanguageModules[lang]) + " page " +
                     std::to_string(page->dialogId) + " edit " + std::to_string(c->controlId));
        auto item = std::find_if(dlg.items.begin(), dlg.items.end(),
                                 [&](const TemplateItem& t) { return t.id == c->controlId; });
        ASSERT_NE(item, dlg.items.end());
        EXPECT_EQ((item->style & ES_PASSWORD) != 0, secret);
        if (secret) masked.insert(c->controlId);
        else ++plain;
      }
    }
    // The job and stored passwords, the password input and the four unbound ones.
    EXPECT_EQ(masked, (std::set<uint16_t>{2245, 2527, 2533, 2988, 2996, 2999, 3006}));
    EXPECT_GT(plain, 0);
  }
}

INT_PTR QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The window manager builds every page from its template: the dialog and each control the
// engine will ask for by id exist as windows.
TEST_F(UiResourceModuleTest, EveryPageDialogIsCreated) {
  // The sheet registers the common control classes before it builds a page.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  // A sheet page is a child of the sheet: a window stands in for it.
  HWND sheet = CreateWindowExW(0, u"STATIC", u"sheet", WS_POPUP, 0, 0, 1200, 700, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(sheet, nullptr);
  for (size_t lang = 0; lang < languages_.size(); ++lang) {
    for (int64_t p = 0; p < Pages().count; ++p) {
      PageDesc* page = &Pages().rows[p];
      SCOPED_TRACE(Narrow(kLanguageModules[lang]) + " page " + std::to_string(page->dialogId));
      HWND dlg = CreateDialogParamW(languages_[lang], MAKEINTRESOURCEW(page->dialogId), sheet,
                                    QuietDialogProc, 0);
      ASSERT_NE(dlg, nullptr) << "error " << GetLastError();
      for (int i = 0; i < page->controlCount; ++i) {
        const ControlDesc* c = UiGetPageControl(page, i);
        EXPECT_NE(GetDlgItem(dlg, c->controlId), nullptr) << "control " << c->controlId;
      }
      DestroyWindow(dlg);
    }
  }
  DestroyWindow(sheet);
}

// Controls stand apart: only a group frame encloses others, and a combo box's height holds
// its drop-down list.
TEST_F(UiResourceModuleTest, DialogControlsDoNotOverlap) {
  for (int64_t p = 0; p < Pages().count; ++p) {
    const uint16_t id = Pages().rows[p].dialogId;
    DialogTemplate dlg;
    ASSERT_TRUE(Dialog(languages_[0], id, dlg)) << id;
    std::vector<TemplateItem> solid;
    for (TemplateItem item : dlg.items) {
      if ((item.cls == u"#128" && (item.style & 0xF) == BS_GROUPBOX)) continue;
      if (item.cls == u"#133") item.rect.bottom = item.rect.top + 12;
      solid.push_back(item);
    }
    for (size_t i = 0; i < solid.size(); ++i)
      for (size_t j = i + 1; j < solid.size(); ++j)
        EXPECT_FALSE(Overlap(solid[i].rect, solid[j].rect))
            << "page " << id << ": controls " << solid[i].id << " and " << solid[j].id;
  }
}

// The strings the pages, the rules and the decorations load are there in both languages.
TEST_F(UiResourceModuleTest, NamedStringsLoadInBothLanguages) {
  std::set<UINT> ids = {kUiStrUnitMetric, kUiStrUnitInch, 15000, 15001, 15002};
  for (int64_t p = 0; p < Pages().count; ++p) {
    for (int i = 0; i < Pages().rows[p].controlCount; ++i) {
      const ControlDesc* c = UiGetPageControl(&Pages().rows[p], i);
      if (c->hintId) ids.insert(c->hintId);
      if (c->markMessageId) ids.insert(c->markMessageId);
    }
  }
  for (const OptionNameEntry* table : {g_ItmOptions1, g_ItmOptions2}) {
    const int32_t count = table == g_ItmOptions1 ? kItmOption1Count : kItmOption2Count;
    for (int32_t i = 0; i < count; ++i)
      if (std::strncmp(table[i].name, "IDS_", 4) == 0) ids.insert(table[i].optionId);
  }
  for (int32_t i = 0; i < kItmMessageCount; ++i) ids.insert(g_ItmMessages[i].stringId);
  int32_t decorations = 0;
  if (const UiStringDecoration* d = UiGetStringDecorationTable(&decorations))
    for (int32_t i = 0; i < decorations; ++i) ids.insert(d[i].stringId);
  ASSERT_GT(ids.size(), 1000u);
  for (size_t lang = 0; lang < languages_.size(); ++lang)
    for (UINT id : ids)
      EXPECT_FALSE(String(languages_[lang], id).empty())
          << Narrow(kLanguageModules[lang]) << " string " << id;
}

// The number-range decoration fills exactly two "%s" places, and prints any other text as it
// stands: its strings must hold the two places and no other '%'.
// A text setting's value 0 means no text, and the driver does not look it up: no module may
// give string 0 a meaning.
TEST_F(UiResourceModuleTest, NoModuleHoldsStringZero) {
  std::vector<HMODULE> all = languages_;
  all.push_back(second_);
  for (HMODULE m : all) {
    WCHAR buf[8] = {u'x'};
    EXPECT_EQ(LoadStringW(m, 0, buf, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
}

TEST_F(UiResourceModuleTest, RangeFormatsHoldTwoPlaces) {
  for (HMODULE m : languages_) {
    for (UINT id = 13273; id <= 13276; ++id) {
      const std::u16string s = String(m, id);
      size_t places = 0;
      for (size_t at = s.find(u"%s"); at != std::u16string::npos; at = s.find(u"%s", at + 2))
        ++places;
      EXPECT_EQ(places, 2u) << id;
      EXPECT_EQ(std::count(s.begin(), s.end(), u'%'), 2) << id;
    }
  }
}

// An option picture of an owner-drawn list loads, from the module the composer asks, at the
// item size of the list that draws it; its bottom-left corner is background, the colour a
// 4-bit picture leaves transparent.
TEST_F(UiResourceModuleTest, OptionPicturesLoadAtTheirItemSizes) {
  std::map<int16_t, const ItemSizeEntry*> size_of_ui;
  for (const ItemSizeEntry* s = UiGetItemSizeTable(); s->controlId; ++s) {
    if (s->width <= 0 || s->height <= 0) continue;
    for (int64_t p = 0; p < Pages().count; ++p) {
      ControlDesc* c = UiFindControl(nullptr, &Pages().rows[p], s->controlId);
      if (c && c->uiNumber) size_of_ui.emplace(c->uiNumber, s);
    }
  }
  int checked = 0;
  for (int32_t i = 0; i < kItmOption1Count; ++i) {
    const OptionNameEntry& o = g_ItmOptions1[i];
    auto size = size_of_ui.find(static_cast<int16_t>(o.uiNumber));
    if (std::strncmp(o.name, "IDB_", 4) != 0 || size == size_of_ui.end()) continue;
    SCOPED_TRACE(o.name);
    const int module = ModuleOfBitmap(o.optionId);
    ASSERT_GE(module, 0);
    HMODULE m = module == 0 ? languages_[0] : second_;
    ASSERT_NE(FindResourceW(m, MAKEINTRESOURCEW(o.optionId), RT_BITMAP), nullptr);
    HBITMAP bmp = LoadBitmapW(m, MAKEINTRESOURCEW(o.optionId));
    ASSERT_NE(bmp, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectW(bmp, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, size->second->width);
    EXPECT_EQ(info.bmHeight, size->second->height);
    DeleteObject(bmp);
    // The packed picture: a 4-bit DIB whose first stored pixel (bottom-left) is the key.
    HRSRC res = FindResourceW(m, MAKEINTRESOURCEW(o.optionId), RT_BITMAP);
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(m, res)));
    ASSERT_NE(dib, nullptr);
    if (dib[0] == 'B' && dib[1] == 'M') dib += 14;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    if (h.biBitCount == 4) {
      const BYTE* table = dib + h.biSize;
      const BYTE index = dib[h.biSize + 16 * 4] >> 4;
      EXPECT_EQ(RGB(table[index * 4 + 2], table[index * 4 + 1], table[index * 4]),
                RGB(0xCC, 0x00, 0x33));
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// The printer picture is big enough for every click zone, and the page's own pictures, cursors,
// icon and list menu are there.
TEST_F(UiResourceModuleTest, PrinterPictureHoldsTheClickZones) {
  HBITMAP bmp = LoadBitmapW(languages_[0], MAKEINTRESOURCEW(kPrinterPicture));
  ASSERT_NE(bmp, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectW(bmp, sizeof info, &info), 0);
  DeleteObject(bmp);
  EXPECT_EQ(info.bmWidth, kPrinterPictureWidth);
  EXPECT_EQ(info.bmHeight, kPrinterPictureHeight);
  int zones = 0;
  for (const TrayZoneEntry* table :
       {UiGetSourceZoneTable(nullptr), UiGetOutputZoneTable(nullptr)}) {
    ASSERT_NE(table, nullptr);
    for (const TrayZoneEntry* z = table; z->trayValue; ++z, ++zones) {
      EXPECT_EQ(z->pictureKind, uint32_t(kUiZonePicturePrinter));
      EXPECT_TRUE(z->left >= 0 && z->top >= 0 && z->right <= info.bmWidth &&
                  z->bottom <= info.bmHeight)
          << "zone of tray " << z->trayValue;
    }
  }
  EXPECT_EQ(zones, 13);
  for (HMODULE m : languages_) {
    EXPECT_NE(LoadCursorW(m, MAKEINTRESOURCEW(8000)), nullptr);
    EXPECT_NE(LoadCursorW(m, MAKEINTRESOURCEW(8001)), nullptr);
    EXPECT_NE(LoadIconW(m, MAKEINTRESOURCEW(64082)), nullptr);
    HMENU menu = LoadMenuW(m, MAKEINTRESOURCEW(20001));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 2);
    DestroyMenu(menu);
  }
  // The lock mark and the check-list boxes (language module: their ids lie in its ranges or
  // are named by the pages from it).
  for (UINT id : {7003u, 7004u, 7006u}) {
    HMODULE m = ModuleOfBitmap(id) == 0 ? languages_[0] : second_;
    EXPECT_NE(FindResourceW(m, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr) << id;
  }
}

// The printer's context loads its strings from the module of its display language.
class UiResourceLanguageTest : public ui_test::UiContextTest {
 protected:
  std::u16string Load(UINT id) {
    WCHAR buf[256];
    UiLoadString(ctx_, id, buf, 256, 0);
    return std::u16string(buf);
  }
};

TEST_F(UiResourceLanguageTest, StringsFollowTheDisplayLanguage) {
  ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
  UiFreeResourceModules(ctx_);
  EXPECT_EQ(Load(kUiStrUnitInch), u"inch");
  EXPECT_EQ(Load(10016), u"Delete the selected entry?");
  ItmSetValue(ctx_, kItmId_vdmLanguageID, 6);
  UiFreeResourceModules(ctx_);
  EXPECT_EQ(Load(kUiStrUnitInch), u"pouce");
  EXPECT_EQ(Load(10016), u"Supprimer l'entrée sélectionnée ?");
}

// Without generated modules the install ships the English strings as the "us" module; with
// them, the three modules in place of it.
TEST(UiResourceInstallTest, BuildFilesShipsTheGeneratedModules) {
  auto names = [](const std::vector<vrax_install::DriverFile>& files) {
    std::vector<std::u16string> out;
    for (const auto& f : files) out.push_back(f.name);
    return out;
  };
  const std::string data = VRAX_SOURCE_DIR "/data", model = data + "/QX19M170.VMD";
  auto plain = names(vrax_install::BuildFiles("gr", "ui", "exc", data, model, "spl"));
  EXPECT_EQ(std::count(plain.begin(), plain.end(), u"QX19R1us.DLL"), 1);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), u"QX19R1fr.DLL"), 0);
  auto generated =
      vrax_install::BuildFiles("gr", "ui", "exc", data, model, "spl", VRAX_UIRES_DIR);
  auto gen_names = names(generated);
  for (const char16_t* m : {u"QX19R1us.DLL", u"QX19R1fr.DLL", u"QX19C1XX.DLL"})
    EXPECT_EQ(std::count(gen_names.begin(), gen_names.end(), m), 1) << Narrow(m);
  EXPECT_EQ(gen_names[vrax_install::kModelFileIndex], u"QX19M170.VMD");
  EXPECT_EQ(gen_names.back(), std::u16string(vrax_install::kSpoolLibraryFile));
  EXPECT_EQ(gen_names.size(), plain.size() + 2);
  for (const auto& f : generated)
    if (f.name == u"QX19R1us.DLL") {
      EXPECT_EQ(f.source, std::string(VRAX_UIRES_DIR) + "/QX19R1us.DLL");
    }
}

// The spooler copies a driver's dependent files to the machines that print to it: the two
// language modules and the second module are among them, as files of the driver folder.
TEST_F(UiResourceModuleTest, ModulesAreDependentFiles) {
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buf.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  const std::u16string dir = vrax_test::SampleDriverDirectory();
  std::set<std::u16string> modules;
  for (const WCHAR* p = info->pDependentFiles; p && *p;
       p += std::char_traits<char16_t>::length(p) + 1) {
    const std::u16string name = p;
    const size_t slash = name.rfind(u'\\');
    if (name.substr(0, slash) == dir) modules.insert(name.substr(slash + 1));
  }
  for (const char16_t* m : {kLanguageModules[0], kLanguageModules[1], kSecondModule})
    EXPECT_EQ(modules.count(m), 1u) << Narrow(m);
}

// Inputs and lists whose dialog gives them no label, and why.
struct Unlabelled {
  uint16_t page;
  uint16_t control;
  const char* reason;
};
constexpr const char* kPresetList = "the preset list shows each preset's own name";
constexpr const char* kPresetCombo =
    "the page's preset combo heads it, above the edit-presets and save-preset buttons";
constexpr const char* kFileDialog =
    "a classic open/save dialog: its lists stand under the name edit and the folder text";
constexpr const char* kSameSetting =
    "an alias of a labelled control's setting (another view of its list, or its size in "
    "another unit): that control's label names both";
constexpr const char* kOneSetting =
    "the third of the three edits bound to one size; the static over the first names all three";
constexpr const char* kPrintTypeEdit =
    "a print type's own file-name or password edit, read for that type only: the page has no "
    "static for it, and a generated label would stay shown if the edit is hidden";
constexpr const char* kNotKnown =
    "bound to no setting item and named by number only: what it holds is not known, so no "
    "label is guessed";
constexpr const char* kNupPictures =
    "the pages-per-sheet pictures: the Pages per sheet box and Page order stand before them, "
    "and the column wraps in between";
constexpr const char* kCaptionNames =
    "the dialog's one input: its caption names it";

constexpr Unlabelled kUnlabelled[] = {
    {1001, 2001, kPresetList},
    {1002, 2036, kPresetCombo},
    {1003, 2078, kPresetCombo},
    {1003, 2085, kNupPictures},
    {1003, 2467, kSameSetting},
    {1003, 2602, kNotKnown},
    {1004, 2095, kPresetCombo},
    {1004, 2476, kSameSetting},
    {1004, 2477, kSameSetting},
    {1005, 2109, kPresetCombo},
    {1007, 2139, kPresetList},
    {1017, 2400, kSameSetting},
    {1017, 2394, kSameSetting},
    {1017, 2398, kSameSetting},
    {1019, 3060, kPrintTypeEdit},
    {1019, 3108, kPrintTypeEdit},
    {1019, 3058, kPrintTypeEdit},
    {1019, 3059, kPrintTypeEdit},
    {1019, 3107, kPrintTypeEdit},
    {1021, 2278, kSameSetting},
    {1034, 2486, kNotKnown},
    {1034, 2485, kNotKnown},
    {4015, 1121, kFileDialog},
    {4015, 1152, kFileDialog},
    {4016, 2914, kNotKnown},
    {4024, 3031, kNotKnown},
    {4024, 3034, kNotKnown},
    {4024, 3037, kNotKnown},
    {4025, 3047, kNotKnown},
    {4025, 3050, kNotKnown},
    {4027, 3086, kCaptionNames},
    {4030, 3134, kNotKnown},
    {4034, 3227, kNotKnown},
    {4034, 3225, kNotKnown},
    {1035, 2494, kNotKnown},
    {1035, 2489, kNotKnown},
    {1035, 2491, kNotKnown},
    {1041, 2684, kOneSetting},
    {1041, 2691, kOneSetting},
    {1065, 2817, kCaptionNames},
    {4001, 1120, kFileDialog},
    {4001, 1121, kFileDialog},
    {4002, 1120, kFileDialog},
    {4002, 1121, kFileDialog},
    {4003, 1120, kFileDialog},
    {4003, 1121, kFileDialog},
    {4007, 1120, kFileDialog},
    {4007, 1121, kFileDialog},
    {4008, 1120, kFileDialog},
    {4008, 1121, kFileDialog},
    {4009, 1120, kFileDialog},
    {4009, 1121, kFileDialog},
};

bool IsLabelItem(const TemplateItem& t) {
  if (t.text.empty()) return false;
  if (t.cls == u"#130") return (t.style & 0x1F) != SS_BITMAP;
  return t.cls == u"#128";   // a check box, radio button or group frame says what follows
}

// Every edit, combo and list of every page has a label: a text on its row to its left, the
// text just above it, or the frame it stands first in. Those without are listed with a reason.
TEST_F(UiResourceModuleTest, EveryInputAndListHasALabel) {
  std::ostringstream faults;
  std::set<std::pair<uint16_t, uint16_t>> lacking;
  for (int64_t p = 0; p < Pages().count; ++p) {
    const PageDesc& page = Pages().rows[p];
    DialogTemplate dlg;
    ASSERT_TRUE(Dialog(languages_[0], page.dialogId, dlg)) << page.dialogId;
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlDesc* c = UiGetPageControl(const_cast<PageDesc*>(&page), i);
      switch (c->kind) {
        case 42: case 43: case 47: case 48: case 49: case 50: case 61: case 63: case 105: break;
        default: continue;
      }
      auto self = std::find_if(dlg.items.begin(), dlg.items.end(),
                               [&](const TemplateItem& t) { return t.id == c->controlId; });
      if (self == dlg.items.end()) continue;   // the holds-its-controls test reports it
      const RECT r = self->rect;
      const LONG first_line = r.top + 12;
      bool labelled = false;
      const TemplateItem* above = nullptr;
      const TemplateItem* frame = nullptr;
      for (const TemplateItem& t : dlg.items) {
        if (&t == &*self) continue;
        const bool group = t.cls == u"#128" && (t.style & 0xF) == BS_GROUPBOX;
        if (group) {
          if (t.rect.left <= r.left && t.rect.top <= r.top && t.rect.right >= r.right &&
              t.rect.bottom >= r.top && (!frame || t.rect.top > frame->rect.top))
            frame = &t;
          continue;
        }
        const bool row = t.rect.top < first_line && r.top < t.rect.bottom;
        if (row && t.rect.right <= r.left + 2 && IsLabelItem(t)) labelled = true;
        const bool over = t.rect.left < r.right && r.left < t.rect.right &&
                          t.rect.bottom <= r.top + 1;
        if (over && (!above || t.rect.bottom > above->rect.bottom)) above = &t;
      }
      if (above && IsLabelItem(*above) && r.top - above->rect.bottom <= 6) labelled = true;
      // The first control of a titled frame: nothing of the frame stands above it.
      if (frame && !frame->text.empty() && (!above || above->rect.bottom <= frame->rect.top))
        labelled = true;
      if (labelled) continue;
      lacking.insert({page.dialogId, c->controlId});
      const bool listed = std::any_of(std::begin(kUnlabelled), std::end(kUnlabelled),
                                      [&](const Unlabelled& u) {
                                        return u.page == page.dialogId &&
                                               u.control == c->controlId;
                                      });
      if (!listed)
        faults << "    {" << page.dialogId << ", " << c->controlId << ", \"kind " << c->kind
               << "\"},\n";
    }
  }
  EXPECT_EQ(faults.str(), "");
  for (const Unlabelled& u : kUnlabelled)
    EXPECT_TRUE(lacking.count({u.page, u.control}))
        << "page " << u.page << " control " << u.control << " now has a label";
}

}  // namespace
