/*
 * session.cpp - loading the filter and opening one input's stream.
 */
#include "session.h"

#include "messages.h"

namespace vs_text::cli {

using vs_text::hostkit::Document;
using vs_text::hostkit::DocumentError;
using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LibraryError;
using vs_text::hostkit::LibraryOptions;

std::unique_ptr<FilterLibrary> LoadFilter(const CommonOptions &options) {
    try {
        LibraryOptions settings;
        settings.path = options.library;
        return FilterLibrary::Load(settings);
    } catch (const LibraryError &e) {
        throw CommandError(e.what());
    }
}

vs_text::hostkit::ReadPolicy PolicyOf(const CommonOptions &options) {
    vs_text::hostkit::ReadPolicy policy;
    policy.breaksPerRead = options.chunk;
    return policy;
}

Session OpenInputSession(const std::string &argument, const TypeRequest &request, const FilterLibrary &library) {
    Session session{OpenInput(argument, true), {}, nullptr, nullptr};
    try {
        session.type = ChooseType(request, *session.input.file, library);
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
    return session;
}

IoObject *WholeFileInput(Session &session) {
    if (OverOneStream(session.input))
        throw CommandError("cannot read " + Quote(session.input.displayName) +
                           ": too large for one stream (at most 4 GiB); this command reads it only as a mailbox "
                           "or a plain file");
    return StreamInput(session.type, session.input.file->io(), session.marked);
}

std::unique_ptr<Document> OpenDocument(const Session &session, IoObject *io, const FilterLibrary &library,
                                       vs_text::hostkit::OutputHandler &handler) {
    try {
        auto document = std::make_unique<Document>(library, io, session.type.fileId, session.input.filterName, handler);
        document->convertIn(session.type.charSetId);
        return document;
    } catch (const DocumentError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
}

Session OpenSession(const std::string &argument, const TypeRequest &request, const FilterLibrary &library,
                    vs_text::hostkit::OutputHandler &handler) {
    Session session = OpenInputSession(argument, request, library);
    session.document = OpenDocument(session, WholeFileInput(session), library, handler);
    return session;
}

}  // namespace vs_text::cli
