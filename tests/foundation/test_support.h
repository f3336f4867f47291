// Helpers shared by the foundation tests: a temporary directory removed with its contents, the
// setup values the OS layer reads, and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "vnt/sm_os.h"

namespace test_support {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vnt-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Installs a setting hook answering from a table for the life of the object.
class Settings {
public:
    Settings() { previous_ = sm_os_setting_hook(&Settings::answer); }
    ~Settings()
    {
        sm_os_setting_hook(previous_);
        values().clear();
    }
    void set(int which, const std::string &value) { values()[which] = value; }

private:
    static std::map<int, std::string> &values()
    {
        static std::map<int, std::string> table;
        return table;
    }
    static const char *answer(int which)
    {
        auto found = values().find(which);
        return found == values().end() ? nullptr : found->second.c_str();
    }
    SmOsSettingHook previous_;
};

inline void write_file(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace test_support
