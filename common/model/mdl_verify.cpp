// The image verifier: walks an unrelocated image (a cache file's bytes) the way relocation and
// the queries will, and accepts it only when every link they would follow is sound. Owns a
// claim map for the length of one call: which record kind holds each 2-byte unit of the image,
// and where records start. Never reads a byte before checking it lies inside the image, never
// follows a link twice into a record that relocation converts without a test, and never
// recurses deeper than a fixed bound, whatever the bytes say. A load may have it convert the
// rule blocks' links as it accepts them (see MdlVerifyRelocateImage); nothing else it writes.
#include <bit>
#include <cstring>

#include "common/model/mdl_image.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_reader.h"

namespace {

constexpr uint8_t kStart = 0x80;  // claim-map flag: a record starts at this unit
// Nested command branches the verifier follows: twice the parser's limit (ElseIf chains and
// Command entries both nest) and a margin; relocation and the renderer recurse as deep.
constexpr int32_t kMaxBranchDepth = 2 * kMdlMaxCommandDepth + 8;

// The claim map holds a byte per 2-byte unit of the image: 0 while no record holds the unit,
// else the kind of the record holding it, with kStart on the unit it starts at. Every record
// starts at an even offset (a link to an odd one is refused before anything is claimed), so
// two records share a byte exactly when they share a unit, and a unit is claimed exactly when
// its even byte is: a map of bytes would answer every question the same, at twice the size.
// A unit has a type of its own, so the map and the image cannot be taken for each other. The
// header's units hold kHeaderUnit, no kind and no start: a claim there is never free, so the
// usual claim needs no test of its own against the header (the general one gives the reason).
enum class Unit : uint8_t {};
constexpr uint8_t kHeaderUnit = kMdlRecKindCount;
static_assert(kMdlImageHeaderSize % 2 == 0);

struct Verifier {
  const uint8_t* image;
  uint64_t size;
  uint8_t* relocated;  // the image when the rule-block walk converts links, else null
  Unit* map;  // units of the image and 8 spare ones, so 8 units can always be read at once
  MdlVerifyResult* result;
  bool failed;
  MdlImgVisitor visitor;
  void* user;
  // The last Judge code that passed the compiler's check (bytes 0 while there is none).
  uint64_t checkedJudge;
  uint64_t checkedJudgeBytes;
};

enum Claim { kClaimNew, kClaimSeen, kClaimBad };

// A failure ends the walk: every check returns false (or kClaimBad) right after Fail, and every
// caller passes that on at once, so a walk that goes on has not failed.
bool Fail(Verifier* v, uint64_t at, const char* reason) {
  if (!v->failed && v->result != nullptr) {
    v->result->ok = 0;
    v->result->offset = at;
    v->result->reason = reason;
  }
  v->failed = true;
  return false;
}

template <typename T>
T Read(const Verifier* v, uint64_t at) {
  return MdlImgRead<T>(v->image + at);
}

bool InImage(const Verifier* v, uint64_t offset, uint64_t bytes) {
  return offset >= kMdlImageHeaderSize && offset < v->size && bytes <= v->size - offset;
}

// The walk runs once per record of a file that may hold tens of thousands: the helpers on its
// path are inlined into it.
#define VERIFY_HOT [[gnu::always_inline]] inline

VERIFY_HOT Unit UnitOf(uint8_t kind) { return static_cast<Unit>(kind); }
VERIFY_HOT Unit StartOf(uint8_t kind) { return static_cast<Unit>(kind | kStart); }
VERIFY_HOT uint64_t Units8(const Unit* at) { return MdlImgRead<uint64_t>(at); }

// Whether units [0, count) at `at` are all unclaimed, 8 at a time; count >= 1. Records of
// up to 48 bytes take one to three reads (the last one may overlap the one before).
VERIFY_HOT bool UnitsFree(const Unit* at, uint64_t count) {
  if (count < 8) {
    // The spare bytes at the map's end keep the 8-byte read inside it.
    return (Units8(at) & (~uint64_t{0} >> (64 - 8 * count))) == 0;
  }
  uint64_t any = Units8(at) | Units8(at + count - 8);
  if (count > 16) any |= Units8(at + 8);
  for (uint64_t i = 16; i + 8 < count; i += 8) any |= Units8(at + i);
  return any == 0;
}

// Marks units [0, count) at `at` as held by a record of the kind starting at the first.
VERIFY_HOT void ClaimUnits(Unit* at, uint64_t count, uint8_t kind) {
  if (count >= 8) {
    // Eight units a time, the last write overlapping the one before.
    uint64_t units = uint64_t{kind} * 0x0101010101010101u;
    for (uint64_t i = 0; i + 8 < count; i += 8) MdlImgWrite<uint64_t>(at + i, units);
    MdlImgWrite<uint64_t>(at + count - 8, units);
  } else {
    for (uint64_t i = 1; i < count; ++i) at[i] = UnitOf(kind);
  }
  at[0] = StartOf(kind);
}

// A claim that cannot be made: the reason, in the order the checks run.
[[gnu::noinline]] Claim RefuseClaim(Verifier* v, uint64_t linkAt, uint64_t offset,
                                    uint64_t bytes, uint8_t kind, bool shareable) {
  if (v->failed) return kClaimBad;
  if (bytes == 0 || !InImage(v, offset, bytes)) {
    Fail(v, linkAt, "link leads outside the image");
    return kClaimBad;
  }
  if (offset & 1) {
    Fail(v, linkAt, "link to an odd offset");
    return kClaimBad;
  }
  const Unit* map = v->map + (offset >> 1);
  if (map[0] == StartOf(kind)) {
    if (!shareable) {
      Fail(v, linkAt, "record reached twice");
      return kClaimBad;
    }
    return kClaimSeen;  // see ClaimRecord
  }
  Fail(v, linkAt, map[0] != Unit{} ? "link to a record of another kind" : "records overlap");
  return kClaimBad;
}

// Claims bytes [offset, offset + bytes) for a record of the kind reached through the link at
// linkAt. A shareable record may be reached again, only as the same record; any other second
// reach, an overlap, an odd offset or bytes outside the image fail.
VERIFY_HOT Claim ClaimRecord(Verifier* v, uint64_t linkAt, uint64_t offset, uint64_t bytes,
                             uint8_t kind, bool shareable) {
  // The usual case, a new record, takes one test of the map; everything else is sorted out by
  // RefuseClaim.
  uint64_t units = (bytes + 1) >> 1;
  if (v->failed || bytes == 0 || !InImage(v, offset, bytes) || (offset & 1)) {
    return RefuseClaim(v, linkAt, offset, bytes, kind, shareable);
  }
  Unit* map = v->map + (offset >> 1);
  if (!UnitsFree(map, units)) {
    // The same record again, where that is allowed. Only list heads get here (strings and
    // Judge code test IsStartOf before they claim), and a list kind is claimed with its
    // entry's fixed size alone; claims never overlap, so the whole record still carries this
    // kind: the check that every unit does ("shared record of another size") cannot fail.
    if (shareable && map[0] == StartOf(kind)) return kClaimSeen;
    return RefuseClaim(v, linkAt, offset, bytes, kind, shareable);
  }
  ClaimUnits(map, units, kind);
  if (v->visitor != nullptr) v->visitor(v->user, offset, bytes, kind);
  return kClaimNew;
}

VERIFY_HOT bool IsStartOf(const Verifier* v, uint64_t offset, uint8_t kind) {
  if (offset >= v->size || (offset & 1)) return false;
  return v->map[offset >> 1] == StartOf(kind);
}

// The offset a tagged link holds (0 for none); false for a malformed link.
VERIFY_HOT bool Untag(Verifier* v, uint64_t linkAt, uint64_t link, uint64_t* offset) {
  *offset = 0;
  if (link == 0) return true;
  // A tag on offset 0 would relocate to the header: "none" is the link 0 alone. Bit 31 of
  // the low word stays clear: tagged targets lie below 2^27. With the high word 0 and the
  // tag 1, those are the links 0x11 .. 2^31 - 1.
  static_assert(kMdlTaggedOffsetLimit << 4 == uint64_t{1} << 31);
  if ((link & 0xF) != 1 || link - 0x11 >= (kMdlTaggedOffsetLimit << 4) - 0x11) {
    return Fail(v, linkAt, "malformed tagged link");
  }
  *offset = MdlUntagOffset(link);
  return true;
}

// ---- Leaves ----

// Strings hold no links, so any number of links may share one; a string already claimed is
// not scanned again (a file full of links to one long string stays linear).
bool Narrow(Verifier* v, uint64_t linkAt, uint64_t offset) {
  if (offset == 0 || IsStartOf(v, offset, kMdlRecNarrow)) return !v->failed;
  if (!InImage(v, offset, 1)) return Fail(v, linkAt, "link leads outside the image");
  const void* end = std::memchr(v->image + offset, 0, v->size - offset);
  if (end == nullptr) return Fail(v, linkAt, "string runs past the end of the image");
  uint64_t bytes = static_cast<uint64_t>(static_cast<const uint8_t*>(end) - v->image) - offset + 1;
  return ClaimRecord(v, linkAt, offset, bytes, kMdlRecNarrow, true) != kClaimBad;
}

bool Wide(Verifier* v, uint64_t linkAt, uint64_t offset) {
  if (offset == 0 || IsStartOf(v, offset, kMdlRecWide)) return !v->failed;
  if (!InImage(v, offset, 2) || (offset & 1)) return Fail(v, linkAt, "bad wide string link");
  uint64_t at = offset;
  while (at + 2 <= v->size && Read<uint16_t>(v, at) != 0) at += 2;
  if (at + 2 > v->size) return Fail(v, linkAt, "string runs past the end of the image");
  return ClaimRecord(v, linkAt, offset, at + 2 - offset, kMdlRecWide, true) != kClaimBad;
}

// The offset of the first end instruction at or after `offset` (4-aligned, in the image), or 0
// when none lies in the image. Two instructions are looked at per step.
uint64_t JudgeEnd(const Verifier* v, uint64_t offset) {
  // The end instruction {kJudgeOperator, kJudgeOpEnd} as one little-endian word.
  static_assert(std::endian::native == std::endian::little);
  constexpr uint32_t kEndWord = kJudgeOperator | (uint32_t{kJudgeOpEnd} << 16);
  uint64_t at = offset;
  for (; at + 2 * kJudgeInstrSize <= v->size; at += 2 * kJudgeInstrSize) {
    uint64_t pair = Read<uint64_t>(v, at);
    if (static_cast<uint32_t>(pair) == kEndWord) return at;
    if ((pair >> 32) == kEndWord) return at + kJudgeInstrSize;
  }
  if (at + kJudgeInstrSize <= v->size && Read<uint32_t>(v, at) == kEndWord) return at;
  return 0;
}

// Whether two pieces of Judge code of `bytes` (a multiple of 4) are the same, 16 bytes a test:
// code is short, a call to memcmp costs more than the comparison.
bool SameCode(const uint8_t* a, const uint8_t* b, uint64_t bytes) {
  auto differs = [a, b](uint64_t at) {
    return MdlImgRead<uint64_t>(a + at) ^ MdlImgRead<uint64_t>(b + at);
  };
  uint64_t at = 0;
  for (; at + 16 <= bytes; at += 16) {
    if ((differs(at) | differs(at + 8)) != 0) return false;
  }
  if (at + 8 <= bytes) {
    if (differs(at) != 0) return false;
    at += 8;
  }
  return at == bytes || MdlImgRead<uint32_t>(a + at) == MdlImgRead<uint32_t>(b + at);
}

// Judge code not reached before: its end, its claim and the compiler's check.
[[gnu::noinline]] bool NewJudge(Verifier* v, uint64_t linkAt, uint64_t offset) {
  if (!InImage(v, offset, kJudgeInstrSize) || (offset & 3)) {
    return Fail(v, linkAt, "bad Judge link");
  }
  // Code that begins with all the bytes of the last code that passed the check is that code:
  // their first end instruction is at the same place (none comes before it in those bytes),
  // and the check, which reads nothing but the code, passes it again.
  uint64_t bytes = v->checkedJudgeBytes;
  bool checked = bytes != 0 && bytes <= v->size - offset &&
                 SameCode(v->image + offset, v->image + v->checkedJudge, bytes);
  if (!checked) {
    uint64_t end = JudgeEnd(v, offset);
    if (end == 0) return Fail(v, linkAt, "Judge code has no end");
    bytes = end + kJudgeInstrSize - offset;
  }
  if (ClaimRecord(v, linkAt, offset, bytes, kMdlRecJudge, true) != kClaimNew) return !v->failed;
  if (checked) return true;
  // The evaluator trusts the compiler's stack rules; a file must keep them too.
  const auto* code = reinterpret_cast<const JudgeCode*>(v->image + offset);
  if (MdlCheckJudgeCode(code, static_cast<uint32_t>(bytes)) != 1) {
    return Fail(v, offset, "Judge code fails the check");
  }
  v->checkedJudge = offset;
  v->checkedJudgeBytes = bytes;
  return true;
}

// Most Judge links name none, or code reached before: both are answered inline.
VERIFY_HOT bool Judge(Verifier* v, uint64_t linkAt, uint64_t link) {
  uint64_t offset = 0;
  if (!Untag(v, linkAt, link, &offset)) return false;
  if (offset == 0 || IsStartOf(v, offset, kMdlRecJudge)) return true;
  return NewJudge(v, linkAt, offset);
}

// ---- Rule-block entry lists ----

struct EntryForm {
  uint8_t kind;
  uint32_t size;
  uint8_t judgeCount;
  uint8_t judges[3];    // offsets of tagged Judge links
  uint8_t listAt;       // offset of a tagged link to another list, 0 for none
  uint8_t listKind;
};

constexpr EntryForm kEntryForms[] = {
    {kMdlRecItemRule, sizeof(ImgItemRule), 3, {8, 16, 24}, 0, 0},
    {kMdlRecAction, sizeof(ImgAction), 0, {}, 0, 0},
    {kMdlRecTransact, sizeof(ImgTransact), 1, {8}, 16, kMdlRecAction},
    {kMdlRecAlertAction, sizeof(ImgAlertAction), 0, {}, 16, kMdlRecTransact},
    {kMdlRecAlert, sizeof(ImgAlert), 1, {8}, 24, kMdlRecAlertAction},
};

constexpr EntryForm FormOf(uint8_t kind) {
  for (const EntryForm& form : kEntryForms) {
    if (form.kind == kind) return form;
  }
  return EntryForm{};
}

// ---- The rule-block walk ----
// It visits most records of a large image. Its usual cases (a tagged link that is 0, names
// Judge code reached before, or names a new entry on free units) are decided here with the
// walk's state in locals; anything else goes to the general checks above, which decide it the
// same way and give the reason.

struct RuleWalk {
  Verifier* v;
  const uint8_t* image;
  Unit* map;
  uint64_t size;
  bool visiting;
  uint8_t* relocated;  // as in Verifier
};

// A tagged link of a record just accepted becomes its target's address, as relocation's
// TaggedOnce would make it: the walk has read it for the last time (a record is claimed once,
// and a shared head reached again is not read), so the rest of the walk never sees it.
template <bool kRelocate>
VERIFY_HOT void ConvertSet(const RuleWalk& w, uint64_t at, uint64_t link) {
  if constexpr (kRelocate) {
    auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w.relocated));
    MdlImgWrite<uint64_t>(w.relocated + at, address + MdlUntagOffset(link));
  }
}
// The same for a link that may be 0 (none), which stays 0.
template <bool kRelocate>
VERIFY_HOT void Convert(const RuleWalk& w, uint64_t at, uint64_t link) {
  if (link != 0) ConvertSet<kRelocate>(w, at, link);
}

