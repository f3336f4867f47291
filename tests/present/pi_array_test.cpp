// Presentation objects of fields and arrays, shown through the recording driver: one record per
// widget, one object per element, the widget kinds, refusals of the driver, fitting and the
// visible-row window.
#include "tests/present/present_support.h"

#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "present/objects/pi_array.h"
#include "present/core/pi_control.h"
#include "present/objects/pi_form.h"
#include "present/input/pi_inq.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/sm_rules.h"

#include <cstring>
#include <memory>

namespace {

// Fixture for shown arrays. A test makes widgets on the screen, pi_array_show builds their records
// and calls the recording driver, and the test then reads the records, the driver's log or both.
// Answers of the driver can be replaced per operation to play refusals and window sizes.
class PiArrays : public PresentFormTest {
protected:
    PiArrays() : PresentFormTest("arrays") {}

    // Elements are stacked downwards from column 2, one row each, so several widgets in one test
    // need different rows and field numbers. The check is an EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    SmWidget *widget(int first_field, int count, int type, int length = 6, int row = 1)
    {
        SmWidget *made = widget_new(screen.get(), first_field, count, row, 2, 1, 0, length, type);
        EXPECT_NE(made, nullptr);
        return made;
    }

    static void put(SmElement *element, const char *text) { std::memcpy(element->data, text, std::strlen(text)); }
};

TEST_F(PiArrays, AListBoxOfFiveElementsHasOneWindow)
{
    // One widget with fields 1 to 5. The list box is a single window, so only the first element's
    // object gets a driver object.
    SmWidget *list = widget(1, 5, WT_LIST_BOX);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    PiArray *array = pi_widget_array(list);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->kind, PI_KIND_LIST_BOX);
    EXPECT_NE(array->driver_object, nullptr);
    EXPECT_EQ(pi_obj_kind(&array->objects[0]), PI_KIND_LIST_BOX);
    EXPECT_NE(array->objects[0].driver_object, nullptr);
    // The other four objects have no window but still point to their elements, which is what lets
    // a lookup by element or by object work for them too.
    for (int i = 1; i < 5; i++) {
        EXPECT_EQ(array->objects[i].kind, PI_KIND_NO_WINDOW) << i;
        EXPECT_EQ(array->objects[i].driver_object, nullptr) << i;
        EXPECT_EQ(array->objects[i].element, &list->first[i]) << i;
    }
    // Just one window is created, and it is logged under field 1, the first of the five.
    EXPECT_EQ(lines_of("PI_OP_FIELD_CREATE"), std::vector<std::string>{"PI_OP_FIELD_CREATE 3 field=1"});
    EXPECT_EQ(lines_of("PI_OP_FIELD_DATA_CREATE").size(), 1u);
    EXPECT_EQ(lines_of("PI_OP_ARRAY_DATA_CREATE").size(), 1u);
    EXPECT_EQ(pi_obj_of_elem(&list->first[3]), &array->objects[3]);
    // The number tells what the pointer is: 2 stands for an object, 4 for a widget. A wrong number
    // would make the call read the pointer as another type.
    EXPECT_EQ(pi_array_of(2, &array->objects[2]), array);
    EXPECT_EQ(pi_array_of(4, list), array);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_OBJECT, &array->objects[0]), form);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_ARRAY, array), form);
    // A reference names an object either by form and field number (3) or directly (2). Kind 5 is
    // not resolved to a driver object and gives null.
    PiObjRef by_form{3, form, 1};
    EXPECT_EQ(pi_ref_drvobj(&by_form), array->objects[0].driver_object);
    PiObjRef by_object{2, &array->objects[0], 0};
    EXPECT_EQ(pi_ref_drvobj(&by_object), array->objects[0].driver_object);
    PiObjRef other{5, &array->objects[0], 0};
    EXPECT_EQ(pi_ref_drvobj(&other), nullptr);

    // The log is emptied so that the lines checked below come from hiding alone.
    pi_record_clear_log();
    pi_array_hide(list, 1);
    // Once hidden, the widget has no array record, so the pointer fetched above is not used again.
    // Later tests fetch it anew after each show for the same reason.
    EXPECT_EQ(pi_widget_array(list), nullptr);
    // One destroy answers the one create; the four objects without a window cause none.
    EXPECT_EQ(lines_of("PI_OP_FIELD_DESTROY"), std::vector<std::string>{"PI_OP_FIELD_DESTROY 1 field=1"});
    EXPECT_EQ(lines_of("PI_OP_FIELD_DATA_FREE").size(), 1u);
    EXPECT_EQ(lines_of("PI_OP_ARRAY_DATA_FREE").size(), 1u);
}

