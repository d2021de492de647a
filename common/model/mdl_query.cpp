// Model queries over the context's relocated model image: node slots, the feature list, the
// Exclusive list and per-option Item entries. Owns nothing. Reads every record by byte copy
// (records may sit at offsets that are only even) and allocates nothing; a missing image,
// node, record or entry gives null, 0 or -1, never a fault.
#include "common/model/mdl_query.h"

#include <cstddef>
#include <type_traits>

#include "common/base/context.h"
#include "common/model/mdl_image.h"

namespace {

const ModelImageHeader* HeaderOf(const DriverContext* ctx) {
  return ctx != nullptr && ctx->modelImage != nullptr ? &ctx->modelImage->header : nullptr;
}

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

ImgFeature Node(const FeatureNode* node) { return MdlImgRead<ImgFeature>(node); }

// One field of a record. The list walks read only what they compare and the link: a copy of
// the whole record puts a store and a reload between one node's link and the next load.
template <typename Field, typename Record>
Field FieldAt(const void* record, size_t offset) {
  static_assert(std::is_trivially_copyable_v<Record>);
  return MdlImgRead<Field>(static_cast<const char*>(record) + offset);
}
const FeatureNode* NextFeature(const FeatureNode* node) {
  return Address<FeatureNode>(FieldAt<uint64_t, ImgFeature>(node, offsetof(ImgFeature, next)));
}

bool IsListType(uint16_t uiType) {
  uint16_t low = uiType & 0xFF;
  return low == kMdlUiPickOne || low == kMdlUiPickMany;
}

// base_id < 0: any variant.
const FeatureNode* FindByUiItem(uint32_t ui_number, const DriverContext* ctx,
                                int64_t base_id = -1) {
  const ModelImageHeader* header = HeaderOf(ctx);
  if (header == nullptr) return nullptr;
  uint16_t wanted = static_cast<uint16_t>(ui_number);
  for (const FeatureNode* node = header->features; node != nullptr; node = NextFeature(node)) {
    if (FieldAt<uint16_t, ImgFeature>(node, offsetof(ImgFeature, uiItem)) == wanted &&
        (base_id < 0 || FieldAt<uint16_t, ImgFeature>(node, offsetof(ImgFeature, baseId)) ==
                            static_cast<uint16_t>(base_id))) {
      return node;
    }
  }
  return nullptr;
}

// The model default of a relocated node.
int32_t DefaultOf(const ImgFeature& node) {
  if (node.options == 0) return 0;
  switch (node.uiType & 0xFF) {
    case kMdlUiPickOne: {
      uint64_t option = node.options;
      for (uint16_t step = node.defaultOption; step != 0 && option != 0; --step) {
        option = MdlImgRead<ImgOption>(Address<void>(option)).next;
      }
      if (option == 0) return 0;
      return static_cast<uint16_t>(MdlImgRead<ImgOption>(Address<void>(option)).optionId);
    }
    case kMdlUiBoolean:
      return static_cast<int32_t>(
          static_cast<uint32_t>(MdlImgRead<ImgBoolean>(Address<void>(node.options)).value));
    case kMdlUiNumeric:
      return MdlImgRead<NumericValueRecord>(Address<void>(node.options)).defaultValue;
    case kMdlUiString:
      return MdlImgRead<StringValueRecord>(Address<void>(node.options)).defaultId;
    default:
      return 0;  // PickMany and anything else
  }
}

}  // namespace

// ---- By setting item id ----

const FeatureNode* MdlGetFeatureNode(uint32_t item_id, const DriverContext* ctx) {
  const ModelImageHeader* header = HeaderOf(ctx);
  uint16_t id = static_cast<uint16_t>(item_id);
  if (header == nullptr || id == 0) return nullptr;
  // An id with a slot is answered by its slot alone, even when a later node carries it.
  int32_t slot = MdlFeatureSlotIndex(id);
  if (slot >= 0) return header->slots[slot];
  // Relocation noted which such ids the list holds: the item walks that ask for every row's
  // node do not walk the whole list for each row without a slot.
  if (uint32_t held = header->unslottedIds; held & kMdlUnslottedMap) {
    uint32_t bit = id - kMdlFirstUnslottedId;  // every id without a slot is 1543 or more
    if (bit >= kMdlUnslottedMapIds || ((held >> bit) & 1) == 0) return nullptr;
  }
  for (const FeatureNode* node = header->features; node != nullptr; node = NextFeature(node)) {
    if (FieldAt<uint16_t, ImgFeature>(node, offsetof(ImgFeature, itemId)) == id) return node;
  }
  return nullptr;
}

FeatureNode* const* MdlGetFeatureSlots(const DriverContext* ctx) {
  const ModelImageHeader* header = HeaderOf(ctx);
  return header == nullptr ? nullptr : header->slots;
}

uint16_t MdlGetFeatureType(uint32_t item_id, const DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  return node == nullptr ? 0 : static_cast<uint16_t>(Node(node).uiType & ~kMdlUiFlags);
}

