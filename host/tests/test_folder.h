/*
 * test_folder.h - a temporary folder for one test, removed with its contents.
 */
#ifndef VS_TEXT_HOSTKIT_TEST_FOLDER_H
#define VS_TEXT_HOSTKIT_TEST_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace hostkit_test {

class TestFolder {
public:
    TestFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/hostkit-test-XXXXXX";
        // mkdtemp replaces the X characters in the string's own buffer, so pattern then holds the
        // real folder name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TestFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string &path, const std::string &bytes) {
    // The temporary stream is closed at the end of this statement, so callers can open the file at
    // once.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace hostkit_test

#endif
