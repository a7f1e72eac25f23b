/*
 * html_text.h - the text of an HTML part as a reader sees it in a browser,
 * for indexing.  Private to the host kit.
 *
 * The HTML is parsed with gumbo, which builds the tree the HTML5 parsing
 * algorithm builds (as browsers do: implied and misnested tags, the named
 * character references of HTML5).  The text follows the rules of the
 * innerText of the HTML standard:
 *   - head, script, style, template, title and form selections are left out;
 *   - white space collapses to one space, and none at the start or end of a
 *     line, except inside pre, textarea and listing;
 *   - block elements (div, p, li, tr, headings, blockquote, ...) stand on
 *     lines of their own, a paragraph with an empty line before and after
 *     it; br ends a line; the cells of a table row are separated by tabs;
 *   - link text is text like any other, and an image's alt text stands in
 *     for the image, as text browsers show it.
 * Entities are decoded.  Nesting deeper than browsers build is flattened
 * before parsing, and a tag's attributes past the first few hundred are
 * dropped (gumbo takes time and memory that grow with the square of the
 * depth, and time with the square of a tag's attributes), so that no input
 * costs more than a few times its size.
 */
#ifndef VS_TEXT_HOSTKIT_HTML_TEXT_H
#define VS_TEXT_HOSTKIT_HTML_TEXT_H

#include <string>
#include <string_view>

namespace vs_text::hostkit::detail {

// The text of an HTML document or fragment in UTF-8 (its bytes decoded
// from the part's charset; a sequence that is not UTF-8 becomes U+FFFD).
// Each line ends with "\n"; "" when there is no text.
std::string HtmlToText(std::string_view html);

// The depth of nesting kept: the limit of browsers' HTML parsers.
constexpr size_t kHtmlMaxDepth = 512;

}  // namespace vs_text::hostkit::detail

#endif
