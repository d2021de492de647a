// The image verifier: walks an unrelocated image (a cache file's bytes) the way relocation and
// the queries will, and accepts it only when every link they would follow is sound. Owns a
// claim map (one byte per image byte: which record kind holds it, and where records start)
// for the length of one call. Never reads a byte before checking it lies inside the image,
// never follows a link twice into a record that relocation converts without a test, and
// never recurses deeper than a fixed bound, whatever the bytes say.
#include <cstring>

#include "model/mdl_image.h"
#include "model/mdl_judge.h"
#include "model/mdl_reader.h"

namespace {

constexpr uint8_t kStart = 0x80;  // claim-map flag: a record starts at this byte
// Nested command branches the verifier follows: twice the parser's limit (ElseIf chains and
// Command entries both nest) and a margin; relocation and the renderer recurse as deep.
constexpr int32_t kMaxBranchDepth = 2 * kMdlMaxCommandDepth + 8;

struct Verifier {
  const uint8_t* image;
  uint64_t size;
  uint8_t* owner;
  MdlVerifyResult* result;
  bool failed;
  MdlImgVisitor visitor;
  void* user;
};

enum Claim { kClaimNew, kClaimSeen, kClaimBad };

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

// Claims bytes [offset, offset + bytes) for a record of the kind reached through the link at
// linkAt. A shareable record may be reached again, only as the same record; any other second
// reach, an overlap, an odd offset or bytes outside the image fail.
Claim ClaimRecord(Verifier* v, uint64_t linkAt, uint64_t offset, uint64_t bytes, uint8_t kind,
                  bool shareable) {
  if (v->failed) return kClaimBad;
  if (bytes == 0 || !InImage(v, offset, bytes)) {
    Fail(v, linkAt, "link leads outside the image");
    return kClaimBad;
  }
  if (offset & 1) {
    Fail(v, linkAt, "link to an odd offset");
    return kClaimBad;
  }
  uint8_t* map = v->owner + offset;
  if (map[0] == (kind | kStart)) {
    if (!shareable) {
      Fail(v, linkAt, "record reached twice");
      return kClaimBad;
    }
    for (uint64_t i = 1; i < bytes; ++i) {
      if (map[i] != kind) {
        Fail(v, linkAt, "shared record of another size");
        return kClaimBad;
      }
    }
    return kClaimSeen;
  }
  for (uint64_t i = 0; i < bytes; ++i) {
    if (map[i] != 0) {
      Fail(v, linkAt, map[0] == 0 || i != 0 ? "records overlap" : "link to a record of another kind");
      return kClaimBad;
    }
  }
  std::memset(map, kind, bytes);
  map[0] = static_cast<uint8_t>(kind | kStart);
  if (v->visitor != nullptr) v->visitor(v->user, offset, bytes, kind);
  return kClaimNew;
}

bool IsStartOf(const Verifier* v, uint64_t offset, uint8_t kind) {
  return offset < v->size && v->owner[offset] == (kind | kStart);
}

// The offset a tagged link holds (0 for none); false for a malformed link.
bool Untag(Verifier* v, uint64_t linkAt, uint64_t link, uint64_t* offset) {
  *offset = 0;
  if (link == 0) return true;
  // A tag on offset 0 would relocate to the header: "none" is the link 0 alone. Bit 31 of
  // the low word stays clear: tagged targets lie below 2^27.
  if ((link >> 32) != 0 || (link & 0xF) != 1 || MdlUntagOffset(link) == 0 ||
      MdlUntagOffset(link) >= kMdlTaggedOffsetLimit) {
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

bool Judge(Verifier* v, uint64_t linkAt, uint64_t link) {
  uint64_t offset = 0;
  if (!Untag(v, linkAt, link, &offset)) return false;
  if (offset == 0 || IsStartOf(v, offset, kMdlRecJudge)) return !v->failed;
  if (!InImage(v, offset, kJudgeInstrSize) || (offset & 3)) {
    return Fail(v, linkAt, "bad Judge link");
  }
  uint64_t end = offset;
  for (;; end += kJudgeInstrSize) {
    if (end + kJudgeInstrSize > v->size) return Fail(v, linkAt, "Judge code has no end");
    if (Read<uint16_t>(v, end) == kJudgeOperator && Read<uint16_t>(v, end + 2) == kJudgeOpEnd) {
      break;
    }
  }
  uint64_t bytes = end + kJudgeInstrSize - offset;
  if (ClaimRecord(v, linkAt, offset, bytes, kMdlRecJudge, true) != kClaimNew) return !v->failed;
  // The evaluator trusts the compiler's stack rules; a file must keep them too.
  const auto* code = reinterpret_cast<const JudgeCode*>(v->image + offset);
  if (MdlCheckJudgeCode(code, static_cast<uint32_t>(bytes)) != 1) {
    return Fail(v, offset, "Judge code fails the check");
  }
  return true;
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

const EntryForm kEntryForms[] = {
    {kMdlRecItemRule, sizeof(ImgItemRule), 3, {8, 16, 24}, 0, 0},
    {kMdlRecAction, sizeof(ImgAction), 0, {}, 0, 0},
    {kMdlRecTransact, sizeof(ImgTransact), 1, {8}, 16, kMdlRecAction},
    {kMdlRecAlertAction, sizeof(ImgAlertAction), 0, {}, 16, kMdlRecTransact},
    {kMdlRecAlert, sizeof(ImgAlert), 1, {8}, 24, kMdlRecAlertAction},
};

const EntryForm* FormOf(uint8_t kind) {
  for (const EntryForm& form : kEntryForms) {
    if (form.kind == kind) return &form;
  }
  return nullptr;
}

// A list reached through a tagged link. Its head may be shared (two records naming one
// block); every later entry is reached through its predecessor only, so a list ends.
// Sub-lists name kinds further down the table, so the recursion is at most four deep.
bool EntryList(Verifier* v, uint64_t linkAt, uint64_t link, uint8_t kind) {
  const EntryForm* form = FormOf(kind);
  uint64_t offset = 0;
  if (form == nullptr || !Untag(v, linkAt, link, &offset)) return false;
  bool head = true;
  while (offset != 0) {
    Claim claim = ClaimRecord(v, linkAt, offset, form->size, kind, head);
    if (claim == kClaimBad) return false;
    if (claim == kClaimSeen) return true;
    for (int32_t i = 0; i < form->judgeCount; ++i) {
      uint64_t at = offset + form->judges[i];
      if (!Judge(v, at, Read<uint64_t>(v, at))) return false;
    }
    if (form->listAt != 0) {
      uint64_t at = offset + form->listAt;
      if (!EntryList(v, at, Read<uint64_t>(v, at), form->listKind)) return false;
    }
    linkAt = offset;
    if (!Untag(v, linkAt, Read<uint64_t>(v, offset), &offset)) return false;
    head = false;
  }
  return !v->failed;
}

bool RuleBlocks(Verifier* v) {
  uint64_t linkAt = offsetof(ImgHeader, exclusives);
  uint64_t offset = Read<uint64_t>(v, linkAt);
  while (offset != 0) {
    if (ClaimRecord(v, linkAt, offset, sizeof(ImgExclusive), kMdlRecExclusive, false) !=
        kClaimNew) {
      return false;
    }
    ImgExclusive r = Read<ImgExclusive>(v, offset);
    auto at = [offset](size_t field) { return offset + field; };
    if (!Judge(v, at(offsetof(ImgExclusive, hideJudge)), r.hideJudge) ||
        !Judge(v, at(offsetof(ImgExclusive, greyJudge)), r.greyJudge) ||
        !Judge(v, at(offsetof(ImgExclusive, lockJudge)), r.lockJudge) ||
        !EntryList(v, at(offsetof(ImgExclusive, itemRules)), r.itemRules, kMdlRecItemRule) ||
        !EntryList(v, at(offsetof(ImgExclusive, alertList)), r.alertList, kMdlRecAlert) ||
        !EntryList(v, at(offsetof(ImgExclusive, changeTransacts)), r.changeTransacts,
                   kMdlRecTransact) ||
        !EntryList(v, at(offsetof(ImgExclusive, secondTransacts)), r.secondTransacts,
                   kMdlRecTransact)) {
      return false;
    }
    // Relocation steps 72 bytes to the next record instead of reading the link.
    if (r.next != 0 && r.next != offset + sizeof(ImgExclusive)) {
      return Fail(v, offset, "Exclusive chain is not contiguous");
    }
    linkAt = offset;
    offset = r.next;
  }
  return !v->failed;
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
    ImgOption r = Read<ImgOption>(v, offset);
    if (!Narrow(v, offset + offsetof(ImgOption, text), r.text)) return false;
    if (!OptionExtras(v, offset, family)) return false;
    linkAt = offset;
    offset = r.next;
  }
  return !v->failed;
}

bool Features(Verifier* v) {
  // First pass: nodes, their own records, and the option lists of nodes without a base id.
  uint64_t linkAt = offsetof(ImgHeader, features);
  for (uint64_t offset = Read<uint64_t>(v, linkAt); offset != 0;) {
    if (ClaimRecord(v, linkAt, offset, sizeof(ImgFeature), kMdlRecFeature, false) != kClaimNew) {
      return false;
    }
    ImgFeature r = Read<ImgFeature>(v, offset);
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
    ImgFeature r = Read<ImgFeature>(v, offset);
    if (r.baseId != 0 && r.options != 0) {
      uint8_t kind = RecordKindOf(MdlImgFamilyOf(r.uiType));
      if (kind == kMdlRecNone || !IsStartOf(v, r.options, kind)) {
        return Fail(v, offset + offsetof(ImgFeature, options), "shared options of another kind");
      }
    }
    offset = r.next;
  }
  for (int32_t i = 0; i < kMdlSlotCount; ++i) {
    uint64_t at = offsetof(ImgHeader, slots) + 8 * static_cast<uint64_t>(i);
    uint64_t node = Read<uint64_t>(v, at);
    if (node != 0 && !IsStartOf(v, node, kMdlRecFeature)) {
      return Fail(v, at, "slot names no feature node of the list");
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

int32_t MdlVerifyImage(const void* image, uint64_t size, MdlVerifyResult* result,
                       MdlImgVisitor visitor, void* user) {
  if (result != nullptr) *result = MdlVerifyResult{1, 0, nullptr};
  Verifier v{static_cast<const uint8_t*>(image), size, nullptr, result, false, visitor, user};
  // The header is read in place and Judge code is checked in place: 8-aligned, as every
  // allocation is.
  if (image == nullptr || (reinterpret_cast<uintptr_t>(image) & 7) != 0) {
    Fail(&v, 0, "no image, or not 8-aligned");
    return 0;
  }
  if (size > kMdlImageSizeLimit) {
    Fail(&v, 0, "larger than 4 GiB");
    return 0;
  }
  if (!Header(&v)) return 0;
  v.owner = static_cast<uint8_t*>(MdlAllocZeroed(static_cast<size_t>(size)));
  if (v.owner == nullptr) {
    Fail(&v, 0, "out of memory");
    return 0;
  }
  // Exclusive records first: feature nodes link to them.
  bool ok = RuleBlocks(&v) && Features(&v) && Strings(&v) && !v.failed;
  MdlFree(v.owner);
  return ok ? 1 : 0;
}
