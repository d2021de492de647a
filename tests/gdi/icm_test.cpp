// Colour management: a transform from sRGB to a CMYK printer profile gives what LittleCMS
// gives directly for the same intent and precision, from a profile in memory or in a file;
// a transform outlives its profiles; and the errors of each call.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/icm.h"

namespace {

// A small CMYK printer profile: ink from sRGB with full black generation, and back.
int LabToInk(const cmsUInt16Number in[], cmsUInt16Number out[], void* lab_to_rgb) {
  // The cargo is a Lab to sRGB transform. It turns the Lab value of one grid node into 16-bit RGB,
  // from which the inks are worked out below.
  cmsUInt16Number rgb[3];
  cmsDoTransform(static_cast<cmsHTRANSFORM>(lab_to_rgb), in, rgb, 1);
  double r = rgb[0] / 65535.0, g = rgb[1] / 65535.0, b = rgb[2] / 65535.0;
  // Black is what the brightest channel lacks, and the other inks make up the rest. For RGB 0.5,
  // 0.25, 0.5, black is 0.5, magenta is (1 - 0.25 - 0.5) / 0.5 = 0.5, and cyan and yellow are 0.
  double k = 1 - std::max({r, g, b});
  // At pure black k is 1 and the division would be by zero, so the three colour inks are set to 0
  // there.
  double c = k < 1 ? (1 - r - k) / (1 - k) : 0, m = k < 1 ? (1 - g - k) / (1 - k) : 0,
         y = k < 1 ? (1 - b - k) / (1 - k) : 0;
  double ink[4] = {c, m, y, k};
  for (int i = 0; i < 4; ++i) out[i] = cmsUInt16Number(std::lround(ink[i] * 65535));
  // A sampler that returned zero would make LittleCMS stop filling the table.
  return TRUE;
}

int InkToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* rgb_to_lab) {
  double k = in[3] / 65535.0;
  cmsUInt16Number rgb[3];
  for (int i = 0; i < 3; ++i)
    rgb[i] = cmsUInt16Number(std::lround((1 - in[i] / 65535.0) * (1 - k) * 65535));
  cmsDoTransform(static_cast<cmsHTRANSFORM>(rgb_to_lab), rgb, out, 1);
  return TRUE;
}

// A table of grid points per input channel sampled from fn, with the identity curves a
// lutAtoB or lutBtoA tag holds around its table.
cmsPipeline* Table(cmsUInt32Number in, cmsUInt32Number out, cmsUInt32Number grid,
                   cmsSAMPLER16 fn, cmsHTRANSFORM cargo) {
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, in, out);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, grid, in, out, nullptr);
  // The table is allocated without values. Flags of 0 let the results of fn be stored in it, one
  // call for each grid node.
  cmsStageSampleCLut16bit(table, fn, cargo, 0);
  // A null curve array stands for identity curves. Stages run in the order they are inserted, and
  // from then on the pipeline owns them, so cmsPipelineFree releases the table too.
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr));
  cmsPipelineInsertStage(lut, cmsAT_END, table);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  return lut;
}

// Builds the profile in memory: both tables are sampled through a pair of Lab and sRGB transforms,
// written as tags and saved to bytes. The transforms must live until Table has returned, as the
// samplers call them. The result is empty when saving fails, which the first test checks for.
std::vector<BYTE> MakeCmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  // With a version 4 profile LittleCMS writes the pipelines as lutBtoA and lutAtoB tags, the forms
  // Table is laid out for.
  cmsSetProfileVersion(p, 4.3);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  // The grid is finer where there are fewer inputs: 17 points on three channels make 4913 nodes, 9
  // points on four make 6561.
  cmsPipeline* b2a = Table(3, 4, 17, LabToInk, to_rgb);
  cmsPipeline* a2b = Table(4, 3, 9, InkToLab, to_lab);
  // Only the tables of intent 0, the perceptual one, are written. LittleCMS falls back to them for
  // other intents, so the relative colorimetric cases work with this profile too.
  cmsWriteTag(p, cmsSigBToA0Tag, b2a);
  cmsWriteTag(p, cmsSigAToB0Tag, a2b);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsUInt32Number size = 0;
  std::vector<BYTE> bytes;
  // The first call, with no buffer, only asks for the size; the second one fills the vector.
  if (cmsSaveProfileToMem(p, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
  }
  cmsPipelineFree(b2a);
  cmsPipelineFree(a2b);
  cmsCloseProfile(p);
  cmsDeleteTransform(to_rgb);
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return bytes;
}

// The profile is built once, at the first call. The bytes then stay in place for the rest of the
// process, so the pointers that OpenMemory and Direct take from them remain valid.
const std::vector<BYTE>& CmykProfile() {
  static const std::vector<BYTE> bytes = MakeCmykProfile();
  return bytes;
}

