// Relocation of a model image: every stored link (plain or tagged offset) becomes the address
// of its target, in place, in the order features, rule blocks, strings, the header's Exclusive
// list. Owns no state. Works on offsets while it walks (each converted link reports its
// target's offset), reads and writes links by byte copies (records may sit at any even
// offset), and runs only on images the builder just made or the verifier accepted: it never
// decides on its own whether a file's offsets can be trusted.
#include "model/mdl_image.h"

namespace {

struct Relocator {
  uint8_t* base;
};

uint64_t Get(const Relocator& r, uint64_t at) { return MdlImgRead<uint64_t>(r.base + at); }
void SetAddress(const Relocator& r, uint64_t at, uint64_t target) {
  MdlImgWrite<uint64_t>(r.base + at, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r.base + target)));
}

// A plain link becomes an address; returns the target's offset (0 for none).
uint64_t Plain(const Relocator& r, uint64_t at) {
  uint64_t offset = Get(r, at);
  if (offset != 0) SetAddress(r, at, offset);
  return offset;
}

// A tagged link that still has its bit 0 becomes an address; returns the target's offset
// when it was converted now, 0 when it was none or converted before (a shared list).
uint64_t TaggedOnce(const Relocator& r, uint64_t at) {
  uint64_t link = Get(r, at);
  if (!MdlIsTagged(link)) return 0;
  uint64_t offset = MdlUntagOffset(link);
  SetAddress(r, at, offset);
  return offset;
}

// A tagged link converted without the test (a field of an Exclusive record or a branch).
uint64_t Tagged(const Relocator& r, uint64_t at) {
  uint64_t link = Get(r, at);
  if (link == 0) return 0;
  uint64_t offset = MdlUntagOffset(link);
  SetAddress(r, at, offset);
  return offset;
}

// ---- Features ----

void MdlRelocateListOptions(const Relocator& r, uint64_t option) {
  while (option != 0) {
    Plain(r, option + offsetof(ImgOption, text));
    option = Plain(r, option + offsetof(ImgOption, next));
  }
}

void MdlRelocateBooleanValue(const Relocator& r, uint64_t value) {
  Plain(r, value + offsetof(ImgBoolean, trueText));
  Plain(r, value + offsetof(ImgBoolean, falseText));
}

// The extra relocators walk the option list by its still unconverted next links, so they run
// before the list relocator.
void MdlRelocatePageOptions(const Relocator& r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    uint64_t paper = Plain(r, option + offsetof(ImgPageOption, papers));
    while (paper != 0) paper = Plain(r, paper + offsetof(ImgPaper, next));
  }
}

void MdlRelocateSlotOptions(const Relocator& r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    Plain(r, option + offsetof(ImgSlotOption, paperIds));
  }
}

void MdlRelocateFontTblOptions(const Relocator& r, uint64_t option) {
  for (; option != 0; option = Get(r, option + offsetof(ImgOption, next))) {
    int32_t count = MdlImgRead<int32_t>(r.base + option + offsetof(ImgFontTblOption, fontCount));
    uint64_t faces = Plain(r, option + offsetof(ImgFontTblOption, trueTypeFaces));
    uint64_t devices = Plain(r, option + offsetof(ImgFontTblOption, deviceFonts));
    for (int32_t i = 0; i < count; ++i) {
      if (faces != 0) Plain(r, faces + 8 * static_cast<uint64_t>(i));
      if (devices != 0) Plain(r, devices + 8 * static_cast<uint64_t>(i));
    }
  }
}

using OptionRelocator = void (*)(const Relocator& r, uint64_t first);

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

void MdlRelocateFeatures(const Relocator& r) {
  uint64_t node = Plain(r, offsetof(ImgHeader, features));
  while (node != 0) {
    uint64_t command = Plain(r, node + offsetof(ImgFeature, command));
    if (command != 0) {
      Plain(r, command + offsetof(ImgOptionCommand, firstCommand));
      Plain(r, command + offsetof(ImgOptionCommand, secondCommand));
    }
    Plain(r, node + offsetof(ImgFeature, exclusive));
    uint64_t options = Plain(r, node + offsetof(ImgFeature, options));
    ImgFeature f = MdlImgRead<ImgFeature>(r.base + node);
    // A node with a base id shares records its base feature converts.
    if (f.baseId == 0 && options != 0) {
      uint16_t type = static_cast<uint16_t>(f.uiType & ~kMdlUiFlags);
      for (const auto& row : kByType) {
        if (row.key == type) row.relocate(r, options);
      }
      for (const auto& row : kByLowByte) {
        if (row.key == (f.uiType & 0xFF)) row.relocate(r, options);
      }
    }
    node = Plain(r, node + offsetof(ImgFeature, next));
  }
  for (int32_t i = 0; i < kMdlSlotCount; ++i) {
    Plain(r, offsetof(ImgHeader, slots) + 8 * static_cast<uint64_t>(i));
  }
}

