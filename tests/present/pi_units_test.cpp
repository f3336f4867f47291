// Help hook, measuring units and the help viewer switch, through the recording driver.
#include "tests/present/present_support.h"

#include "present/core/pi_control.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_units.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_install.h"
#include "vnt/sm_setup.h"

#include <memory>

namespace {

// Help requests are copied into a list as strings, since the pointers in a request belong to its
// sender. The tests on help then look at what would have been shown.
class PiUnits : public PresentTest {
protected:
    struct Shown {
        std::string directory, book, topic;
    };
    std::vector<Shown> shown;

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        pi_record_on(PI_OP_HELP_SHOW, [this](intptr_t, void *data) {
            auto *request = static_cast<PiHelpRequest *>(data);
            // A missing directory or book is recorded as "(none)", because a std::string must not
            // be built from a null pointer.
            shown.push_back({request->directory ? request->directory : "(none)",
                             request->book ? request->book : "(none)", request->topic});
            return 0;
        });
    }
};

// The part before "!" names the book, and a leading "@" is dropped. An empty topic, or one of up
// to three blanks, becomes "edBasics". The prefixes "rw" and "web" lead to the default book
// instead of naming one. A book name is cut to 31 characters, so the 36 of the long case end at
// "01234".
TEST_F(PiUnits, HelpTopicsNameTheirBookOrTheDefaultBook)
{
    pi_help_set_default_book("manual");
    const struct {
        const char *topic;
        const char *book;
        const char *shown_topic;
    } cases[] = {
        {"   ", "manual", "edBasics"},
        {"", "manual", "edBasics"},
        {" ", "manual", "edBasics"},
        {"    ", "manual", "    "}, // four blanks are a topic
        {"rw!", "manual", "edBasics"},
        {"web!intro", "manual", "intro"},
        {"guide!intro", "guide", "intro"},
        {"guide!", "guide", "edBasics"},
        {"@index", "manual", "index"},
        {"@guide!keys", "guide", "keys"},
        {"abcdefghijklmnopqrstuvwxyz0123456789!t", "abcdefghijklmnopqrstuvwxyz01234", "t"},
        {"plain topic", "manual", "plain topic"},
    };
    for (const auto &c : cases) {
        shown.clear();
        EXPECT_EQ(sm_dynatext_help_hook(c.topic), 0) << c.topic;
        ASSERT_EQ(shown.size(), 1u) << c.topic;
        EXPECT_EQ(shown[0].book, c.book) << '"' << c.topic << '"';
        EXPECT_EQ(shown[0].topic, c.shown_topic) << '"' << c.topic << '"';
    }
    shown.clear();
    // A null topic is accepted with 0 but shows nothing, unlike an empty one, which shows the
    // default topic.
    EXPECT_EQ(sm_dynatext_help_hook(nullptr), 0);
    EXPECT_TRUE(shown.empty());
}

// Backslashes become slashes, a separator at the end goes, and then a last folder called "books"
// goes. The folder must match as a whole, so "/opt/notebooks" stays. A colon at the end counts as
// a separator, which turns "d:" into "d".
TEST_F(PiUnits, HelpDirectoriesDropTheBooksFolderAndUseSlashes)
{
    const char *base = sm_smbase();
    const std::string base_text = base ? base : "";
    const struct {
        const char *path;
        std::string directory;
    } cases[] = {
        {"C:\\vantorell\\books\\", "C:/vantorell"},
        {"C:\\vantorell\\books", "C:/vantorell"},
        {"/opt/help/", "/opt/help"},
        {"/opt/notebooks", "/opt/notebooks"},
        {"d:", "d"},
        {"$SMBASE\\docs", base_text + "/docs"},
        {"$SMBASE\\docs\\books\\", base_text + "/docs"},
    };
    for (const auto &c : cases) {
        pi_help_set_dir(c.path);
        ASSERT_NE(pi_help_dir(), nullptr) << c.path;
        EXPECT_EQ(std::string(pi_help_dir()), c.directory) << c.path;
    }
    pi_help_set_dir("");
    EXPECT_EQ(pi_help_dir(), nullptr);
    // A directory is set first, so that the null result below shows that a null path clears it and
    // not merely that none was there.
    pi_help_set_dir("/srv/help");
    pi_help_set_dir(nullptr);
    EXPECT_EQ(pi_help_dir(), nullptr);

    pi_help_set_dir("\\\\server\\help\\");
    sm_dynatext_help_hook("topic");
    ASSERT_EQ(shown.size(), 1u);
    // Both leading slashes of a network path survive; only the one at the end is dropped.
    EXPECT_EQ(shown[0].directory, "//server/help");
}

int viewer_calls;
std::string viewer_last_topic;
int viewer_routine(const char *topic)
{
    viewer_calls++;
    viewer_last_topic = topic ? topic : "";
    return 0;
}
int application_help(const char *) { return 7; }

SmFunc installed_help_hook()
{
    // A count of -1 with no entry asks for the installed hook without changing it, so the tests
    // can look between two steps.
    int query = -1;
    const FuncEntry *entry = sm_install(SM_HOOK_HELP, nullptr, &query);
    return entry ? entry->function : nullptr;
}

