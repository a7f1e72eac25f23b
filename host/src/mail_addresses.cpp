/*
 * mail_addresses.cpp - reading an address list.
 *
 * The value is first cut into tokens (words, quoted strings, domain
 * literals, the specials of RFC 5322), with comments and white space
 * dropped but remembered as a space before the next token; an encoded word
 * is one word even when its text holds specials.  Addresses are then read
 * from the tokens: a phrase, and after it ":" (a group), "<" (a name and an
 * address) or "@" (a bare address).  Names are decoded once their tokens
 * are joined, by the one decoder of header text.  No state.
 */
#include "mail_addresses.h"

#include <algorithm>

#include "header_syntax.h"
#include "mail_headers.h"
#include "part_charset.h"

namespace vs_text::hostkit::detail {

namespace {

enum class Kind { Word, Quoted, Literal, Special };

struct Token {
    Kind kind;
    std::string text;          // a word or literal as written; a quoted string's content, unescaped
    char special = 0;          // Kind::Special: one of < > @ , ; : .
    bool spaceBefore = false;  // white space or a comment stood before it
};

bool IsSpecial(char c) {
    switch (c) {
    case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':': case '.': case '"': case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

// Longer than any encoded word mail programs write (RFC 2047 allows 75
// characters; some write a few hundred).
constexpr size_t kLongestWord = 4096;

class Tokenizer {
public:
    explicit Tokenizer(std::string_view value) : rest_(value) {}

    std::vector<Token> tokens() {
        std::vector<Token> out;
        bool space = false;
        while (!rest_.empty()) {
            char c = rest_.front();
            if (IsFieldSpace(c)) {
                rest_.remove_prefix(1);
                space = true;
            } else if (c == '(') {
                rest_.remove_prefix(CommentLength(rest_));
                space = true;
            } else {
                out.push_back(next());
                out.back().spaceBefore = space;
                space = false;
            }
        }
        return out;
    }

private:
    Token next() {
        char c = rest_.front();
        if (c == '"') return quoted();
        if (c == '[') return literal();
        if (IsSpecial(c)) {
            rest_.remove_prefix(1);
            return {Kind::Special, std::string(1, c), c};
        }
        // An encoded word holds no white space and is not long: looking no
        // further keeps the reading of a long value linear.
        if (rest_.starts_with("=?")) {
            size_t untilSpace = 0;
            while (untilSpace < std::min(rest_.size(), kLongestWord) && !IsFieldSpace(rest_[untilSpace])) ++untilSpace;
            if (size_t length = EncodedWordLength(rest_.substr(0, untilSpace))) return take(length);
        }
        size_t length = 0;
        while (length < rest_.size() && !IsFieldSpace(rest_[length]) && !IsSpecial(rest_[length])) ++length;
        return take(length);
    }

    Token take(size_t length) {
        Token word{Kind::Word, std::string(rest_.substr(0, length))};
        rest_.remove_prefix(length);
        return word;
    }

    // The content of a quoted string, escapes undone; an unclosed one runs
    // to the end.
    Token quoted() {
        Token token{Kind::Quoted, {}};
        rest_.remove_prefix(1);
        while (!rest_.empty()) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') break;
            if (c == '\\' && !rest_.empty()) {
                c = rest_.front();
                rest_.remove_prefix(1);
            }
            token.text.push_back(c);
        }
        return token;
    }

    // "[...]" without its white space, as domains are compared.
    Token literal() {
        Token token{Kind::Literal, {}};
        while (!rest_.empty()) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (!IsFieldSpace(c)) token.text.push_back(c);
            if (c == ']') break;
        }
        return token;
    }

    std::string_view rest_;
};

// The local part as an address writes it: quoted when it holds a special or
// white space (a dot alone needs no quotes).
std::string QuotedLocalPart(const std::string &local) {
    bool needs = false;
    for (char c : local)
        if ((IsSpecial(c) && c != '.') || c == '\\' || IsFieldSpace(c)) needs = true;
    if (!needs) return local;
    std::string quoted = "\"";
    for (char c : local) {
        if (c == '\\' || c == '"') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

class AddressReader {
public:
    explicit AddressReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::vector<MailAddress> read() {
        while (i_ < tokens_.size()) {
            if (isSpecial(',')) {
                ++i_;  // an empty element
                continue;
            }
            address();
        }
        return std::move(out_);
    }

private:
    bool isSpecial(char c) const {
        return i_ < tokens_.size() && tokens_[i_].kind == Kind::Special && tokens_[i_].special == c;
    }
    bool atWordOrDot() const {
        return i_ < tokens_.size() && (tokens_[i_].kind != Kind::Special || tokens_[i_].special == '.');
    }

    // A phrase: words, quoted strings and dots, from i_ on.
    std::vector<const Token *> phrase() {
        std::vector<const Token *> words;
        while (atWordOrDot()) words.push_back(&tokens_[i_++]);
        return words;
    }

    // A group's members, or one mailbox.
    void address() {
        std::vector<const Token *> words = phrase();
        if (isSpecial(':')) {
            ++i_;
            while (i_ < tokens_.size() && !isSpecial(';')) {
                if (isSpecial(',')) {
                    ++i_;
                    continue;
                }
                mailbox(phrase(), true);
            }
            if (isSpecial(';')) ++i_;
            return;  // what follows is read as the next address
        }
        mailbox(std::move(words), false);
    }

    // One mailbox whose phrase has been read; then what is left of the
    // element (up to a comma, or the group's end) is dropped.
    void mailbox(std::vector<const Token *> words, bool inGroup) {
        std::optional<std::string> name;
        std::string address;
        if (isSpecial('<')) {
            name = DisplayName(words);
            ++i_;
            address = angleAddress();
        } else if (isSpecial('@')) {
            ++i_;
            address = Address(words, domain());
        } else {
            address = Address(words, {});
        }
        if (name || !address.empty()) out_.push_back({std::move(name), std::move(address)});
        while (i_ < tokens_.size() && !isSpecial(',') && !(inGroup && isSpecial(';'))) ++i_;
    }

    // After "<": an obsolete route, then local-part@domain, then ">".
    std::string angleAddress() {
        if (isSpecial('@') || isSpecial(',')) {
            size_t at = i_;
            while (at < tokens_.size() && !(tokens_[at].kind == Kind::Special &&
                                            (tokens_[at].special == ':' || tokens_[at].special == '>')))
                ++at;
            if (at < tokens_.size() && tokens_[at].special == ':') i_ = at + 1;
        }
        std::vector<const Token *> local = phrase();
        std::string domainText;
        if (isSpecial('@')) {
            ++i_;
            domainText = domain();
        }
        if (isSpecial('>')) ++i_;
        return Address(local, domainText);
    }

    // Words, dots and literals joined without the white space between them.
    std::string domain() {
        std::string text;
        while (atWordOrDot()) text += tokens_[i_++].text;
        return text;
    }

    static std::optional<std::string> DisplayName(const std::vector<const Token *> &words) {
        std::string joined;
        for (const Token *t : words) {
            if (!joined.empty() && t->spaceBefore) joined.push_back(' ');
            joined += t->text;
        }
        std::string name = ValidUtf8(DecodeHeaderText(joined));
        if (name.empty()) return std::nullopt;
        return name;
    }

    // The local part's words joined by one space where white space stood
    // between them, none around dots; an encoded word decoded as the name's.
    static std::string Address(const std::vector<const Token *> &local, const std::string &domainText) {
        std::string joined;
        const Token *last = nullptr;
        for (const Token *t : local) {
            bool dot = t->kind == Kind::Special;
            if (last && t->spaceBefore && !dot && last->kind != Kind::Special) joined.push_back(' ');
            joined += t->kind == Kind::Word && t->text.starts_with("=?") ? DecodeHeaderText(t->text) : t->text;
            last = t;
        }
        std::string address = QuotedLocalPart(ValidUtf8(std::move(joined)));
        if (!domainText.empty()) address += "@" + ValidUtf8(domainText);
        return address;
    }

    std::vector<Token> tokens_;
    size_t i_ = 0;
    std::vector<MailAddress> out_;
};

}  // namespace

std::vector<MailAddress> ParseAddressList(std::string_view value) {
    return AddressReader(Tokenizer(value).tokens()).read();
}

}  // namespace vs_text::hostkit::detail
