// Video and key set-up of the screen manager (see video_key_setup.h).
#include "manager/video_key_setup.h"

#include <cstring>

#include "manager/sm_display.h"
#include "manager/sm_keys.h"
#include "manager/video_strings.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"

namespace {

// The presentation interface draws windows of up to 254 by 254 cells.
constexpr int kPiDisplaySize = 254;
constexpr unsigned kPiColourDefault = 34695;
constexpr int kKeyCount = 65536;

SmVideoSettings settings;
bool video_done = false;

// Finds the file and checks that it is one this runtime reads; the records are not applied
// yet (see the header comment).
int check_file(const char *name, int kind)
{
    KFILE *file = name && *name ? kw_open_by_kind(name, kind, 0) : nullptr;
    if (!file)
        return SM_INIT_NO_FILE;
    BinFileHeader header;
    int status = kw_bin_read_file_header(file, &header) == 0 ? 0 : SM_INIT_FORMAT;
    int major = (header.version >> 8) & 0xff;
    if (status == 0 && (major < 5 || major > 7))
        status = SM_INIT_VERSION;
    kw_close(file, 0);
    return status;
}

} // namespace

extern "C" {

int sm_n_vinit(const char *name)
{
    int status = check_file(name, KW_KIND_VIDEO);
    if (status == 0)
        video_done = true;
    return status;
}

int sm_n_keyinit(const char *name) { return check_file(name, KW_KIND_KEYS); }

int sm_pi_video_defaults(void)
{
    sm_video_strings_reset();
    settings = SmVideoSettings{};
    settings.lines = kPiDisplaySize;
    settings.columns = kPiDisplaySize;
    std::strcpy(settings.attribute_name, "7");
    std::strcpy(settings.terminal_kind, "PI");
    settings.colour_default = kPiColourDefault;
    sm_display_set_size(kPiDisplaySize, kPiDisplaySize);
    sm_display_set_max_size(kPiDisplaySize, kPiDisplaySize);
    video_done = true;
    return sm_keyopt_init();
}

int sm_keyopt_init(void)
{
    for (int key = 0; key < kKeyCount; key++)
        sm_keyoption(key, 0, 0);
    return 0;
}

int sm_video_set_up(void) { return video_done ? 1 : 0; }

} // extern "C"

const SmVideoSettings &sm_video_settings() { return settings; }

void sm_video_setup_reset()
{
    settings = SmVideoSettings{};
    video_done = false;
}
