// Field accessors: each cached getter reads its own item and keeps its row in its own WorkBlock
// slot; the state bytes are written without change marks, on contexts and on device modes;
// the fixed device-mode words sit where the item table puts their items; the resolution
// accessors go through the store. Device modes that declare less than the driver's layout are
// neither read nor written past what they declare (the sanitizer build checks the buffers).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"

namespace {

// A complete context over a settings buffer it owns, blank except for the private header. ctx
// holds raw pointers into the members below, so settings must not be resized after construction.
// The unique_ptr member also rules out copying, which would otherwise free the item table twice.
struct FieldsContext {
  explicit FieldsContext(bool with_work = true) : settings(kDmSettingsSize, 0) {
    DmWritePrivateHeader(settings.data(), nullptr);
    // The table comes from ItmCopyItemTable and goes back in the destructor, so change marks set
    // on its rows in one case do not carry over into the next.
    ctx.itemTable = ItmCopyItemTable();
    ctx.settings = settings.data();
    if (with_work) {
      // make_unique value-initialises the block; the slot checks below count on accessorRows
      // starting out null.
      work = std::make_unique<WorkBlock>();
      ctx.work = work.get();
    }
  }
  ~FieldsContext() { ItmFreeItemTable(ctx.itemTable); }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(settings.data()); }
  SettingItem* row(uint32_t id) { return ItmFindById(&ctx, id); }

  DriverContext ctx{};
  std::vector<uint8_t> settings;
  std::unique_ptr<WorkBlock> work;
};

// A device mode of the driver's layout, exactly 1236 bytes.
std::vector<uint8_t> DriverDevmode() {
  // The buffer ends exactly where the device mode does, so a writer that runs past byte 1235
  // leaves the allocation instead of landing in area 2 as it would in a full settings buffer.
  std::vector<uint8_t> b(kDmDevmodeSize, 0);
  DmWritePrivateHeader(b.data(), nullptr);
  return b;
}

DEVMODEW* AsDevmode(std::vector<uint8_t>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }

// True for the types from kItmTypeBit0 to kItmTypeBit31, both ends included. Such an item holds
// one bit, so a test value above 1 would not come back from it.
bool IsBitItem(const SettingItem* row) {
  uint32_t type = ItmDescType(row->descriptor);
  return type >= kItmTypeBit0 && type <= kItmTypeBit31;
}

// ---- Family A ----

using Getter = uint64_t (*)(const DriverContext*);

// One row for each getter in DM_FIELD_GETTERS. The names are kept as text so that they can be
// compared with the item table and shown in failure messages.
struct GetterCase {
  const char* name;
  const char* field;
  Getter get;
  uint32_t item;
  int slot;  // -1: looks the item up on every call
};

// The arguments are pasted into every column: VdmTray1Paper with vdmTray1Paper gives
// "DmGetVdmTray1Paper", "vdmTray1Paper", DmGetVdmTray1Paper, kItmId_vdmTray1Paper and
// kDmSlotVdmTray1Paper. The trailing comma lets the list put entries side by side without
// separators.
#define G_CACHED(name, field) {"DmGet" #name, #field, DmGet##name, kItmId_##field, kDmSlot##name},
#define G_LOOKUP(name, field) {"DmGet" #name, #field, DmGet##name, kItmId_##field, -1},
// The list is expanded with both macros, so a getter added to DM_FIELD_GETTERS is picked up by all
// the loops over kGetters; only the expected count of 68 has to be raised by hand.
const GetterCase kGetters[] = {DM_FIELD_GETTERS(G_CACHED, G_LOOKUP)};
#undef G_CACHED
#undef G_LOOKUP

// The list is the only place that pairs a getter with its item: the item table's own field
// name and the getter's name must both agree with it (DmGet + the field, its first letter
// raised; the public fields drop their "dm").
TEST(DmFields, EachGetterIsNamedAfterTheFieldOfItsItem) {
  EXPECT_EQ(std::size(kGetters), 68u);
  FieldsContext t;
  for (const GetterCase& g : kGetters) {
    const WCHAR* wide = ItmGetName(&t.ctx, g.item);
    ASSERT_NE(wide, nullptr) << g.name;
    std::string field;
    // Narrowing each WCHAR by a plain cast is enough here, because the field names it is compared
    // with are C++ identifiers from the macro list.
    for (; *wide; ++wide) field += static_cast<char>(*wide);
    EXPECT_EQ(field, g.field) << g.name;
    std::string expected = "DmGet";
    // rfind with position 0 can only match at the start, so it acts as a prefix test.
    // "dmOrientation" loses its "dm" and becomes DmGetOrientation, while "vdmTray1Paper" has "dm"
    // at position 1, does not match, and becomes DmGetVdmTray1Paper.
    if (field.rfind("dm", 0) == 0) {
      expected += field.substr(2);
    } else {
      // toupper is undefined for negative values other than EOF, hence the step through unsigned
      // char.
      expected += static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
      expected += field.substr(1);
    }
    EXPECT_EQ(expected, g.name);
  }
}

