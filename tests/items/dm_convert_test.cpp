// Tests of device-mode versions and conversion: public versions, the copies across versions,
// DrvConvertDevMode's standard modes, the identity and version tests, the convert script and
// the private header. Every device mode is allocated on the heap with exactly the size it
// declares, so the sanitizer build catches a read or write past dmSize + dmDriverExtra.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "vxp/errors.h"

#include "tests/items/itm_test_context.h"

namespace {

// A device mode of exactly dmSize + dmDriverExtra bytes (at least the size fields), its
// public part filled with 0x11, its private part with a position pattern.
class HeapDevmode {
 public:
  HeapDevmode(uint16_t size, uint16_t extra, uint16_t version_word = 0, size_t bytes = 0)
      : bytes_(bytes ? bytes : std::max<size_t>(size_t{size} + extra, kDmMinPublicSize)),
        p_(static_cast<uint8_t*>(std::malloc(bytes_))) {
    memset(p_, 0x11, bytes_);
    for (size_t i = size; i < bytes_; ++i) p_[i] = static_cast<uint8_t>(i * 7 + 3);
    dm()->dmSpecVersion = version_word;
    dm()->dmDriverVersion = 0x0100;
    dm()->dmSize = size;
    dm()->dmDriverExtra = extra;
  }
  ~HeapDevmode() { std::free(p_); }
  HeapDevmode(const HeapDevmode&) = delete;
  HeapDevmode& operator=(const HeapDevmode&) = delete;

  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(p_); }
  uint8_t* bytes() { return p_; }
  size_t size() const { return bytes_; }
  uint8_t* priv() { return p_ + dm()->dmSize; }
  std::vector<uint8_t> Snapshot() const { return {p_, p_ + bytes_}; }

  // Writes only what the declared private part holds.
  template <typename T>
  void PutPrivate(uint32_t offset, T value) {
    if (offset + sizeof value <= dm()->dmDriverExtra) memcpy(priv() + offset, &value, sizeof value);
  }
  template <typename T>
  T GetPrivate(uint32_t offset) {
    T value;
    memcpy(&value, priv() + offset, sizeof value);
    return value;
  }

  // A private part that identifies as ours: tag, size, version, model and driver type (those
  // of them its size holds).
  void MakeOurs(uint32_t version = kDmPrivVersion) {
    PutPrivate<uint32_t>(kDmPrivOffTag, kDmPrivTag);
    PutPrivate<uint32_t>(kDmPrivOffSize, kDmPrivateSize);
    PutPrivate<uint32_t>(kDmPrivOffVersion, version);
    PutPrivate<uint8_t>(kDmPrivOffMachineID, static_cast<uint8_t>(g_EnvModelRecord.modelNumber));
    PutPrivate<uint8_t>(kDmPrivOffDriverType, static_cast<uint8_t>(g_EnvModelRecord.driverType));
  }

 private:
  size_t bytes_;
  uint8_t* p_;
};

uint16_t AreaOffset(HeapDevmode& d, int area) {
  return d.GetPrivate<uint16_t>(kDmPrivOffAreaOffsets + 2 * area);
}

// ---- Public versions ----

TEST(DmPublicVersion, ComesFromTheSizeFirst) {
  struct Case {
    uint16_t size, stored, expected;
  } cases[] = {
      {188, 0x0401, 0x320}, {212, 0x0320, 0x400}, {220, 0x0000, 0x401},
      {300, 0x0320, 0x320}, {156, 0x0300, 0x300}, {200, 0x0000, 0x000},
  };
  for (const Case& c : cases) {
    HeapDevmode d(c.size, 0, c.stored);
    EXPECT_EQ(DmGetPublicVersion(d.dm()), c.expected) << "size " << c.size;
  }
  EXPECT_EQ(DmGetPublicVersion(nullptr), 0);
}

// ---- DmCopyDevmodeAcrossVersions ----

struct CopyCase {
  const char* name;
  uint16_t srcSize, srcVersionWord, srcExtra;
  uint16_t dstSize, dstExtra;
  int expected;  // bytes copied, or -1
};

