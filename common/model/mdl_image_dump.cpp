// Stable text of a relocated model image, for the developer tool, the tests and the fuzzer:
// every record reached from the header, with its offset in the image and its fields; links
// are shown as offsets (@N), so the same layout always gives the same text. Only reads the
// image, through byte copies; never follows anything but the links relocation converted.
#include <cinttypes>
#include <set>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_judge.h"

namespace {

// State shared by all the dump functions. base is the address of the image header, so offsets
// count from there. Judge offsets gather in judges while the other records are printed; the set
// keeps a Judge shared by several records to one entry and orders them by offset.
struct Dumper {
  const uint8_t* base;
  std::string* out;
  std::set<uint64_t> judges;  // offsets of every Judge referred to, dumped at the end
};

// Takes an offset, never a link: a link field has to pass through Off first. The copy is needed
// because a record may start at an address misaligned for its type.
template <typename T>
T At(const Dumper& d, uint64_t offset) {
  return MdlImgRead<T>(d.base + offset);
}

// The offset of a relocated link (0 for none).
uint64_t Off(const Dumper& d, uint64_t address) {
  // Zero stays out of the subtraction, or a missing link would wrap to a huge offset and the list
  // loops, which stop at 0, would run on. With base 0x10000, a link of 0x13E48 gives 0x3E48 =
  // 15944, the first byte after the header.
  return address == 0 ? 0 : address - static_cast<uint64_t>(reinterpret_cast<uintptr_t>(d.base));
}

void Indent(Dumper& d, int32_t depth) { d.out->append(2 * static_cast<size_t>(depth), ' '); }

// Takes a relocated link. A zero link is handed on as a null pointer, since base + 0 would print
// the header's bytes as a string.
void Text(Dumper& d, uint64_t address) {
  MdlDumpQuoted(d.out, address == 0 ? nullptr : reinterpret_cast<const char*>(d.base + Off(d, address)));
}

// A missing string prints as a bare null, an empty one as a pair of quotes, so the two differ in
// the text. No length is stored: the loop relies on the terminating zero unit.
void WideText(Dumper& d, uint64_t address) {
  if (address == 0) {
    d.out->append("null");
    return;
  }
  d.out->push_back('"');
  for (uint64_t at = Off(d, address);; at += 2) {
    uint16_t c = At<uint16_t>(d, at);
    if (c == 0) break;
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      d.out->push_back(static_cast<char>(c));
    } else {
      MdlDumpPrintf(d.out, "\\u%04x", c);
    }
  }
  d.out->push_back('"');
}

// Prints only the reference and leaves the code for Judges to print. Offset 0 must not enter the
// set, because Judges would then decode the image header as instructions.
void JudgeRef(Dumper& d, const char* name, uint64_t address) {
  uint64_t offset = Off(d, address);
  MdlDumpPrintf(d.out, " %s=@%" PRIu64, name, offset);
  if (offset != 0) d.judges.insert(offset);
}

// ---- Options ----

