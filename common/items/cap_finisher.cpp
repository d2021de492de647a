// Finisher rules. Owns one record per finisher family: its member bits, size lists, staple and
// punch position rules and its feed-edge row; every rule is one function walking the record.
// Member bits are read through the setting store. Writes nothing.
#include "common/items/cap_finisher.h"

#include "common/items/cap_feed.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"

namespace {

// ---- Member bits (zero-terminated lists) ----
constexpr uint32_t kFin2000Group[] = {
    kItmId_vdmOutputOptionTypeFin2000, kItmId_vdmOutputOptionTypeFin2000NA,
    kItmId_vdmOutputOptionTypeFin2000EU, kItmId_vdmOutputOptionTypeFin2000NE,
    kItmId_vdmOutputOptionTypeFin2000NoPunch, 0};
constexpr uint32_t kFin2000Or3000[] = {
    kItmId_vdmOutputOptionTypeFin2000, kItmId_vdmOutputOptionTypeFin2000NA,
    kItmId_vdmOutputOptionTypeFin2000EU, kItmId_vdmOutputOptionTypeFin2000NE,
    kItmId_vdmOutputOptionTypeFin2000NoPunch, kItmId_vdmOutputOptionTypeFin3000,
    kItmId_vdmOutputOption2TypeFin3000NA2, kItmId_vdmOutputOption2TypeFin3000EU2,
    kItmId_vdmOutputOption2TypeFin3000NA3, kItmId_vdmOutputOption2TypeFin3000NoPunch, 0};
constexpr uint32_t kFin1000[] = {kItmId_vdmOutputOptionTypeFin1000, 0};
constexpr uint32_t kFinBF[] = {kItmId_vdmOutputOptionTypeFinBF, 0};
constexpr uint32_t kType14[] = {kItmId_vdmOutputOptionType14, 0};
constexpr uint32_t kType15[] = {kItmId_vdmOutputOptionType15, 0};
constexpr uint32_t kFinMF[] = {
    kItmId_vdmOutputOption2TypeFinMF, kItmId_vdmOutputOption2TypeFIN1NA,
    kItmId_vdmOutputOption2TypeFIN1EU, kItmId_vdmOutputOption2TypeFIN1NE,
    kItmId_vdmOutputOption2TypeFIN1NoPunch, 0};
constexpr uint32_t kModelFin[] = {
    kItmId_vdmOutputOption2TypeFIN2NA, kItmId_vdmOutputOption2TypeFIN2EU,
    kItmId_vdmOutputOption2TypeFIN2NE, kItmId_vdmOutputOption2TypeFIN2NoPunch, 0};
constexpr uint32_t kFin50[] = {
    kItmId_vdmOutputOption2TypeFin50, kItmId_vdmOutputOption2TypeFIN2NA,
    kItmId_vdmOutputOption2TypeFIN2EU, kItmId_vdmOutputOption2TypeFIN2NE,
    kItmId_vdmOutputOption2TypeFIN2NoPunch, 0};
constexpr uint32_t kFin100[] = {
    kItmId_vdmOutputOption2TypeFin100, kItmId_vdmOutputOption2TypeFIN3NA,
    kItmId_vdmOutputOption2TypeFIN3EU, kItmId_vdmOutputOption2TypeFIN3NE,
    kItmId_vdmOutputOption2TypeFIN3NoPunch, 0};
constexpr uint32_t kFin1Dom[] = {
    kItmId_vdmOutputOption2TypeFin1Dom, kItmId_vdmOutputOption2TypeFIN4NA2,
    kItmId_vdmOutputOption2TypeFIN4EU, kItmId_vdmOutputOption2TypeFIN4NE,
    kItmId_vdmOutputOption2TypeFIN4NoPunch, 0};
constexpr uint32_t kFinDom[] = {
    kItmId_vdmOutputOption2TypeFin1Dom, kItmId_vdmOutputOption2TypeFIN4NA2,
    kItmId_vdmOutputOption2TypeFIN4EU, kItmId_vdmOutputOption2TypeFIN4NE,
    kItmId_vdmOutputOption2TypeFIN4NoPunch, kItmId_vdmOutputOption2TypeFin2Dom, 0};

constexpr uint32_t kFin2000Or3000NoPunch[] = {kItmId_vdmOutputOptionTypeFin2000NoPunch,
                                              kItmId_vdmOutputOption2TypeFin3000NoPunch, 0};
constexpr uint32_t kFIN1NoPunch[] = {kItmId_vdmOutputOption2TypeFIN1NoPunch, 0};
constexpr uint32_t kFIN2NoPunch[] = {kItmId_vdmOutputOption2TypeFIN2NoPunch, 0};
constexpr uint32_t kFIN3NoPunch[] = {kItmId_vdmOutputOption2TypeFIN3NoPunch, 0};
constexpr uint32_t kFIN4NoPunch[] = {kItmId_vdmOutputOption2TypeFIN4NoPunch, 0};
// Members whose Statement punching loses the landscape-feed positions.
constexpr uint32_t kFIN1NAOrEU[] = {kItmId_vdmOutputOption2TypeFIN1NA,
                                    kItmId_vdmOutputOption2TypeFIN1EU, 0};
constexpr uint32_t kFIN4NA2OrEU[] = {kItmId_vdmOutputOption2TypeFIN4NA2,
                                     kItmId_vdmOutputOption2TypeFIN4EU, 0};

// ---- Punch variants: the first set member gives the allowed hole sets ----
// A punch code is 0xHE: H the hole set (0 base, 1 three holes, 2 and 3 the sets of the
// regional variants), E the edge (1 top, 2 right, 3 left). Sets are a mask of H.
struct Variant {
  uint32_t member;
  uint8_t sets;
};
constexpr uint8_t kSet0 = 1, kSet1 = 2, kSet2 = 4, kSet3 = 8;

// Precedence follows the order the printer tests the bits in, not the group order.
constexpr Variant kFin2000Or3000Variants[] = {
    {kItmId_vdmOutputOptionTypeFin2000, kSet0},
    {kItmId_vdmOutputOptionTypeFin3000, kSet0},
    {kItmId_vdmOutputOption2TypeFin3000NA2, kSet0},
    {kItmId_vdmOutputOption2TypeFin3000EU2, kSet0},
    {kItmId_vdmOutputOptionTypeFin2000NA, kSet0 | kSet1},
    {kItmId_vdmOutputOptionTypeFin2000EU, kSet0 | kSet2},
    {kItmId_vdmOutputOptionTypeFin2000NE, kSet3},
    {kItmId_vdmOutputOption2TypeFin3000NA3, kSet1},
    {0, 0}};
constexpr Variant kFinMFVariants[] = {{kItmId_vdmOutputOption2TypeFinMF, kSet0},
                                      {kItmId_vdmOutputOption2TypeFIN1NA, kSet0 | kSet1},
                                      {kItmId_vdmOutputOption2TypeFIN1EU, kSet0 | kSet2},
                                      {kItmId_vdmOutputOption2TypeFIN1NE, kSet3},
                                      {0, 0}};
// Intended: the ModelFin rows are shifted against the other families' (EU gives the three-hole
// set, no-punch the EU set); the printer's tables say so.
constexpr Variant kModelFinVariants[] = {{kItmId_vdmOutputOption2TypeFIN2NA, kSet0},
                                         {kItmId_vdmOutputOption2TypeFIN2NE, kSet0},
                                         {kItmId_vdmOutputOption2TypeFIN2EU, kSet1},
                                         {kItmId_vdmOutputOption2TypeFIN2NoPunch, kSet2},
                                         {0, 0}};
constexpr Variant kFin50Variants[] = {{kItmId_vdmOutputOption2TypeFin50, kSet0},
                                      {kItmId_vdmOutputOption2TypeFIN2NA, kSet0 | kSet1},
                                      {kItmId_vdmOutputOption2TypeFIN2EU, kSet0 | kSet2},
                                      {kItmId_vdmOutputOption2TypeFIN2NE, kSet3},
                                      {0, 0}};
// Intended: the plain Fin100 unit punches the three-hole set as well.
constexpr Variant kFin100Variants[] = {{kItmId_vdmOutputOption2TypeFin100, kSet0 | kSet1},
                                       {kItmId_vdmOutputOption2TypeFIN3NA, kSet0 | kSet1},
                                       {kItmId_vdmOutputOption2TypeFIN3EU, kSet0 | kSet2},
                                       {kItmId_vdmOutputOption2TypeFIN3NE, kSet3},
                                       {0, 0}};
// Intended: FIN4EU punches only the base set and Fin2Dom the EU set.
constexpr Variant kFinDomVariants[] = {{kItmId_vdmOutputOption2TypeFin1Dom, kSet0},
                                       {kItmId_vdmOutputOption2TypeFIN4NA2, kSet0 | kSet1},
                                       {kItmId_vdmOutputOption2TypeFIN4EU, kSet0},
                                       {kItmId_vdmOutputOption2TypeFIN4NE, kSet3},
                                       {kItmId_vdmOutputOption2TypeFin2Dom, kSet2},
                                       {0, 0}};
constexpr Variant kFin1DomVariants[] = {{kItmId_vdmOutputOption2TypeFin1Dom, kSet0},
                                        {kItmId_vdmOutputOption2TypeFIN4NA2, kSet0 | kSet1},
                                        {kItmId_vdmOutputOption2TypeFIN4EU, kSet0 | kSet2},
                                        {kItmId_vdmOutputOption2TypeFIN4NE, kSet3},
                                        {0, 0}};

// ---- Size lists (zero-terminated; order carries no meaning) ----
constexpr int16_t kWideSizes[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
constexpr int16_t kFinBFSizes[] = {8, 9, 12, 1, 5, 3, 14, 0};
constexpr int16_t kType14Sizes[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7, 0};
constexpr int16_t kType15Sizes[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512, 0};
constexpr int16_t kFinDomSizes[] = {8, 9, 12, 13, 1, 5, 3, 0};
// Intended: Legal (5) is listed twice.
constexpr int16_t kFin1DomSizes[] = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7, 0};
constexpr int16_t kNAEUSizes[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93, 0};
constexpr int16_t kFinDomNAEUSizes[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93, 0};
constexpr int16_t kFin1DomNAEUSizes[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 0};

constexpr int16_t kA5 = 11, kStatement = 6, kB5 = 13, kB4 = 12, kA4 = 9, kLetter = 1, kA3 = 8,
                  kLegal = 5;

// What the extended (punching) size test adds to the plain list.
enum Extension : uint8_t {
  kExtNone,
  kExtA5AndStatement,          // A5; Statement while the family is installed
  kExtA5AndStatementFin2000,   // A5; Statement while a Fin2000-group member is set
  kExtStatement,               // Statement while the family is installed (no A5)
  kExtA5AndStatementAlways,    // A5 and Statement with no installed test
};

enum PunchKind : uint8_t { kPunchNone, kPunchPlain, kPunchFin100, kPunchModelFin, kPunchFinDom };

// Staple positions, in the order of the rows below.
constexpr uint8_t kStapleCodes[12] = {0x01, 0x02, 0x11, 0x12, 0x21, 0x22,
                                      0x31, 0x32, 0x41, 0x42, 0x43, 0x44};

struct FamilyRecord {
  const uint32_t* members;
  const int16_t* sizes;
  Extension extension;
  const int16_t* naeuSizes;  // null: no NA/EU rule
  // Staple positions, one letter per code of kStapleCodes: 0 never, 1 always, A the feed
  // that puts the staple at the leading corner (portrait source and portrait-wise image, or
  // landscape source and landscape-wise image), B the other, P a portrait-fed source while the
  // size is not in middleExcluded (and FinBF is installed where middleNeedsFinBF). Null: the
  // family has its own rule (FinBF).
  const char* staples;
  const int16_t* middleExcluded;
  bool middleNeedsFinBF;
  bool b5NeverPortrait;  // B5 does not count as fed portrait-wise for the staple positions
  PunchKind punchKind;
  const uint32_t* noPunch;        // any of these set: no punching
  const Variant* variants;
  const uint32_t* statementLimit;  // any of these set: Statement loses the landscape positions
  // Feed edge: the punch step (null: none) and the hole sets it knows, and per staple code:
  // 0 not listed, a portrait feed unless the image lies landscape-wise, b the reverse, 3 either
  // feed, 1 portrait feed.
  const uint32_t* feedNoPunch;
  uint8_t feedPunchSets;
  const char* feedStaples;
};

constexpr int16_t kFinMFMiddleExcluded[] = {5, 7, 13, 14, 93, 513, 514, 517, 0};
// Intended: the ModelFin and Fin100 middle staples need FinBF; the printer's table says so.
constexpr int16_t kModelFinMiddleExcluded[] = {7, 13, 93, 513, 514, 0};
constexpr int16_t kFin1DomMiddleExcluded[] = {5, 13, 0};

constexpr FamilyRecord kFamilies[kCapFamilyCount] = {
    // Fin2000/3000
    {kFin2000Or3000, kWideSizes, kExtA5AndStatementFin2000, kNAEUSizes, "BBAAAB11ABB0", nullptr,
     false, false, kPunchPlain, kFin2000Or3000NoPunch, kFin2000Or3000Variants, nullptr,
     kFin2000Or3000NoPunch, 0xF, "0000ab33abb0"},
    // Fin1000
    {kFin1000, kWideSizes, kExtNone, nullptr, "0000AB000000", nullptr, false, false, kPunchNone,
     nullptr, nullptr, nullptr, nullptr, 0, "0000ab000000"},
    // FinBF
    {kFinBF, kFinBFSizes, kExtNone, nullptr, nullptr, nullptr, false, false, kPunchNone, nullptr,
     nullptr, nullptr, nullptr, 0, "00003300abb1"},
    // Type14
    {kType14, kType14Sizes, kExtNone, nullptr, "000000AB0000", nullptr, false, true, kPunchNone,
     nullptr, nullptr, nullptr, nullptr, 0, "000000ab0000"},
    // Type15
    {kType15, kType15Sizes, kExtNone, nullptr, "00000011ABB0", nullptr, false, false, kPunchNone,
     nullptr, nullptr, nullptr, nullptr, 0, "00000033abb0"},
    // FinMF
    {kFinMF, kWideSizes, kExtA5AndStatement, kNAEUSizes, "0000AB11ABBP", kFinMFMiddleExcluded,
     false, false, kPunchPlain, kFIN1NoPunch, kFinMFVariants, kFIN1NAOrEU, kFIN1NoPunch, 0xF,
     "0000ab33abb1"},
    // ModelFin. Intended: its feed edge reads Fin100's no-punch bit and knows no hole set 3.
    {kModelFin, kWideSizes, kExtA5AndStatement, kNAEUSizes, "0000AB11ABBP",
     kModelFinMiddleExcluded, true, false, kPunchModelFin, nullptr, kModelFinVariants, nullptr,
     kFIN3NoPunch, 0x7, "0000ab33abb1"},
    // Fin50
    {kFin50, kWideSizes, kExtA5AndStatement, kNAEUSizes, "0000AB11ABB0", nullptr, false, false,
     kPunchPlain, kFIN2NoPunch, kFin50Variants, nullptr, kFIN2NoPunch, 0xF, "0000ab33abb0"},
    // Fin100
    {kFin100, kWideSizes, kExtA5AndStatement, kNAEUSizes, "0000AB11ABBP",
     kModelFinMiddleExcluded, true, false, kPunchFin100, kFIN3NoPunch, kFin100Variants, nullptr,
     kFIN3NoPunch, 0xF, "0000ab33abb1"},
    // FinDom
    {kFinDom, kFinDomSizes, kExtStatement, kFinDomNAEUSizes, "0000AB11ABBP", nullptr, false,
     true, kPunchFinDom, kFIN4NoPunch, kFinDomVariants, nullptr, kFIN4NoPunch, 0xF,
     "0000ab33abb1"},
    // Fin1Dom (its feed-edge row is never reached: FinDom holds every Fin1Dom member)
    {kFin1Dom, kFin1DomSizes, kExtA5AndStatementAlways, kFin1DomNAEUSizes, "0000AB11ABBP",
     kFin1DomMiddleExcluded, false, false, kPunchPlain, kFIN4NoPunch, kFin1DomVariants,
     kFIN4NA2OrEU, kFIN4NoPunch, 0xF, "0000ab33abb1"},
};

bool Bit(const DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr) != 0; }