const CopyCase kAcrossCases[] = {
    {"our own", 220, 0, 1016, 220, 1016, 220 + 1016},
    {"212 refused", 212, 0, 1016, 220, 1016, -1},
    {"212 saying 0x320 still refused by its size", 212, 0x320, 1016, 220, 1016, -1},
    {"188 accepted", 188, 0, 1016, 220, 1016, 188 + 1016},
    {"300 saying 0x320", 300, 0x320, 1016, 220, 1016, 220 + 1016},
    {"300 saying 0x400", 300, 0x400, 1016, 220, 1016, -1},
    {"300 saying nothing", 300, 0, 1016, 220, 1016, -1},
    {"into a 188 destination", 220, 0, 1016, 188, 1016, 188 + 1016},
    {"short source private part", 220, 0, 4, 220, 1016, 220 + 4},
    {"no source private part", 220, 0, 0, 220, 1016, 220},
    {"short destination private part", 220, 0, 1016, 220, 140, 220 + 140},
    {"destination of unknown size and version", 220, 0, 1016, 300, 1016, -1},
    {"source too short for its own size fields", 60, 0x320, 1016, 220, 1016, -1},
    {"destination too short for its own size fields", 220, 0, 1016, 60, 1016, -1},
};

class DmCopyAcross : public ::testing::TestWithParam<CopyCase> {};

