/*
 * mail_writer.cpp - the mail a fuzz input describes.
 *
 * A recursive writer: each part takes a kind byte, and a multipart part its
 * children, until the input runs out (then every part is plain text, so that
 * the writing always ends).  The bytes of an attachment come from the input
 * while it lasts and from a seeded generator after that.
 */
#include "mail_writer.h"

#include <cstdio>

#include "encoders.h"

namespace vsfuzz {

namespace {

// Multipart levels the filter keeps; a deeper mail is written flatter.
constexpr int kMaxLevels = 8;
constexpr size_t kMaxChildren = 4;
constexpr size_t kMaxMessages = 3;

class Writer {
public:
    Writer(FuzzInput &in, WrittenMail &out) : in_(in), out_(out) {
        const uint8_t settings = in.Byte();
        eol_ = settings & 1 ? "\r\n" : "\n";
        messages_ = 1 + (settings >> 1) % kMaxMessages;
        out_.seed = in.Byte();
        filler_ = Rng(out_.seed + 1);
    }

    void Mailbox() {
        for (size_t m = 0; m < messages_; ++m) {
            if (messages_ > 1) Line("From sender@example.com Mon Jan  1 00:00:00 2024");
            Line("From: sender@example.com");
            Line("Subject: " + Word(12));
            Line("MIME-Version: 1.0");
            // A message of a mailbox that is followed by others is a
            // multipart: its closing delimiter is where it ends.
            Part(0, messages_ > 1);
            Line("");
        }
    }

private:
    void Line(const std::string &text) { out_.bytes += text + eol_; }

    // Letters only: no line of text begins a delimiter or names a header.
    std::string Word(size_t max) {
        std::string w;
        const size_t n = 1 + in_.Byte() % max;
        for (size_t i = 0; i < n; ++i) w += static_cast<char>('a' + in_.Byte() % 26);
        return w;
    }

    std::string Boundary() {
        char b[32];
        std::snprintf(b, sizeof b, "=_b%03d_=", nextBoundary_++);
        return b;
    }

    void Part(int levels, bool multipart) {
        int kind = multipart ? 3 : in_.Byte() % 5;
        if (in_.Left() == 0 && !multipart) kind = 0;
        if ((kind == 3 || kind == 4) && levels >= kMaxLevels) kind = 0;
        switch (kind) {
            case 1: QuotedText(); break;
            case 2: Attachment(); break;
            case 3: Multipart(levels); break;
            case 4: Forwarded(levels); break;
            default: Text(); break;
        }
    }

    void Text() {
        Line("Content-Type: text/plain; charset=us-ascii");
        Line("Content-Transfer-Encoding: 7bit");
        Line("");
        for (int n = 1 + in_.Byte() % 3; n > 0; --n) Line(Word(60));
    }

    // Any bytes, written with soft line breaks at a width of the input's.
    void QuotedText() {
        Line("Content-Type: text/plain; charset=utf-8");
        Line("Content-Transfer-Encoding: quoted-printable");
        Line("");
        const size_t width = 4 + in_.Byte() % 73;
        std::string line;
        for (size_t n = in_.Byte(); n > 0 && in_.Left() > 0; --n) {
            const uint8_t c = in_.Byte();
            char piece[4];
            if (c > 32 && c < 127 && c != '=' && c != '-') {
                piece[0] = static_cast<char>(c);
                piece[1] = 0;
            } else {
                std::snprintf(piece, sizeof piece, "=%02X", c);
            }
            if (line.size() + std::string(piece).size() > width) {
                Line(line + "=");
                line.clear();
            }
            line += piece;
        }
        Line(line);
    }

    std::string AttachmentBytes() {
        size_t n = in_.U16() % 4000;
        if (in_.Byte() % 8 == 0) n *= 10;
        std::string data;
        while (data.size() < n && in_.Left() > 0 && data.size() < 64) data += static_cast<char>(in_.Byte());
        while (data.size() < n) data += static_cast<char>(filler_.Next());
        return data;
    }

    size_t LineChars() {
        const uint8_t choice = in_.Byte();
        switch (choice % 6) {
            case 0: return 76;
            case 1: return 1021 + choice / 6 % 10;
            case 2: return 1u << 30;  // one line
            case 3: return 1 + choice / 6 % 100;
            case 4: return 1022;
            default: return 4;
        }
    }

    // Characters outside the base64 alphabet that carry nothing: a reader
    // passes over them (RFC 2045 6.8).  None is '=', a hyphen (a line that
    // begins with two is a delimiter) or a line end.
    char Stray() {
        static const char kStrays[] = "*!#$%&()<>?@[]^_{}|~ \t.,;:\"'\\\x80\xa0\xe9\xff";
        return kStrays[filler_.Next() % (sizeof kStrays - 1)];
    }

