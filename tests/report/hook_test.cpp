// The report writer's face towards the runtime: its start-up with and without its library, the
// answers of its control hook, and the real senders of the layers below, each reaching the hook
// with the record they share with it.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manager/display/font_objects.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_fonts.h"
#include "report/nodes/rw_node.h"
#include "report/services/rw_services.h"
#include "report/startup/rw_startup.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/screenfile/screen_file.h"
#include "tests/report/report_support.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// A request as the hook saw it, with what its record held then (the senders' records live on
// their stacks).
struct Sent {
    int request;
    long argument;
    void *data;
    int answer;
    void *screen = nullptr;
    void *object = nullptr;
    void *more = nullptr;
    std::string name;
};

std::vector<Sent> &sent()
{
    static std::vector<Sent> list;
    return list;
}

// The writer's own hook, with every request recorded on the way.
int recording_hook(int request, long argument, void *data)
{
    const int answer = rw_ctrl_callback(request, argument, data);
    Sent s{request, argument, data, answer, nullptr, nullptr, nullptr, {}};
    switch (request) {
    case RW_OP_COPY_NODE: {
        const auto *copy = static_cast<RwCopyRequest *>(data);
        s.screen = copy->target;
        s.object = copy->node;
        break;
    }
    case RW_OP_FIND: {
        const auto *find = static_cast<ObjFindRequest *>(data);
        s.screen = find->screen;
        s.name = find->name;
        break;
    }
    case RW_OP_WALK: {
        const auto *walk = static_cast<ObjWalkRequest *>(data);
        s.screen = walk->screen;
        s.more = walk->data;
        break;
    }
    case RW_OP_RENAME: {
        const auto *rename = static_cast<RwRename *>(data);
        s.object = rename->object;
        s.name = rename->name ? rename->name : "(none)";
        break;
    }
    default: break;
    }
    sent().push_back(s);
    return answer;
}

const Sent *find_sent(int request)
{
    for (const Sent &s : sent())
        if (s.request == request)
            return &s;
    return nullptr;
}

int count_walked(int, void *, void *data)
{
    ++*static_cast<int *>(data);
    return 0;
}

class RwHook : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        sent().clear();
        screen_ = screen_new("plain", 10, 40);
        ASSERT_NE(screen_, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen_, 10), 0);
    }
    void TearDown() override
    {
        screen_free(screen_);
        sm_l_close_all();
        ReportTest::TearDown();
    }
    // Makes the screen a report screen: its extension record holds a tree of one report node
    // (freed with the screen).
    RwNode *make_report_screen(SmScreen *screen, int page_height)
    {
        RwScreenExt *ext = rw_screen_ext_make(screen);
        RwNode *report = rw_node_new(RW_NODE_REPORT, screen);
        ext->tree = report;
        ext->page_height = page_height;
        return report;
    }

    SmScreen *screen_ = nullptr;
    test_support::Settings settings_;
};

// Start-up opens the writer's library "vntrw4.lib" (and says, after the opener, by the opener's
// answer, why it cannot), shut-down closes it.
TEST_F(RwHook, StartUpOpensTheLibraryAndInstallsTheWriter)
{
    kw_lib_install();
    // A damaged library: its first bytes only.
    test_support::TempDir damaged;
    {
        std::ifstream whole(std::string(VNT_TEST_BINARY_DIR) + "/data/report/vntrw4.lib", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 600u);
        std::ofstream(damaged.file("vntrw4.lib"), std::ios::binary) << bytes.substr(0, 600);
    }
    const struct Case {
        std::string path;
        int message;
    } cases[] = {{std::string(VNT_TEST_BINARY_DIR) + "/data/msg", SM_FILEIO}, // not there: -1
                 {damaged.path(), SM_LIB_OPEN_UNUSABLE}};                      // no usable library: -3
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        shown().clear();
        settings_.set(SM_OS_PATH, c.path);
        EXPECT_EQ(sm_rw_init(), 2);
        ASSERT_FALSE(shown().empty());
        EXPECT_EQ(shown().back().text, std::string(sm_msg_get(c.message)) + " (vntrw4.lib)");
        EXPECT_EQ(sm_rw_get_ctrl_hook(), nullptr);
        EXPECT_EQ(rw_library_number(), -1);
        EXPECT_EQ(sm_prop_get_int(sm_prop_id_app(), PR_HAS_RW), 0);
    }
    shown().clear();

    settings_.set(SM_OS_PATH, std::string(VNT_TEST_BINARY_DIR) + "/data/report");
    EXPECT_EQ(sm_rw_init(), 0);
    EXPECT_EQ(sm_rw_get_ctrl_hook(), &rw_ctrl_callback);
    EXPECT_GE(rw_library_number(), 0);
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_app(), PR_HAS_RW), 1);
    EXPECT_EQ(sm_prop_name_to_id("floating_foooter"), PR_RW_FLOATING_FOOTER);
    // The library's progress window opens by name.
    ASSERT_EQ(rw_report_screen_open("rwviewst", RW_OPEN_VISIBLE), 0);
    EXPECT_GT(sm_n_fldno("driver"), 0);
    EXPECT_GT(sm_n_fldno("output"), 0);
    EXPECT_GT(sm_n_fldno("page"), 0);
    EXPECT_EQ(shown().size(), 0u);
    sm_close_screen();

    // Shut-down closes the library again.
    const int library = rw_library_number();
    rw_ctrl_callback(RW_OP_SHUTDOWN, 0, nullptr);
    EXPECT_EQ(rw_library_number(), -1);
    EXPECT_EQ(sm_l_close(library), -2) << "no library of that number is open";
}

