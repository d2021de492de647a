// The document-properties merge without a dialog and the property-sheet entry points without a
// sheet host: the size queries, the merge and the copy-out by call mode, the caller's flags in
// the result, the collate fields of a result, the check of a context's device mode, and the
// sheet host that is only ever loaded from the system folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/items/dm_convert.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/store/context_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "vxp/compstui.h"
#include "vxp/errors.h"
#include "vxp/prsht.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace {

// A zeroed device-mode buffer of exactly bytes, declaring size + extra.
std::vector<uint8_t> DevmodeBuffer(size_t bytes, uint16_t size, uint16_t extra) {
  std::vector<uint8_t> b(bytes, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
  dm->dmSpecVersion = size == 188 ? 0x320 : 0x401;
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  return b;
}

DEVMODEW* Dm(std::vector<uint8_t>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }

// The header the spooler hands the merge without a dialog.
DOCUMENTPROPERTYHEADER Header(HANDLE printer, std::u16string& name, DWORD mode, DEVMODEW* in,
                              DEVMODEW* out) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = name.data();
  header.pdmIn = in;
  header.pdmOut = out;
  header.fMode = mode;
  return header;
}

// ---- Through the library's exports ----

class MergeExportTest : public ui_test::UiLibraryTest {
 protected:
  LONG Sheets(DWORD mode, DEVMODEW* in, DEVMODEW* out, DOCUMENTPROPERTYHEADER* seen = nullptr) {
    std::u16string name = PrinterName();
    DOCUMENTPROPERTYHEADER header = Header(printer_, name, mode, in, out);
    const LONG r = documentPropertySheets_(nullptr, reinterpret_cast<LPARAM>(&header));
    if (seen) *seen = header;
    return r;
  }
  // A whole device mode of the driver, as a merge hands it out.
  std::vector<uint8_t> DriverDevmode() {
    std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
    EXPECT_EQ(Sheets(DM_OUT_BUFFER, nullptr, Dm(out)), 1);
    return out;
  }
  std::vector<BYTE> PrinterData(const char16_t* value) {
    std::u16string name = value;
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(64);
    if (GetPrinterDataW(printer_, name.data(), &type, data.data(),
                        static_cast<DWORD>(data.size()), &needed) != ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }
};

// The size queries answer 1236 and write it into the header; with an output the merge answers
// 1, copies out only when the mode asks for an output, and takes the caller's sizes. (Rows
// without an input come first: a merge context parked by an earlier call comes back with the
// settings that call merged.)
TEST_F(MergeExportTest, MergeAnswers) {
  const std::vector<uint8_t> whole = DriverDevmode();
  ASSERT_EQ(DmIsSameModelSizeAndVersion(reinterpret_cast<const DEVMODEW*>(whole.data())), 1);
  enum class In { kNone, kWhole, kPublicOnly };
  struct Case {
    const char* name;
    DWORD mode;
    In in;
    bool out;
    LONG result;
    bool written;
    uint16_t outExtra;
    int16_t copies;
  };
  const Case kCases[] = {
      {"mode 0", 0, In::kNone, true, 1236, false, 0, 0},
      {"no output", DM_OUT_BUFFER, In::kNone, false, 1236, false, 0, 0},
      {"output only", DM_OUT_BUFFER, In::kNone, true, 1, true, 1016, 1},
      {"input asked, none given", DM_IN_BUFFER | DM_OUT_BUFFER, In::kNone, true, 1, true, 1016, 1},
      {"output as the default", DM_OUT_DEFAULT, In::kNone, true, 1, true, 1016, 1},
      {"input merged", DM_IN_BUFFER | DM_OUT_BUFFER, In::kWhole, true, 1, true, 1016, 4},
      {"input of the public part only", DM_IN_BUFFER | DM_OUT_BUFFER, In::kPublicOnly, true, 1,
       true, 0, 4},
      {"input without an output mode", DM_IN_BUFFER, In::kWhole, true, 1, false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> in = c.in == In::kWhole ? whole : DevmodeBuffer(220, 220, 0);
    Dm(in)->dmFields |= DM_COPIES;
    Dm(in)->dmCopies = 4;
    std::vector<uint8_t> out(1236, 0xCD);
    DOCUMENTPROPERTYHEADER seen{};
    EXPECT_EQ(Sheets(c.mode, c.in == In::kNone ? nullptr : Dm(in), c.out ? Dm(out) : nullptr,
                     &seen),
              c.result);
    EXPECT_EQ(seen.cbOut, 1236u);
    if (!c.written) {
      EXPECT_EQ(out, std::vector<uint8_t>(1236, 0xCD));
      continue;
    }
    EXPECT_EQ(Dm(out)->dmSize, 220);
    EXPECT_EQ(Dm(out)->dmDriverExtra, c.outExtra);
    EXPECT_EQ(Dm(out)->dmCopies, c.copies);
    if (c.outExtra) {
      EXPECT_EQ(DmIsSameModelSizeAndVersion(Dm(out)), 1);
    } else {
      EXPECT_EQ(out[220], 0xCD) << "nothing past the caller's sizes";
    }
  }
  EXPECT_EQ(documentPropertySheets_(nullptr, 0), -1) << "no header at all";
}

// Cancels the sheet the thread shows as soon as its loop is idle.
void CancelSheet(void*) {
  HWND sheet = GetActiveWindow();
  if (sheet && SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

// The entry points answer without a dialog where none is asked for: sizes, the merge for a
// mode without DM_PROMPT; a sheet the user cancels answers IDCANCEL / FALSE (the sheets' own
// callbacks start and end a sheet without pages when no host calls them).
TEST_F(MergeExportTest, SheetEntryPointsWithoutASheetHost) {
  std::u16string name = PrinterName();
  std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
  EXPECT_EQ(documentProperties_(nullptr, printer_, name.data(), Dm(out), nullptr, 0), 1236);
  EXPECT_EQ(documentProperties_(nullptr, printer_, name.data(), nullptr, nullptr, DM_OUT_BUFFER),
            1236);
  VxpSetIdleHook(CancelSheet, nullptr);
  EXPECT_EQ(documentProperties_(nullptr, printer_, name.data(), Dm(out), nullptr,
                                DM_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  EXPECT_EQ(advancedDocumentProperties_(nullptr, printer_, name.data(), Dm(out), nullptr), FALSE);
  VxpSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(documentProperties_(nullptr, printer_, name.data(), Dm(out), nullptr, DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(DmIsSameModelSizeAndVersion(Dm(out)), 1);
  EXPECT_EQ(advancedDocumentProperties_(nullptr, printer_, name.data(), nullptr, nullptr), 1236);

  DOCUMENTPROPERTYHEADER doc = Header(printer_, name, DM_OUT_BUFFER, nullptr, Dm(out));
  DEVICEPROPERTYHEADER dev{};
  dev.cbSize = sizeof dev;
  dev.hPrinter = printer_;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = PROPSHEETUI_REASON_INIT;
  // Called without a host's callback a sheet starts with no pages, and its destroy reports
  // it cancelled.
  for (void* header : {static_cast<void*>(&doc), static_cast<void*>(&dev)}) {
    const bool document = header == &doc;
    SCOPED_TRACE(document ? "document" : "device");
    auto sheet = document ? documentPropertySheets_ : devicePropertySheets_;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.UserData = 0;
    info.lParamInit = reinterpret_cast<LPARAM>(header);
    EXPECT_EQ(sheet(&info, 0), 1);
    EXPECT_NE(info.UserData, 0u);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(sheet(&info, 0), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
  }
  info.Reason = PROPSHEETUI_REASON_INIT;
  EXPECT_EQ(devicePropertySheets_(nullptr, 0), -1);
  info.lParamInit = 0;
  EXPECT_EQ(devicePropertySheets_(&info, reinterpret_cast<LPARAM>(&dev)), -1);
}

// A cancelled sheet reports the printer unchanged (FALSE); learning whether the caller may
// change the printer writes no printer data, and a refusal changes nothing of the answer.
TEST_F(MergeExportTest, PrinterPropertiesWithoutASheetHost) {
  VxpSetIdleHook(CancelSheet, nullptr);
  EXPECT_EQ(printerProperties_(nullptr, printer_), FALSE);
  EXPECT_TRUE(PrinterData(u"Permission").empty());
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"Sample", TRUE));
  EXPECT_EQ(printerProperties_(nullptr, printer_), FALSE);
  VxpSetPrinterDataRefused(u"Sample", FALSE);
  VxpSetIdleHook(nullptr, nullptr);
  EXPECT_TRUE(PrinterData(u"Permission").empty());
}

// The sheet host is loaded from the system folder by its full path: a library of that name on
// the search path is never loaded (its DllMain would run in the caller's process).
TEST_F(MergeExportTest, PropertySheetLibraryComesFromTheSystemFolderOnly) {
  struct Case {
    const char* name;
    const char16_t* folder;
    bool loaded;
  };
  const Case kCases[] = {
      {"on the search path", u"C:\\Tools", false},
      {"in the system folder", u"C:\\WINDOWS\\system32", true},
  };
  WCHAR saved[1024] = {};
  const DWORD n = GetEnvironmentVariableW(u"PATH", saved, 1024);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, 1024u);
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Tools;C:\\WINDOWS"));
  std::u16string name = PrinterName();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::u16string folder = c.folder;
    const std::string place = machine_.Map((folder + u"\\compstui.dll").c_str());
    std::filesystem::create_directories(std::filesystem::path(place).parent_path());
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_module.so", place,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
    // The fake has no sheet entry: that call fails; the system folder's real host runs the
    // sheet, which is cancelled.
    VxpSetIdleHook(CancelSheet, nullptr);
    EXPECT_EQ(documentProperties_(nullptr, printer_, name.data(), Dm(out), nullptr,
                                  DM_PROMPT | DM_OUT_BUFFER),
              c.loaded ? -1 : IDCANCEL);
    VxpSetIdleHook(nullptr, nullptr);
    std::ifstream log(machine_.Map((folder + u"\\fake_module.log").c_str()));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    if (c.loaded) {
      EXPECT_NE(text.find("attach"), std::string::npos) << text;
      EXPECT_NE(text.find("detach"), std::string::npos) << "freed after the call: " << text;
    } else {
      EXPECT_EQ(text, "");
    }
    std::filesystem::remove(place);
  }
  SetEnvironmentVariableW(u"PATH", saved);
}

// ---- Through the spooler ----

class SpoolerMergeTest : public vrax_test::SamplePrinterTest {};

// The spooler's document properties reach the merge without a dialog; a request for a dialog
// goes through the sheet host to the driver's sheet (cancelled here).
TEST_F(SpoolerMergeTest, DocumentPropertiesThroughTheSpooler) {
  std::u16string name = kPrinter;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0), 1236);
  std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(out), nullptr, DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(DmIsSameModelSizeAndVersion(Dm(out)), 1);
  std::vector<uint8_t> in = out;
  Dm(in)->dmFields |= DM_COPIES;
  Dm(in)->dmCopies = 6;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(out), Dm(in),
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 6);
  VxpSetIdleHook(CancelSheet, nullptr);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(out), nullptr,
                                DM_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  VxpSetIdleHook(nullptr, nullptr);
}

// An application's duplex choice comes back as it asked, in portrait and landscape: the
// binding type behind it is the one that edge means on that page (1 top, 3 left), and the
// public field reads back unchanged.
TEST_F(SpoolerMergeTest, DuplexEdgeHoldsInBothOrientations) {
  constexpr size_t kDuplexTypeOffset = 451;  // u8 vdmDuplexType
  constexpr short kLongEdge = 2;             // dmDuplex values
  constexpr short kShortEdge = 3;
  const struct {
    short orientation;
    short duplex;
    uint8_t type;
  } kCases[] = {
      {DMORIENT_PORTRAIT, kLongEdge, 3},
      {DMORIENT_PORTRAIT, kShortEdge, 1},
      {DMORIENT_LANDSCAPE, kLongEdge, 1},
      {DMORIENT_LANDSCAPE, kShortEdge, 3},
  };
  std::u16string name = kPrinter;
  std::vector<uint8_t> base = DevmodeBuffer(1236, 0, 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(base), nullptr, DM_OUT_BUFFER),
            IDOK);
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "dmOrientation " << c.orientation << ", dmDuplex "
                                    << c.duplex);
    std::vector<uint8_t> in = base;
    Dm(in)->dmFields |= DM_ORIENTATION | DM_DUPLEX;
    Dm(in)->dmOrientation = c.orientation;
    Dm(in)->dmDuplex = c.duplex;
    std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(out), Dm(in),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(Dm(out)->dmOrientation, c.orientation);
    EXPECT_EQ(Dm(out)->dmDuplex, c.duplex);
    EXPECT_EQ(out[kDuplexTypeOffset], c.type);
    // Handed back once more, the device mode stays as it is.
    std::vector<uint8_t> again = DevmodeBuffer(1236, 0, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(again), Dm(out),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(Dm(again)->dmDuplex, c.duplex);
    EXPECT_EQ(again[kDuplexTypeOffset], c.type);
  }
}

