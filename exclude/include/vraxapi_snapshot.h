/* The all-capabilities snapshot of VRAXDrvGetCaps: one call answers every capability of the
 * items supported at the level in use, in one record the library allocates.
 *
 *   int32_t answer = getCaps(handle, VRAXAPI_CAPS_SNAPSHOT_BUILD, NULL);
 *   VRAXAPI_CAPS_SNAPSHOT* s = (VRAXAPI_CAPS_SNAPSHOT*)(uintptr_t)answer;
 *   ...
 *   getCaps(handle, VRAXAPI_CAPS_SNAPSHOT_FREE, s);
 *
 * The answer is the record's address: the library keeps the record below 2 GB, so the
 * positive 32-bit answer widened back to a pointer is the record itself. 0 means no snapshot
 * (last error VRAXAPI_ERR_FAILED). Free it exactly once, with the pointer as answered: the free
 * call releases only a record the build call answered and not yet freed (answer 1, also for
 * NULL) and refuses anything else (answer -1, last error VRAXAPI_ERR_NULL_RECORD, nothing
 * freed). A record stays valid after its handle is closed; free it through any open handle.
 *
 * Layout: capability item n is the field capsN. A scalar holds the item's answer (-1 included).
 * A pair holds the two numbers the item writes (0 and 0 when it fails or is refused). A list is
 * a count (capsNCount) and a pointer at the next multiple of 8; a count of 0 has a null
 * pointer. Items not offered at the level in use, and the items of a status item that is not
 * supported, hold 0: at levels 5 and below everything from caps66 (offset 468) on is 0.
 *
 * A list that cannot be read fails only its own group, the capabilities of one status item:
 * its count holds -1 (VRAXAPI_CAPS_LIST_FAILED) with a null pointer, the fields of that group
 * after it hold 0, and the snapshot goes on with the next group. So a snapshot that answers is
 * complete except for the groups whose lists say -1. Name lists are ANSI in the system code
 * page, each name in a slot of fixed width, NUL-terminated within its slot. Included by
 * vraxapi.h. */
#ifndef VRAXAPI_SNAPSHOT_H
#define VRAXAPI_SNAPSHOT_H

#include <stddef.h>
#include <stdint.h>

#ifndef VRAXAPI_STATIC_ASSERT
#ifdef __cplusplus
#define VRAXAPI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VRAXAPI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The count of a list that failed; its pointer is null. */
#define VRAXAPI_CAPS_LIST_FAILED (-1)
/* Size of the record. */
#define VRAXAPI_CAPS_SNAPSHOT_SIZE 1144

/* An element of item 12's list. */
typedef struct VRAXAPI_CAPS_SIZE {
  int32_t width;
  int32_t length;
} VRAXAPI_CAPS_SIZE;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_CAPS_SIZE) == 8, "VRAXAPI_CAPS_SIZE is 8 bytes");

/* The list items of VRAXDrvGetCaps, as X(id, kind, element bytes): each answers its count with
 * a NULL buffer and fills a buffer of count elements. Names are ANSI slots of that width. */
