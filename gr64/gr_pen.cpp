// Pens: a GDI pen (LINEATTRS and the world transform) turned into the printer's pen, and the
// pen-state commands sent only when the pen changes within the page. The printer draws dashes
// from a 32-step on/off mask with a step length in pixels, so every style array is squeezed or
// repeated into exactly 32 steps here; a pattern that cannot be said that way is refused (the
// engine then draws the line itself). Never reads a style array it was not given.
#include <cstddef>
#include <cstdint>

#include "gr64/gr_encode.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_state.h"

namespace {

constexpr uint32_t kMaskSteps = 32;       // steps of the printer's dash mask
constexpr uint32_t kMaxDashUnit = 255;    // pixels per step the command can carry
constexpr uint32_t kDefaultMiter = 2560;  // miter limit 10.0 for pens without one
constexpr uint32_t kSolidMask = 0xFFFFFFFF;
constexpr uint16_t kCosmeticDotsPerUnit = 50;  // a cosmetic style unit is resolution / 50 dots
// No dash is longer than this many dots: an entry is held to it, which keeps the sum of any
// number of entries (the count is 32 bits) and the products below 64 bits.
constexpr int64_t kMaxEntryDots = int64_t{1} << 30;

// The printer's cap and join codes: not GDI's (GDI has ENDCAP_SQUARE 1, ENDCAP_BUTT 2).
constexpr uint16_t kPenRound = 0;
constexpr uint16_t kPenCapButt = 1;
constexpr uint16_t kPenCapSquare = 2;
constexpr uint16_t kPenJoinBevel = 1;
constexpr uint16_t kPenJoinMiter = 2;

// How a style that cannot be expressed ends: a cosmetic pen is drawn solid, a geometric pen is
// refused.
enum StyleResult { kStyleDone, kStyleSolid, kStyleRefused };

// A pool array of style entries, returned on every path.
struct StyleArray {
  GrPool* pool;
  int64_t* entries = nullptr;
  StyleArray(GrPool* p, uint64_t count) : pool(p) {
    if (count > 0 && count <= SIZE_MAX / sizeof(int64_t))
      entries = static_cast<int64_t*>(GrPoolAlloc(pool, count * sizeof(int64_t)));
  }
  ~StyleArray() {
    if (entries) GrPoolFree(pool, entries);
  }
  StyleArray(const StyleArray&) = delete;
  StyleArray& operator=(const StyleArray&) = delete;
};

bool ScalePositive(uint32_t scale) { return scale != 0 && scale != 0xFFFFFFFF; }

// One style entry in pixels, at most kMaxEntryDots: cosmetic entries are style units, geometric
// ones world units scaled by the transform.
int64_t StyleEntry(const GrPdev* pdev, const LINEATTRS* la, bool geometric, uint32_t scale,
                   uint64_t index) {
  int64_t v;
  if (!geometric) {
    v = static_cast<int64_t>(la->pstyle[index].l) * (pdev->resolution / kCosmeticDotsPerUnit);
  } else {
    v = GrTruncToInt32(la->pstyle[index].e);
    if (ScalePositive(scale)) v = (v * static_cast<int64_t>(scale)) >> 8;
  }
  return v > kMaxEntryDots ? kMaxEntryDots : v;
}

// Zero entries take the value of the next non-zero entry; trailing zeros that of the previous.
void FillZeroEntries(int64_t* e, uint64_t n) {
  for (uint64_t i = n - 1; i-- > 0;)
    if (e[i] == 0) e[i] = e[i + 1];
  for (uint64_t i = 1; i < n; ++i)
    if (e[i] == 0) e[i] = e[i - 1];
}

// The dash mask of a styled pen of width 1; out->dashMask, dashUnit and styleOffset are set
// when the result is kStyleDone.
StyleResult BuildStyle(GrPdev* pdev, const LINEATTRS* la, bool geometric, uint32_t scale,
                       GrPen* out) {
  uint64_t n = la->cstyle;
  if (n < 2) return kStyleSolid;
  uint64_t first = 0;
  int64_t start = 0;
  if (la->fl & LA_STARTGAP) {
    start = geometric ? (GrTruncToInt32(la->pstyle[0].e) & 0xFF) : (la->pstyle[0].l & 0xFF);
    first = 1;
    if (--n < 2) return kStyleSolid;
  }
  StyleArray array(pdev->pool, n + 1);
  if (!array.entries) return geometric ? kStyleRefused : kStyleSolid;
  int64_t* e = array.entries;
  int64_t sum = 0;
  for (uint64_t i = 0; i < n; ++i) {
    e[i] = StyleEntry(pdev, la, geometric, scale, first + i);
    // A negative length has no dash to draw: the pattern is not one the printer can hold.
    if (e[i] < 0) return geometric ? kStyleRefused : kStyleSolid;
    sum += e[i];
  }
  if (sum == 0) return kStyleSolid;

  // The start gap is in style units and the sum in pixels: mixed units, as the driver has
  // always sent it. The pattern repeats every 32 steps, so the offset is kept within them.
  uint32_t offset = static_cast<uint32_t>((start * kMaskSteps / sum) % kMaskSteps);
  FillZeroEntries(e, n);
  int64_t total = 0;
  for (uint64_t i = 0; i < n; ++i) total += e[i];

  uint32_t unit = 1;
  if (total > kMaskSteps) {
    int64_t per_step = total / kMaskSteps;
    if (per_step > kMaxDashUnit) {
      if (geometric) return kStyleRefused;
      per_step = kMaxDashUnit;
    }
    unit = static_cast<uint32_t>(per_step);
    int64_t squeezed = 0;
    for (uint64_t i = 0; i < n; ++i) {
      e[i] = (e[i] * kMaskSteps / total) & 0xFF;
      if (e[i] == 0) e[i] = 1;
      squeezed += e[i];
    }
    if (squeezed > kMaskSteps) return geometric ? kStyleRefused : kStyleSolid;
    for (uint64_t i = 0; i < n && squeezed + static_cast<int64_t>(i) < kMaskSteps; ++i) ++e[i];
    int64_t others = 0;
    for (uint64_t i = 0; i + 1 < n; ++i) others += e[i];
    e[n - 1] = kMaskSteps - others;
    if (e[n - 1] <= 0) return geometric ? kStyleRefused : kStyleSolid;
    total = kMaskSteps;
  }

  // Fill the 32 steps: a short pattern is repeated, the steps left over are spread one each.
  int64_t k = kMaskSteps / total;
  int64_t r = kMaskSteps % total;
  const int64_t* runs = e;
  uint64_t count = n;
  StyleArray repeated(pdev->pool, k > 1 ? n * static_cast<uint64_t>(k) + 1 : 0);
  if (k > 1 && repeated.entries) {
    count = n * static_cast<uint64_t>(k);
    for (uint64_t i = 0; i < count; ++i) repeated.entries[i] = e[i % n] + r / count;
    for (uint64_t i = 0; i < static_cast<uint64_t>(r) % count; ++i) ++repeated.entries[i];
    runs = repeated.entries;
    k = 1;
    r = 0;
  }
  uint32_t mask = 0;
  uint32_t bit = 0;
  for (uint64_t i = 0; i < count; ++i) {
    bit = (i % 2 == 0) ? 1 : 0;
    int64_t length = runs[i] * k;
    if (r > 0) {
      ++length;
      --r;
    }
    for (int64_t b = 0; b < length && b < kMaskSteps; ++b) mask = (mask << 1) | bit;
  }
  for (; r > 0; --r) mask = (mask << 1) | bit;
  out->dashMask = mask;
  out->dashUnit = static_cast<uint16_t>(unit);
  out->styleOffset = static_cast<uint16_t>(offset);
  return kStyleDone;
}

uint8_t PrinterCode(uint16_t code) { return (code == 1 || code == 2) ? code : 0; }

}  // namespace