// ---- In-process ----

class MergeContextTest : public env_test::OpenContextTest {
 protected:
  // The context's settings as a whole device mode of ours.
  std::vector<uint8_t> Ours() {
    std::vector<uint8_t> b(DmGetDevmodeSize());
    std::memcpy(b.data(), DmGetDevmode(ctx_), b.size());
    return b;
  }
  LONG Merge(DWORD mode, DEVMODEW* in, DEVMODEW* out) {
    std::u16string name = kPrinter;
    DOCUMENTPROPERTYHEADER header = Header(printer_, name, mode, in, out);
    return UiMergeDocumentDevmode(&header);
  }
  // An item of a device mode of ours, read through ctx_'s item table.
  uint64_t ItemOf(const std::vector<uint8_t>& dm, uint32_t id) {
    const std::vector<uint8_t> saved = Ours();
    std::memcpy(DmGetDevmode(ctx_), dm.data(), dm.size());
    const uint64_t value = ItmGetValue(ctx_, id, nullptr);
    std::memcpy(DmGetDevmode(ctx_), saved.data(), saved.size());
    return value;
  }
  void SetPrivateU32(std::vector<uint8_t>& dm, uint32_t offset, uint32_t value) {
    std::memcpy(dm.data() + 220 + offset, &value, sizeof value);
  }
  uint32_t PrivateU32(const uint8_t* dm, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, dm + 220 + offset, sizeof value);
    return value;
  }
};

