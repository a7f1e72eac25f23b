/*
 * byte_runs.h - the length of a run of bytes of one kind, found sixteen
 * bytes at a time.
 *
 * The line scanner and the UTF-8 reader spend most of their time on runs of
 * ordinary bytes between the few that need a decision (a line end, a control
 * byte, a multi-byte sequence).  These helpers measure such a run with SSE2
 * where the compiler targets it, and a plain loop elsewhere; both give the
 * same answer.  They read p[0] to p[n - 1] and nothing beyond (CopyRunUntil:
 * nothing beyond the room it is given).
 */
#ifndef VS_TEXT_BYTE_RUNS_H
#define VS_TEXT_BYTE_RUNS_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs_text {

// How many of the n bytes at p, from the first, are above floor; copies
// them to out.  It may also write bytes after the run, but none at or after
// out + n: out must have room for n bytes.
//
// The line scanner's hot loop: measuring and copying in the same pass keeps
// a line to one loop exit that depends on the text, where a measure and
// then a copy of that length (whose own loop depends on it) had two.
inline size_t CopyRunAbove(const uint8_t *p, size_t n, uint8_t floor, uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    // Assumes: p + n is the end of what may be read and out + n of what may
    // be written, so a 16-byte load and store are made only when all 16 lie
    // before them.  A byte b is above floor when max(b, floor + 1) == b,
    // unsigned; floor is below 255 in every use.
    const __m128i least = _mm_set1_epi8(static_cast<char>(floor + 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
        const unsigned above = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, least), v)));
        if (above != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~above));
    }
#endif
    for (; i < n && p[i] > floor; ++i) out[i] = p[i];
    return i;
}

// How many of the n bytes at p, from the first, are not stop; copies them to
// out.  p may be read, and out written, up to room bytes (room >= n): it
// may write after the run, never at or after out + room.  The bytes past
// the n may be anything: they neither end the run nor lengthen it.
//
// The quoted-printable decoder's copy of the text between two '='.  Its
// lines are short, so most of their runs lie within sixteen bytes of the
// line's end: with room to spare past it, those too are taken sixteen bytes
// at a time, not a byte at a time (room == n: only up to the last sixteen).
inline size_t CopyRunUntil(const uint8_t *p, size_t n, size_t room, uint8_t stop, uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
    for (; i < n && i + 16 <= room; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, stops)));
        if (n - i < 16) found |= 1u << (n - i);  // the end of the n stops the run as a stop byte would
        if (found != 0) return i + static_cast<size_t>(__builtin_ctz(found));
    }
#else
    (void)room;
#endif
    for (; i < n && p[i] != stop; ++i) out[i] = p[i];
    return i;
}

// How many of the n bytes at p, from the first, are zero.
//
// Sparse and zero-filled files are runs of zeros that the line scanner drops;
// 64 bytes are tested at a time, as one OR of four loads, since such runs are
// long.
inline size_t RunOfZeros(const uint8_t *p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Assumes as CopyRunAbove reads.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 64 <= n; i += 64) {
        const __m128i *const q = reinterpret_cast<const __m128i *>(p + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                         _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) break;
    }
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        if (zeros != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~zeros));
    }
#endif
    while (i < n && p[i] == 0) ++i;
    return i;
}

// How many of the n bytes at p, from the first, are printable ASCII or DEL
// (0x20 to 0x7F): bytes that are UTF-8 sequences of their own and none of the
// controls a paragraph reader looks for.
inline size_t RunOfAsciiGraphics(const uint8_t *p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Assumes as CopyRunAbove reads.  As signed bytes, 0x20 to 0x7F are exactly those
    // greater than 0x1F: the bytes from 0x80 on are negative.
    const __m128i below = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned inside = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, below)));
        if (inside != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~inside));
    }
#endif
    while (i < n && p[i] >= 0x20 && p[i] <= 0x7F) ++i;
    return i;
}

}  // namespace vs_text

#endif
