/*
 * html_text_tool.cpp - HTML on standard input (UTF-8), its text on standard
 * output: the host kit's HTML reading, for compare_with_w3m.py.
 */
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "html_text.h"

int main() {
    std::string html((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string text = vs_text::hostkit::detail::HtmlToText(html);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
