// Fuzz target for the readers of message files and setup files.
//
// The input is read as a message-file image (the sized form of MSG_MEMORY), as a message file
// kept on disk (an open stream with MSG_DSK, whose texts are read on demand), and as a setup
// image. Every reading must either succeed or answer one of the readers' codes, and every text
// looked up afterwards must be a string read from inside the input's records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vnt/sm_messages.h"
#include "vnt/sm_setup.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void look_up_all(int msg_class)
{
    for (int index = 0; index < 300; index++) {
        const char *text = sm_msgfind((msg_class << 12) + index);
        if (text)
            require(std::strlen(text) < 65536);
        require(sm_msg_get((msg_class << 12) + index) != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int status = sm_msg_read_image("SM", 8, 0, data, size);
    require(status == 0 || (status <= -3 && status >= -7));
    status = sm_msg_read_image(nullptr, 0, 0, data, size);
    require(status == 0 || (status <= -3 && status >= -7));
    look_up_all(8);
    look_up_all(0);
    sm_msg_del(8);
    sm_msg_del(0);

    if (size > 0) {
        FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
        if (stream) {
            status = sm_msgread("SM", 8, MSG_FILEPTR | MSG_DSK, reinterpret_cast<char *>(stream));
            require(status == 0 || (status <= -2 && status >= -7));
            look_up_all(8);
            sm_msg_del(8);
            std::fclose(stream);
        }
    }

    sm_setup_reset();
    sm_set_setup_var(SM_INI_SMBASE, "/nonexistent-vnt-fuzz");
    status = sm_load_setup_image(data, size);
    require(status >= -7 && status <= 7);
    for (int index = 0; index < SM_SO_COUNT; index++)
        if (const char *value = sm_soption_value(index))
            require(std::strlen(value) < 65536);
    sm_setup_reset();
    return 0;
}
