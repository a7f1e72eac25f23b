/*
 * prefixed_io.h - an IoObject that presents a few bytes of the host's own
 * before the bytes of another object.
 *
 * The host uses it to hand the filter UTF-16 text without a byte-order mark
 * that it knows to be little-endian: the object reads FF FE and then the
 * file, so the filter takes the mark and reads the rest as marked text.
 * Positions count from the start of the prefix: position N of the file is
 * position prefix size + N here.  The prefix is at most kMaxPrefix bytes.
 *
 * The inner object stays the caller's and must outlive this one; it is
 * positioned before every read, so others may read it in between.  IoGetInfo
 * answers nothing (the filter reads this object itself) and IoOpen opens the
 * file beside the inner object, as the inner object would.
 */
#ifndef VS_TEXT_HOSTKIT_PREFIXED_IO_H
#define VS_TEXT_HOSTKIT_PREFIXED_IO_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

class PrefixedIo {
public:
    static constexpr size_t kMaxPrefix = 16;

    // prefix beyond kMaxPrefix bytes is cut to kMaxPrefix.
    PrefixedIo(IoObject *inner, std::string_view prefix);
    PrefixedIo(const PrefixedIo &) = delete;
    PrefixedIo &operator=(const PrefixedIo &) = delete;

    // The object to hand to VwStreamOpen; owned by this PrefixedIo.
    IoObject *io() { return &record_.routines; }

private:
    struct Record {
        IoObject routines;  // first: the filter passes &routines back to us
        PrefixedIo *owner;
    };
    friend struct PrefixedIoRoutines;
    template <class> friend struct ReaderRoutines;

    int32_t read(void *buffer, uint32_t count, uint32_t *got);
    int32_t seek(uint16_t whence, uint32_t offset);

    Record record_;
    IoObject *inner_;
    char prefix_[kMaxPrefix];
    uint32_t prefixSize_;
    uint64_t pos_ = 0;  // in this object's positions, prefix included
};

}  // namespace vs_text::hostkit

#endif