TEST_F(PiArrays, TheWindowLayersQuestionsAboutAWidget)
{
    SmWidget *list = widget(1, 3, WT_LIST_BOX);
    ScrollRecord *scroll = widget_scroll_record(list, 20);
    ASSERT_NE(scroll, nullptr);
    scroll->store.flags |= 1; // a scroll bar beside the array
    SmWidget *text = widget(4, 1, WT_SINGLE_LINE_TEXT, 6, 5);
    SmWidget *menu = widget(5, 1, WT_OPTION_MENU, 6, 7);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    ASSERT_EQ(pi_array_show(form, 4, 1), 0);
    ASSERT_EQ(pi_array_show(form, 5, 1), 0);
    PiObject *list_obj = pi_obj_of_elem(list->first);
    PiObject *text_obj = pi_obj_of_elem(text->first);
    PiObject *menu_obj = pi_obj_of_elem(menu->first);

    // The kind: the array's own when it has one, else what the field decides.
    EXPECT_EQ(pi_obj_widget_kind(list_obj, list->first), PI_KIND_LIST_BOX);
    EXPECT_EQ(pi_obj_widget_kind(text_obj, text->first), pi_obj_kind(text_obj));
    // Object and element are both needed: if either is null the answer is -1.
    EXPECT_EQ(pi_obj_widget_kind(nullptr, text->first), -1);
    EXPECT_EQ(pi_obj_widget_kind(text_obj, nullptr), -1);

    // Only question 2 is answered with 1 for the list; 1 and 3 give 0 for the same object. The
    // text field has no scroll record and gives 0 for 2 as well.
    EXPECT_EQ(pi_widget_has_scrollbar(list_obj, 2), 1);
    EXPECT_EQ(pi_widget_has_scrollbar(list_obj, 1), 0);
    EXPECT_EQ(pi_widget_has_scrollbar(list_obj, 3), 0);
    EXPECT_EQ(pi_widget_has_scrollbar(text_obj, 2), 0);

    EXPECT_EQ(pi_widget_is_plain_optmenu(menu_obj), 1);
    EXPECT_EQ(pi_widget_is_plain_optmenu(text_obj), 0);
    // The edit is added while the menu is shown, and the answer changes without showing it again:
    // it is read from the widget at the time of the call.
    ASSERT_EQ(edit_set_str(menu, 87, "fixed"), 0); // a list source of its own
    EXPECT_EQ(pi_widget_is_plain_optmenu(menu_obj), 0);

    EXPECT_EQ(pi_widget_spans_pages(text_obj), 0);
    // The page count is put straight into the record; 2 is enough for the array to span pages.
    text_obj->array->pages = 2;
    EXPECT_EQ(pi_widget_spans_pages(text_obj), 1);
    EXPECT_EQ(pi_widget_spans_pages(nullptr), 0);
}