bool AnySet(const DriverContext* ctx, const uint32_t* ids) {
  for (; ids && *ids; ++ids)
    if (Bit(ctx, *ids)) return true;
  return false;
}

bool Listed(const int16_t* sizes, int32_t size) {
  for (; sizes && *sizes; ++sizes)
    if (*sizes == size) return true;
  return false;
}

int StapleIndex(uint32_t code) {
  for (int i = 0; i < 12; ++i)
    if (kStapleCodes[i] == code) return i;
  return -1;
}

// Everything a position rule reads, taken once.
struct Feed {
  int32_t size;
  bool portrait;   // P: a tray of the source holds the size with tray orientation 0
  bool landscape;  // L: with tray orientation 1
  bool turned;     // R
  bool AFeed() const { return (portrait && !turned) || (landscape && turned); }
  bool BFeed() const { return (portrait && turned) || (landscape && !turned); }
};

Feed ReadFeed(DriverContext* ctx) {
  Feed f{};
  f.size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  int32_t bits = CapGetSourceOrientBits(ctx, static_cast<int16_t>(f.size));
  f.portrait = bits & 1;
  f.landscape = bits & 2;
  f.turned = CapGetPrintPaperOrient(ctx) != 0;
  return f;
}

bool NotNAEU(const FamilyRecord& fam, int32_t size) { return !Listed(fam.naeuSizes, size); }

