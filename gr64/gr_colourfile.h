// Colour-matching file names for the job header: the driver's colour tables chosen by model,
// colour mode, media and the drawing object, or the user's own profile.
#pragma once

#include <cstdint>

#include "gr64/gr_cmdstring.h"

struct DriverContext;
struct FeatureNode;
struct SettingItem;

// Built-in functions of the colour-matching module that refresh the user profile's path, by
// the letter of the mode item they serve.
constexpr uint32_t kGrUcfProfileOfMode = 114;   // 'r': the colour-matching mode
constexpr uint32_t kGrUcfProfileOfText = 115;   // 's'
constexpr uint32_t kGrUcfProfileOfLines = 116;  // 't'
constexpr uint32_t kGrUcfProfileOfImages = 117; // 'u'

// 1 for the two colour-file kinds (whether or not a name was written), 0 for any other kind.
int GrExpandColourFile(DriverContext* ctx, const SettingItem* row, uint64_t value,
                       const FeatureNode* feature, GrTextSink* out);
// The feature's prefix, the driver directory and the table's file name, the suffix. The
// feature's base id names the drawing object: 0 text, 1 and 2 lines, other images.
void GrColourFileKind101(DriverContext* ctx, const FeatureNode* feature, GrTextSink* out);
// As 101 by mode alone; a user profile (modes 200-215) writes the profile's own path.
void GrColourFileKind102(DriverContext* ctx, const FeatureNode* feature, GrTextSink* out);
