/* The larger status records of VRAXDrvGetStatus and VRAXDrvSetStatus: presets, the job type
 * and its identity texts, the application stamp, header and footer, driver information, the
 * printed anti-copy pattern, authentication, the network key, tray information and chapters.
 * Included by vraxapi.h. Every text is ANSI in the system code page and ends with a NUL inside
 * its field; a text that does not fit its field is not reported (the field stays empty) unless
 * a record says otherwise. Secrets (passwords, the network key) are never read back: their
 * fields come back zero-filled or as the caller left them, as each record says. */
#ifndef VRAXAPI_COMPOSITE_H
#define VRAXAPI_COMPOSITE_H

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

/* The status ids that use these records are in vraxapi_items.h (VRAXAPI_STATUS_ITEMS). */

/* Last-error codes of these items beside those of vraxapi.h. */
#define VRAXAPI_ERR_NO_APP_STAMP 9       /* the application stamp is not stored */
#define VRAXAPI_ERR_BAD_FILE 10          /* preset file name not absolute, or no such file */
#define VRAXAPI_ERR_NOT_AVAILABLE 13     /* driver information selector not offered */
#define VRAXAPI_ERR_FILE_MISMATCH 1001   /* the preset file belongs to another driver */

/* ---- Items 1 and 56: presets (824 bytes, versions 1 and 2) ----
 * Item 1 reads the name and comment of the preset file named in fileName (an absolute path);
 * item 56 those of stored preset presetNumber (1-based; 0 = the current preset, from level
 * 14). Line breaks of the comment come back as CR LF. */
typedef struct VRAXAPI_PRESET_RECORD {
  uint32_t version;      /* 0 */
  char fileName[260];    /* 4: item 1 input */
  char presetName[37];   /* 264 */
  char comment[513];     /* 301 */
  uint8_t reserved1[2];  /* 814 */
  int32_t presetNumber;  /* 816: item 56 input */
  uint8_t reserved2[4];  /* 820 */
} VRAXAPI_PRESET_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_PRESET_RECORD) == 824, "preset record is 824 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_PRESET_RECORD, presetName) == 264, "name at 264");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_PRESET_RECORD, comment) == 301, "comment at 301");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_PRESET_RECORD, presetNumber) == 816, "number at 816");

/* ---- Items 10 and 26: job type and identity texts ----
 * 392 bytes in version 1, 408 in version 2, 484 in version 3 (items 26: 392 always). A bit of
 * flags says the field is meaningful. Password fields are never filled on a read: they come
 * back zero-filled, and their flag bit is set only when a password that fits the field is
 * stored (so an application can tell "set" from "not set" without seeing it). */
#define VRAXAPI_JOB_USER_ID 0x1u
#define VRAXAPI_JOB_PASSWORD4 0x2u          /* version 1 */
#define VRAXAPI_JOB_STORED_PASSWORD4 0x4u   /* version 1 */
#define VRAXAPI_JOB_OWNER 0x8u
#define VRAXAPI_JOB_DOCUMENT 0x10u
#define VRAXAPI_JOB_MERGE_FILE 0x20u
#define VRAXAPI_JOB_OVERLAY 0x40u
#define VRAXAPI_JOB_PASSWORD8 0x80u         /* version 2 and up */
#define VRAXAPI_JOB_STORED_PASSWORD8 0x100u /* version 2 and up */
#define VRAXAPI_JOB_DOCUMENT_M8 0x200u      /* version 3 */
#define VRAXAPI_JOB_DOCUMENT_M9 0x400u
#define VRAXAPI_JOB_STORED_PASSWORD_M9 0x800u
#define VRAXAPI_JOB_DOCUMENT_M10 0x1000u
#define VRAXAPI_JOB_STORED_PASSWORD_M10 0x2000u
#define VRAXAPI_JOB_SHARED_DATA 0x4000u
#define VRAXAPI_JOB_TYPE_SIZE_V1 392
#define VRAXAPI_JOB_TYPE_SIZE_V2 408
#define VRAXAPI_JOB_TYPE_SIZE_V3 484
typedef struct VRAXAPI_JOB_TYPE_RECORD {
  uint32_t version;                /* 0 */
  uint32_t printMethod;            /* 4 */
  uint32_t flags;                  /* 8 */
  char userId[9];                  /* 12 */
  char jobPassword4[5];            /* 21 */
  char storedPassword4[5];         /* 26 */
  char ownerName[17];              /* 31 */
  char documentName[17];           /* 48 */
  char mergeFileName[65];          /* 65 */
  char overlayPath[260];           /* 130 */
  char jobPassword8[9];            /* 390: version 2 (padding in version 1) */
  char storedPassword8[9];         /* 399 */
  char documentNameM8[17];         /* 408: version 3 */
  char documentNameM9[17];         /* 425 */
  char storedPasswordM9[9];        /* 442 */
  char documentNameM10[17];        /* 451 */
  char storedPasswordM10[9];       /* 468 */
  uint8_t reserved[3];             /* 477 */
  uint32_t sharedPrinterData;      /* 480 */
} VRAXAPI_JOB_TYPE_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_JOB_TYPE_RECORD) == 484, "job type record is 484 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, jobPassword4) == 21, "at 21");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, overlayPath) == 130, "at 130");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, jobPassword8) == 390, "at 390");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, documentNameM8) == 408, "at 408");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, storedPasswordM10) == 468, "at 468");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_JOB_TYPE_RECORD, sharedPrinterData) == 480, "at 480");