LOGCOLORSPACEW Srgb(LONG intent) {
  LOGCOLORSPACEW lcs{};
  lcs.lcsSignature = LCS_SIGNATURE;
  lcs.lcsVersion = 0x400;
  lcs.lcsSize = sizeof lcs;
  lcs.lcsCSType = LCS_sRGB;
  lcs.lcsIntent = intent;
  return lcs;
}

// The PROFILE record points straight at the vector's bytes. Its pointer is not const, hence the
// cast; the profile is opened for reading only.
HPROFILE OpenMemory(const std::vector<BYTE>& bytes) {
  PROFILE p{PROFILE_MEMBUFFER, const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())};
  return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// The order matters: the first test checks colour 0 as white, colour 1 as black and colour 6 again
// after the profile is closed. The rows are three adjacent words, the layout of TYPE_RGB_16, so
// Direct can pass the array as it is.
const WORD kRgb[][3] = {{65535, 65535, 65535}, {0, 0, 0},         {65535, 0, 0},
                        {0, 65535, 0},         {0, 0, 65535},     {32768, 32768, 32768},
                        {65535, 52000, 12000}, {1200, 30000, 45000}};
constexpr DWORD kCount = sizeof kRgb / sizeof kRgb[0];

std::vector<COLOR> Inputs() {
  std::vector<COLOR> in(kCount);
  for (DWORD i = 0; i < kCount; ++i) in[i].rgb = {kRgb[i][0], kRgb[i][1], kRgb[i][2]};
  return in;
}

// What LittleCMS gives for the same colours straight from the profile.
std::vector<WORD> Direct(cmsUInt32Number intent, cmsUInt32Number flags) {
  const std::vector<BYTE>& bytes = CmykProfile();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  cmsHTRANSFORM x = cmsCreateTransform(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, intent, flags);
  std::vector<WORD> out(4 * kCount);
  EXPECT_NE(x, nullptr);
  // A failed transform is reported by the expectation above and leaves the output at zero; the
  // function returns a value, so it cannot use ASSERT.
  if (x) cmsDoTransform(x, kRgb, out.data(), kCount);
  if (x) cmsDeleteTransform(x);
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
  return out;
}

// Compares without tolerance, so the intent and precision given to Direct must be exactly those
// the transform under test uses. The wanted words are packed four to a colour: colour 6 lies at 24
// to 27.
void ExpectSame(const std::vector<COLOR>& got, const std::vector<WORD>& want) {
  for (DWORD i = 0; i < kCount; ++i) {
    EXPECT_EQ(got[i].cmyk.cyan, want[4 * i]) << i;
    EXPECT_EQ(got[i].cmyk.magenta, want[4 * i + 1]) << i;
    EXPECT_EQ(got[i].cmyk.yellow, want[4 * i + 2]) << i;
    EXPECT_EQ(got[i].cmyk.black, want[4 * i + 3]) << i;
  }
}

}  // namespace

TEST(Icm, SrgbToCmykGivesWhatLittleCmsGives) {
  ASSERT_FALSE(CmykProfile().empty());
  // Pairs the intent of the colour space and the mode with the LittleCMS intent and flags they
  // must amount to. In the last case the mode's USE_RELATIVE_COLORIMETRIC wins over LCS_GM_IMAGES,
  // which by itself gives the perceptual intent.
  struct Case {
    LONG lcs_intent;
    DWORD mode;
    cmsUInt32Number intent, flags;
  } cases[] = {{LCS_GM_IMAGES, BEST_MODE, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC},
               {LCS_GM_GRAPHICS, NORMAL_MODE, INTENT_RELATIVE_COLORIMETRIC, 0},
               {LCS_GM_IMAGES, PROOF_MODE | USE_RELATIVE_COLORIMETRIC,
                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_LOWRESPRECALC}};
  for (const Case& c : cases) {
    HPROFILE dest = OpenMemory(CmykProfile());
    ASSERT_NE(dest, nullptr);
    LOGCOLORSPACEW lcs = Srgb(c.lcs_intent);
    HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, c.mode);
    ASSERT_NE(t, nullptr);
    std::vector<COLOR> in = Inputs(), out(kCount);
    ASSERT_TRUE(TranslateColors(t, in.data(), kCount, COLOR_RGB, out.data(), COLOR_CMYK));
    ExpectSame(out, Direct(c.intent, c.flags));
    // White takes no ink; black is mostly black ink.
    EXPECT_LT(out[0].cmyk.cyan + out[0].cmyk.magenta + out[0].cmyk.yellow + out[0].cmyk.black,
              4 * 600);
    EXPECT_GT(out[1].cmyk.black, 60000);
    // The profile may go first: the transform keeps what it needs.
    EXPECT_TRUE(CloseColorProfile(dest));
    std::vector<COLOR> again(kCount);
    ASSERT_TRUE(TranslateColors(t, in.data(), kCount, COLOR_RGB, again.data(), COLOR_CMYK));
    EXPECT_EQ(again[6].cmyk.magenta, out[6].cmyk.magenta);
    EXPECT_TRUE(DeleteColorTransform(t));
  }
}

