// Relocation of a model image: every stored link (plain or tagged offset) becomes the address
// of its target, in place, in the order rule blocks, features, strings, the header's Exclusive
// list. Owns no state. Works on offsets while it walks (each converted link reports its
// target's offset), reads and writes links by byte copies (records may sit at any even
// offset), and runs only on images the builder just made or the verifier accepted (whose walk
// may have converted the rule blocks already): it never decides on its own whether a file's
// offsets can be trusted.
#include "common/model/mdl_image.h"

namespace {

// The image's first byte, passed by value: a copy held in a register is not read again after
// every link written (the byte copies that write links could, for all the compiler knows,
// change a Relocator kept in memory).
using Relocator = uint8_t*;

uint64_t Get(Relocator r, uint64_t at) { return MdlImgRead<uint64_t>(r + at); }
void SetAddress(Relocator r, uint64_t at, uint64_t target) {
  MdlImgWrite<uint64_t>(r + at, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r + target)));
}

// A plain link becomes an address; returns the target's offset (0 for none).
uint64_t Plain(Relocator r, uint64_t at) {
  uint64_t offset = Get(r, at);
  if (offset != 0) SetAddress(r, at, offset);
  return offset;
}

// A tagged link that still has its bit 0 becomes an address; returns the target's offset
// when it was converted now, 0 when it was none or converted before (a shared list).
uint64_t TaggedOnce(Relocator r, uint64_t at) {
  uint64_t link = Get(r, at);
  if (!MdlIsTagged(link)) return 0;
  uint64_t offset = MdlUntagOffset(link);
  SetAddress(r, at, offset);
  return offset;
}

// A tagged link converted without the test (a field of an Exclusive record or a branch).
uint64_t Tagged(Relocator r, uint64_t at) {
  uint64_t link = Get(r, at);
  if (link == 0) return 0;
  uint64_t offset = MdlUntagOffset(link);
  SetAddress(r, at, offset);
  return offset;
}

// ---- Features ----

void MdlRelocateListOptions(Relocator r, uint64_t option) {
  while (option != 0) {
    Plain(r, option + offsetof(ImgOption, text));
    option = Plain(r, option + offsetof(ImgOption, next));
  }
}

void MdlRelocateBooleanValue(Relocator r, uint64_t value) {
  Plain(r, value + offsetof(ImgBoolean, trueText));
  Plain(r, value + offsetof(ImgBoolean, falseText));
}

// The extra relocators walk the option list by its still unconverted next links, so they run
// before the list relocator.
void MdlRelocatePageOptions(Relocator r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    uint64_t paper = Plain(r, option + offsetof(ImgPageOption, papers));
    while (paper != 0) paper = Plain(r, paper + offsetof(ImgPaper, next));
  }
}

void MdlRelocateSlotOptions(Relocator r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    Plain(r, option + offsetof(ImgSlotOption, paperIds));
  }
}

void MdlRelocateFontTblOptions(Relocator r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    int32_t count = MdlImgRead<int32_t>(r + option + offsetof(ImgFontTblOption, fontCount));
    uint64_t faces = Plain(r, option + offsetof(ImgFontTblOption, trueTypeFaces));
    uint64_t devices = Plain(r, option + offsetof(ImgFontTblOption, deviceFonts));
    for (int32_t i = 0; i < count; ++i) {
      if (faces != 0) Plain(r, faces + 8 * static_cast<uint64_t>(i));
      if (devices != 0) Plain(r, devices + 8 * static_cast<uint64_t>(i));
    }
  }
}

using OptionRelocator = void (*)(Relocator r, uint64_t first);

// First table: by the low byte of the type word. Second: by the type without its flags.
// PickPage, PickSlot and FontTbl have low byte 1: the list relocator converts their next links
// and texts, their own relocator only their extra fields.
const struct {
  uint16_t key;
  OptionRelocator relocate;
} kByLowByte[] = {
    {kMdlUiPickOne, MdlRelocateListOptions},
    {kMdlUiPickMany, MdlRelocateListOptions},
    {kMdlUiBoolean, MdlRelocateBooleanValue},
}, kByType[] = {
    {kMdlUiPickPage, MdlRelocatePageOptions},
    {kMdlUiPickSlot, MdlRelocateSlotOptions},
    {kMdlUiFontTbl, MdlRelocateFontTblOptions},
};