// A tagged link of the usual form: tag 1 and an even offset from 2 to 2^27 - 2, the links
// 0x21, 0x41, .. 0x7FFFFFE1. Such a link passes Untag; any other is left to it. One test: less
// 0x21, such a link is a multiple of 32 below 2^31 - 0x21, and turned right by 5 bits any
// other (its low bits set, or wrapped below 0) lands far above the last of them.
VERIFY_HOT bool UsualTagged(uint64_t link) {
  static_assert(((kMdlTaggedOffsetLimit - 2) << 4 | 1) == 0x7FFFFFE1);
  return std::rotr(link - 0x21, 5) <= (0x7FFFFFE1 - 0x21) >> 5;
}

// Claims a record of a fixed size at an offset when ClaimRecord would claim it (the walk has
// not failed, the record lies in the image past the header at an even offset, its units are
// free: those of the header never are); false, with nothing changed, when ClaimRecord has to
// decide. The load's walk has no visitor.
template <uint64_t kBytes, bool kRelocate>
VERIFY_HOT bool QuickClaim(RuleWalk& w, uint64_t offset, uint8_t kind) {
  static_assert(kBytes < kMdlImageHeaderSize);  // so size - kBytes cannot wrap
  constexpr uint64_t kUnits = (kBytes + 1) / 2;
  if ((offset & 1) || offset > w.size - kBytes) return false;
  Unit* map = w.map + (offset >> 1);
  if (!UnitsFree(map, kUnits)) return false;
  ClaimUnits(map, kUnits, kind);
  if constexpr (!kRelocate) {
    if (w.visiting) w.v->visitor(w.v->user, offset, kBytes, kind);
  }
  return true;
}