int32_t StapleType(DriverContext* ctx, CapFamily family);
int32_t PunchType(DriverContext* ctx, CapFamily family);
int32_t FinBFRule(DriverContext* ctx, CapFinRule rule);

}  // namespace

int32_t CapIsFamilyInstalled(const DriverContext* ctx, CapFamily family) {
  if (!ctx || family < 0 || family >= kCapFamilyCount) return 0;
  return AnySet(ctx, kFamilies[family].members);
}

int32_t CapIsFamilySize(const DriverContext* ctx, CapFamily family, int32_t size, int extended) {
  if (!ctx || family < 0 || family >= kCapFamilyCount) return 0;
  const FamilyRecord& fam = kFamilies[family];
  if (Listed(fam.sizes, size)) return 1;
  if (!extended) return 0;
  switch (fam.extension) {
    case kExtNone:
      return 0;
    case kExtA5AndStatement:
      return size == kA5 || (size == kStatement && CapIsFamilyInstalled(ctx, family));
    case kExtA5AndStatementFin2000:
      return size == kA5 || (size == kStatement && AnySet(ctx, kFin2000Group));
    case kExtStatement:
      return size == kStatement && CapIsFamilyInstalled(ctx, family);
    case kExtA5AndStatementAlways:
      return size == kA5 || size == kStatement;
  }
  return 0;
}