void Options(Dumper& d, const ImgFeature& node, uint64_t first) {
  // The family decides what first points at: one value record for Boolean, Numeric and String,
  // which return early, or the head of a linked option list for the rest.
  MdlImgOptionFamily family = MdlImgFamilyOf(node.uiType);
  if (family == kMdlImgBoolean) {
    ImgBoolean r = At<ImgBoolean>(d, first);
    MdlDumpPrintf(d.out, "  boolean @%" PRIu64 " value=%" PRId64 " true=", first, r.value);
    Text(d, r.trueText);
    d.out->append(" false=");
    Text(d, r.falseText);
    d.out->push_back('\n');
    return;
  }
  if (family == kMdlImgNumeric) {
    NumericValueRecord r = At<NumericValueRecord>(d, first);
    MdlDumpPrintf(d.out,
                  "  numeric @%" PRIu64 " unit=%u digits=%u divisor=%u step=%u extra=%u,%u "
                  "default=%d min=%d max=%d\n",
                  first, r.unitStringId, r.digits, r.divisor, r.pageStep, r.extra1, r.extra2,
                  r.defaultValue, r.minimum, r.maximum);
    return;
  }
  if (family == kMdlImgString) {
    StringValueRecord r = At<StringValueRecord>(d, first);
    MdlDumpPrintf(d.out, "  string @%" PRIu64 " default=%u max=%u class=%u show=0x%x\n", first,
                  r.defaultId, r.maxLength, r.charClass, r.showFlags);
    return;
  }
  // List options share the ImgOption prefix, so id, text and next are read through it whatever the
  // family. The larger kinds are then read again at full size from the same offset, and each
  // branch ends the line begun here.
  for (uint64_t option = first; option != 0;) {
    ImgOption r = At<ImgOption>(d, option);
    MdlDumpPrintf(d.out, "  option @%" PRIu64 " id=%u text=", option,
                  static_cast<uint16_t>(r.optionId));
    Text(d, r.text);
    if (family == kMdlImgPage) {
      ImgPageOption p = At<ImgPageOption>(d, option);
      MdlDumpPrintf(d.out, " size=%d,%d\n", p.paperWidth, p.paperLength);
      for (uint64_t paper = Off(d, p.papers); paper != 0;) {
        ImgPaper e = At<ImgPaper>(d, paper);
        MdlDumpPrintf(d.out,
                      "    paper @%" PRIu64 " res=%u orient=%u cond=%u/%u area=%d,%d,%d,%d "
                      "paper=%d,%d\n",
                      paper, e.resolution, e.orientation, e.conditionItem, e.conditionValue,
                      e.areaLeft, e.areaTop, e.areaWidth, e.areaLength, e.paperWidth,
                      e.paperLength);
        paper = Off(d, e.next);
      }
    } else if (family == kMdlImgSlot) {
      ImgSlotOption s = At<ImgSlotOption>(d, option);
      MdlDumpPrintf(d.out, " papers@%" PRIu64 "=[", Off(d, s.paperIds));
      // The ids are packed 2 bytes apart, so id 3 lies 6 bytes into the array. A count of 0 prints
      // [] and never reads the array.
      for (int32_t i = 0; i < s.paperCount; ++i) {
        MdlDumpPrintf(d.out, "%s%u", i ? " " : "",
                      At<uint16_t>(d, Off(d, s.paperIds) + 2 * static_cast<uint64_t>(i)));
      }
      d.out->append("]\n");
    } else if (family == kMdlImgFontTbl) {
      ImgFontTblOption f = At<ImgFontTblOption>(d, option);
      MdlDumpPrintf(d.out, " fonts=%d faces@%" PRIu64 " devices@%" PRIu64 "\n", f.fontCount,
                    Off(d, f.trueTypeFaces), Off(d, f.deviceFonts));
      // The two arrays run in parallel: entry i of one pairs with entry i of the other. Each entry
      // is itself an 8-byte link, so it is read first and then resolved by Text.
      for (int32_t i = 0; i < f.fontCount; ++i) {
        d.out->append("    pair ");
        Text(d, At<uint64_t>(d, Off(d, f.trueTypeFaces) + 8 * static_cast<uint64_t>(i)));
        d.out->push_back(' ');
        Text(d, At<uint64_t>(d, Off(d, f.deviceFonts) + 8 * static_cast<uint64_t>(i)));
        d.out->push_back('\n');
      }
    } else {
      d.out->push_back('\n');
    }
    option = Off(d, r.next);
  }
}