TEST_F(MergeContextTest, MergeWithoutAContextFails) {
  std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
  EnvFailContextStep(1);
  EXPECT_EQ(Merge(DM_OUT_BUFFER, nullptr, Dm(out)), -1);
  EnvFailContextStep(0);
  EXPECT_EQ(Merge(DM_OUT_BUFFER, nullptr, Dm(out)), 1);
  EXPECT_EQ(UiMergeDocumentDevmode(nullptr), -1);
}

// The caller's mode bits become the result's call source and permission, while what is
// installed on this machine and whether the user code was asked for never come from the
// caller's device mode.
TEST_F(MergeContextTest, CallerFlagsReachTheResult) {
  ItmSetValue(ctx_, kItmId_vdmJBInstalled, 1);
  ItmSetValue(ctx_, kItmId_vdmPLInstalled, 1);
  ItmSetValue(ctx_, kItmId_vdmUserCodeGet, 1);
  ItmSetValue(ctx_, kItmId_vdmUserCodeDLL, 1);
  std::vector<uint8_t> in = Ours();
  ItmSetValue(ctx_, kItmId_vdmJBInstalled, 0);
  ItmSetValue(ctx_, kItmId_vdmPLInstalled, 0);
  ItmSetValue(ctx_, kItmId_vdmUserCodeGet, 0);
  ItmSetValue(ctx_, kItmId_vdmUserCodeDLL, 0);
  struct Case {
    DWORD extra;
    uint64_t callSource, noPermission;
  };
  const Case kCases[] = {
      {0, 0, 0},
      {DM_USER_DEFAULT, 1, 0},
      {DM_NOPERMISSION, 0, 1},
      {DM_USER_DEFAULT | DM_NOPERMISSION, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.extra);
    std::vector<uint8_t> out = DevmodeBuffer(1236, 0, 0);
    ASSERT_EQ(Merge(DM_IN_BUFFER | DM_OUT_BUFFER | c.extra, Dm(in), Dm(out)), 1);
    ASSERT_EQ(DmIsSameModelSizeAndVersion(Dm(out)), 1);
    EXPECT_EQ(ItemOf(out, kItmId_vdmCallSrc), c.callSource);
    EXPECT_EQ(ItemOf(out, kItmId_vdmOSKind), 2u);
    EXPECT_EQ(ItemOf(out, kItmId_vdmNoPermission), c.noPermission);
    EXPECT_EQ(ItemOf(out, kItmId_vdmServerClientMode), 0u);
    EXPECT_EQ(ItemOf(out, kItmId_vdmJBInstalled), 0u);
    EXPECT_EQ(ItemOf(out, kItmId_vdmPLInstalled), 0u);
    EXPECT_EQ(ItemOf(out, kItmId_vdmUserCodeGet), 0u);
    EXPECT_EQ(ItemOf(out, kItmId_vdmUserCodeDLL), 0u);
  }
}

