// The model-DLL registry nrvdb.ini: what an install writes for the driver's model or for each
// model of the "Models<n>" sections, and when a later install rewrites it.
#include "tests/install/install_fixture.h"

namespace {

using install_test::InstallTest;

class ModelRegistryTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    Write(DriverIni(), u"Models", vrax_test::kSampleDriverName, u"VX-C4500");
  }
  // The tests of the single-model entry need the driver's model name.
  bool HasModelName() { return InstGetDriverModelName(ctx_) != nullptr; }
};

TEST_F(ModelRegistryTest, MissingEntryIsWrittenThenLeftAlone) {
  if (!HasModelName()) GTEST_SKIP() << "the driver's model name is not read by this build";
  ASSERT_FALSE(Exists(Registry()));
  EXPECT_EQ(InstWriteModelDllRegistry(ctx_), 1);
  EXPECT_EQ(Read(Registry(), u"VX-C4500", u"LoadDll"), u"VRAXGR.DLL");
  EXPECT_EQ(Read(Registry(), u"VX-C4500", u"ResDll"), u"lumo90d64.dll");
  EXPECT_EQ(Read(Registry(), u"VX-C4500", u"Version"), u"7.60");

  // Names compare without case: an entry that differs only so is current.
  Write(Registry(), u"VX-C4500", u"LoadDll", u"vraxgr.dll");
  EXPECT_EQ(InstSyncModelDllRegistry(ctx_), 1);
  EXPECT_EQ(Read(Registry(), u"VX-C4500", u"LoadDll"), u"vraxgr.dll");
}

TEST_F(ModelRegistryTest, OlderVersionIsRewritten) {
  if (!HasModelName()) GTEST_SKIP() << "the driver's model name is not read by this build";
  struct Case {
    const char* name;
    const WCHAR* version;   // null: no "Version"
    bool rewritten;
  };
  const Case kCases[] = {
      {"older", u"7.50", true},
      {"current", u"7.60", false},
      {"missing", nullptr, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InstWriteModelDllRegistry(ctx_), 1);
    // A case-only change of "LoadDll" shows whether the entry was written again.
    Write(Registry(), u"VX-C4500", u"LoadDll", u"vraxgr.dll");
    Write(Registry(), u"VX-C4500", u"Version", c.version);
    EXPECT_EQ(InstSyncModelDllRegistry(ctx_), 1);
    EXPECT_EQ(Read(Registry(), u"VX-C4500", u"Version"), u"7.60");
    EXPECT_EQ(Read(Registry(), u"VX-C4500", u"LoadDll"),
              c.rewritten ? u"VRAXGR.DLL" : u"vraxgr.dll");
  }
}

TEST_F(ModelRegistryTest, ModelsSectionsGetTheirOwnResourceDll) {
  const WCHAR* driver = vrax_test::kSampleDriverName;
  Write(DriverIni(), u"Models1", driver, u"  ModelA");
  Write(DriverIni(), u"Models2", driver, u"ModelB");
  Write(DriverIni(), u"ModelA", u"ResDll", u"a.dll");
  Write(DriverIni(), u"ModelB", u"ResDll", u"b.dll");
  Write(InstallIni(), u"ModelA", u"LoadDll32", u"A.DLL");
  Write(InstallIni(), u"ModelA", u"Version32", u"1.10");
  Write(InstallIni(), u"ModelB", u"LoadDll32", u"B.DLL");

  EXPECT_EQ(InstWriteModelDllRegistry(ctx_), 1);
  EXPECT_EQ(Read(Registry(), u"ModelA", u"ResDll"), u"a.dll");
  EXPECT_EQ(Read(Registry(), u"ModelA", u"LoadDll"), u"A.DLL");
  EXPECT_EQ(Read(Registry(), u"ModelA", u"Version"), u"1.10");
  EXPECT_EQ(Read(Registry(), u"ModelB", u"ResDll"), u"b.dll");
  EXPECT_EQ(Read(Registry(), u"ModelB", u"LoadDll"), u"B.DLL");
  EXPECT_FALSE(HasKey(Registry(), u"ModelB", u"Version")) << "empty values are not written";
  EXPECT_FALSE(HasKey(Registry(), u"VX-C4500", u"LoadDll")) << "the sections win";

  // A later install finds ModelA's entry changed and writes every model's entry again.
  Write(Registry(), u"ModelA", u"Version", u"1.00");
  Write(Registry(), u"ModelB", u"LoadDll", u"OLD.DLL");
  EXPECT_EQ(InstSyncModelDllRegistry(ctx_), 1);
  EXPECT_EQ(Read(Registry(), u"ModelA", u"Version"), u"1.10");
  EXPECT_EQ(Read(Registry(), u"ModelB", u"LoadDll"), u"B.DLL");
}

TEST_F(ModelRegistryTest, NoModelNameWritesNothing) {
  Write(DriverIni(), u"Models", vrax_test::kSampleDriverName, nullptr);
  EXPECT_EQ(InstWriteModelDllRegistry(ctx_), 0);
  EXPECT_EQ(InstSyncModelDllRegistry(ctx_), 0);
  WCHAR load[260] = u"x", version[260] = u"x";
  EXPECT_EQ(InstReadInstallIniDllEntry(load, 260, version, 260, ctx_), 0);
  EXPECT_EQ(load[0], 0);
  EXPECT_EQ(version[0], 0);
  EXPECT_FALSE(Exists(Registry()));
}

}  // namespace