TEST_F(PiArrays, WidgetKindsFollowTypeAndLook)
{
    // A drawn button or toggle shares one kind, and both scales share another. A widget without
    // position has a window only in the screen editor. A plain field stays undecided here, since
    // its kind depends on its content and protection, which pi_field_kind looks at.
    const struct {
        int type;
        bool drawn;
        bool editor;
        int kind;
    } cases[] = {
        {WT_DYNAMIC_LABEL, false, false, PI_KIND_STATIC_TEXT},
        {WT_DYNAMIC_LABEL, true, false, PI_KIND_DRAWN_LABEL},
        {WT_SINGLE_LINE_TEXT, false, false, PI_KIND_SINGLE_LINE_TEXT},
        {WT_MULTILINE_TEXT, false, false, PI_KIND_MULTILINE_TEXT},
        {WT_PUSH_BUTTON, false, false, PI_KIND_PUSH_BUTTON},
        {WT_PUSH_BUTTON, true, false, PI_KIND_DRAWN_BUTTON},
        {WT_TOGGLE_BUTTON, false, false, PI_KIND_TOGGLE_BUTTON},
        {WT_TOGGLE_BUTTON, true, false, PI_KIND_DRAWN_BUTTON},
        {WT_RADIO_BUTTON, false, false, PI_KIND_RADIO_BUTTON},
        {WT_CHECK_BOX, false, false, PI_KIND_CHECK_BOX},
        {WT_OPTION_MENU, false, false, PI_KIND_OPTION_MENU},
        {WT_LIST_BOX, false, false, PI_KIND_LIST_BOX},
        {WT_HORIZONTAL_SCALE, false, false, PI_KIND_SCALE},
        {WT_VERTICAL_SCALE, false, false, PI_KIND_SCALE},
        {WT_COMBO_BOX, false, false, PI_KIND_COMBO_BOX},
        {WT_TAB_CARD, false, false, PI_KIND_NO_WINDOW},
        {WT_ACTIVEX, false, false, PI_KIND_ACTIVEX},
        {WT_NO_POSITION, false, false, PI_KIND_NO_WINDOW},
        {WT_NO_POSITION, false, true, PI_KIND_STATIC_TEXT},
        {WT_FIELD, false, false, PI_KIND_UNDECIDED},
    };
    // The number serves as field number and as row, so each case has a widget of its own that
    // overlaps none of the earlier ones.
    int field = 1;
    for (const auto &c : cases) {
        SmWidget *made = widget(field, 1, c.type, 6, field);
        if (c.drawn)
            pi_flag_set(made, 152, 1, nullptr);
        // The flags are assigned in each round, not added to, so the editor case does not affect
        // the one after it.
        screen->flags = c.editor ? static_cast<std::uint32_t>(SCR_EDITING) : 0u;
        EXPECT_EQ(qi_widget_kind(made), c.kind) << "type " << c.type << (c.drawn ? " drawn" : "");
        field++;
    }
    screen->flags = 0;
    // The second hidden state gives no window, except in the screen editor.
    SmWidget *hidden = widget(field, 1, WT_PUSH_BUTTON, 6, field);
    hidden->ext_mask |= WIDGET_HIDDEN_SECOND;
    EXPECT_EQ(qi_widget_kind(hidden), PI_KIND_NO_WINDOW);
    screen->flags = SCR_EDITING;
    EXPECT_EQ(qi_widget_kind(hidden), PI_KIND_PUSH_BUTTON);
    screen->flags = 0;
}

TEST_F(PiArrays, PlainFieldsAreShownByWhatTheyHoldAndAllow)
{
    // Asks through a new read reference each time, so that changes made to the field in between
    // are seen, and releases it before returning. If no reference can be made, the failure is
    // recorded and -1 returned.
    auto kind_of = [this](SmWidget *made) {
        FieldRef ref{};
        fref_init(&ref);
        FieldRef *made_ref = fref_make_on_screen(&ref, screen.get(), nullptr, made->first->field_no, 0, 0, FREF_READ);
        EXPECT_NE(made_ref, nullptr);
        const int kind = made_ref ? pi_field_kind(made_ref) : -1;
        if (made_ref)
            fref_release(made_ref, 0);
        return kind;
    };
    SmWidget *plain = widget(1, 1, WT_FIELD, 6, 1);
    EXPECT_EQ(kind_of(plain), PI_KIND_SINGLE_LINE_TEXT);

    SmWidget *wrapped = widget(2, 1, WT_FIELD, 6, 2);
    // This bit marks word wrap; it turns a one-element field of the same size into multi-line
    // text.
    wrapped->first->bits[1] |= 0x40;
    EXPECT_EQ(kind_of(wrapped), PI_KIND_MULTILINE_TEXT);

    // Protected from entry: static text with CPROTECT, no window with BLANK.
    SmWidget *shown = widget(3, 1, WT_FIELD, 6, 3);
    FieldRef ref{};
    fref_init(&ref);
    // A write reference, because the protection bits are set through it. It is released before the
    // kind is asked for with a reference of its own.
    ASSERT_NE(fref_make_on_screen(&ref, screen.get(), nullptr, 3, 0, 0, FREF_WRITE), nullptr);
    fref_bitop(&ref, BIT_SET, SM_NBIT_ALLPROTECT, 0);
    fref_release(&ref, 0);
    const int blocked = kind_of(shown);
    EXPECT_EQ(blocked, PI_KIND_STATIC_TEXT);
    // The blank bit goes into the current and the base attribute, so the two agree on whether the
    // field is displayed.
    shown->first->attr = SM_ATTR_BLANK | 7;
    shown->first->base_attr = SM_ATTR_BLANK | 7;
    EXPECT_EQ(kind_of(shown), PI_KIND_NO_WINDOW);
    screen->flags = SCR_EDITING;
    EXPECT_EQ(kind_of(shown), PI_KIND_STATIC_TEXT);
    screen->flags = 0;

    // Group members: no window while empty, then toggle, radio or check box.
    SmGroup *group = group_new(screen.get(), GP_SINGLE_BIT);
    SmWidget *member = widget(4, 1, WT_FIELD, 6, 4);
    ASSERT_EQ(group_add_member(group, member), 0);
    EXPECT_EQ(kind_of(member), PI_KIND_NO_WINDOW);
    put(member->first, "Yes");
    EXPECT_EQ(kind_of(member), PI_KIND_TOGGLE_BUTTON);
    const unsigned char radio_edit = 1;
    ASSERT_EQ(edit_set(group, 55, &radio_edit, 1), 0);
    EXPECT_EQ(kind_of(member), PI_KIND_RADIO_BUTTON);
    // Without the flag the member is a check box, although edit 55 is still there: the flag is
    // what makes the edit count.
    group->flags = 0;
    EXPECT_EQ(kind_of(member), PI_KIND_CHECK_BOX);
}

