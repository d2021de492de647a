// The device capabilities as the spooler asks the library for them (DrvDeviceCapabilities of
// VRAXUI.DLL): the index table, the lists of the sample model, the answers read from the
// printer's data, its driver ini and its default device mode, and what a failing context
// answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/stg_device.h"
#include "tests/ui/ui_caps_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_entry.h"
#include "vxp/profile.h"

namespace {

constexpr DWORD kNone = static_cast<DWORD>(-1);
constexpr WCHAR kUnwritten = 0xFFFF;

// The default device mode a case gives the printer.
enum class Default { kOurs, kPublicOnly, kNone };

class CapsTest : public ui_test::UiLibraryTest {
 protected:
  DWORD Caps(WORD index, void* out = nullptr, DEVMODEW* dm = nullptr, HANDLE printer = nullptr) {
    std::u16string device = PrinterName();
    return deviceCapabilities_(printer ? printer : printer_, device.data(), index, out, dm);
  }
  // The texts of count slots of stride units.
  static std::vector<std::u16string> Texts(const std::vector<WCHAR>& buffer, int count,
                                           uint32_t stride) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i) texts.emplace_back(buffer.data() + size_t(i) * stride);
    return texts;
  }
  // A second printer of the sample driver without any default device mode.
  HANDLE PrinterWithoutDevmode() {
    if (HANDLE opened = vrax_test::OpenSamplePrinter(u"Bare")) {
      handles_.push_back(opened);
      return opened;
    }
    std::u16string name = u"Bare", port = vrax_install::kPortName, proc = u"WinPrint",
                   driver = vrax_test::kSampleDriverName, raw = u"RAW";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.pPrintProcessor = proc.data();
    pi.pDatatype = raw.data();
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED;
    pi.Priority = pi.DefaultPriority = 1;
    // Added with the driver's set-up skipped: the driver would store its default.
    const BOOL skipped = VxpSkipDriverSetUp(TRUE);
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    const DWORD err = GetLastError();
    VxpSkipDriverSetUp(skipped);
    EXPECT_NE(added, nullptr) << err;
    if (added) ClosePrinter(added);
    return Open(u"Bare");
  }
  // The printer of a case: the sample with a default device mode of ours (edit applied), or
  // with the public defaults only, or a printer without any; its lock value set, or removed
  // for a lock of -1.
  HANDLE CasePrinter(Default which, const std::function<void(uint8_t*)>& edit,
                     const char16_t* lock_value, int lock) {
    HANDLE printer = printer_;
    if (which == Default::kNone) {
      printer = PrinterWithoutDevmode();
    } else if (which == Default::kPublicOnly) {
      ui_test::StorePublicDefaults(printer_, kPrinter);
    } else {
      std::vector<uint8_t> bytes = ui_test::OurDevmode(printer_);
      edit(bytes.data());
      ui_test::StoreDefaultDevmode(printer_, bytes);
    }
    if (!printer) return nullptr;
    std::u16string name = lock_value;
    DeletePrinterDataW(printer, name.data());
    if (lock >= 0) ui_test::SetLockByte(printer, lock_value, static_cast<uint8_t>(lock));
    return printer;
  }
};

TEST_F(CapsTest, IndexTableAnswers) {
  struct Case {
    WORD index;
    DWORD answer;
  };
  const Case cases[] = {
      {0, kNone},   {34, kNone},  {65535, kNone}, {DC_SIZE, 220},       {DC_EXTRA, 1016},
      {DC_VERSION, 0x401},        {DC_DRIVER, 0x400},                   {DC_FILEDEPENDENCIES, 0},
      {DC_ORIENTATION, 90},       {DC_COPIES, 999},                     {DC_BINADJUST, kNone},
      {DC_EMF_COMPLIANT, kNone},  {DC_DATATYPE_PRODUCED, kNone},        {DC_MANUFACTURER, kNone},
      {DC_MODEL, kNone},          {DC_PRINTERMEM, kNone},               {DC_PRINTRATEUNIT, 1},
      {DC_PERSONALITY, 1},        {DC_MINEXTENT, 1397 << 16 | 1397},
      {DC_MAXEXTENT, 4580 << 16 | 3050},
      // The option rules offer sorting; stapling needs a finisher the sample lacks.
      {DC_COLLATE, 1},            {DC_STAPLE, 0},
      // Fonts as bitmaps only: the sample printer's settings do not download them.
      {DC_TRUETYPE, DCTT_BITMAP},
  };
  for (const Case& c : cases) EXPECT_EQ(Caps(c.index), c.answer) << "index " << c.index;
  EXPECT_EQ(Caps(DC_SIZE) + Caps(DC_EXTRA), 1236u);
}

