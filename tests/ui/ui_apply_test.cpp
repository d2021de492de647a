// The apply work of the property sheets: what a document sheet hands back by call mode and
// what it tells the sheet host, the collate fields of the result, the device sheet's stores and
// its network key, and the printer's default device mode taken into a context.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_device.h"
#include "tests/store/context_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/compstui.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace {

struct HostCall {
  UINT function;
  LPARAM first;
  LPARAM second;
};
std::vector<HostCall> g_calls;

LONG_PTR RecordingHost(HANDLE, UINT function, LPARAM first, LPARAM second) {
  g_calls.push_back({function, first, second});
  return 1;
}

int SetResultCalls() {
  int n = 0;
  for (const HostCall& c : g_calls) {
    if (c.function != CPSFUNC_SET_RESULT) continue;
    EXPECT_EQ(c.first, 0);
    EXPECT_EQ(c.second, CPSUI_OK);
    ++n;
  }
  return n;
}

std::vector<uint8_t> Filled(size_t bytes) { return std::vector<uint8_t>(bytes, 0xCD); }
DEVMODEW* Dm(std::vector<uint8_t>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }

constexpr uint16_t kDocumentSheet = 1;
constexpr uint16_t kDeviceSheet = 2;

class ApplyTest : public env_test::OpenContextTest {
 protected:
  void SetUp() override {
    OpenContextTest::SetUp();
    g_calls.clear();
    UiSetSortChoiceForTest(-1);
  }
  void TearDown() override {
    UiSetSortChoiceForTest(-1);
    if (ctx_ && ctx_->work) ctx_->work->callerDevmodeIn = ctx_->work->callerDevmodeOut = nullptr;
    OpenContextTest::TearDown();
  }
  // The work block as a sheet's init leaves it.
  void OpenSheet(uint16_t kind, DWORD mode, DEVMODEW* in, DEVMODEW* out) {
    WorkBlock* w = ctx_->work;
    w->sheetKind = kind;
    w->callMode = static_cast<int32_t>(mode);
    w->callerDevmodeIn = in;
    w->callerDevmodeOut = out;
    w->sheetCallback = reinterpret_cast<void*>(&RecordingHost);
    w->sheetHost = reinterpret_cast<HANDLE>(0x1234);
    w->sheetApplyDone = 0;
  }
  std::vector<uint8_t> Own() {
    const auto* b = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
    return std::vector<uint8_t>(b, b + DmGetDevmodeSize());
  }
  // The text of an item of a device mode of ours, read through ctx_'s item table.
  std::u16string TextOf(const std::vector<uint8_t>& dm, uint32_t id) {
    const std::vector<uint8_t> saved = Own();
    std::memcpy(DmGetDevmode(ctx_), dm.data(), dm.size());
    WCHAR text[256] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, 256);
    std::memcpy(DmGetDevmode(ctx_), saved.data(), saved.size());
    return std::u16string(text);
  }
  void SetText(uint32_t id, const char16_t* text) {
    ASSERT_NE(ItmSetItemText(ctx_, ItmFindById(ctx_, id), text), nullptr);
  }
  std::u16string Text(uint32_t id) {
    WCHAR text[256] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, 256);
    return std::u16string(text);
  }
  // Makes the printer's record carry devmode as its default device mode.
  void StoreDefault(std::vector<uint8_t> devmode) {
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    info->pDevMode = Dm(devmode);
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info), 0)) << GetLastError();
    EnvFreeMemory(info);
  }
};