TEST_F(PiArrays, MenuFieldsArePushButtonsWhileTheyCanBeEntered)
{
    SmWidget *menu = widget(1, 1, WT_FIELD, 6, 1);
    // One reference stays open through the whole test. The editor flag, the text and the wrap bit
    // are changed behind it, and each call answers by the state of that moment.
    FieldRef ref{};
    fref_init(&ref);
    ASSERT_NE(fref_make_on_screen(&ref, screen.get(), nullptr, 1, 0, 0, FREF_WRITE), nullptr);
    fref_bitop(&ref, BIT_SET, SM_NBIT_MENU, 0);
    // An empty menu item cannot be entered: no window, or static text in the screen editor.
    EXPECT_EQ(pi_field_kind(&ref), PI_KIND_NO_WINDOW);
    screen->flags = SCR_EDITING;
    EXPECT_EQ(pi_field_kind(&ref), PI_KIND_STATIC_TEXT);
    screen->flags = 0;
    // With a text the item can be entered, and the same reference now gives a push button.
    put(menu->first, "Save");
    EXPECT_EQ(pi_field_kind(&ref), PI_KIND_PUSH_BUTTON);
    // Word wrap decides before the menu bit.
    menu->first->bits[1] |= 0x40;
    EXPECT_EQ(pi_field_kind(&ref), PI_KIND_MULTILINE_TEXT);
    fref_release(&ref, 0);
}

TEST_F(PiArrays, RefusalsOfTheDriverKeepWhatIsShown)
{
    SmWidget *list = widget(1, 3, WT_SINGLE_LINE_TEXT);
    // The array record refused: no PiArray is left.
    pi_record_override(PI_OP_ARRAY_DATA_CREATE, PI_ERR_REFUSED);
    EXPECT_EQ(pi_array_show(form, 1, 1), PI_ERR_REFUSED);
    EXPECT_EQ(pi_widget_array(list), nullptr);
    pi_record_clear_overrides();

    // One element's window refused: the others are shown, the refused one is released.
    pi_record_on(PI_OP_FIELD_CREATE, [](intptr_t, void *data) {
        return pi_obj_fldno(static_cast<PiObject *>(data)) == 2 ? PI_ERR_REFUSED : 0;
    });
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    PiArray *array = pi_widget_array(list);
    ASSERT_NE(array, nullptr);
    EXPECT_NE(array->objects[0].driver_object, nullptr);
    // The refused object has lost its element as well, while its neighbours keep their places in
    // the list. Code that walks the objects must expect such a gap.
    EXPECT_EQ(array->objects[1].element, nullptr);
    EXPECT_EQ(array->objects[1].driver_object, nullptr);
    EXPECT_NE(array->objects[2].driver_object, nullptr);
    pi_array_hide(list, 0);

    // A refused frame: the frame goes, the code comes back.
    pi_record_on(PI_OP_FIELD_CREATE, [](intptr_t, void *) { return 0; });
    // These two attributes give the array a frame and its title.
    pi_flag_set(list, 147, 1, nullptr);
    pi_flag_set(list, 21, 0, "Address");
    pi_record_override(PI_OP_FIELD_GRAPH_CREATE, PI_ERR_FAILED);
    // Unlike a refused array record, a refused frame returns an error but leaves the array shown,
    // so it still has to be hidden.
    EXPECT_EQ(pi_array_show(form, 1, 1), PI_ERR_FAILED);
    array = pi_widget_array(list);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->frame, nullptr);
    pi_array_hide(list, 0);
    pi_record_clear_overrides();
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    array = pi_widget_array(list);
    ASSERT_NE(array->frame, nullptr);
    EXPECT_STREQ(array->frame->text, "Address");
    // The frame points back to its array, and from there the form is found.
    EXPECT_EQ(array->frame->owner, array);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_FRAME, array->frame), form);
    // The widget freed while shown takes its records with it (the sanitizer build checks).
}

