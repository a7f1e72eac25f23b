/*
 * test_library.h - the filter library the host-kit tests drive, loaded once.
 */
#ifndef VS_TEXT_HOSTKIT_TEST_LIBRARY_H
#define VS_TEXT_HOSTKIT_TEST_LIBRARY_H

#include <memory>

#include "vs_text/hostkit/library.h"

namespace hostkit_test {

inline const vs_text::hostkit::FilterLibrary &Library() {
    static std::unique_ptr<vs_text::hostkit::FilterLibrary> lib = [] {
        vs_text::hostkit::LibraryOptions options;
        options.path = VS_TEXT_TEST_FILTER;
        return vs_text::hostkit::FilterLibrary::Load(options);
    }();
    return *lib;
}

}  // namespace hostkit_test

#endif
