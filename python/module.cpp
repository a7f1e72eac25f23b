/*
 * module.cpp - "import vs_text": the reading route of the host kit for
 * Python, the same documents and bytes as vstext's.
 *
 *   vs_text.extract(path_or_bytes, type="auto", ...) -> Document
 *   vs_text.iter_extract(paths, jobs=None, ...) -> iterator of dicts, the
 *       records "vstext extract" writes, in the order of the paths
 *
 * The filter library is loaded once per process: $VS_TEXT_LIBRARY when it is
 * set, else the one beside this module (the build tree), else the one in the
 * library folder it was installed with, else where vstext looks for it.  The GIL is released while the
 * filter reads.  Failures are vs_text.ExtractError exceptions (a
 * RuntimeError) whose message names the file and the cause.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input_lister.h"
#include "vs_text/reading/record_json.h"
#include "vs_text/reading/runner.h"

namespace py = pybind11;
using namespace vs_text::reading;
using vs_text::hostkit::FilterLibrary;

namespace {

class ExtractFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ModuleFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) == 0 || !info.dli_fname) return "";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

const FilterLibrary &Library() {
    static std::mutex lock;
    static std::unique_ptr<FilterLibrary> library;
    std::lock_guard<std::mutex> hold(lock);
    if (!library) {
        vs_text::hostkit::LibraryOptions options;
        // Beside the module (the build tree), then in the library folder it
        // was installed beside (PREFIX/lib from PREFIX/lib/pythonX.Y/...).
        std::string folder = ModuleFolder();
        for (const std::string &candidate : {folder + "/" + FilterLibrary::kFileName,
                                             folder + "/" VS_TEXT_MODULE_TO_LIB "/" + FilterLibrary::kFileName}) {
            struct stat st {};
            if (std::getenv(FilterLibrary::kEnvironmentVariable) || ::stat(candidate.c_str(), &st) != 0) continue;
            options.path = candidate;
            break;
        }
        try {
            library = FilterLibrary::Load(options);
        } catch (const vs_text::hostkit::LibraryError &e) {
            throw ExtractFailure(e.what());
        }
    }
    return *library;
}

struct Settings {
    ExtractSettings settings;
    std::unique_ptr<SharedFolder> textFolder, attachmentFolder;
};

std::unique_ptr<Settings> MakeSettings(const std::string &type, uint64_t maxSize, double timeout, unsigned depth,
                                       const std::optional<std::string> &textDir,
                                       const std::optional<std::string> &attachmentDir) {
    auto s = std::make_unique<Settings>();
    try {
        s->settings.type = ParseTypeRequest(type, Library());
        if (textDir) s->textFolder = std::make_unique<SharedFolder>(*textDir);
        if (attachmentDir) s->attachmentFolder = std::make_unique<SharedFolder>(*attachmentDir);
    } catch (const ReadingError &e) {
        throw ExtractFailure(e.what());
    }
    s->settings.maxSize = maxSize;
    s->settings.timeout = std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
    s->settings.depth = depth;
    s->settings.body = true;
    s->settings.textFolder = s->textFolder.get();
    s->settings.attachmentFolder = s->attachmentFolder.get();
    return s;
}

// Bytes given to extract(), copied to an unnamed file, read as a file is.
std::shared_ptr<OpenedFile> CopyOfBytes(const std::string &bytes) {
    int fd = vs_text::hostkit::OpenUnnamedFile();
    if (fd < 0) throw ExtractFailure("cannot make a temporary file for the bytes");
    if (!vs_text::hostkit::WriteFully(fd, bytes.data(), bytes.size())) {
        ::close(fd);
        throw ExtractFailure("cannot write the bytes to a temporary file");
    }
    return std::make_shared<OpenedFile>(vs_text::hostkit::LargeFile::Adopt(fd, "<bytes>", bytes.size()), nullptr,
                                        /*copy=*/true);
}

struct Attachment {
    AttachmentEntry facts;
    DocumentSource source;  // the document it came from, read again for its bytes
    bool nested = false;    // an attachment of an attachment: not read again
    std::optional<py::bytes> cached;

    py::bytes data() {
        if (nested) throw ExtractFailure("the bytes of an attachment inside an attachment are not kept");
        if (!cached) {
            std::string bytes;
            {
                py::gil_scoped_release release;
                try {
                    // Through the same source of bytes as every other path.
                    std::unique_ptr<AttachmentReader> reader = ReopenAttachment(Library(), source, facts);
                    char piece[64 * 1024];
                    for (size_t n; (n = reader->read(piece, sizeof piece)) != 0;) bytes.append(piece, n);
                } catch (const std::exception &e) {
                    throw ExtractFailure("cannot read attachment " + std::to_string(facts.index) + " of " +
                                         Quote(SourceId(source)) + ": " + e.what());
                }
            }
            cached = py::bytes(bytes);
        }
        return *cached;
    }
};

