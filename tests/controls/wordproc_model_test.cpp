// The stand-in word processor's model: templates read back as written, replacing in the story
// the view shows regardless of case, the view refusing a story the document lacks, the macro
// that records its arguments or fails, the failure switches, and the journal of calls, texts and
// live objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/wordproc/wp_server.h"
#include "platform/wordproc/wp_template.h"

namespace {

// Drives the WpServer model in this process through invoke() and checks the replies, the story
// texts, the faults and the journal. Objects are known by numbers: reading a property such as the
// active window gives the number of the next object, which is then invoked in turn. Opened creates
// the application, and its add() opens a template and walks on to the view and the find object, so
// add() must come before replace() or any use of the view. Templates go through temporary files
// because adding a document takes a path.
std::uint32_t get(WpServer &s, std::uint32_t object, int dispid)
{
    return s.invoke(object, dispid, kWpPropertyGet, {}).object;
}

struct Opened {
    WpServer server;
    // Object numbers. view and find stay 0 until add() has succeeded.
    std::uint32_t app = 0, documents = 0, view = 0, find = 0;
    explicit Opened(const std::string &template_text, WpSwitches switches = {}) : server(switches)
    {
        templ = wp_template_parse(template_text);
        app = server.create_application();
        documents = get(server, app, wp_dispid::kAppDocuments);
    }
    void add(const std::string &path)
    {
        server.invoke(documents, wp_dispid::kDocumentsAdd, kWpMethod, {WpValue::ref_text(path)});
        // The order of these reads fixes the numbers seen in the journal: after Application#1,
        // Documents#2 and Document#3 come Window#4, Pane#5, View#6, Selection#7 and Find#8.
        // Another order would break the journal test's exact lines.
        const std::uint32_t window = get(server, app, wp_dispid::kAppActiveWindow);
        const std::uint32_t pane = get(server, window, wp_dispid::kWindowActivePane);
        view = get(server, pane, wp_dispid::kPaneView);
        find = get(server, get(server, app, wp_dispid::kAppSelection), wp_dispid::kSelectionFind);
    }
    bool replace(const std::string &what, const std::string &with, int mode = 2)
    {
        // Execute takes 15 arguments by position: 0 is the text to find, 9 the replacement and 10
        // the mode. The rest are false flags passed by reference.
        std::vector<WpValue> args(15, WpValue::ref_flag(false));
        args[0] = WpValue::ref_text(what);
        args[9] = WpValue::ref_text(with);
        args[10] = WpValue::ref_long(mode);
        // The reply says whether the text was found, not whether anything changed: mode 0 finds
        // and leaves the story as it is.
        return server.invoke(find, wp_dispid::kFindExecute, kWpMethod, args).number != 0;
    }
    WpTemplate templ;
};

std::string temp_template(const WpTemplate &templ)
{
    // Named after the test too: the tests may run side by side, each in a process of its own.
    static int serial = 0;
    // The counter keeps apart several templates written within one test.
    const std::string path = testing::TempDir() + "wp-model-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(serial++) + ".dot";
    // Binary mode, so that line ends are not turned into CR LF on Windows.
    FILE *f = std::fopen(path.c_str(), "wb");
    const std::string text = wp_template_text(templ);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

TEST(WordprocTemplate, WhatTheWriterWritesReadsBackWhole)
{
    // Lines before the first "=" line belong to the main story, and "=main" carries on with it.
    // The empty line is kept, while the line end before the next heading is not part of the text.
    const WpTemplate templ = wp_template_parse(
        "before\n=main\nline 1\n\nline 3\n=first-footer\nf\n=macro SetParameters\n=macro Bad fails Disk full\n");
    EXPECT_EQ(templ.stories.at(kWpMainStory), "before\nline 1\n\nline 3");
    EXPECT_EQ(templ.stories.at(kWpFirstFooter), "f");
    // A story that is not named is absent, not present and empty.
    EXPECT_EQ(templ.stories.count(kWpHeader), 0u);
    EXPECT_FALSE(templ.macros.at("SetParameters").fails);
    EXPECT_EQ(templ.macros.at("Bad").reason, "Disk full");
    const WpTemplate again = wp_template_parse(wp_template_text(templ));
    EXPECT_EQ(again.stories, templ.stories);
    // Comparing the written text as well covers the macros, which the comparison of stories leaves
    // out.
    EXPECT_EQ(wp_template_text(again), wp_template_text(templ));
}

TEST(WordprocModel, ExecuteReplacesInTheViewsStoryRegardlessOfCase)
{
    Opened o("");
    o.add(temp_template(wp_template_parse("=main\n[Name] and [NAME], [name]s\n=header\nto [name]\n=macro M\n")));
    // The steps work on one document in turn, so each row's texts include the earlier changes.
    // Mode 1 replaces the first match, giving "Ann and [NAME], [name]s"; mode 2 then replaces both
    // that are left, giving "Ann and Bo, Bos". Seek 0 shows the main story and 9 the header.
    const struct {
        int seek;
        const char *find, *with;
        int mode;
        bool found;
        const char *main, *header;
    } steps[] = {
        {0, "[name]", "Ann", 1, true, "Ann and [NAME], [name]s", "to [name]"},
        {0, "[NAME]", "Bo", 2, true, "Ann and Bo, Bos", "to [name]"},
        {0, "[none]", "x", 2, false, "Ann and Bo, Bos", "to [name]"},
        {9, "[name]", "Cy", 0, true, "Ann and Bo, Bos", "to [name]"},
        {9, "[name]", "Cy", 2, true, "Ann and Bo, Bos", "to Cy"},
    };
    for (const auto &s : steps) {
        o.server.invoke(o.view, wp_dispid::kViewSeekView, kWpPropertyPut, {WpValue::long_of(s.seek)});
        EXPECT_EQ(o.replace(s.find, s.with, s.mode), s.found) << s.find;
        EXPECT_EQ(o.server.story_text(kWpMainStory), s.main);
        EXPECT_EQ(o.server.story_text(kWpHeader), s.header);
    }
    // A story the template lacks cannot be shown; the view stays where it was.
    EXPECT_THROW(o.server.invoke(o.view, wp_dispid::kViewSeekView, kWpPropertyPut, {WpValue::long_of(10)}), WpFault);
    EXPECT_EQ(o.server.seek_view(), kWpHeader);
}

TEST(WordprocModel, TheMacroRecordsItsArgumentsOrFailsWithItsText)
{
    // An empty error means that the macro must run; any other text is the exact message the fault
    // must carry.
    const struct {
        const char *macros, *name, *error;
    } cases[] = {
        {"=macro SetParameters\n", "SetParameters", ""},
        {"=macro Other\n", "SetParameters", "Unable to run the specified macro"},
        {"=macro SetParameters fails Disk full\n", "SetParameters", "Disk full"},
    };
    for (const auto &c : cases) {
        Opened o("");
        o.add(temp_template(wp_template_parse(std::string("=main\nx\n") + c.macros)));
        const std::vector<WpValue> args{WpValue::text_of(c.name), WpValue::ref_text("a"), WpValue::ref_long(7),
                                        WpValue::omitted()};
        try {
            o.server.invoke(o.app, wp_dispid::kAppRun, kWpMethod, args);
            // Reached only when nothing was thrown, so it fails for the cases that expect an
            // error.
            EXPECT_STREQ(c.error, "") << c.macros;
        } catch (const WpFault &fault) {
            EXPECT_EQ(fault.what(), std::string(c.error)) << c.macros;
            EXPECT_EQ(fault.hresult(), kWpException);
        }
        if (*c.error == 0) {
            // The record leaves out the macro's name, the first argument, but keeps the omitted
            // one: three values here.
            EXPECT_EQ(o.server.macro_args(), std::vector<WpValue>(args.begin() + 1, args.end()));
        }
    }
}

TEST(WordprocModel, TheJournalHoldsCallsTextsAndLiveObjects)
{
    Opened o("");
    const std::string path = temp_template(wp_template_parse("=main\n[a]\n"));
    o.add(path);
    // The replacement contains a line break, which the journal writes as a backslash and an n, so
    // that each entry stays on one line.
    o.replace("[a]", "b\nc");
    // This must be the last call, because the checks at the end expect its "release" line and the
    // list of live objects to close the journal.
    o.server.release(o.find);
    const std::vector<std::string> &journal = o.server.journal();
    const auto has = [&](const std::string &line) {
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    };
    EXPECT_TRUE(has("call Documents#2 14 method (ref BSTR:" + path + ")"));
    EXPECT_TRUE(has("text main: [a]"));
    EXPECT_TRUE(has("text main: b\\nc"));
    EXPECT_TRUE(has("call Find#8 444 method (ref BSTR:[a], ref I2:0, ref I2:0, ref I2:0, ref I2:0, ref I2:0, "
                    "ref I2:0, ref I2:0, ref I2:0, ref BSTR:b\\nc, ref I4:2, ref I2:0, ref I2:0, ref I2:0, ref I2:0)"))
        << journal.size();
    EXPECT_EQ(journal.back(), "live Application#1 Documents#2 Document#3 Window#4 Pane#5 View#6 Selection#7");
    EXPECT_EQ(journal[journal.size() - 2], "release Find#8");
}

TEST(WordprocModel, FailureSwitchesAndMissingTemplatesAreErrorsWithTexts)
{
    EXPECT_THROW(WpServer(wp_switches_parse("create")).create_application(), WpFault);
    // Switches are a comma-separated list, and the entry before "add" does not hide it. The
    // application is still created; only adding the document fails.
    Opened add("", wp_switches_parse("x,add"));
    EXPECT_THROW(add.add(temp_template(WpTemplate{})), WpFault);
    Opened missing("");
    try {
        missing.add(testing::TempDir() + "no-such.dot");
        ADD_FAILURE() << "added";
    } catch (const WpFault &fault) {
        // The fault's text has to name the file that could not be opened.
        EXPECT_NE(std::string(fault.what()).find("no-such.dot"), std::string::npos) << fault.what();
    }
    // Without a document the window, selection and macro are not there.
    EXPECT_THROW(get(missing.server, missing.app, wp_dispid::kAppSelection), WpFault);
    EXPECT_THROW(missing.server.invoke(missing.app, 9999, kWpMethod, {}), WpFault);
    // The failed add left no document behind.
    EXPECT_TRUE(missing.server.documents().empty());
}

} // namespace
