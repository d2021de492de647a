// Colour-matching file names for the job header.
#include "gr64/gr_colourfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

namespace {

// A path is at most this many ANSI bytes, the file name included.
constexpr size_t kPathBytes = 260;
// Counted in WCHARs, while kPathBytes counts ANSI bytes; the extra element leaves room for the
// terminating zero.
constexpr int kProfileChars = 261;

// kPair130 chooses among four files by exact mode 1 and media type, kObjectPair137 by listed mode
// and media type, kObjectSingle143 by listed mode alone.
enum class Rule { kPair130, kObjectPair137, kObjectSingle143, kDefault };

struct ModelRow {
  uint32_t model;
  const char* code;  // the two characters after "QX"
  Rule rule;
};

// Kind 101: the model's files.
constexpr ModelRow kKind101[] = {
    {130, "80", Rule::kPair130},        {131, "81", Rule::kPair130},
    {137, "82", Rule::kObjectPair137},  {139, "83", Rule::kObjectPair137},
    {141, "84", Rule::kObjectPair137},  {143, "85", Rule::kObjectSingle143},
    {147, "86", Rule::kObjectSingle143}, {149, "87", Rule::kObjectSingle143},
    {152, "88", Rule::kObjectSingle143}, {156, "8C", Rule::kObjectSingle143},
    {160, "8E", Rule::kObjectSingle143}, {162, "8D", Rule::kObjectSingle143},
    {164, "8F", Rule::kObjectSingle143}, {170, "8B", Rule::kObjectSingle143},
    {172, "90", Rule::kObjectSingle143}, {179, "98", Rule::kObjectSingle143},
    {188, "96", Rule::kObjectSingle143},
};

// kPlain has a 15H file for mode 32 only, kExtended also tells modes 36 and 37 apart, and
// kFixedData names one file whatever the mode.
enum class Rule102 { kPlain, kExtended, kFixedData };

struct ModelRow102 {
  uint32_t model;
  const char* code;
  Rule102 rule;
};

// Kind 102: models whose table differs from the default one.
constexpr ModelRow102 kKind102[] = {
    {143, "85", Rule102::kPlain},    {147, "86", Rule102::kPlain},
    {149, "87", Rule102::kPlain},    {152, "88", Rule102::kPlain},
    {156, "8C", Rule102::kPlain},    {164, "8F", Rule102::kPlain},
    {160, "8E", Rule102::kExtended}, {162, "8D", Rule102::kExtended},
    {170, "8B", Rule102::kExtended}, {172, "90", Rule102::kExtended},
    {179, "98", Rule102::kExtended}, {188, "96", Rule102::kExtended},
    {181, "94", Rule102::kFixedData},
};

uint64_t Value(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

// Reads the node as an ImgFeature of the model image, so the pointer must not be null; both
// callers check it first.
uint16_t BaseIdOf(const FeatureNode* feature) { return MdlImgRead<ImgFeature>(feature).baseId; }

// The per-object mode item the feature's base id names: 0 text, 1 and 2 lines, else images.
uint32_t ObjectItem(uint16_t base_id) {
  if (base_id == 0) return kItmId_wdmColorMatchingText;
  if (base_id == 1 || base_id == 2) return kItmId_wdmColorMatchingLine;
  return kItmId_wdmColorMatchingImage;
}

// In kind 101 these modes take the first file of a pair. Any other mode that is not skipped, such
// as 2 or 129, takes the second.
bool IsListedMode(uint64_t c) { return c == 1 || c == 128 || c == 130; }

// Without a model record the number is 0, which no table row carries, so the callers fall back to
// the default "99" files.
uint32_t ModelNumber(const DriverContext* ctx) {
  return ctx->modelRecord == nullptr ? 0 : ctx->modelRecord->modelNumber;
}

// The feature's prefix, the text, its suffix; nothing for a text over the path limit (never a
// cut path). The text is cleaned for the printer-command line.
void EmitPath(const FeatureNode* feature, std::string text, GrTextSink* out) {
  if (text.size() > kPathBytes) return;
  GrPjlCleanText(text.data(), text.size());
  // The image holds the command's address as an integer; zero turns into a null command, for which
  // GrEmitAffixed writes the path alone.
  const auto* command = reinterpret_cast<const OptionCommandRecord*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(feature).command));
  GrEmitAffixed(command, text.data(), text.size(), out);
}