TEST_P(DmCopyAcross, CopiesWithinBothSidesSizes) {
  const CopyCase& c = GetParam();
  HeapDevmode src(c.srcSize, c.srcExtra, c.srcVersionWord);
  src.dm()->dmDriverVersion = 0x0222;
  HeapDevmode dst(c.dstSize, c.dstExtra, 0);  // its dmSpecVersion comes from its size alone
  memset(dst.bytes() + 72, 0xEE, dst.size() - 72);
  const std::vector<uint8_t> before = dst.Snapshot();

  EXPECT_EQ(DmCopyDevmodeAcrossVersions(src.dm(), dst.dm()), c.expected);
  if (c.expected < 0) {
    EXPECT_EQ(dst.Snapshot(), before) << "a refused copy leaves the destination alone";
    return;
  }
  // The destination keeps its own version words and sizes.
  EXPECT_EQ(dst.dm()->dmSize, c.dstSize);
  EXPECT_EQ(dst.dm()->dmDriverExtra, c.dstExtra);
  EXPECT_EQ(dst.dm()->dmDriverVersion, 0x0100);
  EXPECT_EQ(dst.dm()->dmSpecVersion, c.dstSize == 188 ? 0x320 : 0x401);
  const size_t pub = std::min(c.srcSize, c.dstSize);
  const size_t priv = std::min(c.srcExtra, c.dstExtra);
  EXPECT_EQ(memcmp(dst.bytes() + 72, src.bytes() + 72, pub - 72), 0);
  for (size_t i = pub; i < c.dstSize; ++i) ASSERT_EQ(dst.bytes()[i], 0xEE) << i;
  // The private part comes from the source's own dmSize, area offsets aside.
  const bool offsets = priv == kDmPrivateSize;
  for (size_t i = 0; i < priv; ++i) {
    if (offsets && i >= kDmPrivOffAreaOffsets && i < kDmPrivOffAreaOffsets + 6) continue;
    ASSERT_EQ(dst.priv()[i], src.priv()[i]) << "private byte " << i;
  }
  for (size_t i = priv; i < c.dstExtra; ++i) ASSERT_EQ(dst.priv()[i], 0xEE) << i;
  if (offsets) {
    EXPECT_EQ(AreaOffset(dst, 0), 0);
    EXPECT_EQ(AreaOffset(dst, 1), 1236);
    EXPECT_EQ(AreaOffset(dst, 2), 6500);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DmCopyAcross, ::testing::ValuesIn(kAcrossCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(DmCopyAcrossVersions, RefusesMissingDevmodes) {
  HeapDevmode d(220, 1016);
  EXPECT_EQ(DmCopyDevmodeAcrossVersions(nullptr, d.dm()), -1);
  EXPECT_EQ(DmCopyDevmodeAcrossVersions(d.dm(), nullptr), -1);
}

// ---- DmCopyDevmodeInto ----

TEST(DmCopyInto, TakesA212SourceWithOurPrivateSizeAndDriverVersion) {
  HeapDevmode src(212, 1016);
  HeapDevmode dst(220, 1016);
  EXPECT_EQ(DmCopyDevmodeInto(src.dm(), dst.dm()), 212 + 1016);
  EXPECT_EQ(dst.dm()->dmSize, 220);
  EXPECT_EQ(dst.dm()->dmSpecVersion, 0x401);
  EXPECT_EQ(dst.GetPrivate<uint32_t>(0), src.GetPrivate<uint32_t>(0));
  EXPECT_EQ(AreaOffset(dst, 2), 6500);
}

TEST(DmCopyInto, RefusesAForeignPrivatePartAfterCopyingThePublicPart) {
  struct Case {
    uint16_t extra, driverVersion;
  } cases[] = {{1016, 0x0999}, {4, 0x0100}, {0, 0x0100}, {1200, 0x0100}};
  for (const Case& c : cases) {
    HeapDevmode src(212, c.extra);
    src.dm()->dmDriverVersion = c.driverVersion;
    src.dm()->dmOrientation = 2;
    HeapDevmode dst(220, 1016);
    const std::vector<uint8_t> before = dst.Snapshot();
    EXPECT_EQ(DmCopyDevmodeInto(src.dm(), dst.dm()), -1) << c.extra;
    EXPECT_EQ(dst.dm()->dmOrientation, 2) << "the public part stays copied";
    EXPECT_EQ(dst.dm()->dmDriverVersion, 0x0100);
    EXPECT_EQ(memcmp(dst.priv(), before.data() + 220, 1016), 0) << "private part untouched";
  }
}

// A device mode of the same model written by a driver of a newer minor version passes the
// version checks as "same or newer" and is taken as it is: the context's settings must stay
// readable and writable after it is copied in, as with one of our own version.
TEST(DmCopyInto, ANewerMinorVersionKeepsTheSettingsReachable) {
  for (uint32_t version : {kDmPrivVersion, kDmPrivVersion + 1, kDmPrivVersion + 77}) {
    vrax_test::TestContext t;
    std::vector<uint8_t> incoming(t.settings(), t.settings() + kDmDevmodeSize);
    auto* src = reinterpret_cast<DEVMODEW*>(incoming.data());
    src->dmPaperSize = 13;
    const uint32_t stored_version = version;
    memcpy(incoming.data() + kDmOffPrivVersion, &stored_version, sizeof stored_version);
    ASSERT_EQ(DmCheckVersion(src), kDmVersionSameOrNewer) << version;

    ASSERT_EQ(DmCopyDevmodeInto(src, DmGetDevmode(t.get())),
              static_cast<int>(kDmPublicSize + kDmPrivateSize));
    EXPECT_EQ(ItmGetValue(t.get(), kItmId_dmPaperSize, nullptr), 13u) << version;
    ItmSetValue(t.get(), kItmId_dmPaperSize, 9);
    EXPECT_EQ(DmGetDevmode(t.get())->dmPaperSize, 9) << version;
    EXPECT_EQ(ItmGetValue(t.get(), kItmId_dmPaperSize, nullptr), 9u) << version;
    // The device mode keeps the version it came with, so it goes back out as it came in.
    uint32_t kept;
    memcpy(&kept, t.settings() + kDmOffPrivVersion, sizeof kept);
    EXPECT_EQ(kept, version);
  }
}

TEST(DmCopyInto, Treats351SourcesAsTheCopyAcrossVersions) {
  HeapDevmode src(188, 1016);
  src.dm()->dmDriverVersion = 0x0350;  // a 3.51 source need not carry our driver version
  HeapDevmode dst(220, 1016);
  EXPECT_EQ(DmCopyDevmodeInto(src.dm(), dst.dm()), 188 + 1016);
  EXPECT_EQ(DmCopyDevmodeInto(nullptr, dst.dm()), -1);
}

// ---- DmCopyDevmodeToBuffer ----

TEST(DmCopyToBuffer, WithoutReferenceCopiesTheWholeSourceWhenItFits) {
  HeapDevmode src(220, 1016);
  HeapDevmode dst(0, 0, 0, 1236);
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), nullptr, dst.dm(), 1236), 1);
  EXPECT_EQ(dst.Snapshot(), src.Snapshot());

  HeapDevmode small(0, 0, 0, 1000);
  const std::vector<uint8_t> before = small.Snapshot();
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), nullptr, small.dm(), 1000), 0);
  EXPECT_EQ(small.Snapshot(), before);
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), nullptr, nullptr, 1236), -1);
  EXPECT_EQ(DmCopyDevmodeToBuffer(nullptr, nullptr, dst.dm(), 1236), 0);
}

