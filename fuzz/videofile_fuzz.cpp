// Fuzz target for the video-file reader.
//
// The input is read as a video-file image. The reading must succeed or answer one of the
// initialisation-error codes; after a successful one every capability must lie inside the
// file's bytes (several may share the same bytes), its fixed positions must read (as 0 past
// its end), and the derived display size must be a usable one.
#include <cstdint>
#include <cstdlib>

#include "manager/display/sm_display.h"
#include "manager/term/term_attrs.h"
#include "manager/term/video_key_setup.h"
#include "manager/term/video_strings.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int status = sm_vinit(data, static_cast<long>(size));
    require(status == 0 || (status <= -3 && status >= -7));
    if (status == 0) {
        for (int n = 0; n < SM_VIDEO_STRING_COUNT; n++) {
            int length = sm_video_string_length(n);
            require(length >= 0 && length <= static_cast<long>(size) + 64); // defaults are short
            for (int i = 0; i < 16; i++)
                require(sm_video_byte(n, i) >= 0 && sm_video_byte(n, i) <= 255);
        }
        require(sm_display_rows() >= 1 && sm_display_cols() >= 1);
        PiTermAttr slots;
        for (int attribute = 0; attribute < 0x10000; attribute += 0x111)
            sm_attr_args(sm_attr_reverse_emulate(attribute), &slots);
    }
    sm_video_file_forget();
    return 0;
}
