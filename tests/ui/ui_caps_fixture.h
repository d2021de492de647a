// Helpers of the device-capability tests: UI strings of the sample printer's resource module
// replaced for a test, a whole default device mode stored with some
// items or bytes of ours set, and the one-byte lock values of the printer data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace ui_test {

using UiStrings = std::vector<std::pair<UINT, std::string>>;

// Sets the strings in the sample printer's UI resource module (QX19R1us.DLL in the driver
// folder): a string of the same id the module already has is replaced. Call it before the
// first context of the test loads the module.
inline void SetUiStrings(const vrax_test::TestMachine& machine, const UiStrings& strings) {
  const std::u16string path = vrax_test::SampleDriverDirectory() + u"\\QX19R1us.DLL";
  const std::string file = machine.Map(path.c_str());
  std::istringstream in(vrax_test::TestMachine::ReadFile(file));
  std::string out, line;
  while (std::getline(in, line)) {
    bool replaced = false;
    for (const auto& [id, text] : strings) {
      if (line.rfind("STRING " + std::to_string(id) + " ", 0) == 0) replaced = true;
    }
    if (!replaced) out += line + "\n";
  }
  for (const auto& [id, text] : strings) {
    out += "STRING " + std::to_string(id) + " \"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += "\"\n";
  }
  vrax_test::TestMachine::WriteFile(file, out);
}

// A whole device mode of ours: a fresh context's, after set_items has set items in it.
inline std::vector<uint8_t> OurDevmode(HANDLE printer,
                                       const std::function<void(DriverContext*)>& set_items = {}) {
  std::vector<uint8_t> bytes(kDmDevmodeSize);
  DriverContext* ctx = EnvCreateContext(printer, printer, kEnvFlagUi);
  EXPECT_NE(ctx, nullptr);
  if (!ctx) return bytes;
  if (set_items) set_items(ctx);
  std::memcpy(bytes.data(), DmGetDevmode(ctx), kDmDevmodeSize);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  return bytes;
}

// Stores the device mode (its declared size) as the printer's default.
inline void StoreDefaultDevmode(HANDLE printer, std::vector<uint8_t> bytes) {
  ASSERT_EQ(vrax_install::SetDefaultDevmode(printer, reinterpret_cast<DEVMODEW*>(bytes.data())),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// Stores the public defaults the install gives a printer before the driver supplies its own
// (220 bytes, none of ours).
inline void StorePublicDefaults(HANDLE printer, const char16_t* name) {
  DEVMODEW dm{};
  vrax_install::FillPublicDefaults(dm, name);
  ASSERT_EQ(vrax_install::SetDefaultDevmode(printer, &dm), static_cast<DWORD>(ERROR_SUCCESS));
}

// The one-byte printer data values of the administrator's locks.
inline constexpr char16_t kDefaultLockValue[] = u"vdmLock000InfoBit";
inline constexpr char16_t kColorLockValue[] = u"vdmLock001InfoBit";

inline void SetPrinterBytes(HANDLE printer, const char16_t* value, const void* data, DWORD size) {
  std::u16string name = value;
  ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_BINARY,
                            static_cast<LPBYTE>(const_cast<void*>(data)), size),
            static_cast<DWORD>(ERROR_SUCCESS));
}

inline void SetLockByte(HANDLE printer, const char16_t* value, uint8_t byte) {
  SetPrinterBytes(printer, value, &byte, 1);
}

}  // namespace ui_test
