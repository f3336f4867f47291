// Shared by the window and display tests: screens built with the object API, written by the
// screen writer into memory images registered as memory-resident forms (so that opening by name
// reads them through the real reader), a recording I/O hook that keeps the spans written, and
// the display image dumped as text for golden comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "foundation/test_support.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_viewport.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/pi_io.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace display_test {

// A span the refresh sent: device row, first column, text.
struct Span {
    int row, column;
    std::string text;
    bool operator==(const Span &other) const
    {
        return row == other.row && column == other.column && text == other.text;
    }
};

inline void PrintTo(const Span &span, std::ostream *out)
{
    *out << "{" << span.row << ", " << span.column << ", \"" << span.text << "\"}";
}

inline std::vector<Span> &spans()
{
    static std::vector<Span> list;
    return list;
}

inline int record_spans(int code, long argument, void *data)
{
    if (code == PI_IO_TERMINAL && argument == PI_VCAP_SPAN && data) {
        auto *span = static_cast<const PiTermSpan *>(data);
        spans().push_back(Span{span->row, span->column,
                               std::string(reinterpret_cast<const char *>(span->text), static_cast<size_t>(span->count))});
    }
    return 0;
}

// Gives a widget a shift record: its elements hold data_length characters (blanks), shifted by
// `increment` (0: the field shows no shift indicators); flags 0x1 asks for a bar below it.
inline void make_shifting(SmWidget *widget, int data_length, int increment = 1, unsigned char flags = 0)
{
    std::size_t size = offsetof(ShiftRecord, indicator) + widget->element_count + 1;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_new(EXT_SHIFT, size));
    ASSERT_NE(shift, nullptr);
    for (int i = 0; i < widget->element_count; i++) {
        sm_ffree(widget->first[i].data);
        widget->first[i].data = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(data_length)));
        std::memset(widget->first[i].data, ' ', static_cast<std::size_t>(data_length));
    }
    shift->shift_length = static_cast<unsigned char>(data_length);
    shift->increment = static_cast<unsigned char>(increment);
    shift->flags = flags;
    ext_attach(widget, &shift->ext);
    widget->ext_mask |= 0x1;
}

// Sets the terminal up from a video file compiled from its text source; the display image
// starts afresh. 0, or the set-up's failure.
inline int load_video(const std::string &source)
{
    std::string image = test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
    int status = sm_vinit(image.data(), static_cast<long>(image.size()));
    sm_display_image_reset();
    return status;
}

// A screen written by the screen writer into a memory image.
inline std::string screen_image(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    long size = kw_size(file);
    std::string bytes(static_cast<size_t>(size), '\0');
    kw_seek(file, 0, SEEK_SET);
    EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    kw_close(file, 0);
    return bytes;
}

struct DisplayFixture : ::testing::Test {
    std::vector<std::unique_ptr<std::string>> images;
    std::vector<std::unique_ptr<std::string>> names;
    // The screens built and registered: kept until the test ends, so that widgets a test kept
    // from building still point at live records (open_widget finds the open screen's own).
    std::vector<SmScreen *> built;

    void SetUp() override
    {
        window_stack_reset();
        sm_display_set_size(12, 40);
        sm_display_image_reset();
        sm_msgline_reset(); // a message an earlier test left is no part of this one's display
        pi_set_io_hook(record_spans);
        spans().clear();
        sm_option(53, 0); // EMPHASIS
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        window_stack_reset();
        sm_rmformlist();
        for (SmScreen *screen : built)
            screen_free(screen);
        built.clear();
        pi_set_io_hook(nullptr);
        pi_set_control_hook(nullptr);
        sm_option_reset_defaults();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        sm_msgline_reset();
    }

    // Registers the screen under the name as a memory-resident form. Opening the name reads
    // the image into a screen of its own; the record built stays the test's until it ends.
    void register_screen(const char *name, SmScreen *screen)
    {
        images.push_back(std::make_unique<std::string>(screen_image(screen)));
        names.push_back(std::make_unique<std::string>(name));
        built.push_back(screen);
        if (sm_cur_screen == screen)
            screen_set_current(nullptr); // the built record is no window
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), images.back()->data(),
                                  static_cast<long>(images.back()->size())),
                  0);
    }

    // The widget of a field number in the current (open) screen, or null.
    static SmWidget *open_widget(int field_no)
    {
        SmScreen *screen = sm_cur_screen;
        if (!screen || field_no < 1 || field_no > screen->element_count || !screen->elements[field_no - 1])
            return nullptr;
        return screen->elements[field_no - 1]->widget;
    }

    // A plain screen of the size with one label naming it.
    void plain(const char *name, int rows, int cols, unsigned style = 0, std::uint32_t flags = 0)
    {
        SmScreen *s = screen_new(nullptr, rows, cols);
        s->default_attr = 7;
        s->style = static_cast<unsigned char>(style);
        s->flags |= flags;
        label_insert(s, style ? 1 : 0, style ? 1 : 0, name, 7);
        register_screen(name, s);
    }

    std::vector<std::string> stack_names()
    {
        std::vector<std::string> out;
        for (SmScreen *w = sm_base_form; w; w = w->above)
            out.push_back(std::string(w->name ? w->name : "?") + ((w->flags & SCR_SIBLING) ? "+" : ""));
        return out;
    }
};

// The display image as text: the characters of each line between bars, then the attributes as
// letters, with a legend of the letters in the order they first appear.
inline std::string dump_display()
{
    std::ostringstream out;
    const int last = sm_display_status_line();
    const int width = sm_display_columns();
    for (int line = 0; line < last; line++)
        out << "|" << sm_display_shown_text(line) << "|\n";
    out << "attributes\n";
    std::map<unsigned, char> letters;
    std::vector<unsigned> order;
    for (int line = 0; line < last; line++) {
        out << "|";
        for (int c = 0; c < width; c++) {
            unsigned attr = sm_display_shown_cell(line, c).attr;
            auto found = letters.find(attr);
            if (found == letters.end()) {
                char letter = static_cast<char>(order.size() < 26 ? 'a' + order.size() : 'A' + order.size() - 26);
                found = letters.emplace(attr, letter).first;
                order.push_back(attr);
            }
            out << found->second;
        }
        out << "|\n";
    }
    for (unsigned attr : order) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04x", attr);
        out << letters[attr] << " " << hex << "\n";
    }
    return out.str();
}

// Compares a text with tests/manager/golden/<name>.txt (VNT_UPDATE_GOLDEN=1 rewrites it).
inline void expect_golden_text(const std::string &name, const std::string &actual)
{
    test_support::expect_golden("manager", name, actual);
}

inline void expect_golden(const std::string &name) { expect_golden_text(name, dump_display()); }

} // namespace display_test
