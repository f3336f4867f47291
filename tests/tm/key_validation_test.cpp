// Key validation through the screen manager's validation notification: a field whose widget
// names a validation link is looked up in the link's child table view, which is then selected
// into the field's occurrence; a value not found keeps the cursor on the field with the
// table-lookup message. Fields without a link, link widgets and modes without changes are
// left alone.
#include "tests/ksl/ksl_support.h"
#include "tests/tm/tm_support.h"
#include "tm/commands/tm_commands.h"
#include "tm/images/tm_images.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

std::vector<std::string> &events()
{
    static std::vector<std::string> list;
    return list;
}

int fail_lookup = 0;
int validating_through_link = -1; // seen by the generator's flag during the SELECT

int lookup_model(int event)
{
    events().push_back(std::string(sm_tm_event_name(event)) + " " + sm_tm_pinquire(TM_TV_NAME));
    if (event == TM_VAL_LINK && fail_lookup) {
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        return TM_FAILURE;
    }
    if (event == TM_SELECT)
        validating_through_link = gen_validating_through_server_link();
    return TM_OK;
}

class TmKeyValidation : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        events().clear();
        fail_lookup = 0;
        validating_through_link = -1;
        install({"lookup_model(i)", SM_FUNC(lookup_model), SM_LANG_C, 0, 0, 0});
        install({"drug_hook(i)", SM_FUNC(lookup_model), SM_LANG_C, 0, 0, 0});
        open("tmtree");
        // The lookup goes to the ward table view, the child of the drug's validation link.
        ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_CHTABLE, "ward", 0), 0);
        ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_TRAN_MODEL, "lookup_model", 0), 0);
        tm_install_hooks();
        previous_ = sm_set_msg_hook(ksl_test::record_message);
        ksl_test::shown().clear();
        ASSERT_EQ(sm_tm_command("START main patient"), 0) << ksl_test::joined(ksl_test::shown());
    }
    void TearDown() override
    {
        sm_set_msg_hook(previous_);
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        tm_commands_reset();
        TmTest::TearDown();
    }
    // The screen manager's validation notification of a field's first occurrence.
    static int validate(const char *field)
    {
        int number = sm_n_fldno(field);
        return sm_screen_event(SM_EVENT_VALIDATE, 0, number, 1, sm_cur_screen->elements[number - 1]);
    }
    static std::string seen() { return ksl_test::joined(events()); }
    SmMsgErrorHook previous_ = nullptr;
};

TEST_F(TmKeyValidation, AFoundKeySelectsTheChildIntoTheOccurrence)
{
    ASSERT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    ASSERT_EQ(sm_n_putfield("drug_name", "aspirin"), 0); // the key typed
    events().clear();
    EXPECT_EQ(validate("drug_name"), 0) << seen() << ksl_test::joined(ksl_test::shown());
    EXPECT_NE(seen().find("TM_VAL_LINK ward"), std::string::npos) << seen();
    EXPECT_NE(seen().find("TM_SELECT ward"), std::string::npos) << seen();
    EXPECT_EQ(validating_through_link, 1) << "the drug's link is not sequential: one row";
    EXPECT_EQ(gen_validating_through_server_link(), 0) << "the flag is off again";
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
}

TEST_F(TmKeyValidation, AKeyNotFoundKeepsTheCursorWithTheLookupMessage)
{
    ASSERT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    fail_lookup = 1;
    events().clear();
    EXPECT_EQ(validate("drug_name"), -1);
    EXPECT_EQ(seen().find("TM_SELECT ward"), std::string::npos) << seen();
    EXPECT_EQ(sm_getcurno(), sm_n_fldno("drug_name"));
    EXPECT_NE(ksl_test::joined(ksl_test::shown()).find(sm_msg_get(32858)), std::string::npos)
        << ksl_test::joined(ksl_test::shown());
}

TEST_F(TmKeyValidation, NothingIsCheckedWhereThereIsNothingToCheck)
{
    const struct {
        int mode;
        const char *field;
    } cases[] = {
        {TM_INITIAL_MODE, "drug_name"}, // no changes to check in INITIAL or VIEW mode
        {TM_VIEW_MODE, "drug_name"},
        {TM_UPDATE_MODE, "pat_name"},   // no validation link
        {TM_UPDATE_MODE, "drug_check"}, // the link widget itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_EQ(sm_tm_set_mode(c.mode), 0);
        events().clear();
        EXPECT_EQ(validate(c.field), 0);
        EXPECT_EQ(seen(), "");
    }
}

} // namespace
} // namespace tm_test
