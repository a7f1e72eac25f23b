/*
 * extraction.h - one document in, its records out: the core that "vstext
 * extract" runs on every worker thread and the Python module runs for each
 * call.
 *
 * A document (a file, standard input, a message of a mailbox) is read
 * through the reading route into its DocumentRecord; then each attachment
 * is read once through its source: its size and SHA-256, and the file
 * written with an attachment folder.  Attachments that are text are read
 * as documents of their own, up to a depth limit; their records follow
 * their parent's.
 *
 * Everything a call needs is its own (filter instance, decoders, buffers),
 * apart from the FilterLibrary, which only hands out its routine table, and
 * the shared output folders, which lock around the creation of entries.
 */
#ifndef VS_TEXT_READING_EXTRACTION_H
#define VS_TEXT_READING_EXTRACTION_H

#include <string>
#include <vector>

#include "vs_text/hostkit/library.h"
#include "vs_text/reading/document_reader.h"
#include "vs_text/reading/output_folder.h"
#include "vs_text/reading/record.h"

namespace vs_text::reading {

struct ExtractSettings : ReadSettings {
    unsigned depth = 2;                        // levels of text attachments read as documents
    bool text = true;                          // false: the records carry no text (their body only)
    SharedFolder *textFolder = nullptr;        // --text-dir, or null: text in the record
    TextSpool::Form textForm = TextSpool::Form::JsonEscaped;  // how the record's spool holds it
    SharedFolder *attachmentFolder = nullptr;  // --attachments, or null: not written
};

// Reads one source with the settings: its record first, then the records of
// its text attachments, depth first.  Never throws for a problem of the
// document; that is the record's error.
std::vector<DocumentRecord> ExtractDocument(const vs_text::hostkit::FilterLibrary &library,
                                            const DocumentSource &source, const ExtractSettings &settings);

}  // namespace vs_text::reading

#endif
