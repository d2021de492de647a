// Stable text dump of the header, features and options, command strings, command trees and
// font lists of a parse state (the rule dump lives in mdl_dump_rules.cpp). Owns nothing.
// Only reads the state; never prints an address, so the same model always gives the same text.
#include "common/model/mdl_dump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"

namespace {

// The dumps write a few hundred thousand fields (a damaged-image test dumps every image it
// accepts); vsnprintf's set-up per call is most of their time. The conversions they use are
// formatted here exactly as printf does; anything else goes to vsnprintf.
// The base a constant, so the divisions become multiplications and shifts.
template <unsigned kBase>
char* FormatUnsigned(char* end, unsigned long long value, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits are written backwards from the end, so nothing has to be reversed: 26 in base 16 stores
  // 'A' and then '1' in front of it. The test comes after the first digit because a value of 0
  // must still give "0".
  do {
    *--end = digits[value % kBase];
    value /= kBase;
  } while (value != 0);
  return end;
}

// False (with *out as it was) for a conversion this does not handle.
bool FastFormat(std::string* out, const char* format, va_list args) {
  // The size at entry lets a bail-out half way through the format cut off whatever was already
  // appended; the caller then formats the whole line again, and any leftover would appear twice.
  const size_t start = out->size();
  for (const char* p = format; *p != 0;) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      out->append(p);
      break;
    }
    out->append(p, static_cast<size_t>(percent - p));
    p = percent + 1;
    bool zero = false;
    // One leading zero is the pad flag and the digits after it are the width, so "%04X" gives zero
    // padding with width 4, while "%10u" has no flag and width 10.
    if (*p == '0') {
      zero = true;
      ++p;
    }
    size_t width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<size_t>(*p++ - '0');
    int longs = 0;
    // The number of l's selects the type that va_arg reads below. It has to match what the caller
    // passed, since a wrong size would also misplace the arguments after it. A third l is left in
    // place and ends in the default case.
    while (*p == 'l' && longs < 2) {
      ++longs;
      ++p;
    }
    // The largest 64-bit value has 20 decimal digits, so 24 bytes are enough. The sign and the
    // padding go straight to the output and need no room here; a wide field therefore cannot
    // overrun the buffer.
    char buf[24];
    char* end = buf + sizeof(buf);
    char* begin = end;
    bool negative = false;
    switch (*p) {
      case 's': {
        const char* text = longs == 0 && !zero ? va_arg(args, const char*) : nullptr;
        if (text == nullptr) {  // printf's "(null)", a flag or a length: not handled here
          out->resize(start);
          return false;
        }
        const size_t length = std::strlen(text);
        if (length < width) out->append(width - length, ' ');
        out->append(text, length);
        ++p;
        continue;
      }
      case 'd': {
        const long long value = longs == 0   ? va_arg(args, int)
                                : longs == 1 ? va_arg(args, long)
                                             : va_arg(args, long long);
        negative = value < 0;
        // The magnitude is taken by unsigned subtraction because negating the lowest long long as
        // a signed value would overflow. For -5, 0 minus the wrapped value gives 5.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(value)
                     : static_cast<unsigned long long>(value);
        begin = FormatUnsigned<10>(end, magnitude, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long long value = longs == 0   ? va_arg(args, unsigned)
                                         : longs == 1 ? va_arg(args, unsigned long)
                                                      : va_arg(args, unsigned long long);
        begin = *p == 'u' ? FormatUnsigned<10>(end, value, false)
                            : FormatUnsigned<16>(end, value, *p == 'X');
        break;
      }
      // A precision, a '-' flag, "%%" and a lone percent at the end of the format all land here.
      // Returning at once also keeps the scan from stepping past the terminator in that last case.
      default:
        out->resize(start);
        return false;
    }
    ++p;
    // The sign counts towards the width, and its place depends on the padding: -42 has length 3,
    // so "%5d" puts two blanks before the sign and "%05d" puts two zeros after it, giving -0042.
    const size_t length = static_cast<size_t>(end - begin) + (negative ? 1 : 0);
    const size_t pad = length < width ? width - length : 0;
    if (!zero) out->append(pad, ' ');
    if (negative) out->push_back('-');
    if (zero) out->append(pad, '0');
    out->append(begin, static_cast<size_t>(end - begin));
  }
  return true;
}

}  // namespace

