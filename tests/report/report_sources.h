// Report screens for the tests, written as screen sources with report lines (the test's own
// table of sources) and compiled by the screen writer with the report writer's hook installed;
// a tree's printout that compares kinds, names, attributes, flags and edit records; and the
// few hand-made item streams the reader's own cases need.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/source/rw_source.h"
#include "report/startup/rw_startup.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/edit_list.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "tests/report/report_support.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_kfile.h"

namespace rw_test {

// A screen source compiled into screen-file bytes.
inline std::string compiled(const std::string &source)
{
    KFILE *file = kw_mem_new();
    std::string error;
    EXPECT_EQ(screen_source_compile(source, file, &error), 0) << error;
    const long size = kw_size(file);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    kw_seek(file, 0, SEEK_SET);
    if (size > 0) {
        EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    }
    kw_close(file, 0);
    return bytes;
}

// A tree as text: one line per node with its kind, name, integers, strings, flags and edit
// records, indented by depth, in walk order.
inline void tree_text(std::string &out, const RwNode *list, int depth)
{
    for (const RwNode *node = list; node; node = node->next) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(node->node_kind);
        out += " \"" + std::string(node->name ? node->name : "") + "\"";
        for (int i = 0; i < node->int_count; i++)
            out += " i" + std::to_string(i) + "=" + std::to_string(node->integers[i]);
        for (int i = 0; i < node->string_count; i++)
            out += " s" + std::to_string(i) + "=" + (node->strings[i] ? "\"" + std::string(node->strings[i]) + "\"" : "-");
        char flags[16];
        std::snprintf(flags, sizeof flags, " f=%08x", node->flags);
        out += flags;
        const unsigned char *run = edit_list_data(node->head.ext);
        out += " e=";
        for (long i = 0; i + 1 < edit_run_length(run); i++) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", run[i]);
            out += byte;
        }
        out += "\n";
        for (const RwNode *child : {node->entries, node->formats, node->header_actions, node->footer_actions,
                                    node->details, node->actions, node->groups})
            tree_text(out, child, depth + 1);
    }
}

inline std::string tree_text(const RwNode *list)
{
    std::string out;
    tree_text(out, list, 0);
    return out;
}

// The key-61 run of a screen's edit list as it is stored, the marker after it included.
inline std::vector<unsigned char> tree_records(SmScreen *screen)
{
    std::vector<unsigned char> out;
    for (const unsigned char *p = edit_list_data(screen->head.ext); *p; p += *p)
        if (p[1] == 61 || (p[0] == 2 && p[1] == 0))
            out.insert(out.end(), p, p + *p);
    return out;
}

// A window system that lays screens out in pixels and answers nothing else.
inline int pixel_layout(int, long, void *) { return 0; }

// Items of the stored form written by hand, for the reader's own cases.
struct Stream {
    std::vector<unsigned char> bytes;
    Stream &item(int kind, int small, std::uint32_t value, const std::string &payload = std::string(),
                 int length = -1)
    {
        auto put16 = [&](unsigned v) {
            bytes.push_back(static_cast<unsigned char>(v >> 8));
            bytes.push_back(static_cast<unsigned char>(v));
        };
        put16(static_cast<unsigned>(kind));
        put16(static_cast<unsigned>(small));
        put16(value >> 16);
        put16(value & 0xffff);
        put16(static_cast<unsigned>(length < 0 ? static_cast<int>(payload.size()) : length));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    Stream &node(int kind, const char *name, int small = 0, std::uint32_t flags = 0)
    {
        return item(kind, small, flags, name ? std::string(name) + '\0' : std::string());
    }
};

// The report writer's hook installed; screens read from images or built from sources are
// freed when the test ends.
class TreeTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        rw_source_install();
    }
    void TearDown() override
    {
        for (SmScreen *screen : screens_)
            screen_free(screen);
        screens_.clear();
        ReportTest::TearDown();
    }

    // A screen built from source (its tree stored in its records, not yet read).
    SmScreen *build(const std::string &source)
    {
        SmScreen *screen = nullptr;
        std::string error;
        EXPECT_EQ(screen_source_build(source, &screen, &error), 0) << error;
        if (screen)
            screens_.push_back(screen);
        return screen;
    }
    // A screen read from its file bytes (no window), its tree read as an opening reads it.
    SmScreen *read(const std::string &image)
    {
        KFILE *file = kw_mem_new();
        kw_write(file, image.data(), static_cast<long>(image.size()));
        kw_seek(file, 0, SEEK_SET);
        SmScreen *screen = nullptr;
        EXPECT_EQ(screen_file_load(file, &screen), 0);
        kw_close(file, 0);
        if (screen) {
            screens_.push_back(screen);
            rw_tree_load(screen);
        }
        return screen;
    }
    // Makes a source a memory-resident form of the name, opened by sm_r_window.
    void register_source(const char *name, const std::string &source)
    {
        images.push_back(std::make_unique<std::string>(compiled(source)));
        names.push_back(std::make_unique<std::string>(name));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), images.back()->data(), static_cast<long>(images.back()->size())),
                  0);
    }

    std::vector<SmScreen *> screens_;
};

} // namespace rw_test