TEST(DmCopyToBuffer, TakesTheSmallerSizesOfReferenceAndSource) {
  HeapDevmode src(220, 1016);
  src.dm()->dmDriverVersion = 0x0300;
  HeapDevmode ref(188, 600, 0x320);
  ref.dm()->dmDriverVersion = 0x0200;
  HeapDevmode dst(0, 0, 0, 188 + 600);
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), ref.dm(), dst.dm(), 188 + 600), 1);
  EXPECT_EQ(dst.dm()->dmSize, 188);
  EXPECT_EQ(dst.dm()->dmSpecVersion, 0x320);
  EXPECT_EQ(dst.dm()->dmDriverExtra, 600);
  EXPECT_EQ(dst.dm()->dmDriverVersion, 0x0200);
  EXPECT_EQ(memcmp(dst.priv(), src.priv(), 600), 0);

  // A larger reference leaves the source's own sizes.
  HeapDevmode big_ref(220, 2000);
  HeapDevmode dst2(0, 0, 0, 1236);
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), big_ref.dm(), dst2.dm(), 1236), 1);
  EXPECT_EQ(dst2.dm()->dmDriverExtra, 1016);
  EXPECT_EQ(dst2.dm()->dmDriverVersion, 0x0300);
}

TEST(DmCopyToBuffer, RefusesSizesTheBufferCannotHold) {
  HeapDevmode src(220, 1016);
  HeapDevmode ref(220, 1016);
  HeapDevmode dst(0, 0, 0, 1000);
  const std::vector<uint8_t> before = dst.Snapshot();
  EXPECT_EQ(DmCopyDevmodeToBuffer(src.dm(), ref.dm(), dst.dm(), 1000), 0);
  EXPECT_EQ(dst.Snapshot(), before);
  // A 212-byte source is refused by the copy across versions.
  HeapDevmode src212(212, 1016);
  HeapDevmode dst3(0, 0, 0, 1236);
  EXPECT_EQ(DmCopyDevmodeToBuffer(src212.dm(), ref.dm(), dst3.dm(), 1236), 0);
}

// ---- DmConvertDevmodeStandard ----

TEST(DmConvertStandard, WithoutSizePointerFails) {
  HeapDevmode in(220, 1016), out(220, 1016);
  SetLastError(0);
  EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), out.dm(), nullptr, CDM_CONVERT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DmConvertStandard, Mode1CopiesIntoTheOutputsOwnSizes) {
  struct Case {
    uint16_t inSize, inVersionWord;
    uint16_t outSize, outExtra;
    LONG given;
    int result;
    LONG stored;
  } cases[] = {
      {220, 0, 220, 1016, 1236, 1, 1236},
      {188, 0, 220, 1016, 5000, 1, 1236},
      {300, 0x320, 188, 1016, 1204, 1, 1204},
      {212, 0, 220, 1016, 1300, 0, 1300},  // refused source: size untouched
      {220, 0, 220, 1016, 1235, 0, 1235},  // buffer smaller than the output declares
      {220, 0, 220, 1016, -1, 0, -1},      // signed comparison
  };
  for (const Case& c : cases) {
    HeapDevmode in(c.inSize, 1016, c.inVersionWord);
    HeapDevmode out(c.outSize, c.outExtra);
    LONG size = c.given;
    SetLastError(0);
    EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), out.dm(), &size, CDM_CONVERT), c.result)
        << c.inSize << " given " << c.given;
    EXPECT_EQ(size, c.stored);
    if (c.result == 0) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(out.dm()->dmSize, c.outSize);
  }
  LONG size = 1236;
  HeapDevmode in(220, 1016);
  EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), nullptr, &size, CDM_CONVERT), 0);
}

TEST(DmConvertStandard, Mode2AlwaysGives351Output) {
  for (uint16_t in_size : {220, 188}) {
    HeapDevmode in(in_size, 1016);
    in.dm()->dmDriverVersion = 0x0600;
    HeapDevmode out(0, 0, 0, 1204);
    LONG size = 1204;
    EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), out.dm(), &size, CDM_CONVERT351), 1);
    EXPECT_EQ(size, 1204);
    EXPECT_EQ(out.dm()->dmSpecVersion, 0x320);
    EXPECT_EQ(out.dm()->dmSize, 188);
    EXPECT_EQ(out.dm()->dmDriverVersion, 0x350);
    EXPECT_EQ(out.dm()->dmDriverExtra, 1016);
    EXPECT_EQ(memcmp(out.priv(), in.priv(), 100), 0);
  }
}

