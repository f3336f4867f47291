// Message classes, video and key files of the first start-up.
//
// Class 8 ("SM") comes from SMSMMSGS when set, else from the main message file SMMSGS; class 13
// ("DM") from SMDMMSGS or the main file when the database manager is present; class 0 from the
// main file, its failure ignored. The main file is read once into memory and every class is
// taken from that image, so the file is opened once however many classes come from it. A class
// already loaded (by the application, before start-up) is kept.
//
// Setting names are outside input: every failure is an initialisation error naming the file or
// the setting, never a crash.
#include <string>
#include <vector>

#include "runtime/startup/startup_internal.h"
#include "manager/term/video_key_setup.h"
#include "foundation/hooks/pi_hooks.h"
#include "present/input/pi_keys.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kClassSm = 8;
constexpr int kClassDm = 13;
constexpr int kClassUnnamed = 0;
// A message file holds at most 16 classes of at most 65535 bytes each.
constexpr long kMessageFileLimit = 16L * 65536 + 4096;

// A message file read whole into memory.
struct MessageImage {
    std::string name;
    std::vector<unsigned char> bytes;
    bool loaded = false;
};

// The name with the default extension "bin" when it has none; a copy.
std::string with_default_extension(const char *name)
{
    std::string result = name;
    if (char *built = fname_make(name, nullptr, "bin", FN_DEFAULT_EXT)) {
        result = built;
        sm_ffree(built);
    }
    return result;
}

// The first string of a file variable that applies to this terminal, or "".
std::string file_setting(int index, bool may_prompt)
{
    const char *value = sm_setup_value(sm_file_var_value(index), may_prompt ? 0 : 1);
    return value ? value : "";
}

// Reads the file found by name as a message file into the image; with report set, a failure
// is an initialisation error.
int read_message_file(MessageImage &image, bool report)
{
    KFILE *file = kw_open_by_kind(image.name.c_str(), KW_KIND_MESSAGES, 0);
    if (!file) {
        if (report)
            sm_init_error(SM_INIT_NO_FILE, image.name.c_str());
        return SM_INIT_NO_FILE;
    }
    long size = kw_size(file);
    int status = 0;
    if (size <= 0 || size > kMessageFileLimit) {
        status = SM_INIT_FORMAT;
    } else {
        try {
            image.bytes.resize(static_cast<size_t>(size));
            if (kw_seek(file, 0, SEEK_SET) != 0 || kw_read(file, image.bytes.data(), size) != size)
                status = SM_INIT_READ;
        } catch (...) {
            status = SM_INIT_MEMORY;
        }
    }
    kw_close(file, 0);
    if (status != 0) {
        image.bytes.clear();
        if (report)
            sm_init_error(status, image.name.c_str());
        return status;
    }
    image.loaded = true;
    return 0;
}

// Loads one class from a message image (read on first use); a class already loaded is kept.
int sm_init_msg_class(MessageImage &image, const char *prefix, int msg_class)
{
    if (sm_msg_hastype(msg_class))
        return 0;
    if (image.name.empty())
        return startup_missing_setting("SMMSGS");
    if (!image.loaded) {
        if (int status = read_message_file(image, true))
            return status;
    }
    int status = sm_msg_read_image(prefix, msg_class, 1, image.bytes.data(), image.bytes.size());
    if (status < 0) {
        sm_init_error(status, image.name.c_str());
        return status;
    }
    return 0;
}

} // namespace

int startup_missing_setting(const char *variable)
{
    int setup_result = startup_state().setup_result;
    if (setup_result >= 0) {
        sm_init_error(SM_INIT_NO_VARIABLE, variable);
        return SM_INIT_NO_VARIABLE;
    }
    sm_init_error(setup_result, "SMVARS");
    return setup_result;
}

int sm_init_msgs(void)
{
    if (std::string own = file_setting(SI_SMMSGS, false); !own.empty()) {
        MessageImage image{with_default_extension(own.c_str()), {}, false};
        if (int status = sm_init_msg_class(image, "SM", kClassSm))
            return status;
    }

    MessageImage shared;
    if (std::string name = file_setting(SI_MSGS, false); !name.empty())
        shared.name = with_default_extension(name.c_str());
    if (int status = sm_init_msg_class(shared, "SM", kClassSm))
        return status;

    if (sm_component_flags() & SM_COMPONENT_DBMS) {
        if (std::string own = file_setting(SI_DMMSGS, false); !own.empty()) {
            MessageImage image{with_default_extension(own.c_str()), {}, false};
            if (int status = sm_init_msg_class(image, "DM", kClassDm))
                return status;
        } else if (int status = sm_init_msg_class(shared, "DM", kClassDm)) {
            return status;
        }
    }

    // The unnamed class is a bonus of the main file: its absence, or the file's, is no error.
    if (!shared.name.empty() && !sm_msg_hastype(kClassUnnamed) &&
        (shared.loaded || read_message_file(shared, false) == 0))
        sm_msg_read_image(nullptr, kClassUnnamed, 1, shared.bytes.data(), shared.bytes.size());

    if (!sm_video_set_up()) {
        if (int status = sm_init_video())
            return status;
    }
    if (!pi_keys_set_up())
        return sm_init_keys();
    return 0;
}

int sm_init_video(void)
{
    std::string name = file_setting(SI_VIDEO, false);
    if (name.empty() && pi_control_installed()) {
        if (int status = sm_pi_video_defaults()) {
            sm_init_error(status, nullptr);
            return status;
        }
        return 0;
    }
    if (name.empty())
        name = file_setting(SI_VIDEO, true);
    if (name.empty())
        return startup_missing_setting("SMVIDEO");
    if (int status = sm_n_vinit(name.c_str())) {
        sm_init_error(status, name.c_str());
        return status;
    }
    return 0;
}

int sm_init_keys(void)
{
    std::string name = file_setting(SI_KEY, false);
    if (name.empty() && pi_control_installed()) {
        pi_control(PI_CTL_LOAD_KEY_TABLES, 0, nullptr);
        if (pi_keys_set_up())
            return 0;
    }
    if (name.empty())
        name = file_setting(SI_KEY, true);
    if (name.empty())
        return startup_missing_setting("SMKEY");
    if (int status = sm_n_keyinit(name.c_str())) {
        sm_init_error(status, name.c_str());
        return status;
    }
    return 0;
}