TEST_F(CapsTest, PersonalityWritesVrax) {
  std::vector<WCHAR> out(40, kUnwritten);
  EXPECT_EQ(Caps(DC_PERSONALITY, out.data()), 1u);
  EXPECT_EQ(std::u16string(out.data()), u"VRAX");
  for (size_t k = 4; k < kUiPersonalityChars; ++k) EXPECT_EQ(out[k], 0) << k;
  EXPECT_EQ(out[kUiPersonalityChars], kUnwritten);
}

TEST_F(CapsTest, SampleListsThroughTheSpoolersCall) {
  std::vector<uint16_t> papers(8, 0xEEEE);
  EXPECT_EQ(Caps(DC_PAPERS), 7u);
  EXPECT_EQ(Caps(DC_PAPERS, papers.data()), 7u);
  EXPECT_EQ(papers, (std::vector<uint16_t>{9, 1, 8, 5, 13, 11, 3, 0xEEEE}));
  std::vector<int32_t> sizes(14);
  EXPECT_EQ(Caps(DC_PAPERSIZE, sizes.data()), 7u);
  EXPECT_EQ(sizes[0], 2100);
  EXPECT_EQ(sizes[13], 4318);
  std::vector<WCHAR> names(7 * kUiPaperNameChars, kUnwritten);
  EXPECT_EQ(Caps(DC_PAPERNAMES, names.data()), 7u);
  EXPECT_EQ(Texts(names, 7, kUiPaperNameChars),
            (std::vector<std::u16string>{u"A4", u"Letter", u"A3", u"Legal", u"B5", u"A5",
                                         u"Tabloid"}));

  std::vector<uint16_t> bins(4);
  EXPECT_EQ(Caps(DC_BINS, bins.data()), 4u);
  EXPECT_EQ(bins, (std::vector<uint16_t>{7, 1, 3, 282}));
  std::vector<WCHAR> bin_names(4 * kUiBinNameChars, kUnwritten);
  EXPECT_EQ(Caps(DC_BINNAMES, bin_names.data()), 4u);
  EXPECT_EQ(Texts(bin_names, 4, kUiBinNameChars),
            (std::vector<std::u16string>{u"Auto Select", u"Tray 1", u"Tray 2", u"Bypass Tray"}));

  std::vector<int32_t> resolutions(4);
  EXPECT_EQ(Caps(DC_ENUMRESOLUTIONS, resolutions.data()), 2u);
  EXPECT_EQ(resolutions, (std::vector<int32_t>{600, 600, 1200, 1200}));

  // The caller's device mode is merged before the answer.
  const DWORD fields = Caps(DC_FIELDS);
  EXPECT_NE(fields, kNone);
  EXPECT_NE(fields & DM_PAPERSIZE, 0u);
}

struct NupCase {
  const char* what;
  int lock;  // -1: no lock value
  Default which;
  uint8_t kind;
  std::vector<uint32_t> values;
};

