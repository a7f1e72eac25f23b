"""The text of the 36 file types the vs_text filter reads, with mail fields
and attachments: the reading route of vstext, for Python.

    import vs_text

    doc = vs_text.extract("mail.eml")          # a path, or bytes; type="auto"
    doc.text, doc.type, doc.charset, doc.fields["subject"]
    doc.body                                   # a mail's words (None for other documents)
    doc.fields["addresses"]["to"], doc.fields["datetime"]   # the record's fields in snake_case
    for a in doc.attachments:                  # name, size, sha256, encoding, content_type, ...
        open(a.name, "wb").write(a.data)       # the bytes are decoded when asked for
    doc.documents                              # text attachments read as documents
    vs_text.extract("inbox.mbox").messages     # a mailbox: one Document per message
    vs_text.extract(b"...", type="ANSI 8 bit", charset="ISO-8859-7")

    for record in vs_text.iter_extract(["archive/", "more.eml"], jobs=8):
        print(record["id"], record.get("error"))   # the records of vstext extract, as dicts

extract() reads one file or bytes; a folder raises IsADirectoryError (walk
folders with iter_extract).  type= is a type's id (4004) or name ("ASCII 8
bit", in any case) or "auto", as vstext's --type; charset= a single-byte
character set, as its --charset.

An attachment's data are read again from its file when first asked for,
the same bytes `vstext attachments` writes; no file is held open between
calls, so any number of Documents may be kept.  The GIL is released while
the filter reads, and Ctrl-C raises KeyboardInterrupt at once, also while a
call waits for a pipe.

Failures raise ExtractError, an OSError whose message names the file and
the cause.  When the system is the cause, errno and filename are set and
the error is also the matching OSError subclass, as open() raises it: a
missing file is a FileNotFoundError, an unreadable one a PermissionError, a
folder an IsADirectoryError.  A path holding a NUL byte raises ValueError.
"""
import errno as _errno
import os as _os

__all__ = ["Attachment", "Document", "ExtractError", "RecordStream", "extract", "iter_extract", "__version__"]


class ExtractError(OSError):
    """A file, its bytes or the filter could not be read.

    str(error) names the file and the cause.  errno and filename are set
    when the system is the cause (else None); strerror is then the
    system's text for errno.
    """

    def __init__(self, message, errno=None, filename=None):
        if errno:
            super().__init__(errno, _os.strerror(errno), filename)
        else:
            super().__init__(message)
        self.message = message

    def __str__(self):
        return self.message

    def __reduce__(self):
        return type(self), (self.message, self.errno, self.filename)


def _subclass(base):
    name = base.__name__
    return type(name, (ExtractError, base), {
        "__module__": __name__,
        "__qualname__": name,
        "__doc__": f"An ExtractError that is a {name}: the system's cause, as open() raises it.",
    })


# One subclass for each subclass of OSError that open() can raise, found as
# OSError itself picks them from errno.
_BY_ERRNO = {}
for _code in sorted(_errno.errorcode):
    _base = type(OSError(_code, ""))
    if _base is not OSError:
        if _base.__name__ not in globals():
            globals()[_base.__name__] = _subclass(_base)
        _BY_ERRNO[_code] = globals()[_base.__name__]


def _error(message, errno, filename):
    """The error the extension raises: message naming the file and the
    cause, errno (0: not the system's) and the file named (None: none)."""
    return _BY_ERRNO.get(errno, ExtractError)(message, errno or None, filename if errno else None)


from ._vs_text import Attachment, Document, RecordStream, __version__, extract, iter_extract  # noqa: E402

for _name in ("Attachment", "Document", "RecordStream", "extract", "iter_extract"):
    globals()[_name].__module__ = __name__
del _name, _code, _base
