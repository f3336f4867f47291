// A screen's file name: the name as given with the screen-file extension added when it has
// none. Whoever keeps screens by name (the form stack) compares these, so that "orders" and
// "orders.scr" are one screen.
#include <cstring>

#include "screen/screenfile/screen_file.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"

int screen_file_name(const char *name, char *out)
{
    if (!name || !*name)
        return -2;
    char *made = fname_make(name, nullptr, kw_bin_kind_ext(KW_KIND_SCREEN), FN_DEFAULT_EXT);
    if (!made)
        return -2;
    std::size_t length = std::strlen(made);
    int status = length > SCREEN_FILE_NAME_MAX ? -1 : 0;
    if (status == 0)
        std::memcpy(out, made, length + 1);
    sm_ffree(made);
    return status;
}