std::string Directory(DriverContext* ctx) {
  // Twice the path limit, so that a directory of 300 bytes keeps its length here and is dropped by
  // EmitPath instead of being shortened to a path that would pass.
  char buffer[kPathBytes * 2 + 1] = {};
  const WCHAR* directory = EnvGetDriverDirectory(ctx);
  if (directory == nullptr) return {};
  EnvWideToAnsi(buffer, sizeof(buffer), directory, static_cast<int>(sizeof(buffer)));
  return std::string(buffer, strnlen(buffer, sizeof(buffer) - 1));
}

// No separator is added, so the directory string has to end with its own. Code "82" with number
// "151" and ".vcm" gives QX82C151.vcm after the directory.
void EmitFile(DriverContext* ctx, const FeatureNode* feature, const char* code,
              const char* number, const char* extension, GrTextSink* out) {
  EmitPath(feature, Directory(ctx) + "QX" + code + "C" + number + extension, out);
}

}  // namespace

// The mode is settled first, then the model's row picks the file. Model 137 with an image object,
// mode 130, media type 1 and per-object adjustment off: the mode becomes 2, which is unlisted, so
// the name is QX82C152.vcm.
void GrColourFileKind101(DriverContext* ctx, const FeatureNode* feature, GrTextSink* out) {
  if (ctx == nullptr || feature == nullptr) return;
  if (Value(ctx, kItmId_vdmMachineTypeColor) == 0) return;
  uint16_t base_id = BaseIdOf(feature);
  bool image_object = ObjectItem(base_id) == kItmId_wdmColorMatchingImage;
  uint64_t c = Value(ctx, kItmId_vdmColorMatchingMode);
  // m1 is taken before the per-object adjustment (models 130 and 131 read only m1).
  bool m1 = c == 1;
  // Media type 2 moves the choice from files 151 and 152 to 153 and 154.
  bool m2 = Value(ctx, kItmId_vdmMediaType) != 2;
  bool per_object = Value(ctx, kItmId_vdmAdjustMode) == 1;

  const ModelRow* row = nullptr;
  for (const ModelRow& r : kKind101) {
    // The search runs to the end of the table, so if a model number were listed twice the later
    // row would win.
    if (r.model == ModelNumber(ctx)) row = &r;
  }
  if (row != nullptr && row->rule != Rule::kPair130) {
    if (per_object) {
      // The object's own item replaces the mode unchanged: an image object whose item holds 1
      // still gets the first file here, unlike in the default row.
      c = Value(ctx, ObjectItem(base_id));
    } else if (image_object && c != 1 && c != 0) {
      // This also turns 131 into 2, so an image object passes the 131 check below, while text and
      // lines in mode 131 write nothing.
      c = 2;
    }
  }
  if (row == nullptr) {
    // The default row: no image rule, but every image object takes the second file.
    if (per_object) c = Value(ctx, ObjectItem(base_id));
    if (c == 0 || c == 131) return;
    bool second = image_object || !IsListedMode(c);
    EmitFile(ctx, feature, "99", second ? (m2 ? "152" : "154") : (m2 ? "151" : "153"), ".vcm",
             out);
    return;
  }
  switch (row->rule) {
    case Rule::kPair130:
      // No mode is skipped under this rule: mode 0 gives 152, or 154 with media type 2.
      EmitFile(ctx, feature, row->code, m2 ? (m1 ? "151" : "152") : (m1 ? "153" : "154"), ".vcm",
               out);
      return;
    case Rule::kObjectPair137:
      if (c == 0 || c == 131) return;
      EmitFile(ctx, feature, row->code,
               IsListedMode(c) ? (m2 ? "151" : "153") : (m2 ? "152" : "154"), ".vcm", out);
      return;
    case Rule::kObjectSingle143:
      if (c == 0 || c == 131) return;
      // An unlisted mode writes the driver directory alone.
      if (IsListedMode(c)) {
        EmitFile(ctx, feature, row->code, "151", ".vcm", out);
      } else {
        EmitPath(feature, Directory(ctx), out);
      }
      return;
    case Rule::kDefault:
      return;
  }
}

