/* The item catalogue of VRAXDrvSetStatus, VRAXDrvGetStatus and VRAXDrvGetCaps: every status id
 * and capability id by name, the record each status id reads and writes, and the units of its
 * fields. Included by vraxapi.h.
 *
 * Units. Lengths are in 0.1 mm unless a field says "display unit": the display unit is the
 * one the user chose in the driver's pages (0.1 mm or 0.01 inch) and the interface cannot read
 * it, so an application that sets a custom paper size (VRAXAPI_STATUS_PAPER_SIZE, paper
 * VRAXAPI_PAPER_CUSTOM) either knows its user's choice or reads the size back after the set.
 * Capability extents (VRAXAPI_CAPS_MAX_EXTENT and the other extents) and the lists of paper
 * dimensions are in 0.1 mm. Values that are not lengths are the driver's own codes: ask the
 * capability that lists them (e.g. VRAXAPI_CAPS_PAPERS for paper sizes) instead of guessing.
 *
 * Read back. A set that answers success has stored a value the printer's rules accept, but the
 * rules may then change what was set or other items with it (the change list names the other
 * items, not always the item itself). Example: on a printer without a duplex unit,
 * VRAXDrvSetStatus(VRAXAPI_STATUS_DUPLEX, type 2, duplex on) answers 0, its change list does
 * not name item 15, and a following get reads type 1. Read an item back whenever its value
 * matters. */
#ifndef VRAXAPI_ITEMS_H
#define VRAXAPI_ITEMS_H

#include <stddef.h>
#include <stdint.h>

#include "vraxapi.h" /* VRAXAPI_STATIC_ASSERT, VRAXAPI_STATUS_RECORD */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status ids ----
 * X(id, NAME, level, versions, bytes, record): the id VRAXAPI_STATUS_NAME exists from API
 * level `level` on; `versions` is the highest record version; `bytes` the record size of that
 * version (VRAXDrvGetStatus with a NULL record answers it); `record` the type to pass. Unless a
 * line says otherwise a 32-byte record carries the item's value in `value` (byte 4) and, for
 * the items with an on/off switch, the switch in `switchValue` (byte 28); a get writes only
 * the fields named, the other bytes keep what the caller put there. Ids 37, 44, 80-256 and 263
 * do not exist. */