#define VRAXAPI_CAPS_VALUES 1 /* u32 values */
#define VRAXAPI_CAPS_NAMES 2  /* names */
#define VRAXAPI_CAPS_SIZES 3  /* VRAXAPI_CAPS_SIZE */
#define VRAXAPI_CAPS_LISTS(X) \
  X(2, VRAXAPI_CAPS_VALUES, 4) X(3, VRAXAPI_CAPS_NAMES, 24) X(4, VRAXAPI_CAPS_VALUES, 4) \
  X(5, VRAXAPI_CAPS_NAMES, 64) X(6, VRAXAPI_CAPS_VALUES, 4) X(7, VRAXAPI_CAPS_NAMES, 64) \
  X(10, VRAXAPI_CAPS_VALUES, 4) X(11, VRAXAPI_CAPS_NAMES, 64) X(12, VRAXAPI_CAPS_SIZES, 8) \
  X(15, VRAXAPI_CAPS_VALUES, 4) X(16, VRAXAPI_CAPS_NAMES, 64) X(18, VRAXAPI_CAPS_VALUES, 4) \
  X(30, VRAXAPI_CAPS_VALUES, 4) X(32, VRAXAPI_CAPS_VALUES, 4) X(33, VRAXAPI_CAPS_NAMES, 64) \
  X(39, VRAXAPI_CAPS_VALUES, 4) X(40, VRAXAPI_CAPS_VALUES, 4) X(41, VRAXAPI_CAPS_VALUES, 4) \
  X(45, VRAXAPI_CAPS_VALUES, 4) X(47, VRAXAPI_CAPS_VALUES, 4) X(54, VRAXAPI_CAPS_VALUES, 4) \
  X(56, VRAXAPI_CAPS_VALUES, 4) X(61, VRAXAPI_CAPS_VALUES, 4) X(66, VRAXAPI_CAPS_VALUES, 4) \
  X(67, VRAXAPI_CAPS_VALUES, 4) X(75, VRAXAPI_CAPS_VALUES, 4) X(77, VRAXAPI_CAPS_VALUES, 4) \
  X(85, VRAXAPI_CAPS_VALUES, 4) X(86, VRAXAPI_CAPS_NAMES, 64) X(92, VRAXAPI_CAPS_VALUES, 4) \
  X(93, VRAXAPI_CAPS_VALUES, 4) X(103, VRAXAPI_CAPS_VALUES, 4) X(104, VRAXAPI_CAPS_VALUES, 4) \
  X(105, VRAXAPI_CAPS_VALUES, 4) X(106, VRAXAPI_CAPS_VALUES, 4) X(107, VRAXAPI_CAPS_VALUES, 4) \
  X(109, VRAXAPI_CAPS_VALUES, 4) X(127, VRAXAPI_CAPS_NAMES, 260) X(266, VRAXAPI_CAPS_VALUES, 4) \
  X(267, VRAXAPI_CAPS_NAMES, 64) X(268, VRAXAPI_CAPS_VALUES, 4) X(269, VRAXAPI_CAPS_NAMES, 64) \
  X(271, VRAXAPI_CAPS_VALUES, 4) X(272, VRAXAPI_CAPS_NAMES, 64) X(275, VRAXAPI_CAPS_VALUES, 4) \
  X(277, VRAXAPI_CAPS_VALUES, 4) X(278, VRAXAPI_CAPS_VALUES, 4) X(279, VRAXAPI_CAPS_NAMES, 64) \
  X(281, VRAXAPI_CAPS_VALUES, 4) X(282, VRAXAPI_CAPS_NAMES, 64)
/* The pair items, as X(id, bytes of each number): they write a width and a length into the
 * buffer (4 or 8 bytes, cleared by the caller). Every other id answers one number. */
#define VRAXAPI_CAPS_PAIRS(X) X(13, 2) X(14, 2) X(20, 2) X(21, 2) X(124, 4) X(125, 4)

/* The record; byte offsets beside the fields. Bytes not named are 0. Items 58, 59, 68 and the
 * keyed capability have no field. */