// Two getters sharing a slot would hand each other the wrong row, and an unused slot would mean
// the enumeration and the list have drifted apart. Counting the uses finds both.
TEST(DmFields, EveryCachedSlotIsUsedOnce) {
  std::vector<int> uses(kDmSlotCount, 0);
  for (const GetterCase& g : kGetters) {
    if (g.slot < 0) continue;
    // Has to stop the test rather than just record a failure, since the slot indexes uses on the
    // next line.
    ASSERT_LT(g.slot, kDmSlotCount) << g.name;
    ++uses[g.slot];
    EXPECT_EQ(DmGetAccessorSlotItem(g.slot), g.item) << g.name;
  }
  for (int s = 0; s < kDmSlotCount; ++s) EXPECT_EQ(uses[s], 1) << "slot " << s;
  // The slots live in WorkBlock::accessorRows, so the two counts have to move together; a larger
  // kDmSlotCount would index past that array.
  EXPECT_EQ(kDmSlotCount, kWorkAccessorSlots);
  // Numbers just outside the range on both sides give item 0 instead of reading beyond the slot
  // table.
  EXPECT_EQ(DmGetAccessorSlotItem(-1), 0u);
  EXPECT_EQ(DmGetAccessorSlotItem(kDmSlotCount), 0u);
}

// Only the getter of the item written sees it: items sharing a word (the bit items of one
// flag word) or standing side by side cannot be mixed up.
TEST(DmFields, EachGetterReadsItsOwnItem) {
  for (const GetterCase& written : kGetters) {
    // A new context for each written item keeps every other field at zero, which is what the inner
    // loop expects of the other 67 getters.
    FieldsContext t;
    SettingItem* row = t.row(written.item);
    ASSERT_NE(row, nullptr) << written.name;
    // 5 sets two separate bits and fits the narrow fields; a bit item can only hold 0 or 1.
    uint64_t value = IsBitItem(row) ? 1 : 5;
    ItmSetValue(&t.ctx, written.item, value);
    // Confirms that the store took the value first, so a mismatch in the loop below points at a
    // getter and not at the write.
    ASSERT_EQ(ItmGetValue(&t.ctx, written.item, nullptr), value) << written.name;
    for (const GetterCase& g : kGetters) {
      // Both references run over the same array, so equal addresses mean the same entry. Each
      // written item is therefore read through all the getters, and exactly one of them may see
      // the value.
      EXPECT_EQ(g.get(&t.ctx), &g == &written ? value : 0u)
          << g.name << " after writing " << written.name;
    }
  }
}

TEST(DmFields, FirstCallKeepsTheRowAndLaterCallsReadThroughIt) {
  for (const GetterCase& g : kGetters) {
    FieldsContext t;
    g.get(&t.ctx);
    for (int s = 0; s < kDmSlotCount; ++s) {
      // A getter with slot -1 never equals s, so for those getters all the slots must still be
      // null after the call.
      const SettingItem* expected = s == g.slot ? t.row(g.item) : nullptr;
      EXPECT_EQ(t.work->accessorRows[s], expected) << g.name << " slot " << s;
    }
    if (g.slot < 0) continue;
    // Point the kept row at another item: the getter now reads that item, so it did not look
    // its own up again.
    uint32_t other = g.item == kItmId_vdmTray1Paper ? kItmId_vdmTray2Paper : kItmId_vdmTray1Paper;
    ItmSetValue(&t.ctx, other, 0x1234);
    t.work->accessorRows[g.slot] = t.row(other);
    EXPECT_EQ(g.get(&t.ctx), 0x1234u) << g.name;
  }
}