// The mode comes from the object's item or from the general mode folded by object; zero then ends
// the work, 200 to 215 lead to the user profile, and the rest go to the model table.
void GrColourFileKind102(DriverContext* ctx, const FeatureNode* feature, GrTextSink* out) {
  if (ctx == nullptr || feature == nullptr) return;
  if (Value(ctx, kItmId_vdmMachineTypeColor) == 0) return;
  uint16_t base_id = BaseIdOf(feature);
  uint64_t c = 0;
  uint16_t letter = kGrUcfProfileOfMode;
  if (Value(ctx, kItmId_vdmAdjustMode) == 1) {
    uint32_t item = ObjectItem(base_id);
    c = Value(ctx, item);
    letter = item == kItmId_wdmColorMatchingText    ? kGrUcfProfileOfText
             : item == kItmId_wdmColorMatchingLine ? kGrUcfProfileOfLines
                                                   : kGrUcfProfileOfImages;
  } else {
    c = Value(ctx, kItmId_vdmColorMatchingMode);
    // Modes 128 to 131 are folded by object. Mode 130 becomes 6 for text (file 153), 1 for lines
    // (151) and 2 for base id 3 (152). Mode 129 becomes 2 for every object, and 131 leaves a file
    // only for base id 3. A base id above 3 gets 0 here except in mode 129, although ObjectItem
    // counts it as an image.
    if (c >= 128 && c <= 131) {
      bool mode_128_130 = c == 128 || c == 130;
      if (base_id == 3 || c == 129) {
        c = 2;
      } else if ((base_id == 1 || base_id == 2) && mode_128_130) {
        c = 1;
      } else if (base_id == 0 && mode_128_130) {
        c = 6;
      } else {
        c = 0;
      }
    }
  }
  if (c == 0) return;
  // Tested after both branches, so a per-object item can select a user profile as well as the
  // general mode.
  if (c >= 200 && c <= 215) {
    // A user colour profile: its own path, without the driver directory.
    UiRunUcfBuiltInFunc(ctx, letter);
    // The control's text is read only after the built-in function has run, because that call
    // refreshes the profile's path.
    ControlDesc* control = PgGetCmmFileEdit(ctx);
    if (control == nullptr || control->row == nullptr) return;
    WCHAR profile[kProfileChars] = {};
    if (ItmGetItemText(ctx, control->row, profile, kProfileChars) == nullptr) return;
    char ansi[kPathBytes + 1] = {};
    EnvWideToAnsi(ansi, sizeof(ansi), profile, static_cast<int>(sizeof(ansi)));
    size_t n = strnlen(ansi, kPathBytes);
    // An empty profile writes nothing at all, not even the feature's prefix and suffix.
    if (n != 0) EmitPath(feature, std::string(ansi, n), out);
    return;
  }
  // Only kPlain uses this choice; modes without a file of their own, such as 36, fall to 151.
  const char* number = c == 2 ? "152" : c == 6 ? "153" : c == 32 ? "15H" : "151";
  const ModelRow102* row = nullptr;
  for (const ModelRow102& r : kKind102) {
    if (r.model == ModelNumber(ctx)) row = &r;
  }
  if (row == nullptr) {
    // The default row knows no 15H file.
    EmitFile(ctx, feature, "99", c == 2 ? "152" : c == 6 ? "153" : "151", ".vcm", out);
    return;
  }
  switch (row->rule) {
    case Rule102::kPlain:
      EmitFile(ctx, feature, row->code, number, ".vcm", out);
      return;
    case Rule102::kExtended:
      // Replaces the choice made above: modes 36 and 37 give 15H and 15B here, where kPlain gives
      // 151 for both.
      number = c == 2 ? "152" : c == 6 ? "153" : (c == 32 || c == 36) ? "15H" : c == 37 ? "15B" : "151";
      EmitFile(ctx, feature, row->code, number, ".vcm", out);
      return;
    case Rule102::kFixedData:
      // Any mode that gets this far gives QX94C050.dat.
      EmitFile(ctx, feature, row->code, "050", ".dat", out);
      return;
  }
}

// The row's text kind alone decides the answer; a null context or feature still answers 1, since
// the called functions check both and simply write nothing.
int GrExpandColourFile(DriverContext* ctx, const SettingItem* row, uint64_t, const FeatureNode* feature,
                       GrTextSink* out) {
  if (row == nullptr) return 0;
  if (row->textKind == kItmTextColourFile1) {
    GrColourFileKind101(ctx, feature, out);
    return 1;
  }
  if (row->textKind == kItmTextColourFile2) {
    GrColourFileKind102(ctx, feature, out);
    return 1;
  }
  return 0;
}
