// Temporary files and the environment. A temporary name is never handed out before its file
// exists: mkstemp creates the file (mode 0600, exclusive) in one step, so no other process can
// claim the name between its choice and its use. The prefix "Vtl" marks the runtime's files.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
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
        const char *value = os_getenv(name);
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
    std::string host = os_host_path(pattern.c_str());
    int fd = mkstemps(host.data(), suffix_length);
    if (fd < 0)
        return "";
    close(fd);
    return os_text_from_system(host.c_str());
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
    char *copy = sm_strdup(os_text_to_system(text).c_str());
    if (!copy)
        return -1;
    // putenv keeps the copy as part of the environment; it is freed only when refused.
    if (putenv(copy) != 0) {
        sm_ffree(copy);
        return -1;
    }
    return 0;
}
