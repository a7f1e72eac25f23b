/*
 * vs_text_api.h - the host interface of the vs_text plain-text import filter.
 *
 * This is the only file a host needs.  The filter is a shared library
 * (libvs_text.so) that the host loads with dlopen() and drives through the
 * routine table that VwGetRtns() fills.  Everything the filter produces goes
 * back to the host through output routines that the host installs by id.
 *
 * Calling order, per document:
 *
 *   VwGetRtns(table, version)             once, after loading
 *   proc = VwAllocProc()                  NULL when memory is exhausted
 *   VwLocalUp(handle, &out, proc)         every output slot becomes SODummy
 *   VwSetSoRtn(id, routine, proc)         once per output routine supplied
 *   VwSetUser(user1, user2, proc)         passed back with every output call
 *   VwStreamOpen(io, fileId, name, info, proc)   0, or -1 (no memory)
 *   VwStreamSection(file, proc)
 *   VwStreamRead(file, proc) ...          one read per chunk
 *      after a read: VwStreamTell, then VwGetData to keep a save area;
 *      to go back:   VwSetData with a kept copy, then VwStreamSeek
 *   VwStreamClose(file, proc)             (close every UueStream first)
 *   VwLocalDown(handle, &out, proc)
 *   VwFreeProc(proc)
 *
 * Contracts a host relies on:
 *
 *  - A read ends when the host answers 1 to an OutBreak.  A host MUST answer 1
 *    to a break of type VW_BREAK_END_OF_INPUT (2): the UTF-16, UTF-8 and
 *    EBCDIC readers repeat that break until it does.
 *  - The save area is opaque.  Its size is what VwGetInfo(buf, 1, 0) answers
 *    (the size of the record as built; larger than 416 bytes on 64-bit
 *    platforms).  A saved copy holds the address of the stream's input and is
 *    only valid for the instance it was taken from.
 *  - Buffers the host supplies: VwGetData/VwSetData: the save-area size;
 *    VwGetInfo: VW_INFO_BUFFER_SIZE bytes covers every info id;
 *    UueGetInfo ids 3 and 6: VW_UUE_NAME_SIZE bytes.
 *  - Ownership: the host owns the routine table, its IoObjects, the FilterInfo
 *    and every buffer it passes.  The filter owns the TextProc (freed by
 *    VwFreeProc) and, inside it, its input buffer and the copy of the file name
 *    (freed by VwStreamClose).  A UueStream returned by VwDoSpecial belongs to
 *    the host until it hands it back to its IoClose routine (UueClose); it
 *    shares the input of the TextProc it came from, so it must be closed
 *    before VwStreamClose and driven by the same thread.
 *  - Threads: the filter has no threads, locks or mutable global data.
 *    Separate instances may run on separate threads; one instance (with its
 *    sub-streams) on one thread at a time.
 *  - Ids passed to entry points (file types, output routine ids, info ids,
 *    the interface version) are taken from the low 16 bits of the argument.
 */
#ifndef VS_TEXT_API_H
#define VS_TEXT_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VS_TEXT_BUILDING_FILTER) && defined(__GNUC__)
#define VW_EXPORT __attribute__((visibility("default")))
#else
#define VW_EXPORT
#endif

/* ---------------------------------------------------------------------
 * Routine table
 * ------------------------------------------------------------------ */

/* A generic routine address.  Every slot of the routine table and every
 * output-routine slot holds one; cast it to the typed pointer below before
 * calling it. */
typedef void (*VwRoutine)(void);

/* Slots of the table that VwGetRtns fills.  Slots whose interface version
 * condition does not hold are not touched, so a host of an older version may
 * pass a shorter table. */