TEST_F(RwHook, TheHooksAnswers)
{
    EXPECT_EQ(rw_ctrl_callback(RW_OP_REPORT_SCREEN, 0, screen_), 0) << "no tree";
    EXPECT_EQ(rw_ctrl_callback(RW_OP_DEFAULT_COLOUR, 0x302, screen_), 0x302) << "its argument";
    EXPECT_EQ(rw_ctrl_callback(RW_OP_JAVA, 0, nullptr), 0);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_RUN, 0, const_cast<char *>("sales.rpt!monthly")), -1) << "no such report file";
    EXPECT_EQ(rw_ctrl_callback(99, 0, nullptr), 0);
    SmWidget *text = widget_new(screen_, 1, 1, 1, 1, 0, 0, 10, WT_MULTILINE_TEXT);
    SmWidget *label = widget_new(screen_, 2, 1, 2, 1, 0, 0, 10, WT_DYNAMIC_LABEL);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_MAY_WRAP, 0, text), 1);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_MAY_WRAP, 0, label), 0) << "a dynamic label off a report screen";
    SmArea *area = area_insert(screen_, 5, 0, 5, 39, 7);
    area->flags |= AREA_LAYOUT;
    const int font = sm_font_new();
    sm_font_set(font, FONT_ATTR_SIZE, 100, nullptr);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_AREA_FONT, font, area), font);

    make_report_screen(screen_, 15840);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_REPORT_SCREEN, 0, screen_), 1);
    EXPECT_EQ(rw_ctrl_callback(RW_OP_MAY_WRAP, 0, label), 1) << "on a report screen";
    EXPECT_EQ(rw_ctrl_callback(RW_OP_AREA_FONT, font, area), font);
    int size = 0;
    sm_font_get(font, FONT_ATTR_SIZE, &size, nullptr);
    EXPECT_EQ(size, 7920) << "half the page height";
    sm_font_free(font);

    rw_error_set_text("an old error");
    EXPECT_EQ(rw_ctrl_callback(RW_OP_SHUTDOWN, 0, nullptr), 0);
    EXPECT_EQ(sm_rw_error_message(), nullptr);
}

