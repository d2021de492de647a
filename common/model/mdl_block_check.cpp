// The check of the features whose item has a two-block value map (N-up, duplex, punch and
// staple types): the first block holds the portrait pictures of the choices, the second the
// landscape ones, and the block in force follows the orientation. A feature that offers a
// choice in one block only refuses that choice in the other orientation, so every option needs
// its counterpart of the other block (same stored value).
#include "common/model/mdl_block_check.h"

#include <string>

#include "common/items/itm_table.h"
#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"

namespace {

const char* const kBlockNames[2] = {"portrait", "landscape"};

// The item's value map when it has a second block that is not empty; else null.
const ItemValueMap* TwoBlockMap(uint32_t itemId) {
  if (itemId == 0) return nullptr;
  const SettingItem* row = ItmFindById(ItmGetTemplateContext(), itemId);
  if (row == nullptr || row->refs == nullptr || row->refs->valueMap == nullptr) return nullptr;
  const ItemValueMap* second = ItmGetValueMapBlock(row->refs->valueMap, 1);
  return second != nullptr && second->shown != 0 ? row->refs->valueMap : nullptr;
}

// The pair of the block whose shown value is the option id (16-bit compare); null when none.
const ItemValueMap* PairByShown(const ItemValueMap* block, uint64_t shown) {
  for (const ItemValueMap* p = block; p->shown != 0; ++p) {
    if ((p->shown & 0xFFFF) == (shown & 0xFFFF)) return p;
  }
  return nullptr;
}

const ItemValueMap* PairByStored(const ItemValueMap* block, uint32_t stored) {
  for (const ItemValueMap* p = block; p->shown != 0; ++p) {
    if (p->stored == stored && p->shown != kItmNoShownValue) return p;
  }
  return nullptr;
}

bool Offers(const OptionRecord* first, uint32_t shown) {
  for (const OptionRecord* r = first; r != nullptr; r = r->next) {
    if ((r->optionId & 0xFFFF) == (shown & 0xFFFF)) return true;
  }
  return false;
}

const char* FieldName(uint32_t uiItem) {
  const SymbolEntry* symbol = ItmFindSymbolByUiNumber(uiItem);
  return symbol != nullptr && symbol->name != nullptr ? symbol->name : "?";
}

// The option's name in the vocabulary, else its number.
std::string OptionName(uint32_t itemId, uint32_t optionId) {
  const OptionNameEntry* entry = ItmFindOption(itemId, optionId);
  if (entry != nullptr && entry->name != nullptr) return entry->name;
  return std::to_string(optionId);
}

// One feature's findings; returns how many.
uint64_t CheckFeature(const FeatureNode* node, const ItemValueMap* map, const char* file,
                      std::string* out) {
  const auto* first = static_cast<const OptionRecord*>(node->options);
  const ItemValueMap* blocks[2] = {ItmGetValueMapBlock(map, 0), ItmGetValueMapBlock(map, 1)};
  std::string missing[2];
  uint64_t count = 0;
  for (const OptionRecord* r = first; r != nullptr; r = r->next) {
    int block = 0;
    const ItemValueMap* pair = PairByShown(blocks[0], r->optionId);
    if (pair == nullptr) {
      block = 1;
      pair = PairByShown(blocks[1], r->optionId);
    }
    if (pair == nullptr) {
      MdlDumpPrintf(out, "%s: %s: option %s is in neither picture block of the item\n", file,
                    FieldName(node->uiItem),
                    OptionName(node->itemId, static_cast<uint32_t>(r->optionId & 0xFFFF)).c_str());
      ++count;
      continue;
    }
    const ItemValueMap* other = PairByStored(blocks[1 - block], pair->stored);
    if (other == nullptr || Offers(first, other->shown)) continue;
    missing[1 - block] += " " + OptionName(node->itemId, other->shown);
    ++count;
  }
  for (int block = 0; block < 2; ++block) {
    if (missing[block].empty()) continue;
    MdlDumpPrintf(out, "%s: %s lacks the %s options%s\n", file, FieldName(node->uiItem),
                  kBlockNames[block], missing[block].c_str());
  }
  return count;
}

}  // namespace

uint64_t MdlCheckTwoBlockOptions(const ModelParseState* state, const char* file,
                                 std::string* out) {
  if (state == nullptr || state->header == nullptr || out == nullptr) return 0;
  if (file == nullptr) file = "";
  uint64_t count = 0;
  for (const FeatureNode* node = state->header->features; node != nullptr; node = node->next) {
    // A list shared with another node is checked once, with the node that owns it.
    if (!(node->owns & kMdlOwnsOptions) || node->options == nullptr) continue;
    if (MdlOptionKindOf(node->uiType) != kMdlKindList) continue;
    const ItemValueMap* map = TwoBlockMap(node->itemId);
    if (map != nullptr) count += CheckFeature(node, map, file, out);
  }
  return count;
}
