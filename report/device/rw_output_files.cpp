// Output files and spooling. An existing output file is written over only when the request
// says so or the user answers Yes; until then it is left exactly as it was (the driver opens it
// for writing only after this check). Spooled output is written to a temporary file and sent to
// its destination when the device closes: copied to a printer port or a file without any shell,
// or handed to a spool command, which the shell runs as the user wrote it with the file's name
// appended as one quoted word (temporary folders may hold blanks or quotes).
#include "report/device/rw_device.h"

#include <cstdio>
#include <string>

#include "foundation/os/os_host.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "report/device/rw_device_status.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kSpoolBlock = 256;

bool exists(const char *name)
{
    std::FILE *file = sm_fopen(name, SM_FM_RB);
    if (!file)
        return false;
    sm_fclose(file);
    return true;
}

int copy_file(const char *destination, const char *file)
{
    std::FILE *from = sm_fopen(file, SM_FM_RB);
    if (!from)
        return -1;
    std::FILE *to = sm_fopen(destination, SM_FM_WB);
    if (!to) {
        sm_fclose(from);
        return -1;
    }
    char block[kSpoolBlock];
    int result = 0;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, from);
        if (got > 0 && std::fwrite(block, 1, got, to) != got) {
            result = -1;
            break;
        }
        if (got < sizeof block) {
            if (std::ferror(from))
                result = -1;
            break;
        }
    }
    if (sm_fclose(to) != 0)
        result = -1;
    sm_fclose(from);
    return result;
}

int run_command(const char *destination, const char *file)
{
    const std::string text = std::string(destination) + " ";
    std::string word;
    if (!os_shell_word(text, "", file, word))
        return -1;
    return sm_shell((text + word).c_str(), 0);
}

} // namespace

int rw_ask_overwrite(const char *name)
{
    if (!name || !*name || !exists(name))
        return 1;
    std::string question;
    try {
        question = "Overwrite existing file '" + std::string(name) + "' ?";
    } catch (...) {
        question = "Output file Exists. Overwrite?";
    }
    return sm_message_box(question.c_str(), "", SM_MB_YESNO | SM_MB_ICONWARNING, nullptr) == SM_IDYES ? 1 : 0;
}

int rw_output_file_check(const char *name, RwFileFlags *flags)
{
    if (!name || !*name)
        return 0;
    if (exists(name)) {
        if (flags->overwrite == 1 || flags->append == 1 || flags->closepage == 1)
            return 0;
        if (!rw_ask_overwrite(name)) {
            rw_error_file(RW_WARN_CANCELED, name);
            return -1;
        }
        flags->overwrite = 1;
        sm_file_remove(sm_path_expand(name));
        sm_flush();
        return 0;
    }
    std::FILE *file = sm_fopen(name, SM_FM_WB);
    if (!file) {
        rw_error_file(RW_ERR_CREATE_FILE, name);
        return -1;
    }
    sm_fclose(file);
    return 0;
}

std::FILE *rw_spool_open(const char *spool, char **temp)
{
    if (!spool || !*spool) {
        rw_error(RW_ERR_NO_DESTINATION);
        return nullptr;
    }
    const char *made = sm_tmpnam();
    char *name = made ? rw_strndup(made, -1) : nullptr;
    std::FILE *stream = name ? sm_fopen(name, SM_FM_W) : nullptr;
    if (!stream) {
        if (name)
            std::remove(name);
        sm_ffree(name);
        rw_error_file(RW_ERR_CREATE_FILE, spool);
        return nullptr;
    }
    *temp = name;
    return stream;
}

int rw_spool_close(const char *spool, char **temp)
{
    if (!*temp)
        return 0;
    int result = 0;
    if (spool && *spool)
        result = rw_spool_send(spool, *temp, 1);
    std::remove(*temp);
    sm_ffree(*temp);
    *temp = nullptr;
    return result;
}

int rw_spool_send(const char *destination, const char *file, int copy)
{
    if (!destination || !*destination || !file)
        return -1;
    const int status = copy ? copy_file(destination, file) : run_command(destination, file);
    sm_rescreen();
    if (status != 0) {
        rw_error_file(RW_ERR_SPOOL, destination);
        return -1;
    }
    return 0;
}