// Count and fill answer from the same settings: the count is the number of values written.
TEST_F(CapsTest, NupValuesAreTheOnesCounted) {
  const NupCase cases[] = {
      {"no lock", -1, Default::kOurs, 2, {1, 2, 4, 9, 16}},
      {"lock 0x18: not locked", 0x18, Default::kOurs, 2, {1, 2, 4, 9, 16}},
      {"locked to kind 2", 0x08, Default::kOurs, 2, {1, 4}},
      {"locked to kind 0", 0x08, Default::kOurs, 0, {1}},
      {"locked to a kind the table lacks", 0x08, Default::kOurs, 7, {1}},
      {"locked, default device mode without our part", 0x08, Default::kPublicOnly, 0, {1}},
      {"locked, no default device mode", 0x08, Default::kNone, 0, {}},
  };
  for (const NupCase& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE printer = CasePrinter(c.which, [&](uint8_t* dm) { dm[kDmOffNUPPOSTKind] = c.kind; },
                                 ui_test::kDefaultLockValue, c.lock);
    ASSERT_NE(printer, nullptr);
    const auto n = static_cast<DWORD>(c.values.size());
    EXPECT_EQ(Caps(DC_NUP, nullptr, nullptr, printer), n);
    std::vector<uint32_t> out(6, 0xEEEE);
    EXPECT_EQ(Caps(DC_NUP, out.data(), nullptr, printer), n);
    std::vector<uint32_t> want = c.values;
    want.resize(6, 0xEEEE);
    EXPECT_EQ(out, want);
  }
}

TEST_F(CapsTest, DuplexFromTheStoredUnitAndTheLock) {
  struct Case {
    const char* what;
    int stored;  // -1: no value
    int lock;    // -1: no lock value
    DWORD answer;
  };
  const Case cases[] = {
      {"nothing stored", -1, 0x20, kNone},
      {"a unit stored", 1, -1, 1},
      {"no unit, built in by the lock", 0, 0x20, 1},
      {"no unit, lock without it", 0, 0x08, 0},
      {"no unit, no lock", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string duplex = u"Duplex", lock = ui_test::kDefaultLockValue;
    DeletePrinterDataW(printer_, duplex.data());
    DeletePrinterDataW(printer_, lock.data());
    if (c.stored >= 0) {
      const uint32_t v = static_cast<uint32_t>(c.stored);
      ui_test::SetPrinterBytes(printer_, u"Duplex", &v, sizeof v);
    }
    if (c.lock >= 0) ui_test::SetLockByte(printer_, ui_test::kDefaultLockValue, uint8_t(c.lock));
    EXPECT_EQ(Caps(DC_DUPLEX), c.answer);
  }
}

struct ColourCase {
  const char* what;
  Default which;
  uint8_t machine;  // bit 0 of the machine type
  int lock;         // -1: no lock value
  short color;
  DWORD answer;
};

TEST_F(CapsTest, ColourDeviceFromTheDefaultDeviceModeAndTheLock) {
  const ColourCase cases[] = {
      {"monochrome machine", Default::kOurs, 0, -1, 2, 0},
      {"colour locked to monochrome", Default::kOurs, 1, 0x01, DMCOLOR_MONOCHROME, 0},
      {"colour lock, colour chosen", Default::kOurs, 1, 0x01, 2, 1},
      {"no lock, monochrome chosen", Default::kOurs, 1, -1, DMCOLOR_MONOCHROME, 1},
      {"other lock bits", Default::kOurs, 1, 0x02, DMCOLOR_MONOCHROME, 1},
      {"default without our part says nothing of colour", Default::kPublicOnly, 0, -1, 2, 0},
      {"no default device mode", Default::kNone, 0, -1, 2, kNone},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE printer = CasePrinter(
        c.which,
        [&](uint8_t* dm) {
          dm[kDmOffMachineType] = static_cast<uint8_t>((dm[kDmOffMachineType] & ~1) | c.machine);
          reinterpret_cast<DEVMODEW*>(dm)->dmColor = c.color;
        },
        ui_test::kColorLockValue, c.lock);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(Caps(DC_COLORDEVICE, nullptr, nullptr, printer), c.answer);
  }
}

TEST_F(CapsTest, PrintRateFromTheDriverIni) {
  const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  EXPECT_EQ(Caps(DC_PRINTRATE), 0u);
  ASSERT_TRUE(WritePrivateProfileStringW(vrax_test::kSampleDriverName, u"PPM", u"35",
                                         ini.c_str()));
  EXPECT_EQ(Caps(DC_PRINTRATE), 35u);
  EXPECT_EQ(Caps(DC_PRINTRATEPPM), 35u);
  ASSERT_TRUE(WritePrivateProfileStringW(vrax_test::kSampleDriverName, u"PPM", nullptr,
                                         ini.c_str()));
  EXPECT_EQ(Caps(DC_PRINTRATEPPM), 0u);
}

// The trays' papers are device settings of the printer, stored where the device store keeps
// them. Stored before the first query: the query parks its context for the next one.
TEST_F(CapsTest, MediaReadyFromTheStoredTrays) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  const std::pair<uint16_t, uint16_t> trays[] = {{1, 9}, {1, 9}, {1, 1}};
  for (uint32_t j = 0; j < 3; ++j) {
    ItmSetValue(ctx, kItmId_vdmTrayField0 + j, trays[j].first);
    ItmSetValue(ctx, kItmId_vdmTray1Paper + j, trays[j].second);
  }
  EXPECT_EQ(StgSaveItems(printer_, ctx, kStgClassDevice, kStgSaveForce), 1);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);

  EXPECT_EQ(Caps(DC_MEDIAREADY), 2u);
  std::vector<WCHAR> names(3 * kUiMediaNameChars, kUnwritten);
  EXPECT_EQ(Caps(DC_MEDIAREADY, names.data()), 2u);
  EXPECT_EQ(Texts(names, 2, kUiMediaNameChars), (std::vector<std::u16string>{u"A4", u"Letter"}));
  EXPECT_EQ(names[2 * kUiMediaNameChars], kUnwritten);
}

