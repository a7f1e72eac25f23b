/*
 * record_objects.cpp - a record's dict: its values made on the worker,
 * without the GIL, then the objects made with it.
 *
 * CPython keeps a str in the narrowest of 1, 2 or 4 bytes a character
 * that holds its largest character (with ASCII apart from the rest of
 * Latin-1), and only that form compares equal to the same str made
 * otherwise.  So a string's width is told first, from its largest byte,
 * then its code units are written in that width in one walk (and again in
 * the right one, for the rare string a character proves wrong).  The walk
 * takes UTF-8 as the JSON line shows it: a byte that is not well-formed
 * becomes U+FFFD.  The text comes so from the spool too, which the module
 * has keep it unescaped (TextSpool::Form::Utf8).
 */
#include "record_objects.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "vs_text/reading/record_shape.h"
#include "vs_text/reading/utf8_text.h"

namespace py = pybind11;

namespace vs_text::python {

namespace {

using vs_text::reading::DocumentRecord;
using vs_text::reading::TextSpool;

constexpr uint64_t kHighs = 0x8080808080808080;

// The character of the well-formed sequence of length bytes at p.
uint32_t Decode(const char *p, size_t length) {
    const auto b = [p](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(p[k])); };
    switch (length) {
        case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// Hands sink the characters of text: ASCII bytes eight at a time
// (sink.plain: the first count of the eight bytes at p are ASCII), every
// other character alone (sink.point).  A byte that begins no well-formed
// sequence is U+FFFD, as the JSON line writes it.
template <typename Sink>
void Walk(std::string_view text, Sink &sink) {
    const char *p = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (n - i >= sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            const uint64_t stop = word & kHighs;
            const size_t plain = stop == 0 ? sizeof word : std::countr_zero(stop) / 8;
            sink.plain(p + i, plain);
            i += plain;
            if (stop == 0) continue;
        } else if (static_cast<unsigned char>(p[i]) < 0x80) {
            sink.point(static_cast<unsigned char>(p[i++]));
            continue;
        }
        if (const size_t length = vs_text::reading::Utf8SequenceAtQuickly(text, i); length != 0) {
            sink.point(Decode(p + i, length));
            i += length;
        } else {
            sink.point(0xFFFD);
            ++i;
        }
    }
}

// Writes the characters as units of one width, and finds the largest
// (those of the plain runs are below 0x80).  The eight bytes of a run are
// written whole, those past its count written over next: a text gives no
// more characters than bytes, so while eight bytes are left to read there
// is room for eight units.
template <typename Unit>
struct WriteUnits {
    char *out;
    uint32_t largest = 0;

