#pragma once
// Small helpers shared by the tests.
#include <string>

namespace testsupport {

// A fresh, empty directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Full path of a name inside the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// The working directory of a test: Enter goes into a directory, and the object goes back to the
// one before when it is destroyed (a test failure when it cannot). Declare it after the TempDir
// it enters, so that the directory is left before it is removed.
class WorkingDir {
public:
    WorkingDir() = default;
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    // False when the current directory cannot be read or `dir` cannot be entered.
    bool Enter(const std::string& dir);
private:
    std::string old_;
};

// Root of the source tree and of the build tree.
std::string SourceDir();
std::string BinaryDir();
// The test data kept in the repository (tests/data: fixtures and vectors).
std::string DataDir();

// Whole-file helpers for checking what the code under test wrote.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace testsupport