// The collate fields of a result: the sort choice decides, except that an application that set
// DM_COLLATE itself keeps what was copied; DM_OUT_DEFAULT alone corrects the context's own.
TEST_F(MergeContextTest, ResultCollateFollowsTheSortChoice) {
  ASSERT_EQ(CapIsSortAvailable(ctx_), 1) << "the sample model offers sorting";
  struct Case {
    const char* name;
    DWORD mode;
    uint16_t inSize;      // 0: no input
    bool inCollate;
    uint64_t callSource;
    bool written;
    int16_t outCollate;
    uint16_t outSize;
  };
  const Case kCases[] = {
      {"application asked for collation", DM_OUT_BUFFER, 220, true, 0, true, 1, 220},
      {"the shell asked for collation", DM_OUT_BUFFER, 220, true, 1, true, 0, 220},
      {"application did not ask", DM_OUT_BUFFER, 220, false, 0, true, 0, 220},
      {"no input", DM_OUT_BUFFER, 0, false, 0, true, 0, 220},
      {"input of the old public size", DM_OUT_BUFFER, 188, false, 0, true, 0, 188},
      {"no output mode", DM_IN_BUFFER, 220, true, 0, false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ItmSetValue(ctx_, kItmId_dmCollate, 1);
    DmSetPublicFieldBits(ctx_, DM_COLLATE, 0);
    ASSERT_EQ(DmGetDevmode(ctx_)->dmCollate, 1);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectSort, 0);
    ItmSetValue(ctx_, kItmId_vdmCallSrc, c.callSource);
    std::vector<uint8_t> in = DevmodeBuffer(size_t{c.inSize} + 1016, c.inSize, 1016);
    if (c.inCollate) Dm(in)->dmFields |= DM_COLLATE;
    std::vector<uint8_t> out(1236, 0xCD);
    ctx_->work->callMode = static_cast<int32_t>(c.mode);
    ctx_->work->callerDevmodeIn = c.inSize ? Dm(in) : nullptr;
    ctx_->work->callerDevmodeOut = Dm(out);
    EXPECT_EQ(UiCopyResultDevmode(ctx_), 1);
    ctx_->work->callerDevmodeIn = ctx_->work->callerDevmodeOut = nullptr;
    if (!c.written) {
      EXPECT_EQ(out, std::vector<uint8_t>(1236, 0xCD));
      continue;
    }
    EXPECT_EQ(Dm(out)->dmSize, c.outSize);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
    EXPECT_TRUE(Dm(out)->dmFields & DM_COLLATE);
    EXPECT_EQ(Dm(out)->dmCollate, c.outCollate);
  }

  // DM_OUT_DEFAULT without the merge's creation flag: the copy as it is, then the context's own
  // collate fields follow the sort choice.
  ItmSetValue(ctx_, kItmId_dmCollate, 1);
  std::vector<uint8_t> out(1236, 0xCD);
  ctx_->work->callMode = DM_OUT_DEFAULT;
  ctx_->work->callerDevmodeOut = Dm(out);
  EXPECT_EQ(UiCopyResultDevmode(ctx_), 1);
  ctx_->work->callerDevmodeOut = nullptr;
  EXPECT_EQ(Dm(out)->dmCollate, 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmCollate, nullptr), 0u);
  EXPECT_TRUE(DmGetDevmode(ctx_)->dmFields & DM_COLLATE);
}