enum VwRoutineSlot {
    VW_SLOT_STREAM_OPEN = 0,
    VW_SLOT_STREAM_SECTION = 1,
    VW_SLOT_STREAM_READ = 2,
    VW_SLOT_STREAM_TELL = 3,
    VW_SLOT_STREAM_SEEK = 4,
    VW_SLOT_GET_INFO = 5,
    VW_SLOT_GET_DATA = 6,
    VW_SLOT_SET_DATA = 7,
    VW_SLOT_LOCAL_UP = 8,
    VW_SLOT_LOCAL_DOWN = 9,
    VW_SLOT_ALLOC_PROC = 10,
    VW_SLOT_FREE_PROC = 11,
    VW_SLOT_SET_USER = 12,
    VW_SLOT_SET_SO_RTN = 13,
    VW_SLOT_STREAM_CLOSE = 14,
    /* 15, 16: null */
    VW_SLOT_STREAM_READ_RECORD = 17,
    VW_SLOT_DO_SPECIAL = 18, /* interface version 19 or higher */
    /* 19 to 21: null from version 22; 22 to 31: null from version 29 */
    VW_ROUTINE_TABLE_SLOTS = 32
};

/* Interface versions at which the table grows. */
#define VW_VERSION_DO_SPECIAL 19
#define VW_VERSION_22_SLOTS 22
#define VW_VERSION_32_SLOTS 29

/* ---------------------------------------------------------------------
 * IO objects
 * ------------------------------------------------------------------ */

typedef struct IoObject IoObject;

/* Every routine returns 0 for success, anything else for failure.
 * Positions and counts are unsigned 32-bit. */
typedef int32_t (*IoCloseFn)(IoObject *io);
/* count is 2048 when the filter refills its buffer; *gotOut receives the
 * number of bytes placed (never more than count).  A non-zero status, or 0
 * bytes, is the end of input. */
typedef int32_t (*IoReadFn)(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut);
/* Never called by the filter. */
typedef int32_t (*IoWriteFn)(IoObject *io, const void *buffer, uint32_t count, uint32_t *gotOut);
/* whence 0: offset from the start; 1: from the current position; 2: from the
 * end.  The filter itself passes only 0 and 2.  The sub-stream takes offset
 * as a signed value. */
typedef int32_t (*IoSeekFn)(IoObject *io, uint16_t whence, uint32_t offset);
typedef int32_t (*IoTellFn)(IoObject *io, uint32_t *posOut);
/* The filter asks its input for id 4 (buffer NULL) and, when that succeeds,
 * id 10 (buffer receives an IoObject*): the filter then reads from that
 * object instead. */
typedef int32_t (*IoGetInfoFn)(IoObject *io, uint32_t infoId, void *buffer);
/* Called through the routine of an object the filter already holds.  The
 * filter always passes type VW_IO_OPEN_SIBLING with a SiblingSpec and flags 1,
 * and only looks at the low 16 bits of the result.  On success the new
 * object's address is stored at *newOut; the filter closes it with its own
 * IoClose. */
typedef int32_t (*IoOpenFn)(IoObject **newOut, uint32_t type, void *request, uint32_t flags);

/* The record every IoObject begins with.  A host's object embeds it as its
 * first member; the routines receive the object itself. */
struct IoObject {
    IoCloseFn close;
    IoReadFn read;
    IoWriteFn write;
    IoSeekFn seek;
    IoTellFn tell;
    IoGetInfoFn getInfo;
    IoOpenFn open;
};

#define VW_IO_INFO_HAS_ALTERNATE 4
#define VW_IO_INFO_ALTERNATE 10
#define VW_IO_OPEN_SIBLING 9
#define VW_IO_OPEN_FLAGS 1

#define VW_SIBLING_NAME_SIZE 256

/* IoOpen type 9: open the named file beside `beside`.  The name is
 * NUL-terminated and at most 255 bytes; the filter never passes a name that
 * was cut short. */
typedef struct SiblingSpec {
    IoObject *beside;
    char name[VW_SIBLING_NAME_SIZE];
} SiblingSpec;

/* ---------------------------------------------------------------------
 * Filter information
 * ------------------------------------------------------------------ */

/* The open writes only charSet; the first field is the host's. */
typedef struct FilterInfo {
    uint32_t host;
    uint32_t charSet;
} FilterInfo;

/* VwGetInfo ids.  Every answer fits in VW_INFO_BUFFER_SIZE bytes.  The
 * reserved ids answer fixed values that carry no meaning for this filter;
 * hosts that ask for them get the values their engines expect. */