struct PyDocument {
    std::string id, path, text, limit, typeName, typeReason, charSet;
    std::optional<std::string> body;  // a mail's words; None for other documents
    std::optional<std::string> skipped;  // "binary": binary data, not read
    int typeId = 0;
    std::optional<std::pair<uint64_t, uint64_t>> range;
    py::dict fields;
    std::vector<std::shared_ptr<Attachment>> attachments;
    std::vector<std::shared_ptr<PyDocument>> messages;  // of a mailbox
    std::vector<std::shared_ptr<PyDocument>> children;  // text attachments read as documents
};

py::object Optional(const std::optional<std::string> &v) { return v ? py::object(py::str(*v)) : py::object(py::none()); }

py::list AddressList(const std::vector<vs_text::hostkit::MailAddressEntry> &list) {
    py::list out;
    for (const vs_text::hostkit::MailAddressEntry &a : list) {
        py::dict entry;
        entry["name"] = Optional(a.name);
        entry["address"] = a.address;
        out.append(entry);
    }
    return out;
}

// The date as a datetime: aware with the mail's offset, naive when the mail
// does not tell its offset ("-00:00"), as email.utils.parsedate_to_datetime
// gives it.
py::object DateTimeOf(const std::optional<std::string> &iso) {
    if (!iso) return py::none();
    py::object datetime = py::module_::import("datetime").attr("datetime");
    constexpr std::string_view kUnknownOffset = "-00:00";
    if (std::string_view(*iso).ends_with(kUnknownOffset))
        return datetime.attr("fromisoformat")(iso->substr(0, iso->size() - kUnknownOffset.size()));
    return datetime.attr("fromisoformat")(*iso);
}

// A document's fields under the names of the JSON records, in snake_case.
py::dict FieldsDict(const DocumentFields &f) {
    py::dict fields;
    fields["from"] = Optional(f.from);
    fields["subject"] = Optional(f.subject);
    fields["date"] = Optional(f.date);
    fields["date_iso"] = Optional(f.dateIso);
    fields["datetime"] = DateTimeOf(f.dateIso);
    py::dict addresses;
    addresses["from"] = AddressList(f.addresses.from);
    addresses["sender"] = AddressList(f.addresses.sender);
    addresses["reply_to"] = AddressList(f.addresses.replyTo);
    addresses["to"] = AddressList(f.addresses.to);
    addresses["cc"] = AddressList(f.addresses.cc);
    addresses["bcc"] = AddressList(f.addresses.bcc);
    fields["addresses"] = addresses;
    fields["message_id"] = Optional(f.messageId);
    fields["in_reply_to"] = py::cast(f.inReplyTo);
    fields["references"] = py::cast(f.references);
    py::list headers;
    for (const auto &[name, value] : f.headers) headers.append(py::make_tuple(name, value));
    fields["headers"] = headers;
    return fields;
}

std::shared_ptr<PyDocument> FromRecords(std::vector<DocumentRecord> &records, size_t &at, const DocumentSource &source,
                                        const std::string &shownPath) {
    DocumentRecord &r = records[at++];
    if (r.error) throw ExtractFailure(r.error->message);
    py::object loads = py::module_::import("json").attr("loads");
    auto doc = std::make_shared<PyDocument>();
    doc->id = r.id;
    doc->path = shownPath;
    // The spool holds the text escaped for JSON; json.loads gives it back.
    doc->text = loads("\"" + (r.text ? r.text->escaped() : std::string()) + "\"").cast<std::string>();
    doc->limit = r.limit;
    doc->body = r.body;
    if (!r.skipped.empty()) doc->skipped = r.skipped;
    doc->typeId = r.type.fileId;
    doc->typeName = r.type.name;
    doc->typeReason = r.type.reason;
    doc->charSet = vs_text::hostkit::DescribeCharSet(r.charSet).name;
    doc->range = r.range;
    doc->fields = FieldsDict(r.fields);
    for (const AttachmentEntry &facts : r.attachments)
        doc->attachments.push_back(std::make_shared<Attachment>(Attachment{facts, source, r.depth > 0, std::nullopt}));
    // The records of its text attachments follow it, one level deeper; one
    // that failed is left out (its attachment entry remains).
    while (at < records.size() && records[at].depth == r.depth + 1 && records[at].parent == r.id) {
        if (records[at].error) {
            ++at;
            continue;
        }
        doc->children.push_back(FromRecords(records, at, source, shownPath));
    }
    return doc;
}

