// Helpers shared by the foundation tests: a temporary directory removed with its contents, the
// setup values the OS layer reads, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/portable.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace test_support {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vnt-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        // "/" on every host: paths of tests go into setup and script texts, where "\\" escapes.
        for (char &c : path_)
            if (c == '\\')
                c = '/';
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
    // A file's name as the runtime joins a directory and a name on this host.
#ifdef _WIN32
    std::string host_file(const std::string &name) const { return path_ + "\\" + name; }
#else
    std::string host_file(const std::string &name) const { return file(name); }
#endif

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

// The bytes a writer puts into a memory file; the writer must answer 0.
inline std::string written_bytes(const std::function<int(KFILE *)> &write)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(write(file), 0);
    long size = kw_size(file);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    kw_seek(file, 0, SEEK_SET);
    if (size > 0)
        kw_read(file, bytes.data(), size);
    kw_close(file, 0);
    return bytes;
}

// A message file compiled from its text source by the runtime's own compiler.
inline std::string compiled_messages(const std::string &source)
{
    return written_bytes([&](KFILE *out) {
        char error[128] = "";
        int status = sm_msg_compile(source.data(), source.size(), out, error, sizeof error);
        EXPECT_EQ(status, 0) << error;
        return status;
    });
}

// A setup file compiled from its text source by the runtime's own compiler.
inline std::string compiled_setup(const std::string &source)
{
    return written_bytes([&](KFILE *out) {
        char error[128] = "";
        int status = sm_setup_compile(source.data(), source.size(), out, error, sizeof error);
        EXPECT_EQ(status, 0) << error;
        return status;
    });
}

} // namespace test_support