enum VwInfoId {
    VW_INFO_SAVE_SIZE = 1,       /* u16: size of the save area as built */
    VW_INFO_RESERVED_2 = 2,      /* u16 428, reserved */
    VW_INFO_GENINIT_SIZE = 3,    /* u16 776 */
    VW_INFO_RESERVED_4 = 4,      /* u16 400, reserved */
    VW_INFO_RESERVED_5 = 5,      /* u16 440, reserved */
    VW_INFO_TYPE_COUNT = 6,      /* u16 36 */
    VW_INFO_TYPE_IDS = 7,        /* 36 u16 file-type ids, 72 bytes */
    VW_INFO_BUILD_DATE = 8,      /* "Mmm dd yyyy" and NUL, 12 bytes */
    VW_INFO_BUILD_TIME = 9,      /* "hh:mm:ss" and NUL, 9 bytes */
    VW_INFO_RESERVED_10 = 10,    /* u16 0, reserved */
    VW_INFO_RESERVED_11 = 11,    /* u16 0, reserved */
    VW_INFO_SIGNATURE = 12,      /* u32 VW_FILTER_SIGNATURE */
    VW_INFO_RESERVED_13 = 13     /* u32 0, reserved */
};
#define VW_INFO_BUFFER_SIZE 72

/* The fixed value of info id 12: the bytes 'v' 's' 'T' 'x', all different. */
#define VW_FILTER_SIGNATURE 0x76735478u

/* One entry of the exported table VwGenOverlayId: 44 bytes. */
#define VW_FILE_TYPE_COUNT 36
#define VW_FILE_TYPE_RECORD_SIZE 44
typedef struct FileTypeRecord {
    uint16_t fileId;
    uint8_t marker;   /* always 'x' */
    char name[41];    /* NUL-padded display name */
} FileTypeRecord;

/* Size of the exported constant tables GenInit. */
#define VW_GENINIT_SIZE 776

/* ---------------------------------------------------------------------
 * File-type ids (display names as in VwGenOverlayId)
 * ------------------------------------------------------------------ */
enum VwFileType {
    VW_TYPE_ASCII_7BIT = 4000,
    VW_TYPE_ANSI_7BIT = 4002,
    VW_TYPE_UNICODE = 4003,
    VW_TYPE_ASCII_8BIT = 4004,
    VW_TYPE_ANSI_8BIT = 4005,
    VW_TYPE_MAC_7BIT = 4007,
    VW_TYPE_MAC_8BIT = 4008,
    VW_TYPE_SHIFT_JIS = 4009,
    VW_TYPE_CHINESE_GB = 4010,
    VW_TYPE_KOREAN_HANGUL = 4011,
    VW_TYPE_CHINESE_BIG5 = 4012,
    VW_TYPE_LATIN2 = 4013,
    VW_TYPE_JAPANESE_EUC = 4014,
    VW_TYPE_HEBREW_7BIT = 4015,
    VW_TYPE_HEBREW = 4018,
    VW_TYPE_ARABIC = 4021,
    VW_TYPE_7BIT_TEXT = 4022,
    VW_TYPE_JAPANESE_JIS = 4023,
    VW_TYPE_CENTRAL_EUROPEAN = 4024,
    VW_TYPE_UTF8 = 4025,
    VW_TYPE_EBCDIC_37 = 4026,
    VW_TYPE_EBCDIC_273 = 4027,
    VW_TYPE_EBCDIC_277 = 4028,
    VW_TYPE_EBCDIC_278 = 4029,
    VW_TYPE_EBCDIC_280 = 4030,
    VW_TYPE_EBCDIC_284 = 4031,
    VW_TYPE_EBCDIC_285 = 4032,
    VW_TYPE_EBCDIC_297 = 4033,
    VW_TYPE_EBCDIC_500 = 4034,
    VW_TYPE_EBCDIC_870 = 4035,
    VW_TYPE_EBCDIC_871 = 4036,
    VW_TYPE_EBCDIC_1026 = 4037,
    VW_TYPE_CYRILLIC_1251 = 1118,
    VW_TYPE_CYRILLIC_KOI8R = 1119,
    VW_TYPE_TEXT_MAIL = 1132,
    VW_TYPE_EBCDIC_TEXT = 1184,
    VW_TYPE_GENERIC_TEXT = 1999 /* not in VwGenOverlayId; accepted all the same */
};

