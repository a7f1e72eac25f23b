/*
 * read_buffer.h - what FileIo and FileWindow share: one buffer the filter's
 * small reads are served from, refilled a buffer at a time, and the meaning
 * of an IoSeek's whence and offset.
 */
#ifndef VS_TEXT_HOSTKIT_READ_BUFFER_H
#define VS_TEXT_HOSTKIT_READ_BUFFER_H

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vs_text::hostkit {

struct ReadBuffer {
    explicit ReadBuffer(size_t capacity) : bytes(new unsigned char[capacity]), capacity(capacity) {}

    // Serves an IoRead of count bytes at *pos, never past end: 0 with *got
    // the number given (0 at the end), or -1 when the first refill failed.
    // fill(pos, bytes, want) reads up to want bytes at pos (-1 on failure).
    template <typename Fill>
    int32_t serve(uint64_t &pos, uint64_t end, void *buffer, uint32_t count, uint32_t *got, Fill fill) {
        if (!got) return -1;
        *got = 0;
        if (count > 0 && !buffer) return -1;
        auto *out = static_cast<unsigned char *>(buffer);
        while (*got < count && pos < end) {
            if (pos < start || pos >= start + length) {
                ssize_t n = fill(pos, bytes.get(), static_cast<size_t>(std::min<uint64_t>(capacity, end - pos)));
                if (n < 0) return *got > 0 ? 0 : -1;
                start = pos;
                length = static_cast<size_t>(n);
                if (length == 0) break;  // the file shrank under us
            }
            size_t offset = static_cast<size_t>(pos - start);
            size_t n = std::min<size_t>(length - offset, count - *got);
            std::memcpy(out + *got, bytes.get() + offset, n);
            *got += static_cast<uint32_t>(n);
            pos += n;
        }
        return 0;
    }

    std::unique_ptr<unsigned char[]> bytes;
    size_t capacity;
    uint64_t start = 0;  // the position of bytes[0]
    size_t length = 0;   // bytes held
};

// Where an IoSeek goes: whence 0 from the start, 1 from pos (offset signed),
// 2 back from size; -1 for any other whence.
inline int64_t SeekTarget(uint16_t whence, uint32_t offset, uint64_t pos, uint64_t size) {
    switch (whence) {
    case 0: return offset;
    case 1: return static_cast<int64_t>(pos) + static_cast<int32_t>(offset);
    case 2: return static_cast<int64_t>(size) - static_cast<int64_t>(offset);
    default: return -1;
    }
}

}  // namespace vs_text::hostkit

#endif