TEST(DmFields, ANewContextStartsWithoutKeptRows) {
  {
    // The inner block destroys the first context, table included, before the second is built. A
    // row remembered outside the WorkBlock, in a static for instance, would then point into freed
    // memory or give 9 where 11 is expected.
    FieldsContext first;
    ItmSetValue(&first.ctx, kItmId_vdmTray1Paper, 9);
    EXPECT_EQ(DmGetVdmTray1Paper(&first.ctx), 9u);
    EXPECT_EQ(first.work->accessorRows[kDmSlotVdmTray1Paper], first.row(kItmId_vdmTray1Paper));
  }
  FieldsContext second;
  EXPECT_EQ(second.work->accessorRows[kDmSlotVdmTray1Paper], nullptr);
  ItmSetValue(&second.ctx, kItmId_vdmTray1Paper, 11);
  EXPECT_EQ(DmGetVdmTray1Paper(&second.ctx), 11u);
  EXPECT_EQ(second.work->accessorRows[kDmSlotVdmTray1Paper], second.row(kItmId_vdmTray1Paper));
}

TEST(DmFields, GettersWithoutWorkBlockOrContext) {
  // With no WorkBlock there is nowhere to keep a row, so the getter has to look its item up every
  // time; the repeated call shows that the first one left nothing behind that breaks the second.
  FieldsContext t(false);
  ItmSetValue(&t.ctx, 7, 2);
  EXPECT_EQ(DmGetOrientation(&t.ctx), 2u);
  EXPECT_EQ(DmGetOrientation(&t.ctx), 2u);
  // A null context reads as 0, the same as an unset field, so callers cannot tell the two apart
  // from the result.
  EXPECT_EQ(DmGetOrientation(nullptr), 0u);
  EXPECT_EQ(DmGetVdmBackCoverInputTray(nullptr), 0u);
}

// A signed 16-bit item reads sign-extended, as the store gives it.
TEST(DmFields, GettersGiveTheStoredEncoding) {
  FieldsContext t;
  // 0xFFFF is -1 in 16 bits. It comes back as 0xFFFFFFFF, extended to 32 bits only: the upper half
  // of the 64-bit result stays zero, so comparing it with a 64-bit -1 would fail.
  ItmSetValue(&t.ctx, 13, 0xFFFF);
  EXPECT_EQ(DmGetDefaultSource(&t.ctx), 0xFFFFFFFFu);
  EXPECT_EQ(DmGetDefaultSource(&t.ctx), ItmGetValue(&t.ctx, 13, nullptr));
}

// ---- Families B and C ----

struct StateCase {
  const char* name;
  // Also fixes the byte: its position is kDmOffStateBytes plus the distance from
  // kDmFirstStateItem, so item 720 is at 1218 + (720 - 705) = 1233.
  uint32_t item;
  void (*set)(DriverContext*, uint32_t);
  // Null where the table has no context getter to test; the setter is then checked through the
  // buffer and the store alone.
  uint32_t (*get)(const DriverContext*);
  // write and read are either both set or both null in every row, which is why the tests look at
  // write only before they call read.
  void (*write)(DEVMODEW*, uint32_t);
  uint32_t (*read)(const DEVMODEW*);
};

// The rows run from 705 to 722 without a gap, one for each state byte, so their number can be held
// against kDmStateByteCount.
const StateCase kStates[] = {
    {"PLInstalled", 705, DmSetVdmPLInstalled, nullptr, nullptr, nullptr},
    {"CallSrc", 706, DmSetVdmCallSrc, DmGetVdmCallSrc, DmWriteVdmCallSrc, DmReadVdmCallSrc},
    {"OSKind", 707, DmSetVdmOSKind, DmGetVdmOSKind, DmWriteVdmOSKind, DmReadVdmOSKind},
    {"BatchInst", 708, DmSetVdmBatchInst, nullptr, DmWriteVdmBatchInst, DmReadVdmBatchInst},
    {"PrintLog", 709, DmSetVdmPrintLog, DmGetVdmPrintLog, DmWriteVdmPrintLog,
     DmReadVdmPrintLog},
    {"BiDirect", 710, DmSetVdmBiDirect, DmGetVdmBiDirect, DmWriteVdmBiDirect,
     DmReadVdmBiDirect},
    {"NoPermission", 711, DmSetVdmNoPermission, DmGetVdmNoPermission, DmWriteVdmNoPermission,
     DmReadVdmNoPermission},
    {"PresentUIMode", 712, DmSetVdmPresentUIMode, DmGetVdmPresentUIMode, nullptr, nullptr},
    {"BidiSupport", 713, DmSetVdmBidiSupport, nullptr, nullptr, nullptr},
    {"ServerClientMode", 714, DmSetVdmServerClientMode, DmGetVdmServerClientMode,
     DmWriteVdmServerClientMode, DmReadVdmServerClientMode},
    {"UserCodeFIX", 715, DmSetVdmUserCodeFIX, nullptr, nullptr, nullptr},
    {"UserCodeGet", 716, DmSetVdmUserCodeGet, DmGetVdmUserCodeGet, nullptr, nullptr},
    {"JBInstalled", 717, DmSetVdmJBInstalled, nullptr, nullptr, nullptr},
    {"PropertyType", 718, DmSetVdmPropertyType, nullptr, DmWriteVdmPropertyType,
     DmReadVdmPropertyType},
    {"UserCodeDLL", 719, DmSetVdmUserCodeDLL, nullptr, nullptr, nullptr},
    {"TSE", 720, DmSetVdmTSE, DmGetVdmTSE, DmWriteVdmTSE, DmReadVdmTSE},
    {"Admin", 721, DmSetVdmAdmin, DmGetVdmAdmin, DmWriteVdmAdmin, DmReadVdmAdmin},
    {"BidiFunc", 722, DmSetVdmBidiFunc, DmGetVdmBidiFunc, DmWriteVdmBidiFunc,
     DmReadVdmBidiFunc},
};