/* ---------------------------------------------------------------------
 * Character-set ids (what UTCharSetFromFileID answers and the open reports)
 *
 * Bits 28-31 name the family, bits 16-27 the code page or set number, bits
 * 0-15 a variant:
 *   0x1ppp0000  Windows / IBM PC code page ppp (hex), incl. the double-byte
 *               sets and Unicode (UTF-16, 1200)
 *   0x2sss0000  Macintosh script sss
 *   0x3nnn0000  standard sets without a code page that fits 12 bits,
 *               numbered by us
 *   0x4ppp0100  EBCDIC code page ppp (hex)
 * ------------------------------------------------------------------ */
#define VW_CS_IBM437      0x11B50000u /* IBM PC code page 437 */
#define VW_CS_SJIS        0x13A40000u /* code page 932 (double-byte) */
#define VW_CS_GBK         0x13A80000u /* code page 936 (double-byte) */
#define VW_CS_KOREAN      0x13B50000u /* code page 949 (double-byte) */
#define VW_CS_BIG5        0x13B60000u /* code page 950 (double-byte) */
#define VW_CS_UNICODE     0x14B00000u /* Unicode, code page 1200 */
#define VW_CS_WIN1250     0x14E20000u /* windows-1250 */
#define VW_CS_WIN1251     0x14E30000u /* windows-1251 */
#define VW_CS_WIN1252     0x14E40000u /* windows-1252 */
#define VW_CS_WIN1255     0x14E70000u /* windows-1255 */
#define VW_CS_WIN1256     0x14E80000u /* windows-1256 */
#define VW_CS_MAC_ROMAN   0x20000000u /* Mac Roman (script 0) */
#define VW_CS_US_ASCII    0x30010000u /* US-ASCII */
#define VW_CS_ISO8859_2   0x30020000u /* ISO-8859-2 */
#define VW_CS_KOI8R       0x30030000u /* KOI8-R */
#define VW_CS_SI960       0x30040000u /* 7-bit Hebrew, SI 960 */
#define VW_CS_ISO2022JP   0x30050000u /* ISO-2022-JP, bytes passed unconverted */
#define VW_CS_EBCDIC37    0x40250100u
#define VW_CS_EBCDIC273   0x41110100u
#define VW_CS_EBCDIC277   0x41150100u
#define VW_CS_EBCDIC278   0x41160100u
#define VW_CS_EBCDIC280   0x41180100u
#define VW_CS_EBCDIC284   0x411C0100u
#define VW_CS_EBCDIC285   0x411D0100u
#define VW_CS_EBCDIC297   0x41290100u
#define VW_CS_EBCDIC500   0x41F40100u
#define VW_CS_EBCDIC870   0x43660100u
#define VW_CS_EBCDIC871   0x43670100u
#define VW_CS_EBCDIC1026  0x44020100u
#define VW_CS_UNKNOWN     0x00000000u /* an id the table does not know */

/* ---------------------------------------------------------------------
 * Output routines
 *
 * The host installs routines by id (1 to 118) with VwSetSoRtn.  Every call
 * passes the routine's own arguments followed by user1 and user2.  An id the
 * host does not install holds SODummy; the filter never calls a slot that
 * holds SODummy (it takes the answer as 0 and OutGetValue's value as 0).
 * ------------------------------------------------------------------ */
enum VwOutputId {
    VW_OUT_CHAR = 1,
    VW_OUT_SPECIAL_CHAR = 2,
    VW_OUT_BREAK = 5,
    VW_OUT_SECTION_TYPE = 18,
    VW_OUT_BAIL_OUT = 20,
    VW_OUT_TAG_BEGIN = 49,
    VW_OUT_TAG_END = 50,
    VW_OUT_SET_MODE = 88,
    VW_OUT_GET_VALUE = 96,
    VW_OUT_CONTROL = 99,
    VW_OUT_ROUTINE_COUNT = 118
};

/* character: a byte value, a double-byte code (first * 256 + second) or a
 * UTF-16 code unit, in the low 16 bits. */