// The eight slots of a group or'ed together: 0 when all are empty, found without a loop (and
// its branch) per slot.
uint64_t SlotGroupBits(const uint8_t* group) {
  auto at = [group](int32_t i) { return MdlImgRead<uint64_t>(group + 8 * i); };
  return ((at(0) | at(1)) | (at(2) | at(3))) | ((at(4) | at(5)) | (at(6) | at(7)));
}

void MdlRelocateFeatures(Relocator r) {
  uint32_t unslotted = kMdlUnslottedMap;
  uint64_t node = Plain(r, offsetof(ImgHeader, features));
  while (node != 0) {
    uint64_t command = Plain(r, node + offsetof(ImgFeature, command));
    if (command != 0) {
      Plain(r, command + offsetof(ImgOptionCommand, firstCommand));
      Plain(r, command + offsetof(ImgOptionCommand, secondCommand));
    }
    Plain(r, node + offsetof(ImgFeature, exclusive));
    uint64_t options = Plain(r, node + offsetof(ImgFeature, options));
    // The ids field by field: a copy of the whole node would read the links just written
    // back through 16-byte moves, which wait for those writes.
    uint16_t itemId = MdlImgRead<uint16_t>(r + node + offsetof(ImgFeature, itemId));
    uint16_t baseId = MdlImgRead<uint16_t>(r + node + offsetof(ImgFeature, baseId));
    uint16_t uiType = MdlImgRead<uint16_t>(r + node + offsetof(ImgFeature, uiType));
    if (itemId != 0 && MdlFeatureSlotIndex(itemId) < 0) {
      uint32_t bit = itemId - kMdlFirstUnslottedId;
      unslotted = bit < kMdlUnslottedMapIds && unslotted != kMdlUnslottedAny
                      ? unslotted | (uint32_t{1} << bit)
                      : kMdlUnslottedAny;
    }
    // A node with a base id shares records its base feature converts.
    if (baseId == 0 && options != 0) {
      uint16_t type = static_cast<uint16_t>(uiType & ~kMdlUiFlags);
      for (const auto& row : kByType) {
        if (row.key == type) row.relocate(r, options);
      }
      for (const auto& row : kByLowByte) {
        if (row.key == (uiType & 0xFF)) row.relocate(r, options);
      }
    }
    node = Plain(r, node + offsetof(ImgFeature, next));
  }
  // Written whatever the file held there: a lookup trusts only what this walk found.
  MdlImgWrite<uint32_t>(r + offsetof(ImgHeader, reserved), unslotted);
  // Most slots are empty: a group of eight is converted only when one of them is set.
  static_assert(kMdlSlotCount % 8 == 0);
  for (int32_t group = 0; group < kMdlSlotCount; group += 8) {
    uint64_t first = offsetof(ImgHeader, slots) + 8 * static_cast<uint64_t>(group);
    if (SlotGroupBits(r + first) == 0) continue;
    for (uint64_t at = first; at < first + 64; at += 8) Plain(r, at);
  }
}

// ---- Rule blocks ----

// One Transact chain, and the Action chains it reaches.
void MdlRelocateRuleBlock(Relocator r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgTransact, judge));
    uint64_t action = TaggedOnce(r, entry + offsetof(ImgTransact, actions));
    while (action != 0) action = TaggedOnce(r, action + offsetof(ImgAction, next));
    entry = TaggedOnce(r, entry + offsetof(ImgTransact, next));
  }
}

void RelocateItemRules(Relocator r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgItemRule, hideJudge));
    TaggedOnce(r, entry + offsetof(ImgItemRule, greyJudge));
    TaggedOnce(r, entry + offsetof(ImgItemRule, lockJudge));
    entry = TaggedOnce(r, entry + offsetof(ImgItemRule, next));
  }
}

void RelocateAlertActions(Relocator r, uint64_t entry) {
  while (entry != 0) {
    MdlRelocateRuleBlock(r, TaggedOnce(r, entry + offsetof(ImgAlertAction, transacts)));
    entry = TaggedOnce(r, entry + offsetof(ImgAlertAction, next));
  }
}

void RelocateAlerts(Relocator r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgAlert, judge));
    RelocateAlertActions(r, TaggedOnce(r, entry + offsetof(ImgAlert, alertActions)));
    entry = TaggedOnce(r, entry + offsetof(ImgAlert, next));
  }
}