/* ---- Item 16: the application stamp; 372 / 412 / 420 bytes in versions 1 / 2 / 3 ----
 * An image file name longer than imageFile can hold comes back as the empty text. */
#define VRAXAPI_STAMP_TEXT 1u
#define VRAXAPI_STAMP_PATTERN 128u /* version 2 and up */
typedef struct VRAXAPI_STAMP_RECORD {
  uint32_t version;        /* 0 */
  uint32_t kind;           /* 4 */
  uint32_t position;       /* 8 */
  uint32_t opacity;        /* 12 */
  uint32_t pages;          /* 16 */
  uint32_t fontStyle;      /* 20 */
  uint32_t effect;         /* 24 */
  uint32_t color;          /* 28 */
  uint32_t density;        /* 32 */
  uint32_t size;           /* 36: font point (text) or scale (image kind 2) */
  uint32_t angle;          /* 40 */
  char text[33];           /* 44 */
  char fontName[32];       /* 77 */
  char imageFile[263];     /* 109 */
  uint32_t linePitch;      /* 372: version 2 */
  uint32_t textPattern;    /* 376 */
  uint32_t tilePattern;    /* 380 */
  uint32_t tileColor;      /* 384 */
  uint32_t tileDensity;    /* 388 */
  uint32_t tileMask;       /* 392 */
  uint32_t flags;          /* 396: bit 0 tile rotated */
  uint32_t hiddenPattern;  /* 400 */
  uint32_t reserved[2];    /* 404 */
  uint32_t twoPlanePrint;  /* 412: version 3 */
  uint32_t order;          /* 416 */
} VRAXAPI_STAMP_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_STAMP_RECORD) == 420, "stamp record is 420 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STAMP_RECORD, text) == 44, "text at 44");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STAMP_RECORD, imageFile) == 109, "image at 109");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STAMP_RECORD, linePitch) == 372, "pitch at 372");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_STAMP_RECORD, twoPlanePrint) == 412, "at 412");

/* ---- Item 47: header and footer; 104 / 108 bytes in versions 1 / 2 ---- */
#define VRAXAPI_HF_DATE 0x1u
#define VRAXAPI_HF_PAGE 0x2u
#define VRAXAPI_HF_TEXT 0x4u
typedef struct VRAXAPI_HEADER_FOOTER_RECORD {
  uint32_t version;       /* 0 */
  uint32_t flags;         /* 4 */
  char fontName[32];      /* 8 */
  uint32_t fontPoint;     /* 40 */
  uint32_t datePosition;  /* 44 */
  uint32_t dateForm;      /* 48 */
  uint32_t pagePosition;  /* 52 */
  uint32_t pageForm;      /* 56 */
  uint32_t textPosition;  /* 60 */
  uint32_t textForm;      /* 64 */
  char text[33];          /* 68 */
  uint8_t reserved[3];    /* 101 */
  uint32_t order;         /* 104: version 2 */
} VRAXAPI_HEADER_FOOTER_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_HEADER_FOOTER_RECORD) == 108, "108 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_HEADER_FOOTER_RECORD, text) == 68, "text at 68");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_HEADER_FOOTER_RECORD, order) == 104, "order at 104");

/* ---- Item 50: driver information, 300 bytes, chosen by selector ----
 * 0: modelVersion = the model-file version the driver expects, text = the core version.
 * 246 (level 13): v.value = user-code button usable; text = the user code.
 * 248 (level 12): the allowed punch option texts, each with its NUL, then one more NUL.
 *   v.value is the mode. Mode 0: v.size receives the bytes the list needs. Mode 1: the list is
 *   copied into text, the record's own buffer; v.size holds the bytes the caller lets it use
 *   (at most sizeof text) and receives the bytes needed. Mode 1 with v.size 0, a list larger
 *   than v.size or than text, or another mode: error 7. No address is ever read from the
 *   record.
 * 249-254 (level 12): v.value = one setting. 256 (level 10): text = up to 20 characters of the
 *   job trace tag, with their NUL. 247 (level 12): error 13. */