// Switching on puts the driver's routine in place of the application's hook, calls it once with
// the quit topic, and changes book and directory to the editor's. Switching off calls it once more
// and brings back the hook, "manual" and "/srv/help".
TEST_F(PiUnits, TheHelpViewerReplacesTheHelpHookUntilSwitchedOff)
{
    viewer_calls = 0;
    FuncEntry application{"app", SM_FUNC(application_help), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_HELP, &application, &count);
    pi_help_set_default_book("manual");
    pi_help_set_dir("/srv/help");
    static char editor_path[] = "/srv/editor/help";
    pi_globals()->options->editor_help_path = editor_path;
    // The handler acts as a driver with a help routine: it fills in the function and answers 1.
    // The answer 0 further down means that there is none.
    pi_record_on(PI_OP_HELP_HOOK, [](intptr_t, void *data) {
        static_cast<FuncEntry *>(data)->function = SM_FUNC(viewer_routine);
        return 1;
    });

    EXPECT_EQ(pi_control_hook(PI_CTL_HELP_VIEWER, 1, nullptr), 0);
    EXPECT_EQ(installed_help_hook(), SM_FUNC(viewer_routine));
    EXPECT_EQ(viewer_calls, 1);
    EXPECT_EQ(viewer_last_topic, PI_HELP_QUIT_TOPIC);
    EXPECT_STREQ(pi_help_default_book(), "vanr4");
    EXPECT_STREQ(pi_help_dir(), "/srv/editor/help");
    EXPECT_EQ(lines_of("PI_OP_HELP_VIEWER"), std::vector<std::string>{"PI_OP_HELP_VIEWER 1"});

    EXPECT_EQ(pi_control_hook(PI_CTL_HELP_VIEWER, 0, nullptr), 0);
    EXPECT_EQ(installed_help_hook(), SM_FUNC(application_help));
    EXPECT_EQ(viewer_calls, 2);
    EXPECT_STREQ(pi_help_default_book(), "manual");
    EXPECT_STREQ(pi_help_dir(), "/srv/help");
    EXPECT_EQ(lines_of("PI_OP_HELP_VIEWER").back(), "PI_OP_HELP_VIEWER 0");

    // A driver without a help routine leaves no help hook while the viewer is on.
    pi_record_on(PI_OP_HELP_HOOK, [](intptr_t, void *) { return 0; });
    pi_help_viewer_switch(1);
    EXPECT_EQ(installed_help_hook(), nullptr);
    // Without a routine the book is not exchanged either, and the viewer's call count stays at 2
    // through both switches.
    EXPECT_STREQ(pi_help_default_book(), "manual");
    pi_help_viewer_switch(0);
    EXPECT_EQ(installed_help_hook(), SM_FUNC(application_help));
    EXPECT_EQ(viewer_calls, 2);

    // The hook and the path sit in shared state, so both are taken out again for the tests that
    // follow.
    count = 0;
    sm_install(SM_HOOK_HELP, nullptr, &count);
    pi_globals()->options->editor_help_path = nullptr;
}


// Pixels are cut, so 2.6 gives 2, while cells are rounded: 1.5 x 7 = 10.5 gives 11 and 1.5 x 15 =
// 22.5 gives 23. Negative or too large values become 32767, as with 5000 cells, which would be
// 35000 pixels.
TEST_F(PiUnits, MeasuresBecomePixelsOnTheFormsGrid)
{
    ScreenPtr screen(screen_new("units", 10, 40));
    PiForm *form = pi_form_new(screen.get());
    ASSERT_NE(form, nullptr);
    // Width and height differ, so a mix-up of the two directions would show in the results.
    form->cell_width = 7;
    form->cell_height = 15;
    // Its address merely serves as a non-null object, which makes characters use the driver's
    // font, 2 x 8 = 16, and not the grid, 2 x 7 = 14.
    int widget = 0;
    const struct {
        PiMeasure measure;
        int vertical;
        void *object;
        int answer;
        int pixels;
    } cases[] = {
        {{2.6f, PI_MEASURE_PIXELS}, 0, nullptr, 0, 2},
        {{1.5f, PI_MEASURE_CELLS}, 0, nullptr, 0, 11},
        {{1.5f, PI_MEASURE_CELLS}, 1, nullptr, 0, 23},
        {{2.0f, PI_MEASURE_CHARACTERS}, 0, nullptr, 0, 14},            // no object: the grid
        {{2.0f, PI_MEASURE_CHARACTERS}, 0, &widget, 0, 16},            // the driver's font
        {{1.0f, PI_MEASURE_INCHES}, 1, nullptr, 0, 96},
        {{10.0f, PI_MEASURE_MILLIMETRES}, 0, nullptr, 0, 38},
        {{-2.0f, PI_MEASURE_PIXELS}, 0, nullptr, 0, 32767},
        {{-3.0f, PI_MEASURE_CELLS}, 0, nullptr, 0, 32767},
        {{5000.0f, PI_MEASURE_CELLS}, 0, nullptr, 0, 32767},
        {{1e30f, PI_MEASURE_PIXELS}, 0, nullptr, 0, 32767},
        {{3.0f, PI_MEASURE_NONE}, 0, nullptr, -1, 0},
    };
    for (const auto &c : cases) {
        // The start value is no valid result, so the test notices when nothing is stored. Even the
        // refused unit has to write 0.
        int pixels = -5;
        EXPECT_EQ(pi_measure_to_pixels(form, c.object, nullptr, &c.measure, c.vertical, &pixels), c.answer)
            << c.measure.value << " unit " << c.measure.unit;
        EXPECT_EQ(pixels, c.pixels) << c.measure.value << " unit " << c.measure.unit;
    }
    // A refusal of the driver is the answer.
    pi_record_override(PI_OP_UNITS_TO_PIXELS, PI_ERR_MISSING);
    PiMeasure inches{1.0f, PI_MEASURE_INCHES};
    int pixels = 0;
    EXPECT_EQ(pi_measure_to_pixels(form, nullptr, nullptr, &inches, 0, &pixels), PI_ERR_MISSING);
}

} // namespace