typedef struct VRAXAPI_CAPS_SNAPSHOT {
  /* The list of supported status ids (as VRAXAPI_CAPS_SUPPORTED_STATUS answers it): 32 bytes
   * below level 6, 64 bytes from level 6. */
  uint8_t* statusBits; /* 0 */
  int32_t caps1; /* 8 */
  int32_t caps2Count; /* 12 */
  uint32_t* caps2; /* 16 */
  int32_t caps3Count; /* 24 */
  char (*caps3)[24]; /* 32 */
  int32_t caps4Count; /* 40 */
  uint32_t* caps4; /* 48 */
  int32_t caps5Count; /* 56 */
  char (*caps5)[64]; /* 64 */
  int32_t caps6Count; /* 72 */
  uint32_t* caps6; /* 80 */
  int32_t caps7Count; /* 88 */
  char (*caps7)[64]; /* 96 */
  int32_t caps8; /* 104 */
  int32_t caps9; /* 108 */
  int32_t caps10Count; /* 112 */
  uint32_t* caps10; /* 120 */
  int32_t caps11Count; /* 128 */
  char (*caps11)[64]; /* 136 */
  int32_t caps12Count; /* 144 */
  VRAXAPI_CAPS_SIZE* caps12; /* 152 */
  int16_t caps13[2]; /* 160: width, length */
  int16_t caps14[2]; /* 164: width, length */
  int32_t caps15Count; /* 168 */
  uint32_t* caps15; /* 176 */
  int32_t caps16Count; /* 184 */
  char (*caps16)[64]; /* 192 */
  int32_t caps17; /* 200 */
  int32_t caps18Count; /* 204 */
  uint32_t* caps18; /* 208 */
  int32_t caps19; /* 216 */
  int16_t caps20[2]; /* 220: width, length */
  int16_t caps21[2]; /* 224: width, length */
  int32_t caps22; /* 228 */
  int32_t caps23; /* 232 */
  int32_t caps24; /* 236 */
  int32_t caps25; /* 240 */
  int32_t caps26; /* 244 */
  int32_t caps27; /* 248 */
  int32_t caps28; /* 252 */
  int32_t caps29; /* 256 */
  int32_t caps30Count; /* 260 */
  uint32_t* caps30; /* 264 */
  int32_t caps31; /* 272 */
  int32_t caps32Count; /* 276 */
  uint32_t* caps32; /* 280 */
  int32_t caps33Count; /* 288 */
  char (*caps33)[64]; /* 296 */
  int32_t caps34; /* 304 */
  int32_t caps35; /* 308 */
  int32_t caps36; /* 312 */
  int32_t caps37; /* 316 */
  int32_t caps38; /* 320 */
  int32_t caps39Count; /* 324 */
  uint32_t* caps39; /* 328 */
  int32_t caps40Count; /* 336 */
  uint32_t* caps40; /* 344 */
  int32_t caps41Count; /* 352 */
  uint32_t* caps41; /* 360 */
  int32_t caps42; /* 368 */
  int32_t caps43; /* 372 */
  int32_t caps44; /* 376 */
  int32_t caps45Count; /* 380 */
  uint32_t* caps45; /* 384 */
  int32_t caps46; /* 392 */
  int32_t caps47Count; /* 396 */
  uint32_t* caps47; /* 400 */
  int32_t caps48; /* 408 */
  int32_t caps49; /* 412 */
  int32_t caps50; /* 416 */
  int32_t caps51; /* 420 */
  int32_t caps52; /* 424 */
  int32_t caps53; /* 428 */
  int32_t caps54Count; /* 432 */
  uint32_t* caps54; /* 440 */
  int32_t caps55; /* 448 */
  int32_t caps56Count; /* 452 */
  uint32_t* caps56; /* 456 */
  int32_t caps57; /* 464 */
  int32_t caps66Count; /* 468 */
  uint32_t* caps66; /* 472 */
  int32_t caps67Count; /* 480 */
  uint32_t* caps67; /* 488 */
  int32_t caps60; /* 496 */
  int32_t caps257; /* 500 */
  int32_t caps61Count; /* 504 */
  uint32_t* caps61; /* 512 */
  int32_t caps62; /* 520 */
  int32_t caps258; /* 524 */
  int32_t caps259; /* 528 */
  int32_t caps63; /* 532 */
  int32_t caps260; /* 536 */
  int32_t caps261; /* 540 */
  int32_t caps64; /* 544 */
  int32_t caps262; /* 548 */
  int32_t caps263; /* 552 */
  int32_t caps65; /* 556 */
  int32_t caps264; /* 560 */
  int32_t caps265; /* 564 */
  int32_t caps266Count; /* 568 */
  uint32_t* caps266; /* 576 */
  int32_t caps267Count; /* 584 */
  char (*caps267)[64]; /* 592 */
  int32_t caps268Count; /* 600 */
  uint32_t* caps268; /* 608 */
  int32_t caps269Count; /* 616 */
  char (*caps269)[64]; /* 624 */
  int32_t caps270; /* 632 */
  int32_t caps271Count; /* 636 */
  uint32_t* caps271; /* 640 */
  int32_t caps272Count; /* 648 */
  char (*caps272)[64]; /* 656 */
  int32_t caps69; /* 664 */
  int32_t caps273; /* 668 */
  int32_t caps274; /* 672 */
  int32_t caps275Count; /* 676 */
  uint32_t* caps275; /* 680 */
  int32_t caps70; /* 688 */
  int32_t caps71; /* 692 */
  int32_t caps72; /* 696 */
  int32_t caps73; /* 700 */
  int32_t caps74; /* 704 */
  int32_t caps75Count; /* 708 */
  uint32_t* caps75; /* 712 */
  int32_t caps76; /* 720 */
  int32_t caps77Count; /* 724 */
  uint32_t* caps77; /* 728 */
  int32_t caps78; /* 736 */
  int32_t caps79; /* 740 */
  int32_t caps80; /* 744 */
  int32_t caps81; /* 748 */
  int32_t caps82; /* 752 */
  int32_t caps83; /* 756 */
  int32_t caps276; /* 760 */
  int32_t caps277Count; /* 764 */
  uint32_t* caps277; /* 768 */
  int32_t caps278Count; /* 776 */
  uint32_t* caps278; /* 784 */
  int32_t caps279Count; /* 792 */
  char (*caps279)[64]; /* 800 */
  int32_t caps280; /* 808 */
  int32_t caps281Count; /* 812 */
  uint32_t* caps281; /* 816 */
  int32_t caps282Count; /* 824 */
  char (*caps282)[64]; /* 832 */
  int32_t caps85Count; /* 840 */
  uint32_t* caps85; /* 848 */
  int32_t caps86Count; /* 856 */
  char (*caps86)[64]; /* 864 */
  int32_t caps84; /* 872 */
  int32_t caps87; /* 876 */
  int32_t caps88; /* 880 */
  int32_t caps89; /* 884 */
  int32_t caps90; /* 888 */
  int32_t caps91; /* 892 */
  int32_t caps92Count; /* 896 */
  uint32_t* caps92; /* 904 */
  int32_t caps93Count; /* 912 */
  uint32_t* caps93; /* 920 */
  int32_t caps94; /* 928 */
  int32_t caps95; /* 932 */
  int32_t caps96; /* 936 */
  int32_t caps97; /* 940 */
  int32_t caps98; /* 944 */
  int32_t caps99; /* 948 */
  int32_t caps100; /* 952 */
  int32_t caps101; /* 956 */
  int32_t caps102; /* 960 */
  int32_t caps103Count; /* 964 */
  uint32_t* caps103; /* 968 */
  int32_t caps104Count; /* 976 */
  uint32_t* caps104; /* 984 */
  int32_t caps105Count; /* 992 */
  uint32_t* caps105; /* 1000 */
  int32_t caps106Count; /* 1008 */
  uint32_t* caps106; /* 1016 */
  int32_t caps107Count; /* 1024 */
  uint32_t* caps107; /* 1032 */
  int32_t caps108; /* 1040 */
  int32_t caps109Count; /* 1044 */
  uint32_t* caps109; /* 1048 */
  int32_t caps110; /* 1056 */
  int32_t caps111; /* 1060 */
  int32_t caps112; /* 1064 */
  int32_t caps113; /* 1068 */
  int32_t caps114; /* 1072 */
  int32_t caps115; /* 1076 */
  int32_t caps116; /* 1080 */
  int32_t caps117; /* 1084 */
  int32_t caps118; /* 1088 */
  int32_t caps119; /* 1092 */
  int32_t caps120; /* 1096 */
  int32_t caps121; /* 1100 */
  int32_t caps122; /* 1104 */
  int32_t caps123; /* 1108 */
  int32_t caps124[2]; /* 1112: width, length */
  int32_t caps125[2]; /* 1120: width, length */
  int32_t caps126; /* 1128 */
  int32_t caps127Count; /* 1132 */
  char (*caps127)[260]; /* 1136 */
} VRAXAPI_CAPS_SNAPSHOT;

VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_CAPS_SNAPSHOT) == VRAXAPI_CAPS_SNAPSHOT_SIZE,
                      "VRAXAPI_CAPS_SNAPSHOT is 1144 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, statusBits) == 0, "status ids at 0");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps1) == 8, "item 1 at 8");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps2Count) == 12 &&
                          offsetof(VRAXAPI_CAPS_SNAPSHOT, caps2) == 16,
                      "item 2 at 12 and 16");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps13) == 160, "item 13 at 160");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps66Count) == 468,
                      "the items of level 6 and above start at 468");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps124) == 1112, "item 124 at 1112");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CAPS_SNAPSHOT, caps127Count) == 1132 &&
                          offsetof(VRAXAPI_CAPS_SNAPSHOT, caps127) == 1136,
                      "item 127 at 1132 and 1136");

#ifdef __cplusplus
}
#endif

#endif /* VRAXAPI_SNAPSHOT_H */
