// Copying and moving files through file objects. A name holding "!" names a member of a
// library ("library!member"); such a name is never renamed but copied and removed, so the
// library layer, when it serves those names, sees the data go through its own file class.
#include <cstring>

#include "vnt/sm_kfile.h"
#include "vnt/sm_os.h"

extern "C" int sm_file_copy(const char *from, const char *to, const char *mode)
{
    if (!mode || (std::strcmp(mode, "b") != 0 && std::strcmp(mode, "t") != 0))
        return -1;
    const bool text = mode[0] == 't';
    KFILE *source = kw_disk_open(from, text ? KF_TEXT : 0);
    if (!source)
        return -1;
    KFILE *target = kw_disk_open(to, KF_WRITE | KF_CREATE | (text ? KF_TEXT : 0));
    if (!target) {
        kw_close(source, 0);
        return -1;
    }
    int result = text ? kw_copy_text(source, target) : kw_copy_file(source, target);
    kw_close(source, 0);
    kw_close(target, 0);
    return result;
}

extern "C" int sm_file_move(const char *from, const char *to, const char *mode)
{
    if (!from || !to)
        return -1;
    if (!std::strchr(from, '!') && !std::strchr(to, '!') && sm_rename(from, to) == 0)
        return 0;
    int result = sm_file_copy(from, to, mode);
    if (result != 0)
        return result;
    return sm_file_remove(from);
}