TEST(DmFields, StateSettersWriteOneByteAndMarkNothing) {
  ASSERT_EQ(sizeof kStates / sizeof kStates[0], kDmStateByteCount);
  for (const StateCase& c : kStates) {
    FieldsContext t;
    // A pattern that is neither zero nor all ones, so a setter that clears, sets or replaces the
    // flags shows up in the comparison at the end.
    t.work->stateFlags = 0x00400805;
    std::vector<uint8_t> before = t.settings;
    c.set(&t.ctx, 0x1A5);  // cut to the byte
    size_t at = kDmOffStateBytes + (c.item - kDmFirstStateItem);
    // Compares the whole settings buffer, areas 2 and 3 included. The loop stops at the first
    // stray byte, because a setter gone wrong could otherwise report thousands of failures.
    for (size_t i = 0; i < before.size(); ++i) {
      if (i == at) {
        EXPECT_EQ(t.settings[i], 0xA5) << c.name;
      } else if (t.settings[i] != before[i]) {
        ADD_FAILURE() << c.name << " changed byte " << i;
        break;
      }
    }
    // The byte is the item of the table.
    EXPECT_EQ(ItmGetValue(&t.ctx, c.item, nullptr), 0xA5u) << c.name;
    // The write goes around the change marks: row, settingsChanged and stateFlags all stay as they
    // were. Code that relies on those marks will not notice a changed state byte, unlike a value
    // set through the resolution setters further down.
    EXPECT_EQ(t.row(c.item)->stateBits & kItmStateChangedMask, 0u) << c.name;
    EXPECT_EQ(t.work->settingsChanged, 0) << c.name;
    EXPECT_EQ(t.work->stateFlags, 0x00400805u) << c.name;
    if (c.get) {
      EXPECT_EQ(c.get(&t.ctx), 0xA5u) << c.name;
    }
  }
}

TEST(DmFields, SetTSEChangesByte1233Only) {
  FieldsContext t;
  DmSetVdmTSE(&t.ctx, 1);
  // The position is written as a plain number on purpose of comparison: the loop above derives it
  // from the layout constants and would follow them if they moved, while this line would fail.
  EXPECT_EQ(t.settings[1233], 1);
  EXPECT_EQ(t.row(720)->stateBits & kItmStateChangedMask, 0u);
  EXPECT_EQ(ItmGetStateFlags(&t.ctx), 0u);
}

TEST(DmFields, StateWritersAndReadersOnADevmode) {
  for (const StateCase& c : kStates) {
    if (!c.write) continue;
    std::vector<uint8_t> b = DriverDevmode();
    std::vector<uint8_t> before = b;
    c.write(AsDevmode(b), 0x102);
    size_t at = kDmOffStateBytes + (c.item - kDmFirstStateItem);
    EXPECT_EQ(b[at], 0x02) << c.name;
    // Putting the one expected byte back first lets a single comparison of the whole buffer show
    // that nothing else moved.
    b[at] = before[at];
    EXPECT_EQ(b, before) << c.name << " wrote elsewhere";
    // Placed by hand rather than through the writer, so a reader and a writer that agree on a
    // wrong byte are still caught.
    b[at] = 0x7E;
    EXPECT_EQ(c.read(AsDevmode(b)), 0x7Eu) << c.name;
  }
}

