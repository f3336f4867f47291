// Shared by the control-loop tests: the sample application's and the system library's screens
// compiled from their text sources in data/ and registered as memory-resident forms, a key file
// and a video file compiled from small sources, and the recording I/O hook that plays the keys
// in on a driven clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/input/input_loop.h"
#include "manager/term/keysets.h"
#include "manager/control/qel_mode.h"
#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "platform/term/term_record.h"
#include "property/core/pr_shared.h"
#include "screen/objects/sm_screen.h"
#include "screen/screenfile/screen_source.h"
#include "tests/foundation/test_support.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_options.h"

namespace qel_test {

// Raw input of the keys the tests press.
const char kEsc[] = "\x1b";
const char kF2[] = "\x1bOQ";
const char kF3[] = "\x1bOR";
const char kF4[] = "\x1bOS";
const char kF6[] = "\x1b[17~";
const char kF10[] = "\x1b[21~";
const char kF11[] = "\x1b[23~";
const char kShiftF1[] = "\x1b[1;2P";
const char kXmit[] = "\x18";
const char kBack[] = "\x1b[Z";
const char kFera[] = "\x0b";

// The key-top labels are those of the xterm key file, which the sample's key hints show.
const char kKeySource[] = R"(
EXIT    \e          Esc
XMIT    ^X          Ctrl-X
HELP    ^G          Ctrl-G
MNBR    ^N          Ctrl-N
NL      ^M
TAB     ^I
CLWIN   ^W
FERA    ^K
BACK    \e[Z
BKSP    \x7f
PF2     \eOQ
PF3     \eOR
PF4     \eOS
PF6     \e[17~
PF10    \e[21~
PF11    \e[23~
SPF1    \e[1;2P
)";

inline std::string compiled(bool keys, const std::string &source)
{
    return test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return keys ? sm_keyfile_compile(source.data(), source.size(), out, error, sizeof error)
                    : sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
}

struct QelFixture : ::testing::Test {
    std::vector<std::unique_ptr<std::string>> images;
    std::vector<std::unique_ptr<std::string>> names;

    void SetUp() override
    {
        window_stack_reset();
        sm_install_forget_all();
        // The runtime's script functions, which the sample's procedures call.
        sm_install_lib_functions();
        sm_keys_forget();
        sm_keyset_free_all();
        term_record_install();
        std::string video = compiled(false, "lines = bytes: 24\ncolumns = bytes: 80\nkey_timeout = bytes: 3\n");
        ASSERT_EQ(sm_vinit(video.data(), static_cast<long>(video.size())), 0);
        std::string keys = compiled(true, kKeySource);
        ASSERT_EQ(sm_keyinit(keys.data(), static_cast<long>(keys.size())), 0);
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        sm_option(53, 0); // EMPHASIS
        for (const char *folder : {"sample", "system"})
            register_folder(folder);
        load_colour_map();
        // The one runtime function the sample's forms call when they open (their key hints).
        static const FuncEntry key_label{"sm_keylabel(i)", SM_FUNC(sm_keylabel), SM_LANG_C,
                                         SM_FN_EVAL_ARGS | SM_FN_STRING, 0, 0};
        int one = 1;
        ASSERT_NE(sm_install(SM_LIST_PROTO, &key_label, &one), nullptr);
        ASSERT_EQ(pr_builtin_install(), 0); // their hints are labels' properties
        sm_input_state_reset();
        qm_hooks_install();
        qm_ctrl_reset();
        qm_install_builtins();
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        window_stack_reset();
        qm_ctrl_reset();
        sm_input_state_reset();
        sm_rmformlist();
        term_record_uninstall();
        sm_keys_forget();
        sm_keyset_free_all();
        sm_video_file_forget();
        sm_install_forget_all();
        sm_option_reset_defaults();
        sm_display_image_reset();
        sm_colormap_clear();
        pr_props_reset();
    }

    // The sample's colour map of the terminals (SMCOLMAP of its setup): the runtime's colours and
    // the colours of forms by role that the sample's screens name.
    void load_colour_map()
    {
        std::string source;
        for (const char *name : {"colour/vntcolor.txt", "sample/colour/roles-terminal.txt"}) {
            std::ifstream in(std::filesystem::path(VNT_SOURCE_DIR) / "data" / name, std::ios::binary);
            source += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        std::string error;
        const std::string image =
            test_support::written_bytes([&](KFILE *out) { return sm_colormap_compile(source, out, error); });
        ASSERT_FALSE(image.empty()) << error;
        ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(image.data()), image.size()), 0);
    }

    // Registers a screen compiled from source text under the name.
    void register_source(const std::string &name, const std::string &source)
    {
        std::string error;
        std::string image = test_support::written_bytes(
            [&](KFILE *out) { return screen_source_compile(source, out, &error); });
        ASSERT_FALSE(image.empty()) << name << ": " << error;
        images.push_back(std::make_unique<std::string>(image));
        names.push_back(std::make_unique<std::string>(name));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), images.back()->data(),
                                  static_cast<long>(images.back()->size())),
                  0);
    }

    void register_folder(const char *folder)
    {
        namespace fs = std::filesystem;
        for (const auto &entry : fs::directory_iterator(fs::path(VNT_SOURCE_DIR) / "data" / folder)) {
            if (entry.path().extension() != ".txt")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text, line;
            // The sample's own menu bar and toolbar (its menu script, a library member these
            // tests do not load) stay out: the tests install the bars they play with.
            while (std::getline(in, line))
                if (line.rfind("  edit menu_script_file ", 0) != 0 && line.rfind("  edit menu_name ", 0) != 0)
                    text += line + "\n";
            register_source(entry.path().stem().string(), text);
        }
    }

    // Plays the keys in, each half a second after the one before (so that a lone Esc is
    // decided by the video file's time-out before the next key arrives).
    static void press(const std::vector<std::string> &keys)
    {
        for (const std::string &key : keys)
            term_record_input(key, 5);
    }

    static std::vector<std::string> stack_names()
    {
        std::vector<std::string> out;
        for (SmScreen *w = sm_base_form; w; w = w->above)
            out.push_back(std::string(w->name ? w->name : "?") + ((w->flags & SCR_SIBLING) ? "+" : ""));
        return out;
    }
};

} // namespace qel_test