// Appends one formatted piece, trying FastFormat first and handing the complete format to
// vsnprintf when that declines. Since FastFormat restores the output before it declines, the
// second attempt starts from the same text.
void MdlDumpPrintf(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // FastFormat may have consumed some arguments before it gives up, which leaves args unusable for
  // a second pass. The copy still stands at the first argument.
  va_copy(again, args);
  const bool done = FastFormat(out, format, args);
  va_end(args);
  if (done) {
    va_end(again);
    return;
  }
  char line[512];
  int length = std::vsnprintf(line, sizeof(line), format, again);
  va_end(again);
  if (length < 0) return;
  // The returned length leaves out the terminator, so 511 characters still fit in the 512-byte
  // buffer, while 512 would be cut short and take the heap path below.
  if (static_cast<size_t>(length) < sizeof(line)) {
    out->append(line, static_cast<size_t>(length));
    return;
  }
  std::string big(static_cast<size_t>(length) + 1, '\0');
  // The first vsnprintf used up the copy, so the arguments are started afresh. The string has one
  // extra byte for the terminator, which is not appended to the output.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  out->append(big.data(), static_cast<size_t>(length));
}

// Writes a string on one line of printable ASCII. A null pointer gives the bare word null, which
// stays distinct from a string holding those letters because that one is quoted.
void MdlDumpQuoted(std::string* out, const char* text) {
  if (text == nullptr) {
    out->append("null");
    return;
  }
  out->push_back('"');
  // Reading the bytes as unsigned keeps values from 0x80 up positive, so that 0xE9 passes the >
  // 0x7E test and prints as \xE9 and not as a sign-extended number.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    // Escaping the backslash itself keeps the output unambiguous: a backslash found in the text is
    // doubled, so it can't be mistaken for the start of a \x escape.
    if (*p == '"' || *p == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(*p));
    } else if (*p < 0x20 || *p > 0x7E) {
      MdlDumpPrintf(out, "\\x%02X", *p);
    } else {
      out->push_back(static_cast<char>(*p));
    }
  }
  out->push_back('"');
}

static void DumpWide(std::string* out, const WCHAR* text) {
  if (text == nullptr) {
    out->append("null");
    return;
  }
  out->push_back('"');
  for (const WCHAR* p = text; *p != 0; ++p) {
    if (*p == u'"' || *p == u'\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(*p));
    } else if (*p < 0x20 || *p > 0x7E) {
      MdlDumpPrintf(out, "\\u%04X", static_cast<unsigned>(*p));
    } else {
      out->push_back(static_cast<char>(*p));
    }
  }
  out->push_back('"');
}

// Two blanks per level. The level must not be negative, because the cast to size_t would turn it
// into an enormous count.
static void Indent(std::string* out, int level) { out->append(static_cast<size_t>(level) * 2, ' '); }

// The symbol name of a UI item number, or "?".
static const char* FieldName(uint32_t uiItem) {
  const SymbolEntry* symbol = ItmFindSymbolByUiNumber(uiItem);
  return symbol != nullptr && symbol->name != nullptr ? symbol->name : "?";
}

// ---- Header ----

void MdlDumpHeader(const ModelParseState* state, std::string* out) {
  if (state == nullptr || state->header == nullptr) return;
  const ModelImageHeader* header = state->header;
  out->append("FileVersion ");
  DumpWide(out, header->fileVersion);
  out->append("\nUIResDLLName ");
  DumpWide(out, header->uiResDllName);
  out->append("\nExcDepDLLName ");
  DumpWide(out, header->excDepDllName);
  out->append("\n");
}

// ---- Features ----

static void DumpOptionName(std::string* out, const FeatureNode* node, uint64_t optionId) {
  // The number is printed in full before the lookup, so an option without a table entry can still
  // be told apart. The lookup itself takes just the low 32 bits of the id.
  MdlDumpPrintf(out, "%llu", static_cast<unsigned long long>(optionId));
  const OptionNameEntry* entry = ItmFindOption(node->itemId, static_cast<uint32_t>(optionId));
  if (entry != nullptr && entry->name != nullptr) MdlDumpPrintf(out, " (%s)", entry->name);
}