#define VRAXAPI_STATUS_ITEMS(X)                                                               \
  X(1, PRESET_FILE, 1, 1, 824, VRAXAPI_PRESET_RECORD)         /* fileName in; name, comment */ \
  X(2, PAPER_SOURCE, 1, 1, 32, VRAXAPI_STATUS_RECORD)         /* value: tray, caps 2 lists */  \
  X(3, MEDIA_TYPE, 1, 1, 32, VRAXAPI_STATUS_RECORD)           /* value: caps 4 lists */        \
  X(4, OUTPUT_TRAY, 1, 1, 32, VRAXAPI_STATUS_RECORD)          /* value: caps 6 lists */        \
  X(5, COLOR, 1, 1, 32, VRAXAPI_STATUS_RECORD)                /* value: 1 mono, 2 colour */    \
  X(6, ORIENTATION, 1, 1, 32, VRAXAPI_STATUS_RECORD)          /* value: 1 portrait, 2 land. */ \
  X(7, PAPER_SIZE, 1, 2, 32, VRAXAPI_PAPER_SIZE_RECORD)       /* see the record */             \
  X(8, OUTPUT_PAPER_SIZE, 1, 3, 32, VRAXAPI_PAPER_SIZE_RECORD) /* see the record */            \
  X(9, COPIES, 1, 1, 32, VRAXAPI_STATUS_RECORD)               /* value: 1 to caps 17 */        \
  X(10, JOB_TYPE, 1, 3, 484, VRAXAPI_JOB_TYPE_RECORD)         /* print method, identity */     \
  X(11, SCALE, 1, 2, 32, VRAXAPI_SCALE_RECORD)                /* see the record */             \
  X(12, COVER_SHEET, 1, 1, 32, VRAXAPI_SHEET_RECORD)          /* type, tray, switch */         \
  X(13, MARK_SHEET, 1, 1, 32, VRAXAPI_SHEET_RECORD)           /* type, tray, switch */         \
  X(14, NUP, 1, 2, 32, VRAXAPI_NUP_RECORD)                    /* see the record */             \
  X(15, DUPLEX, 1, 1, 32, VRAXAPI_DUPLEX_RECORD)              /* see the record */             \
  X(16, APP_STAMP, 1, 3, 420, VRAXAPI_STAMP_RECORD)           /* the application stamp */      \
  X(17, WATERMARK, 1, 1, 32, VRAXAPI_STATUS_RECORD)           /* value: caps 32, switch */     \
  X(18, IMAGE_SHIFT, 1, 1, 32, VRAXAPI_SHIFT_RECORD)          /* see the record */             \
  X(19, SORT, 1, 2, 32, VRAXAPI_SORT_RECORD)                  /* see the record */             \
  X(20, STAPLE, 1, 1, 32, VRAXAPI_STATUS_RECORD)              /* value: caps 40, switch */     \
  X(21, PUNCH, 1, 1, 32, VRAXAPI_STATUS_RECORD)               /* value: caps 41, switch */     \
  X(22, OUTPUT_DIRECTION, 1, 1, 32, VRAXAPI_STATUS_RECORD)    /* value */                      \
  X(23, ORDERLY_OUTPUT, 1, 1, 32, VRAXAPI_STATUS_RECORD)      /* value */                      \
  X(24, BLANK_SHEET, 1, 1, 32, VRAXAPI_STATUS_RECORD)         /* value */                      \
  X(25, EMULATION, 1, 1, 32, VRAXAPI_STATUS_RECORD)           /* value: caps 45 lists */       \
  X(26, USER_ID, 1, 1, 392, VRAXAPI_JOB_TYPE_RECORD)          /* flags, userId; 392 bytes */   \
  X(27, PRINT_AREA, 1, 1, 32, VRAXAPI_STATUS_RECORD)          /* value: caps 47 lists */       \
  X(28, PAPER_ROTATION, 1, 3, 32, VRAXAPI_ROTATION_RECORD)    /* see the record */             \
  X(29, ACTION_MERGE, 1, 1, 32, VRAXAPI_STATUS_RECORD)        /* value: 0 or 1 */              \
  X(30, ACTION_PROOF, 1, 1, 32, VRAXAPI_STATUS_RECORD)        /* value: 0 or 1 */              \
  X(31, ACTION_SECURE, 1, 1, 32, VRAXAPI_STATUS_RECORD)       /* value: 0 or 1 */              \
  X(32, ACTION_STORED, 1, 1, 32, VRAXAPI_STATUS_RECORD)       /* value: 0 or 1 */              \
  X(33, ACTION_OVERLAY, 1, 1, 32, VRAXAPI_STATUS_RECORD)      /* value: 0 or 1 */              \
  X(34, RESOLUTION, 1, 1, 32, VRAXAPI_STATUS_RECORD)          /* value: id, caps 54 lists */   \
  X(35, COLOR_PLANES, 1, 1, 32, VRAXAPI_PLANES_RECORD)        /* see the record */             \
  X(36, UNUSED_36, 4, 1, 0, VRAXAPI_STATUS_RECORD)            /* no handler: always -1 */      \
  X(38, ADJUST_MODE, 6, 1, 32, VRAXAPI_STATUS_RECORD)         /* value */                      \
  X(39, COLOR_MODE, 6, 1, 32, VRAXAPI_COLOR_RECORD)           /* caps 61 lists */              \
  X(40, BRIGHTNESS, 6, 1, 32, VRAXAPI_COLOR_RECORD)           /* caps 258, 259 limits */       \
  X(41, CONTRAST, 6, 1, 32, VRAXAPI_COLOR_RECORD)             /* caps 260, 261 limits */       \
  X(42, SATURATION, 6, 1, 32, VRAXAPI_COLOR_RECORD)           /* caps 262, 263 limits */       \
  X(43, COLOR_BALANCE, 6, 1, 32, VRAXAPI_COLOR_BALANCE_RECORD) /* caps 264, 265 limits */      \
  X(45, FIT_TO_A4, 6, 1, 32, VRAXAPI_STATUS_RECORD)           /* value */                      \
  X(46, COLOR_REVISION, 7, 1, 32, VRAXAPI_COLOR_RECORD)       /* value */                      \
  X(47, HEADER_FOOTER, 8, 2, 108, VRAXAPI_HEADER_FOOTER_RECORD) /* see the record */           \
  X(48, EMF_SPOOL, 10, 1, 32, VRAXAPI_STATUS_RECORD)          /* value */                      \
  X(49, IMAGE_PRINT, 10, 1, 32, VRAXAPI_STATUS_RECORD)        /* value */                      \
  X(50, DRIVER_INFO, 10, 1, 300, VRAXAPI_DRIVER_INFO_RECORD)  /* by selector */                \
  X(51, FOLD, 10, 1, 32, VRAXAPI_STATUS_RECORD)               /* value: type, switch */        \
  X(52, JOB_COMPLETE_NOTICE, 10, 1, 32, VRAXAPI_STATUS_RECORD) /* value; caps 80 gates */      \
  X(53, JOB_ERROR_NOTICE, 10, 1, 32, VRAXAPI_STATUS_RECORD)   /* value; caps 81 gates */       \
  X(54, AUTHENTICATION_MODE, 10, 1, 32, VRAXAPI_STATUS_RECORD) /* value 0-2, read only */      \
  X(55, COPY_PROTECT, 11, 1, 172, VRAXAPI_COPY_PROTECT_RECORD) /* caps 84 gates */             \
  X(56, STORED_PRESET, 11, 2, 824, VRAXAPI_PRESET_RECORD)     /* presetNumber in */            \
  X(57, PREVIEW, 12, 1, 32, VRAXAPI_STATUS_RECORD)            /* value; caps 87 gates */       \
  X(58, MANUAL_TRAY_ORIENTATION, 12, 1, 32, VRAXAPI_STATUS_RECORD) /* value, value2 */         \
  X(59, AUTHENTICATION, 12, 1, 524, VRAXAPI_AUTH_RECORD)      /* secrets set only */           \
  X(60, NETWORK_KEY, 12, 1, 44, VRAXAPI_NETWORK_KEY_RECORD)   /* secret set only */            \
  X(61, LOAD_SHARE, 13, 1, 32, VRAXAPI_STATUS_RECORD)         /* value: caps 93 lists */       \
  X(62, INDEX_ROTATION, 13, 1, 32, VRAXAPI_STATUS_RECORD)     /* value 0-2 */                  \
  X(63, TRAY_INFO, 13, 1, 56, VRAXAPI_TRAY_INFO_RECORD)       /* tray in; read only */         \
  X(64, BACK_COVER, 13, 1, 32, VRAXAPI_COVER_RECORD)          /* see the record */             \
  X(65, REVERSE_COVER, 13, 1, 32, VRAXAPI_COVER_RECORD)       /* see the record */             \
  X(66, INSERT_MEDIA_TYPE, 13, 1, 32, VRAXAPI_STATUS_RECORD)  /* value: media type */          \
  X(67, CHAPTER, 13, 2, 40, VRAXAPI_CHAPTER_RECORD)           /* see the record */             \
  X(68, EDGE_CORNER, 14, 1, 32, VRAXAPI_STATUS_RECORD)        /* value: caps 109, switch */    \
  X(69, MARGIN_OVERLAP, 14, 1, 32, VRAXAPI_STATUS_RECORD)     /* value */                      \
  X(70, CROP_MARKS, 14, 1, 32, VRAXAPI_STATUS_RECORD)         /* value, value2 first page */   \
  X(71, CREEP_MARGIN, 14, 1, 32, VRAXAPI_CREEP_RECORD)        /* see the record */             \
  X(72, PAPER_FACE, 14, 1, 32, VRAXAPI_STATUS_RECORD)         /* value */                      \
  X(73, PAGE_SEPARATION, 15, 1, 32, VRAXAPI_STATUS_RECORD)    /* value; caps 118 gates */      \
  X(74, NEAR_STANDARD, 15, 1, 32, VRAXAPI_STATUS_RECORD)      /* value */                      \
  X(75, REDUCE_FONT, 15, 1, 32, VRAXAPI_STATUS_RECORD)        /* value, read only */           \
  X(76, ACTION_PAUSE, 15, 1, 32, VRAXAPI_STATUS_RECORD)       /* value: 0 or 1 */              \
  X(77, ACTION_SAVE, 15, 1, 32, VRAXAPI_STATUS_RECORD)        /* value: 0 or 1 */              \
  X(78, ACTION_PRINT_AND_SAVE, 15, 1, 32, VRAXAPI_STATUS_RECORD) /* value: 0 or 1 */           \
  X(79, FOLDING, 16, 1, 32, VRAXAPI_FOLDING_RECORD)           /* see the record */             \
  X(257, ADJUST_OBJECT, 6, 1, 32, VRAXAPI_STATUS_RECORD)      /* value */                      \
  X(258, USE_USER_MACRO, 6, 1, 0, VRAXAPI_STATUS_RECORD)      /* id only: use 262 */           \
  X(259, PRINT_MACRO, 6, 1, 0, VRAXAPI_STATUS_RECORD)         /* id only: use 262 */           \
  X(260, BALANCE_MACRO, 6, 1, 0, VRAXAPI_STATUS_RECORD)       /* id only: use 262 */           \
  X(261, USER_PRINT_MACRO, 6, 1, 0, VRAXAPI_STATUS_RECORD)    /* id only: use 262 */           \
  X(262, MACROS, 6, 1, 32, VRAXAPI_MACROS_RECORD)             /* see the record */             \
  X(264, TONER_SAVE, 6, 1, 32, VRAXAPI_STATUS_RECORD)         /* value: caps 275, switch */    \
  X(265, COLOR_MATCHING, 10, 1, 32, VRAXAPI_STATUS_RECORD)    /* value; caps 276 gates */      \
  X(266, ICM_METHOD, 10, 1, 32, VRAXAPI_STATUS_RECORD)        /* value: caps 277 lists */      \
  X(267, ICM_INTENT, 10, 1, 32, VRAXAPI_COLOR_RECORD)         /* caps 278 lists */             \
  X(268, PRINTER_SIDE, 10, 1, 32, VRAXAPI_STATUS_RECORD)      /* value; caps 280 gates */      \
  X(269, COLOR_MATCHING_MODE, 10, 1, 32, VRAXAPI_COLOR_RECORD) /* caps 281 lists */