// Prints the feature list in link order, then the occupied slots. A slot line gives only the
// node's offset, which can be matched with the feature line above it.
void Features(Dumper& d, const ModelImageHeader& header) {
  for (uint64_t node = Off(d, reinterpret_cast<uintptr_t>(header.features)); node != 0;) {
    ImgFeature r = At<ImgFeature>(d, node);
    MdlDumpPrintf(d.out,
                  "feature @%" PRIu64 " ui=%u base=%u item=%u type=0x%x(%s) default=%u "
                  "exclusive=@%" PRIu64 " options=@%" PRIu64 "\n",
                  node, r.uiItem, r.baseId, r.itemId, r.uiType,
                  MdlUiTypeName(r.uiType), r.defaultOption,
                  Off(d, r.exclusive), Off(d, r.options));
    if (r.command != 0) {
      ImgOptionCommand c = At<ImgOptionCommand>(d, Off(d, r.command));
      MdlDumpPrintf(d.out, "  command @%" PRIu64 " ", Off(d, r.command));
      Text(d, c.firstCommand);
      d.out->push_back(' ');
      Text(d, c.secondCommand);
      d.out->push_back('\n');
    }
    // Shared lists are dumped with the node that owns them.
    if (r.baseId == 0 && r.options != 0) Options(d, r, Off(d, r.options));
    node = Off(d, r.next);
  }
  for (int32_t i = 0; i < kMdlSlotCount; ++i) {
    uint64_t node = Off(d, reinterpret_cast<uintptr_t>(header.slots[i]));
    if (node == 0) continue;
    // Turns a slot index back into its item id over three ranges: 0 to 695 give 1 to 696, 696 to
    // 1129 give 10001 to 10434, and 1130 onwards gives 697 upwards. It must stay the inverse of
    // the mapping that fills the slots.
    uint32_t item = i < 696 ? i + 1 : i < 1130 ? 10001 + (i - 696) : 697 + (i - 1130);
    MdlDumpPrintf(d.out, "slot %u @%" PRIu64 "\n", item, node);
  }
}

// ---- Rule blocks ----

void Actions(Dumper& d, uint64_t entry, int32_t depth) {
  // Rule-block links were tagged in the unrelocated image but hold plain addresses now, so Off
  // resolves them just like the feature links.
  for (; entry != 0;) {
    ImgAction r = At<ImgAction>(d, entry);
    Indent(d, depth);
    MdlDumpPrintf(d.out, "action @%" PRIu64 " target=%u command=%u value=%d\n", entry,
                  r.targetId, r.isCommand, r.value);
    entry = Off(d, r.next);
  }
}

// The label tells apart the lists that share this record type: an alert action's transacts and an
// Exclusive's change and second lists. A judge of @0 means the actions apply unconditionally.
void Transacts(Dumper& d, const char* label, uint64_t entry, int32_t depth) {
  for (; entry != 0;) {
    ImgTransact r = At<ImgTransact>(d, entry);
    Indent(d, depth);
    MdlDumpPrintf(d.out, "%s @%" PRIu64, label, entry);
    JudgeRef(d, "judge", r.judge);
    d.out->push_back('\n');
    Actions(d, Off(d, r.actions), depth + 1);
    entry = Off(d, r.next);
  }
}

// Each level of nesting indents one step further. Called with depth 1, alerts start at 2 spaces,
// their actions at 4, the transacts at 6 and the transacts' own actions at 8.
void Alerts(Dumper& d, uint64_t entry, int32_t depth) {
  for (; entry != 0;) {
    ImgAlert r = At<ImgAlert>(d, entry);
    Indent(d, depth);
    MdlDumpPrintf(d.out, "alert @%" PRIu64, entry);
    JudgeRef(d, "judge", r.judge);
    MdlDumpPrintf(d.out, " message=%u icon=%u buttons=%u timing=%u\n", r.messageId, r.icon,
                  r.buttons, r.timing);
    for (uint64_t action = Off(d, r.alertActions); action != 0;) {
      ImgAlertAction a = At<ImgAlertAction>(d, action);
      Indent(d, depth + 1);
      MdlDumpPrintf(d.out, "alert-action @%" PRIu64 " answer=%u page=%u control=%u\n", action,
                    a.answer, a.pageId, a.controlId);
      Transacts(d, "transact", Off(d, a.transacts), depth + 2);
      action = Off(d, a.next);
    }
    entry = Off(d, r.next);
  }
}