[[gnu::noinline]] Claim SlowClaim(Verifier* v, uint64_t linkAt, uint64_t offset, uint64_t bytes,
                                  uint8_t kind, bool shareable) {
  return ClaimRecord(v, linkAt, offset, bytes, kind, shareable);
}

[[gnu::noinline]] bool SlowJudge(Verifier* v, uint64_t linkAt, uint64_t link) {
  return Judge(v, linkAt, link);
}

VERIFY_HOT bool JudgeLink(RuleWalk& w, uint64_t linkAt, uint64_t link) {
  if (link == 0) return true;
  if (!UsualTagged(link)) return SlowJudge(w.v, linkAt, link);
  // Untag passes; IsStartOf decides between code reached before and new code.
  if ((link >> 4) < w.size && w.map[link >> 5] == StartOf(kMdlRecJudge)) return true;
  return NewJudge(w.v, linkAt, link >> 4);
}

// A list reached through a tagged link. Its head may be shared (two records naming one
// block); every later entry is reached through its predecessor only, so a list ends.
// Sub-lists name kinds further down the table, so the recursion is at most four deep. One
// copy per kind, so the form's fields are constants.
template <uint8_t kKind, bool kRelocate>
VERIFY_HOT bool EntryList(RuleWalk& w, uint64_t linkAt, uint64_t link) {
  static constexpr EntryForm form = FormOf(kKind);
  static_assert(form.kind == kKind);
  bool head = true;
  while (link != 0) {
    uint64_t offset = link >> 4;
    if (!UsualTagged(link) && !Untag(w.v, linkAt, link, &offset)) return false;
    if (!QuickClaim<form.size, kRelocate>(w, offset, kKind)) {
      // A head reached again, as ClaimRecord finds it: in the image at an even offset, where
      // a record of this kind starts (so its first unit is not free).
      if (head && !(offset & 1) && offset >= kMdlImageHeaderSize &&
          offset <= w.size - form.size && w.map[offset >> 1] == StartOf(kKind)) {
        return true;
      }
      Claim claim = SlowClaim(w.v, linkAt, offset, form.size, kKind, head);
      if (claim == kClaimBad) return false;
      if (claim == kClaimSeen) return true;
    }
#pragma GCC unroll 3
    for (int32_t i = 0; i < form.judgeCount; ++i) {
      uint64_t at = offset + form.judges[i];
      uint64_t judge = MdlImgRead<uint64_t>(w.image + at);
      if (judge != 0) {
        if (!JudgeLink(w, at, judge)) return false;
        ConvertSet<kRelocate>(w, at, judge);
      }
    }
    if constexpr (form.listAt != 0) {
      uint64_t at = offset + form.listAt;
      uint64_t list = MdlImgRead<uint64_t>(w.image + at);
      Convert<kRelocate>(w, at, list);
      if (!EntryList<form.listKind, kRelocate>(w, at, list)) return false;
    }
    linkAt = offset;
    link = MdlImgRead<uint64_t>(w.image + offset);
    Convert<kRelocate>(w, offset, link);
    head = false;
  }
  return true;
}