// ---- Rule blocks ----

// One Transact chain, and the Action chains it reaches.
void MdlRelocateRuleBlock(const Relocator& r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgTransact, judge));
    uint64_t action = TaggedOnce(r, entry + offsetof(ImgTransact, actions));
    while (action != 0) action = TaggedOnce(r, action + offsetof(ImgAction, next));
    entry = TaggedOnce(r, entry + offsetof(ImgTransact, next));
  }
}

void RelocateItemRules(const Relocator& r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgItemRule, hideJudge));
    TaggedOnce(r, entry + offsetof(ImgItemRule, greyJudge));
    TaggedOnce(r, entry + offsetof(ImgItemRule, lockJudge));
    entry = TaggedOnce(r, entry + offsetof(ImgItemRule, next));
  }
}

void RelocateAlertActions(const Relocator& r, uint64_t entry) {
  while (entry != 0) {
    MdlRelocateRuleBlock(r, TaggedOnce(r, entry + offsetof(ImgAlertAction, transacts)));
    entry = TaggedOnce(r, entry + offsetof(ImgAlertAction, next));
  }
}

void RelocateAlerts(const Relocator& r, uint64_t entry) {
  while (entry != 0) {
    TaggedOnce(r, entry + offsetof(ImgAlert, judge));
    RelocateAlertActions(r, TaggedOnce(r, entry + offsetof(ImgAlert, alertActions)));
    entry = TaggedOnce(r, entry + offsetof(ImgAlert, next));
  }
}

// A field of an Exclusive record is converted whatever its bit 0 says; the entries it reaches
// keep the test, so a list that several records share is converted once (walking it again
// stops at its first entry, whose next link is no longer tagged).
void MdlRelocateRuleBlocks(const Relocator& r) {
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

void MdlRelocateCommandGroup(const Relocator& r, uint64_t branch);

void MdlRelocateCommandNodes(const Relocator& r, uint64_t node) {
  while (node != 0) {
    uint64_t kind = Get(r, node + offsetof(ImgCommandHead, kind));
    if (kind == kMdlCmdStringType) Plain(r, node + offsetof(ImgStringNode, text));
    if (kind == kMdlCmdNested) {
      MdlRelocateCommandGroup(r, Plain(r, node + offsetof(ImgNestedNode, branch)));
    }
    node = Plain(r, node + offsetof(ImgCommandHead, next));
  }
}

void MdlRelocateCommandGroup(const Relocator& r, uint64_t branch) {
  if (branch == 0) return;
  Tagged(r, branch + offsetof(ImgBranch, judge));
  MdlRelocateCommandNodes(r, Plain(r, branch + offsetof(ImgBranch, trueList)));
  MdlRelocateCommandNodes(r, Plain(r, branch + offsetof(ImgBranch, falseList)));
}

void MdlRelocateFontList(const Relocator& r, uint64_t arrayAt, uint64_t countAt) {
  int32_t count = MdlImgRead<int32_t>(r.base + countAt);
  if (count == 0) return;
  uint64_t array = Plain(r, arrayAt);
  for (int32_t i = 0; i < count && array != 0; ++i) {
    uint64_t entry = Plain(r, array + 8 * static_cast<uint64_t>(i));
    if (entry != 0) Plain(r, entry + offsetof(ImgIdListEntry, name));
  }
}

void MdlRelocateStrings(const Relocator& r) {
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
  Relocator r{reinterpret_cast<uint8_t*>(image)};
  MdlRelocateFeatures(r);
  MdlRelocateRuleBlocks(r);
  MdlRelocateStrings(r);
  Plain(r, offsetof(ImgHeader, exclusives));
  return image;
}