int32_t CapGetFinisherRule(DriverContext* ctx, CapFamily family, CapFinRule rule) {
  if (!ctx || family < 0 || family >= kCapFamilyCount) return 0;
  if (family == kCapFinBF) return FinBFRule(ctx, rule);
  if (rule == kCapFinBFPortSetLetterA4 || rule == kCapFinBFPortSetPosD) return 0;
  const FamilyRecord& fam = kFamilies[family];
  bool hasExtension = fam.extension != kExtNone;
  int32_t size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  switch (rule) {
    case kCapStapleSupportSize:
      return CapIsFamilySize(ctx, family, size, 0);
    case kCapPunchSupportSize:
      return hasExtension ? CapIsFamilySize(ctx, family, size, 1) : 0;
    case kCapNAEUPunchSupportSize:
      return fam.naeuSizes ? NotNAEU(fam, size) : 0;
    case kCapStapleTypeSupport:
      return StapleType(ctx, family);
    case kCapPunchTypeSupport:
      return PunchType(ctx, family);
    case kCapPortSet:
    case kCapLandSet: {
      if (!CapIsFamilyInstalled(ctx, family)) return 0;
      if (!CapIsFamilySize(ctx, family, size, hasExtension)) return 0;
      if (rule == kCapPortSet) {
        // Type14 cannot staple Executive, B5 and 16K fed portrait-wise.
        if (family == kCapType14 && (size == 7 || size == kB5 || size == 93)) return 0;
        return CapIsSizeInSource(ctx, static_cast<int16_t>(size), 0);
      }
      if (CapIsPortraitOnlySize(ctx, size)) return 0;
      return CapIsSizeInSource(ctx, static_cast<int16_t>(size), 1);
    }
    default:
      return 0;
  }
}