TEST_F(PiArrays, RowsThatFitDependOnTheWindowHeight)
{
    SmWidget *fields = widget(1, 2, WT_SINGLE_LINE_TEXT);
    pi_flag_set(fields, 17, 0, "2p");
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    // A fixed cell height makes the row sums below independent of the form's own value.
    form->cell_height = 20;
    pi_record_on(PI_OP_FIELD_SIZE, [](intptr_t, void *data) {
        // The driver answers by writing into the record it is given; here each window is 40 pixels
        // high.
        static_cast<PiPairRecord *>(data)->y = 40;
        return 0;
    });
    EXPECT_EQ(pi_widget_array(fields)->spacing, 2);
    // Three rows of 20 pixels are 60. One window of 40 fits, but two with the 2-pixel gap need 82.
    // Five rows are 100, which holds two, while three would need 124.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 3, fields), 1);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 5, fields), 2);

    SmWidget *options = widget(3, 1, WT_OPTION_MENU, 6, 5);
    ASSERT_EQ(pi_array_show(form, 3, 1), 0);
    // A shown option menu answers 0 for the number of rows, whereas a widget that is not shown
    // gets its number back unchanged.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 3, options), 0);
    SmWidget *loose = widget(4, 1, WT_SINGLE_LINE_TEXT, 6, 7);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 3, loose), 3);      // no PiArray: n
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_SIZE_CHANGED, 0, loose), -2);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_CHANGED_12, 0, loose), PI_ERR_NO_WINDOW);
    // A character of 8 pixels on 8-pixel cells: every column fits.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_COLUMNS, 10, fields), 10);
}

TEST_F(PiArrays, ListRowsAreShownUntilTheDriverReportsItsWindow)
{
    SmWidget *list = widget(1, 4, WT_LIST_BOX);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    PiArray *array = pi_widget_array(list);
    int reports = 0;
    // The driver accepts the question but reports no window yet. Until it does, each row counts as
    // shown, and the question is not repeated: three rows are asked about, one report is counted.
    pi_record_on(PI_OP_FIELD_SCROLL_POS, [&reports](intptr_t, void *) {
        reports++;
        return 0; // the driver answers later
    });
    for (int row : {0, 5, 40})
        EXPECT_EQ(pi_array_row_shown(array, row), 1) << row;
    EXPECT_EQ(reports, 1);
    // First row 3 and four rows: 3 to 6 are shown, 2 and 7 lie just outside.
    pi_array_set_shown_rows(&array->objects[0], 3, 4);
    EXPECT_EQ(pi_array_row_shown(array, 2), 0);
    EXPECT_EQ(pi_array_row_shown(array, 3), 1);
    EXPECT_EQ(pi_array_row_shown(array, 6), 1);
    EXPECT_EQ(pi_array_row_shown(array, 7), 0);
    // Forgetting brings back the first state: row 7 counts as shown again, and the driver is asked
    // a second time.
    pi_array_forget_shown_rows(&array->objects[0]);
    EXPECT_EQ(pi_array_row_shown(array, 7), 1);
    EXPECT_EQ(reports, 2);
}