template <bool kRelocate>
bool RuleBlocks(Verifier* v) {
  RuleWalk w{v, v->image, v->map, v->size, v->visitor != nullptr, v->relocated};
  uint64_t linkAt = offsetof(ImgHeader, exclusives);
  uint64_t offset = Read<uint64_t>(v, linkAt);
  while (offset != 0) {
    if (!QuickClaim<sizeof(ImgExclusive), kRelocate>(w, offset, kMdlRecExclusive) &&
        SlowClaim(v, linkAt, offset, sizeof(ImgExclusive), kMdlRecExclusive, false) !=
            kClaimNew) {
      return false;
    }
    // Field by field from the image: a copy of the whole record is made with 16-byte moves,
    // and a field read back from the copy waits for the move that wrote it.
    auto at = [offset](size_t field) { return offset + field; };
    auto field = [&w, &at](size_t name) { return MdlImgRead<uint64_t>(w.image + at(name)); };
    const uint64_t next = field(offsetof(ImgExclusive, next));
    const uint64_t hideJudge = field(offsetof(ImgExclusive, hideJudge));
    const uint64_t greyJudge = field(offsetof(ImgExclusive, greyJudge));
    const uint64_t lockJudge = field(offsetof(ImgExclusive, lockJudge));
    const uint64_t itemRules = field(offsetof(ImgExclusive, itemRules));
    const uint64_t alertList = field(offsetof(ImgExclusive, alertList));
    const uint64_t changeTransacts = field(offsetof(ImgExclusive, changeTransacts));
    const uint64_t secondTransacts = field(offsetof(ImgExclusive, secondTransacts));
    if (!JudgeLink(w, at(offsetof(ImgExclusive, hideJudge)), hideJudge) ||
        !JudgeLink(w, at(offsetof(ImgExclusive, greyJudge)), greyJudge) ||
        !JudgeLink(w, at(offsetof(ImgExclusive, lockJudge)), lockJudge) ||
        !EntryList<kMdlRecItemRule, kRelocate>(w, at(offsetof(ImgExclusive, itemRules)),
                                               itemRules) ||
        !EntryList<kMdlRecAlert, kRelocate>(w, at(offsetof(ImgExclusive, alertList)),
                                            alertList) ||
        !EntryList<kMdlRecTransact, kRelocate>(w, at(offsetof(ImgExclusive, changeTransacts)),
                                               changeTransacts) ||
        !EntryList<kMdlRecTransact, kRelocate>(w, at(offsetof(ImgExclusive, secondTransacts)),
                                               secondTransacts)) {
      return false;
    }
    // Relocation steps 72 bytes to the next record instead of reading the link.
    if (next != 0 && next != offset + sizeof(ImgExclusive)) {
      return Fail(v, offset, "Exclusive chain is not contiguous");
    }
    if constexpr (kRelocate) {
      // Every field is a tagged link (or 0) but the plain next link, known to be the next
      // record's offset. The record's bytes are as read: the lists convert their own entries.
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, hideJudge)), hideJudge);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, greyJudge)), greyJudge);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, itemRules)), itemRules);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, alertList)), alertList);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, changeTransacts)), changeTransacts);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, secondTransacts)), secondTransacts);
      Convert<kRelocate>(w, at(offsetof(ImgExclusive, lockJudge)), lockJudge);
      if (next != 0) ConvertSet<kRelocate>(w, offset, MdlTagOffset(next));
    }
    linkAt = offset;
    offset = next;
  }
  return true;
}