    // A line of the data with strays put in at some places.
    std::string WithStrays(const std::string &line, uint8_t every) {
        std::string out;
        for (char c : line) {
            if (filler_.Next() % every == 0) out += Stray();
            out += c;
        }
        return out;
    }

    void Attachment() {
        const std::string name = "f" + std::to_string(out_.attachments.size()) + ".bin";
        const std::string data = AttachmentBytes();
        const size_t chars = LineChars();
        const uint8_t form = in_.Byte();
        Line("Content-Type: application/octet-stream; name=\"" + name + "\"");
        Line("Content-Transfer-Encoding: base64");
        Line("Content-Disposition: attachment; filename=\"" + name + "\"");
        Line("");
        std::string text;
        for (const std::string &l : vstest::Base64Lines(data, 1u << 30)) text += l;
        if (form & 1) text.erase(text.find_last_not_of('=') + 1);  // no padding
        const uint8_t every = static_cast<uint8_t>(2 + form / 16 % 64);
        for (size_t at = 0; at < text.size(); at += chars) {
            const std::string line = text.substr(at, chars);
            Line(form & 4 ? WithStrays(line, every) : line);
        }
        if (form & 8) Line(std::string(1 + form / 16 % 40, form & 64 ? '_' : '*'));  // a rule after the data
        if (form & 2) Line("");  // a blank line before the delimiter
        out_.attachments.push_back(data);
    }

    // The Content-Type field of a multipart, in one of the forms mail has:
    // the boundary on its first line or on a later folded one, among other
    // parameters, in any case, quoted or not, or in RFC 2231 sections.
    void MultipartType(const std::string &kind, const std::string &b, uint8_t form) {
        const uint8_t fold = in_.Byte();
        const std::string value = form & 1 ? "\"" + b + "\"" : b;
        const std::string name = fold & 8 ? "BOUNDARY" : fold & 16 ? "Boundary" : "boundary";
        const std::string type = "Content-Type: multipart/" + kind + ";";
        const std::string fold1 = fold & 32 ? "\t" : " ";
        switch (fold % 6) {
            case 1:
                Line(type);
                Line(fold1 + name + "=" + value);
                break;
            case 2:
                Line(type);
                Line(fold1 + "foo=\"bar\";");
                Line("\t" + name + "=" + value);
                break;
            case 3:
                Line(type);
                for (int k = 0; k < 1 + fold / 64; ++k) Line(fold1 + "p" + std::to_string(k) + "=\"x y\";");
                Line(fold1 + name + "=" + value + ";");
                Line(fold1 + "type=\"text/plain\"");
                break;
            case 4: {
                const size_t cut = 1 + fold / 64;  // the boundaries are 8 characters
                Line(type);
                Line(fold1 + name + "*0=\"" + b.substr(0, cut) + "\";");
                Line(fold1 + name + "*1=\"" + b.substr(cut) + "\"");
                break;
            }
            case 5:
                Line(type + " " + name + "=" + value + ";");
                Line(fold1 + "type=\"text/plain\"");
                break;
            default:
                Line(type + " " + name + "=" + value);
                break;
        }
    }

    void Multipart(int levels) {
        static const char *const kinds[] = {"mixed", "alternative", "related"};
        const uint8_t form = in_.Byte();
        const std::string b = Boundary();
        MultipartType(kinds[form / 2 % 3], b, form);
        Line("");
        if (form & 8) Line("This is a multi-part message in MIME format.");
        const size_t children = 1 + in_.Byte() % kMaxChildren;
        for (size_t i = 0; i < children; ++i) {
            Line("--" + b);
            Part(levels + 1, false);
        }
        // An inner level may be left open: the next outer delimiter closes it.
        if (levels > 0 && (form & 16)) return;
        Line("--" + b + "--");
        if (form & 32) Line(Word(20));  // an epilogue
    }

    void Forwarded(int levels) {
        Line("Content-Type: message/rfc822");
        Line("");
        Line("From: other@example.com");
        Line("Subject: " + Word(12));
        Part(levels, false);
    }

    FuzzInput &in_;
    WrittenMail &out_;
    std::string eol_;
    size_t messages_ = 1;
    int nextBoundary_ = 0;
    Rng filler_{0};
};

}  // namespace

WrittenMail WriteMail(FuzzInput &in) {
    WrittenMail mail;
    Writer(in, mail).Mailbox();
    return mail;
}

}  // namespace vsfuzz