#define VRAXAPI_STATUS_ENUM_(id, name, level, versions, bytes, record) \
  VRAXAPI_STATUS_##name = id,
typedef enum VRAXAPI_STATUS_ID {
  VRAXAPI_STATUS_ITEMS(VRAXAPI_STATUS_ENUM_)
} VRAXAPI_STATUS_ID;
#undef VRAXAPI_STATUS_ENUM_

/* ---- Records of the 32-byte status items ----
 * Each is a VRAXAPI_STATUS_RECORD with its fields named. All fields little-endian u32. */

/* The paper value of a custom size (items 7 and 8), and item 8's own codes. */
#define VRAXAPI_PAPER_CUSTOM 256u
#define VRAXAPI_PAPER_STORED_CUSTOM_FIRST 384u /* 384-393: custom sizes the user stored */
#define VRAXAPI_PAPER_STORED_CUSTOM_LAST 393u
#define VRAXAPI_OUTPUT_PAPER_CUSTOM 448u       /* item 8: a custom print size */
#define VRAXAPI_OUTPUT_PAPER_SAME 1024u        /* item 8: the same as the document paper */

/* Item 7 (paper size) and item 8 (output paper size).
 * Set, item 7: paper is a value of VRAXAPI_CAPS_PAPERS. For VRAXAPI_PAPER_CUSTOM width and
 *   length are the custom size IN THE DISPLAY UNIT, within the capability extents; the driver
 *   keeps custom sizes portrait, so when width > length the set exchanges the two, also in
 *   the caller's record. Version 2 (level 12) adds the orientation of the custom size.
 * Get, item 7: paper; width and length of the paper in 0.1 mm, except that a custom size too
 *   large for the device mode reads in the display unit; orientation (version 2) for custom
 *   sizes, else 0.
 * Item 8: output paper (a value of VRAXAPI_CAPS_OUTPUT_PAPERS); version 2 (level 10) adds
 *   width and length in 0.1 mm (custom sizes in the display unit), version 3 (level 12) the
 *   orientation. Output paper 448 cannot be read in version 1 (error 6). */