// A field of an Exclusive record is converted whatever its bit 0 says; the entries it reaches
// keep the test, so a list that several records share is converted once (walking it again
// stops at its first entry, whose next link is no longer tagged).
void MdlRelocateRuleBlocks(Relocator r) {
  uint64_t record = Get(r, offsetof(ImgHeader, exclusives));
  while (record != 0) {
    Tagged(r, record + offsetof(ImgExclusive, hideJudge));
    Tagged(r, record + offsetof(ImgExclusive, greyJudge));
    Tagged(r, record + offsetof(ImgExclusive, lockJudge));
    RelocateItemRules(r, Tagged(r, record + offsetof(ImgExclusive, itemRules)));
    RelocateAlerts(r, Tagged(r, record + offsetof(ImgExclusive, alertList)));
    MdlRelocateRuleBlock(r, Tagged(r, record + offsetof(ImgExclusive, changeTransacts)));
    MdlRelocateRuleBlock(r, Tagged(r, record + offsetof(ImgExclusive, secondTransacts)));
    // The records are contiguous: the next one lies 72 bytes further on.
    if (Get(r, record + offsetof(ImgExclusive, next)) == 0) break;
    SetAddress(r, record + offsetof(ImgExclusive, next), record + sizeof(ImgExclusive));
    record += sizeof(ImgExclusive);
  }
}

// ---- Strings, command groups, font lists ----

void MdlRelocateCommandGroup(Relocator r, uint64_t branch);

void MdlRelocateCommandNodes(Relocator r, uint64_t node) {
  while (node != 0) {
    uint64_t kind = Get(r, node + offsetof(ImgCommandHead, kind));
    if (kind == kMdlCmdStringType) Plain(r, node + offsetof(ImgStringNode, text));
    if (kind == kMdlCmdNested) {
      MdlRelocateCommandGroup(r, Plain(r, node + offsetof(ImgNestedNode, branch)));
    }
    node = Plain(r, node + offsetof(ImgCommandHead, next));
  }
}

void MdlRelocateCommandGroup(Relocator r, uint64_t branch) {
  if (branch == 0) return;
  Tagged(r, branch + offsetof(ImgBranch, judge));
  MdlRelocateCommandNodes(r, Plain(r, branch + offsetof(ImgBranch, trueList)));
  MdlRelocateCommandNodes(r, Plain(r, branch + offsetof(ImgBranch, falseList)));
}

void MdlRelocateFontList(Relocator r, uint64_t arrayAt, uint64_t countAt) {
  int32_t count = MdlImgRead<int32_t>(r + countAt);
  if (count == 0) return;
  uint64_t array = Plain(r, arrayAt);
  for (int32_t i = 0; i < count && array != 0; ++i) {
    uint64_t entry = Plain(r, array + 8 * static_cast<uint64_t>(i));
    if (entry != 0) Plain(r, entry + offsetof(ImgIdListEntry, name));
  }
}

void MdlRelocateStrings(Relocator r) {
  Plain(r, offsetof(ImgHeader, uiResDllName));
  Plain(r, offsetof(ImgHeader, excDepDllName));
  for (int32_t g = 0; g < kMdlImgGroupCount; ++g) {
    MdlRelocateCommandGroup(r, Plain(r, offsetof(ImgHeader, groups) + 8 * static_cast<uint64_t>(g)));
  }
  MdlRelocateFontList(r, offsetof(ImgHeader, deviceFonts), offsetof(ImgHeader, deviceFontCount));
  MdlRelocateFontList(r, offsetof(ImgHeader, fontCartridges),
                      offsetof(ImgHeader, fontCartridgeCount));
}

}  // namespace

ModelImage* MdlRelocateImage(ModelImage* image) {
  if (image == nullptr) return nullptr;
  MdlRelocateRuleBlocks(reinterpret_cast<uint8_t*>(image));
  MdlRelocateOutsideRuleBlocks(image);
  return image;
}

void MdlRelocateOutsideRuleBlocks(ModelImage* image) {
  if (image == nullptr) return;
  Relocator r = reinterpret_cast<uint8_t*>(image);
  MdlRelocateFeatures(r);
  MdlRelocateStrings(r);
  // After the rule-block walk, which starts from the unconverted offset.
  Plain(r, offsetof(ImgHeader, exclusives));
}