std::shared_ptr<PyDocument> Extract(py::object input, const std::string &type, uint64_t maxSize, double timeout,
                                    unsigned depth) {
    std::shared_ptr<Settings> settings = MakeSettings(type, maxSize, timeout, depth, std::nullopt, std::nullopt);
    std::string path, shown;
    std::shared_ptr<OpenedFile> bytes;
    if (py::isinstance<py::bytes>(input) || py::isinstance<py::bytearray>(input)) {
        bytes = CopyOfBytes(py::bytes(input).cast<std::string>());
        path = shown = "<bytes>";
    } else {
        path = py::str(py::module_::import("os").attr("fspath")(input)).cast<std::string>();
        shown = path;
    }
    // A mailbox becomes a Document whose messages are the documents.
    std::vector<DocumentSource> sources;
    bool mailbox = false;
    {
        py::gil_scoped_release release;
        try {
            DocumentSource source;
            if (bytes) {
                InputDocuments documents(path, bytes);
                while (documents.next(source)) sources.push_back(source);
            } else {
                InputLister lister(ListingOptions{{path}, "", false, false, {}});
                while (lister.next(source)) sources.push_back(source);
            }
        } catch (const ReadingError &e) {
            py::gil_scoped_acquire again;
            throw ExtractFailure(e.what());
        }
        mailbox = !sources.empty() && sources[0].message;
    }
    if (sources.empty()) throw ExtractFailure("cannot read " + Quote(shown) + ": it holds no documents");
    if (!mailbox && (sources.size() != 1 || sources[0].path != path))
        throw ExtractFailure("cannot read " + Quote(shown) + ": a folder (use iter_extract)");
    std::vector<std::shared_ptr<PyDocument>> documents;
    for (const DocumentSource &source : sources) {
        std::vector<DocumentRecord> records;
        {
            py::gil_scoped_release release;
            records = ExtractDocument(Library(), source, settings->settings);
        }
        size_t at = 0;
        documents.push_back(FromRecords(records, at, source, shown));
    }
    if (!mailbox) return documents[0];
    auto box = std::make_shared<PyDocument>();
    box->id = box->path = shown;
    box->typeName = "mailbox";
    box->typeReason = "begins with a \"From \" separator line";
    box->messages = std::move(documents);
    box->fields = FieldsDict(DocumentFields{});
    return box;
}

// iter_extract: the run on its own thread, its JSON lines handed to Python
// through a bounded queue.  Dropping the iterator stops the run.
class RecordStream {
public:
    static constexpr size_t kQueueLimit = 256;

    RecordStream(std::vector<std::string> paths, unsigned jobs, std::unique_ptr<Settings> settings, bool follow)
        : settings_(std::move(settings)) {
        const FilterLibrary &library = Library();
        ListingOptions listing{std::move(paths), "", false, follow, {}};
        lister_ = std::make_unique<InputLister>(listing);
        thread_ = std::thread([this, &library, jobs] {
            RunHooks hooks;
            hooks.prepare = [](std::vector<DocumentRecord> &records) {
                for (DocumentRecord &r : records) PrepareRecordJson(r);  // on the worker that read them
            };
            hooks.consume = [this](std::vector<DocumentRecord> &records) {
                std::unique_lock<std::mutex> hold(lock_);
                for (const DocumentRecord &r : records) {
                    room_.wait(hold, [this] { return stopped_ || queue_.size() < kQueueLimit; });
                    if (stopped_) return false;
                    queue_.push_back(RecordJson(r));
                    ready_.notify_all();
                }
                return true;
            };
            std::string failure;
            try {
                RunExtraction(library, *lister_, settings_->settings, jobs == 0 ? AllCores() : jobs, hooks);
            } catch (const std::exception &e) {
                failure = e.what();
            }
            std::lock_guard<std::mutex> hold(lock_);
            finished_ = true;
            failure_ = failure;
            ready_.notify_all();
        });
    }
    ~RecordStream() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
            room_.notify_all();
        }
        py::gil_scoped_release release;
        thread_.join();
    }

    py::object next() {
        std::string line;
        {
            py::gil_scoped_release release;
            std::unique_lock<std::mutex> hold(lock_);
            ready_.wait(hold, [this] { return finished_ || !queue_.empty(); });
            if (queue_.empty()) {
                if (!failure_.empty()) {
                    std::string f = std::exchange(failure_, "");
                    hold.unlock();
                    py::gil_scoped_acquire again;
                    throw ExtractFailure(f);
                }
                hold.unlock();
                py::gil_scoped_acquire again;
                throw py::stop_iteration();
            }
            line = std::move(queue_.front());
            queue_.pop_front();
            room_.notify_all();
        }
        return py::module_::import("json").attr("loads")(py::str(line));
    }

private:
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<InputLister> lister_;
    std::mutex lock_;
    std::condition_variable ready_, room_;
    std::deque<std::string> queue_;
    bool finished_ = false, stopped_ = false;
    std::string failure_;
    std::thread thread_;
};

}  // namespace

