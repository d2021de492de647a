// Property sheet pages: CreatePropertySheetPageW copies the caller's record and its dialog
// template (restyled as a child dialog), calls the page's callback (PSPCB_ADDREF now,
// PSPCB_CREATE before its window, PSPCB_RELEASE when the page goes) and keeps *pcRefParent.
#include <cstring>
#include <mutex>
#include <set>

#include "platform/src/psh_internal.h"
#include "vxp/module.h"

namespace vxp {
namespace {

constexpr uint32_t kPageMagic = 0x50534850;  // "PHSP"
constexpr size_t kMaxIndirectTemplate = 1u << 20;  // a caller's template of unknown size

std::mutex& PagesLock() {
  static std::mutex m;
  return m;
}
std::set<HPROPSHEETPAGE>& Pages() {
  static std::set<HPROPSHEETPAGE> pages;
  return pages;
}

// Walks a dialog template within limit bytes: its length (0 when malformed), its size in
// dialog units, its style's offset and its caption.
struct TemplateInfo {
  size_t length = 0;
  size_t styleAt = 0;
  size_t posAt = 0;
  short cx = 0, cy = 0;
  std::u16string caption;
};

class Walker {
 public:
  Walker(const BYTE* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  size_t at() const { return at_; }
  WORD W() {
    if (!ok_ || at_ + 2 > n_) return ok_ = false, 0;
    WORD v;
    std::memcpy(&v, p_ + at_, 2);
    at_ += 2;
    return v;
  }
  void Skip(size_t k) {
    if (!ok_ || at_ + k > n_) ok_ = false;
    else at_ += k;
  }
  void Str(std::u16string* out) {
    for (WORD c = W(); ok_ && c; c = W())
      if (out) out->push_back(static_cast<char16_t>(c));
  }
  void SzOrOrd() {
    WORD first = W();
    if (!ok_ || first == 0) return;
    if (first == 0xFFFF) {
      W();
      return;
    }
    Str(nullptr);
  }
  void Align4() { at_ = (at_ + 3) & ~static_cast<size_t>(3); }

 private:
  const BYTE* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

bool Walk(const BYTE* bytes, size_t limit, TemplateInfo& info) {
  Walker r(bytes, limit);
  WORD ver = r.W(), sig = r.W();
  bool ex = r.ok() && ver == 1 && sig == 0xFFFF;
  DWORD style = 0;
  if (ex) {
    r.Skip(8);  // help id, extended style
    info.styleAt = 12;
  } else {
    info.styleAt = 0;
  }
  Walker head(bytes + info.styleAt, limit > info.styleAt ? limit - info.styleAt : 0);
  WORD lo = head.W(), hi = head.W();
  style = (static_cast<DWORD>(hi) << 16) | lo;
  size_t fixed = ex ? 26 : 18;
  r = Walker(bytes, limit);
  r.Skip(fixed - 10);
  WORD count = r.W();
  info.posAt = r.at();
  r.Skip(4);
  info.cx = static_cast<short>(r.W());
  info.cy = static_cast<short>(r.W());
  r.SzOrOrd();  // menu
  r.SzOrOrd();  // class
  r.Str(&info.caption);
  if (style & DS_SETFONT) {
    r.W();
    if (ex) r.Skip(4);  // weight, italic, charset
    r.Str(nullptr);
  }
  if (!r.ok() || !head.ok() || info.cx < 0 || info.cy < 0) return false;
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.Align4();
    r.Skip(ex ? 24 : 18);
    r.SzOrOrd();  // class
    r.SzOrOrd();  // text
    r.Skip(r.W());
  }
  if (!r.ok()) return false;
  info.length = r.at();
  return true;
}

void Call(HPROPSHEETPAGE page, UINT message) {
  PROPSHEETPAGEW* psp = page->Record();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, message, psp);
}

// The page's template, copied and restyled as a child of the sheet; false with the error set.
bool CopyTemplate(VxpPropSheetPageTag& page) {
  PROPSHEETPAGEW* psp = page.Record();
  const BYTE* bytes = nullptr;
  size_t limit = 0;
  if (psp->dwFlags & PSP_DLGINDIRECT) {
    bytes = reinterpret_cast<const BYTE*>(psp->pResource);
    limit = kMaxIndirectTemplate;
  } else if (psp->pszTemplate) {
    HRSRC res = FindResourceW(psp->hInstance, psp->pszTemplate, RT_DIALOG);
    if (!res) return false;
    bytes = static_cast<const BYTE*>(LockResource(LoadResource(psp->hInstance, res)));
    limit = SizeofResource(psp->hInstance, res);
  }
  if (!bytes) return SetLastError(ERROR_INVALID_PARAMETER), false;
  TemplateInfo info;
  if (!Walk(bytes, limit, info)) return SetLastError(ERROR_INVALID_DATA), false;
  page.dialog.assign(bytes, bytes + info.length);
  DWORD style;
  std::memcpy(&style, page.dialog.data() + info.styleAt, 4);
  style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED |
             DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE | DS_SYSMODAL | DS_ABSALIGN);
  style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
  std::memcpy(page.dialog.data() + info.styleAt, &style, 4);
  std::memset(page.dialog.data() + info.posAt, 0, 4);  // x, y: the sheet places it
  page.cx = info.cx;
  page.cy = info.cy;
  if (page.title.empty()) page.title = info.caption;
  return true;
}

}  // namespace

