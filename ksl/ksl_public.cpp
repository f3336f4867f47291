// Public KSL modules: the entry that start-up and scripts use to make modules public. The
// module loader and executor belong to the script engine, which registers its loader here when
// it starts; without it no module can run, and each one is reported as failed.
#include <string>

#include "vnt/sm_ksl.h"

namespace {
SmKslPublicLoader public_loader;
} // namespace

extern "C" SmKslPublicLoader sm_ksl_set_public_loader(SmKslPublicLoader loader)
{
    SmKslPublicLoader previous = public_loader;
    public_loader = loader;
    return previous;
}

extern "C" int sm_kslpublic(const char *modules)
{
    if (!modules)
        return -1;
    std::string list = modules;
    size_t at = 0;
    while ((at = list.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = list.find_first_of(" \t", at);
        std::string name = list.substr(at, end == std::string::npos ? end : end - at);
        int status = public_loader ? public_loader(name.c_str()) : -1;
        if (status < 0)
            return status;
        at = end;
    }
    return 0;
}