// Follows the header's chain rather than the features' links, so each record prints once however
// many features refer to it; their exclusive=@N matches the offset shown here.
void Exclusives(Dumper& d, const ModelImageHeader& header) {
  for (uint64_t record = Off(d, reinterpret_cast<uintptr_t>(header.exclusives)); record != 0;) {
    ImgExclusive r = At<ImgExclusive>(d, record);
    MdlDumpPrintf(d.out, "exclusive @%" PRIu64 " ui=%u", record, r.uiItem);
    JudgeRef(d, "hide", r.hideJudge);
    JudgeRef(d, "grey", r.greyJudge);
    JudgeRef(d, "lock", r.lockJudge);
    d.out->push_back('\n');
    for (uint64_t item = Off(d, r.itemRules); item != 0;) {
      ImgItemRule e = At<ImgItemRule>(d, item);
      MdlDumpPrintf(d.out, "  item @%" PRIu64 " option=%u", item, e.optionId);
      JudgeRef(d, "hide", e.hideJudge);
      JudgeRef(d, "grey", e.greyJudge);
      JudgeRef(d, "lock", e.lockJudge);
      d.out->push_back('\n');
      item = Off(d, e.next);
    }
    Alerts(d, Off(d, r.alertList), 1);
    Transacts(d, "change", Off(d, r.changeTransacts), 1);
    Transacts(d, "second", Off(d, r.secondTransacts), 1);
    record = Off(d, r.next);
  }
}

// ---- Command groups ----

void Branch(Dumper& d, uint64_t branch, int32_t depth);

// An empty list prints nothing, not even its label.
void Nodes(Dumper& d, const char* label, uint64_t node, int32_t depth) {
  if (node == 0) return;
  Indent(d, depth);
  MdlDumpPrintf(d.out, "%s:\n", label);
  for (; node != 0;) {
    // Only the 16-byte head is common to all kinds, so it is read first and the full record only
    // once the kind is known; a larger read on a font node would run into the bytes after it.
    ImgCommandHead head = At<ImgCommandHead>(d, node);
    Indent(d, depth + 1);
    MdlDumpPrintf(d.out, "node @%" PRIu64 " ", node);
    switch (head.kind) {
      case kMdlCmdGroupType: {
        ImgGroupTypeNode r = At<ImgGroupTypeNode>(d, node);
        MdlDumpPrintf(d.out, "group ui=%u base=%u\n", r.uiItem, r.baseId);
        break;
      }
      case kMdlCmdStringType: {
        ImgStringNode r = At<ImgStringNode>(d, node);
        MdlDumpPrintf(d.out, "string length=%" PRIu64 " text@%" PRIu64 "=", r.length,
                      Off(d, r.text));
        Text(d, r.text);
        d.out->push_back('\n');
        break;
      }
      case kMdlCmdNested:
        d.out->append("nested\n");
        // Branch and Nodes call each other, so the recursion is as deep as the nesting in the
        // image and ends only because branches form no cycle. The extra depth puts the branch one
        // step below its node line.
        Branch(d, Off(d, At<ImgNestedNode>(d, node).branch), depth + 2);
        break;
      default:
        d.out->append("font\n");
        break;
    }
    node = Off(d, head.next);
  }
}

void Branch(Dumper& d, uint64_t branch, int32_t depth) {
  if (branch == 0) return;
  ImgBranch r = At<ImgBranch>(d, branch);
  Indent(d, depth);
  MdlDumpPrintf(d.out, "branch @%" PRIu64, branch);
  JudgeRef(d, "judge", r.judge);
  d.out->push_back('\n');
  Nodes(d, "true", Off(d, r.trueList), depth + 1);
  Nodes(d, "false", Off(d, r.falseList), depth + 1);
}

