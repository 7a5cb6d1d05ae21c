#pragma once
// A temporary directory under /tmp, removed with everything in it when the object goes.
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace wirelisk::test {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = "/tmp/wirelisk-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace wirelisk::test