TEST(DmFields, StateAccessorsWithoutRoom) {
  // A public-only device mode: 220 bytes, no private part declared.
  std::vector<uint8_t> small(kDmPublicSize, 0);
  // Room is judged by dmSize + dmDriverExtra, here 220 + 0, which ends far before the first state
  // byte at 1218. The buffer is just as short, so an access that ignored the two fields would
  // leave it.
  AsDevmode(small)->dmSize = kDmPublicSize;
  AsDevmode(small)->dmDriverExtra = 0;
  std::vector<uint8_t> before = small;
  for (const StateCase& c : kStates) {
    if (!c.write) continue;
    c.write(AsDevmode(small), 1);
    EXPECT_EQ(c.read(AsDevmode(small)), 0u) << c.name;
    c.write(nullptr, 1);
    EXPECT_EQ(c.read(nullptr), 0u) << c.name;
  }
  EXPECT_EQ(small, before);
  // A device mode declaring all but the last state byte.
  std::vector<uint8_t> short_one(kDmDevmodeSize - 1, 0);
  AsDevmode(short_one)->dmSize = kDmPublicSize;
  // Declares 220 + 1015 = 1235 bytes, so the last valid position is 1234. Admin (item 721) sits
  // exactly there and is written; BidiFunc (item 722) would be at 1235 and has to be left alone.
  AsDevmode(short_one)->dmDriverExtra = kDmPrivateSize - 1;
  DmWriteVdmAdmin(AsDevmode(short_one), 1);
  EXPECT_EQ(short_one[1234], 1);
  DmWriteVdmBidiFunc(AsDevmode(short_one), 1);
  EXPECT_EQ(DmReadVdmBidiFunc(AsDevmode(short_one)), 0u);
  // Contexts without settings.
  DriverContext bare{};
  DmSetVdmTSE(&bare, 1);
  DmSetVdmTSE(nullptr, 1);
  EXPECT_EQ(DmGetVdmTSE(&bare), 0u);
  EXPECT_EQ(DmGetVdmTSE(nullptr), 0u);
}

TEST(DmFields, FixedSetters) {
  const struct {
    const char* name;
    void (*fn)(DriverContext*);
    uint32_t item;
    uint8_t value;
  } cases[] = {
      {"CallSrcTo0", DmSetVdmCallSrcTo0, 706, 0},
      {"CallSrcTo1", DmSetVdmCallSrcTo1, 706, 1},
      {"BatchInstTo0", DmSetVdmBatchInstTo0, 708, 0},
      {"BatchInstTo1", DmSetVdmBatchInstTo1, 708, 1},
      {"PrintLogTo0", DmSetVdmPrintLogTo0, 709, 0},
      {"PrintLogTo1", DmSetVdmPrintLogTo1, 709, 1},
      {"BiDirectTo0", DmSetVdmBiDirectTo0, 710, 0},
      {"BiDirectTo1", DmSetVdmBiDirectTo1, 710, 1},
      {"NoPermissionTo0", DmSetVdmNoPermissionTo0, 711, 0},
      {"NoPermissionTo1", DmSetVdmNoPermissionTo1, 711, 1},
      {"PresentUIModeTo0", DmSetVdmPresentUIModeTo0, 712, 0},
      {"PresentUIModeTo1", DmSetVdmPresentUIModeTo1, 712, 1},
      {"BidiSupportTo0", DmSetVdmBidiSupportTo0, 713, 0},
      {"BidiSupportTo1", DmSetVdmBidiSupportTo1, 713, 1},
      {"ServerClientModeTo0", DmSetVdmServerClientModeTo0, 714, 0},
      {"ServerClientModeTo1", DmSetVdmServerClientModeTo1, 714, 1},
      {"UserCodeFIXTo0", DmSetVdmUserCodeFIXTo0, 715, 0},
      {"UserCodeFIXTo1", DmSetVdmUserCodeFIXTo1, 715, 1},
      {"UserCodeGetTo0", DmSetVdmUserCodeGetTo0, 716, 0},
      {"UserCodeGetTo1", DmSetVdmUserCodeGetTo1, 716, 1},
      {"JBInstalledTo0", DmSetVdmJBInstalledTo0, 717, 0},
      {"JBInstalledTo1", DmSetVdmJBInstalledTo1, 717, 1},
      {"PLInstalledTo0", DmSetVdmPLInstalledTo0, 705, 0},
      {"PLInstalledTo1", DmSetVdmPLInstalledTo1, 705, 1},
      {"PropertyTypeTo0", DmSetVdmPropertyTypeTo0, 718, 0},
      {"PropertyTypeTo1", DmSetVdmPropertyTypeTo1, 718, 1},
      {"UserCodeDLLTo0", DmSetVdmUserCodeDLLTo0, 719, 0},
      {"UserCodeDLLTo1", DmSetVdmUserCodeDLLTo1, 719, 1},
      {"OSKindTo1", DmSetVdmOSKindTo1, 707, 1},
      {"OSKindTo2", DmSetVdmOSKindTo2, 707, 2},
#if !defined(VRAX_BUILD_UI)
      {"OSKindTo0", DmSetVdmOSKindTo0, 707, 0},
      {"OSKindTo3", DmSetVdmOSKindTo3, 707, 3},
#endif
  };
  for (const auto& c : cases) {
    FieldsContext t;
    size_t at = kDmOffStateBytes + (c.item - kDmFirstStateItem);
    // Neither 0, 1, 2 nor 3, so the To0 setters also have something to change and one that did
    // nothing would be noticed.
    t.settings[at] = 0x55;
    c.fn(&t.ctx);
    EXPECT_EQ(t.settings[at], c.value) << c.name;
    // The neighbours are checked because the bytes are packed without gaps. Reading at - 1 and at
    // + 1 stays inside the settings even for the first and last state byte, since area 2 follows.
    EXPECT_EQ(t.settings[at - 1], 0) << c.name;
    EXPECT_EQ(t.settings[at + 1], 0) << c.name;
  }
}