TEST(DmConvertStandard, Mode2ReportsTheNeededSizeOrARefusedSource) {
  HeapDevmode in(220, 1016);
  HeapDevmode out(0, 0, 0, 1000);
  LONG size = 1000;
  SetLastError(0);
  EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), out.dm(), &size, CDM_CONVERT351), 0);
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  size = 5000;
  EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), nullptr, &size, CDM_CONVERT351), 0);
  EXPECT_EQ(size, 1204);

  HeapDevmode in212(212, 1016);
  HeapDevmode out2(0, 0, 0, 1204);
  size = 1204;
  SetLastError(0);
  EXPECT_EQ(DmConvertDevmodeStandard(u"P", in212.dm(), out2.dm(), &size, CDM_CONVERT351), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DmConvertStandard, Mode4LeavesTheDefaultToTheCallerOrAsksForRoom) {
  struct Case {
    size_t buffer;  // 0: no output
    LONG given;
    int result;
    DWORD error;
  } cases[] = {
      {1236, 1236, 2, 0},
      {1000, 1000, 0, ERROR_INSUFFICIENT_BUFFER},
      {0, 5000, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    std::unique_ptr<HeapDevmode> out;
    if (c.buffer) out = std::make_unique<HeapDevmode>(0, 0, 0, c.buffer);
    const std::vector<uint8_t> before = out ? out->Snapshot() : std::vector<uint8_t>{};
    LONG size = c.given;
    SetLastError(0);
    EXPECT_EQ(DmConvertDevmodeStandard(u"P", nullptr, out ? out->dm() : nullptr, &size,
                                       CDM_DRIVER_DEFAULT),
              c.result);
    EXPECT_EQ(size, 1236);
    EXPECT_EQ(GetLastError(), c.error);
    if (out) {
      EXPECT_EQ(out->Snapshot(), before) << "mode 4 writes no device mode";
    }
  }
}

TEST(DmConvertStandard, OtherModesAreNotConvertedHere) {
  LONG size = 77;
  HeapDevmode in(220, 1016), out(220, 1016);
  for (DWORD mode : {0u, 3u, 5u, 8u}) {
    EXPECT_EQ(DmConvertDevmodeStandard(u"P", in.dm(), out.dm(), &size, mode), 2);
    EXPECT_EQ(size, 77);
  }
}

// ---- Versions ----

TEST(DmVersions, CompareTable) {
  struct Case {
    uint32_t a, b;
    int expected;
  } cases[] = {
      {322, 322, 0}, {305, 322, 1}, {321, 322, 1}, {422, 322, 0}, {399, 322, 0},
      {250, 322, 2}, {250, 290, 2}, {250, 250, 2}, {0, 322, 2},   {322, 405, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DmCompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(DmVersions, CheckReadsThePrivateVersionAtTheDevmodesOwnSize) {
  struct Case {
    uint16_t size;
    uint32_t version;
    int expected;
  } cases[] = {{220, 322, 0}, {220, 305, 1}, {220, 422, 0}, {220, 250, 2},
               {188, 318, 1}, {300, 322, 0}};
  for (const Case& c : cases) {
    HeapDevmode d(c.size, 1016, 0x320);
    d.PutPrivate<uint32_t>(kDmPrivOffVersion, c.version);
    EXPECT_EQ(DmCheckVersion(d.dm()), c.expected) << c.size << "/" << c.version;
  }
  EXPECT_EQ(DmCheckVersion(nullptr), -1);
}

// A private part too short to hold a field is not ours; the exact-size allocation makes any
// read past it a sanitizer failure.
TEST(DmVersions, ShortPrivatePartsAreNotOurs) {
  for (uint16_t extra : {0, 4, 140}) {
    HeapDevmode d(220, extra);
    d.MakeOurs();  // tag and size where they fit: what can be read looks like ours
    EXPECT_EQ(DmCheckVersion(d.dm()), 2) << extra;
    EXPECT_EQ(DmIsSameModel(d.dm()), 0) << extra;
    EXPECT_EQ(DmIsSameModelAndSize(d.dm()), 0) << extra;
    EXPECT_EQ(DmIsSameModelSizeAndVersion(d.dm()), 0) << extra;
  }
  // Just long enough for the version word: read, and judged on its value.
  HeapDevmode d(220, 141);
  d.PutPrivate<uint32_t>(kDmPrivOffVersion, 305);
  EXPECT_EQ(DmCheckVersion(d.dm()), 1);
}

// ---- Identity ----

struct IdentityCase {
  const char* name;
  void (*spoil)(HeapDevmode&);
  int model, modelAndSize, sizeAndVersion;
};

const IdentityCase kIdentityCases[] = {
    {"ours", [](HeapDevmode&) {}, 1, 1, 1},
    {"wrong tag", [](HeapDevmode& d) { d.PutPrivate<uint32_t>(kDmPrivOffTag, 0x58585858); },
     0, 0, 0},
    {"wrong private size", [](HeapDevmode& d) { d.PutPrivate<uint32_t>(kDmPrivOffSize, 1000); },
     1, 0, 0},
    {"older version", [](HeapDevmode& d) { d.PutPrivate<uint32_t>(kDmPrivOffVersion, 318); },
     1, 1, 0},
    {"other machine", [](HeapDevmode& d) { d.PutPrivate<uint8_t>(kDmPrivOffMachineID, 145); },
     0, 0, 0},
    {"other driver type", [](HeapDevmode& d) { d.PutPrivate<uint8_t>(kDmPrivOffDriverType, 1); },
     0, 0, 0},
};

TEST(DmIdentity, Table) {
  for (const IdentityCase& c : kIdentityCases) {
    HeapDevmode d(220, 1016);
    d.MakeOurs();
    c.spoil(d);
    EXPECT_EQ(DmIsSameModel(d.dm(), nullptr), c.model) << c.name;
    EXPECT_EQ(DmIsSameModelAndSize(d.dm(), nullptr), c.modelAndSize) << c.name;
    EXPECT_EQ(DmIsSameModelSizeAndVersion(d.dm(), nullptr), c.sizeAndVersion) << c.name;
  }
  EXPECT_EQ(DmIsSameModel(nullptr), 0);
}

TEST(DmIdentity, ReadsAtTheDevmodesOwnSize) {
  HeapDevmode d(188, 1016);
  d.MakeOurs();
  EXPECT_EQ(DmIsSameModelSizeAndVersion(d.dm()), 1);
}

// A private part that ends before vdmDriverType is not ours while the driver-type rule asks
// for it; the bytes before it are read only within the declared size.
TEST(DmIdentity, PrivatePartEndingBeforeDriverType) {
  HeapDevmode d(220, kDmPrivOffDriverType);
  d.MakeOurs(kDmPrivVersion);
  EXPECT_EQ(DmIsSameModel(d.dm()), 0);
}

// The driver-type rule comes from the template context's record: 0 and 1 demand that value,
// any other value demands nothing.
TEST(DmIdentity, DriverTypeRuleFollowsTheTemplateRecord) {
  DriverContext* tmpl = ItmGetTemplateContext();
  ModelRecord* saved = tmpl->modelRecord;
  ModelRecord record = g_EnvModelRecord;
  tmpl->modelRecord = &record;
  struct Case {
    uint32_t rule;
    uint8_t stored;
    int expected;
  } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 0}, {2, 0, 1}, {2, 7, 1}};
  for (const Case& c : cases) {
    record.driverType = c.rule;
    HeapDevmode d(220, 1016);
    d.MakeOurs();
    d.PutPrivate<uint8_t>(kDmPrivOffDriverType, c.stored);
    EXPECT_EQ(DmIsSameModel(d.dm()), c.expected) << c.rule << "/" << int{c.stored};
  }
  // Without a type rule, a private part too short for the driver type can still be ours.
  record.driverType = 2;
  HeapDevmode short_dm(220, 200);
  short_dm.MakeOurs();  // writes nothing past the tag, size, version and machine id it holds
  EXPECT_EQ(DmIsSameModel(short_dm.dm()), 1);
  // The template's version is the driver's version.
  record.devmodeVersion = 330;
  HeapDevmode v(220, 1016);
  v.MakeOurs(322);
  EXPECT_EQ(DmCheckVersion(v.dm()), 1);
  EXPECT_EQ(DmIsSameModelSizeAndVersion(v.dm()), 0);
  tmpl->modelRecord = saved;
}

// ---- Private header ----

TEST(DmPrivateHeader, InitWritesTheFreshHeader) {
  HeapDevmode d(0, 0, 0, kDmDevmodeSize);
  memset(d.bytes(), 0, d.size());
  DmInitPrivateHeader(d.dm(), nullptr);
  EXPECT_EQ(d.dm()->dmSize, 220);
  EXPECT_EQ(d.dm()->dmDriverExtra, 1016);
  EXPECT_EQ(memcmp(d.priv(), "VRAX", 4), 0);
  EXPECT_EQ(d.GetPrivate<uint32_t>(4), 0u);
  EXPECT_EQ(d.GetPrivate<uint32_t>(kDmPrivOffTag), kDmPrivTag);
  EXPECT_EQ(d.GetPrivate<uint32_t>(kDmPrivOffSize), 1016u);
  EXPECT_EQ(d.GetPrivate<uint32_t>(kDmPrivOffVersion), 322u);
  EXPECT_EQ(AreaOffset(d, 0), 0);
  EXPECT_EQ(AreaOffset(d, 1), 1236);
  EXPECT_EQ(AreaOffset(d, 2), 6500);
  EXPECT_EQ(d.dm()->dmOrientation, 0) << "public fields are left alone";

  // The version comes from the context's own record.
  ModelRecord record = g_EnvModelRecord;
  record.devmodeVersion = 323;
  DriverContext ctx{};
  ctx.modelRecord = &record;
  DmInitPrivateHeader(d.dm(), &ctx);
  EXPECT_EQ(d.GetPrivate<uint32_t>(kDmPrivOffVersion), 323u);
  DmInitPrivateHeader(nullptr, &ctx);
}

TEST(DmPrivateHeader, AreaOffsetsGoWhereThePrivatePartHoldsThem) {
  HeapDevmode small(220, kDmPrivOffAreaOffsets + 5);
  const std::vector<uint8_t> before = small.Snapshot();
  DmSetAreaOffsets(small.dm());
  EXPECT_EQ(small.Snapshot(), before) << "too short for all three offsets";

  HeapDevmode d(188, kDmPrivOffAreaOffsets + 6);
  std::vector<uint8_t> expected = d.Snapshot();
  const uint16_t offsets[3] = {0, 1236, 6500};
  memcpy(expected.data() + 188 + kDmPrivOffAreaOffsets, offsets, sizeof offsets);
  DmSetAreaOffsets(d.dm());
  EXPECT_EQ(d.Snapshot(), expected) << "the three offsets at dmSize + 141, nothing else";
  DmSetAreaOffsets(nullptr);
}

// ---- Upgrade and convert script ----

uint32_t SettingsVersion(vrax_test::TestContext& ctx) {
  uint32_t v;
  memcpy(&v, ctx.settings() + kDmOffPrivVersion, sizeof v);
  return v;
}

TEST(DmConvertScript, StepsThroughEveryVersionUpToTheDriversOwn) {
  vrax_test::TestContext ctx;
  EXPECT_EQ(DmRunConvertScript(318, 322, ctx.get()), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmConvertVersion, nullptr), 322u);
  // Nothing to step through: the script item exists, the work item keeps its value.
  ItmSetValue(ctx.get(), kItmId_wdmConvertVersion, 5);
  EXPECT_EQ(DmRunConvertScript(322, 322, ctx.get()), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmConvertVersion, nullptr), 5u);
  EXPECT_EQ(DmRunConvertScript(318, 322, nullptr), 0);
}