uint16_t MdlGetFeatureRawType(uint32_t item_id, const DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  return node == nullptr ? 0 : Node(node).uiType;
}

#if defined(VRAX_BUILD_GR)
uint16_t MdlGetFeatureBaseType(uint32_t item_id, const DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  return node == nullptr ? 0 : static_cast<uint16_t>(Node(node).uiType & 0xFF);
}
#endif

int32_t MdlGetFeatureDefault(uint32_t item_id, const DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  return node == nullptr ? 0 : DefaultOf(Node(node));
}

const void* MdlGetFeatureOptions(uint32_t item_id, const DriverContext* ctx,
                                 uint16_t* default_position) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  if (node == nullptr) return nullptr;
  ImgFeature r = Node(node);
  if (default_position != nullptr && (r.uiType & ~kMdlUiFlags & kMdlUiPickOne)) {
    *default_position = r.defaultOption;
  }
  return Address<void>(r.options);
}

int32_t MdlGetOptionCount(uint32_t item_id, const DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  if (node == nullptr) return -1;
  ImgFeature r = Node(node);
  uint16_t type = static_cast<uint16_t>(r.uiType & ~kMdlUiFlags);
  if (type == kMdlUiBoolean || type == kMdlUiNumeric || type == kMdlUiString) return 0;
  return MdlCountList(Address<void>(r.options));
}

const WCHAR* MdlGetUIResDLLName(const DriverContext* ctx) {
  const ModelImageHeader* header = HeaderOf(ctx);
  return header == nullptr ? nullptr : header->uiResDllName;
}

// ---- By UI item number ----

const FeatureNode* MdlFindFeatureByItem(uint32_t ui_number, const DriverContext* ctx) {
  return FindByUiItem(ui_number, ctx);
}

const FeatureNode* MdlFindFeatureVariantByItem(uint32_t ui_number, uint32_t base_id,
                                              const DriverContext* ctx) {
  return FindByUiItem(ui_number, ctx, static_cast<uint16_t>(base_id));
}

const FeatureNode* MdlGetFeatureByItem(const DriverContext* ctx, uint32_t ui_number) {
  return FindByUiItem(ui_number, ctx);
}

const FeatureNode* MdlQueryFeatureByItem(uint32_t ui_number, const DriverContext* ctx) {
  return FindByUiItem(ui_number, ctx);
}

const ExclusiveRecord* MdlFindExclusiveByItem(uint32_t ui_number, const DriverContext* ctx) {
  const ModelImageHeader* header = HeaderOf(ctx);
  if (header == nullptr) return nullptr;
  uint16_t wanted = static_cast<uint16_t>(ui_number);
  for (const ExclusiveRecord* record = header->exclusives; record != nullptr;
       record = Address<ExclusiveRecord>(
           FieldAt<uint64_t, ImgExclusive>(record, offsetof(ImgExclusive, next)))) {
    if (FieldAt<uint16_t, ImgExclusive>(record, offsetof(ImgExclusive, uiItem)) == wanted)
      return record;
  }
  return nullptr;
}

// ---- On records ----

const ItemRuleEntry* MdlFindItemEntry(const ExclusiveRecord* record, uint32_t option_id) {
  if (record == nullptr) return nullptr;
  uint16_t wanted = static_cast<uint16_t>(option_id);
  uint64_t entry = MdlImgRead<ImgExclusive>(record).itemRules;
  while (entry != 0) {
    ImgItemRule r = MdlImgRead<ImgItemRule>(Address<void>(entry));
    if (r.optionId == wanted) return Address<ItemRuleEntry>(entry);
    entry = r.next;
  }
  return nullptr;
}

uint32_t MdlGetOptionId(const FeatureNode* node, const void* option,
                        const ItemRuleEntry** item_rules) {
  if (item_rules != nullptr) *item_rules = nullptr;
  if (node == nullptr || option == nullptr) return 0;
  ImgFeature r = Node(node);
  uint32_t id = 0;
  if (IsListType(r.uiType)) {
    id = static_cast<uint16_t>(MdlImgRead<ImgOption>(option).optionId);
  } else if ((r.uiType & 0xFF) == kMdlUiString) {
    id = MdlImgRead<StringValueRecord>(option).defaultId;
  }
  if (item_rules != nullptr && id != 0 && r.exclusive != 0) {
    *item_rules = Address<ItemRuleEntry>(MdlImgRead<ImgExclusive>(Address<void>(r.exclusive)).itemRules);
  }
  return id;
}

const void* MdlGetNextOption(const FeatureNode* node, const void* option) {
  if (node == nullptr || option == nullptr || !IsListType(Node(node).uiType)) return nullptr;
  return Address<void>(MdlImgRead<ImgOption>(option).next);
}

int32_t MdlCountList(const void* first) {
  int32_t count = 0;
  for (uint64_t at = reinterpret_cast<uintptr_t>(first); at != 0;
       at = MdlImgRead<uint64_t>(Address<void>(at))) {
    ++count;
  }
  return count;
}