typedef int32_t (*VwOutCharFn)(uint32_t character, uint32_t user1, uint32_t user2);
/* code: VW_SPECIAL_TAB, VW_SPECIAL_PAGE_BREAK or VW_SPECIAL_LINE_SEPARATOR. */
typedef int32_t (*VwOutSpecialCharFn)(uint32_t code, uint32_t user1, uint32_t user2);
/* type: VW_BREAK_*, second argument 0.  The answer 1 ends the current read. */
typedef int32_t (*VwOutBreakFn)(uint32_t type, uint32_t zero, uint32_t user1, uint32_t user2);
typedef int32_t (*VwOutSectionTypeFn)(uint32_t a, uint32_t b, uint32_t c, uint32_t user1,
                                      uint32_t user2);
/* code 0: the sub-stream could not be allocated. */
typedef int32_t (*VwOutBailOutFn)(uint32_t code, uint32_t user1, uint32_t user2);
/* data: the tag's data, valid only during the call (see VW_TAG_*). */
typedef int32_t (*VwOutTagBeginFn)(uint32_t tagType, uint32_t tagId, const void *data,
                                   uint32_t user1, uint32_t user2);
typedef int32_t (*VwOutTagEndFn)(uint32_t tagType, uint32_t tagId, uint32_t user1,
                                 uint32_t user2);
/* (1, 0) at every read and after a marker's name; (0, 255) before it. */
typedef int32_t (*VwOutSetModeFn)(uint32_t mode, uint32_t value, uint32_t user1, uint32_t user2);
/* The host stores a 32-bit value at *out. */
typedef int32_t (*VwOutGetValueFn)(uint32_t *out, uint32_t user1, uint32_t user2);
/* See VW_CONTROL_*. */
typedef int32_t (*VwOutControlFn)(uint32_t kind, uint32_t a, uint32_t b, uint32_t c,
                                  uint32_t user1, uint32_t user2);

/* Break types. */
#define VW_BREAK_LINE 1          /* line or paragraph end */
#define VW_BREAK_END_OF_INPUT 2  /* the host must answer 1 */
#define VW_BREAK_CUT 11          /* the line was cut at a size limit; it goes on */

/* Special characters. */
#define VW_SPECIAL_TAB 1
#define VW_SPECIAL_PAGE_BREAK 4
#define VW_SPECIAL_LINE_SEPARATOR 5

/* Tag types and their data.
 * VW_TAG_MAIL_FIELD: data is a u32: 4 From (id 0), 5 Subject (id 1),
 *   23 Date (id 2); or 1 (id 0) around a line of a multipart preamble.
 * VW_TAG_ENCODED_FILE: id is the marker's number in the stream (from 0);
 *   data is three u32: 0, the value from OutGetValue, 0.  The characters
 *   between begin and end are the embedded file's name. */
#define VW_TAG_MAIL_FIELD 0xA0010004u
#define VW_TAG_ENCODED_FILE 0x8003000Cu
#define VW_MAIL_TAG_FROM 0
#define VW_MAIL_TAG_SUBJECT 1
#define VW_MAIL_TAG_DATE 2
#define VW_MAIL_DATA_FROM 4
#define VW_MAIL_DATA_SUBJECT 5
#define VW_MAIL_DATA_DATE 23
#define VW_MAIL_DATA_PREAMBLE 1

/* OutControl calls of an encoded-file marker, in this order:
 *   (193, 256, position, flags)  position of the line that opens the block and
 *                                the flags word to give back to VwDoSpecial
 *   (194, 0, 0, 0)
 *   (8, 2, 1, 0) before the name, (8, 2, 0, 0) after it. */
#define VW_CONTROL_BLOCK_START 193
#define VW_CONTROL_BLOCK_START_ARG 256
#define VW_CONTROL_BLOCK_MARK 194
#define VW_CONTROL_NAME 8


/* ---------------------------------------------------------------------
 * Embedded-file sub-streams
 *
 * The IoObject that VwDoSpecial returns.  Its routines (also exported by
 * name) return 0, VW_UUE_NO_INPUT (-4) when the stream has no input or a seek
 * target is outside the decoded data, or VW_UUE_NO_INFO (-10) for info id 4.
 * UueSeek takes whence 0 (start), 1 (current), 2 (end: offset 0 is the last
 * decoded byte), any other value as 0, and a signed offset.
 * ------------------------------------------------------------------ */