    void plain(const char *p, size_t count) {
        if constexpr (sizeof(Unit) == 2 && std::endian::native == std::endian::little) {
            // Each half of the bytes spread to four 16-bit units by shifts.
            uint64_t bytes;
            std::memcpy(&bytes, p, sizeof bytes);
            const uint64_t units[2] = {Spread(bytes & 0xFFFFFFFF), Spread(bytes >> 32)};
            std::memcpy(out, units, sizeof units);
        } else {
            Unit units[sizeof(uint64_t)];
            for (size_t k = 0; k < sizeof(uint64_t); ++k) units[k] = static_cast<unsigned char>(p[k]);
            std::memcpy(out, units, sizeof units);
        }
        out += count * sizeof(Unit);
    }
    // Four bytes (the low half of x) as four 16-bit units, the first lowest.
    static uint64_t Spread(uint64_t x) {
        x = (x | x << 16) & 0x0000FFFF0000FFFF;
        return (x | x << 8) & 0x00FF00FF00FF00FF;
    }
    void point(uint32_t c) {
        largest = std::max(largest, c);
        const auto unit = static_cast<Unit>(c);  // cut when the width was guessed too narrow; written again then
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
    }
};

// What PyUnicode_New takes for a str whose largest character is c: the
// bound of its width.
uint32_t WidthBound(uint32_t c) { return c < 0x80 ? 0x7F : c < 0x100 ? 0xFF : c < 0x10000 ? 0xFFFF : 0x10FFFF; }
size_t UnitSize(uint32_t bound) { return bound <= 0xFF ? 1 : bound <= 0xFFFF ? 2 : 4; }

// The width text most likely needs, told by its largest byte: in
// well-formed UTF-8 a lead byte from C4 begins a character from U+0100,
// one from F0 a character from U+10000.  Only a malformed byte (U+FFFD)
// proves it wrong.
uint32_t LikelyBound(std::string_view text) {
    unsigned char largest = 0;
    for (char c : text) largest = std::max(largest, static_cast<unsigned char>(c));
    return largest < 0x80 ? 0x7F : largest < 0xC4 ? 0xFF : largest < 0xF0 ? 0xFFFF : 0x10FFFF;
}

// Writes the units of text at at in the width of bound (room for one unit
// a byte); the characters and the largest.
std::pair<size_t, uint32_t> WriteAt(char *at, std::string_view text, uint32_t bound) {
    switch (UnitSize(bound)) {
        case 1: {
            WriteUnits<uint8_t> write{at};
            Walk(text, write);
            return {static_cast<size_t>(write.out - at), write.largest};
        }
        case 2: {
            WriteUnits<uint16_t> write{at};
            Walk(text, write);
            return {static_cast<size_t>(write.out - at) / 2, write.largest};
        }
        default: {
            WriteUnits<uint32_t> write{at};
            Walk(text, write);
            return {static_cast<size_t>(write.out - at) / 4, write.largest};
        }
    }
}

// Appends the code units of text to units (at a multiple of 4) and fills
// in the node.  A text is walked once in the width its bytes tell, and
// again in the right one when a character proved that wrong.
void AppendUnits(Units &units, std::string_view text, RecordValue::Node &node) {
    node.kind = RecordValue::Kind::String;
    node.offset = (units.size() + 3) & ~size_t{3};
    uint32_t bound = LikelyBound(text);
    for (;;) {
        // Room for as many characters as bytes, the most there can be.
        units.resize(node.offset + text.size() * UnitSize(bound));
        char *at = units.data() + node.offset;
        const auto [length, largest] = WriteAt(at, text, bound);
        node.count = length;
        node.maxChar = WidthBound(largest);
        if (UnitSize(node.maxChar) == UnitSize(bound)) break;
        bound = node.maxChar;  // the same characters again, so the second walk is the last
    }
    units.resize(node.offset + node.count * UnitSize(node.maxChar));
}

// The spool's text in one piece (in place when it is in memory), which
// the module has it keep as UTF-8.
template <typename Use>
void WithSpooledText(const TextSpool &spool, Use use) {
    if (spool.form() != TextSpool::Form::Utf8) throw std::logic_error("a text spool of the module holds JSON");
    std::string_view text;
    if (spool.inMemory(text)) return use(text);
    const std::string all = spool.contents();
    use(std::string_view(all));
}

}  // namespace

// The shape's emitter for a RecordValue.
class ValueEmitter {
public:
    explicit ValueEmitter(RecordValue &value) : value_(value) {}

    void beginObject() { open(RecordValue::Kind::Object); }
    void endObject() { open_.pop_back(); }
    void beginArray() { open(RecordValue::Kind::Array); }
    void endArray() { open_.pop_back(); }
    void key(std::string_view name) {
        ++value_.nodes_[open_.back()].count;
        value_.nodes_.push_back({.kind = RecordValue::Kind::Key, .name = name});
    }
    void string(std::string_view s) { AppendUnits(value_.units_, s, item()); }
    void validUtf8(std::string_view s) { string(s); }
    template <typename Integer>
    void number(Integer n) {
        RecordValue::Node &node = item();
        if constexpr (std::is_signed_v<Integer>) {
            node.kind = RecordValue::Kind::Signed;
            node.number = static_cast<uint64_t>(static_cast<int64_t>(n));
        } else {
            node.kind = RecordValue::Kind::Unsigned;
            node.number = n;
        }
    }
    void null() { item(); }
    void boolean(bool b) { item().kind = b ? RecordValue::Kind::True : RecordValue::Kind::False; }
    void text(const TextSpool &spool) {
        RecordValue::Node &node = item();
        WithSpooledText(spool, [&](std::string_view text) { AppendUnits(value_.units_, text, node); });
    }

private:
    // A new value's node (a null until filled in); an item of an array is
    // counted, a member of an object was counted by its key.
    RecordValue::Node &item() {
        if (!open_.empty() && value_.nodes_[open_.back()].kind == RecordValue::Kind::Array)
            ++value_.nodes_[open_.back()].count;
        return value_.nodes_.emplace_back();
    }
    void open(RecordValue::Kind kind) {
        item().kind = kind;
        open_.push_back(value_.nodes_.size() - 1);
    }

