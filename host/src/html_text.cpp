/*
 * html_text.cpp - HTML to text: a pass that bounds the nesting, gumbo's
 * parse, and a walk of the tree that writes the text.
 *
 * The walk keeps its own stack (a tree may be deep) and writes through a
 * TextWriter, which holds what is waiting to be written: collapsed white
 * space, which is written only before more text on the same line, and the
 * line breaks a block boundary requires, the most of those met in a row.
 */
#include "html_text.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "ascii_case.h"
#include "part_charset.h"

namespace vs_text::hostkit::detail {

namespace {

// ---- Bounding the nesting ----

// Elements whose end tag the parser implies (they never nest deep by
// themselves), and void elements: neither counts toward the depth.
constexpr std::array<std::string_view, 40> kUncounted = {
    "p",     "li",   "dt",    "dd",    "td",     "th",    "tr",       "tbody",  "thead",  "tfoot",
    "option", "optgroup", "rb", "rt",  "rtc",    "rp",    "colgroup", "caption", "html",  "head",
    "body",  "area", "base",  "br",    "col",    "embed", "hr",       "img",    "input",  "link",
    "meta",  "param", "source", "track", "wbr",  "keygen", "basefont", "bgsound", "frame", "image",
};
// Elements whose content is text up to their end tag.
constexpr std::array<std::string_view, 8> kRawText = {"script", "style",   "textarea", "title",
                                                      "xmp",    "iframe",  "noembed",  "noframes"};

bool IsOneOf(std::string_view name, const auto &names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// HTML's white space: it ends a tag's name and an attribute, and collapses in text.
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The lower-case name of the tag that starts at html[at] ("<name" or
// "</name"), and where the name ends.
std::string TagName(std::string_view html, size_t at, size_t &end) {
    end = at;
    while (end < html.size() && html[end] != '>' && html[end] != '/' && !IsHtmlSpace(html[end])) ++end;
    return AsciiLower(html.substr(at, end - at));
}

// Where the tag whose name ends at html[at] ends (after its '>', quotes
// respected), and the place after its first maxAttributes attributes.
struct TagExtent {
    size_t end;
    size_t cut = std::string_view::npos;  // npos: it has no more attributes than that
};

TagExtent ExtentOf(std::string_view html, size_t at, size_t maxAttributes) {
    TagExtent extent{html.size()};
    size_t attributes = 0;
    char quote = 0;
    bool inWord = false;
    for (size_t i = at; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '>') {
            extent.end = i + 1;
            return extent;
        }
        bool white = IsHtmlSpace(c) || c == '/';
        if (!white && !inWord && ++attributes > maxAttributes && extent.cut == std::string_view::npos) extent.cut = i;
        if ((c == '"' || c == '\'') && i > at && html[i - 1] == '=') quote = c;
        inWord = !white;
    }
    return extent;
}

// The HTML made cheap to parse, or "" when it is already: start tags that
// would nest deeper than kHtmlMaxDepth are left out (their text stays), and
// attributes beyond the first kMaxAttributes of a tag (gumbo compares each
// attribute with all before it).  The depth is counted as a tokenizer sees
// it, roughly: comments and the content of raw-text elements are skipped,
// elements with implied end tags and void elements are not counted.
std::string BoundForParsing(std::string_view html) {
    constexpr size_t kMaxAttributes = 256;
    std::string out;
    bool changed = false;  // out holds html up to copied, changed
    size_t copied = 0, depth = 0, at = 0;
    auto leaveOut = [&](size_t from, size_t to, std::string_view instead) {
        out.append(html.substr(copied, from - copied));
        out.append(instead);
        copied = to;
        changed = true;
    };
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at, 4) == "<!--") {
            size_t close = html.find("-->", at + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        bool endTag = at + 1 < html.size() && html[at + 1] == '/';
        size_t nameAt = at + (endTag ? 2 : 1);
        if (nameAt >= html.size() || !IsAsciiLetter(html[nameAt])) {
            ++at;
            continue;
        }
        size_t nameEnd = 0;
        std::string name = TagName(html, nameAt, nameEnd);
        TagExtent tag = ExtentOf(html, nameEnd, kMaxAttributes);
        if (endTag) {
            if (!IsOneOf(name, kUncounted) && !IsOneOf(name, kRawText) && depth > 0) --depth;
            at = tag.end;
            continue;
        }
        if (!IsOneOf(name, kUncounted) && !IsOneOf(name, kRawText) && name != "plaintext" && ++depth > kHtmlMaxDepth) {
            --depth;
            leaveOut(at, tag.end, {});
            at = tag.end;
            continue;
        }
        if (tag.cut != std::string_view::npos) leaveOut(tag.cut, tag.end, ">");
        at = tag.end;
        if (name == "plaintext") break;  // the rest is text
        if (IsOneOf(name, kRawText)) {
            // On to the element's end tag, which the next round reads.
            size_t close = at;
            while ((close = html.find("</", close)) != std::string_view::npos) {
                size_t closeEnd = 0;
                if (TagName(html, close + 2, closeEnd) == name) break;
                close += 2;
            }
            at = close == std::string_view::npos ? html.size() : close;
        }
    }
    if (!changed) return {};
    out.append(html.substr(copied));
    return out;
}

// ---- Writing the text ----

class TextWriter {
public:
    // Text in white-space: normal.
    void text(std::string_view s) {
        for (char c : s) {
            if (IsHtmlSpace(c)) {
                space_ = true;
                continue;
            }
            flushBreaks();
            if (space_ && !atLineStart()) out_.push_back(' ');
            space_ = false;
            out_.push_back(c);
        }
    }
    // Text kept as it stands (pre).
    void preformatted(std::string_view s) {
        if (s.empty()) return;
        flushBreaks();
        if (space_ && !atLineStart()) out_.push_back(' ');
        space_ = false;
        out_.append(s);
    }
    // A block boundary: the text must stand on a new line, after count - 1
    // empty lines.
    void requireBreaks(int count) {
        breaks_ = std::max(breaks_, count);
        space_ = false;
    }
    // br: a line end of its own.
    void lineBreak() {
        flushBreaks();
        out_.push_back('\n');
        space_ = false;
    }
    // Between two cells of a row.
    void tab() {
        flushBreaks();
        out_.push_back('\t');
        space_ = false;
    }
    // Every line ended by "\n", no empty line at the start or the end.
    std::string finish() {
        size_t begin = out_.find_first_not_of('\n');
        if (begin == std::string::npos) return {};
        size_t end = out_.find_last_not_of('\n');
        return out_.substr(begin, end - begin + 1) + "\n";
    }

private:
    bool atLineStart() const { return out_.empty() || out_.back() == '\n' || out_.back() == '\t'; }