std::u16string PshText(HINSTANCE instance, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    const WCHAR* s = nullptr;
    int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)),
                        reinterpret_cast<LPWSTR>(&s), 0);
    return n > 0 && s ? std::u16string(s, static_cast<size_t>(n)) : std::u16string();
  }
  std::u16string_view v;
  return NameView(text, v) ? std::u16string(v) : std::u16string();
}

bool PshIsPage(HPROPSHEETPAGE page) {
  std::lock_guard<std::mutex> g(PagesLock());
  return page && Pages().count(page) && page->magic == kPageMagic;
}

bool PshPageMayCreate(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW* psp = page->Record();
  if (!(psp->dwFlags & PSP_USECALLBACK) || !psp->pfnCallback) return true;
  return psp->pfnCallback(nullptr, PSPCB_CREATE, psp) != 0;
}

HWND PshCreatePageWindow(HPROPSHEETPAGE page, HWND sheet) {
  PROPSHEETPAGEW* psp = page->Record();
  return CreateDialogIndirectParamW(psp->hInstance,
                                    reinterpret_cast<LPCDLGTEMPLATEW>(page->dialog.data()), sheet,
                                    psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
}

void PshReleasePage(HPROPSHEETPAGE page) {
  {
    std::lock_guard<std::mutex> g(PagesLock());
    if (!page || !Pages().erase(page)) return;
  }
  Call(page, PSPCB_RELEASE);
  PROPSHEETPAGEW* psp = page->Record();
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent && *psp->pcRefParent > 0)
    --*psp->pcRefParent;
  page->magic = 0;
  delete page;
}

}  // namespace vxp

using namespace vxp;

VXP_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  return Guarded<HPROPSHEETPAGE>(nullptr, [&]() -> HPROPSHEETPAGE {
    if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > kPshMaxRecordBytes)
      return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    auto made = std::make_unique<VxpPropSheetPageTag>();
    made->record.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(made->record.data(), page, page->dwSize);
    PROPSHEETPAGEW* psp = made->Record();
    if (psp->dwFlags & PSP_USETITLE) made->title = PshText(psp->hInstance, psp->pszTitle);
    if (!CopyTemplate(*made)) return nullptr;
    made->magic = kPageMagic;
    HPROPSHEETPAGE handle = made.release();
    {
      std::lock_guard<std::mutex> g(PagesLock());
      Pages().insert(handle);
    }
    if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) ++*psp->pcRefParent;
    Call(handle, PSPCB_ADDREF);
    return handle;
  });
}

VXP_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!PshIsPage(page)) return Fail(ERROR_INVALID_PARAMETER);
    PshReleasePage(page);
    return TRUE;
  });
}
