/*
 * io_routines.h - the IoObject routines every host object of the kit shares.
 *
 * FileIo, FileWindow and PrefixedIo each embed a Record {IoObject routines;
 * Object *owner;} and read through their own read() and seek().  The five
 * routines below are the same for all three; each object's routine table
 * derives from ReaderRoutines<Object> and adds its own Close and Open.
 * Each instantiation is a distinct function, so comparing an IoObject's read
 * routine with Routines::Read still tells the kinds of object apart.
 */
#ifndef VS_TEXT_HOST_IO_ROUTINES_H
#define VS_TEXT_HOST_IO_ROUTINES_H

#include <cstdint>

#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

inline constexpr int32_t kIoOk = 0;
inline constexpr int32_t kIoFailed = -1;

template <class Object>
struct ReaderRoutines {
    static Object *Self(IoObject *io) { return reinterpret_cast<typename Object::Record *>(io)->owner; }

    static int32_t Read(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut) {
        return Self(io)->read(buffer, count, gotOut);
    }
    static int32_t Write(IoObject *, const void *, uint32_t, uint32_t *gotOut) {
        if (gotOut) *gotOut = 0;
        return kIoFailed;  // the filter only reads
    }
    static int32_t Seek(IoObject *io, uint16_t whence, uint32_t offset) { return Self(io)->seek(whence, offset); }
    // Every object keeps its position within 32 bits: its seeks refuse more.
    static int32_t Tell(IoObject *io, uint32_t *posOut) {
        if (!posOut) return kIoFailed;
        *posOut = static_cast<uint32_t>(Self(io)->pos_);
        return kIoOk;
    }
    // No info id is answered: the filter then reads the object itself.
    static int32_t GetInfo(IoObject *, uint32_t, void *) { return kIoFailed; }
};

}  // namespace vs_text::hostkit

#endif
