/*
 * Objects that change the environment or create a directory when constructed and undo it when
 * destroyed, so a test that returns early still cleans up. Two functions read and write whole
 * files as raw bytes.
 */
#pragma once
// Test helpers: a temporary directory and environment variables set for one test.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pyx::test {

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string, because setenv may invalidate the pointer from getenv; nullopt
        // records that the variable was not set.
        if (const char* old = getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class TempDir {
public:
    TempDir() {
        // The trailing slash lets operator/ simply append the name.
        path_ = pyx::test::makeTempDir("pyx_win_") + "/";
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

inline std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void spit(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace pyx::test
