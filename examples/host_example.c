/*
 * host_example.c - the smallest host of the vs_text filter, in C.
 *
 * Loads libvs_text.so with dlopen, gets the routine table from VwGetRtns,
 * hands the filter a file through an IoObject over stdio, installs three
 * output routines and prints the text of the file (read as ANSI 8 bit; the
 * characters are windows-1252 bytes, written as they come).
 *
 *   usage: host_example PATH/TO/libvs_text.so FILE
 */
#include <dlfcn.h>
#include <stdio.h>

#include "vs_text/vs_text_api.h"

/* An IoObject begins with its seven routines; ours adds the stdio file. */
typedef struct {
    IoObject io;
    FILE *file;
} StdioObject;

static int32_t Close(IoObject *io) { (void)io; return 0; }
static int32_t Read(IoObject *io, void *buffer, uint32_t count, uint32_t *got) {
    *got = (uint32_t)fread(buffer, 1, count, ((StdioObject *)io)->file);
    return 0;
}
static int32_t Seek(IoObject *io, uint16_t whence, uint32_t offset) {
    FILE *f = ((StdioObject *)io)->file;
    int failed = whence == 2 ? fseek(f, -(long)offset, SEEK_END) : fseek(f, (long)offset, SEEK_SET);
    return failed ? -1 : 0;
}
static int32_t Tell(IoObject *io, uint32_t *pos) {
    *pos = (uint32_t)ftell(((StdioObject *)io)->file);
    return 0;
}
static int32_t GetInfo(IoObject *io, uint32_t id, void *buffer) { (void)io; (void)id; (void)buffer; return -1; }

/* Output routines: each gets its own arguments, then user1 and user2. */
static int ended;
static int32_t OnChar(uint32_t code, uint32_t u1, uint32_t u2) {
    (void)u1; (void)u2;
    putchar((int)(code & 0xFF));
    return 0;
}
static int32_t OnSpecialChar(uint32_t code, uint32_t u1, uint32_t u2) {
    (void)u1; (void)u2;
    putchar(code == VW_SPECIAL_TAB ? '\t' : code == VW_SPECIAL_PAGE_BREAK ? '\f' : '\n');
    return 0;
}
static int32_t OnBreak(uint32_t type, uint32_t zero, uint32_t u1, uint32_t u2) {
    (void)zero; (void)u1; (void)u2;
    if (type == VW_BREAK_LINE) putchar('\n');
    if (type == VW_BREAK_END_OF_INPUT) ended = 1;
    return type == VW_BREAK_END_OF_INPUT; /* 1 ends the read; the end of input must get 1 */
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY FILE\n", argv[0]);
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    void (*getRoutines)(VwRoutine *, uint32_t) = (void (*)(VwRoutine *, uint32_t))dlsym(lib, "VwGetRtns");
    StdioObject input = {{Close, Read, NULL, Seek, Tell, GetInfo, NULL}, fopen(argv[2], "rb")};
    if (!getRoutines || !input.file) {
        fprintf(stderr, "no VwGetRtns in the library, or cannot open %s\n", argv[2]);
        return 1;
    }
    VwRoutine table[VW_ROUTINE_TABLE_SLOTS] = {0};
    getRoutines(table, VW_VERSION_32_SLOTS);
    VwAllocProcFn allocProc = (VwAllocProcFn)table[VW_SLOT_ALLOC_PROC];
    VwLocalUpFn localUp = (VwLocalUpFn)table[VW_SLOT_LOCAL_UP];
    VwSetSoRtnFn setSoRtn = (VwSetSoRtnFn)table[VW_SLOT_SET_SO_RTN];
    VwSetUserFn setUser = (VwSetUserFn)table[VW_SLOT_SET_USER];
    VwStreamOpenFn streamOpen = (VwStreamOpenFn)table[VW_SLOT_STREAM_OPEN];
    VwStreamSectionFn streamSection = (VwStreamSectionFn)table[VW_SLOT_STREAM_SECTION];
    VwStreamReadFn streamRead = (VwStreamReadFn)table[VW_SLOT_STREAM_READ];
    VwStreamCloseFn streamClose = (VwStreamCloseFn)table[VW_SLOT_STREAM_CLOSE];
    VwLocalDownFn localDown = (VwLocalDownFn)table[VW_SLOT_LOCAL_DOWN];
    VwFreeProcFn freeProc = (VwFreeProcFn)table[VW_SLOT_FREE_PROC];

    TextProc *proc = allocProc();
    uint32_t handle = 0;
    localUp(0, &handle, proc);
    setSoRtn(VW_OUT_CHAR, (VwRoutine)OnChar, proc);
    setSoRtn(VW_OUT_SPECIAL_CHAR, (VwRoutine)OnSpecialChar, proc);
    setSoRtn(VW_OUT_BREAK, (VwRoutine)OnBreak, proc);
    setUser(0, 0, proc);
    FilterInfo info = {0, 0};
    streamOpen(&input.io, VW_TYPE_ANSI_8BIT, argv[2], &info, proc);
    streamSection(NULL, proc);
    while (!ended) streamRead(NULL, proc);
    streamClose(NULL, proc);
    localDown(0, &handle, proc);
    freeProc(proc);
    fclose(input.file);
    dlclose(lib);
    return 0;
}
