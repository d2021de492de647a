// Small helpers of the model description tests: parse a text held in memory, read its raw
// statements, look names up in the vocabulary, walk option lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_reader.h"

namespace mdl_test {

struct StateFree {
  void operator()(ModelParseState* state) const { MdlFreeParseState(state); }
};
using StatePtr = std::unique_ptr<ModelParseState, StateFree>;

inline StatePtr Parse(const std::string& text) {
  return StatePtr(MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size())));
}

// One statement as the reader delivered it.
struct RawStatement {
  int32_t status;
  std::string keyword, option1, option2, value;
  bool operator==(const RawStatement&) const = default;
};

inline void PrintTo(const RawStatement& s, std::ostream* os) {
  *os << "{" << s.status << ", \"" << s.keyword << "\", \"" << s.option1 << "\", \""
      << s.option2 << "\", \"" << s.value << "\"}";
}

// Every statement of the text up to the end of data (or out of memory), the last status
// included.
inline std::vector<RawStatement> ReadAll(const std::string& text) {
  std::vector<RawStatement> out;
  MdlReader* reader = MdlOpenMemoryReader(text.data(), static_cast<uint32_t>(text.size()));
  MdlStatement* statement = MdlNewStatement();
  for (;;) {
    int32_t status = MdlReadStatement(statement, reader);
    RawStatement raw{status, "", "", "", ""};
    if (status == kMdlReadOk) {
      raw = {status, statement->keyword.text, statement->option1.text, statement->option2.text,
             std::string(statement->value.text, statement->value.length)};
    }
    out.push_back(raw);
    if (status == kMdlReadEnd || status == kMdlReadNoMemory) break;
  }
  MdlFreeStatement(statement);
  MdlCloseReader(reader);
  return out;
}

// A text buffer holding a copy of the text, cursor at 0.
struct Buffer {
  MdlTextBuffer b{};
  explicit Buffer(const std::string& text) {
    MdlInitBuffer(&b);
    for (char c : text) {
      if (MdlAppendChar(&b, static_cast<uint8_t>(c)) != kMdlReadOk) {
        MdlGrowBuffer(&b);
        MdlAppendChar(&b, static_cast<uint8_t>(c));
      }
    }
    b.cursor = 0;
  }
  ~Buffer() { MdlFreeBufferText(&b); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  std::string Rest() const { return std::string(b.text + b.cursor); }
};

inline uint16_t OptionId(const char* name) {
  const OptionNameEntry* entry = ItmFindOptionByName(name);
  EXPECT_NE(entry, nullptr) << name;
  return entry == nullptr ? 0 : static_cast<uint16_t>(entry->optionId);
}

inline uint16_t UiOf(const char* symbol) {
  const SymbolEntry* entry = ItmFindSymbolByName(symbol);
  EXPECT_NE(entry, nullptr) << symbol;
  return entry == nullptr ? 0 : entry->value;
}

inline uint16_t ItemOf(const char* symbol) {
  const SymbolEntry* entry = ItmFindSymbolByName(symbol);
  EXPECT_NE(entry, nullptr) << symbol;
  return entry == nullptr ? 0 : entry->itemId;
}

inline FeatureNode* Feature(const StatePtr& state, const char* symbol) {
  return MdlFindParsedFeature(UiOf(symbol), state.get());
}

// The option ids of a list in order.
inline std::vector<uint64_t> OptionIds(const FeatureNode* node) {
  std::vector<uint64_t> ids;
  for (auto* r = static_cast<const OptionRecord*>(node->options); r != nullptr; r = r->next) {
    ids.push_back(r->optionId);
  }
  return ids;
}

inline int CountFeatures(const StatePtr& state) {
  int count = 0;
  for (FeatureNode* n = state->header->features; n != nullptr; n = n->next) ++count;
  return count;
}

// The vocabulary the fixtures use.
constexpr const char* kPaper = "QLX_IDC_PRESET_CHOICE_PAPERSIZE";   // item 8
constexpr const char* kSource = "QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE";  // item 13
constexpr const char* kColor = "QLX_IDC_PRESET_CHOICE_COLOR";       // item 15
constexpr const char* kCopies = "QLX_IDC_PRESET_EDIT_COPIES";       // item 12
constexpr const char* kName = "QLX_IDC_BASIC_EDIT_NAME";            // item 925
constexpr const char* kOsKind = "QLX_vdmOSKind";                    // item 707

}  // namespace mdl_test