#define VRAXAPI_INFO_VERSIONS 0u
#define VRAXAPI_INFO_USER_CODE 246u
#define VRAXAPI_INFO_PUNCH_LIST 248u
#define VRAXAPI_INFO_TAG_TRACE 256u
typedef struct VRAXAPI_DRIVER_INFO_RECORD {
  uint32_t version;   /* 0 */
  uint32_t selector;  /* 4 */
  union {
    char modelVersion[32]; /* 8: selector 0 */
    struct {
      uint32_t reserved[4]; /* 8 */
      uint32_t value;       /* 24 */
      uint32_t size;        /* 28: selector 248 */
      uint32_t reserved2[2]; /* 32 */
    } v;
  } u;
  char text[260];     /* 40 */
} VRAXAPI_DRIVER_INFO_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_DRIVER_INFO_RECORD) == 300, "300 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_DRIVER_INFO_RECORD, u.v.value) == 24, "value at 24");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_DRIVER_INFO_RECORD, u.v.size) == 28, "size at 28");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_DRIVER_INFO_RECORD, text) == 40, "text at 40");

/* ---- Item 55: the printed anti-copy pattern, 172 bytes ---- */
typedef struct VRAXAPI_COPY_PROTECT_RECORD {
  uint32_t version;        /* 0 */
  uint32_t mode;           /* 4: 0 off, 1 guard, 2 text, 3 guard and text */
  uint32_t color;          /* 8 */
  uint32_t density;        /* 12 */
  uint32_t tileMask;       /* 16 */
  uint32_t switchPattern;  /* 20 */
  char text[65];           /* 24 */
  char fontName[32];       /* 89 */
  uint8_t reserved1[3];    /* 121 */
  uint32_t fontPoint;      /* 124 */
  uint32_t fontStyle;      /* 128 */
  uint32_t angle;          /* 132 */
  uint32_t position;       /* 136: 64 = repeated over the page */
  uint32_t linePitch;      /* 140 */
  uint32_t reversed;       /* 144 */
  uint32_t outline;        /* 148: 3 outline, 255 white background, 0 */
  uint8_t reserved2[20];   /* 152 */
} VRAXAPI_COPY_PROTECT_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_COPY_PROTECT_RECORD) == 172, "172 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COPY_PROTECT_RECORD, fontName) == 89, "at 89");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COPY_PROTECT_RECORD, fontPoint) == 124, "at 124");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_COPY_PROTECT_RECORD, outline) == 148, "at 148");

/* ---- Items 59 and 60: authentication (524 bytes) and network key (44 bytes) ----
 * A read writes the mode only (0 off, 1 on, 2 on and secure): the user name, the password and
 * the network key are set, never read back, and keep what the caller put there. */
typedef struct VRAXAPI_AUTH_RECORD {
  uint32_t version;    /* 0 */
  uint32_t mode;       /* 4 */
  char userName[257];  /* 8: set only */
  char password[259];  /* 265: set only */
} VRAXAPI_AUTH_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_AUTH_RECORD) == 524, "524 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_AUTH_RECORD, password) == 265, "at 265");

typedef struct VRAXAPI_NETWORK_KEY_RECORD {
  uint32_t version;     /* 0 */
  uint32_t mode;        /* 4 */
  char networkKey[36];  /* 8: set only */
} VRAXAPI_NETWORK_KEY_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_NETWORK_KEY_RECORD) == 44, "44 bytes");

/* ---- Item 63: tray information, 56 bytes; lengths in display units ---- */
typedef struct VRAXAPI_TRAY_INFO_RECORD {
  uint32_t version;      /* 0 */
  int32_t tray;          /* 4: input, a value capability 2 lists */
  uint32_t paper;        /* 8 */
  uint32_t orientation;  /* 12 */
  uint32_t media;        /* 16 */
  uint32_t lock;         /* 20 */
  uint32_t limits1[4];   /* 24: limit kind 1 */
  uint32_t limits2[4];   /* 40: other limit kinds */
} VRAXAPI_TRAY_INFO_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_TRAY_INFO_RECORD) == 56, "56 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_TRAY_INFO_RECORD, limits2) == 40, "at 40");

/* ---- Item 67: chapters; 36 / 40 bytes in versions 1 / 2 ---- */
typedef struct VRAXAPI_CHAPTER_RECORD {
  uint32_t version;        /* 0 */
  uint32_t chapterSwitch;  /* 4 */
  uint32_t action;         /* 8: set only */
  uint32_t count;          /* 12 */
  uint32_t index;          /* 16: input, 1-based, 0 none */
  uint32_t startPage;      /* 20 */
  uint32_t kind;           /* 24 */
  uint32_t tray;           /* 28 */
  uint32_t printSide;      /* 32 */
  uint32_t endPage;        /* 36: version 2, kind 3 only */
} VRAXAPI_CHAPTER_RECORD;
VRAXAPI_STATIC_ASSERT(sizeof(VRAXAPI_CHAPTER_RECORD) == 40, "40 bytes");
VRAXAPI_STATIC_ASSERT(offsetof(VRAXAPI_CHAPTER_RECORD, endPage) == 36, "at 36");

#ifdef __cplusplus
}
#endif

#endif /* VRAXAPI_COMPOSITE_H */