typedef struct VRAXAPI_PAPER_SIZE_RECORD {
  uint32_t version;     /* 0 */
  uint32_t paper;       /* 4 */
  uint32_t width;       /* 8 */
  uint32_t length;      /* 12 */
  uint32_t orientation; /* 16 */
  uint32_t reserved[3]; /* 20 */
} VRAXAPI_PAPER_SIZE_RECORD;

/* Item 11 (scale): the scale type (2 fits the page to the output paper: a get then reports
 * the fitted scale); horizontal and vertical in percent (caps 20 and 21 give the limits);
 * centering in version 2, answered at every level. */
typedef struct VRAXAPI_SCALE_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t horizontal;  /* 8 */
  uint32_t vertical;    /* 12 */
  uint32_t centering;   /* 16: version 2 */
  uint32_t reserved[2]; /* 20 */
  uint32_t switchValue; /* 28 */
} VRAXAPI_SCALE_RECORD;

/* Items 12 (cover sheet) and 13 (mark sheet): the sheet type, the tray it comes from and the
 * switch. */
typedef struct VRAXAPI_SHEET_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t tray;        /* 8 */
  uint32_t reserved[4]; /* 12 */
  uint32_t switchValue; /* 28 */
} VRAXAPI_SHEET_RECORD;

/* Item 14 (N-up): the N-up type (caps 105 lists) and, in version 2 (level 10), the page
 * border line. */
typedef struct VRAXAPI_NUP_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t borderLine;  /* 8: version 2 */
  uint32_t reserved[4]; /* 12 */
  uint32_t switchValue; /* 28 */
} VRAXAPI_NUP_RECORD;

/* Item 15 (duplex): the duplex type (caps 103 lists those the rules allow with duplex on),
 * the binding margins of odd and even pages in 0.1 mm (caps 26-29 give the limits; a get
 * reads 0 and 0 while the margin function is off) and the duplex switch (0 off, 1 on). */
typedef struct VRAXAPI_DUPLEX_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t marginOdd;   /* 8: 0.1 mm */
  uint32_t marginEven;  /* 12: 0.1 mm */
  uint32_t reserved[3]; /* 16 */
  uint32_t switchValue; /* 28 */
} VRAXAPI_DUPLEX_RECORD;

/* Item 18 (image shift): direction and the shifts in 0.1 mm (caps 35-38 give the limits; a get
 * reads 0 and 0 while the margin function is off). A get does not write switchValue. */
typedef struct VRAXAPI_SHIFT_RECORD {
  uint32_t version;     /* 0 */
  uint32_t direction;   /* 4 */
  uint32_t shiftX;      /* 8: 0.1 mm */
  uint32_t shiftY;      /* 12: 0.1 mm */
  uint32_t reserved[3]; /* 16 */
  uint32_t switchValue; /* 28 */
} VRAXAPI_SHIFT_RECORD;

/* Item 19 (sort): the sort type (caps 39 lists); version 2 (level 10) adds the separation
 * sheet and its cycle (caps 76 gives the largest cycle; 0 and 0 when it answers 0). */
typedef struct VRAXAPI_SORT_RECORD {
  uint32_t version;         /* 0 */
  uint32_t type;            /* 4 */
  uint32_t separationSheet; /* 8: version 2 */
  uint32_t separationCycle; /* 12: version 2 */
  uint32_t reserved[3];     /* 16 */
  uint32_t switchValue;     /* 28 */
} VRAXAPI_SORT_RECORD;

/* Item 28 (paper rotation): version 2 (level 12) adds the rotation mode, version 3 (level 14)
 * the N-up and booklet layouts (written only where the printer offers them). */
typedef struct VRAXAPI_ROTATION_RECORD {
  uint32_t version;      /* 0 */
  uint32_t rotation;     /* 4 */
  uint32_t mode;         /* 8: version 2 */
  uint32_t nupLayout;    /* 12: version 3 */
  uint32_t bookLayout;   /* 16: version 3 */
  uint32_t reserved[3];  /* 20 */
} VRAXAPI_ROTATION_RECORD;

/* Item 35 (colour planes): one on/off value per toner plane. */
typedef struct VRAXAPI_PLANES_RECORD {
  uint32_t version;     /* 0 */
  uint32_t cyan;        /* 4 */
  uint32_t magenta;     /* 8 */
  uint32_t yellow;      /* 12 */
  uint32_t black;       /* 16 */
  uint32_t reserved[3]; /* 20 */
} VRAXAPI_PLANES_RECORD;