// A document sheet's Apply by the caller's mode: the result is copied out and the host told
// only when the caller asked for a result.
TEST_F(ApplyTest, DocumentSheetHandsBackWhatTheCallerAskedFor) {
  struct Case {
    const char* name;
    DWORD mode;
    bool copied;
  };
  const Case kCases[] = {
      {"prompt only", DM_IN_PROMPT, false},
      {"prompt and input", DM_IN_PROMPT | DM_IN_BUFFER, false},
      {"output buffer", DM_IN_PROMPT | DM_OUT_BUFFER, true},
      {"output default", DM_IN_PROMPT | DM_OUT_DEFAULT, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    std::vector<uint8_t> out = Filled(DmGetDevmodeSize());
    OpenSheet(kDocumentSheet, c.mode, nullptr, Dm(out));
    ItmSetValue(ctx_, kItmId_dmCopies, 4);
    const uint64_t ui_mode = ItmGetValue(ctx_, kItmId_vdmPresentUIMode, nullptr);
    EXPECT_EQ(UiApplySheet(ctx_), 1);
    EXPECT_EQ(ctx_->work->sheetApplyDone, 1u);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPresentUIMode, nullptr), ui_mode);
    EXPECT_EQ(SetResultCalls(), c.copied ? 1 : 0);
    if (c.copied) {
      EXPECT_EQ(Dm(out)->dmSize, 220);
      EXPECT_EQ(Dm(out)->dmCopies, 4);
    } else {
      EXPECT_EQ(out, Filled(DmGetDevmodeSize()));
    }
  }
}

// The collate fields of an applied result: an application's own DM_COLLATE stays as copied;
// otherwise the sort choice decides, and without one DM_COLLATE is cleared whatever came in.
TEST_F(ApplyTest, AppliedResultCollateFields) {
  struct Case {
    const char* name;
    int sortChoice;   // 1 the model offers sorting, 0 not
    bool inCollate;
    int16_t inValue;  // the input's dmCollate
    uint64_t callSource;
    uint64_t sorted;  // vdmFuncSelectSort
    bool outField;
    int16_t outValue;
  };
  const Case kCases[] = {
      {"application's own collate kept", 1, true, 1, 0, 0, true, 1},
      {"the shell's collate follows sorting", 1, true, 1, 1, 0, true, 0},
      {"no collate asked, sorting on", 1, false, 0, 0, 1, true, 1},
      {"no sort choice clears an asked collate", 0, true, 1, 0, 1, false, 0},
      {"no sort choice, nothing asked", 0, false, 0, 1, 1, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UiSetSortChoiceForTest(c.sortChoice);
    ItmSetValue(ctx_, kItmId_vdmCallSrc, c.callSource);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectSort, c.sorted);
    std::vector<uint8_t> in = Own();
    Dm(in)->dmFields = c.inCollate ? (Dm(in)->dmFields | DM_COLLATE) : (Dm(in)->dmFields & ~DM_COLLATE);
    Dm(in)->dmCollate = c.inValue;
    // The context holds what the sheet made of the input.
    std::memcpy(DmGetDevmode(ctx_), in.data(), in.size());
    std::vector<uint8_t> out = Filled(DmGetDevmodeSize());
    OpenSheet(kDocumentSheet, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER, Dm(in), Dm(out));
    EXPECT_EQ(UiApplySheet(ctx_), 1);
    EXPECT_EQ((Dm(out)->dmFields & DM_COLLATE) != 0, c.outField);
    EXPECT_EQ(Dm(out)->dmCollate, c.outValue);
  }
}

// No password, network key or user code travels in the result device mode the caller gets.
TEST_F(ApplyTest, ResultCarriesNoSecrets) {
  SetText(kItmId_vdmUserCode, u"1234");
  SetText(kItmId_vdmJOBPassword, u"9999");
  SetText(kItmId_vdmStoredPassword, u"5555");
  std::vector<uint8_t> out = Filled(DmGetDevmodeSize());
  OpenSheet(kDocumentSheet, DM_IN_PROMPT | DM_OUT_BUFFER, nullptr, Dm(out));
  EXPECT_EQ(UiApplySheet(ctx_), 1);
  ASSERT_EQ(Dm(out)->dmSize, 220);
  for (uint32_t id : {kItmId_vdmUserCode, kItmId_vdmJOBPassword, kItmId_vdmStoredPassword}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(TextOf(out, id), u"");
  }
  const std::string raw(reinterpret_cast<const char*>(out.data()), out.size());
  for (const char* secret : {"1234", "9999", "5555"})
    EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
}

