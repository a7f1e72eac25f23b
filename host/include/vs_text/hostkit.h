/*
 * hostkit.h - the vs_text host kit: everything a C++ host needs to load the
 * filter, hand it files and get their text.
 *
 *   FilterLibrary   finds and loads libvs_text.so, binds its entry points
 *   FileIo          the IoObject over an ordinary file (and part files beside it)
<<<<<<< HEAD
 *   PrefixedIo      an IoObject that presents a few bytes (a byte-order mark)
 *                   before another object's bytes
 *   DetectType      the file type of a file whose type is not known
=======
 *   FileWindow      the IoObject over a byte range of a file of any size
>>>>>>> main
 *   Document        one filter instance: output routines, reads, break answers
 *   EmbeddedFile    an attachment's decoded bytes, through VwDoSpecial
 *   CharSetDecoder  the stream's character codes to UTF-8
 *   TextCollector   the stream as text, mail fields and attachment markers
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
 */
#ifndef VS_TEXT_HOSTKIT_H
#define VS_TEXT_HOSTKIT_H

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/detect.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/library.h"
<<<<<<< HEAD
#include "vs_text/hostkit/prefixed_io.h"
=======
#include "vs_text/hostkit/mailbox.h"
>>>>>>> main
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/vs_text_api.h"

#endif
