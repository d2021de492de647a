// The "@PJL SET" lines of the settings session: one variable, the whole configuration, the
// FORCEFEED line, the change list and the rewritten base. Owns nothing. A line whose name or
// value yields no text is taken back whole, so a text never holds half a line.
#include <cstring>
#include <string>
#include <unordered_map>

#include "common/base/context.h"
#include "common/model/mdl_image.h"
#include "exclude/exc_engine.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"

namespace {

// Drops everything written after `mark` (a line that could not be completed).
void TakeBack(ExcText* text, int32_t mark) {
  if (text->text == nullptr || mark < 0 || mark > text->length) return;
  text->length = mark;
  text->text[mark] = '\0';
}

// The command pair of a model feature: false when the node has none.
bool CommandPair(const FeatureNode* node, const char** prefix, const char** suffix) {
  if (node == nullptr) return false;
  ImgFeature f = MdlImgRead<ImgFeature>(node);
  if (f.command == 0) return false;
  ImgOptionCommand pair =
      MdlImgRead<ImgOptionCommand>(reinterpret_cast<const void*>(static_cast<uintptr_t>(f.command)));
  *prefix = reinterpret_cast<const char*>(static_cast<uintptr_t>(pair.firstCommand));
  *suffix = reinterpret_cast<const char*>(static_cast<uintptr_t>(pair.secondCommand));
  return true;
}

bool AppendAll(ExcText* text, const char* s) { return s == nullptr || ExcTextAppend(text, s) == 0; }

// A model variable's line: prefix, the value formatted by the feature, suffix; nothing added.
void EmitModelLine(ExcText* text, ExcSession* session, const PjlVariable* var, uint64_t value) {
  DriverContext* ctx = session != nullptr ? session->context : nullptr;
  const FeatureNode* node = ExcFindFeatureNode(ctx, static_cast<uint32_t>(var->itemId),
                                               static_cast<uint32_t>(var->reserved));
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  if (!CommandPair(node, &prefix, &suffix)) return;
  int32_t mark = text->length;
  if (!AppendAll(text, prefix) || ExcAppendModelValue(text, ctx, node, value, var->valueType) == 0 ||
      !AppendAll(text, suffix)) {
    TakeBack(text, mark);
  }
}

bool IsModelVariable(const PjlVariable* var) { return (var->flags & kPjlRowItemValue) != 0; }

// The value of name in the first line of text that names it; false when none does.
bool LineValue(const char* text, const char* name, char* value) {
  value[0] = '\0';
  if (text == nullptr) return false;
  ExcFindLineValue(text, name, value);
  return value[0] != '\0';
}

// The lines of a text by name, each name with the value of the first line that names it, as
// LineValue finds it: a text is read once, however many names are looked up in it.
class LineIndex {
 public:
  explicit LineIndex(const char* text) : text_(text) {
    if (text == nullptr) return;
    char name[kExcTokenBuffer];
    char value[kExcTokenBuffer];
    try {
      for (const char* at = text;;) {
        const int32_t used = ExcParseSetLine(at, name, value);
        if (used <= 0) break;
        at += used;
        lines_.emplace(name, value);  // the first line of a name wins
      }
      indexed_ = true;
    } catch (...) {
      lines_.clear();  // no memory for the index: each look-up reads the text
    }
  }
  bool Find(const char* name, char* value) const {
    if (!indexed_) return LineValue(text_, name, value);
    value[0] = '\0';
    try {
      auto it = lines_.find(name);
      if (it == lines_.end()) return false;
      std::memcpy(value, it->second.c_str(), it->second.size() + 1);
    } catch (...) {
      return LineValue(text_, name, value);
    }
    return value[0] != '\0';
  }

 private:
  const char* text_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> lines_;
};

}  // namespace

void ExcEmitSetLine(ExcText* text, const char* name, const char* value) {
  if (text == nullptr || name == nullptr || value == nullptr) return;
  int32_t mark = text->length;
  if (ExcTextAppend(text, "@PJL SET ") != 0 || ExcTextAppend(text, name) != 0 ||
      ExcTextAppend(text, " = ") != 0 || ExcTextAppend(text, value) != 0 ||
      ExcTextAppend(text, " \r\n") != 0) {
    TakeBack(text, mark);
  }
}

void ExcEmitListLine(ExcText* text, ExcSession* session, const PjlVariable* var, uint64_t value) {
  if (text == nullptr || var == nullptr) return;
  if (IsModelVariable(var)) {
    EmitModelLine(text, session, var, value);
    return;
  }
  int32_t mark = text->length;
  const PjlValueEntry* entry = nullptr;
  if (ExcTextAppend(text, "@PJL SET ") != 0 || ExcAppendVariableName(text, var, value, session) == 0 ||
      ExcTextAppend(text, " = ") != 0 ||
      ExcAppendListValue(text, var, value, session, &entry) == 0 ||
      ExcTextAppend(text, " \r\n") != 0) {
    TakeBack(text, mark);
  }
  // A value entry of this table layout carries no extra lines.
}