/* Items 64 (back cover) and 65 (reverse cover): type 0 off, else the cover type; the tray it
 * comes from; whether it is printed outside. */
typedef struct VRAXAPI_COVER_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t tray;        /* 8 */
  uint32_t outside;     /* 12 */
  uint32_t reserved[4]; /* 16 */
} VRAXAPI_COVER_RECORD;

/* Item 71 (creep margin): inner and outer creep in 0.1 mm (caps 113-116 give the limits; a
 * get reads 0 and 0 while the margin function is off). */
typedef struct VRAXAPI_CREEP_RECORD {
  uint32_t version;     /* 0 */
  uint32_t inside;      /* 4: 0.1 mm */
  uint32_t outside;     /* 8: 0.1 mm */
  uint32_t reserved[5]; /* 12 */
} VRAXAPI_CREEP_RECORD;

/* Item 79 (folding): the folding type, VRAXAPI_FOLDING_OFF (255) while folding is off; the
 * sub-type of types 5, 6 and 7; flags 1 punch, 2 corner. */
typedef struct VRAXAPI_FOLDING_RECORD {
  uint32_t version;     /* 0 */
  uint32_t type;        /* 4 */
  uint32_t subType;     /* 8 */
  uint32_t flags;       /* 12 */
  uint32_t reserved[4]; /* 16 */
} VRAXAPI_FOLDING_RECORD;

/* Item 262 (quality macros): the print macro (caps 266), the colour balance macro (caps
 * 268), the user print macro (caps 271) and whether a user macro is used. */
typedef struct VRAXAPI_MACROS_RECORD {
  uint32_t version;        /* 0 */
  uint32_t printMacro;     /* 4 */
  uint32_t balanceMacro;   /* 8 */
  uint32_t userPrintMacro; /* 12 */
  uint32_t reserved[3];    /* 16 */
  uint32_t useUserMacro;   /* 28 */
} VRAXAPI_MACROS_RECORD;

