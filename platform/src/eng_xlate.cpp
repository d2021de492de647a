// Colour translation objects: source palette to target palette. An indexed source gets a table
// (XO_TABLE) the driver can read through pulXlate; other sources translate colour by colour.
#include "platform/src/eng_internal.h"
#include "platform/src/internal.h"

#include <atomic>

namespace vxp {
namespace {
std::atomic<ULONG> g_next_uniq{1};  // 0 would tell the driver not to cache the translation
}  // namespace

EngXlate* EngXlateFrom(XLATEOBJ* xo) {
  return EngObjLive(xo) ? reinterpret_cast<EngXlate*>(xo) : nullptr;
}

// A dead or trivial object hands the value back as it came, a table is indexed, and in the
// remaining case the value goes to RGB through the source palette and back through the target's.
ULONG EngXlate1(XLATEOBJ* xo, ULONG value) {
  EngXlate* x = EngXlateFrom(xo);
  if (!x || (xo->flXlate & XO_TRIVIAL)) return value;
  // An index past the end takes entry 0: with 16 entries, 15 reads the last and 16 reads the
  // first. The table is not empty here, so entry 0 exists.
  if (!x->table.empty()) return value < x->table.size() ? x->table[value] : x->table[0];
  return EngPalFromRgb(x->dst, EngPalToRgb(x->src, value));
}

ULONG EngSrcRgb(XLATEOBJ* xo, ULONG format, ULONG value) {
  EngXlate* x = EngXlateFrom(xo);
  return x && x->src ? EngPalToRgb(x->src, value) : EngDefaultToRgb(format, value);
}

ULONG EngDstRgb(XLATEOBJ* xo, ULONG format, ULONG value) {
  EngXlate* x = EngXlateFrom(xo);
  return x && x->dst ? EngPalToRgb(x->dst, value) : EngDefaultToRgb(format, value);
}

ULONG EngDstFromRgb(XLATEOBJ* xo, ULONG format, ULONG rgb) {
  EngXlate* x = EngXlateFrom(xo);
  return x && x->dst ? EngPalFromRgb(x->dst, rgb) : EngDefaultFromRgb(format, rgb);
}

}  // namespace vxp

using namespace vxp;

VXP_API XLATEOBJ* VxpEngCreateXlate(HPALETTE source, HPALETTE target) {
  return Guarded<XLATEOBJ*>(nullptr, [&]() -> XLATEOBJ* {
    EngPalette* src = EngPaletteFrom(source);
    EngPalette* dst = EngPaletteFrom(target);
    // A null handle is accepted and leaves that side without a palette; a non-null handle that
    // finds no palette fails the call.
    if ((source && !src) || (target && !dst)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto* x = new EngXlate{};
    x->src = src;
    x->dst = dst;
    x->xo.iUniq = g_next_uniq++;
    x->xo.iSrcType = USHORT(src ? src->mode : 0);
    x->xo.iDstType = USHORT(dst ? dst->mode : 0);
    // No value needs changing when a side has no palette, one palette serves both, or both agree
    // in mode and in masks or colours. The null tests come first, because the later ones
    // dereference both pointers.
    bool same = !src || !dst || src == dst ||
                (src->mode == dst->mode && src->mode != PAL_INDEXED &&
                 (src->mode != PAL_BITFIELDS ||
                  (src->masks[0] == dst->masks[0] && src->masks[1] == dst->masks[1] &&
                   src->masks[2] == dst->masks[2]))) ||
                (src->mode == PAL_INDEXED && dst->mode == PAL_INDEXED &&
                 src->colors == dst->colors);
    if (same) {
      x->xo.flXlate = XO_TRIVIAL;
    } else if (src->mode == PAL_INDEXED) {
      x->table.resize(src->colors.size());
      for (size_t i = 0; i < src->colors.size(); ++i)
        x->table[i] = EngPalFromRgb(dst, src->colors[i] & 0xFFFFFF);
      x->xo.flXlate = XO_TABLE;
      x->xo.cEntries = ULONG(x->table.size());
      // This points into the object's own vector, so the table must not be resized once the object
      // is handed out.
      x->xo.pulXlate = x->table.data();
    }
    // Joined with OR, since a two-colour target may go with a trivial or a table translation and
    // must keep that flag.
    if (dst && dst->mode == PAL_INDEXED && dst->colors.size() == 2) x->xo.flXlate |= XO_TO_MONO;
    EngObjAdd(x);
    return &x->xo;
  });
}

VXP_API void VxpEngDeleteXlate(XLATEOBJ* xlate) {
  EngXlate* x = EngXlateFrom(xlate);
  if (!x) return;
  // Taken off the live list before it is freed, so that a later lookup of the pointer does not
  // reach freed memory.
  EngObjRemove(x);
  delete x;
}

VXP_API ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color) {
  if (!xlate) return color;
  return EngXlate1(xlate, color);
}

VXP_API ULONG* XLATEOBJ_piVector(XLATEOBJ* xlate) {
  EngXlate* x = EngXlateFrom(xlate);
  return x && !x->table.empty() ? x->table.data() : nullptr;
}

VXP_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* colors) {
  EngXlate* x = EngXlateFrom(xlate);
  if (!x) return 0;
  const EngPalette* pal = which == XO_SRCPALETTE ? x->src
                          : (which == XO_DESTPALETTE || which == XO_DESTDCPALETTE) ? x->dst
                                                                                   : nullptr;
  if (!pal || pal->mode != PAL_INDEXED) {
    // Bit-field palettes answer their three masks.
    bool src_fields = which == XO_SRCBITFIELDS && x->src && x->src->mode == PAL_BITFIELDS;
    bool dst_fields = which == XO_DESTBITFIELDS && x->dst && x->dst->mode == PAL_BITFIELDS;
    if (!src_fields && !dst_fields) return 0;
    const EngPalette* p = src_fields ? x->src : x->dst;
    // A null buffer asks for the count alone, here the three masks.
    if (!colors) return 3;
    ULONG n = count < 3 ? count : 3;
    for (ULONG i = 0; i < n; ++i) colors[i] = p->masks[i];
    return n;
  }
  if (!colors) return ULONG(pal->colors.size());
  ULONG n = count < pal->colors.size() ? count : ULONG(pal->colors.size());
  // The entries go out as stored, top byte included, while the table is built from their low 24
  // bits.
  for (ULONG i = 0; i < n; ++i) colors[i] = pal->colors[i];
  return n;
}
