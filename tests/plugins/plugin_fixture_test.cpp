// The plug-in fixture itself: a fake placed where the driver looks for it is the module the
// driver loads (so the test sees the driver's calls in the fake's log after the driver freed
// it), printer data reads back as the set-up wrote it, and a scripted module answers events.
#include <cstring>
#include <string>

#include "common/base/bidi_interface.h"
#include "common/base/pn_interface.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using plugin_test::PluginTest;

class PluginFixtureTest : public PluginTest {};

TEST_F(PluginFixtureTest, DriversLoadSharesTheFakesState) {
  ASSERT_TRUE(InstallBidi());
  ASSERT_TRUE(InstallPn());

  // The driver's own load of each library, by the path it builds, then its free.
  HMODULE bidi = LoadLibraryW(EnvGetDriverDirFilePath(ctx_, kBidiLibraryFile));
  ASSERT_EQ(bidi, bidi_.module()) << "the driver reaches another file than the fixture placed";
  auto init = reinterpret_cast<PFN_BidiInitialize>(GetProcAddress(bidi, kBidiInitializeName));
  ASSERT_NE(init, nullptr);
  BidiApiOps ops = {};
  init(&ops);
  EXPECT_TRUE(FreeLibrary(bidi));

  WCHAR system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  HMODULE pn = LoadLibraryW((std::u16string(system, n) + u"\\" + kPnLibraryFile).c_str());
  ASSERT_EQ(pn, pn_.module());
  auto cap = reinterpret_cast<PFN_ZMGetPrintNotificationCapability>(
      GetProcAddress(pn, kPnCapabilityName));
  ASSERT_NE(cap, nullptr);
  DWORD mask = 0;
  cap("Sample", &mask);
  EXPECT_TRUE(FreeLibrary(pn));

  EXPECT_TRUE(bidi_.LogHas("init")) << bidi_.Log();
  EXPECT_TRUE(pn_.LogHas("cap Sample")) << pn_.Log();
  // A reinstall starts the log afresh.
  ASSERT_TRUE(InstallBidi());
  EXPECT_EQ(bidi_.Log(), "");
}

TEST_F(PluginFixtureTest, PrinterDataHoldsTheInstalledBidiState) {
  const auto values = PrinterDataValues();
  const struct {
    const char16_t* name;
    std::vector<uint8_t> bytes;
  } kExpected[] = {
      {u"BidiFlag", {0, 0, 0, 0}},
      {u"BidiExFlag", {0, 0, 0, 0}},
      {u"BidiFunc", {0}},
  };
  for (const auto& e : kExpected) {
    SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
    auto it = values.find(e.name);
    ASSERT_NE(it, values.end());
    EXPECT_EQ(it->second, e.bytes);
  }
}

TEST_F(PluginFixtureTest, ScriptedModuleAnswersItsEventsOnly) {
  Answer(kUcfEvBidiQueryStarts, [](DriverContext*, void* record) {
    static_cast<UcfAnswerRecord*>(record)->answer = 1;
    return 1;
  });
  Answer(kUcfEvPluginBidiData, [](DriverContext*, void* record) {
    static_cast<UcfOwnerAnswerRecord*>(record)->answer = 5;
    return 1;
  });
  UcfAnswerRecord details = {};
  UiRaiseUcfEvent(ctx_, kUcfEvBidiQueryStarts, &details);
  EXPECT_EQ(details.answer, 1u);
  UcfOwnerAnswerRecord asked = {};
  UiRaiseUcfEvent(ctx_, kUcfEvPluginBidiData, &asked);
  EXPECT_EQ(asked.answer, 5u);
  UcfAnswerRecord other = {};
  UiRaiseUcfEvent(ctx_, kUcfEvFitPaper, &other);
  EXPECT_EQ(other.answer, 0u);
}

}  // namespace
