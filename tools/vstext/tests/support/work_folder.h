/*
 * work_folder.h - what the tests of peak memory share: a folder of the
 * build tree for their large files, removed with what it holds, and
 * VSTEXT_TEST_SANITIZED under a sanitizer, whose own memory they would
 * measure.
 */
#ifndef VSTEXT_TEST_WORK_FOLDER_H
#define VSTEXT_TEST_WORK_FOLDER_H

#include <filesystem>
#include <string>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VSTEXT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VSTEXT_TEST_SANITIZED 1
#endif
#endif

namespace vs_text::cli_test {

class WorkFolder {
public:
    explicit WorkFolder(const std::string &name) : path_(std::string(VSTEXT_TEST_WORK_DIR) + "/" + name) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vs_text::cli_test

#endif
