// The screen print: the display image as text in a temporary file, handed to the print command
// (SMLPRINT). The lines are composed from the open windows, not read back from the terminal,
// so the print shows what the screen manager means the terminal to show; line drawing is printed
// as ASCII frames.
#include <cstdio>
#include <string>

#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_attrs.h"
#include "manager/term/term_charset.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {
constexpr int kMessageNoTemp = 32840;
} // namespace

extern "C" int sm_local_print(void)
{
    char *name = sm_tmpnam();
    std::FILE *file = name ? sm_fopen(name, SM_FM_W) : nullptr;
    if (!file) {
        sm_femsg(kMessageNoTemp, nullptr);
        return -1;
    }
    const std::string path = name;
    const int width = sm_display_columns();
    const std::string rule(static_cast<size_t>(width), '-');
    std::fprintf(file, "%s\n", rule.c_str());
    for (int line = 0; line < sm_display_status_line(); line++) {
        DisplayLine composed;
        sm_display_render(line, composed);
        std::string text;
        for (int c = 0; c < width; c++)
            text += (composed.cells[c].attr & SM_ATTR_BLANK) ? ' '
                                                             : static_cast<char>(sm_term_char_plain(composed.cells[c].ch));
        std::fprintf(file, "%.*s\n", width, text.c_str());
    }
    std::fprintf(file, "%s\n", rule.c_str());
    std::string status = sm_msgline_shown_text();
    std::fprintf(file, "%s\n", status.c_str());
    const bool written = !std::ferror(file);
    // A file cut short (a full disk) is not printed as if it were the screen.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        sm_femsg(kMessageNoTemp, nullptr);
        return -1;
    }
    return sm_local_print_cmd(path.c_str()) < 0 ? -1 : 0;
}