void ExcEmitNumberLine(ExcText* text, ExcSession* session, const PjlVariable* var,
                       uint64_t value) {
  if (text == nullptr || var == nullptr) return;
  if (IsModelVariable(var)) {
    EmitModelLine(text, session, var, value);
    return;
  }
  int32_t mark = text->length;
  if (ExcTextAppend(text, "@PJL SET ") != 0 || ExcAppendVariableName(text, var, value, session) == 0 ||
      ExcTextAppend(text, " = ") != 0 || ExcAppendOwnValue(text, var, value, session) == 0 ||
      ExcTextAppend(text, " \r\n") != 0) {
    TakeBack(text, mark);
  }
}

int ExcEmitAllLines(ExcText* text, ExcSession* session) {
  if (text == nullptr || session == nullptr || session->slotSet == nullptr ||
      session->slotValue == nullptr || session->slotCount <= 0) {
    return -1;
  }
  int32_t count = session->slotCount < kExcSlotCount ? session->slotCount : kExcSlotCount;
  uint8_t done[kExcSlotCount] = {};
  for (int32_t i = 0; i < count; ++i) {
    if (!session->slotSet[i]) continue;
    uint32_t id = static_cast<uint32_t>(i) + 1;
    const PjlVariable* var = ExcFindVariableById(session->context, id, kPjlKindCommand);
    if (var == nullptr) {
      // A slot spoken for by another variable (vdmFuncSelectSort by COLLATE) writes that one,
      // from its own slot, set or not.
      id = ExcMapSlotId(id);
      if (id == 0 || id > static_cast<uint32_t>(count)) continue;
      var = ExcFindVariableById(session->context, id, kPjlKindCommand);
    }
    if (var == nullptr || done[id - 1]) continue;
    done[id - 1] = 1;
    uint64_t value = static_cast<uint64_t>(static_cast<int64_t>(session->slotValue[id - 1]));
    if (var->valueType == kPjlTypeList || var->valueType == kPjlTypeTwoState) {
      ExcEmitListLine(text, session, var, value);
    } else {
      ExcEmitNumberLine(text, session, var, value);
    }
  }
  // The NUL is part of the configuration text's length.
  return ExcTextAppendChar(text, '\0') == 0 ? 0 : -1;
}

int ExcAppendForceFeedLine(ExcText* text, ExcSession* session, const char* update, int append) {
  uint32_t staple = kExcForceFeed.slotIds[0];
  uint32_t punch = kExcForceFeed.slotIds[1];
  if (text == nullptr || session == nullptr || session->slotSet == nullptr ||
      session->slotCount < static_cast<int32_t>(staple > punch ? staple : punch)) {
    return 1;
  }
  if (!session->slotSet[staple - 1] && !session->slotSet[punch - 1]) return 1;
  char base_value[kExcTokenBuffer];
  if (!LineValue(session->baseText, kExcForceFeed.name, base_value)) return 1;
  if (update != nullptr) {
    char name[kExcTokenBuffer] = {};
    char value[kExcTokenBuffer] = {};
    if (ExcParseSetLine(update, name, value) > 0 && std::strcmp(name, kExcForceFeed.name) == 0) {
      // FORCEFEED is derived, never set: an update asking another value gets the base's back.
      if (std::strcmp(value, base_value) != 0) ExcEmitSetLine(text, kExcForceFeed.name, base_value);
      return 0;
    }
  }
  int32_t index = ExcDeriveForceFeed(session->context);
  if (append && index >= 0 && index < 3) {
    if (text->length > 0 && text->text[text->length - 1] == '\0') --text->length;
    ExcEmitSetLine(text, kExcForceFeed.name, kExcForceFeed.values[index]);
  }
  return 1;
}

void ExcDiffLines(ExcText* text, const char* base, const char* new_text, const char* update) {
  if (text == nullptr || base == nullptr || new_text == nullptr) return;
  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  char base_value[kExcTokenBuffer];
  char asked[kExcTokenBuffer];
  const LineIndex base_lines(base);
  const char* at = new_text;
  for (;;) {
    int32_t used = ExcParseSetLine(at, name, value);
    if (used <= 0) break;
    at += used;
    if (!base_lines.Find(name, base_value)) continue;
    bool named = LineValue(update, name, asked);
    if (std::strcmp(value, base_value) != 0) {
      // The caller already knows what it asked for.
      if (!(named && std::strcmp(asked, value) == 0)) ExcEmitSetLine(text, name, value);
    } else if (named && std::strcmp(asked, value) != 0) {
      // The rules kept the old value: the caller must hear its request was not taken.
      ExcEmitSetLine(text, name, value);
    }
  }
}

void ExcRebuildBase(ExcText* text, ExcSession* session, const char* base, const char* new_text,
                    const char* update) {
  if (text == nullptr || base == nullptr) return;
  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  char now[kExcTokenBuffer];
  const LineIndex new_lines(new_text);
  const char* at = base;
  for (;;) {
    int32_t used = ExcParseSetLine(at, name, value);
    if (used <= 0) break;
    at += used;
    if (new_lines.Find(name, now)) {
      ExcEmitSetLine(text, name, now);
    } else if (update != nullptr && session != nullptr &&
               ExcFindVariable(session, name, kPjlKindCommand) != nullptr) {
      ExcEmitSetLine(text, name, LineValue(update, name, now) ? now : value);
    }
  }
}
