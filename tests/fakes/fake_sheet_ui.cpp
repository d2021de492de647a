// A fake printer user-interface library whose sheet callbacks do what a real one does through
// the property-sheet host: at INIT it keeps its state as the user data and adds one or two
// pages built from an in-memory template; a page's check box marks the sheet changed; a page
// that applies writes the output device mode; at DESTROY, when the sheet ended with OK, it
// reports result 1 (CPSFUNC_SET_RESULT with 0 and 1). Every reason and page notification is
// logged ("entry;entry;..."), read with FakeLog; FakeSheetSet scripts the next sheets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/fake_sheet_ui.h"
#include "vxp/commctrl.h"
#include "vxp/compstui.h"
#include "vxp/errors.h"
#include "vxp/printui.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

std::string g_log;
FakeSheetScript g_script{0, 2, 0};

void Log(const std::string& entry) {
  if (!g_log.empty()) g_log += ';';
  g_log += entry;
}

struct Sheet;
// A page's lParam: its sheet and its number.
struct PageData {
  Sheet* sheet;
  int number;
};

struct Sheet {
  const char* kind = "doc";  // "doc" or "dev"
  DOCUMENTPROPERTYHEADER* document = nullptr;
  bool applied = false;
  PageData pages[2] = {{this, 1}, {this, 2}};
};

// A page: a check box and a label, as a dialog template would give them.
class Template {
 public:
  Template() {
    DLGTEMPLATE head{};
    head.style = WS_CHILD | DS_CONTROL;
    head.cdit = 2;
    head.cx = 200;
    head.cy = 100;
    Put(&head, sizeof head);
    Words({0, 0, 0});  // no menu, the default class, no caption
    Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 120, 12,
         kFakeSheetCheckId, 0x0080, u"Changed");
    Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 30, 150, 10, kFakeSheetLabelId, 0x0082,
         u"A page of the fake");
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Put(const void* p, size_t bytes) {
    const auto* w = static_cast<const WORD*>(p);
    words_.insert(words_.end(), w, w + bytes / 2);
  }
  void Words(std::initializer_list<WORD> ws) { words_.insert(words_.end(), ws); }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
            const char16_t* text) {
    if (words_.size() % 2) words_.push_back(0);  // items start on a DWORD
    DLGITEMTEMPLATE item{};
    item.style = style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Put(&item, sizeof item);
    Words({0xFFFF, atom});
    for (const char16_t* c = text; *c; ++c) words_.push_back(static_cast<WORD>(*c));
    Words({0, 0});  // the text's end, no creation data
  }
  std::vector<WORD> words_;
};

const Template& PageTemplate() {
  static const Template t;
  return t;
}

PageData* DataOf(HWND page) {
  return reinterpret_cast<PageData*>(GetWindowLongPtrW(page, DWLP_USER));
}

std::string PageName(HWND page) {
  PageData* d = DataOf(page);
  return "page" + std::to_string(d ? d->number : 0);
}

INT_PTR PageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* record = reinterpret_cast<PROPSHEETPAGEW*>(lparam);
      SetWindowLongPtrW(page, DWLP_USER, record->lParam);
      Log(PageName(page) + " INITDIALOG");
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kFakeSheetCheckId && HIWORD(wparam) == BN_CLICKED) {
        Log(PageName(page) + " changed");
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<PSHNOTIFY*>(lparam);
      std::string name = PageName(page);
      switch (n->hdr.code) {
        case PSN_SETACTIVE: Log(name + " SETACTIVE"); break;
        case PSN_KILLACTIVE: Log(name + " KILLACTIVE"); break;
        case PSN_QUERYCANCEL: Log(name + " QUERYCANCEL"); break;
        case PSN_RESET: Log(name + " RESET"); break;
        case PSN_APPLY: {
          Log(name + " APPLY ok=" + std::to_string(n->lParam ? 1 : 0));
          if (PageData* d = DataOf(page)) {
            Sheet* s = d->sheet;
            s->applied = true;
            if (s->document && s->document->pdmOut) {
              s->document->pdmOut->dmFields |= DM_COPIES;
              s->document->pdmOut->dmCopies = g_script.copies;
            }
          }
          break;
        }
        default: return FALSE;
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);  // PSNRET_NOERROR, and no page kept
      return TRUE;
    }
    default: return FALSE;
  }
}

// Adds the scripted pages: the first from its record (the host creates it), the second made
// here and handed over as a page handle.
void AddPages(PROPSHEETUI_INFO* info, Sheet* s) {
  for (int i = 0; i < g_script.pages && i < 2; ++i) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    page.pResource = PageTemplate().get();
    page.pszTitle = i == 0 ? u"Fake one" : u"Fake two";
    page.pfnDlgProc = &PageProc;
    page.lParam = reinterpret_cast<LPARAM>(&s->pages[i]);
    LONG_PTR handle = 0;
    if (i == 0) {
      handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                     reinterpret_cast<LPARAM>(&page), 0);
    } else if (HPROPSHEETPAGE made = CreatePropertySheetPageW(&page)) {
      handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                     reinterpret_cast<LPARAM>(made), 0);
    }
    Log(std::string(s->kind) + " add page" + std::to_string(i + 1) + "=" + (handle ? "1" : "0"));
  }
}

LONG Sheets(const char* kind, PROPSHEETUI_INFO* info, LPARAM lparam) {
  auto* s = reinterpret_cast<Sheet*>(info->UserData);
  std::string k = kind;
  const std::string ud = std::string(" ud=") + (s ? "1" : "0");
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      s = new Sheet;
      s->kind = kind;
      if (k == "doc") {
        s->document = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        Log("doc INIT cb=" + std::to_string(s->document->cbSize) +
            " mode=" + std::to_string(s->document->fMode));
      } else {
        auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
        Log("dev INIT cb=" + std::to_string(h->cbSize) + " flags=" + std::to_string(h->Flags));
      }
      info->UserData = reinterpret_cast<ULONG_PTR>(s);
      AddPages(info, s);
      if (g_script.fail_init) {
        // As a real library does: what it made is released before it refuses.
        info->UserData = 0;
        delete s;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);  // left over from its own calls
        return -1;
      }
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      Log(k + " HEADER cb=" + std::to_string(h->cbSize) + ud);
      h->pTitle = const_cast<LPWSTR>(u"Fake Sheet");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<SETRESULT_INFO*>(lparam);
      Log(k + " SET_RESULT result=" + std::to_string(r->Result) + ud);
      info->Result = static_cast<ULONG_PTR>(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      Log(k + " DESTROY ok=" + std::to_string(lparam ? 1 : 0) + ud);
      if (s && lparam && s->applied) {
        LONG_PTR called = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
        Log(k + " set-result -> " + std::to_string(called));
      }
      delete s;
      info->UserData = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON: Log(k + " GET_ICON"); return -1;
    default: return 1;
  }
}

}  // namespace

VRAX_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (!info) {  // the merge without a dialog
    Log("doc merge");
    return 1;
  }
  return Sheets("doc", info, lparam);
}

VRAX_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (!info) return -1;
  return Sheets("dev", info, lparam);
}

VRAX_EXPORT void FakeReset() {
  g_log.clear();
  g_script = FakeSheetScript{0, 2, 0};
}

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) {
  if (out && size) {
    size_t n = std::min<size_t>(g_log.size(), size - 1);
    std::memcpy(out, g_log.data(), n);
    out[n] = 0;
  }
  return static_cast<DWORD>(g_log.size());
}

VRAX_EXPORT void FakeSheetSet(const FakeSheetScript* script) {
  if (script) g_script = *script;
}