#define VRAXAPI_CHECK_RECORD_(T, field, offset)                                  \
  VRAXAPI_STATIC_ASSERT(sizeof(T) == VRAXAPI_STATUS_RECORD_SIZE, #T " size");     \
  VRAXAPI_STATIC_ASSERT(offsetof(T, field) == (offset), #T " " #field " offset");
VRAXAPI_CHECK_RECORD_(VRAXAPI_PAPER_SIZE_RECORD, orientation, 16)
VRAXAPI_CHECK_RECORD_(VRAXAPI_SCALE_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_SHEET_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_NUP_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_DUPLEX_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_SHIFT_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_SORT_RECORD, switchValue, 28)
VRAXAPI_CHECK_RECORD_(VRAXAPI_ROTATION_RECORD, bookLayout, 16)
VRAXAPI_CHECK_RECORD_(VRAXAPI_PLANES_RECORD, black, 16)
VRAXAPI_CHECK_RECORD_(VRAXAPI_COVER_RECORD, outside, 12)
VRAXAPI_CHECK_RECORD_(VRAXAPI_CREEP_RECORD, outside, 8)
VRAXAPI_CHECK_RECORD_(VRAXAPI_FOLDING_RECORD, flags, 12)
VRAXAPI_CHECK_RECORD_(VRAXAPI_MACROS_RECORD, useUserMacro, 28)
#undef VRAXAPI_CHECK_RECORD_

/* ---- Capability ids ----
 * X(id, NAME, level, form): VRAXDrvGetCaps(handle, VRAXAPI_CAPS_NAME, buffer) exists from API
 * level `level` on (below it, and when the printer does not offer it, it answers 0). Forms:
 *   VRAXAPI_CAPS_ONE     one number, the buffer is not used (NULL);
 *   VRAXAPI_CAPS_PAIR    width and length written into the buffer (two i16, or two i32
 *                        for 124 and 125; VRAXAPI_CAPS_PAIRS): read them from there; an
 *                        answer of -1 is a failure;
 *   VRAXAPI_CAPS_VALUES, VRAXAPI_CAPS_NAMES, VRAXAPI_CAPS_SIZES   a list: ask with NULL for
 *                        the count, then pass count elements (VRAXAPI_CAPS_LISTS gives the
 *                        element size; name i names value i of the list before it).
 * Limits (MAX_ / MIN_) are of the item they name, lengths in 0.1 mm. A flag answers 1 when the
 * function is offered now, else 0. -1 is a failure (last error 100). */
#define VRAXAPI_CAPS_ONE 0
#define VRAXAPI_CAPS_PAIR 4
#define VRAXAPI_CAPS_ITEMS(X)                                                             \
  X(1, PRESENT, 1, VRAXAPI_CAPS_ONE)                       /* always 1 */                   \
  X(2, PAPER_SOURCES, 1, VRAXAPI_CAPS_VALUES)              /* status 2 */                   \
  X(3, PAPER_SOURCE_NAMES, 1, VRAXAPI_CAPS_NAMES)                                           \
  X(4, MEDIA_TYPES, 1, VRAXAPI_CAPS_VALUES)                /* status 3 */                   \
  X(5, MEDIA_TYPE_NAMES, 1, VRAXAPI_CAPS_NAMES)                                             \
  X(6, OUTPUT_TRAYS, 1, VRAXAPI_CAPS_VALUES)               /* status 4; first is 0 */       \
  X(7, OUTPUT_TRAY_NAMES, 1, VRAXAPI_CAPS_NAMES)                                            \
  X(8, COLOR_PRINTING, 1, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(9, LANDSCAPE, 1, VRAXAPI_CAPS_ONE)                     /* flag */                       \
  X(10, PAPERS, 1, VRAXAPI_CAPS_VALUES)                    /* status 7 */                   \
  X(11, PAPER_NAMES, 1, VRAXAPI_CAPS_NAMES)                                                 \
  X(12, PAPER_DIMENSIONS, 1, VRAXAPI_CAPS_SIZES)           /* of caps 10, 0.1 mm */         \
  X(13, MAX_EXTENT, 1, VRAXAPI_CAPS_PAIR)                  /* largest paper, 0.1 mm */      \
  X(14, MIN_EXTENT, 1, VRAXAPI_CAPS_PAIR)                  /* smallest paper, 0.1 mm */     \
  X(15, OUTPUT_PAPERS, 1, VRAXAPI_CAPS_VALUES)             /* status 8 */                   \
  X(16, OUTPUT_PAPER_NAMES, 1, VRAXAPI_CAPS_NAMES)                                          \
  X(17, MAX_COPIES, 1, VRAXAPI_CAPS_ONE)                   /* status 9 */                   \
  X(18, PRINT_METHODS, 1, VRAXAPI_CAPS_VALUES)             /* status 10 */                  \
  X(19, SCALING, 1, VRAXAPI_CAPS_ONE)                      /* flag */                       \
  X(20, MAX_SCALE, 1, VRAXAPI_CAPS_PAIR)                   /* percent */                    \
  X(21, MIN_SCALE, 1, VRAXAPI_CAPS_PAIR)                   /* percent */                    \
  X(22, COVER_SHEETS, 1, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(23, MARK_SHEETS, 1, VRAXAPI_CAPS_ONE)                  /* flag */                       \
  X(24, NUP, 1, VRAXAPI_CAPS_ONE)                          /* always 1 */                   \
  X(25, DUPLEX, 1, VRAXAPI_CAPS_ONE)                       /* flag: duplex possible */      \
  X(26, MAX_MARGIN_ODD, 1, VRAXAPI_CAPS_ONE)                                                \
  X(27, MIN_MARGIN_ODD, 1, VRAXAPI_CAPS_ONE)                                                \
  X(28, MAX_MARGIN_EVEN, 1, VRAXAPI_CAPS_ONE)                                               \
  X(29, MIN_MARGIN_EVEN, 1, VRAXAPI_CAPS_ONE)                                               \
  X(30, WATERMARK_KINDS, 1, VRAXAPI_CAPS_VALUES)           /* 1, 2, 3, 128 */               \
  X(31, WATERMARKS, 1, VRAXAPI_CAPS_ONE)                   /* flag */                       \
  X(32, WATERMARK_IDS, 1, VRAXAPI_CAPS_VALUES)             /* status 17: 256, 1..N */       \
  X(33, WATERMARK_NAMES, 1, VRAXAPI_CAPS_NAMES)                                             \
  X(34, IMAGE_SHIFT, 1, VRAXAPI_CAPS_ONE)                  /* flag */                       \
  X(35, MAX_SHIFT_X, 1, VRAXAPI_CAPS_ONE)                                                   \
  X(36, MIN_SHIFT_X, 1, VRAXAPI_CAPS_ONE)                                                   \
  X(37, MAX_SHIFT_Y, 1, VRAXAPI_CAPS_ONE)                                                   \
  X(38, MIN_SHIFT_Y, 1, VRAXAPI_CAPS_ONE)                                                   \
  X(39, SORT_TYPES, 1, VRAXAPI_CAPS_VALUES)                                                 \
  X(40, STAPLE_TYPES, 1, VRAXAPI_CAPS_VALUES)                                               \
  X(41, PUNCH_TYPES, 1, VRAXAPI_CAPS_VALUES)                                                \
  X(42, OUTPUT_DIRECTION, 1, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(43, ORDERLY_OUTPUT, 1, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(44, BLANK_SHEET, 1, VRAXAPI_CAPS_ONE)                  /* flag */                       \
  X(45, EMULATIONS, 1, VRAXAPI_CAPS_VALUES)                                                 \
  X(46, USER_ID, 1, VRAXAPI_CAPS_ONE)                      /* flag */                       \
  X(47, PRINT_AREAS, 1, VRAXAPI_CAPS_VALUES)                                                \
  X(48, PAPER_ROTATION, 1, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(49, BINDERY_INSTALLED, 1, VRAXAPI_CAPS_ONE)            /* flag */                       \
  X(50, HARD_DISK, 1, VRAXAPI_CAPS_ONE)                    /* flag */                       \
  X(51, HARD_DISK_2, 1, VRAXAPI_CAPS_ONE)                  /* the same as 50 */             \
  X(52, STORED_PRINT, 1, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(53, OVERLAY_PRINT, 1, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(54, RESOLUTIONS, 1, VRAXAPI_CAPS_VALUES)               /* status 34 */                  \
  X(55, COLOR_PLANES, 1, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(56, MARK_PAPER_TYPES, 2, VRAXAPI_CAPS_VALUES)          /* last is 0 */                  \
  X(57, EXTRA_FUNCTION_2, 4, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(60, COLOR_ADJUSTMENT, 6, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(61, COLOR_MODES, 6, VRAXAPI_CAPS_VALUES)               /* status 39 */                  \
  X(62, BRIGHTNESS, 6, VRAXAPI_CAPS_ONE)                   /* flag */                       \
  X(63, CONTRAST, 6, VRAXAPI_CAPS_ONE)                     /* flag */                       \
  X(64, SATURATION, 6, VRAXAPI_CAPS_ONE)                   /* flag */                       \
  X(65, COLOR_BALANCE, 6, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(66, STAPLE_TYPES_OFFERED, 6, VRAXAPI_CAPS_VALUES)                                       \
  X(67, PUNCH_TYPES_OFFERED, 6, VRAXAPI_CAPS_VALUES)                                        \
  X(69, FIT_TO_A4, 6, VRAXAPI_CAPS_ONE)                    /* flag */                       \
  X(70, COLOR_REVISION, 7, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(71, HEADER_FOOTER_DATE, 8, VRAXAPI_CAPS_ONE)           /* flag */                       \
  X(72, EMF_SPOOL, 10, VRAXAPI_CAPS_ONE)                   /* flag */                       \
  X(73, IMAGE_PRINT, 10, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(74, LEVEL_10, 10, VRAXAPI_CAPS_ONE)                    /* 1 from level 10 */            \
  X(75, FOLDING_KINDS, 10, VRAXAPI_CAPS_VALUES)                                             \
  X(76, MAX_SEPARATION_CYCLE, 10, VRAXAPI_CAPS_ONE)                                         \
  X(77, TWO_PLANE_STAMPS, 10, VRAXAPI_CAPS_VALUES)                                          \
  X(78, WATERMARK_ORDER, 10, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(79, HEADER_FOOTER_ORDER, 10, VRAXAPI_CAPS_ONE)         /* flag */                       \
  X(80, JOB_COMPLETE_NOTICE, 10, VRAXAPI_CAPS_ONE)         /* flag */                       \
  X(81, JOB_ERROR_NOTICE, 10, VRAXAPI_CAPS_ONE)            /* flag */                       \
  X(82, AUTHENTICATION, 10, VRAXAPI_CAPS_ONE)              /* 0, 1 or 2 */                  \
  X(83, JOB_PASSWORD_LENGTH, 10, VRAXAPI_CAPS_ONE)         /* characters */                 \
  X(84, COPY_PROTECT, 11, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(85, PRESET_NUMBERS, 11, VRAXAPI_CAPS_VALUES)           /* status 56: 1..N */            \
  X(86, PRESET_NAMES, 11, VRAXAPI_CAPS_NAMES)                                               \
  X(87, PREVIEW, 12, VRAXAPI_CAPS_ONE)                     /* flag */                       \
  X(88, MANUAL_TRAY_ORIENTATION, 12, VRAXAPI_CAPS_ONE)     /* flag */                       \
  X(89, AUTHENTICATION_MODE, 12, VRAXAPI_CAPS_ONE)         /* the current mode */           \
  X(90, USER_NAME_LENGTH, 12, VRAXAPI_CAPS_ONE)            /* characters */                 \
  X(91, PASSWORD_LENGTH, 12, VRAXAPI_CAPS_ONE)             /* characters */                 \
  X(92, AUTHENTICATION_MODES, 12, VRAXAPI_CAPS_VALUES)                                      \
  X(93, LOAD_SHARE_CHOICES, 13, VRAXAPI_CAPS_VALUES)       /* status 61 */                  \
  X(94, INDEX_ROTATION, 13, VRAXAPI_CAPS_ONE)              /* flag */                       \
  X(95, LEVEL_13, 13, VRAXAPI_CAPS_ONE)                    /* 1 from level 13 */            \
  X(96, BACK_COVER, 13, VRAXAPI_CAPS_ONE)                  /* flag */                       \
  X(97, REVERSE_COVER, 13, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(98, INSERT_MEDIA_TYPES, 13, VRAXAPI_CAPS_ONE)          /* flag */                       \
  X(99, CHAPTERS, 13, VRAXAPI_CAPS_ONE)                    /* flag */                       \
  X(100, MAX_CHAPTERS, 13, VRAXAPI_CAPS_ONE)                                                \
  X(101, NUP_LAYOUT, 14, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(102, BOOKLET_LAYOUT, 14, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(103, DUPLEX_TYPES_ALLOWED, 14, VRAXAPI_CAPS_VALUES)    /* with duplex on */             \
  X(104, DUPLEX_TYPES, 14, VRAXAPI_CAPS_VALUES)            /* the model's */                \
  X(105, NUP_TYPES, 14, VRAXAPI_CAPS_VALUES)                                                \
  X(106, NUP_TYPES_ALL, 14, VRAXAPI_CAPS_VALUES)                                            \
  X(107, COLOR_SETTINGS, 14, VRAXAPI_CAPS_VALUES)          /* status 5 */                   \
  X(108, EDGE_CORNER, 14, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(109, CORNER_POSITIONS, 14, VRAXAPI_CAPS_VALUES)        /* status 68 */                  \
  X(110, MARGIN_OVERLAP, 14, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(111, CROP_MARKS, 14, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(112, CREEP_MARGIN, 14, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(113, MAX_CREEP_INSIDE, 14, VRAXAPI_CAPS_ONE)                                            \
  X(114, MIN_CREEP_INSIDE, 14, VRAXAPI_CAPS_ONE)                                            \
  X(115, MAX_CREEP_OUTSIDE, 14, VRAXAPI_CAPS_ONE)                                           \
  X(116, MIN_CREEP_OUTSIDE, 14, VRAXAPI_CAPS_ONE)                                           \
  X(117, PAPER_FACE, 14, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(118, PAGE_SEPARATION, 15, VRAXAPI_CAPS_ONE)            /* flag, gates status 73 */      \
  X(119, NEAR_STANDARD, 15, VRAXAPI_CAPS_ONE)              /* flag */                       \
  X(120, REDUCE_FONT, 15, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(121, ACTION_PAUSE, 15, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(122, ACTION_SAVE, 15, VRAXAPI_CAPS_ONE)                /* flag */                       \
  X(123, ACTION_PRINT_AND_SAVE, 15, VRAXAPI_CAPS_ONE)      /* flag */                       \
  X(124, MAX_EXTENT_LONG, 16, VRAXAPI_CAPS_PAIR)           /* two i32, 0.1 mm */            \
  X(125, MIN_EXTENT_LONG, 16, VRAXAPI_CAPS_PAIR)           /* two i32, 0.1 mm */            \
  X(126, FOLDING, 16, VRAXAPI_CAPS_ONE)                    /* flag */                       \
  X(127, MEDIA_TYPE_NAMES_WIDE, 16, VRAXAPI_CAPS_NAMES)    /* caps 5 in 260 bytes */        \
  X(257, ADJUST_OBJECT, 6, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(258, MAX_BRIGHTNESS, 6, VRAXAPI_CAPS_ONE)                                               \
  X(259, MIN_BRIGHTNESS, 6, VRAXAPI_CAPS_ONE)                                               \
  X(260, MAX_CONTRAST, 6, VRAXAPI_CAPS_ONE)                                                 \
  X(261, MIN_CONTRAST, 6, VRAXAPI_CAPS_ONE)                                                 \
  X(262, MAX_SATURATION, 6, VRAXAPI_CAPS_ONE)                                               \
  X(263, MIN_SATURATION, 6, VRAXAPI_CAPS_ONE)                                               \
  X(264, MAX_COLOR_BALANCE, 6, VRAXAPI_CAPS_ONE)                                            \
  X(265, MIN_COLOR_BALANCE, 6, VRAXAPI_CAPS_ONE)                                            \
  X(266, PRINT_MACROS, 6, VRAXAPI_CAPS_VALUES)                                              \
  X(267, PRINT_MACRO_NAMES, 6, VRAXAPI_CAPS_NAMES)                                          \
  X(268, BALANCE_MACROS, 6, VRAXAPI_CAPS_VALUES)                                            \
  X(269, BALANCE_MACRO_NAMES, 6, VRAXAPI_CAPS_NAMES)                                        \
  X(270, USER_MACROS, 6, VRAXAPI_CAPS_ONE)                 /* flag */                       \
  X(271, USER_PRINT_MACROS, 6, VRAXAPI_CAPS_VALUES)                                         \
  X(272, USER_PRINT_MACRO_NAMES, 6, VRAXAPI_CAPS_NAMES)                                     \
  X(274, TONER_SAVE_PLACE, 6, VRAXAPI_CAPS_ONE)            /* 0, 1 or 2 */                  \
  X(275, TONER_SAVE_VALUES, 6, VRAXAPI_CAPS_VALUES)        /* status 264 */                 \
  X(276, COLOR_MATCHING, 10, VRAXAPI_CAPS_ONE)             /* flag */                       \
  X(277, ICM_METHODS, 10, VRAXAPI_CAPS_VALUES)             /* status 266 */                 \
  X(278, ICM_INTENTS, 10, VRAXAPI_CAPS_VALUES)             /* status 267 */                 \
  X(279, ICM_INTENT_NAMES, 10, VRAXAPI_CAPS_NAMES)                                          \
  X(280, PRINTER_SIDE, 10, VRAXAPI_CAPS_ONE)               /* flag */                       \
  X(281, COLOR_MATCHING_MODES, 10, VRAXAPI_CAPS_VALUES)    /* status 269 */                 \
  X(282, COLOR_MATCHING_NAMES, 10, VRAXAPI_CAPS_NAMES)                                      \
  X(0x30000, MACHINE_TYPE_COLOR, 0, VRAXAPI_CAPS_ONE)      /* every level */

#define VRAXAPI_CAPS_ENUM_(id, name, level, form) VRAXAPI_CAPS_##name = id,
typedef enum VRAXAPI_CAPS_ID {
  VRAXAPI_CAPS_ITEMS(VRAXAPI_CAPS_ENUM_)
} VRAXAPI_CAPS_ID;
#undef VRAXAPI_CAPS_ENUM_

#ifdef __cplusplus
}
#endif

#endif /* VRAXAPI_ITEMS_H */