// ---- Features and options ----

uint8_t RecordKindOf(MdlImgOptionFamily family) {
  switch (family) {
    case kMdlImgList: return kMdlRecOption;
    case kMdlImgBoolean: return kMdlRecBoolean;
    case kMdlImgNumeric: return kMdlRecNumeric;
    case kMdlImgString: return kMdlRecStringValue;
    case kMdlImgPage: return kMdlRecPageOption;
    case kMdlImgSlot: return kMdlRecSlotOption;
    case kMdlImgFontTbl: return kMdlRecFontTblOption;
    default: return kMdlRecNone;
  }
}

uint64_t RecordSizeOf(MdlImgOptionFamily family) {
  switch (family) {
    case kMdlImgList: return sizeof(ImgOption);
    case kMdlImgBoolean: return sizeof(ImgBoolean);
    case kMdlImgNumeric: return sizeof(NumericValueRecord);
    case kMdlImgString: return sizeof(StringValueRecord);
    case kMdlImgPage: return sizeof(ImgPageOption);
    case kMdlImgSlot: return sizeof(ImgSlotOption);
    case kMdlImgFontTbl: return sizeof(ImgFontTblOption);
    default: return 0;
  }
}

// An array of count 8-byte links; 0 allowed for count 0 only.
bool LinkArray(Verifier* v, uint64_t linkAt, uint64_t offset, int32_t count, uint8_t kind) {
  if (count < 0) return Fail(v, linkAt, "negative count");
  if (count == 0) return offset == 0 ? !v->failed : Fail(v, linkAt, "array without elements");
  if (offset == 0) return Fail(v, linkAt, "missing array");
  return ClaimRecord(v, linkAt, offset, 8 * static_cast<uint64_t>(count), kind, false) ==
         kClaimNew;
}

