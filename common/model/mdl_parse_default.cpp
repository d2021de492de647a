// The model default of an item at parse time, for the value "Default" of an Action block: the
// same rule as the compiled model's default, read from the records of a parse state that is
// still being filled. Owns nothing. Only reads; never takes a record for a layout that its
// feature's type does not give it.
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"

static const FeatureNode* FindNode(uint32_t itemId, const ModelImageHeader* header) {
  uint16_t id = static_cast<uint16_t>(itemId);
  if (id == 0) return nullptr;
  int32_t slot = MdlFeatureSlotIndex(id);
  if (slot >= 0) return header->slots[slot];
  for (const FeatureNode* node = header->features; node != nullptr; node = node->next) {
    if (node->itemId == id) return node;
  }
  return nullptr;
}

int32_t MdlGetDefaultOptionValue(uint32_t item_id, const ModelImageHeader* header) {
  if (header == nullptr) return 0;
  const FeatureNode* node = FindNode(item_id, header);
  if (node == nullptr || node->options == nullptr) return 0;
  // Chosen by the low byte of the type; the record layout is checked as well, so a type word
  // that combines kinds is never read through the wrong record.
  MdlOptionKind kind = MdlOptionKindOf(node->uiType);
  switch (node->uiType & 0xFF) {
    case kMdlUiPickOne: {
      if (kind == kMdlKindBoolean || kind == kMdlKindNumeric || kind == kMdlKindString) return 0;
      const auto* option = static_cast<const OptionRecord*>(node->options);
      for (uint16_t step = node->defaultOption; step != 0 && option != nullptr; --step) {
        option = option->next;
      }
      return option == nullptr ? 0 : static_cast<uint16_t>(option->optionId);
    }
    case kMdlUiBoolean:
      if (kind != kMdlKindBoolean) return 0;
      return static_cast<int32_t>(
          static_cast<uint32_t>(static_cast<const BooleanValueRecord*>(node->options)->value));
    case kMdlUiNumeric:
      if (kind != kMdlKindNumeric) return 0;
      return static_cast<const NumericValueRecord*>(node->options)->defaultValue;
    case kMdlUiString:
      if (kind != kMdlKindString) return 0;
      return static_cast<const StringValueRecord*>(node->options)->defaultId;
    default:
      return 0;  // PickMany and anything else
  }
}
