// Fuzz target for the report metafile reader.
//
// The input is opened as a metafile view; a view that opens has its pages indexed inside the
// file, answers its page information consistently, and every page is played to the text driver
// (writing a scratch file), which ends whatever the records say: no read outside the input, no
// endless page chain, no picture read past its bytes, every device and decoded record freed.
#include <cstdint>
#include <cstdlib>

#include "report/device/rw_device.h"
#include "report/errors/rw_errors.h"
#include "report/metafile/rw_metafile.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sm_set_msg_hook([](const char *, int) { return 1; });
    rw_drv_register_all();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RwmView *view = rw_mtf_open_view_file(kw_mem_open_buffer(data, static_cast<long>(size)), "fuzz.rwm");
    if (!view)
        return 0;
    const int pages = rw_mtf_page_info(view, 0);
    require(pages >= 0 && static_cast<long>(pages) * 40 <= static_cast<long>(size));
    require(rw_mtf_page_info(view, 1) == (pages > 0 ? 1 : 0));
    for (int page = 0; page < pages; page++)
        require(view->pages[page].offset >= 4 && view->pages[page].offset < static_cast<long>(size) &&
                (page == 0 || view->pages[page].offset > view->pages[page - 1].offset));
    const RwHandle device = rw_device_create("text", "rw_metafile_fuzz.out", nullptr, 0, nullptr, nullptr, nullptr);
    require(device != 0);
    rw_device_get(device)->no_cancel = 1; // no progress window to look for
    rw_mtf_play_to_device(device, view, 0, 0);
    require(rw_device_release(device) == 0);
    rw_mtf_close_view(view);
    require(rw_handle_list_length(RW_HANDLE_DEVICE) == 0);
    rw_error_reset();
    return 0;
}
