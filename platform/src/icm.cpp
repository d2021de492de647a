// Colour management on LittleCMS 2. A profile handle owns its LittleCMS profile; a transform
// owns its own copies of the profiles it was made from, so closing a profile never breaks a
// transform, and it makes one LittleCMS transform per pair of colour types it is asked for
// (LittleCMS binds a transform to its pixel formats). Never writes a profile.
#include <lcms2.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"
#include "vxp/file.h"
#include "vxp/icm.h"

namespace vxp {
namespace {

struct IcmProfile {
  ULONG magic = 0x50524F46;  // "PROF"
  std::vector<BYTE> bytes;   // the profile as read, to open again for each transform
  cmsHPROFILE h = nullptr;
};

struct IcmTransform {
  ULONG magic = 0x58464F52;  // "XFOR"
  std::vector<cmsHPROFILE> chain;  // source, [target,] destination
  cmsUInt32Number intent = INTENT_PERCEPTUAL;
  cmsUInt32Number flags = 0;
  std::mutex lock;  // guards made
  std::map<std::pair<COLORTYPE, COLORTYPE>, cmsHTRANSFORM> made;
};

IcmProfile* ProfileFrom(HPROFILE h) {
  auto* p = reinterpret_cast<IcmProfile*>(h);
  return EngObjLive(p) && p->magic == 0x50524F46 ? p : nullptr;
}

IcmTransform* TransformFrom(HTRANSFORM h) {
  auto* t = reinterpret_cast<IcmTransform*>(h);
  return EngObjLive(t) && t->magic == 0x58464F52 ? t : nullptr;
}

void FreeTransform(IcmTransform* t) {
  for (auto& m : t->made) cmsDeleteTransform(m.second);
  for (cmsHPROFILE p : t->chain)
    if (p) cmsCloseProfile(p);
  delete t;
}

// The bytes of a profile file named the Windows way; a bare name lives in the colour folder.
DWORD ReadProfileFile(std::u16string name, std::vector<BYTE>& bytes) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  if (name.find_first_of(u"\\/:") == std::u16string::npos)
    name = u"C:\\WINDOWS\\system32\\spool\\drivers\\color\\" + name;
  std::string linux_path;
  if (DWORD err = PathMap(name, linux_path)) return err;
  std::ifstream in(linux_path, std::ios::binary);
  if (!in) return ERROR_FILE_NOT_FOUND;
  // In blocks, not a character at a time: a profile can run to megabytes.
  bytes.clear();
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    bytes.insert(bytes.end(), block, block + in.gcount());
  return ERROR_SUCCESS;
}

// The LittleCMS pixel format of a colour type in a profile's colour space; 0 when they differ.
cmsUInt32Number FormatOf(COLORTYPE type, cmsColorSpaceSignature space) {
  switch (type) {
    case COLOR_GRAY: return space == cmsSigGrayData ? TYPE_GRAY_16 : 0;
    case COLOR_RGB: return space == cmsSigRgbData ? TYPE_RGB_16 : 0;
    case COLOR_CMYK: return space == cmsSigCmykData ? TYPE_CMYK_16 : 0;
    default: return 0;
  }
}

ULONG ChannelsOf(COLORTYPE type) { return type == COLOR_GRAY ? 1 : type == COLOR_RGB ? 3 : 4; }

// The logical colour space's intents as LittleCMS's.
cmsUInt32Number IntentOf(LONG lcs_intent) {
  switch (lcs_intent) {
    case LCS_GM_BUSINESS: return INTENT_SATURATION;
    case LCS_GM_GRAPHICS: return INTENT_RELATIVE_COLORIMETRIC;
    case LCS_GM_ABS_COLORIMETRIC: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
  }
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API HPROFILE OpenColorProfileW(PROFILE* profile, DWORD desired_access, DWORD share_mode,
                                   DWORD creation_mode) {
  (void)share_mode;  // one process reads profiles: sharing has nothing to refuse
  if (!profile || !profile->pProfileData || !profile->cbDataSize ||
      (profile->dwType != PROFILE_FILENAME && profile->dwType != PROFILE_MEMBUFFER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (desired_access != PROFILE_READ || creation_mode != OPEN_EXISTING) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return Guarded<HPROFILE>(nullptr, [&]() -> HPROFILE {
    auto* p = new IcmProfile{};
    if (profile->dwType == PROFILE_MEMBUFFER) {
      const BYTE* data = static_cast<const BYTE*>(profile->pProfileData);
      p->bytes.assign(data, data + profile->cbDataSize);
    } else {
      std::u16string_view name;
      const WCHAR* w = static_cast<const WCHAR*>(profile->pProfileData);
      size_t n = 0;
      while (n < profile->cbDataSize / 2 && w[n]) ++n;
      name = std::u16string_view(w, n);
      if (DWORD err = ReadProfileFile(std::u16string(name), p->bytes)) {
        delete p;
        SetLastError(err == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : err);
        return nullptr;
      }
    }
    p->h = p->bytes.empty() ? nullptr
                            : cmsOpenProfileFromMem(p->bytes.data(), cmsUInt32Number(p->bytes.size()));
    if (!p->h) {
      delete p;
      SetLastError(ERROR_INVALID_PROFILE);
      return nullptr;
    }
    EngObjAdd(p);
    return reinterpret_cast<HPROFILE>(p);
  });
}

VXP_API BOOL CloseColorProfile(HPROFILE profile) {
  IcmProfile* p = ProfileFrom(profile);
  if (!p) return Fail(ERROR_INVALID_PARAMETER);
  EngObjRemove(p);
  cmsCloseProfile(p->h);
  delete p;
  return TRUE;
}

VXP_API HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* color_space, HPROFILE dest_profile,
                                         HPROFILE target_profile, DWORD flags) {
  IcmProfile* dest = ProfileFrom(dest_profile);
  IcmProfile* target = target_profile ? ProfileFrom(target_profile) : nullptr;
  if (!color_space || color_space->lcsSignature != LCS_SIGNATURE || !dest ||
      (target_profile && !target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<HTRANSFORM>(nullptr, [&]() -> HTRANSFORM {
    cmsHPROFILE source = nullptr;
    if (color_space->lcsFilename[0]) {
      size_t n = 0;
      while (n < MAX_PATH && color_space->lcsFilename[n]) ++n;
      std::vector<BYTE> bytes;
      if (DWORD err = ReadProfileFile(std::u16string(color_space->lcsFilename, n), bytes)) {
        SetLastError(err == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : err);
        return nullptr;
      }
      source = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
      if (!source) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
      }
    } else if (color_space->lcsCSType == LCS_sRGB ||
               color_space->lcsCSType == LCS_WINDOWS_COLOR_SPACE) {
      source = cmsCreate_sRGBProfile();
    } else {
      // A calibrated RGB space from end points and gammas is not needed by our renderer.
      SetLastError(ERROR_INVALID_COLORSPACE);
      return nullptr;
    }
    auto* t = new IcmTransform{};
    t->chain.push_back(source);
    // Each transform reads its own copies, so a profile closed later leaves it whole.
    for (IcmProfile* p : {target, dest}) {
      if (!p) continue;
      cmsHPROFILE h = cmsOpenProfileFromMem(p->bytes.data(), cmsUInt32Number(p->bytes.size()));
      if (!h) {
        FreeTransform(t);
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
      }
      t->chain.push_back(h);
    }
    t->intent = (flags & USE_RELATIVE_COLORIMETRIC) ? INTENT_RELATIVE_COLORIMETRIC
                                                    : IntentOf(color_space->lcsIntent);
    // The modes trade precision for speed the way LittleCMS's precalculation sizes do.
    switch (flags & 0xFFFF) {
      case PROOF_MODE: t->flags = cmsFLAGS_LOWRESPRECALC; break;
      case BEST_MODE: t->flags = cmsFLAGS_HIGHRESPRECALC; break;
      default: t->flags = 0; break;
    }
    EngObjAdd(t);
    return reinterpret_cast<HTRANSFORM>(t);
  });
}

VXP_API BOOL DeleteColorTransform(HTRANSFORM transform) {
  IcmTransform* t = TransformFrom(transform);
  if (!t) return Fail(ERROR_INVALID_PARAMETER);
  EngObjRemove(t);
  FreeTransform(t);
  return TRUE;
}

VXP_API BOOL TranslateColors(HTRANSFORM transform, COLOR* input, DWORD count,
                             COLORTYPE input_type, COLOR* output, COLORTYPE output_type) {
  IcmTransform* t = TransformFrom(transform);
  if (!transform) return Fail(ERROR_INVALID_PARAMETER);
  if (!t) return Fail(ERROR_INVALID_TRANSFORM);
  if (!input || !output || !count) return Fail(ERROR_INVALID_PARAMETER);
  cmsUInt32Number in_format = FormatOf(input_type, cmsGetColorSpace(t->chain.front()));
  cmsUInt32Number out_format = FormatOf(output_type, cmsGetColorSpace(t->chain.back()));
  if (!in_format || !out_format) return Fail(ERROR_COLORSPACE_MISMATCH);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    cmsHTRANSFORM x;
    {
      std::lock_guard<std::mutex> hold(t->lock);
      cmsHTRANSFORM& slot = t->made[{input_type, output_type}];
      if (!slot) {
        slot = cmsCreateMultiprofileTransform(t->chain.data(), cmsUInt32Number(t->chain.size()),
                                              in_format, out_format, t->intent, t->flags);
      }
      x = slot;
    }
    if (!x) return Fail(ERROR_INVALID_TRANSFORM);
    // COLOR records are 16 bytes apart; LittleCMS reads packed channels.
    const ULONG in_ch = ChannelsOf(input_type), out_ch = ChannelsOf(output_type);
    std::vector<WORD> in(size_t(count) * in_ch), out(size_t(count) * out_ch);
    for (DWORD i = 0; i < count; ++i)
      std::memcpy(&in[size_t(i) * in_ch], &input[i], in_ch * sizeof(WORD));
    cmsDoTransform(x, in.data(), out.data(), count);
    for (DWORD i = 0; i < count; ++i)
      std::memcpy(&output[i], &out[size_t(i) * out_ch], out_ch * sizeof(WORD));
    return TRUE;
  });
}