// The extra fields of the three larger option kinds.
bool OptionExtras(Verifier* v, uint64_t offset, MdlImgOptionFamily family) {
  if (family == kMdlImgPage) {
    uint64_t linkAt = offset + offsetof(ImgPageOption, papers);
    for (uint64_t paper = Read<uint64_t>(v, linkAt); paper != 0;) {
      if (ClaimRecord(v, linkAt, paper, sizeof(ImgPaper), kMdlRecPaper, false) != kClaimNew) {
        return false;
      }
      linkAt = paper;
      paper = Read<uint64_t>(v, paper);
    }
  } else if (family == kMdlImgSlot) {
    ImgSlotOption r = Read<ImgSlotOption>(v, offset);
    uint64_t linkAt = offset + offsetof(ImgSlotOption, paperIds);
    if (r.paperCount < 0) return Fail(v, offset, "negative count");
    if (r.paperCount == 0) return r.paperIds == 0 ? true : Fail(v, linkAt, "array without elements");
    if (r.paperIds == 0) return Fail(v, linkAt, "missing array");
    return ClaimRecord(v, linkAt, r.paperIds, 2 * static_cast<uint64_t>(r.paperCount),
                       kMdlRecPaperIds, false) == kClaimNew;
  } else if (family == kMdlImgFontTbl) {
    ImgFontTblOption r = Read<ImgFontTblOption>(v, offset);
    const uint64_t arrays[2] = {r.trueTypeFaces, r.deviceFonts};
    const uint64_t fields[2] = {offsetof(ImgFontTblOption, trueTypeFaces),
                                offsetof(ImgFontTblOption, deviceFonts)};
    for (int32_t a = 0; a < 2; ++a) {
      if (!LinkArray(v, offset + fields[a], arrays[a], r.fontCount, kMdlRecNameArray)) {
        return false;
      }
      for (int32_t i = 0; i < r.fontCount; ++i) {
        uint64_t at = arrays[a] + 8 * static_cast<uint64_t>(i);
        if (!Narrow(v, at, Read<uint64_t>(v, at))) return false;  // 0: no name
      }
    }
  }
  return !v->failed;
}

// The option records of a feature without a base id.
bool Options(Verifier* v, uint64_t linkAt, uint64_t offset, MdlImgOptionFamily family) {
  uint8_t kind = RecordKindOf(family);
  uint64_t bytes = RecordSizeOf(family);
  if (family == kMdlImgBoolean) {
    if (ClaimRecord(v, linkAt, offset, bytes, kind, false) != kClaimNew) return false;
    ImgBoolean r = Read<ImgBoolean>(v, offset);
    return Narrow(v, offset + offsetof(ImgBoolean, trueText), r.trueText) &&
           Narrow(v, offset + offsetof(ImgBoolean, falseText), r.falseText);
  }
  if (family == kMdlImgNumeric || family == kMdlImgString) {
    return ClaimRecord(v, linkAt, offset, bytes, kind, false) == kClaimNew;
  }
  // Lists: every record reached once, through its predecessor.
  while (offset != 0) {
    if (ClaimRecord(v, linkAt, offset, bytes, kind, false) != kClaimNew) return false;
    // Field by field (see RuleBlocks).
    uint64_t next = Read<uint64_t>(v, offset + offsetof(ImgOption, next));
    uint64_t at = offset + offsetof(ImgOption, text);
    if (!Narrow(v, at, Read<uint64_t>(v, at))) return false;
    if (!OptionExtras(v, offset, family)) return false;
    linkAt = offset;
    offset = next;
  }
  return !v->failed;
}

// The eight slots of a group or'ed together: 0 when all are empty, found without a loop (and
// its branch) per slot.
uint64_t SlotGroupBits(const uint8_t* group) {
  auto at = [group](int32_t i) { return MdlImgRead<uint64_t>(group + 8 * i); };
  return ((at(0) | at(1)) | (at(2) | at(3))) | ((at(4) | at(5)) | (at(6) | at(7)));
}

// The fields of a feature node the walk reads, one by one from the image (see RuleBlocks).
struct FeatureFields {
  uint64_t next, command, exclusive, options;
  uint16_t baseId, uiType;
};
VERIFY_HOT FeatureFields FeatureAt(const Verifier* v, uint64_t offset) {
  return FeatureFields{Read<uint64_t>(v, offset + offsetof(ImgFeature, next)),
                       Read<uint64_t>(v, offset + offsetof(ImgFeature, command)),
                       Read<uint64_t>(v, offset + offsetof(ImgFeature, exclusive)),
                       Read<uint64_t>(v, offset + offsetof(ImgFeature, options)),
                       Read<uint16_t>(v, offset + offsetof(ImgFeature, baseId)),
                       Read<uint16_t>(v, offset + offsetof(ImgFeature, uiType))};
}

