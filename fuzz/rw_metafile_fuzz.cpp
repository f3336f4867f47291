// Fuzz target for the report metafile reader and the text driver it plays to.
//
// The input is opened as a metafile view; a view that opens has its pages indexed inside the
// file, answers its page information consistently, and every page is played to text devices,
// which ends whatever the records say: no read outside the input, no endless page chain, no
// picture read past its bytes, every device and decoded record freed. The devices are a plain
// one and, chosen by the input's length, one of those of description files compiled here (into
// the current folder): lines padded to a fixed length with feed lines instead of form feeds
// (and control sequences for styles, fonts and boxes), an output filter that passes lines on to
// the output, one that takes the whole output, and a spool destination. The filters are
// functions of this program that check every line they are handed ends inside the device's line
// buffer; spooled output is copied to its destination, a file, so nothing outside runs. Output
// goes to /dev/null: a damaged page's gaps of thousands of padded lines are written, not kept.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "report/device/rw_device.h"
#include "report/drivers/rw_text_state.h"
#include "report/errors/rw_errors.h"
#include "report/metafile/rw_metafile.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kFilterBuffer = 300; // the filtered devices' line buffer

// Every line a filter is handed is a terminated string inside the device's line buffer.
int check_line(int operation, void *data)
{
    require(operation >= RW_FILTER_OPEN && operation <= RW_FILTER_LINE);
    const auto *text = static_cast<const char *>(data);
    require(text != nullptr);
    if (operation == RW_FILTER_LINE)
        require(std::memchr(text, '\0', kFilterBuffer) != nullptr);
    return 0;
}
// Passes every line on to the output file.
int passing_filter(int operation, void *data) { return check_line(operation, data); }
// Takes the whole output: the device needs no file.
int keeping_filter(int operation, void *data)
{
    check_line(operation, data);
    return 1;
}

constexpr char kOutput[] = "/dev/null";

struct Device {
    const char *description; // compiled into `file`; null for the plain device
    const char *file;
    const char *output; // null: the description's destination (a filter or spool) only
};

const Device kDevices[] = {
    {nullptr, nullptr, kOutput},
    {"init \"\\e@\"\nreset \"\\e@\"\nlines 66\ncolumns 80\nfeedlines 2\nleftmargin 3\nfixedlength\n"
     "bold_on \"\\eE\"\nbold_off \"\\eF\"\nitalic_on \"\\e4\"\nitalic_off \"\\e5\"\nunderline_on \"\\e-1\"\n"
     "underline_off \"\\e-0\"\nfont_start \"Courier\" \"\\ex0\"\nfont_end \"Courier\" \"\\ex1\"\n"
     "landscape_start \"L\"\nportrait_start \"P\"\nbox_top_right \"\\xbf\"\nbox_top_left \"\\xda\"\n"
     "box_bottom_right \"\\xd9\"\nbox_bottom_left \"\\xc0\"\nbox_vertical \"\\xb3\"\nbox_horizontal \"\\xc4\"\n",
     "rw_metafile_fuzz.fixed", kOutput},
    {"filter \"fuzz_passing_filter\"\nbuffer_size 300\ninit \"I\"\nreset \"R\"\n", "rw_metafile_fuzz.passing", kOutput},
    {"filter \"fuzz_keeping_filter\"\nbuffer_size 300\ninit \"I\"\nreset \"R\"\nfeedlines 0\n",
     "rw_metafile_fuzz.keeping", nullptr},
    {"spool \"/dev/null\"\nfixedlength\nvarlength\n", "rw_metafile_fuzz.spool", nullptr},
};

void compile_description(const Device &device)
{
    KFILE *out = kw_disk_open(device.file, KF_WRITE | KF_CREATE);
    require(out != nullptr);
    std::string error;
    require(rw_devfile_compile(device.description, out, error) == 0);
    kw_close(out, 0);
}

void play(const Device &device, RwmView *view)
{
    const RwHandle handle = rw_device_create("text", device.output, nullptr, device.output ? 0 : 1, nullptr, nullptr,
                                             device.file);
    require(handle != 0);
    rw_device_get(handle)->no_cancel = 1; // no progress window to look for
    rw_mtf_play_to_device(handle, view, 0, 0);
    require(rw_device_release(handle) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sm_set_msg_hook([](const char *, int) { return 1; });
    rw_drv_register_all();
    FuncEntry filters[] = {{"fuzz_passing_filter", SM_FUNC(passing_filter), SM_LANG_C, 0, 0, 0},
                           {"fuzz_keeping_filter", SM_FUNC(keeping_filter), SM_LANG_C, 0, 0, 0}};
    int count = 2;
    sm_install(SM_LIST_CONTROL, filters, &count);
    for (const Device &device : kDevices)
        if (device.description)
            compile_description(device);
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
    // The plain device, and one of the described ones by the input's length: every input played
    // to all of them runs a tenth as fast (gaps of thousands of lines, each to a filter).
    play(kDevices[0], view);
    play(kDevices[1 + size % (std::size(kDevices) - 1)], view);
    rw_mtf_close_view(view);
    require(rw_handle_list_length(RW_HANDLE_DEVICE) == 0);
    rw_error_reset();
    return 0;
}
