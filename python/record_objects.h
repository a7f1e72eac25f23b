/*
 * record_objects.h - a DocumentRecord as the Python objects json.loads
 * makes of its JSON line (a dict of str, int, list, dict, True and None),
 * built without the line.
 *
 * The work is split at the GIL.  RecordValue::Of walks the record's shape
 * (record_shape.h) on the worker that read it, without the GIL: each
 * string, the text above all, is turned into the code units of its str
 * there.  Objects, on the caller's thread with the GIL, only allocates the
 * objects and copies the units in, so that the one thread Python has does
 * the least.
 */
#ifndef VS_TEXT_PYTHON_RECORD_OBJECTS_H
#define VS_TEXT_PYTHON_RECORD_OBJECTS_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "vs_text/reading/record.h"
#include "vs_text/reading/text_spool.h"

namespace vs_text::python {

// An allocator whose new elements are left uninitialised, not cleared: each
// code unit is written before it is read.
template <typename T>
struct Uninitialised : std::allocator<T> {
    template <typename U>
    void construct(U *p) noexcept {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// The code units of strings, one after another.
using Units = std::vector<char, Uninitialised<char>>;

// A record's values in document order: an object or an array is followed
// by its members (a key then its value) or its items.
class RecordValue {
public:
    enum class Kind : uint8_t { Null, True, False, Signed, Unsigned, String, Key, Object, Array };
    struct Node {
        Kind kind = Kind::Null;
        uint32_t maxChar = 0;    // String: what PyUnicode_New is given for its width
        size_t count = 0;        // String: characters; Object: members; Array: items
        size_t offset = 0;       // String: where its code units start in units_
        uint64_t number = 0;     // Signed (as two's complement), Unsigned
        std::string_view name;   // Key: a literal of the shape
    };

    // Its text spool, if any, must be of the UTF-8 form.
    static RecordValue Of(const vs_text::reading::DocumentRecord &record);

    const std::vector<Node> &nodes() const { return nodes_; }
    const Units &units() const { return units_; }

private:
    friend class ValueEmitter;
    std::vector<Node> nodes_;
    Units units_;  // the code units of every string, each at a multiple of 4
};

// The record's dict.  Needs the GIL; throws py::error_already_set.
pybind11::object Objects(const RecordValue &value);

// The text of a spool (of the UTF-8 form, as the module makes them) as the
// code units of its str, made without the GIL; str() makes the str, with it.
class TextUnits {
public:
    static TextUnits Of(const vs_text::reading::TextSpool &spool);
    pybind11::str str() const;

private:
    RecordValue::Node node_;
    Units units_;
};

}  // namespace vs_text::python

#endif