bool Features(Verifier* v) {
  // First pass: nodes, their own records, and the option lists of nodes without a base id.
  uint64_t linkAt = offsetof(ImgHeader, features);
  for (uint64_t offset = Read<uint64_t>(v, linkAt); offset != 0;) {
    if (ClaimRecord(v, linkAt, offset, sizeof(ImgFeature), kMdlRecFeature, false) != kClaimNew) {
      return false;
    }
    FeatureFields r = FeatureAt(v, offset);
    if (r.command != 0) {
      uint64_t at = offset + offsetof(ImgFeature, command);
      if (ClaimRecord(v, at, r.command, sizeof(ImgOptionCommand), kMdlRecOptionCommand,
                      false) != kClaimNew) {
        return false;
      }
      ImgOptionCommand c = Read<ImgOptionCommand>(v, r.command);
      if (!Narrow(v, r.command, c.firstCommand) || !Narrow(v, r.command + 8, c.secondCommand)) {
        return false;
      }
    }
    if (r.exclusive != 0 && !IsStartOf(v, r.exclusive, kMdlRecExclusive)) {
      return Fail(v, offset + offsetof(ImgFeature, exclusive), "link to no Exclusive record");
    }
    MdlImgOptionFamily family = MdlImgFamilyOf(r.uiType);
    if (r.baseId == 0 && r.options != 0) {
      uint64_t at = offset + offsetof(ImgFeature, options);
      if (family == kMdlImgNoOptions) return Fail(v, at, "options for a type without options");
      if (!Options(v, at, r.options, family)) return false;
    }
    linkAt = offset;
    offset = r.next;
  }
  // Second pass (the list is known to end): a node with a base id shares the records of
  // another node, which must be of the kind its own type reads.
  for (uint64_t offset = Read<uint64_t>(v, offsetof(ImgHeader, features)); offset != 0;) {
    FeatureFields r = FeatureAt(v, offset);
    if (r.baseId != 0 && r.options != 0) {
      uint8_t kind = RecordKindOf(MdlImgFamilyOf(r.uiType));
      if (kind == kMdlRecNone || !IsStartOf(v, r.options, kind)) {
        return Fail(v, offset + offsetof(ImgFeature, options), "shared options of another kind");
      }
    }
    offset = r.next;
  }
  // Most slots are empty: a group of eight is looked into only when one of them is set.
  static_assert(kMdlSlotCount % 8 == 0);
  for (int32_t group = 0; group < kMdlSlotCount; group += 8) {
    uint64_t first = offsetof(ImgHeader, slots) + 8 * static_cast<uint64_t>(group);
    if (SlotGroupBits(v->image + first) == 0) continue;
    for (uint64_t at = first; at < first + 64; at += 8) {
      uint64_t node = Read<uint64_t>(v, at);
      if (node != 0 && !IsStartOf(v, node, kMdlRecFeature)) {
        return Fail(v, at, "slot names no feature node of the list");
      }
    }
  }
  return !v->failed;
}

// ---- Strings, command groups, font lists ----

bool Branch(Verifier* v, uint64_t linkAt, uint64_t offset, int32_t depth);

bool CommandNodes(Verifier* v, uint64_t linkAt, uint64_t offset, int32_t depth) {
  while (offset != 0) {
    if (!InImage(v, offset, sizeof(ImgCommandHead))) {
      return Fail(v, linkAt, "link leads outside the image");
    }
    ImgCommandHead head = Read<ImgCommandHead>(v, offset);
    uint32_t bytes = MdlCommandNodeSize(head.kind);
    if (bytes == 0) return Fail(v, offset, "command node of an unknown kind");
    if (ClaimRecord(v, linkAt, offset, bytes, kMdlRecCommandNode, false) != kClaimNew) {
      return false;
    }
    if (head.kind == kMdlCmdStringType) {
      ImgStringNode r = Read<ImgStringNode>(v, offset);
      uint64_t at = offset + offsetof(ImgStringNode, text);
      if (r.text == 0) {
        if (r.length != 0) return Fail(v, at, "command text length without text");
      } else {
        // The renderer writes `length` bytes: they must lie in the image and end the text.
        if (r.length == 0 || !InImage(v, r.text, r.length) ||
            v->image[r.text + r.length - 1] != 0) {
          return Fail(v, at, "command text does not fit its length");
        }
        // Text that starts a string claimed before is not claimed again, so its last byte
        // may lie past that string: never in a record, whose links relocation (or the
        // rule-block walk already) turns into addresses.
        Unit last = v->map[(r.text + r.length - 1) >> 1];
        if (last != Unit{} && (static_cast<uint8_t>(last) & ~kStart) != kMdlRecNarrow) {
          return Fail(v, at, "command text ends inside another record");
        }
        if (!IsStartOf(v, r.text, kMdlRecNarrow) &&
            ClaimRecord(v, at, r.text, r.length, kMdlRecNarrow, true) == kClaimBad) {
          return false;
        }
      }
    } else if (head.kind == kMdlCmdNested) {
      uint64_t at = offset + offsetof(ImgNestedNode, branch);
      if (!Branch(v, at, Read<uint64_t>(v, at), depth + 1)) return false;
    }
    linkAt = offset;
    offset = head.next;
  }
  return !v->failed;
}

bool Branch(Verifier* v, uint64_t linkAt, uint64_t offset, int32_t depth) {
  if (offset == 0) return !v->failed;
  if (depth > kMaxBranchDepth) return Fail(v, linkAt, "command groups nested too deep");
  if (ClaimRecord(v, linkAt, offset, sizeof(ImgBranch), kMdlRecBranch, false) != kClaimNew) {
    return false;
  }
  ImgBranch r = Read<ImgBranch>(v, offset);
  return Judge(v, offset, r.judge) &&
         CommandNodes(v, offset + offsetof(ImgBranch, trueList), r.trueList, depth) &&
         CommandNodes(v, offset + offsetof(ImgBranch, falseList), r.falseList, depth);
}