// The device sheet's Apply stores the device items in the printer, tells the host whatever the
// call mode, and leaves no network key behind when it is not kept: neither in the settings nor
// in the key's edit control.
TEST_F(ApplyTest, DeviceSheetStoresTheDeviceItems) {
  HWND edit = CreateWindowExW(0, u"EDIT", u"secret-key", WS_POPUP, 0, 0, 80, 20, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  PageDesc* page = UiFindPage(ctx_, 4019);
  ControlDesc* control = page ? UiFindControl(ctx_, page, 2988) : nullptr;
  ASSERT_NE(control, nullptr);
  control->window = edit;
  SetText(kItmId_wdmAuthenticationNetworkKey, u"secret-key");
  ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationMode, 0);
  ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationSecureMode, 1);
  ItmSetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, 1);
  OpenSheet(kDeviceSheet, 0, nullptr, nullptr);
  EXPECT_EQ(UiApplySheet(ctx_), 1);
  control->window = nullptr;
  EXPECT_EQ(SetResultCalls(), 1);
  EXPECT_EQ(ctx_->work->sheetApplyDone, 1u);
  EXPECT_EQ(Text(kItmId_wdmAuthenticationNetworkKey), u"");
  WCHAR shown[64] = {};
  GetWindowTextW(edit, shown, 64);
  EXPECT_EQ(std::u16string(shown), u"");
  DestroyWindow(edit);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPrnFuncAuthenticationSecureMode, nullptr), 0u);
  // The installed option is in the printer: it comes back after the context lost it.
  ItmSetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, 0);
  StgLoadItems(printer_, ctx_, kStgClassDevice, 0);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, nullptr), 1u);
}

TEST_F(ApplyTest, ApplyWithoutAHostStillStores) {
  OpenSheet(kDocumentSheet, DM_IN_PROMPT | DM_OUT_BUFFER, nullptr, nullptr);
  ctx_->work->sheetCallback = nullptr;
  EXPECT_EQ(UiApplySheet(ctx_), 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(UiApplySheet(nullptr), 0);
}

// The printer's default device mode is taken only when it has this driver's sizes; the load
// then wants this model and the driver's version.
TEST_F(ApplyTest, PrinterDefaultDevmodeIsTakenOnlyWhenItIsThisDrivers) {
  const std::vector<uint8_t> ours = Own();
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    int checked;  // UiCheckPrinterDefaultDevmode
    int loaded;   // UiLoadPrinterDefaultDevmode
  };
  const Case kCases[] = {
      {"ours", [](std::vector<uint8_t>&) {}, 1, 1},
      {"another driver's private size",
       [](std::vector<uint8_t>& b) {
         Dm(b)->dmDriverExtra = 512;
         b.resize(220 + 512);
       },
       0, 0},
      {"an older public size",
       [](std::vector<uint8_t>& b) {
         Dm(b)->dmSize = 212;
         b.erase(b.begin() + 212, b.begin() + 220);
       },
       0, 0},
      {"another model",
       [](std::vector<uint8_t>& b) {
         b[kDmOffPrivTag] ^= 0x5A;
       },
       1, 0},
      {"another version",
       [](std::vector<uint8_t>& b) {
         uint32_t v = 0;
         std::memcpy(&v, b.data() + kDmOffPrivVersion, sizeof v);
         v -= 1;
         std::memcpy(b.data() + kDmOffPrivVersion, &v, sizeof v);
       },
       1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stored = ours;
    Dm(stored)->dmCopies = 7;
    c.spoil(stored);
    StoreDefault(stored);
    EXPECT_EQ(UiHasPrinterDefaultDevmode(printer_), 1);
    ItmSetValue(ctx_, kItmId_dmCopies, 1);
    EXPECT_EQ(UiCheckPrinterDefaultDevmode(ctx_), c.checked);
    EXPECT_EQ(DmGetDevmode(ctx_)->dmCopies, c.checked ? 7 : 1)
        << "a refused default leaves the settings unchanged";
    std::memcpy(DmGetDevmode(ctx_), ours.data(), ours.size());
    EXPECT_EQ(UiLoadPrinterDefaultDevmode(ctx_), c.loaded);
    std::memcpy(DmGetDevmode(ctx_), ours.data(), ours.size());
  }
  // A printer whose record cannot be read has none.
  EXPECT_EQ(UiHasPrinterDefaultDevmode(nullptr), 0);
  EXPECT_EQ(UiCheckPrinterDefaultDevmode(nullptr), 0);
}

}  // namespace