    void flushBreaks() {
        if (breaks_ > 0 && !out_.empty()) {
            int have = 0;
            for (auto it = out_.rbegin(); it != out_.rend() && *it == '\n'; ++it) ++have;
            if (have < breaks_) out_.append(static_cast<size_t>(breaks_ - have), '\n');
        }
        breaks_ = 0;
    }

    std::string out_;
    int breaks_ = 0;
    bool space_ = false;
};

// ---- Walking the tree ----

bool IsHidden(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_HEAD: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_DATALIST: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_PARAM: case GUMBO_TAG_MAP:
        return true;
    default:
        return false;
    }
}

bool IsBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER: case GUMBO_TAG_DD: case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_DT: case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER: case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAMESET: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
    case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP: case GUMBO_TAG_HR:
    case GUMBO_TAG_HTML: case GUMBO_TAG_LEGEND: case GUMBO_TAG_LI: case GUMBO_TAG_LISTING: case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU: case GUMBO_TAG_NAV: case GUMBO_TAG_OL: case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_P:
    case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_PRE: case GUMBO_TAG_SECTION: case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_THEAD: case GUMBO_TAG_TR:
    case GUMBO_TAG_UL: case GUMBO_TAG_XMP:
        return true;
    default:
        return false;
    }
}

bool IsPreformatted(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_LISTING ||
           tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_PLAINTEXT;
}

bool IsCell(const GumboNode *node) {
    return node->type == GUMBO_NODE_ELEMENT &&
           (node->v.element.tag == GUMBO_TAG_TD || node->v.element.tag == GUMBO_TAG_TH);
}

int BreaksAround(GumboTag tag) { return tag == GUMBO_TAG_P ? 2 : 1; }

class TreeWalker {
public:
    std::string walk(const GumboNode *root) {
        push(root);
        while (!stack_.empty()) {
            Frame &frame = stack_.back();
            const GumboVector &children = frame.node->v.element.children;
            if (frame.next < children.length) {
                const auto *child = static_cast<const GumboNode *>(children.data[frame.next++]);
                visit(child);
            } else {
                leave(frame);
                stack_.pop_back();
            }
        }
        return writer_.finish();
    }

private:
    struct Frame {
        const GumboNode *node;
        unsigned next = 0;  // the child to visit next
    };

    void visit(const GumboNode *node) {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (preformatted_ > 0) writer_.preformatted(node->v.text.text);
            else writer_.text(node->v.text.text);
            return;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            push(node);
            return;
        default:
            return;  // comments
        }
    }

    void push(const GumboNode *node) {
        GumboTag tag = node->v.element.tag;
        if (IsHidden(tag)) return;
        if (tag == GUMBO_TAG_BR) {
            writer_.lineBreak();
            return;
        }
        if (tag == GUMBO_TAG_IMG) {
            const GumboAttribute *alt = gumbo_get_attribute(&node->v.element.attributes, "alt");
            if (alt && *alt->value) {
                writer_.text(" ");
                writer_.text(alt->value);
                writer_.text(" ");
            }
            return;
        }
        if (IsBlock(tag)) writer_.requireBreaks(BreaksAround(tag));
        if (IsPreformatted(tag)) ++preformatted_;
        stack_.push_back({node});
    }

    void leave(const Frame &frame) {
        GumboTag tag = frame.node->v.element.tag;
        if (IsPreformatted(tag)) --preformatted_;
        if (IsBlock(tag)) writer_.requireBreaks(BreaksAround(tag));
        if (IsCell(frame.node) && frame.node->parent && !IsLastCell(frame.node)) writer_.tab();
    }

    static bool IsLastCell(const GumboNode *cell) {
        const GumboVector &siblings = cell->parent->v.element.children;
        for (unsigned i = cell->index_within_parent + 1; i < siblings.length; ++i)
            if (IsCell(static_cast<const GumboNode *>(siblings.data[i]))) return false;
        return true;
    }

    std::vector<Frame> stack_;
    TextWriter writer_;
    int preformatted_ = 0;
};

struct OutputDeleter {
    void operator()(GumboOutput *output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

}  // namespace

std::string HtmlToText(std::string_view html) {
    std::string bounded = BoundForParsing(html);
    if (!bounded.empty()) html = bounded;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the errors are not read: not kept either
    std::unique_ptr<GumboOutput, OutputDeleter> output(gumbo_parse_with_options(&options, html.data(), html.size()));
    if (!output) return {};
    return ValidUtf8(TreeWalker().walk(output->root));
}

}  // namespace vs_text::hostkit::detail
