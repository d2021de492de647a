// Model queries: the read-only lookups every subsystem asks of the context's compiled model
// (which feature node serves an item or a UI item number, its type, its default, its options,
// its Exclusive record and per-option rule entries). Pure reads of the shared image; never
// change it or a setting.
//
// Every record pointer handed out here points into the relocated image. Records lie at even
// offsets only, so a pointer may be misaligned for its type: read a record with MdlImgRead
// (model/mdl_image.h), or a field with memcpy at its offset, never through the pointer.
// The layouts are those of mdl_image.h (ImgFeature, ImgOption, ImgExclusive, ImgItemRule...).
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct FeatureNode;
struct ModelImageHeader;
struct ExclusiveRecord;
struct ItemRuleEntry;

// ---- By setting item id (compared as 16 bits) ----

// The item's node: ids 1-696, 697-1542 and 10001-10434 through their slot (null when empty;
// the list is not searched), id 0 null, any other id the first node of the feature list with
// that item id. Null without an image.
const FeatureNode* MdlGetFeatureNode(uint32_t item_id, const DriverContext* ctx);
// The image's node slots, indexed by MdlFeatureSlotIndex (null without an image): what
// MdlGetFeatureNode answers for an id with a slot, for walks that ask for every row.
FeatureNode* const* MdlGetFeatureSlots(const DriverContext* ctx);
// The node's type word without the Identity and TypeUnknown flags; 0 without a node.
uint16_t MdlGetFeatureType(uint32_t item_id, const DriverContext* ctx);
// The node's whole type word; 0 without a node.
uint16_t MdlGetFeatureRawType(uint32_t item_id, const DriverContext* ctx);
#if defined(VRAX_BUILD_GR)
// The low byte of the type word (1 also for PickPage, PickSlot, FontTbl); 0 without a node.
uint16_t MdlGetFeatureBaseType(uint32_t item_id, const DriverContext* ctx);
#endif
// The model default: PickOne kinds the id of the option at the default position (0 past the
// end), Boolean the value's low 32 bits, Numeric the default value, String the default id;
// 0 for PickMany, other types, no node or no options.
int32_t MdlGetFeatureDefault(uint32_t item_id, const DriverContext* ctx);
// The node's option list or value record (null without a node). When default_position is
// given, the node exists and its type (flags removed) has bit 0 set, the node's default
// position is stored there.
const void* MdlGetFeatureOptions(uint32_t item_id, const DriverContext* ctx,
                                 uint16_t* default_position);
// -1 without a node; 0 for Boolean, Numeric and String; else the length of the option list.
int32_t MdlGetOptionCount(uint32_t item_id, const DriverContext* ctx);
// The model's "UIResDLLName" (the UI resource module's file name); null when the image has
// none or the context has no image.
const WCHAR* MdlGetUIResDLLName(const DriverContext* ctx);

// ---- By UI item number (compared as 16 bits) ----

// The first node of the feature list with the UI item number; null when none or no image.
const FeatureNode* MdlFindFeatureByItem(uint32_t ui_number, const DriverContext* ctx);
// The first node with the UI item number and the base id (the variant a command node names).
const FeatureNode* MdlFindFeatureVariantByItem(uint32_t ui_number, uint32_t base_id,
                                              const DriverContext* ctx);
// The same lookup, context first (pages and controls).
const FeatureNode* MdlGetFeatureByItem(const DriverContext* ctx, uint32_t ui_number);
// The same lookup (the preset condition test).
const FeatureNode* MdlQueryFeatureByItem(uint32_t ui_number, const DriverContext* ctx);
// The first Exclusive record of the image's list with the UI item number; null when none.
const ExclusiveRecord* MdlFindExclusiveByItem(uint32_t ui_number, const DriverContext* ctx);

// ---- On records ----

// The first Item entry of the record's Item list with the option id (16-bit compare); null
// when none or for a null record.
const ItemRuleEntry* MdlFindItemEntry(const ExclusiveRecord* record, uint32_t option_id);
// The option's id: a list type's option id (16 bits), a String feature's default id, 0 for
// every other type. When item_rules is given it receives the head of the feature's Item list
// (null when the id is 0, or the feature has no Exclusive record or no Item list).
uint32_t MdlGetOptionId(const FeatureNode* node, const void* option,
                        const ItemRuleEntry** item_rules);
// The option's successor for a list type, null for every other type.
const void* MdlGetNextOption(const FeatureNode* node, const void* option);
// The number of elements of any image list (every record begins with its next link).
int32_t MdlCountList(const void* first);

// ---- At parse time ----

// The model default of an item while the model file is still being parsed (the value "Default"
// of an Action): the node from the item id's slot of the parse-time header (ids in the three
// slot ranges) or, for other ids, the first node of the parse-time feature list with that item
// id; the value as the model default of the compiled image. 0 without a node or options.
// mdl_parse_default.cpp.
int32_t MdlGetDefaultOptionValue(uint32_t item_id, const ModelImageHeader* header);
