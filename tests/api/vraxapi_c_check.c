/* The public headers as a C application sees them: they compile as C11 with every warning an
 * error (the platform's loader header among them), their records have the layout the library
 * reads, the item catalogue's records are as large as its size column says, and the exports
 * and their pointer types agree. Compiled only; nothing here runs. */
#include "vraxapi.h"
#include "vraxapi_status.h"
#include "vxp/module.h"

/* Every record type of the status catalogue holds the bytes the catalogue gives the item. */
#define CHECK_STATUS_RECORD(id, name, level, versions, bytes, record) \
  _Static_assert(sizeof(record) >= (bytes), "status " #id " record");  \
  _Static_assert(VRAXAPI_STATUS_##name == (id), "status " #id);
/* Each catalogue row expands to two assertions, one on size and one tying the named constant to
   the row's id, so renumbering an item in one place only stops the build. The size test is a lower
   bound: a record may be larger than its row's bytes but never smaller. The level and versions
   columns go unchecked. The macro supplies its own semicolons, so none follows this line. */
VRAXAPI_STATUS_ITEMS(CHECK_STATUS_RECORD)
#define CHECK_CAPS_ID(id, name, level, form) _Static_assert(VRAXAPI_CAPS_##name == (id), "caps " #id);
VRAXAPI_CAPS_ITEMS(CHECK_CAPS_ID)
_Static_assert(VRAXAPI_CAPS_MACHINE_TYPE_COLOR == VRAXAPI_CAPS_KEYED, "keyed capability");
/* Compared for equality with the shared record size, where the catalogue check above would also
   let a larger record pass. */
_Static_assert(sizeof(VRAXAPI_DUPLEX_RECORD) == VRAXAPI_STATUS_RECORD_SIZE, "duplex record");
/* The macro has to be usable in a constant expression as well as give the right answer. The 3
   stands for a set that answers with a version number: it counts as success just as
   VRAXAPI_SET_DONE does, so a caller should test with the macro and not compare with
   VRAXAPI_SET_DONE alone. */
_Static_assert(VRAXAPI_SET_SUCCEEDED(VRAXAPI_SET_DONE) && VRAXAPI_SET_SUCCEEDED(3) &&
                   !VRAXAPI_SET_SUCCEEDED(VRAXAPI_FAILED),
               "a set answering a version succeeded");

/* The handle stays at four bytes even though the snapshot offsets below leave eight for a pointer,
   so it cannot carry a full pointer in this build. */
_Static_assert(sizeof(VRAXAPI_HANDLE) == 4, "handles are 32-bit");
_Static_assert(sizeof(VRAXAPI_INIT) == 8, "init record is 8 bytes");
/* The head is smaller than the full records, yet vraxapi_c_check passes its address to the same
   set and get calls that take them. */
_Static_assert(sizeof(VRAXAPI_STATUS_HEAD) == 4, "status head is 4 bytes");
/* This constant sizes the changes buffer in vraxapi_c_check, so an application that declares its
   buffer the same way depends on the value staying put. */
_Static_assert(VRAXAPI_ITEM_LIST_MAX == 64, "item lists up to 64 bytes");
/* The demo test shows how the number is made up: dmSize 220 plus dmDriverExtra 1016 gives 1236. A
   buffer of this size holds the public part and the driver's private part together. */
_Static_assert(VRAXAPI_DEVMODE_COPY_SIZE == 1236, "device-mode copy size");
/* This record, the duplex record and the two colour records share one size constant. A field added
   to any of them has to fit within that size, or its assertion fails. */
_Static_assert(sizeof(VRAXAPI_STATUS_RECORD) == VRAXAPI_STATUS_RECORD_SIZE, "status record");
_Static_assert(sizeof(VRAXAPI_COLOR_RECORD) == VRAXAPI_STATUS_RECORD_SIZE, "colour record");
_Static_assert(sizeof(VRAXAPI_COLOR_BALANCE_RECORD) == VRAXAPI_STATUS_RECORD_SIZE,
               "colour balance record");
/* A total size alone would not notice two fields trading places, so one inner field is pinned too.
   26 is not a multiple of four: with natural alignment, widening this field to 32 bits would push
   it to 28 and fail here. */
_Static_assert(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, imageRed) == 26, "image red at 26");
/* From here on most sizes are plain numbers, compared for equality. Growing or shrinking one of
   these structures therefore fails the build, even where the catalogue's lower bound would still
   hold. */
_Static_assert(sizeof(VRAXAPI_PRESET_RECORD) == 824, "preset record");
/* The expected size comes from the version 3 constant, so the structure as declared in the header
   is the version 3 form of the record. */
_Static_assert(sizeof(VRAXAPI_JOB_TYPE_RECORD) == VRAXAPI_JOB_TYPE_SIZE_V3, "job type record");
_Static_assert(sizeof(VRAXAPI_STAMP_RECORD) == 420, "stamp record");
_Static_assert(sizeof(VRAXAPI_HEADER_FOOTER_RECORD) == 108, "header and footer record");
_Static_assert(sizeof(VRAXAPI_DRIVER_INFO_RECORD) == 300, "driver information record");
/* The member is reached through the union u, so this also fixes where the union's v branch starts
   counting. Anything inserted ahead of it moves the offset away from 28, even if the total of 300
   were kept. */
_Static_assert(offsetof(VRAXAPI_DRIVER_INFO_RECORD, u.v.size) == 28, "list size at 28");
_Static_assert(sizeof(VRAXAPI_COPY_PROTECT_RECORD) == 172, "copy-protect record");
_Static_assert(sizeof(VRAXAPI_AUTH_RECORD) == 524, "authentication record");
_Static_assert(sizeof(VRAXAPI_NETWORK_KEY_RECORD) == 44, "network key record");
_Static_assert(sizeof(VRAXAPI_TRAY_INFO_RECORD) == 56, "tray information record");
_Static_assert(sizeof(VRAXAPI_CHAPTER_RECORD) == 40, "chapter record");

/* Every field of the all-capabilities snapshot where the library writes it. */
_Static_assert(sizeof(VRAXAPI_CAPS_SNAPSHOT) == 1144, "snapshot record");
/* The status bits have the eight bytes before item 1, which is room for 64 bits. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, statusBits) == 0, "status ids at 0");
/* A plain item takes four bytes: item 1 at 8 is followed directly by the next count at 12. Items
   124 and 125 near the end are the exceptions. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps1) == 8, "item 1");
/* A list item is a four-byte count followed by an eight-byte pointer. The count at 12 ends at 16,
   which is already a multiple of eight, so the pair needs no padding and takes 12 bytes. These
   offsets hold only where pointers are eight bytes wide. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps2Count) == 12 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps2) == 16,
               "item 2");
/* Here the count at 24 ends at 28, so four bytes of padding bring the pointer to 32 and the pair
   takes 16 bytes. Count and pointer are both checked because padding can hide a change: four extra
   bytes before this count would move it to 28 and leave the pointer, and everything after it,
   where it was. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps3Count) == 24 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps3) == 32,
               "item 3");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps4Count) == 40 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps4) == 48,
               "item 4");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps5Count) == 56 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps5) == 64,
               "item 5");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps6Count) == 72 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps6) == 80,
               "item 6");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps7Count) == 88 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps7) == 96,
               "item 7");
/* Items 3 to 7 are five padded pairs of 16 bytes, so 24 + 5 * 16 = 104 is where this item lands. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps8) == 104, "item 8");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps9) == 108, "item 9");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps10Count) == 112 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps10) == 120,
               "item 10");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps11Count) == 128 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps11) == 136,
               "item 11");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps12Count) == 144 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps12) == 152,
               "item 12");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps13) == 160, "item 13");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps14) == 164, "item 14");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps15Count) == 168 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps15) == 176,
               "item 15");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps16Count) == 184 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps16) == 192,
               "item 16");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps17) == 200, "item 17");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps18Count) == 204 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps18) == 208,
               "item 18");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps19) == 216, "item 19");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps20) == 220, "item 20");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps21) == 224, "item 21");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps22) == 228, "item 22");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps23) == 232, "item 23");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps24) == 236, "item 24");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps25) == 240, "item 25");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps26) == 244, "item 26");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps27) == 248, "item 27");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps28) == 252, "item 28");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps29) == 256, "item 29");
/* After an odd number of four-byte items the count falls at 260, and the pointer follows at 264
   without padding. Adding or removing a plain item ahead of a list can therefore change the size
   of the list's pair as well as its position. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps30Count) == 260 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps30) == 264,
               "item 30");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps31) == 272, "item 31");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps32Count) == 276 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps32) == 280,
               "item 32");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps33Count) == 288 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps33) == 296,
               "item 33");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps34) == 304, "item 34");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps35) == 308, "item 35");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps36) == 312, "item 36");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps37) == 316, "item 37");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps38) == 320, "item 38");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps39Count) == 324 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps39) == 328,
               "item 39");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps40Count) == 336 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps40) == 344,
               "item 40");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps41Count) == 352 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps41) == 360,
               "item 41");
/* The pointer of item 41 at 360 ends at 368, and plain items then continue at four-byte steps
   until the next count. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps42) == 368, "item 42");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps43) == 372, "item 43");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps44) == 376, "item 44");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps45Count) == 380 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps45) == 384,
               "item 45");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps46) == 392, "item 46");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps47Count) == 396 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps47) == 400,
               "item 47");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps48) == 408, "item 48");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps49) == 412, "item 49");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps50) == 416, "item 50");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps51) == 420, "item 51");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps52) == 424, "item 52");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps53) == 428, "item 53");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps54Count) == 432 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps54) == 440,
               "item 54");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps55) == 448, "item 55");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps56Count) == 452 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps56) == 456,
               "item 56");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps57) == 464, "item 57");
/* The order of fields stops following the item numbers here: 66 and 67 come directly after 57, and
   60 follows them. Keep the fields in offset order; sorting them by number would break the layout. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps66Count) == 468 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps66) == 472,
               "item 66");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps67Count) == 480 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps67) == 488,
               "item 67");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps60) == 496, "item 60");
/* Items numbered from 257 up are interleaved with the lower ones from here on, so a field's place
   cannot be worked out from its id. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps257) == 500, "item 257");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps61Count) == 504 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps61) == 512,
               "item 61");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps62) == 520, "item 62");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps258) == 524, "item 258");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps259) == 528, "item 259");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps63) == 532, "item 63");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps260) == 536, "item 260");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps261) == 540, "item 261");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps64) == 544, "item 64");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps262) == 548, "item 262");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps263) == 552, "item 263");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps65) == 556, "item 65");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps264) == 560, "item 264");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps265) == 564, "item 265");
/* Items 266 to 269 are four padded pairs in a row, 568 + 4 * 16 = 632, which is the offset of item
   270. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps266Count) == 568 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps266) == 576,
               "item 266");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps267Count) == 584 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps267) == 592,
               "item 267");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps268Count) == 600 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps268) == 608,
               "item 268");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps269Count) == 616 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps269) == 624,
               "item 269");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps270) == 632, "item 270");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps271Count) == 636 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps271) == 640,
               "item 271");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps272Count) == 648 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps272) == 656,
               "item 272");
/* Item 69 follows 272, whose pointer at 656 ends at 664. The low numbers resume here and are
   broken again by 273 to 275 before item 70. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps69) == 664, "item 69");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps273) == 668, "item 273");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps274) == 672, "item 274");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps275Count) == 676 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps275) == 680,
               "item 275");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps70) == 688, "item 70");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps71) == 692, "item 71");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps72) == 696, "item 72");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps73) == 700, "item 73");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps74) == 704, "item 74");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps75Count) == 708 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps75) == 712,
               "item 75");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps76) == 720, "item 76");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps77Count) == 724 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps77) == 728,
               "item 77");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps78) == 736, "item 78");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps79) == 740, "item 79");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps80) == 744, "item 80");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps81) == 748, "item 81");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps82) == 752, "item 82");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps83) == 756, "item 83");
/* The last group of high numbers, 276 to 282, sits between items 83 and 85. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps276) == 760, "item 276");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps277Count) == 764 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps277) == 768,
               "item 277");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps278Count) == 776 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps278) == 784,
               "item 278");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps279Count) == 792 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps279) == 800,
               "item 279");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps280) == 808, "item 280");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps281Count) == 812 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps281) == 816,
               "item 281");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps282Count) == 824 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps282) == 832,
               "item 282");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps85Count) == 840 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps85) == 848,
               "item 85");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps86Count) == 856 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps86) == 864,
               "item 86");
/* Item 84 comes after 85 and 86, another place where the offset order differs from the numbering. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps84) == 872, "item 84");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps87) == 876, "item 87");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps88) == 880, "item 88");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps89) == 884, "item 89");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps90) == 888, "item 90");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps91) == 892, "item 91");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps92Count) == 896 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps92) == 904,
               "item 92");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps93Count) == 912 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps93) == 920,
               "item 93");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps94) == 928, "item 94");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps95) == 932, "item 95");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps96) == 936, "item 96");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps97) == 940, "item 97");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps98) == 944, "item 98");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps99) == 948, "item 99");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps100) == 952, "item 100");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps101) == 956, "item 101");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps102) == 960, "item 102");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps103Count) == 964 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps103) == 968,
               "item 103");
/* Items 104 to 107 are padded pairs again: 976 + 4 * 16 = 1040, where item 108 begins. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps104Count) == 976 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps104) == 984,
               "item 104");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps105Count) == 992 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps105) == 1000,
               "item 105");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps106Count) == 1008 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps106) == 1016,
               "item 106");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps107Count) == 1024 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps107) == 1032,
               "item 107");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps108) == 1040, "item 108");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps109Count) == 1044 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps109) == 1048,
               "item 109");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps110) == 1056, "item 110");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps111) == 1060, "item 111");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps112) == 1064, "item 112");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps113) == 1068, "item 113");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps114) == 1072, "item 114");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps115) == 1076, "item 115");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps116) == 1080, "item 116");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps117) == 1084, "item 117");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps118) == 1088, "item 118");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps119) == 1092, "item 119");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps120) == 1096, "item 120");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps121) == 1100, "item 121");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps122) == 1104, "item 122");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps123) == 1108, "item 123");
/* This item and the next each span eight bytes, 1112 to 1120 and 1120 to 1128, with no count field
   checked beside them. Code that steps through the single items four bytes at a time would go
   wrong from here. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps124) == 1112, "item 124");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps125) == 1120, "item 125");
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps126) == 1128, "item 126");
/* The last pointer starts at 1136 and ends at 1144, exactly the size asserted for the whole
   record, so there is no padding at the tail. A field appended after it would change that size. */
_Static_assert(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps127Count) == 1132 &&
                   offsetof(VRAXAPI_CAPS_SNAPSHOT, caps127) == 1136,
               "item 127");
