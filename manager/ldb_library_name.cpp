// Name of the local data block's library (setup variable SMLDBLIBNAME, option string 4).
// The setup tables will keep it with the other option strings; until they exist it lives here.
#include "manager/ldb_library_name.h"

#include <string>

namespace {

std::string &library_name()
{
    static std::string name = "ldb.lib";
    return name;
}

} // namespace

const char *sm_ldb_library_name(void) { return library_name().c_str(); }

int sm_ldb_library_name_set(const char *name)
{
    try {
        library_name() = name ? name : "";
    } catch (...) {
        return -1;
    }
    return 0;
}
