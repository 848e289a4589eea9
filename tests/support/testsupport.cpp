/*
 * Directory, working-directory and whole-file helpers for tests. TempDir makes a unique directory
 * and removes it with all its contents; WorkingDir remembers where it started and returns there
 * when destroyed.
 */
#include "testsupport.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tolvern-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory, so two tests never share
    // one.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool WorkingDir::Enter(const std::string& dir) {
    // Only the first Enter records the old directory, so several Enter calls still lead back to
    // where the object started.
    if (old_.empty()) {
        char buffer[PATH_MAX];
        if (!getcwd(buffer, sizeof buffer)) return false;
        old_ = buffer;
    }
    return chdir(dir.c_str()) == 0;
}

WorkingDir::~WorkingDir() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_;
}

std::string SourceDir() { return TOLVERN_SOURCE_DIR; }
std::string BinaryDir() { return TOLVERN_BINARY_DIR; }
std::string DataDir() { return SourceDir() + "/tests/data"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Missing parent directories are created first, so the open does not fail because of them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testsupport