// Walks the option list of a feature and adds the details that belong to its kind. The kind must
// come from the same node's uiType, because it alone decides which record type each list element
// is cast to.
static void DumpListOptions(const FeatureNode* node, MdlOptionKind kind, std::string* out) {
  for (const OptionRecord* record = static_cast<const OptionRecord*>(node->options);
       record != nullptr; record = record->next) {
    Indent(out, 1);
    out->append("option ");
    DumpOptionName(out, node, record->optionId);
    out->append(" text=");
    MdlDumpQuoted(out, record->text);
    out->append("\n");
    if (kind == kMdlKindPage) {
      const auto* page = static_cast<const PageOptionRecord*>(record);
      Indent(out, 2);
      MdlDumpPrintf(out, "size %dx%d\n", page->paperWidth, page->paperLength);
      for (const PaperEntry* paper = page->papers; paper != nullptr; paper = paper->next) {
        Indent(out, 2);
        MdlDumpPrintf(out, "paper resolution=%u orientation=%u condition=%u:%u "
                      "area=%d,%d,%d,%d paper=%dx%d\n",
                      paper->resolution, paper->orientation, paper->conditionItem,
                      paper->conditionValue, paper->areaLeft, paper->areaTop, paper->areaWidth,
                      paper->areaLength, paper->paperWidth, paper->paperLength);
      }
    } else if (kind == kMdlKindSlot) {
      const auto* slot = static_cast<const SlotOptionRecord*>(record);
      Indent(out, 2);
      MdlDumpPrintf(out, "papers %d:", slot->paperCount);
      // The count is printed even when the id array is null; the loop then writes no ids, and the
      // line shows a number with nothing after the colon.
      for (int32_t i = 0; i < slot->paperCount && slot->paperIds != nullptr; ++i) {
        MdlDumpPrintf(out, " %u", slot->paperIds[i]);
      }
      out->append("\n");
    } else if (kind == kMdlKindFontTbl) {
      const auto* fonts = static_cast<const FontTblOptionRecord*>(record);
      // One line is written for each counted pair even if one of the arrays is null; the missing
      // side then prints as null.
      for (int32_t i = 0; i < fonts->fontCount; ++i) {
        Indent(out, 2);
        out->append("font ");
        MdlDumpQuoted(out, fonts->trueTypeFaces != nullptr ? fonts->trueTypeFaces[i] : nullptr);
        out->append(" -> ");
        MdlDumpQuoted(out, fonts->deviceFonts != nullptr ? fonts->deviceFonts[i] : nullptr);
        out->append("\n");
      }
    }
  }
}

// For these kinds options points to a single record and not to a list, and it is dereferenced
// unchecked, so the caller has to skip null first. A kind that is neither Boolean nor Numeric is
// read as a string record.
static void DumpValueRecord(const FeatureNode* node, MdlOptionKind kind, std::string* out) {
  Indent(out, 1);
  if (kind == kMdlKindBoolean) {
    const auto* value = static_cast<const BooleanValueRecord*>(node->options);
    MdlDumpPrintf(out, "boolean value=%lld true=", static_cast<long long>(value->value));
    MdlDumpQuoted(out, value->trueText);
    out->append(" false=");
    MdlDumpQuoted(out, value->falseText);
  } else if (kind == kMdlKindNumeric) {
    const auto* value = static_cast<const NumericValueRecord*>(node->options);
    MdlDumpPrintf(out, "numeric unit=%u digits=%u default=%d min=%d max=%d divisor=%u "
                  "pageStep=%u extra=%u,%u",
                  value->unitStringId, value->digits, value->defaultValue, value->minimum,
                  value->maximum, value->divisor, value->pageStep, value->extra1, value->extra2);
  } else {
    const auto* value = static_cast<const StringValueRecord*>(node->options);
    MdlDumpPrintf(out, "string default=%u maxLength=%u class=%u show=0x%X", value->defaultId,
                  value->maxLength, value->charClass, value->showFlags);
  }
  out->append("\n");
}