void FontList(Dumper& d, const char* name, IdListEntry* const* list, int32_t count) {
  uint64_t array = Off(d, reinterpret_cast<uintptr_t>(list));
  MdlDumpPrintf(d.out, "%s count=%d array=@%" PRIu64 "\n", name, count, array);
  // The array test keeps a missing array with a nonzero count from being read at offset 0, inside
  // the header.
  for (int32_t i = 0; i < count && array != 0; ++i) {
    uint64_t entry = Off(d, At<uint64_t>(d, array + 8 * static_cast<uint64_t>(i)));
    if (entry == 0) continue;
    ImgIdListEntry r = At<ImgIdListEntry>(d, entry);
    MdlDumpPrintf(d.out, "  font @%" PRIu64 " id=%u name=", entry, r.fontId);
    Text(d, r.name);
    d.out->push_back('\n');
  }
}

// Has to run after every JudgeRef call, as it prints only what the set holds by then.
void Judges(Dumper& d) {
  for (uint64_t judge : d.judges) {
    MdlDumpPrintf(d.out, "judge @%" PRIu64 ":", judge);
    for (uint64_t at = judge;; at += kJudgeInstrSize) {
      JudgeCode code = At<JudgeCode>(d, at);
      const JudgeOpcode* op = MdlFindJudgeOpcode(code.kind, code.value);
      // An operator is fully named by its opcode, so its value is left out; other opcodes print
      // their value as an operand. An unknown pair prints raw, as in ?9:5 for kind 9 and value 5.
      if (op != nullptr && op->operand == kJudgeOperandOperator) {
        MdlDumpPrintf(d.out, " %s", op->name);
      } else if (op != nullptr) {
        MdlDumpPrintf(d.out, " %s %u", op->name, code.value);
      } else {
        MdlDumpPrintf(d.out, " ?%u:%u", code.kind, code.value);
      }
      // Tested after printing, so the end instruction appears in the text too. It is the loop's
      // only way out.
      if (code.kind == kJudgeOperator && code.value == kJudgeOpEnd) break;
    }
    d.out->push_back('\n');
  }
}

}  // namespace

// Appends to out without clearing it, and does nothing when either pointer is null. The image must
// already be relocated, since Off subtracts the base address from every nonzero link.
void MdlDumpImage(const ModelImage* image, std::string* out) {
  if (image == nullptr || out == nullptr) return;
  Dumper d{reinterpret_cast<const uint8_t*>(image), out, {}};
  const ModelImageHeader& header = image->header;
  char version[16] = {};
  // Stops at 15 characters so that the last byte of version stays zero and terminates it.
  for (int32_t i = 0; i < 15 && header.fileVersion[i] != 0; ++i) {
    version[i] = header.fileVersion[i] < 0x80 ? static_cast<char>(header.fileVersion[i]) : '?';
  }
  MdlDumpPrintf(out, "image size=%u version=", header.totalSize);
  MdlDumpQuoted(out, version);
  out->append(" resources=");
  WideText(d, reinterpret_cast<uintptr_t>(header.uiResDllName));
  out->append(" dependent=");
  WideText(d, reinterpret_cast<uintptr_t>(header.excDepDllName));
  out->push_back('\n');
  Features(d, header);
  Exclusives(d, header);
  // The order must match g_MdlImgGroupOrder, which supplies the name for the same index.
  const CommandBranch* const groups[kMdlImgGroupCount] = {
      header.jobStart, header.jobEnd, header.docReset, header.pageStart, header.pageEnd};
  for (int32_t g = 0; g < kMdlImgGroupCount; ++g) {
    if (groups[g] == nullptr) continue;
    MdlDumpPrintf(out, "group %s\n", MdlCommandGroupName(g_MdlImgGroupOrder[g]));
    Branch(d, Off(d, reinterpret_cast<uintptr_t>(groups[g])), 1);
  }
  FontList(d, "DeviceFonts", header.deviceFonts, header.deviceFontCount);
  FontList(d, "FontCartridge", header.fontCartridges, header.fontCartridgeCount);
  Judges(d);
}
