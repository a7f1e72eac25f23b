/*
 * reading.h - the reading route of the vs_text host kit: what an input is
 * (a mailbox, one mail, a large plain file, one stream), decided once, and
 * its documents read, with the source of every attachment's bytes; the
 * route vstext and the Python module are built on.
 *
 *   OpenInput, OpenedInput      an input opened (standard input copied)
 *   ChooseType, TypeChoice      the file type it is read as, and why
 *   IsMailbox, ShapeOf          what an input is
 *   DocumentReader, ReadInput   its documents read into DocumentRecords
 *   AttachmentSource, OpenDocument::openAttachment
 *                               an attachment's bytes, decoded, in pieces
 *   FindBodyEnd, QuotedPrintableDecoder
 *                               a MIME part's body as the file holds it
 *   ExtractDocument, InputLister, RunExtraction
 *                               many documents on many threads, records in order
 *   ExpandTnef, OpenTnefFile    the files and body of a winmail.dat (TNEF)
 *   WriteRecordJson             a record as a line of JSON Lines
 *   shape::Record               a record's members, for an emitter of another form
 *   ReadingError                every failure: the message, the file, errno
 *
 * A host that wants the text of every document of one input:
 *
 *   class Print : public DocumentVisitor {
 *       StringSink sink;
 *       TextSink *textSink() override { return &sink; }
 *       bool read(DocumentRecord &, OpenDocument &) override { return true; }
 *       void failed(const DocumentRecord &r) override { report(r.error->message); }
 *   };
 *   auto lib = FilterLibrary::Load();
 *   Print print;
 *   ReadInput(*lib, "inbox.mbox", ReadSettings{}, print);
 */
#ifndef VS_TEXT_READING_H
#define VS_TEXT_READING_H

#include "vs_text/reading/attachment_source.h"
#include "vs_text/reading/document_reader.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input.h"
#include "vs_text/reading/input_lister.h"
#include "vs_text/reading/json.h"
#include "vs_text/reading/output_folder.h"
#include "vs_text/reading/part_body.h"
#include "vs_text/reading/record.h"
#include "vs_text/reading/record_json.h"
#include "vs_text/reading/record_shape.h"
#include "vs_text/reading/runner.h"
#include "vs_text/reading/sha256.h"
#include "vs_text/reading/text_spool.h"
#include "vs_text/reading/tnef_files.h"
#include "vs_text/reading/type_choice.h"
#include "vs_text/reading/utf8_text.h"

#endif