// The node that owns a shared record, for the "shared with" line.
static const FeatureNode* OwnerOf(const ModelParseState* state, const void* record,
                                  uint16_t ownsBit, bool command) {
  // Sharing is recognised by pointer identity: the owner is the first feature that holds the same
  // record and has the given bit set in owns. The search is linear and runs again for each record
  // looked up. Null means that no feature claims the record.
  for (const FeatureNode* node = state->header->features; node != nullptr; node = node->next) {
    const void* held = command ? static_cast<const void*>(node->command) : node->options;
    if ((node->owns & ownsBit) && held == record) return node;
  }
  return nullptr;
}

void MdlDumpFeatures(const ModelParseState* state, std::string* out) {
  if (state == nullptr || state->header == nullptr) return;
  const ModelImageHeader* header = state->header;
  for (const FeatureNode* node = header->features; node != nullptr; node = node->next) {
    int32_t slot = MdlFeatureSlotIndex(node->itemId);
    // A feature is marked as slot when the header's slot table points to this very node. Another
    // feature with the same itemId goes unmarked. The sign test must come first, as a negative
    // index means there is no slot to look at.
    bool inSlot = slot >= 0 && header->slots[slot] == node;
    MdlDumpPrintf(out, "Feature %s ui=%u base=%u item=%u type=0x%04X(%s) default=%u%s\n",
                  FieldName(node->uiItem), node->uiItem, node->baseId, node->itemId,
                  node->uiType, MdlUiTypeName(node->uiType), node->defaultOption,
                  inSlot ? " slot" : "");
    if (node->command != nullptr) {
      Indent(out, 1);
      const FeatureNode* owner = OwnerOf(state, node->command, kMdlOwnsCommand, true);
      // A shared record is written out at its owner and just referred to elsewhere, by symbol and
      // base number. With no owner found, the contents are printed here so that they don't vanish
      // from the dump.
      if (owner != nullptr && owner != node) {
        MdlDumpPrintf(out, "command shared with %s base=%u\n", FieldName(owner->uiItem),
                      owner->baseId);
      } else {
        out->append("command first=");
        MdlDumpQuoted(out, node->command->firstCommand);
        out->append(" second=");
        MdlDumpQuoted(out, node->command->secondCommand);
        out->append("\n");
      }
    }
    if (node->options == nullptr) continue;
    const FeatureNode* owner = OwnerOf(state, node->options, kMdlOwnsOptions, false);
    if (owner != nullptr && owner != node) {
      Indent(out, 1);
      MdlDumpPrintf(out, "options shared with %s base=%u\n", FieldName(owner->uiItem),
                    owner->baseId);
      continue;
    }
    MdlOptionKind kind = MdlOptionKindOf(node->uiType);
    // This depends on the order of the enumeration: kinds up to kMdlKindFontTbl keep a list of
    // OptionRecord, later ones a single value record. A new kind placed on the wrong side would
    // have its record cast to the wrong type.
    if (kind <= kMdlKindFontTbl) {
      DumpListOptions(node, kind, out);
    } else {
      DumpValueRecord(node, kind, out);
    }
  }
}

// ---- Command strings, trees and fonts ----

static void DumpBranch(const CommandBranch* branch, int level, std::string* out);

// Siblings are handled by the loop and nesting by recursion through DumpBranch, so the stack grows
// with the depth of the tree and not with the length of a list. ParseCommandBlock limits that
// depth to kMdlMaxCommandDepth for the trees it builds.
static void DumpNodes(const CommandGroupNode* node, int level, std::string* out) {
  for (; node != nullptr; node = node->next) {
    Indent(out, level);
    switch (node->kind) {
      case kMdlCmdGroupType:
        MdlDumpPrintf(out, "GroupType %s ui=%u base=%u\n", FieldName(node->uiItem),
                      node->uiItem, node->baseId);
        break;
      case kMdlCmdStringType:
        MdlDumpPrintf(out, "StringType %lld\n", static_cast<long long>(node->stringNumber));
        break;
      case kMdlCmdNested:
        out->append("Command\n");
        DumpBranch(node->branch, level + 1, out);
        break;
      case kMdlCmdFontType:
        out->append("FontType\n");
        break;
      default:
        MdlDumpPrintf(out, "kind %llu\n", static_cast<unsigned long long>(node->kind));
        break;
    }
  }
}