// A context's device mode is kept when it is ours (an older minor version upgraded in place)
// and reset to the defaults when its sizes, model or major version are not.
TEST_F(MergeContextTest, ContextDevmodeIsKeptOrReset) {
  const std::vector<uint8_t> ours = Ours();
  const uint32_t driver = PrivateU32(ours.data(), kDmPrivOffVersion);
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&, uint32_t driver);
    int kept;
  };
  const Case kCases[] = {
      {"ours", [](std::vector<uint8_t>&, uint32_t) {}, 1},
      {"older minor",
       [](std::vector<uint8_t>& b, uint32_t v) {
         v -= 1;
         std::memcpy(b.data() + 220 + kDmPrivOffVersion, &v, sizeof v);
       },
       1},
      {"older major",
       [](std::vector<uint8_t>& b, uint32_t v) {
         v -= 100;
         std::memcpy(b.data() + 220 + kDmPrivOffVersion, &v, sizeof v);
       },
       0},
      {"another model's tag",
       [](std::vector<uint8_t>& b, uint32_t) {
         const uint32_t tag = 0x12345678;
         std::memcpy(b.data() + 220 + kDmPrivOffTag, &tag, sizeof tag);
       },
       0},
      {"another private size",
       [](std::vector<uint8_t>& b, uint32_t) { Dm(b)->dmDriverExtra = 1000; }, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> dm = ours;
    Dm(dm)->dmCopies = 3;
    c.spoil(dm, driver);
    std::memcpy(DmGetDevmode(ctx_), dm.data(), dm.size());
    EXPECT_EQ(UiCheckContextDevmode(ctx_), c.kept);
    const DEVMODEW* after = DmGetDevmode(ctx_);
    EXPECT_EQ(after->dmSize, 220);
    EXPECT_EQ(after->dmDriverExtra, 1016);
    EXPECT_EQ(DmIsSameModelSizeAndVersion(after), 1);
    EXPECT_EQ(PrivateU32(reinterpret_cast<const uint8_t*>(after), kDmPrivOffVersion), driver);
    EXPECT_EQ(after->dmCopies, c.kept ? 3 : 1);
  }
}

}  // namespace