bool FontList(Verifier* v, uint64_t linkAt, uint64_t countAt) {
  uint64_t array = Read<uint64_t>(v, linkAt);
  int32_t count = Read<int32_t>(v, countAt);
  if (!LinkArray(v, linkAt, array, count, kMdlRecFontArray)) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint64_t at = array + 8 * static_cast<uint64_t>(i);
    uint64_t entry = Read<uint64_t>(v, at);
    // The font copies read every one of `count` entries.
    if (entry == 0) return Fail(v, at, "missing font entry");
    if (ClaimRecord(v, at, entry, sizeof(ImgIdListEntry), kMdlRecIdListEntry, false) !=
        kClaimNew) {
      return false;
    }
    uint64_t name = Read<uint64_t>(v, entry + offsetof(ImgIdListEntry, name));
    if (name == 0) return Fail(v, entry, "font entry without a name");
    if (!Narrow(v, entry + offsetof(ImgIdListEntry, name), name)) return false;
  }
  return !v->failed;
}

bool Strings(Verifier* v) {
  if (!Wide(v, offsetof(ImgHeader, uiResDllName), Read<uint64_t>(v, offsetof(ImgHeader, uiResDllName))) ||
      !Wide(v, offsetof(ImgHeader, excDepDllName), Read<uint64_t>(v, offsetof(ImgHeader, excDepDllName)))) {
    return false;
  }
  for (int32_t g = 0; g < kMdlImgGroupCount; ++g) {
    uint64_t at = offsetof(ImgHeader, groups) + 8 * static_cast<uint64_t>(g);
    if (!Branch(v, at, Read<uint64_t>(v, at), 0)) return false;
  }
  return FontList(v, offsetof(ImgHeader, deviceFonts), offsetof(ImgHeader, deviceFontCount)) &&
         FontList(v, offsetof(ImgHeader, fontCartridges),
                  offsetof(ImgHeader, fontCartridgeCount));
}

bool Header(Verifier* v) {
  if (v->size <= kMdlImageHeaderSize) return Fail(v, 0, "no larger than the header");
  if (Read<uint32_t>(v, offsetof(ImgHeader, totalSize)) != v->size) {
    return Fail(v, offsetof(ImgHeader, totalSize), "size field differs from the size");
  }
  for (int32_t i = 0; i < 16; ++i) {
    if (Read<uint16_t>(v, 2 * static_cast<uint64_t>(i)) == 0) return true;
  }
  return Fail(v, 0, "FileVersion is not terminated");
}

}  // namespace

const char* MdlImgRecordName(int32_t kind) {
  static const char* const kNames[kMdlRecKindCount] = {
      "none",      "feature",   "option-command", "option",     "page-option",
      "paper",     "slot-option", "paper-ids",    "fonttbl-option", "name-array",
      "boolean",   "numeric",   "string-value",   "narrow",     "wide",
      "judge",     "item-rule", "action",         "transact",   "alert-action",
      "alert",     "exclusive", "branch",         "command-node", "font-array",
      "font-entry",
  };
  return kind >= 0 && kind < kMdlRecKindCount ? kNames[kind] : "unknown";
}

namespace {

// The whole walk; with relocated set, the rule blocks are converted as they are accepted.
int32_t Run(Verifier* v) {
  // The header is read in place and Judge code is checked in place: 8-aligned, as every
  // allocation is.
  if (v->image == nullptr || (reinterpret_cast<uintptr_t>(v->image) & 7) != 0) {
    Fail(v, 0, "no image, or not 8-aligned");
    return 0;
  }
  if (v->size > kMdlImageSizeLimit) {
    Fail(v, 0, "larger than 4 GiB");
    return 0;
  }
  if (!Header(v)) return 0;
  // Zero-filled: every unit starts unclaimed, but the header's (the image is larger).
  v->map = static_cast<Unit*>(MdlAllocZeroed(static_cast<size_t>((v->size + 1) / 2 + 8)));
  if (v->map == nullptr) {
    Fail(v, 0, "out of memory");
    return 0;
  }
  std::memset(v->map, kHeaderUnit, kMdlImageHeaderSize / 2);
  // Exclusive records first: feature nodes link to them.
  bool blocks = v->relocated != nullptr ? RuleBlocks<true>(v) : RuleBlocks<false>(v);
  bool ok = blocks && Features(v) && Strings(v) && !v->failed;
  MdlFree(v->map);
  return ok ? 1 : 0;
}

}  // namespace

int32_t MdlVerifyImage(const void* image, uint64_t size, MdlVerifyResult* result,
                       MdlImgVisitor visitor, void* user) {
  if (result != nullptr) *result = MdlVerifyResult{1, 0, nullptr};
  Verifier v{static_cast<const uint8_t*>(image), size, nullptr, nullptr, result, false,
             visitor, user, 0, 0};
  return Run(&v);
}

int32_t MdlVerifyRelocateImage(ModelImage* image, uint64_t size, MdlVerifyResult* result) {
  if (result != nullptr) *result = MdlVerifyResult{1, 0, nullptr};
  auto* bytes = reinterpret_cast<uint8_t*>(image);
  Verifier v{bytes, size, bytes, nullptr, result, false, nullptr, nullptr, 0, 0};
  if (Run(&v) != 1) return 0;
  MdlRelocateOutsideRuleBlocks(image);
  return 1;
}
