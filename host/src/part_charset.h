/*
 * part_charset.h - the character set a MIME part declares, by its label,
 * and a decoder of its bytes to UTF-8.  Private to the host kit.
 *
 * Labels go to ICU's alias table, after a short table of the mislabels mail
 * programs write (ks_c_5601-1987 for code page 949, x-sjis, utf8, ...), and
 * again once what programs put around a name is taken off (GB2312_CHARSET,
 * _iso-2022-jp$ESC, a quote, trailing garbage).
 * Labels that promise nothing (unknown-8bit, x-unknown, us-ascii, default)
 * resolve to nothing; the set such a part is read in is chosen by its
 * bytes (charset_choice.h).
 */
#ifndef VS_TEXT_HOSTKIT_PART_CHARSET_H
#define VS_TEXT_HOSTKIT_PART_CHARSET_H

#include <memory>
#include <string>
#include <string_view>

namespace vs_text::hostkit::detail {

// The ICU converter name for a charset label, or "" when the label is
// empty, says nothing, or names a set ICU does not know.
std::string ResolveCharsetLabel(std::string_view label);

// True when a label names a set, but none that ICU knows even after the
// usual mislabels and what programs put around a label are taken off: its
// text is to be read by detection (DetectedCharset), not in another set.
bool IsUnknownLabel(std::string_view label);

// The set detection (detect.h) reads bytes in, as an ICU name; windows-1252
// when it chooses no set of its own.
std::string DetectedCharset(std::string_view bytes);

// The ICU converter name for the charset of an encoded header word: as
// ResolveCharsetLabel, but a label that says nothing is windows-1252 (a word
// has no stream set to fall back on).  "" for a label ICU does not know.
std::string ResolveWordCharset(std::string_view label);

// True when text is valid UTF-8 throughout (ASCII eight bytes at a time).
bool IsValidUtf8(std::string_view text);

// text with every sequence that is not UTF-8 replaced by U+FFFD: every
// byte the mail view writes is valid UTF-8, whatever a library answered.
std::string ValidUtf8(std::string_view text);
// The same for a string the caller lets go: given back, not copied, when it
// is valid already (as nearly every header is).
std::string ValidUtf8(std::string &&text);

// Bytes of one charset to UTF-8, in pieces: a sequence cut between two
// pieces is completed by the next.  What does not convert becomes U+FFFD.
class PartDecoder {
public:
    // icuName: a name ResolveCharsetLabel gave.  Null when ICU cannot open it.
    static std::unique_ptr<PartDecoder> Open(const std::string &icuName);
    ~PartDecoder();
    PartDecoder(const PartDecoder &) = delete;
    PartDecoder &operator=(const PartDecoder &) = delete;

    // Appends the UTF-8 of bytes to out.
    void put(std::string_view bytes, std::string &out);
    // Appends what is pending (a cut sequence becomes U+FFFD) and resets.
    void finish(std::string &out);
    // True when the bytes put since the last finish() end inside a
    // character, which the next piece is to complete.
    bool pending() const;
    const std::string &name() const { return name_; }

    // True when a line end needs no passing through put() (the set keeps
    // no shift state across lines).
    bool stateless() const { return mode_ != Mode::Icu; }

private:
    friend std::string ValidUtf8(std::string_view text);
    // How the bytes are converted: UTF-8 is checked and copied; a
    // single-byte set goes through a table of its 256 values made once per
    // process; anything else through the ICU converter.
    enum class Mode { Utf8, Table, Icu };
    struct Converter;
    struct Table;
    PartDecoder(std::string name);
    void convert(std::string_view bytes, bool flush, std::string &out);
    void putUtf8(std::string_view bytes, std::string &out);

    Mode mode_ = Mode::Icu;
    std::unique_ptr<Converter> converter_;
    const Table *table_ = nullptr;
    std::string pending_;  // UTF-8: the start of a sequence cut at the end of the last piece
    std::string name_;
};

}  // namespace vs_text::hostkit::detail

#endif
