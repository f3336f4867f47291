// The output-driver registry and the driver settings records: drivers found by name, the text
// driver behind every name nobody registered, "default" as the window layer leaves it, and the
// settings a driver makes, sets and releases.
#include <cstring>

#include "tests/report/output_support.h"
#include "vnt/rw_hooks.h"

namespace rw_test {
namespace {

// The tests tell these two functions apart by address alone; both answer 0 to every operation.
int other_driver(RwHandle, int, void *) { return 0; }
int platform_driver(RwHandle, int, void *) { return 0; }

// Acts on operation 15 alone, which rw_drv_register_all sends through the hook; every other
// operation is answered 0 without touching the registry.
int gui_registers(unsigned operation, int, void *)
{
    if (operation == 15) {
        rw_drv_register("windows", platform_driver);
        rw_drv_register("default", platform_driver);
    }
    return 0;
}

// Follows the next links from the head, so the result shows the order of registration as well as
// the names.
std::vector<std::string> driver_names()
{
    std::vector<std::string> out;
    for (const RwDriverEntry *entry = rw_drv_first(); entry; entry = entry->next)
        out.push_back(entry->name);
    return out;
}

class RwDrivers : public OutputTest {
protected:
    void TearDown() override
    {
        // The hook is a global: left set, it would add the platform drivers to registrations made
        // by later tests.
        rw_mw_gui_hook = nullptr;
        OutputTest::TearDown();
    }
};

TEST_F(RwDrivers, RegisteringANameAgainReplacesItsFunctionInPlace)
{
    // The fixture has already registered drivers; emptying the list first makes "text" and "other"
    // its first two entries.
    rw_drv_free_all();
    EXPECT_EQ(rw_drv_register("text", rw_drv_text), rw_drv_text);
    EXPECT_EQ(rw_drv_register("other", other_driver), other_driver);
    EXPECT_EQ(rw_drv_register("text", other_driver), rw_drv_text) << "the earlier function";
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"text", "other"}));
    EXPECT_EQ(rw_drv_lookup("text")->entry, other_driver);
    // Names are compared on their first 32 characters and kept that long.
    const std::string long_name(40, 'a');
    rw_drv_register(long_name.c_str(), other_driver);
    // The long name is the third entry, hence two steps from the head; its 40 characters were cut
    // to 32.
    EXPECT_EQ(std::strlen(rw_drv_first()->next->next->name), 32u);
    EXPECT_NE(rw_drv_lookup((std::string(32, 'a') + "zzz").c_str()), nullptr);
}

TEST_F(RwDrivers, FindNeverFailsAndFallsBackToText)
{
    rw_drv_register("other", other_driver);
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"text", "postscript", "rwmetafile", "html", "default", "recording", "other"}));
    // A null or empty name yields the head entry, which is "text" here, while an unknown name
    // yields null. rw_drv_find turns that null into the text driver.
    EXPECT_EQ(rw_drv_lookup(nullptr), rw_drv_first());
    EXPECT_EQ(rw_drv_lookup(""), rw_drv_first());
    EXPECT_EQ(rw_drv_lookup("nosuch"), nullptr);
    struct Case {
        const char *name;
        RwDriverFn expected;
    } cases[] = {
        {nullptr, rw_drv_text}, // "default", the text driver without a window system
        {"", rw_drv_text},
        {"nosuch", rw_drv_text},
        {"other", other_driver},
        {"rwmetafile", rw_drv_metafile},
        {"postscript", rw_drv_postscript},
        {"html", rw_drv_html},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rw_drv_find(c.name), c.expected) << (c.name ? c.name : "null");
    rw_drv_free_all();
    EXPECT_EQ(rw_drv_find(nullptr), rw_drv_text) << "no default registered at all";
}

TEST_F(RwDrivers, TheWindowLayerRegistersItsDriversAndDefault)
{
    // The hook has to be in place before rw_drv_register_all, which calls it. The fixture's
    // "recording" entry is gone afterwards, so registering all starts from an empty list.
    rw_mw_gui_hook = gui_registers;
    rw_drv_register_all();
    EXPECT_EQ(driver_names(), (std::vector<std::string>{"text", "postscript", "rwmetafile", "html", "windows", "default"}));
    EXPECT_EQ(rw_drv_find(nullptr), platform_driver);
    // Only a missing name leads to "default"; an unknown one still gets the text driver, even
    // though "default" is now platform_driver.
    EXPECT_EQ(rw_drv_find("nosuch"), rw_drv_text);
}

TEST_F(RwDrivers, SettingsAreMadeSetAndReleasedByTheirDriver)
{
    RwDriverSettings *settings = rw_drv_settings_new("text");
    ASSERT_NE(settings, nullptr);
    // The record has the full size of the text driver's own type, which is what allows the cast
    // below.
    EXPECT_EQ(settings->size, static_cast<int>(sizeof(RwTextSettings)));
    EXPECT_STREQ(settings->name, "text");
    auto *text = reinterpret_cast<RwTextSettings *>(settings);
    // Both fields start at -1, so a value that was never set differs from a 0.
    EXPECT_EQ(text->fixed_length, -1);
    EXPECT_EQ(text->feed_lines, -1);
    rw_drv_settings_set(settings, RW_TEXT_FIXED_LENGTH, 1);
    rw_drv_settings_set(settings, RW_TEXT_FEED_LINES, 3);
    rw_drv_settings_set(settings, 7, 9); // not the text driver's: ignored
    EXPECT_EQ(text->fixed_length, 1);
    EXPECT_EQ(text->feed_lines, 3);
    rw_drv_settings_set(nullptr, 1, 1);
    rw_drv_settings_free(settings);
    rw_drv_settings_free(nullptr);
    EXPECT_EQ(rw_drv_settings_new("rwmetafile"), nullptr) << "the metafile driver has none";
}

TEST_F(RwDrivers, CapabilityQueriesAnswerPerDriver)
{
    struct Case {
        RwDriverFn driver;
        int answers[3];
    } cases[] = {
        {rw_drv_text, {1, 1, 0}},
        {rw_drv_metafile, {0, 0, 0}},
    };
    // The query codes are consecutive, so query 2 sends RW_OP_QUERY_LAYOUT + 2. Handle 0 and a
    // null record are enough for a query.
    for (const Case &c : cases)
        for (int query = 0; query < 3; query++)
            EXPECT_EQ(c.driver(0, RW_OP_QUERY_LAYOUT + query, nullptr), c.answers[query]) << query;
    EXPECT_EQ(rw_drv_text(0, 99, nullptr), 0);
}

} // namespace
} // namespace rw_test
