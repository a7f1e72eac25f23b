/*
 * hostkit.h - the vs_text host kit: everything a C++ host needs to load the
 * filter, hand it files and get their text.
 *
 *   FilterLibrary   finds and loads libvs_text.so, binds its entry points
 *   FileError, WriteFully, PreadFully, OpenUnnamedFile
 *                   reads, writes and temporary files on descriptors
 *   ByteSource, LargeFile
 *                   bytes read at any offset: an ordinary file of any size
 *   FileIo          the IoObject over an ordinary file (and part files beside it)
 *   FileWindow      the IoObject over a byte range of a file of any size
 *   PrefixedIo      an IoObject that presents a few bytes (a byte-order mark)
 *                   before another object's bytes
 *   FamilyOfType    what kind of text a file type is (mail, EBCDIC, ...)
 *   DetectType      the file type of a file whose type is not known
 *   Document        one filter instance: output routines, reads, break answers
 *   EmbeddedFile    an attachment's decoded bytes, through VwDoSpecial
 *   CharSetDecoder  the stream's character codes to UTF-8
 *   TextCollector   the stream as text, mail fields and attachment markers
 *   BufferedWriter  a TextSink that gathers text into few, page-aligned writes
 *   MailView        a mail as people read it: parts in their sets, attachments
 *   MailboxSplitter a mailbox file cut into its messages
 *   ReadTnef        the files and body a winmail.dat (TNEF) carries
 *   WriteTextInPieces
 *                   the text of a large file, read in pieces on every core
 *
 * A minimal host:
 *
 *   auto lib = FilterLibrary::Load();
 *   auto file = FileIo::Open("notes.txt");
 *   StringSink sink;
 *   TextCollector text(&sink);
 *   Document doc(*lib, file->io(), VW_TYPE_ANSI_8BIT, "notes.txt", text);
 *   text.start(doc.charSet());
 *   doc.readToEnd();
 *   text.finish();            // sink.text holds the UTF-8 text
 *
 * Hosts that want whole documents (mailboxes split into messages, each
 * attachment's bytes) use the reading route above the kit: vs_text/reading.h.
 */
#ifndef VS_TEXT_HOSTKIT_H
#define VS_TEXT_HOSTKIT_H

#include "vs_text/hostkit/buffered_writer.h"
#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/hostkit/detect.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/file_types.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/mail_view.h"
#include "vs_text/hostkit/mailbox.h"
#include "vs_text/hostkit/piece_reader.h"
#include "vs_text/hostkit/prefixed_io.h"
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/hostkit/tnef.h"
#include "vs_text/vs_text_api.h"

#endif
