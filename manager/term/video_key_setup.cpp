// Video and key set-up of the screen manager (see video_key_setup.h).
#include "manager/term/video_key_setup.h"

#include <cstring>

#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_attrs.h"
#include "manager/term/video_strings.h"
#include "vnt/pi_io.h"

namespace {

// The presentation interface draws windows of up to 254 by 254 cells.
constexpr int kPiDisplaySize = 254;
// 34695 is 0x8787, the same value as kPiAttributeWord.
constexpr unsigned kPiColourDefault = 34695;
constexpr int kPiAttributeWord = 0x8787;

SmVideoSettings settings;
bool video_done = false;

} // namespace

extern "C" {

int sm_pi_video_defaults(void)
{
    // The string slots keep these pointers without copying, so the arrays must be static to
    // outlive the call. 0xfe is 254 and must stay equal to kPiDisplaySize.
    static const char kSize[] = "\xfe";
    static const char kClearFlags[] = "\x02";
    static const char kStatusLine[] = "\x87\x0f";
    // Must come first: it empties every slot, frees the loaded file's block and zeroes the
    // attribute words, so calling it later would undo the values set below.
    sm_video_file_forget();
    sm_video_string_set_bytes(PI_VCAP_LINES, kSize, 1);
    sm_video_string_set_bytes(PI_VCAP_COLUMNS, kSize, 1);
    sm_video_string_set_bytes(PI_VCAP_CLEAR_FLAGS, kClearFlags, 1);
    sm_video_string_set_bytes(40, kStatusLine, 2);
    sm_video_string_set_bytes(PI_VCAP_BELL, "7", 1);
    sm_video_string_set_bytes(PI_VCAP_MOUSE_DRIVER, "PI", 2);
    settings = SmVideoSettings{};
    settings.lines = kPiDisplaySize;
    settings.columns = kPiDisplaySize;
    std::strcpy(settings.attribute_name, "7");
    std::strcpy(settings.terminal_kind, "PI");
    settings.colour_default = kPiColourDefault;
    sm_display_set_size(kPiDisplaySize, kPiDisplaySize);
    sm_display_set_max_size(kPiDisplaySize, kPiDisplaySize);
    video_done = true;
    // A failure here is returned only after the attribute words are set, and the set-up already
    // counts as done.
    int status = sm_keyopt_init();
    // The presentation driver's first attribute word; the others stay 0.
    sm_term_attr_set_words(kPiAttributeWord, 0);
    return status;
}

int sm_video_set_up(void) { return video_done ? 1 : 0; }

} // extern "C"

const SmVideoSettings &sm_video_settings() { return settings; }

// Reads the size back from the display, so the video-file reader calls derive(), which sets that
// size, beforehand.
void sm_video_mark_set_up()
{
    settings = SmVideoSettings{};
    settings.lines = sm_display_rows();
    settings.columns = sm_display_cols();
    video_done = true;
}

// Leaves the string slots, the loaded block and the display size untouched; sm_video_file_forget()
// handles the first two.
void sm_video_setup_reset()
{
    settings = SmVideoSettings{};
    video_done = false;
}