TEST_F(PiArrays, GeometryComesFromTheAttributes)
{
    SmWidget *fields = widget(1, 2, WT_SINGLE_LINE_TEXT, 6, 3);
    pi_flag_set(fields, 14, 0, "10");   // gui_width in cells
    pi_flag_set(fields, 13, 0, "24p");  // gui_height
    pi_flag_set(fields, 39, 0, "90");   // width override
    pi_flag_set(fields, 64, 0, "200p"); // horiz_max_size
    pi_flag_set(fields, 12, 0, "popup");
    pi_flag_set(fields, 18, 0, "1");
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    PiArray *array = pi_widget_array(fields);
    // Ten cells of 8 pixels are 80. The override is kept beside the width and does not replace it.
    EXPECT_EQ(array->width, 80);
    EXPECT_EQ(array->width_override, 90);
    EXPECT_EQ(array->height, 24);
    // No height override is given, yet this field holds 24, the same as the height.
    EXPECT_EQ(array->height_override, 24);
    EXPECT_EQ(array->min_width, 8);   // the cell width
    EXPECT_EQ(array->min_height, 16);
    EXPECT_EQ(array->max_width, 200);
    // Without a maximum the limit is the largest signed 16-bit value.
    EXPECT_EQ(array->max_height, 0x7fff);
    EXPECT_EQ(array->x, 16);          // column 2
    EXPECT_EQ(array->y, 48);          // row 3
    EXPECT_EQ(array->spacing, 0);     // on the next line: no gap
    EXPECT_EQ(array->attrs, nullptr); // gone once built
    EXPECT_STREQ(array->popup_menu, "popup");
    // The popup name is still found although the attribute record is gone, as the array holds it
    // itself. Query 0 below needs that record and answers -2.
    const char *text = nullptr;
    PiWidgetAttrQuery query{10, &text, 2, &array->objects[0], 0};
    EXPECT_EQ(pi_widget_str_attr(&query), 0);
    EXPECT_STREQ(text, "popup");
    float anchor = -1;
    // This query names the widget by form and field number; the result is preset to -1 so that a
    // missing answer would show.
    PiWidgetAttrQuery anchor_query{11, &anchor, 3, form, 1};
    EXPECT_EQ(pi_widget_str_attr(&anchor_query), 0);
    EXPECT_FLOAT_EQ(anchor, 1.0f);
    PiWidgetAttrQuery gone{0, &text, 1, array, 0};
    EXPECT_EQ(pi_widget_str_attr(&gone), -2); // the attribute record is gone

    // A new start column is written back as pixels into attribute 41.
    pi_flag_set(fields, 15, 0, "5");
    // The new text must be stored before the change is announced. Five columns of 8 pixels give
    // 40, which lands in attribute 41 and in the override; the new layout itself is only marked as
    // pending.
    pi_array_attr_changed(array, 15);
    EXPECT_STREQ(pi_flag_get(fields->head.ext, 41, nullptr), "40");
    EXPECT_EQ(array->x_override, 40);
    EXPECT_TRUE(form->pending & PI_FORM_PENDING_RELAYOUT);
}

} // namespace

namespace {

TEST_F(PiArrays, AGotoPacketNamesTheObjectsFieldAndWindow)
{
    SmWidget *list = widget(1, 3, WT_SINGLE_LINE_TEXT);
    ASSERT_EQ(pi_array_show(form, 1, 1), 0);
    // This window number does not fit into 16 bits, so the packet carries it as two words: 0x12345
    // becomes 0x1 and 0x2345.
    screen->window_id = 0x12345;
    PiArray *array = pi_widget_array(list);
    PiObjRef object{2, &array->objects[1], 0};
    ASSERT_EQ(pi_put_pkt_4131(7, &object), 0);
    std::vector<int> words;
    // Emptying the queue here lets the next check count the words of one packet alone.
    while (pi_inq_count() > 0)
        words.push_back(pi_inq_get());
    EXPECT_EQ(words, (std::vector<int>{PI_PKT_GOTO, 0x1, 0x2345, 2, 0, 7}));
    // Reference kind 15 names a field by screen and number, without an object.
    PiObjRef by_screen{15, screen.get(), 3};
    ASSERT_EQ(pi_put_pkt_4131(1, &by_screen), 0);
    EXPECT_EQ(pi_inq_count(), 6);
    pi_inq_reset();
    // An empty object leads to no screen. The call fails before it writes, so the queue holds no
    // part of a packet.
    PiObject loose{};
    PiObjRef no_screen{2, &loose, 0};
    EXPECT_EQ(pi_put_pkt_4131(1, &no_screen), -2);
    EXPECT_EQ(pi_inq_count(), 0);
}

} // namespace