PYBIND11_MODULE(vs_text, m) {
    m.doc() = "The text of the 36 file types the vs_text filter reads, with mail fields and attachments.";
    static py::exception<ExtractFailure> error(m, "ExtractError", PyExc_RuntimeError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const ExtractFailure &e) {
            PyErr_SetString(error.ptr(), e.what());
        }
    });

    py::class_<Attachment, std::shared_ptr<Attachment>>(m, "Attachment", "An embedded file of a document.")
        .def_property_readonly("index", [](const Attachment &a) { return a.facts.index; })
        .def_property_readonly("name", [](const Attachment &a) { return a.facts.name; })
        .def_property_readonly("encoding", [](const Attachment &a) { return a.facts.encoding; })
        .def_property_readonly("content_type", [](const Attachment &a) { return a.facts.contentType; })
        .def_property_readonly("content_id", [](const Attachment &a) { return a.facts.contentId; })
        .def_property_readonly("disposition", [](const Attachment &a) {
            return a.facts.disposition.empty() ? py::object(py::none()) : py::object(py::str(a.facts.disposition));
        })
        .def_property_readonly("size", [](const Attachment &a) { return a.facts.size; })
        .def_property_readonly("sha256", [](const Attachment &a) { return a.facts.sha256; })
        .def_property_readonly("error", [](const Attachment &a) { return a.facts.error; })
        .def_property_readonly("data", &Attachment::data, "the decoded bytes, read when first asked for")
        .def("__repr__", [](const Attachment &a) {
            return "<vs_text.Attachment " + std::to_string(a.facts.index) + " " + a.facts.name + ">";
        });

    py::class_<PyDocument, std::shared_ptr<PyDocument>>(m, "Document", "One document read by the filter.")
        .def_readonly("id", &PyDocument::id)
        .def_readonly("path", &PyDocument::path)
        .def_readonly("text", &PyDocument::text)
        .def_readonly("body", &PyDocument::body, "a mail's words: no header lines, delimiters or part headers")
        .def_readonly("skipped", &PyDocument::skipped, "'binary' for binary data, which is not read; else None")
        .def_readonly("type", &PyDocument::typeName)
        .def_readonly("type_id", &PyDocument::typeId)
        .def_readonly("type_reason", &PyDocument::typeReason)
        .def_readonly("charset", &PyDocument::charSet)
        .def_readonly("range", &PyDocument::range)
        .def_readonly("fields", &PyDocument::fields)
        .def_property_readonly("limit", [](const PyDocument &d) { return d.limit.empty() ? py::object(py::none()) : py::object(py::str(d.limit)); })
        .def_readonly("attachments", &PyDocument::attachments)
        .def_readonly("messages", &PyDocument::messages, "the messages of a mailbox, each a Document")
        .def_readonly("documents", &PyDocument::children, "text attachments read as documents")
        .def("__repr__", [](const PyDocument &d) { return "<vs_text.Document " + d.id + " " + d.typeName + ">"; });

    py::class_<RecordStream>(m, "RecordStream")
        .def("__iter__", [](RecordStream &s) -> RecordStream & { return s; })
        .def("__next__", &RecordStream::next);

    m.def("extract", &Extract, py::arg("path_or_bytes"), py::arg("type") = "auto", py::arg("max_size") = 0,
          py::arg("timeout") = 0.0, py::arg("depth") = 2,
          "Reads one file (a path) or bytes and returns a Document; a mailbox gives a Document whose messages "
          "are its messages.  Raises ExtractError naming the file and the cause.");
    m.def(
        "iter_extract",
        [](py::object paths, std::optional<unsigned> jobs, const std::string &type, uint64_t maxSize, double timeout,
           unsigned depth, bool follow, std::optional<std::string> textDir, std::optional<std::string> attachments) {
            std::vector<std::string> list;
            if (py::isinstance<py::str>(paths)) list.push_back(paths.cast<std::string>());
            else
                for (py::handle p : paths) list.push_back(py::str(py::module_::import("os").attr("fspath")(p)).cast<std::string>());
            auto settings = MakeSettings(type, maxSize, timeout, depth, textDir, attachments);
            return std::make_unique<RecordStream>(std::move(list), jobs.value_or(0), std::move(settings), follow);
        },
        py::arg("paths"), py::arg("jobs") = py::none(), py::arg("type") = "auto", py::arg("max_size") = 0,
        py::arg("timeout") = 0.0, py::arg("depth") = 2, py::arg("follow") = false, py::arg("text_dir") = py::none(),
        py::arg("attachments") = py::none(),
        "Reads files and folders on jobs threads (default: all cores) and yields the records vstext extract "
        "writes, as dicts, in the order of the input.");
}