int GrBuildPen(GrPdev* pdev, const LINEATTRS* la, uint32_t color, XFORMOBJ* xform, GrPen* out,
               int* geometric) {
  if (!pdev || !la || !out) return 0;
  *out = GrPen{};
  const bool is_geometric = (la->fl & LA_GEOMETRIC) != 0;
  if (geometric) *geometric = is_geometric ? 1 : 0;
  uint32_t scale = 0;
  bool scale_known = false;
  out->width = 1;
  out->join = kPenRound;
  out->cap = kPenRound;
  if (is_geometric) {
    int32_t w = GrTruncToInt32(la->elWidth.e);
    if (w == 0) w = la->elWidth.l;  // a width below 1 is read again as the field's integer bits
    if (w >= 1) {
      scale = GrXformScale(xform);
      scale_known = true;
      if (scale == 0) return 0;  // a singular transform: the engine widens the path itself
      uint64_t width =
          scale == 0xFFFFFFFF ? static_cast<uint64_t>(w) : (static_cast<uint64_t>(w) * scale) >> 8;
      out->width = static_cast<uint16_t>(width);  // the command carries 16 bits
      if (out->width == 0) out->width = 1;
    }
    if (la->iJoin == JOIN_BEVEL)
      out->join = kPenJoinBevel;
    else if (la->iJoin == JOIN_MITER)
      out->join = kPenJoinMiter;
    if (la->iEndCap == ENDCAP_SQUARE)
      out->cap = kPenCapSquare;
    else if (la->iEndCap == ENDCAP_BUTT)
      out->cap = kPenCapButt;
  }

  const bool styled_pen = (la->fl & (LA_GEOMETRIC | LA_STYLED)) != 0;
  if (styled_pen) {
    float miter = la->eMiterLimit;
    if (!(miter >= 1.0f)) miter = 1.0f;  // also a NaN
    if (miter > 32767.0f) miter = 32767.0f;
    out->miterLimit = static_cast<uint32_t>(miter * 256.0f);
  } else {
    out->miterLimit = kDefaultMiter;
  }
  out->dashMask = kSolidMask;
  out->styleOffset = 0;
  out->dashUnit = 1;
  out->color = color;
  out->spare = 0;

  if (!styled_pen || la->cstyle < 1 || !la->pstyle) return 1;
  if (out->width != 1) return 0;  // a wide styled pen: the engine breaks it into dashes
  if (is_geometric && !scale_known) scale = GrXformScale(xform);
  GrPen styled = *out;
  switch (BuildStyle(pdev, la, is_geometric, scale, &styled)) {
    case kStyleDone:
      *out = styled;
      return 1;
    case kStyleSolid:
      return 1;
    case kStyleRefused:
      return 0;
  }
  return 0;
}

