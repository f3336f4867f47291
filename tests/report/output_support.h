// Shared by the tests of the report writer's output layer: a recording driver registered under
// its own name that logs every call it receives, a feeder that hands lines of items to a device
// as the output session does (with the session's page layout: the device's own resolved, US
// Letter, 144 x 240 cells and no margins where nothing is set), description files made by
// tools/rwdevc, and output files read back as text with their control characters shown.
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "report/device/rw_device.h"
#include "report/drivers/rw_driver.h"
#include "report/geometry/rw_geometry.h"
#include "report/metafile/rw_metafile.h"
#include "tests/report/report_support.h"
#include "tests/support/child_process.h"
#include "tests/support/golden.h"

namespace rw_test {

// The recording driver ---------------------------------------------------------------------------

inline std::vector<std::string> &driver_log()
{
    static std::vector<std::string> log;
    return log;
}

// What the recording driver answers to draw (a failure or a cancel when set).
inline int &recording_draw_answer()
{
    static int answer = 0;
    return answer;
}

inline std::string describe_item(const RwItem *item)
{
    if (!item)
        return "?";
    if ((item->flags & RW_ITEM_TEXT) && item->content) {
        const auto *text = static_cast<const RwTextContent *>(item->content);
        return std::string(text->text ? text->text : "", static_cast<std::size_t>(item->length > 0 ? item->length : 0));
    }
    if ((item->flags & RW_ITEM_LINE) && item->content)
        return "line " + std::to_string(static_cast<const RwLineContent *>(item->content)->kind);
    return "item";
}

// Logs every call: "1 open", "5 begin page @0", "7 set font Total", "6 draw Total @240", ...
// (@ the device's vertical position when the call came).
inline int recording_driver(RwHandle device, int op, void *record)
{
    int position = -1;
    rw_device_info(device, RW_INFO_POSITION, &position);
    const std::string at = " @" + std::to_string(position);
    std::vector<std::string> &log = driver_log();
    switch (op) {
    case RW_OP_OPEN: log.push_back("1 open"); return 0;
    case RW_OP_CLOSE: log.push_back("2 close"); return 0;
    case RW_OP_END_LINE: log.push_back("3 end line" + at); return 0;
    case RW_OP_END_PAGE: log.push_back("4 end page" + at); return 0;
    case RW_OP_BEGIN_PAGE: log.push_back("5 begin page" + at); return 0;
    case RW_OP_DRAW:
        log.push_back("6 draw " + describe_item(static_cast<RwItem *>(record)) + at);
        return recording_draw_answer();
    case RW_OP_SET_FONT: log.push_back("7 set font " + describe_item(static_cast<RwItem *>(record))); return 0;
    default: log.push_back(std::to_string(op)); return 0;
    }
}

// Items and lines ----------------------------------------------------------------------------------

// A text item at a column, width cells wide, in the units of the layout.
inline RwItem *text_item(const RwLayout &layout, int column, int width, const std::string &text,
                         int alignment = 0, std::uint32_t style = 0, const char *font = nullptr)
{
    RwItem *item = rw_item_new_text(text.c_str(), static_cast<int>(text.size()), font, style, 240);
    item->alignment = alignment;
    item->column = column;
    item->x = column * 100;
    item->width = width * 100;
    item->cells = width;
    item->height = 100;
    item->column_unit = layout.column_width;
    item->line_unit = layout.line_height;
    return item;
}

inline RwItem *line_item(const RwLayout &layout, int column, int width, int kind)
{
    RwItem *item = rw_item_new_line(kind, 0);
    item->column = column;
    item->x = column * 100;
    item->width = width * 100;
    item->cells = width < 1 ? 1 : width;
    item->length = item->cells;
    item->height = 100;
    item->column_unit = layout.column_width;
    item->line_unit = layout.line_height;
    return item;
}

// A line of items (linked both ways), freed with its items.
class Line {
public:
    Line(std::initializer_list<RwItem *> items, int height = 0) : line_{0, 0, height, nullptr, nullptr}
    {
        RwItem *last = nullptr;
        for (RwItem *item : items) {
            item->prev = last;
            if (last)
                last->next = item;
            else
                line_.first = item;
            last = item;
        }
    }
    ~Line()
    {
        for (RwItem *item = line_.first; item;) {
            RwItem *next = item->next;
            rw_item_free(item);
            item = next;
        }
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    RwLine *get() { return &line_; }
    RwItem *first() { return line_.first; }

private:
    RwLine line_;
};

// The page layout a session hands a device: its own, resolved, with Letter paper, 144 x 240
// cells and no margins where nothing is set.
inline RwLayout session_layout(RwHandle device)
{
    RwLayout *own = nullptr;
    rw_device_info(device, RW_INFO_LAYOUT, &own);
    RwLayout layout = own ? *own : rw_layout_unset();
    const int cw = layout.column_width > 0 ? layout.column_width : 144;
    const int lh = layout.line_height > 0 ? layout.line_height : 240;
    if (layout.orientation < 0)
        layout.orientation = 0;
    rw_layout_resolve(&layout, cw, lh);
    if (layout.paper_width <= 0)
        layout.paper_width = 12240;
    if (layout.paper_height < 0)
        layout.paper_height = 15840;
    for (std::int32_t *margin : {&layout.left, &layout.right, &layout.top, &layout.bottom})
        if (*margin < 0)
            *margin = 0;
    return layout;
}

// Puts each line, with the line's height being the layout's line height when not given.
inline int put_lines(RwHandle device, RwLayout &layout, std::initializer_list<Line *> lines)
{
    int failed = 0;
    for (Line *line : lines) {
        if (line->get()->height == 0)
            line->get()->height = layout.line_height;
        failed |= rw_device_put_line(device, line->get(), &layout);
    }
    return failed;
}

// Files and tools ----------------------------------------------------------------------------------

inline std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A text file as the tests compare it: lines end in LF on every host, control characters shown
// as \e, \f and \xHH (so that goldens stay plain LF text).
inline std::string shown_text(const std::string &bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
            out += static_cast<char>(c);
        } else if (c == 0x1b) {
            out += "\\e";
        } else if (c == '\f') {
            out += "\\f";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

inline std::string tool(const std::string &name)
{
#ifdef _WIN32
    return std::string(VNT_TEST_BINARY_DIR) + "/tools/" + name + ".exe";
#else
    return std::string(VNT_TEST_BINARY_DIR) + "/tools/" + name;
#endif
}

// Compiles a description source with rwdevc into the folder: the file's path ("" on failure).
inline std::string make_device_file(const test_support::TempDir &dir, const std::string &name,
                                    const std::string &source)
{
    const std::string text = dir.file(name + ".txt");
    const std::string out = dir.file(name + ".bin");
    test_support::write_file(text, source);
    const int status = test_support::run_program(tool("rwdevc"), {text, out}, {}, dir.file("rwdevc.out"),
                                                 dir.file("rwdevc.err"));
    EXPECT_EQ(status, 0) << read_bytes(dir.file("rwdevc.err"));
    return status == 0 ? out : std::string();
}

// The report writer's output layer with its drivers and the recording driver registered.
class OutputTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        rw_drv_register_all();
        rw_drv_register("recording", recording_driver);
        driver_log().clear();
        recording_draw_answer() = 0;
    }
    void TearDown() override
    {
        rw_drv_free_all();
        ReportTest::TearDown();
    }

    // A device of the request with the driver and output given.
    static RwHandle open_device(const char *driver, const std::string &output, RwLayout *layout = nullptr,
                                const char *device_file = nullptr)
    {
        RwDeviceRequest request{};
        request.driver = driver;
        request.output = output.empty() ? nullptr : output.c_str();
        request.device_file = device_file;
        request.overwrite = 1;
        RwLayout unset = rw_layout_unset();
        request.layout = layout ? layout : &unset;
        return rw_device_open(0, &request);
    }

    test_support::TempDir dir_;
};

} // namespace rw_test
