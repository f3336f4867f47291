// Path expansion: "$SMBASE" stands for the runtime's base directory in every path that the
// setup, scripts and libraries hand over. The result lives in one shared buffer that grows in
// steps of 258 bytes and stays valid until the next call.
#include <cstring>
#include <string>

#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {
char *shared_path;
size_t shared_size;
} // namespace

extern "C" char *sm_path_expand(const char *path)
{
    if (!path || !*path)
        return nullptr;
    if (path == shared_path)
        return shared_path;
    std::string expanded(path);
    static const char marker[] = "$SMBASE";
    size_t at = expanded.find(marker);
    if (at != std::string::npos) {
        const char *base = sm_os_setting(SM_OS_BASE);
        expanded.replace(at, sizeof marker - 1, base ? base : "");
    }
    if (expanded.size() + 1 > shared_size) {
        size_t size = (expanded.size() + 1 + 257) / 258 * 258;
        char *grown = static_cast<char *>(sm_fmalloc(size));
        if (!grown)
            return nullptr;
        sm_ffree(shared_path);
        shared_path = grown;
        shared_size = size;
    }
    std::memcpy(shared_path, expanded.c_str(), expanded.size() + 1);
    return shared_path;
}