int GrSetPen(GrPdev* pdev, const GrPen& pen) {
  if (!pdev) return 0;
  GrJobWriter* w = &pdev->writer;
  GrPenState& s = pdev->penState;
  // The printer knows caps and joins 0 to 2; anything else goes as round.
  const uint8_t cap = PrinterCode(pen.cap);
  const uint8_t join = PrinterCode(pen.join);
  const uint8_t unit = static_cast<uint8_t>(pen.dashUnit);
  const uint8_t offset = static_cast<uint8_t>(pen.styleOffset);
  if (!s.valid) {
    if (!GrEncodeLineWidth(w, pen.width, pen.dashMask, unit) ||
        !GrEncodeLineStyleOffset(w, offset) || !GrEncodeLineCap(w, cap) ||
        !GrEncodeLineJoin(w, join, pen.miterLimit))
      return 0;
    s.width = pen.width;
    s.dashMask = pen.dashMask;
    s.dashUnit = pen.dashUnit;
    s.styleOffset = offset;
    s.cap = cap;
    s.join = join;
    s.miterLimit = pen.miterLimit;
    s.valid = 1;
    return 1;
  }
  if (s.width != pen.width || s.dashMask != pen.dashMask || s.dashUnit != pen.dashUnit) {
    if (!GrEncodeLineWidth(w, pen.width, pen.dashMask, unit)) return 0;
    s.width = pen.width;
    s.dashMask = pen.dashMask;
    s.dashUnit = pen.dashUnit;
  }
  if (s.styleOffset != offset) {
    if (!GrEncodeLineStyleOffset(w, offset)) return 0;
    s.styleOffset = offset;
  }
  if (s.cap != cap) {
    if (!GrEncodeLineCap(w, cap)) return 0;
    s.cap = cap;
  }
  if (s.join != join || s.miterLimit != pen.miterLimit) {
    if (!GrEncodeLineJoin(w, join, pen.miterLimit)) return 0;
    s.join = join;
    s.miterLimit = pen.miterLimit;
  }
  return 1;
}