// A convert script that leaves a mark per step: state bytes vdmCallSrc, vdmBatchInst,
// vdmPrintLog and vdmBiDirect take 19, 20, 21 and 22 when wdmConvertVersion is 319 to 322.
// The actions of steps 319 and 320 may be replaced to move wdmConvertVersion themselves.
std::string ScriptModel(const char* mark319 = "QLX_vdmCallSrc 19",
                        const char* mark320 = "QLX_vdmBatchInst 20") {
  return std::string(
             "*FileVersion: 7.60\n"
             "*Judge 1=At319: QLX_ConvertDevmode == 319\n"
             "*Judge 2=At320: QLX_ConvertDevmode == 320\n"
             "*Judge 3=At321: QLX_ConvertDevmode == 321\n"
             "*Judge 4=At322: QLX_ConvertDevmode == 322\n"
             "*Action 1=Mark319: { ") +
         mark319 + " }\n*Action 2=Mark320: { " + mark320 +
         " }\n"
         "*Action 3=Mark321: { QLX_vdmPrintLog 21 }\n"
         "*Action 4=Mark322: { QLX_vdmBiDirect 22 }\n"
         "*Transact 1=Script: { {At319 Mark319} {At320 Mark320} {At321 Mark321} "
         "{At322 Mark322} }\n"
         "*Exclusive: { {QLX_ConvertDevmode NULL NULL NULL NULL Script NULL NULL} }\n";
}