/* The public tables of list and pair items agree with the record's fields. */
#define CHECK_LIST(id, kind, width)                                                        \
  _Static_assert(sizeof(*((VRAXAPI_CAPS_SNAPSHOT*)0)->caps##id) == (width), "list " #id); \
  _Static_assert((kind) >= VRAXAPI_CAPS_VALUES && (kind) <= VRAXAPI_CAPS_SIZES, "kind " #id);
/* The null pointer in these checks is never followed, because sizeof does not evaluate its
   operand; only the type of the field matters. Each row must give the width of one list element
   and a kind between VRAXAPI_CAPS_VALUES and VRAXAPI_CAPS_SIZES, so a new kind outside that range
   fails here until the bounds are revised. */
VRAXAPI_CAPS_LISTS(CHECK_LIST)
#define CHECK_PAIR(id, bytes) \
  _Static_assert(sizeof(((VRAXAPI_CAPS_SNAPSHOT*)0)->caps##id[0]) == (bytes), "pair " #id);
VRAXAPI_CAPS_PAIRS(CHECK_PAIR)
_Static_assert(sizeof(*((VRAXAPI_CAPS_SNAPSHOT*)0)->caps3) == 24, "item 3 names of 24");
/* The field points to whole 64-byte names and not to single characters, so indexing it steps by
   name: entry 2 starts 128 bytes into the list. */
_Static_assert(sizeof(*((VRAXAPI_CAPS_SNAPSHOT*)0)->caps5) == 64, "item 5 names of 64");
/* The entry widths differ between lists, 24, 64 and 260 bytes for items 3, 5 and 127, so code that
   copies names cannot share one fixed stride. */
_Static_assert(sizeof(*((VRAXAPI_CAPS_SNAPSHOT*)0)->caps127) == 260, "item 127 names of 260");
_Static_assert(sizeof(*((VRAXAPI_CAPS_SNAPSHOT*)0)->caps12) == 8, "item 12 sizes of 8");

/* The function has external linkage, and a build with strict warnings as errors can reject such a
   definition when no prototype comes before it. The explicit void matters too: in C11 empty
   parentheses would not give a prototype. */
int vraxapi_c_check(void);

/* Gives the compiler one use of each export as an application would write it. Each export is first
   assigned to its public pointer type without a cast, so a signature that differs from its typedef
   is diagnosed. The calls then go through those pointers, which tests the argument and result
   types. Keep the assignments free of casts, since a cast would silence the very mismatch they are
   there to expose. */
int vraxapi_c_check(void) {
  VRAXAPI_PFN_CheckAPIVer check_api_ver = VRAXDrvCheckAPIVer;
  VRAXAPI_PFN_Enable enable = VRAXDrvEnable;
  VRAXAPI_PFN_Init init = VRAXDrvInit;
  VRAXAPI_PFN_GetCaps get_caps = VRAXDrvGetCaps;
  VRAXAPI_PFN_SetStatus set_status = VRAXDrvSetStatus;
  VRAXAPI_PFN_GetStatus get_status = VRAXDrvGetStatus;
  VRAXAPI_PFN_GetDevmode get_devmode = VRAXDrvGetDevmode;
  VRAXAPI_PFN_GetDevmodeEx get_devmode_ex = VRAXDrvGetDevmodeEx;
  VRAXAPI_PFN_SaveQualityData save_quality = VRAXDrvSaveQualityData;
  VRAXAPI_PFN_RestoreQualityData restore_quality = VRAXDrvRestoreQualityData;
  VRAXAPI_PFN_GetLastError get_last_error = VRAXDrvGetLastError;
  VRAXAPI_PFN_Disable disable = VRAXDrvDisable;
  /* Positional initialisers tie this to the order of the record's members: the requested level is
     the second one. Swapping the members would still compile here, so the order has to be watched
     in the header. */
  VRAXAPI_INIT init_record = {0, VRAXAPI_LEVEL_MAX};
  VRAXAPI_STATUS_HEAD head = {1u};
  VRAXAPI_STATUS_RECORD status = {0};
  VRAXAPI_COLOR_BALANCE_RECORD balance = {0};
  VRAXAPI_DRIVER_INFO_RECORD info = {0};
  /* Sized by the constant asserted to be 64 above, so the declaration also proves that the
     constant can be used as an array bound in C. */
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX] = {0};
  /* A plain byte array is handed to both device-mode calls without a cast, so their parameters
     have to accept one. */
  uint8_t devmode[VRAXAPI_DEVMODE_COPY_SIZE] = {0};
  /* Position matters: entry 0 is the condition of the branch below and entry 3 is the keyed id
     passed to get_caps. The middle two are listed so that their names compile and convert to
     uint32_t. */
  uint32_t ids[] = {VRAXAPI_CAPS_SUPPORTED_STATUS, VRAXAPI_CAPS_SNAPSHOT_BUILD,
                    VRAXAPI_CAPS_SNAPSHOT_FREE, VRAXAPI_CAPS_KEYED};
  /* Only the first entry is read later. The rest are here so that every listed error name exists
     and fits an int32_t without a conversion warning. */
  int32_t errors[] = {VRAXAPI_ERR_NONE,       VRAXAPI_ERR_DEVMODE_FLAGS,
                      VRAXAPI_ERR_UNSUPPORTED, VRAXAPI_ERR_NULL_RECORD,
                      VRAXAPI_ERR_VERSION,    VRAXAPI_ERR_REFUSED,
                      VRAXAPI_ERR_FAILED,     VRAXAPI_ERR_PRINT_MACRO,
                      VRAXAPI_ERR_TERMINAL_SERVER, VRAXAPI_ERR_BIDI_FAILED,
                      VRAXAPI_ERR_BIDI_MEMORY, VRAXAPI_ERR_BIDI_PARAMETER};
  VRAXAPI_PAPER_SIZE_RECORD paper = {0};
  VRAXAPI_DUPLEX_RECORD duplex = {0};
  /* Left without a value until enable answers. The calls before that point pass the literal 1u, so
     nothing reads the handle too early; a call added above the assignment must not use it. */
  VRAXAPI_HANDLE handle;
  int32_t sum = 0;

  /* Never called: the check is that these calls type-check as an application writes them. */
  if (ids[0] != 0u) {
    /* Loading the library and resolving an export, as an application does it in C. */
    HMODULE module = LoadLibraryW(u"VRAXEXC.DLL");
    /* GetProcAddress returns a generic function pointer, so a cast is needed here, unlike the
       direct assignments above. The cast accepts any signature, which is why the agreement of
       types is proved by those assignments and not by this line. */
    enable = (VRAXAPI_PFN_Enable)GetProcAddress(module, "VRAXDrvEnable");
    sum += FreeLibrary(module);
    /* Two different record types go through the same parameter without casts, which works only
       while it is an untyped pointer. The change list is given once as a buffer and once as NULL,
       and get_caps likewise takes NULL for its output, so all of these forms have to compile. */
    sum += set_status(1u, VRAXAPI_STATUS_PAPER_SIZE, &paper, changes, VRAXAPI_SET_APPLY) +
           set_status(1u, VRAXAPI_STATUS_DUPLEX, &duplex, NULL, VRAXAPI_SET_VERSION_ONLY) +
           get_caps(1u, VRAXAPI_CAPS_MAX_COPIES, NULL);
    /* The printer name is an ordinary narrow string literal, and the result has to convert to the
       32-bit handle type without a cast. */
    handle = enable("printer");
    /* C does not fix the order in which the operands of + are evaluated, so this sum shows
       argument and result types and not a sequence of calls. An application needs separate
       statements to be sure that init comes first and disable last. */
    sum += check_api_ver("printer") + init(handle, &init_record) +
           get_caps(handle, ids[3], NULL) +
           set_status(handle, 1u, &head, changes, 0) + get_status(handle, 1u, &head, 1) +
           get_status(handle, VRAXAPI_STATUS_DRIVER_INFO, &info, 1) +
           get_devmode(handle, 0x1, devmode) + get_devmode_ex(handle, 0x8, devmode, devmode) +
           save_quality(handle) + restore_quality(handle) + get_last_error(handle) +
           get_status(handle, 7u, &status, 2) + get_status(handle, 43u, &balance, 1) +
           disable(handle);
    /* The snapshot travels as the 32-bit answer and back as a pointer. */
    {
      /* The build request passes NULL for the output because the result comes back in the return
         value, which is only 32 bits wide. */
      const int32_t answer = get_caps(handle, VRAXAPI_CAPS_SNAPSHOT_BUILD, NULL);
      /* Going through uintptr_t first gives the integer the width of a pointer, which avoids the
         warning for casting an integer of another size. The widening keeps the sign: 0x10002000
         stays the same address, while an answer with its top bit set gets all upper 32 bits set as
         well. */
      VRAXAPI_CAPS_SNAPSHOT* snapshot = (VRAXAPI_CAPS_SNAPSHOT*)(uintptr_t)answer;
      /* The pointer is tested before the count and the count before the list, so an empty list is
         never indexed. The value added is the first element of the first 24-byte name. */
      if (snapshot && snapshot->caps3Count > 0) sum += snapshot->caps3[0][0];
      /* The snapshot goes back through the same export that built it, under the free id and not
         through the C library's free. Any read of its lists belongs above this line. */
      sum += get_caps(handle, VRAXAPI_CAPS_SNAPSHOT_FREE, snapshot);
    }
  }
  /* Using sum, the first error code and the default level in the result keeps them from being
     reported as unused. The casts bring the level and the total to the expected signed types
     explicitly, so strict conversion warnings have nothing to report. */
  return (int)(sum + errors[0] + (int32_t)VRAXAPI_LEVEL_DEFAULT);
}