TEST_F(RwHook, TheRealSendersReachTheHookWithTheSharedRecords)
{
    sm_rw_set_ctrl_hook(recording_hook);
    SmWidget *widget = widget_new(screen_, 1, 1, 1, 1, 0, 0, 10, WT_FIELD);
    SmWidget *label = widget_new(screen_, 2, 1, 2, 1, 0, 0, 10, WT_DYNAMIC_LABEL);
    SmWidget *wrapped = widget_new(screen_, 3, 1, 3, 1, 0, 0, 10, WT_MULTILINE_TEXT);
    SmArea *area = area_insert(screen_, 6, 0, 6, 39, 7);
    area->flags |= AREA_LAYOUT;
    ASSERT_EQ(edit_set_str(screen_, FONTNAME, "Courier"), 0);
    RwNode *node = rw_node_new(RW_NODE_GROUP, screen_);
    SmScreen *target = screen_new("target", 5, 20);

    // Save: the writer is asked before and whether the screen is a report (it is not).
    KFILE *file = kw_mem_new();
    ASSERT_EQ(screen_write(screen_, file, 0), 0);
    kw_close(file, 0);
    ASSERT_NE(find_sent(RW_OP_SAVE), nullptr);
    EXPECT_EQ(find_sent(RW_OP_SAVE)->data, screen_);
    ASSERT_NE(find_sent(RW_OP_REPORT_SCREEN), nullptr);
    EXPECT_EQ(find_sent(RW_OP_REPORT_SCREEN)->answer, 0) << "23 answers 0 without a tree";

    // Copy of a report node: {target screen, node, result}; the copy becomes the target's tree.
    sent().clear();
    void *copy = obj_copy_by_kind(SM_OBJ_REPORT, node, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rw_screen_tree(target), copy);
    ASSERT_GE(sent().size(), 1u);
    EXPECT_EQ(sent()[0].request, RW_OP_COPY_NODE);
    EXPECT_EQ(sent()[0].screen, target);
    EXPECT_EQ(sent()[0].object, node);

    // Delete of a report node: the node itself, which goes.
    sent().clear();
    obj_delete_by_kind(SM_OBJ_REPORT, node);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].request, RW_OP_DELETE_NODE);
    EXPECT_EQ(sent()[0].data, node);

    // Find and walk: {screen, name, result} and {screen, function, data, result}.
    sent().clear();
    EXPECT_EQ(screen_find_object("nosuch", screen_), nullptr);
    ASSERT_NE(find_sent(RW_OP_FIND), nullptr);
    EXPECT_EQ(find_sent(RW_OP_FIND)->screen, screen_);
    EXPECT_EQ(find_sent(RW_OP_FIND)->name, "nosuch");
    int walked = 0;
    screen_walk_objects(screen_, count_walked, &walked);
    ASSERT_NE(find_sent(RW_OP_WALK), nullptr);
    EXPECT_EQ(find_sent(RW_OP_WALK)->screen, screen_);
    EXPECT_EQ(find_sent(RW_OP_WALK)->more, &walked);
    EXPECT_GT(walked, 0);

    // Renaming a widget: {object, new name}.
    sent().clear();
    ASSERT_EQ(sm_prop_set_str(id_of(widget), PR_NAME, "amount"), 0);
    ASSERT_NE(find_sent(RW_OP_RENAME), nullptr);
    EXPECT_EQ(find_sent(RW_OP_RENAME)->object, widget);
    EXPECT_EQ(find_sent(RW_OP_RENAME)->name, "amount");

    // A dynamic label's default colour: 29 answers its argument.
    sent().clear();
    const unsigned char default_mode = 2;
    ASSERT_EQ(edit_set(label, NB_FOREGROUND, &default_mode, 1), 0);
    const char *name = nullptr;
    const int colour = sm_field_color_source(label, NB_FOREGROUND, &name);
    ASSERT_NE(find_sent(RW_OP_DEFAULT_COLOUR), nullptr);
    EXPECT_EQ(find_sent(RW_OP_DEFAULT_COLOUR)->data, label);
    EXPECT_EQ(find_sent(RW_OP_DEFAULT_COLOUR)->answer, find_sent(RW_OP_DEFAULT_COLOUR)->argument);
    EXPECT_EQ(colour, find_sent(RW_OP_DEFAULT_COLOUR)->argument);

    // A layout area's font, and whether a widget may wrap.
    sent().clear();
    const int font = sm_obj_font_compute(area, 0, 1);
    ASSERT_NE(find_sent(RW_OP_AREA_FONT), nullptr);
    EXPECT_EQ(find_sent(RW_OP_AREA_FONT)->data, area);
    sm_font_free(font);
    sent().clear();
    EXPECT_EQ(sm_prop_get_int(id_of(wrapped), PR_WORD_WRAP), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(label), PR_WORD_WRAP), PR_E_PROP);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0].request, RW_OP_MAY_WRAP);
    EXPECT_EQ(sent()[0].data, wrapped);
    EXPECT_EQ(sent()[1].answer, 0);
    screen_free(target);

    // A screen just opened: the writer builds its report structure from it.
    SmScreen *opened = screen_new(nullptr, 4, 20);
    label_insert(opened, 0, 0, "opened", 7);
    register_screen("rwopened", opened);
    sent().clear();
    ASSERT_EQ(sm_r_window("rwopened", 0, 0), 0);
    ASSERT_NE(find_sent(RW_OP_SCREEN_READ), nullptr);
    EXPECT_EQ(find_sent(RW_OP_SCREEN_READ)->data, sm_cur_screen);
}

} // namespace
} // namespace rw_test
