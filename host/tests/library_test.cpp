/*
 * library_test.cpp - FilterLibrary: loading the built filter by path, by
 * folder and by environment, and the errors for a missing library or one
 * that is not the filter.
 */
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/hostkit/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace hostkit_test {
namespace {

using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LibraryError;
using vs_text::hostkit::LibraryOptions;

// Cuts at the last slash, so "/a/b/x.so" gives "/a/b" with no slash at the end. A path without a
// slash comes back whole, because substr takes npos as "to the end".
std::string FolderOf(const std::string &path) { return path.substr(0, path.rfind('/')); }

// Turns either outcome into text, so a test can compare it in one line. Only LibraryError is
// caught; another exception type would fail the test.
std::string LoadError(const LibraryOptions &options) {
    try {
        FilterLibrary::Load(options);
    } catch (const LibraryError &e) {
        return e.what();
    }
    return "(loaded)";
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name) {
        // The old value is copied before setenv runs, since setenv may invalidate the pointer
        // getenv returned.
        if (const char *old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_.empty()) unsetenv(name_);
        else setenv(name_, old_.c_str(), 1);
    }

private:
    // Held as a pointer, not copied: the name must outlive this object, whose destructor uses it
    // again.
    const char *name_;
    std::string old_;
};

TEST(Library, LoadsTheFilterAndReadsItsTables) {
    LibraryOptions options;
    options.path = VS_TEXT_TEST_FILTER;
    auto lib = FilterLibrary::Load(options);
    EXPECT_EQ(lib->path(), VS_TEXT_TEST_FILTER);
    // An assertion that stops the test, because front() and back() below are undefined on an empty
    // table.
    ASSERT_EQ(lib->fileTypes().size(), 36u);
    EXPECT_EQ(lib->fileTypes().front().fileId, 4000);
    // The 36 entries run from 4000 to 4037, a span of 38 numbers, so an entry's index is not its
    // id minus 4000.
    EXPECT_EQ(lib->fileTypes().back().fileId, 4037);
    EXPECT_EQ(lib->typeName(4025), "UTF-8 encoded Unicode");
    EXPECT_EQ(lib->typeName(1999), "") << "not in the table";
    EXPECT_GE(lib->saveAreaSize(), 416);
    EXPECT_EQ(lib->genInit().size(), 776u);
    EXPECT_EQ(lib->genInit()[0x60], 0) << "the uudecode table gives the grave accent 0";
    EXPECT_EQ(lib->charSetOf(4005), VW_CS_WIN1252);
    EXPECT_EQ(lib->charSetOf(4037), VW_CS_EBCDIC1026);
    EXPECT_NE(lib->routines().streamOpen, nullptr);
}

TEST(Library, AFolderSettingFindsTheLibraryInIt) {
    std::string folder = FolderOf(VS_TEXT_TEST_FILTER);
    LibraryOptions options;
    options.path = folder;
    EXPECT_EQ(FilterLibrary::Load(options)->path(), folder + "/libvs_text.so");
}

TEST(Library, TheEnvironmentIsUsedUnlessASettingOrTheOptionSaysOtherwise) {
    ScopedEnv env(FilterLibrary::kEnvironmentVariable, VS_TEXT_TEST_FILTER);
    EXPECT_EQ(FilterLibrary::Load()->path(), VS_TEXT_TEST_FILTER);
    // Nests inside env: it saves the filter's path and, being destroyed first, puts that back
    // before env restores the value from before the test.
    ScopedEnv bogus(FilterLibrary::kEnvironmentVariable, "/no/such/libvs_text.so");
    EXPECT_EQ(LoadError({}), "cannot load the filter library '/no/such/libvs_text.so': No such file or directory");
    LibraryOptions ignoring;
    ignoring.useEnvironment = false;
    // Whether a library is found now depends on the machine, so "(loaded)" passes too; only the
    // environment's path must not appear.
    EXPECT_EQ(LoadError(ignoring).find("/no/such"), std::string::npos);
}

TEST(Library, ALibraryThatIsNotTheFilterIsNamed) {
    LibraryOptions options;
    options.path = VS_TEXT_TEST_UTILITY;
    EXPECT_EQ(LoadError(options), std::string("the filter library '") + VS_TEXT_TEST_UTILITY + "' has no 'VwGetRtns'");
}

TEST(Library, SearchesBesideTheProgramThenBesideTheKitThenTheProgramsLibraryFolderThenTheInstalledOne) {
    std::vector<std::string> folders = FilterLibrary::SearchFolders();
    ASSERT_EQ(folders.size(), 4u);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminating null, so the string is built from the returned length.
    EXPECT_EQ(folders[0], FolderOf(std::string(self, static_cast<size_t>(n))));
    // The kit's own folder, wherever it was loaded from.
    Dl_info kit{};
    ASSERT_NE(dladdr(reinterpret_cast<const void *>(&vs_text::hostkit::ErrorText), &kit), 0);
    char resolved[4096];
    ASSERT_NE(realpath(kit.dli_fname, resolved), nullptr);
    EXPECT_EQ(folders[1], FolderOf(resolved));
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(folders[2].rfind(folders[0] + "/../", 0), 0u) << folders[2];
}

}  // namespace
}  // namespace hostkit_test