// The spooler's own call opens the printer by name and asks its UI library.
TEST_F(CapsTest, DeviceCapabilitiesThroughTheSpooler) {
  EXPECT_EQ(DeviceCapabilitiesW(u"NoSuch", nullptr, DC_SIZE, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_SIZE, nullptr, nullptr), 220);
  std::vector<uint16_t> papers(7);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERS, nullptr, nullptr), 7);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERS,
                                reinterpret_cast<LPWSTR>(papers.data()), nullptr),
            7);
  EXPECT_EQ(papers[0], 9);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, 0, nullptr, nullptr), -1);
}

// In-process (the test arms its own build's context steps): a context that cannot be built
// answers -1 for the indexes that need one, while the others still answer.
class CapsContextTest : public vrax_test::SamplePrinterTest {
 protected:
  void TearDown() override {
    EnvFailContextStep(0);
    SamplePrinterTest::TearDown();
  }
};

TEST_F(CapsContextTest, NoContextAnswersMinusOneForTheListsOnly) {
  std::u16string device = kPrinter;
  // Before any answer parks a context of the printer for the next query to take.
  for (WORD index : {DC_PAPERS, DC_BINS, DC_ENUMRESOLUTIONS, DC_TRUETYPE, DC_FIELDS}) {
    EnvFailContextStep(1);
    EXPECT_EQ(UiDeviceCapabilities(printer_, device.data(), index, nullptr, nullptr), kNone)
        << "index " << index;
  }
  EnvFailContextStep(1);
  EXPECT_EQ(UiDeviceCapabilities(printer_, device.data(), DC_SIZE, nullptr, nullptr), 220u);
  EXPECT_EQ(UiDeviceCapabilities(printer_, device.data(), DC_NUP, nullptr, nullptr), 5u);
  EnvFailContextStep(0);
  EXPECT_EQ(UiDeviceCapabilities(printer_, device.data(), DC_PAPERS, nullptr, nullptr), 7u);
  // A handle the spooler does not know.
  EXPECT_EQ(UiDeviceCapabilities(nullptr, device.data(), DC_PAPERS, nullptr, nullptr), kNone);
}

}  // namespace