// ---- Family D ----

TEST(DmFields, PrivateHeaderWords) {
  std::vector<uint8_t> b = DriverDevmode();
  // The bytes "priv" read as a little-endian word: 'p' is 0x70 in the lowest byte and 'v' is 0x76
  // in the highest.
  EXPECT_EQ(DmReadPrivateTag(AsDevmode(b)), 0x76697270u);
  EXPECT_EQ(DmReadPrivateSize(AsDevmode(b)), 1016u);
  EXPECT_EQ(DmReadPrivateVersion(AsDevmode(b)), 322u);
  // A device mode that declares no private part has none to read.
  AsDevmode(b)->dmDriverExtra = 0;
  EXPECT_EQ(DmReadPrivateTag(AsDevmode(b)), 0u);
  EXPECT_EQ(DmReadPrivateTag(nullptr), 0u);
}

// Each word reader finds the item the table places there: the value written through the
// store comes back from the device mode that the settings start with.
TEST(DmFields, WordReadersMatchTheItemTable) {
  const struct {
    const char* name;
    uint32_t (*read)(const DEVMODEW*);
    uint32_t item;
    uint64_t value;
    // For a bit item this is 1 shifted by its distance from the first item of the word: 168 - 153
    // = 15 gives 0x8000, and 478 - 447 = 31 gives 0x80000000. Testing the first and last bit pins
    // both ends of the word.
    uint32_t expected;
  } cases[] = {
      {"FrontFunc", DmReadVdmFrontFunc, 348, 0xA1B2C3D4, 0xA1B2C3D4},
      {"QualityFunc first bit", DmReadVdmQualityFuncBits, 153, 1, 0x1},
      {"QualityFunc last bit", DmReadVdmQualityFuncBits, 168, 1, 0x8000},
      {"Hidden2 bit 0", DmReadVdmHidden2FuncBits, 447, 1, 0x1},
      {"Hidden2 bit 31", DmReadVdmHidden2FuncBits, 478, 1, 0x80000000},
      {"JobComplete", DmReadVdmSupportFunc2SelectBits, 562, 1, 0x1},
      {"JobErr", DmReadVdmSupportFunc2SelectBits, 563, 1, 0x2},
      {"Support bit 31", DmReadVdmSupportFunc2SelectBits, 593, 1, 0x80000000},
      {"LockPrnMethod", DmReadVdmLockPrnMethod, 689, 0xC3, 0xC3},
      {"MachineID", DmReadVdmMachineID, 35, 144, 144},
      {"DriverType", DmReadVdmDriverType, 242, 0x81, 0x81},
      {"MachineTypeColor", DmReadVdmMachineTypeBits, 234, 1, 0x1},
      {"MachineType7", DmReadVdmMachineTypeBits, 241, 1, 0x80},
      {"NUPPOSTKind", DmReadVdmNUPPOSTKind, 91, 3, 3},
  };
  for (const auto& c : cases) {
    FieldsContext t;
    ItmSetValue(&t.ctx, c.item, c.value);
    EXPECT_EQ(c.read(t.devmode()), c.expected) << c.name;
  }
  FieldsContext t;
  // Stored as 0xFFFE. dmColor is a signed 16-bit field, so the reader must give -2 and not 65534.
  ItmSetValue(&t.ctx, 15, static_cast<uint16_t>(-2));
  EXPECT_EQ(DmReadColor(t.devmode()), -2);
}

