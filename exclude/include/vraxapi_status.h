/* The common status records of VRAXDrvSetStatus and VRAXDrvGetStatus: the 32-byte status record
 * most items use and the two colour records. All fields little-endian. On a get the library
 * writes only the fields the item fills (and the version word); every other byte keeps what the
 * caller put there. Included by vraxapi.h. */
#ifndef VRAXAPI_STATUS_H
#define VRAXAPI_STATUS_H

#include <stddef.h>
#include <stdint.h>

#include "vraxapi.h" /* VRAXAPI_STATIC_ASSERT */

#ifdef __cplusplus
extern "C" {
#endif

/* The size of every record below. */
#define VRAXAPI_STATUS_RECORD_SIZE 32

/* One status item: its main value and up to three more, and the on/off setting of the item's
 * function (byte 28) for the items that have one. */
typedef struct VRAXAPI_STATUS_RECORD {
  uint32_t version;     /* 0: on a set the caller's; on a get the version answered */
  uint32_t value;       /* 4 */
  uint32_t value2;      /* 8 */
  uint32_t value3;      /* 12 */
  uint32_t value4;      /* 16 */
  uint32_t reserved[2]; /* 20: not used by these items */
  uint32_t switchValue; /* 28 */
} VRAXAPI_STATUS_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_STATUS_RECORD) == 32, "VRAXAPI_STATUS_RECORD is 32 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STATUS_RECORD, value) == 4, "value at 4");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STATUS_RECORD, value4) == 16, "value4 at 16");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STATUS_RECORD, switchValue) == 28, "switch at 28");

/* A colour adjustment (items 39-42, 46, 267, 269): the setting itself and its variants for
 * text, line and image objects. */
typedef struct VRAXAPI_COLOR_RECORD {
  uint32_t version;      /* 0 */
  uint32_t reserved;     /* 4: not written */
  int16_t value;         /* 8 */
  int16_t textValue;     /* 10 */
  int16_t lineValue;     /* 12 */
  int16_t imageValue;    /* 14 */
  uint8_t reserved2[16]; /* 16: not written */
} VRAXAPI_COLOR_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_COLOR_RECORD) == 32, "VRAXAPI_COLOR_RECORD is 32 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_RECORD, value) == 8, "value at 8");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_RECORD, imageValue) == 14, "image at 14");

/* The colour balance (item 43): red, green and blue, then the three again for text, line and
 * image objects. */
typedef struct VRAXAPI_COLOR_BALANCE_RECORD {
  uint32_t version;  /* 0 */
  uint32_t reserved; /* 4: not written */
  int16_t red;       /* 8 */
  int16_t green;     /* 10 */
  int16_t blue;      /* 12 */
  int16_t textRed;   /* 14 */
  int16_t textGreen; /* 16 */
  int16_t textBlue;  /* 18 */
  int16_t lineRed;   /* 20 */
  int16_t lineGreen; /* 22 */
  int16_t lineBlue;  /* 24 */
  int16_t imageRed;  /* 26 */
  int16_t imageGreen; /* 28 */
  int16_t imageBlue; /* 30 */
} VRAXAPI_COLOR_BALANCE_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_COLOR_BALANCE_RECORD) == 32,
                      "VRAXAPI_COLOR_BALANCE_RECORD is 32 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, red) == 8, "red at 8");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, textRed) == 14, "text at 14");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, lineRed) == 20, "line at 20");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COLOR_BALANCE_RECORD, imageBlue) == 30, "image at 30");

/* A get with version 0 answers version 1 of the record and writes 1 into the version word. The
 * items with several record versions and the level each version needs:
 *   7 paper size          1: level 1, 2: level 12 (orientation of a custom paper at byte 16)
 *   8 output paper size   1: level 1, 2: level 10 (width, length), 3: level 12 (orientation)
 *   11 scale              1, 2 (centering at byte 16): every level
 *   14 N-up               1: level 1, 2: level 10 (page border at byte 8)
 *   19 sort               1: level 1, 2: level 10 (separation sheet at bytes 8 and 12)
 *   28 paper rotation     1: level 1, 2: level 12, 3: level 14
 * A version above the item's highest is refused with last error 6 and the record is left
 * untouched; a version the level in use does not offer is refused with last error 6 and only
 * the version word is written. */

/* Stamp number of item 17 that means "no stamp": it is reported as it is, every other stamp
 * id comes back increased by one. */
#define VRAXAPI_STAMP_NONE 256u
/* Item 79 reports this folding type while folding is off. */
#define VRAXAPI_FOLDING_OFF 255u

#ifdef __cplusplus
}
#endif

#endif /* VRAXAPI_STATUS_H */