    RecordValue &value_;
    std::vector<size_t> open_;  // the objects and arrays not yet ended, by node
};

RecordValue RecordValue::Of(const DocumentRecord &record) {
    RecordValue value;
    value.nodes_.reserve(64);
    ValueEmitter emitter(value);
    vs_text::reading::shape::Record(emitter, record);
    return value;
}

namespace {

py::object Steal(PyObject *object) {
    if (!object) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

py::object Str(const Units &units, const RecordValue::Node &node) {
    py::object str = Steal(PyUnicode_New(static_cast<Py_ssize_t>(node.count), node.maxChar));
    if (node.count != 0)  // else units may hold nothing at all
        std::memcpy(PyUnicode_DATA(str.ptr()), units.data() + node.offset, node.count * UnitSize(node.maxChar));
    return str;
}

// The key's str, made once and interned: the shape's names are few.
PyObject *Key(std::string_view name) {
    // Never freed: the strs live as long as the interpreter may.
    static auto *keys = new std::unordered_map<std::string_view, PyObject *>();
    auto [at, added] = keys->try_emplace(name, nullptr);
    if (added) {
        PyObject *key = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
        if (!key) {
            keys->erase(at);
            throw py::error_already_set();
        }
        PyUnicode_InternInPlace(&key);
        at->second = key;
    }
    return at->second;
}

py::object Build(const RecordValue &value, size_t &at) {
    const RecordValue::Node &node = value.nodes()[at++];
    switch (node.kind) {
        case RecordValue::Kind::Null: return py::none();
        case RecordValue::Kind::True: return py::bool_(true);
        case RecordValue::Kind::False: return py::bool_(false);
        case RecordValue::Kind::Signed: return Steal(PyLong_FromLongLong(static_cast<int64_t>(node.number)));
        case RecordValue::Kind::Unsigned: return Steal(PyLong_FromUnsignedLongLong(node.number));
        case RecordValue::Kind::String: return Str(value.units(), node);
        case RecordValue::Kind::Array: {
            py::object list = Steal(PyList_New(static_cast<Py_ssize_t>(node.count)));
            for (size_t i = 0; i < node.count; ++i)
                PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), Build(value, at).release().ptr());
            return list;
        }
        case RecordValue::Kind::Object: {
            py::object dict = Steal(PyDict_New());
            for (size_t i = 0; i < node.count; ++i) {
                PyObject *key = Key(value.nodes()[at++].name);
                if (PyDict_SetItem(dict.ptr(), key, Build(value, at).ptr()) != 0) throw py::error_already_set();
            }
            return dict;
        }
        case RecordValue::Kind::Key: break;  // only after an object's node, taken there
    }
    throw std::logic_error("a record value out of order");
}

}  // namespace

py::object Objects(const RecordValue &value) {
    size_t at = 0;
    return Build(value, at);
}

TextUnits TextUnits::Of(const TextSpool &spool) {
    TextUnits text;
    WithSpooledText(spool, [&](std::string_view utf8) { AppendUnits(text.units_, utf8, text.node_); });
    return text;
}

py::str TextUnits::str() const { return py::reinterpret_steal<py::str>(Str(units_, node_).release()); }

}  // namespace vs_text::python