#define VW_UUE_NO_INPUT (-4)
#define VW_UUE_NO_INFO (-10)

/* UueGetInfo ids.  Ids 3 and 6 write a NUL-terminated name of at most 255
 * bytes: the host supplies VW_UUE_NAME_SIZE bytes. */
#define VW_UUE_INFO_BASE_NAME 3   /* the embedded name after its last \ / or : */
#define VW_UUE_INFO_NOT_SEEKABLE 4 /* always VW_UUE_NO_INFO */
#define VW_UUE_INFO_FULL_NAME 6   /* the embedded name as given */
#define VW_UUE_INFO_KIND 14       /* u32 2 */
/* u32: 1 when the decoded data goes on past what the stream could decode
 * (more than 4 GiB - 1 bytes, a failed allocation, a part file that could
 * not be opened again), so that its end is not the data's; else 0.  Ask it
 * once a read has delivered nothing. */
#define VW_UUE_INFO_CUT 16
#define VW_UUE_NAME_SIZE 256

typedef struct UueStream UueStream;

/* The routines in the sub-stream's IoObject slots, with the IoObject routine
 * types; a host normally calls them through the object's slots. */
VW_EXPORT int32_t UueClose(IoObject *io);
/* Frees the sub-stream and everything it holds, closing a part file it was
 * reading (never the host's own input).  io is invalid afterwards; NULL is
 * ignored.  Returns 0. */
VW_EXPORT int32_t UueRead(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut);
/* Places at most count decoded bytes from the current position into buffer
 * and stores their number at *gotOut; fewer (also 0) at the end of the data.
 * Returns 0, or VW_UUE_NO_INPUT when the stream has no input or gotOut is
 * NULL (or buffer is NULL and count is not 0). */
VW_EXPORT int32_t UueSeek(IoObject *io, uint16_t whence, uint32_t offset);
/* Moves the position within the decoded data (whence as above; decodes up
 * to the target, or to the end for whence 2).  Returns 0, or
 * VW_UUE_NO_INPUT when the stream has no input or the target lies outside
 * the data; the position is then unchanged. */
VW_EXPORT int32_t UueTell(IoObject *io, uint32_t *posOut);
/* Stores the current position at *posOut.  Returns 0, or VW_UUE_NO_INPUT
 * when the stream has no input or posOut is NULL. */
VW_EXPORT int32_t UueGetInfo(IoObject *io, uint32_t infoId, void *buffer);
/* Answers a VW_UUE_INFO_* id into buffer (ids 3 and 6: VW_UUE_NAME_SIZE
 * bytes; 14 and 16: a u32).  Returns 0, VW_UUE_NO_INFO for id 4, and 0 without
 * writing for any other id. */

/* ---------------------------------------------------------------------
 * Entry points
 * ------------------------------------------------------------------ */

/* Opaque per-stream instance. */
typedef struct TextProc TextProc;

typedef int16_t (*VwStreamOpenFn)(IoObject *io, int32_t fileId, const char *fileName,
                                  FilterInfo *info, TextProc *proc);