// A test context carrying a relocated image of the model text.
class ScriptContext : public vrax_test::TestContext {
 public:
  explicit ScriptContext(const std::string& text) {
    ModelImage* image =
        MdlBuildImage(MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size())));
    if (image) image = MdlRelocateImage(image);
    get()->modelImage = image;
    MdlAllocEvalStack(get());  // the Judge evaluator's operand stack, as a built context has
  }
  ~ScriptContext() {
    MdlFreeEvalStack(get());
    MdlFreeImage(get()->modelImage);
  }
  std::vector<uint64_t> Marks() {
    std::vector<uint64_t> marks;
    for (uint32_t id : {706u, 708u, 709u, 710u}) marks.push_back(ItmGetValue(get(), id, nullptr));
    return marks;
  }
};

TEST(DmConvertScript, RunsTheScriptOncePerStep) {
  struct Case {
    const char* name;
    const char* mark319;
    const char* mark320;
    uint32_t from;
    std::vector<uint64_t> marks;
  } cases[] = {
      {"318 to 322: four steps", "QLX_vdmCallSrc 19", "QLX_vdmBatchInst 20", 318,
       {19, 20, 21, 22}},
      {"from 320: steps 321 and 322", "QLX_vdmCallSrc 19", "QLX_vdmBatchInst 20", 320,
       {0, 0, 21, 22}},
      // Step 320 raises the item to 322: later entries of that pass see 322, then the run
      // ends, so step 321 never runs.
      {"script ends the run", "QLX_vdmCallSrc 19", "{QLX_vdmBatchInst 20} {QLX_ConvertDevmode 322}",
       318, {19, 20, 0, 22}},
      {"script goes past the target", "QLX_vdmCallSrc 19",
       "{QLX_vdmBatchInst 20} {QLX_ConvertDevmode 400}", 318, {19, 20, 0, 0}},
      // Step 319 moves the item to 321, below the target: the counter is ours, so step 320
      // still runs.
      {"script cannot skip a step", "{QLX_vdmCallSrc 19} {QLX_ConvertDevmode 321}",
       "QLX_vdmBatchInst 20", 318, {19, 20, 21, 22}},
  };
  for (const Case& c : cases) {
    ScriptContext ctx(ScriptModel(c.mark319, c.mark320));
    ASSERT_NE(ctx->modelImage, nullptr) << c.name;
    EXPECT_EQ(DmRunConvertScript(c.from, 322, ctx.get()), 1) << c.name;
    EXPECT_EQ(ctx.Marks(), c.marks) << c.name;
  }
}