static void DumpBranch(const CommandBranch* branch, int level, std::string* out) {
  Indent(out, level);
  // The outermost branch of a parsed group prints judge 0, as ParseCommandEntry sets the judge for
  // nested branches alone. That outermost branch starts at level 1, so its nodes are at level 2
  // and the judge line of a nested one at level 3, six blanks in.
  MdlDumpPrintf(out, "judge %llu\n", static_cast<unsigned long long>(branch->judge));
  if (branch->trueList != nullptr) {
    Indent(out, level);
    out->append("then\n");
    DumpNodes(branch->trueList, level + 1, out);
  }
  // An ElseIf has no form of its own in the tree: the parser stores it as a nested node in
  // falseList, so it shows up here as else, then Command, then its own judge line.
  if (branch->falseList != nullptr) {
    Indent(out, level);
    out->append("else\n");
    DumpNodes(branch->falseList, level + 1, out);
  }
}

static void DumpFontList(const char* title, IdListEntry* const* list, int32_t count,
                         std::string* out) {
  // A null list is reported as 0 whatever the count says. Null entries inside a list are skipped
  // below, so fewer font lines than the printed count can follow.
  MdlDumpPrintf(out, "%s %d\n", title, list != nullptr ? count : 0);
  for (int32_t i = 0; list != nullptr && i < count; ++i) {
    if (list[i] == nullptr) continue;
    MdlDumpPrintf(out, "  font %u ", list[i]->fontId);
    MdlDumpQuoted(out, list[i]->name);
    out->append("\n");
  }
}

void MdlDumpCommands(const ModelParseState* state, std::string* out) {
  if (state == nullptr || state->header == nullptr) return;
  for (const CommandStringEntry* entry = state->commandStrings; entry != nullptr;
       entry = entry->next) {
    // The length of a string read by MdlOnCommandString includes the terminator, so the text AB is
    // listed with length=3.
    MdlDumpPrintf(out, "CommandString %d length=%u ", entry->number, entry->length);
    MdlDumpQuoted(out, entry->text);
    out->append("\n");
  }
  for (int32_t group = kMdlGroupJobStart; group <= kMdlGroupDocReset; ++group) {
    // The cast is needed because the accessor takes a mutable header; the field is just read here.
    // Its result is dereferenced without a test, so each number from kMdlGroupJobStart to
    // kMdlGroupDocReset must have a field, and the loop needs these constants to be consecutive.
    const CommandBranch* branch =
        *MdlCommandGroupField(const_cast<ModelImageHeader*>(state->header), group);
    if (branch == nullptr) continue;
    MdlDumpPrintf(out, "CommandGroup %s\n", MdlCommandGroupName(group));
    DumpBranch(branch, 1, out);
  }
  DumpFontList("DeviceFonts", state->header->deviceFonts, state->header->deviceFontCount, out);
  DumpFontList("FontCartridge", state->header->fontCartridges, state->header->fontCartridgeCount,
               out);
}

void MdlDumpModel(const ModelParseState* state, std::string* out) {
  // The output pointer is tested here because the header, feature and command dumps called below
  // check the state and its header but not the output.
  if (state == nullptr || out == nullptr) return;
  MdlDumpHeader(state, out);
  MdlDumpFeatures(state, out);
  MdlDumpCommands(state, out);
  MdlDumpJudges(state, out);
  MdlDumpRuleBlocks(state, out);
}

// ---- Dropped statements ----

uint64_t MdlDumpDiagnostics(const ModelParseState* state, const char* file, std::string* out) {
  if (state == nullptr || out == nullptr) return 0;
  if (file == nullptr) file = "";
  const MdlDiagnostics& list = state->diagnostics;
  // The count is capped before it is used as an index, so the loop can't run past
  // kMdlMaxDiagnostics entries.
  uint32_t count = list.count < kMdlMaxDiagnostics ? list.count : kMdlMaxDiagnostics;
  for (uint32_t i = 0; i < count; ++i) {
    MdlDumpPrintf(out, "%s:%u: %s\n", file, list.entries[i].line,
                  MdlDropReasonText(list.entries[i].reason));
  }
  if (list.missed != 0) MdlDumpPrintf(out, "%s: %u more dropped statements\n", file, list.missed);
  // The result covers the dropped statements that were not kept as well as the listed ones: 3
  // entries and 5 missed print three lines and a summary, and return 8. The sum is widened to 64
  // bits first so that it cannot wrap at 32.
  return uint64_t{count} + list.missed;
}