TEST(DmFields, WordWritersTouchOnlyTheirWord) {
  const struct {
    const char* name;
    void (*write)(DEVMODEW*, uint32_t);
    uint32_t (*read)(const DEVMODEW*);
    // Counted from the start of the device mode and written out as numbers, so the accessors are
    // measured against fixed positions and not only against each other.
    size_t at;
    size_t width;
    uint32_t value;
    uint32_t kept;  // what the word holds afterwards
  } cases[] = {
      {"FrontFunc", DmWriteVdmFrontFunc, DmReadVdmFrontFunc, 852, 4, 0x01020304, 0x01020304},
      {"QualityFunc", DmWriteVdmQualityFuncBits, DmReadVdmQualityFuncBits, 576, 2, 0x12345,
       0x2345},
      {"Hidden2", DmWriteVdmHidden2FuncBits, DmReadVdmHidden2FuncBits, 896, 4, 0xDEADBEEF,
       0xDEADBEEF},
      {"LockPrnMethod", DmWriteVdmLockPrnMethod, DmReadVdmLockPrnMethod, 1178, 1, 0x1FF, 0xFF},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = DriverDevmode();
    std::vector<uint8_t> before = b;
    c.write(AsDevmode(b), c.value);
    EXPECT_EQ(c.read(AsDevmode(b)), c.kept) << c.name;
    // Starts at zero because the copy fills only the low one, two or four bytes. For QualityFunc
    // the two bytes of 0x12345 that fit leave 0x2345, and for LockPrnMethod 0x1FF leaves 0xFF.
    uint32_t word = 0;
    memcpy(&word, b.data() + c.at, c.width);
    EXPECT_EQ(word, c.kept) << c.name;
    memcpy(b.data() + c.at, before.data() + c.at, c.width);
    EXPECT_EQ(b, before) << c.name << " wrote elsewhere";
  }
}

TEST(DmFields, Hidden2RoundTripWithOneBitAdded) {
  std::vector<uint8_t> b = DriverDevmode();
  // Bits at both ends of the word are set, so a read, change and write that lost the high half
  // would show.
  DmWriteVdmHidden2FuncBits(AsDevmode(b), 0x50000003);
  std::vector<uint8_t> before = b;
  DmWriteVdmHidden2FuncBits(AsDevmode(b), DmReadVdmHidden2FuncBits(AsDevmode(b)) | 0x80);
  EXPECT_EQ(DmReadVdmHidden2FuncBits(AsDevmode(b)), 0x50000083u);
  // The word is stored low byte first, so bit 7 belongs to byte 896 itself: 0x03 becomes 0x83 and
  // the three bytes after it stay the same.
  before[896] |= 0x80;
  EXPECT_EQ(b, before);
}

TEST(DmFields, SupportBitsFromTheirOwnBitOfTheValue) {
  std::vector<uint8_t> b = DriverDevmode();
  DEVMODEW* dm = AsDevmode(b);
  uint32_t start = 0xF0F0F0F0;
  memcpy(b.data() + 1020, &start, 4);
  const struct {
    // Gives back the whole word after the change, or 0 when there is no room for it.
    uint32_t (*write)(DEVMODEW*, uint32_t);
    // Not a plain on/off flag: each writer looks only at the bit it owns, bit 1 for JobErr and bit
    // 0 for JobComplete. Passing 1 to the JobErr writer therefore clears its bit.
    uint32_t value;
    uint32_t word;
  } steps[] = {
      {DmWriteVdmSupportFunc2SelectJobErr, 2, 0xF0F0F0F2},       // sets bit 1
      {DmWriteVdmSupportFunc2SelectJobErr, 1, 0xF0F0F0F0},       // bit 1 of 1 is 0: clears
      {DmWriteVdmSupportFunc2SelectJobComplete, 1, 0xF0F0F0F1},  // sets bit 0
      {DmWriteVdmSupportFunc2SelectJobComplete, 2, 0xF0F0F0F0},  // clears bit 0
      {DmWriteVdmSupportFunc2SelectJobErr, 0xFFFFFFFF, 0xF0F0F0F2},
      {DmWriteVdmSupportFunc2SelectJobComplete, 0xFFFFFFFF, 0xF0F0F0F3},
  };
  // The steps build on each other, so their order matters: the last one gets 0xF0F0F0F3 only
  // because the step before it left bit 1 set. The upper 30 bits must survive throughout.
  for (const auto& s : steps) {
    EXPECT_EQ(s.write(dm, s.value), s.word);
    EXPECT_EQ(DmReadVdmSupportFunc2SelectBits(dm), s.word);
  }
  // No room: nothing written, 0 returned.
  dm->dmDriverExtra = 1020 + 3 - kDmPublicSize;
  EXPECT_EQ(DmWriteVdmSupportFunc2SelectJobErr(dm, 0), 0u);
  EXPECT_EQ(DmWriteVdmSupportFunc2SelectJobErr(nullptr, 2), 0u);
  dm->dmDriverExtra = kDmPrivateSize;
  // The refused call asked to clear bit 1; with the size restored, the word still has it set.
  EXPECT_EQ(DmReadVdmSupportFunc2SelectBits(dm), 0xF0F0F0F3u);
}