// The shipped sample's script resets punching and N-up at the step to 322.
TEST(DmConvertScript, SampleModelUpgradeRunsItsScript) {
  const std::string path = std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD";
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  fclose(file);
  ScriptContext ctx(text);
  ASSERT_NE(ctx->modelImage, nullptr);
  const SymbolEntry* nup = ItmFindSymbolByName("QLX_IDC_EDIT_CHOICE_NUPTYPE");
  ASSERT_NE(nup, nullptr);
  ItmSetValue(ctx.get(), nup->itemId, 17);  // 2-up, stored value
  HeapDevmode d(220, 1016);
  d.MakeOurs(318);
  EXPECT_EQ(DmUpgradeVersion(d.dm(), ctx.get()), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), nup->itemId, nullptr), 0u) << "SingleUp ran at step 322";
  EXPECT_EQ(SettingsVersion(ctx), 322u);
}

TEST(DmUpgrade, RaisesTheSettingsVersionOnlyForAnUpgradableDevmode) {
  struct Case {
    uint32_t version;
    int result;
    uint32_t settingsVersion;
  } cases[] = {{318, 1, 322}, {322, 0, 318}, {422, 0, 318}, {250, 0, 318}};
  for (const Case& c : cases) {
    vrax_test::TestContext ctx;
    const uint32_t old_version = 318;
    memcpy(ctx.settings() + kDmOffPrivVersion, &old_version, sizeof old_version);
    HeapDevmode d(220, 1016);
    d.MakeOurs(c.version);
    EXPECT_EQ(DmUpgradeVersion(d.dm(), ctx.get()), c.result) << c.version;
    EXPECT_EQ(SettingsVersion(ctx), c.settingsVersion) << c.version;
    // The script's steps reached the store: the work item holds the last step.
    if (c.result == 1) {
      EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmConvertVersion, nullptr), 322u);
    }
  }
  vrax_test::TestContext ctx;
  HeapDevmode short_dm(220, 140);
  EXPECT_EQ(DmUpgradeVersion(short_dm.dm(), ctx.get()), 0);
  EXPECT_EQ(DmUpgradeVersion(nullptr, ctx.get()), 0);
}

}  // namespace
