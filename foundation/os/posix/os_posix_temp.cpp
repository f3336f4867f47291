// Temporary files and the environment. A temporary name is never handed out before its file
// exists: mkstemp creates the file (mode 0600, exclusive) in one step, so no other process can
// claim the name between its choice and its use. The prefix "Vtl" marks the runtime's files.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

char *last_name;
bool environment_checked;

std::string temp_directory()
{
    if (!environment_checked) {
        environment_checked = true;
        const char *tmp = std::getenv("TMP");
        const char *temp = std::getenv("TEMP");
        if (!tmp && temp) {
            std::string setting = std::string("TMP=") + temp;
            sm_putenv_copy(setting.c_str());
        }
    }
    for (const char *name : {"TMP", "TMPDIR"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

// Creates the file; the name (with the suffix) or "" on failure.
std::string make_temp(const char *suffix)
{
    std::string directory = temp_directory();
    if (directory.back() != '/')
        directory += '/';
    std::string pattern = directory + "VtlXXXXXX" + (suffix ? suffix : "");
    int suffix_length = suffix ? static_cast<int>(std::strlen(suffix)) : 0;
    int fd = mkstemps(pattern.data(), suffix_length);
    if (fd < 0)
        return "";
    close(fd);
    return pattern;
}

} // namespace

extern "C" char *sm_tmpnam(void)
{
    sm_ffree(last_name);
    last_name = nullptr;
    std::string name = make_temp(nullptr);
    if (!name.empty())
        last_name = sm_strdup(name.c_str());
    return last_name;
}

extern "C" char *sm_tmpnam_suffix(char *buffer, size_t size, const char *suffix)
{
    if (!buffer || size == 0)
        return nullptr;
    std::string name = make_temp(suffix);
    if (name.empty())
        return nullptr;
    if (name.size() + 1 > size) {
        unlink(name.c_str());
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

extern "C" int sm_putenv_copy(const char *text)
{
    if (!text || !*text)
        return -1;
    char *copy = sm_strdup(text);
    if (!copy)
        return -1;
    // putenv keeps the copy as part of the environment; it is freed only when refused.
    if (putenv(copy) != 0) {
        sm_ffree(copy);
        return -1;
    }
    return 0;
}
