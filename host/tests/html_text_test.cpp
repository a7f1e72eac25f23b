/*
 * html_text_test.cpp - HTML fragments and the exact text a reader gets:
 * what is left out, entities, white space, blocks and line breaks, lists,
 * tables, links and images, broken HTML as browsers mend it; and nesting
 * deep enough to cost the parser the square of its depth.
 */
#include "html_text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::HtmlToText;
using vs_text::hostkit::detail::kHtmlMaxDepth;

struct Case {
    const char *html, *text;
};

void ExpectTexts(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; ++c) EXPECT_EQ(HtmlToText(c->html), c->text) << c->html;
}

TEST(HtmlText, LeavesOutWhatIsNotShown) {
    const Case cases[] = {
        {"<html><head><title>T</title><style>p{color:red}</style></head><body>Hi</body></html>", "Hi\n"},
        {"a<script>var x = '<p>no</p>';</script>b", "ab\n"},
        {"<style>body{}</style>text", "text\n"},
        {"a<!-- a comment -->b", "ab\n"},
        {"<template><p>later</p></template>now", "now\n"},
        {"<select><option>one<option>two</select>after", "after\n"},
        {"", ""},
        {"<p>  </p><div>\n</div>", ""},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, DecodesEntities) {
    const Case cases[] = {
        {"caf&eacute; &amp; cr&egrave;me &lt;b&gt; &#8364; &#x20AC; &euro;", "café & crème <b> € € €\n"},
        {"a&nbsp;&nbsp;b", "a\xC2\xA0\xC2\xA0" "b\n"},     // no-break spaces do not collapse
        {"&NotEqualTilde; &hellip;", "\xE2\x89\x82\xCC\xB8 …\n"},  // HTML5's names
        {"AT&T &copy 2024 &unknown;", "AT&T © 2024 &unknown;\n"},  // as browsers mend them
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, CollapsesWhiteSpaceAsABrowserDoes) {
    const Case cases[] = {
        {"  one \n\t two   three  ", "one two three\n"},
        {"a <b>bold</b> <i> italic </i> c", "a bold italic c\n"},
        {"<span>a</span><span>b</span>", "ab\n"},
        {"<pre>  keep\n    this  </pre>after", "  keep\n    this  \nafter\n"},
        {"<pre>\nfirst</pre>", "first\n"},  // the line end after <pre> is not text
        {"<textarea>a  b</textarea>", "a  b\n"},
        {"x\r\ny", "x y\n"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, BlocksAndLineBreaks) {
    const Case cases[] = {
        {"<p>one</p><p>two</p>", "one\n\ntwo\n"},
        {"<div>one</div><div>two</div>three", "one\ntwo\nthree\n"},
        {"one<br>two<br/>three", "one\ntwo\nthree\n"},
        {"a<br><br>b", "a\n\nb\n"},
        {"<div>a<br></div><div>b</div>", "a\nb\n"},  // a br that ends a block adds no line
        {"<h1>Title</h1>text", "Title\ntext\n"},
        {"<blockquote>quoted</blockquote>reply", "quoted\nreply\n"},
        {"before<hr>after", "before\nafter\n"},
        {"<div><div><p>deep</p></div></div>next", "deep\n\nnext\n"},
        {"<p>unclosed<p>paragraphs", "unclosed\n\nparagraphs\n"},
        {"<p>a <div>b</div> c", "a\n\nb\nc\n"},  // a div closes the paragraph
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, EachListItemOnItsOwnLine) {
    const Case cases[] = {
        {"<ul><li>one</li><li>two</li></ul>", "one\ntwo\n"},
        {"<ol><li>one<li>two<ul><li>inner</ul><li>three</ol>", "one\ntwo\ninner\nthree\n"},
        {"<dl><dt>term<dd>meaning</dl>", "term\nmeaning\n"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, TableRowsAndCells) {
    const Case cases[] = {
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", "a\tb\nc\td\n"},
        {"<table><caption>Prices</caption><tr><th>Item<th>Cost<tr><td>Tea<td>2 &euro;</table>",
         "Prices\nItem\tCost\nTea\t2 €\n"},
        {"<table><tr><td> x </td></tr></table>after", "x\nafter\n"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, LinksAndImages) {
    const Case cases[] = {
        {"see <a href=\"https://example.com/\">the page</a>.", "see the page.\n"},
        {"logo: <img src=\"x.png\" alt=\"ACME\"> inc", "logo: ACME inc\n"},
        {"<img src=\"spacer.gif\">x<img alt=\"\">y", "xy\n"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(HtmlText, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(HtmlToText("a\xFF" "b"), "a\xEF\xBF\xBD" "b\n");
}

// Nesting and attributes that gumbo would take minutes and gigabytes for
// are cut; the text stays.
TEST(HtmlText, DeepNestingCostsLittle) {
    struct Deep {
        const char *open, *close;
    };
    const Deep kinds[] = {{"<div>", "</div>"}, {"<b>", "</b>"}, {"<table><tr><td>", "</td></tr></table>"},
                          {"<font color=red>", "</font>"}};
    for (const Deep &d : kinds) {
        std::string html;
        for (int i = 0; i < 100000; ++i) html += d.open;
        html += "bottom";
        for (int i = 0; i < 100000; ++i) html += d.close;
        auto start = std::chrono::steady_clock::now();
        std::string text = HtmlToText(html);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(text, "bottom\n") << d.open;
        EXPECT_LT(seconds, 10.0) << d.open;  // unbounded, tens of minutes
    }
    // A tag with a hundred thousand attributes: those past the first few
    // hundred go (gumbo checks each against all before it).
    std::string attributes = "<img alt=\"kept\"";
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "='>'";
    attributes += ">after";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HtmlToText(attributes), "kept after\n");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    // Below the limit nothing is flattened: nested lists keep their lines.
    std::string html;
    for (size_t i = 0; i + 2 < kHtmlMaxDepth / 2; ++i) html += "<ul><li>x";
    std::string expected;
    for (size_t i = 0; i + 2 < kHtmlMaxDepth / 2; ++i) expected += "x\n";
    EXPECT_EQ(HtmlToText(html), expected);
}

}  // namespace
}  // namespace hostkit_test