TEST(DmFields, WordAccessorsOnAShortDevmode) {
  // 220 public bytes and nothing more: every private word reads 0 and nothing is written.
  std::vector<uint8_t> b(kDmPublicSize, 0);
  DEVMODEW* dm = AsDevmode(b);
  dm->dmSize = kDmPublicSize;
  // Gives the public part a value other than zero, so that the readers' 0 for missing words can be
  // told apart from a real read.
  dm->dmColor = -1;
  std::vector<uint8_t> before = b;
  DmWriteVdmFrontFunc(dm, 1);
  DmWriteVdmQualityFuncBits(dm, 1);
  DmWriteVdmHidden2FuncBits(dm, 1);
  DmWriteVdmLockPrnMethod(dm, 1);
  DmWriteVdmSupportFunc2SelectJobComplete(dm, 1);
  EXPECT_EQ(b, before);
  EXPECT_EQ(DmReadVdmFrontFunc(dm), 0u);
  EXPECT_EQ(DmReadVdmMachineID(dm), 0u);
  EXPECT_EQ(DmReadVdmMachineTypeBits(dm), 0u);
  EXPECT_EQ(DmReadPrivateVersion(dm), 0u);
  EXPECT_EQ(DmReadColor(dm), -1);  // the public part is there
  EXPECT_EQ(DmReadColor(nullptr), 0);
}

// ---- Family E ----

TEST(DmFields, ResolutionAccessorsGoThroughTheStore) {
  const struct {
    const char* name;
    int32_t (*get)(const DriverContext*);
    void (*set)(DriverContext*, int32_t);
    uint32_t item;
  } cases[] = {
      {"PrintQuality", DmGetPrintQuality, DmSetPrintQuality, kItmId_dmPrintQuality},
      {"YResolution", nullptr, DmSetYResolution, kItmId_dmYResolution},
      {"DstResolutionW", DmGetDstResolutionW, DmSetDstResolutionW, kItmId_vdmDstResolutionW},
      {"DstResolutionH", DmGetDstResolutionH, DmSetDstResolutionH, kItmId_vdmDstResolutionH},
  };
  for (const auto& c : cases) {
    // The negative value checks that the sign survives the trip through the store's unsigned
    // 64-bit values.
    for (int32_t value : {600, 1200, -3}) {
      FieldsContext t;
      c.set(&t.ctx, value);
      EXPECT_EQ(static_cast<int32_t>(ItmGetValue(&t.ctx, c.item, nullptr)), value) << c.name;
      // These setters use the store, so one call leaves both the row's change mark and
      // settingsChanged at 1, where the state setters leave them at 0.
      EXPECT_EQ(t.row(c.item)->stateBits & kItmStateChangedMask, 1u) << c.name;
      EXPECT_EQ(t.work->settingsChanged, 1) << c.name;
      // YResolution has no getter in the table, so for that row the value read back from the store
      // is the whole check.
      if (c.get) {
        EXPECT_EQ(c.get(&t.ctx), value) << c.name;
      }
    }
  }
  EXPECT_EQ(DmGetPrintQuality(nullptr), 0);
  DmSetPrintQuality(nullptr, 600);  // nothing to write into
}

TEST(DmFields, NoResolutionOverride) {
  FieldsContext t;
  DmSetPrintQuality(&t.ctx, 600);
  // Still 0 with a print quality of 600 in place: the setting is not reported as an override.
  EXPECT_EQ(CapGetResolutionOverride(&t.ctx), 0);
  EXPECT_EQ(CapGetResolutionOverride(nullptr), 0);
}

}  // namespace