typedef int16_t (*VwStreamSectionFn)(void *file, TextProc *proc);
typedef int16_t (*VwStreamReadFn)(void *file, TextProc *proc);
typedef int16_t (*VwStreamTellFn)(void *file, TextProc *proc);
typedef int16_t (*VwStreamSeekFn)(void *file, TextProc *proc);
typedef void (*VwStreamCloseFn)(void *file, TextProc *proc);
typedef int16_t (*VwGetInfoFn)(void *buffer, uint32_t infoId, uint32_t extra);
typedef void (*VwGetDataFn)(void *saved, TextProc *proc);
typedef void (*VwSetDataFn)(const void *saved, TextProc *proc);
typedef void (*VwLocalUpFn)(uint32_t handle, uint32_t *handleOut, TextProc *proc);
typedef void (*VwLocalDownFn)(uint32_t handle, uint32_t *handleOut, TextProc *proc);
typedef TextProc *(*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(TextProc *proc);
typedef void (*VwSetUserFn)(uint32_t user1, uint32_t user2, TextProc *proc);
typedef void (*VwSetSoRtnFn)(int32_t routineId, VwRoutine routine, TextProc *proc);
typedef void (*VwStreamReadRecordFn)(uint32_t a, uint32_t b, uint32_t c);
/* start: the position from OutControl 193; flags: its flags word.  On
 * success *ioOut receives the sub-stream, an IoObject whose routines are
 * UueClose, UueRead, NULL, UueSeek, UueTell, UueGetInfo, NULL.  When it cannot
 * be allocated, OutBailOut(0) is called and *ioOut is not written. */
typedef void (*VwDoSpecialFn)(uint32_t a, uint32_t start, IoObject **ioOut, uint32_t flags,
                              uint32_t b, uint32_t c, TextProc *proc);

/* The file argument of the stream entry points is not used; pass the
 * stream's IoObject or NULL. */

VW_EXPORT void VwGetRtns(VwRoutine *table, uint32_t version);
/* Fills the host's routine table for interface version (low 16 bits): the
 * slots of VwRoutineSlot, writing only the slots that version has (see
 * VW_VERSION_*).  The table stays the host's. */
VW_EXPORT int16_t VwStreamOpen(IoObject *io, int32_t fileId, const char *fileName,
                               FilterInfo *info, TextProc *proc);
/* Opens a stream of file type fileId (low 16 bits) over io: wraps io (or the
 * object its getInfo id 10 gives) in the filter's input buffer, looks for a
 * Unicode signature, writes the character set into info->charSet when info
 * is not NULL, and gives the save area its starting values.  fileName may be
 * NULL or empty; the filter keeps its own copy.  io and info stay the
 * host's; io must stay open until VwStreamClose.  Returns 0, or -1 when the
 * input buffer cannot be allocated (reads then give only the end of input). */
VW_EXPORT int16_t VwStreamSection(void *file, TextProc *proc);
/* Announces the stream's one section: OutSectionType(0, 0, 0).  Returns 0. */
VW_EXPORT int16_t VwStreamRead(void *file, TextProc *proc);
/* Performs one read: sends characters, breaks and tagged runs through the
 * output routines from where the input stands until the host answers 1 to
 * a break (always so for VW_BREAK_END_OF_INPUT).  Returns 0. */
VW_EXPORT int16_t VwStreamTell(void *file, TextProc *proc);
/* Records the current input position in the save area, where VwGetData
 * then finds it.  Returns 0. */
VW_EXPORT int16_t VwStreamSeek(void *file, TextProc *proc);
/* Moves the input to the position recorded in the save area (restore a kept
 * copy with VwSetData first).  Returns 0, or -1 when the IoObject failed or
 * the stream has no input. */
VW_EXPORT void VwStreamClose(void *file, TextProc *proc);
/* Frees the input buffer and the copy of the file name.  The host's io is
 * not closed; the TextProc stays allocated until VwFreeProc. */
VW_EXPORT int16_t VwGetInfo(void *buffer, uint32_t infoId, uint32_t extra);
/* Writes the answer to info id infoId (low 16 bits; VwInfoId) into buffer
 * (VW_INFO_BUFFER_SIZE bytes cover every id).  extra is not used.  Returns 1
 * for ids 1 to 13, 0 (buffer untouched) for any other. */
VW_EXPORT void VwGetData(void *saved, TextProc *proc);
/* Copies the save area (VwGetInfo id 1 bytes) into the host's buffer saved. */
VW_EXPORT void VwSetData(const void *saved, TextProc *proc);
/* Copies a save area taken from this instance back in; nothing else in the
 * instance changes.  A copy from another instance is not valid. */
VW_EXPORT void VwLocalUp(uint32_t handle, uint32_t *handleOut, TextProc *proc);
/* Stores handle at *handleOut (when not NULL) and sets every output slot
 * of proc to SODummy.  Call it before any VwSetSoRtn. */
VW_EXPORT void VwLocalDown(uint32_t handle, uint32_t *handleOut, TextProc *proc);
/* Stores handle at *handleOut (when not NULL); nothing else. */
VW_EXPORT TextProc *VwAllocProc(void);
/* A new instance, owned by the filter until VwFreeProc; NULL when memory
 * is exhausted. */
VW_EXPORT void VwFreeProc(TextProc *proc);
/* Frees the instance (NULL is ignored).  Close its stream first: the
 * instance's input buffer and name copy are freed by VwStreamClose. */
VW_EXPORT void VwSetUser(uint32_t user1, uint32_t user2, TextProc *proc);
/* Sets the two values passed back with every output call. */
VW_EXPORT void VwSetSoRtn(int32_t routineId, VwRoutine routine, TextProc *proc);
/* Installs routine in the slot of output routine routineId (low 16 bits,
 * signed; VwOutputId).  NULL installs SODummy; an id outside 1 to 118 changes
 * nothing.  The routine stays the host's. */
VW_EXPORT void VwStreamReadRecord(uint32_t a, uint32_t b, uint32_t c);
/* Does nothing; its arguments are ignored. */
VW_EXPORT void VwDoSpecial(uint32_t a, uint32_t start, IoObject **ioOut, uint32_t flags,
                           uint32_t b, uint32_t c, TextProc *proc);
/* Opens the encoded block a marker reported (start and flags from its
 * OutControl 193 call) as a sub-stream; a, b and c are ignored.  See
 * VwDoSpecialFn for *ioOut and the failure report.  The sub-stream belongs
 * to the host until it calls UueClose, which must come before
 * VwStreamClose of proc: it reads through proc's input. */
VW_EXPORT void VwGetSectionDataFunc(uint32_t a, uint32_t b);
/* Does nothing; its arguments are ignored.  Not in the routine table. */
VW_EXPORT void VwSetSectionDataFunc(uint32_t a, uint32_t b);
/* Does nothing; its arguments are ignored.  Not in the routine table. */
VW_EXPORT void SODummy(void);
/* The placeholder output routine: ignores its arguments, does nothing.  The
 * filter recognises it in a slot and does not call it. */

/* String helpers of the filter's MIME recognition, exported by name. */
VW_EXPORT int16_t msubstr(const char *hay, uint16_t hayLen, const char *needle,
                          uint16_t needleLen, uint16_t *indexOut);
/* 0 when needle (needleLen bytes) occurs in the first hayLen bytes of hay,
 * with the index of its first occurrence at *indexOut (when not NULL); -1
 * otherwise.  An empty needle occurs at 0. */
VW_EXPORT void mtolower(const char *src, char *dst);
/* Copies the NUL-terminated src to dst with A-Z made lower case; dst must
 * hold strlen(src) + 1 bytes. */

/* The MIME recogniser's two line routines, exported by name.  Their records
 * are the filter's own; a host has no use for them beyond passing back what
 * the filter gave it. */
typedef struct LineRecord LineRecord;
typedef struct ScanState ScanState;
VW_EXPORT void LookForMimeHeaders(LineRecord *line, ScanState *scan);
/* Takes one line of a MIME header block: learns a boundary, a file name and
 * a transfer encoding into scan, and marks the blank line after which a
 * base64 part's data begins.  Reads at most the line's text; sends nothing. */
VW_EXPORT void CheckQuotedData(LineRecord *line, ScanState *scan);
/* Takes one line of a quoted-printable body: decodes it in place, or, at a
 * delimiter, leaves the body.  Sends nothing. */

/* Exported constant tables. */
VW_EXPORT extern const FileTypeRecord VwGenOverlayId[VW_FILE_TYPE_COUNT];
/* The 36 file types the filter reads, in the order of VwGetInfo id 7. */
VW_EXPORT extern const uint8_t GenInit[VW_GENINIT_SIZE];
/* The decode tables (uudecode, xxdecode, base64: 128 bytes each), the UTF-8
 * lead-byte masks and sequence lengths, and the eight MIME keyword records. */

/* The host's utility library (libqz_ut): the character set of a file type.
 * Unknown ids give VW_CS_UNKNOWN. */
uint32_t UTCharSetFromFileID(int32_t fileId);

#ifdef __cplusplus
}
#endif

#endif /* VS_TEXT_API_H */
