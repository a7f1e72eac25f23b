/*
 * host_example.cpp - the README's C++ host: the text of one file, read as
 * ANSI 8 bit through the host kit, on standard output.  The kit finds the
 * filter itself: beside the program, beside the kit where both are
 * installed, or at $VS_TEXT_LIBRARY.
 *   host_example FILE
 */
#include <cstdio>
#include <exception>

#include "vs_text/hostkit.h"

using namespace vs_text::hostkit;

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_example FILE\n");
        return 2;
    }
    try {
        auto lib = FilterLibrary::Load();
        auto file = FileIo::Open(argv[1]);
        StringSink sink;
        TextCollector text(&sink);
        Document doc(*lib, file->io(), VW_TYPE_ANSI_8BIT, argv[1], text);
        text.start(doc.charSet());
        doc.readToEnd();
        text.finish();  // sink.text is the UTF-8 text; text.markers() the attachments
        std::fwrite(sink.text.data(), 1, sink.text.size(), stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "host_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
