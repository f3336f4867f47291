// The form presentation record: creation with the one-shot flags, the style word handed to the
// driver, the attribute queries and the finding of a form from its screen.
#include "tests/present/present_support.h"

#include "present/objects/pi_attr.h"
#include "present/core/pi_control.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"

#include <memory>

namespace {


// Makes form records straight from screens and checks what they answer, with no window opened.
// Flags go onto a screen, or one-shot marks into the control hook, before pi_form_new builds the
// record; the queries then read the record or the screen behind it. The one-shot marks live
// outside any form until a creation takes them, so the order of hook calls and creations decides
// which form gets one. The last test covers the way out: a form is unhooked from its screen and
// then freed.
class PiFormRecord : public PresentTest {
protected:
    ScreenPtr screen{screen_new("form", 10, 40)};
};

TEST_F(PiFormRecord, TheNotADialogFlagIsTakenByExactlyOneForm)
{
    screen->flags |= SCR_DIALOG;
    int zero = 0;
    // The hook looks at the int behind the pointer: 0 sets the mark. It overrides SCR_DIALOG, so
    // the first form answers 0 while the second, with the same screen flag, answers 1.
    pi_control_hook(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &zero);
    PiForm *first = pi_form_new(screen.get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->state & PI_FORM_NOT_DIALOG);
    EXPECT_EQ(pi_form_is_dialog(first), 0);
    EXPECT_EQ(pi_screen_form(screen.get()), first);
    EXPECT_EQ(pi_form_screen(first), screen.get());
    EXPECT_EQ(first->min_horiz_space, -1);
    EXPECT_EQ(first->min_vert_space, -1);
    ASSERT_NE(first->attrs, nullptr);

    ScreenPtr second_screen(screen_new("second", 10, 40));
    second_screen->flags |= SCR_DIALOG;
    PiForm *second = pi_form_new(second_screen.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pi_form_is_dialog(second), 1);

    // A refused creation takes the flag as well.
    pi_control_hook(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &zero);
    // The null screen yields no form yet still uses up the mark, so the third form remains a
    // dialog.
    EXPECT_EQ(pi_form_new(nullptr), nullptr);
    ScreenPtr third_screen(screen_new("third", 10, 40));
    third_screen->flags |= SCR_DIALOG;
    EXPECT_EQ(pi_form_is_dialog(pi_form_new(third_screen.get())), 1);

    // Any other data word clears it.
    int one = 1;
    pi_control_hook(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &zero);
    pi_control_hook(PI_CTL_NEXT_FORM_NOT_DIALOG, 0, &one);
    ScreenPtr fourth_screen(screen_new("fourth", 10, 40));
    fourth_screen->flags |= SCR_DIALOG;
    EXPECT_EQ(pi_form_is_dialog(pi_form_new(fourth_screen.get())), 1);
}

TEST_F(PiFormRecord, TheCentredFlagIsTakenByTheNextFormMade)
{
    // This mark is set with a null data pointer and, unlike the not-a-dialog mark, survives a
    // refused creation.
    pi_control_hook(PI_CTL_NEXT_FORM_CENTRED, 0, nullptr);
    ScreenPtr never(screen_new("never", 10, 40));
    never->flags |= 0x10000000; // never presented: no form, the flag waits
    EXPECT_EQ(pi_form_new(never.get()), nullptr);
    PiForm *form = pi_form_new(screen.get());
    EXPECT_EQ(pi_form_centred(form), 1);
    ScreenPtr later(screen_new("later", 10, 40));
    EXPECT_EQ(pi_form_centred(pi_form_new(later.get())), 0);
}

TEST_F(PiFormRecord, TheStyleWordFollowsTheScreenAndItsFlags)
{
    const struct {
        const char *name;
        std::uint32_t screen_flags;
        unsigned char window_options;
        std::vector<int> set_flags;
        // The rows are best read as differences. Window options of 0 instead of 0x90 add 0x140 to
        // 0x1000. Flag 142 changes nothing on a child (0x1000), but together with 143 turns 0x800
        // into 0x1c00. The editor row gives just 0x1, with neither 0x1000 nor 0x140.
        std::uint32_t style;
    } cases[] = {
        {"plain", 0, 0, {}, 0x1140},
        {"bordered with system menu", 0, 0x90, {}, 0x1000},
        {"editor", SCR_EDITING | SCR_NO_TITLE_BAR, 0, {136}, 0x1},
        {"no caption, fixed size", SCR_NO_TITLE_BAR | SCR_NOT_RESIZEABLE, 0x90, {}, 0x1280},
        {"dialog", SCR_DIALOG, 0x90, {}, 0x1a03},
        {"own window on top", 0, 0x90, {143, 142}, 0x1c00},
        {"own window", 0, 0x90, {143}, 0x800},
        {"topmost child", 0, 0x90, {142}, 0x1000},
        {"start and boxes", 0, 0x90, {132, 133, 134, 136, 130, 137, 143}, 0x83f},
        {"frame-owned own window", 0, 0x90, {143, 148}, 0x1800},
    };
    for (const auto &c : cases) {
        ScreenPtr owner(screen_new(c.name, 10, 40));
        owner->flags = c.screen_flags;
        owner->style = c.window_options;
        for (int flag : c.set_flags)
            ASSERT_EQ(pi_flag_set(owner.get(), flag, 1, nullptr), 0);
        PiForm *form = pi_form_new(owner.get());
        ASSERT_NE(form, nullptr);
        // A value no row expects, so a call that returned 0 without writing the style would be
        // noticed.
        std::uint32_t style = 0xdead;
        EXPECT_EQ(pi_form_style_flags(&style, form), 0) << c.name;
        EXPECT_EQ(style, c.style) << c.name;
    }
    std::uint32_t style = 0xdead;
    // A null form is refused with -2, but the output is still cleared, so a caller that ignores
    // the answer reads 0.
    EXPECT_EQ(pi_form_style_flags(&style, nullptr), -2);
    EXPECT_EQ(style, 0u);
}

TEST_F(PiFormRecord, StartStateAndAttributeQueriesReadTheRecord)
{
    pi_flag_set(screen.get(), 132, 1, nullptr);
    pi_flag_set(screen.get(), PI_FIRST_BIT_FLAG + 28, 1, nullptr);
    pi_flag_set(screen.get(), 7, 0, "cross");
    pi_flag_set(screen.get(), 12, 0, "menu7");
    PiForm *form = pi_form_new(screen.get());
    ASSERT_NE(form, nullptr);
    // Decoding comes after the flags are set and before the queries, so the record they read is
    // filled.
    pi_attr_decode_object(form->attrs, screen.get());
    EXPECT_EQ(pi_form_starts_minimised(form), 1);
    EXPECT_EQ(pi_form_starts_maximised(form), 0);
    EXPECT_EQ(pi_form_attr_flag(form, PI_ATTR_Q_TILED), 1);
    EXPECT_EQ(pi_form_attr_flag(form, 3), 0);
    EXPECT_STREQ(pi_form_attr_str(form, PI_ATTR_Q_POINTER), "cross");
    EXPECT_STREQ(pi_form_attr_str(form, PI_ATTR_Q_POPUP_MENU), "menu7");
    // The form's own menu name goes before the attribute: the same query gave "menu7" until
    // popup_menu was set.
    form->popup_menu = sm_strdup("own");
    EXPECT_STREQ(pi_form_attr_str(form, PI_ATTR_Q_POPUP_MENU), "own");
    screen->flags |= SCR_EDITING;
    EXPECT_EQ(pi_form_attr_str(form, PI_ATTR_Q_POINTER), nullptr); // the editor shows no pointers
    EXPECT_EQ(pi_form_attr_str(nullptr, PI_ATTR_Q_POINTER), nullptr);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_SCREEN, screen.get()), form);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_SCREEN, nullptr), nullptr);
    EXPECT_EQ(pi_form_of(99, screen.get()), nullptr);
}

TEST_F(PiFormRecord, AFreedFormLeavesTheRegistry)
{
    PiForm *form = pi_form_new(screen.get());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(pi_reg_add(form, PI_REG_UPDATE), 0);
    EXPECT_EQ(pi_reg_first(PI_REG_UPDATE)->window_id, screen->window_id);
    // Unhooking breaks the screen's link and hands the form back, so the caller frees it. Freeing
    // then has to take the form off the update registry as well, or the registry would keep a
    // dangling entry.
    EXPECT_EQ(pi_form_unhook(screen.get()), form);
    EXPECT_EQ(pi_screen_form(screen.get()), nullptr);
    pi_form_free(form);
    EXPECT_EQ(pi_reg_first(PI_REG_UPDATE), nullptr);
}

} // namespace