namespace {

int32_t StapleType(DriverContext* ctx, CapFamily family) {
  const FamilyRecord& fam = kFamilies[family];
  if (!CapIsFamilyInstalled(ctx, family)) return 0;
  Feed f = ReadFeed(ctx);
  if (!CapIsFamilySize(ctx, family, f.size, 0)) return 0;
  if (!f.portrait && !f.landscape) return 0;
  if (fam.b5NeverPortrait && f.size == kB5) f.portrait = false;
  int i = StapleIndex(static_cast<uint16_t>(DmGetVdmStapleType(ctx)));
  if (i < 0) return 0;
  switch (fam.staples[i]) {
    case '1':
      return f.portrait || f.landscape;
    case 'A':
      return f.AFeed();
    case 'B':
      return f.BFeed();
    case 'P':
      if (fam.middleNeedsFinBF && !CapIsFamilyInstalled(ctx, kCapFinBF)) return 0;
      return f.portrait && !Listed(fam.middleExcluded, f.size);
    default:
      return 0;
  }
}

// The extra conditions of the landscape-fed and portrait-fed terms of a punch position, by
// the family's rule and the hole set; false for both when the set is never punched.
struct Terms {
  bool landscape = true;
  bool portrait = true;
};

Terms PunchTerms(DriverContext* ctx, const FamilyRecord& fam, int set, int32_t size) {
  Terms t;
  bool n = NotNAEU(fam, size);
  switch (fam.punchKind) {
    case kPunchPlain:
      if (set == 1 || set == 2) {
        t.landscape = !(AnySet(ctx, fam.statementLimit) && size == kStatement);
        t.portrait = n;
      }
      break;
    case kPunchFin100: {
      bool na = Bit(ctx, kItmId_vdmOutputOption2TypeFIN3NA);
      bool eu = Bit(ctx, kItmId_vdmOutputOption2TypeFIN3EU);
      bool ne = Bit(ctx, kItmId_vdmOutputOption2TypeFIN3NE);
      if (set == 1) t = {!(na && size == kStatement), n};
      if (set == 2) t = {!(eu && (size == kStatement || size == kB5)), eu && size != kB4 && n};
      if (set == 3) t.portrait = !(ne && size == kStatement);
      break;
    }
    case kPunchModelFin: {
      bool eu = Bit(ctx, kItmId_vdmOutputOption2TypeFIN2EU);
      bool np = Bit(ctx, kItmId_vdmOutputOption2TypeFIN2NoPunch);
      if (set == 1) t = {!(eu && size == kStatement), n};
      if (set == 2) t = {!(np && (size == kStatement || size == kB5)), np && size != kB4 && n};
      if (set == 3) t = {false, false};
      break;
    }
    case kPunchFinDom: {
      bool na2 = Bit(ctx, kItmId_vdmOutputOption2TypeFIN4NA2);
      bool letterOrA4 = size == kA4 || size == kLetter;
      if (set == 0) t = {!(na2 && !letterOrA4), !(na2 && size == kB4)};
      if (set == 1) t = {letterOrA4, n};
      if (set == 2) t = {size == kA4, size == kA3 && n};
      break;
    }
    case kPunchNone:
      t = {false, false};
      break;
  }
  return t;
}

int32_t PunchType(DriverContext* ctx, CapFamily family) {
  const FamilyRecord& fam = kFamilies[family];
  if (fam.punchKind == kPunchNone) return 0;
  if (AnySet(ctx, fam.noPunch) || !CapIsFamilyInstalled(ctx, family)) return 0;
  Feed f = ReadFeed(ctx);
  if (!CapIsFamilySize(ctx, family, f.size, 1)) return 0;
  if (!f.portrait && !f.landscape) return 0;
  uint8_t sets = 0;
  for (const Variant* v = fam.variants; v->member; ++v) {
    if (Bit(ctx, v->member)) {
      sets = v->sets;
      break;
    }
  }
  auto code = static_cast<uint8_t>(DmGetVdmPunchType(ctx));
  int set = code >> 4, edge = code & 0xF;
  if (set > 3 || edge < 1 || edge > 3 || !(sets & (1u << set))) return 0;
  Terms t = PunchTerms(ctx, fam, set, f.size);
  // Edge 1 (top) is punched at the leading edge; right and left at the side edges.
  bool leading = edge == 1;
  return (f.landscape && (leading == f.turned) && t.landscape) ||
         (f.portrait && (leading != f.turned) && t.portrait);
}

int32_t FinBFRule(DriverContext* ctx, CapFinRule rule) {
  int32_t size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  auto s16 = static_cast<int16_t>(size);
  bool installed = CapIsFamilyInstalled(ctx, kCapFinBF);
  bool portraitOnly = CapIsPortraitOnlySize(ctx, size);
  bool letterOrA4 = size == kA4 || size == kLetter;
  auto portSet = [&] { return installed && portraitOnly && CapIsSizeInSource(ctx, s16, 0); };
  auto landSet = [&] {
    return installed && (letterOrA4 || size == kB5) && CapIsSizeInSource(ctx, s16, 1);
  };
  auto letterA4 = [&] { return installed && letterOrA4 && CapIsSizeInSource(ctx, s16, 0); };
  auto posD = [&] {
    return installed && size != kLegal && (letterOrA4 || portraitOnly) &&
           CapIsSizeInSource(ctx, s16, 0);
  };
  switch (rule) {
    case kCapPortSet:
      return portSet();
    case kCapLandSet:
      return landSet();
    case kCapFinBFPortSetLetterA4:
      return letterA4();
    case kCapFinBFPortSetPosD:
      return posD();
    case kCapStapleSupportSize:
      return Listed(kFinBFSizes, size) || (size == kB5 && CapIsSizeInSource(ctx, s16, 1));
    case kCapStapleTypeSupport: {
      if (!installed) return 0;
      bool turned = CapGetPrintPaperOrient(ctx) != 0;
      switch (static_cast<uint16_t>(DmGetVdmStapleType(ctx))) {
        case 0x21:
        case 0x22:
          return portSet() || landSet() || letterA4();
        case 0x41:
          return (portSet() && !turned) || (landSet() && turned);
        case 0x42:
        case 0x43:
          return (portSet() && turned) || (landSet() && !turned);
        case 0x44:
          return posD();
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

}  // namespace

int16_t CapGetFinishFeedEdge(DriverContext* ctx) {
  if (!ctx) return kCapFeedNone;
  int family = 0;
  while (family < kCapFamilyCount && !CapIsFamilyInstalled(ctx, static_cast<CapFamily>(family)))
    ++family;
  if (family == kCapFamilyCount) return kCapFeedNone;
  const FamilyRecord& fam = kFamilies[family];
  int32_t size = static_cast<int16_t>(CapGetOutputPaperSize(ctx));
  if (!CapIsFamilySize(ctx, static_cast<CapFamily>(family), size, fam.extension != kExtNone))
    return kCapFeedNone;
  bool turned = CapGetPrintPaperOrient(ctx) != 0;
  const int16_t leadingEdge = turned ? kCapFeedLandscape : kCapFeedPortrait;
  const int16_t sideEdge = turned ? kCapFeedPortrait : kCapFeedLandscape;
  if (fam.feedNoPunch && !AnySet(ctx, fam.feedNoPunch) && DmGetVdmFuncSelectPunch(ctx)) {
    auto code = static_cast<uint8_t>(DmGetVdmPunchType(ctx));
    // Intended: Fin100's four-hole right code always forces portrait feed.
    if (family == kCapFin100 && code == 0x42) return kCapFeedPortrait;
    int set = code >> 4, edge = code & 0xF;
    if (set <= 3 && (fam.feedPunchSets & (1u << set)) && edge >= 1 && edge <= 3)
      return edge == 1 ? leadingEdge : sideEdge;
  }
  if (!DmGetVdmFuncSelectStaple(ctx)) return kCapFeedEither;
  int i = StapleIndex(static_cast<uint16_t>(DmGetVdmStapleType(ctx)));
  if (i < 0) return kCapFeedNone;
  switch (fam.feedStaples[i]) {
    case 'a':
      return leadingEdge;
    case 'b':
      return sideEdge;
    case '3':
      return kCapFeedEither;
    case '1':
      return kCapFeedPortrait;
    default:
      return kCapFeedNone;
  }
}

// ---- Finisher output bins ----

namespace {

// In the order a request for "the installed finisher's bin" looks for the finisher.
constexpr CapFinisherBinRow kFinisherBins[] = {
    {kItmId_vdmOutputOptionTypeFin1000, kCapNoBin, 5},
    {kItmId_vdmOutputOptionTypeFin3000, kCapNoBin, 7},
    {kItmId_vdmOutputOptionTypeFin2000, 31, 32},
    {kItmId_vdmOutputOptionTypeFinBF, 33, 34},
    {kItmId_vdmOutputOptionType14, kCapNoBin, 36},
    {kItmId_vdmOutputOptionType15, 37, 38},
    {kItmId_vdmOutputOptionTypeFin2000NA, 31, 32},
    {kItmId_vdmOutputOptionTypeFin2000EU, 31, 32},
    {kItmId_vdmOutputOptionTypeFin2000NE, 31, 32},
    {kItmId_vdmOutputOptionTypeFin2000NoPunch, 31, 32},
    {kItmId_vdmOutputOption2TypeFin3000NA2, 6, 7},
    {kItmId_vdmOutputOption2TypeFin3000EU2, 6, 7},
    {kItmId_vdmOutputOption2TypeFin3000NA3, 6, 7},
    {kItmId_vdmOutputOption2TypeFin3000NoPunch, 6, 7},
    {kItmId_vdmOutputOption2TypeFinMF, 39, 40},
    {kItmId_vdmOutputOption2TypeFin50, 42, 43},
    {kItmId_vdmOutputOption2TypeFin100, 44, 45},
    {kItmId_vdmOutputOption2TypeFIN1NA, 39, 40},
    {kItmId_vdmOutputOption2TypeFIN1EU, 39, 40},
    {kItmId_vdmOutputOption2TypeFIN1NE, 39, 40},
    {kItmId_vdmOutputOption2TypeFIN1NoPunch, 39, 40},
    {kItmId_vdmOutputOption2TypeFIN2NA, 42, 43},
    {kItmId_vdmOutputOption2TypeFIN2EU, 42, 43},
    {kItmId_vdmOutputOption2TypeFIN2NE, 42, 43},
    {kItmId_vdmOutputOption2TypeFIN2NoPunch, 42, 43},
    {kItmId_vdmOutputOption2TypeFIN3NA, 44, 45},
    {kItmId_vdmOutputOption2TypeFIN3EU, 44, 45},
    {kItmId_vdmOutputOption2TypeFIN3NE, 44, 45},
    {kItmId_vdmOutputOption2TypeFIN3NoPunch, 44, 45},
    {kItmId_vdmOutputOption2TypeFIN4NA2, kCapNoBin, 33},
    {kItmId_vdmOutputOption2TypeFIN4EU, kCapNoBin, 33},
    {kItmId_vdmOutputOption2TypeFIN4NE, kCapNoBin, 33},
    {kItmId_vdmOutputOption2TypeFIN4NoPunch, kCapNoBin, 33},
    {kItmId_vdmOutputOption2TypeFin1Dom, kCapNoBin, 33},
    {kItmId_vdmOutputOption2TypeFin2Dom, kCapNoBin, 33},
    {-1, 0, 0},
};

}  // namespace

const CapFinisherBinRow* CapFindFinisherBinRow(DriverContext* ctx) {
  const CapFinisherBinRow* row = kFinisherBins;
  for (; row->finisherItem != -1; ++row) {
    if (ctx && ItmGetValue(ctx, static_cast<uint16_t>(row->finisherItem), nullptr) != 0) break;
  }
  return row;
}

int CapIsFinisherBinCode(uint32_t code, char column) {
  // Only real bins count: "no bin" and the end row's zeros would make trays of them.
  for (const CapFinisherBinRow* row = kFinisherBins; row->finisherItem != -1; ++row) {
    const uint16_t bin = column == ' ' ? row->secondBin : row->firstBin;
    if (bin != kCapNoBin && bin == code) return 1;
  }
  return 0;
}
