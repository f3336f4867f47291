// The script utilities of the database-interface dialogs: the file box and editor calls, and
// the numbered file table of scripts: ten slots, each free or holding an open buffered text
// file. Slots stay open until the script closes them. The mode a script gives is checked
// before it reaches the C library: r, w or a, then at most a b and a + in either order.
#include <cstdio>
#include <cstring>

#include "foundation/os/os_host.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_fio.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_tm_dbi.h"

namespace {

constexpr int kSlots = 10;
constexpr int kLineBuffer = 254;  // a line of at most 253 characters and its terminator

std::FILE *slots[kSlots];
char line_buffer[kLineBuffer];

bool valid_mode(const char *mode)
{
    if (!mode || !std::strchr("rwa", mode[0]) || mode[0] == '\0')
        return false;
    bool binary = false, update = false;
    for (const char *p = mode + 1; *p; ++p) {
        if (*p == 'b' && !binary)
            binary = true;
        else if (*p == '+' && !update)
            update = true;
        else
            return false;
    }
    return true;
}

std::FILE *slot(int number)
{
    return number >= 0 && number < kSlots ? slots[number] : nullptr;
}

int slot_error(int number) { return number < 0 || number >= kSlots ? -1 : -2; }

} // namespace

extern "C" int dm_ksl_fopen(const char *name, const char *mode)
{
    int free_slot = -1;
    for (int i = 0; i < kSlots && free_slot < 0; i++)
        if (!slots[i])
            free_slot = i;
    if (free_slot < 0)
        return -2;
    if (!name || !*name || !valid_mode(mode))
        return -1;
    const char *path = sm_path_expand(name);
    std::FILE *file = std::fopen(os_host_path(path ? path : name).c_str(), mode);
    if (!file)
        return -1;
    slots[free_slot] = file;
    return free_slot;
}

extern "C" int dm_ksl_fclose(int number)
{
    std::FILE *file = slot(number);
    if (!file)
        return slot_error(number);
    // The stream is gone whatever fclose answers: the slot is freed either way, so that a
    // second close cannot close it twice.
    slots[number] = nullptr;
    return std::fclose(file) == 0 ? 0 : -3;
}

extern "C" int dm_ksl_fputs(int number, const char *text)
{
    std::FILE *file = slot(number);
    if (!file)
        return slot_error(number);
    if (std::fputs(text ? text : "", file) == EOF || std::fputc('\n', file) == EOF)
        return -3;
    return 0;
}

extern "C" const char *dm_ksl_fgetline(int number)
{
    line_buffer[0] = '\0';
    std::FILE *file = slot(number);
    if (!file || !std::fgets(line_buffer, kLineBuffer, file))
        line_buffer[0] = '\0';
    return line_buffer;
}

extern "C" const char *dm_filebox(const char *directory, const char *filter, const char *title, int flags)
{
    static char path[256];
    path[0] = '\0';
    if (sm_filebox(path, static_cast<int>(sizeof path), directory && *directory ? directory : nullptr, filter,
                   title, flags) <= 0)
        path[0] = '\0';
    return path;
}

extern "C" int dm_editor(const char *field)
{
    if (sm_fio_editor(field) != 0)
        sm_qui_msg("no SMEDITOR env var defined.");
    return 0;
}