using IcmFile = vrax_test::MachineTest;

TEST_F(IcmFile, ProfileFromAFile) {
  using vrax_test::TestMachine;
  TestMachine::WriteFile(
      machine_.Map(u"C:\\WINDOWS\\system32\\spool\\drivers\\color\\VRAXCMYK.ICM"),
      std::string(CmykProfile().begin(), CmykProfile().end()));
  // A bare name is found in the colour folder; a full path anywhere on the machine.
  const char16_t* names[] = {u"vraxcmyk.icm",
                             u"C:\\WINDOWS\\system32\\spool\\drivers\\color\\VRAXCMYK.ICM"};
  // The first name is in lower case while the file was written in upper case, so the lookup must
  // ignore case.
  for (const char16_t* name : names) {
    std::u16string n(name);
    // The size is in bytes and includes the terminator: the 12 characters of the bare name give 13
    // * 2 = 26.
    PROFILE p{PROFILE_FILENAME, n.data(), DWORD((n.size() + 1) * 2)};
    HPROFILE dest = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(dest, nullptr);
    LOGCOLORSPACEW lcs = Srgb(LCS_GM_IMAGES);
    HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, BEST_MODE);
    ASSERT_NE(t, nullptr);
    std::vector<COLOR> in = Inputs(), out(kCount);
    ASSERT_TRUE(TranslateColors(t, in.data(), kCount, COLOR_RGB, out.data(), COLOR_CMYK));
    ExpectSame(out, Direct(INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC));
    DeleteColorTransform(t);
    CloseColorProfile(dest);
  }
  std::u16string missing = u"NOSUCH.ICM";
  PROFILE p{PROFILE_FILENAME, missing.data(), DWORD((missing.size() + 1) * 2)};
  EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Icm, Errors) {
  // Longer than the 128-byte ICC header but without its signature, so it is the content that gets
  // refused, not the length.
  std::vector<BYTE> junk(200, 0x41);
  // Each case departs from a valid call in one respect: the type, the bytes, the access or the
  // creation mode.
  struct OpenCase {
    DWORD type;
    const std::vector<BYTE>* bytes;
    DWORD access, creation, error;
  } opens[] = {{0, &CmykProfile(), PROFILE_READ, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
               {PROFILE_MEMBUFFER, &junk, PROFILE_READ, OPEN_EXISTING, ERROR_INVALID_PROFILE},
               {PROFILE_MEMBUFFER, &CmykProfile(), PROFILE_READWRITE, OPEN_EXISTING,
                ERROR_NOT_SUPPORTED},
               {PROFILE_MEMBUFFER, &CmykProfile(), PROFILE_READ, CREATE_ALWAYS,
                ERROR_NOT_SUPPORTED}};
  for (const OpenCase& c : opens) {
    PROFILE p{c.type, const_cast<BYTE*>(c.bytes->data()), DWORD(c.bytes->size())};
    // Cleared so that an error code left by the case before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(OpenColorProfileW(&p, c.access, FILE_SHARE_READ, c.creation), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(OpenColorProfileW(nullptr, PROFILE_READ, 0, OPEN_EXISTING), nullptr);

  HPROFILE dest = OpenMemory(CmykProfile());
  ASSERT_NE(dest, nullptr);
  // Both copies start from a valid colour space and are spoiled in one field each, so a refusal
  // can be put down to that field.
  LOGCOLORSPACEW lcs = Srgb(LCS_GM_IMAGES), unsigned_lcs = lcs, calibrated = lcs;
  unsigned_lcs.lcsSignature = 0;
  calibrated.lcsCSType = LCS_CALIBRATED_RGB;
  EXPECT_EQ(CreateColorTransformW(&unsigned_lcs, dest, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateColorTransformW(&lcs, nullptr, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(CreateColorTransformW(&calibrated, dest, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_COLORSPACE));

  HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, NORMAL_MODE);
  ASSERT_NE(t, nullptr);
  std::vector<COLOR> in = Inputs(), out(kCount);
  // The source is RGB and the destination CMYK: other colour types do not fit.
  EXPECT_FALSE(TranslateColors(t, in.data(), kCount, COLOR_CMYK, out.data(), COLOR_CMYK));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_COLORSPACE_MISMATCH));
  EXPECT_FALSE(TranslateColors(t, in.data(), kCount, COLOR_RGB, out.data(), COLOR_RGB));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_COLORSPACE_MISMATCH));
  EXPECT_FALSE(TranslateColors(t, nullptr, kCount, COLOR_RGB, out.data(), COLOR_CMYK));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Once deleted, the handle must be refused by both calls that take it. A profile closed twice is
  // refused in the same way below.
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_FALSE(TranslateColors(t, in.data(), kCount, COLOR_RGB, out.data(), COLOR_CMYK));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_TRANSFORM));
  EXPECT_FALSE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
  EXPECT_FALSE(CloseColorProfile(dest));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}
