// Property names: the built-in and web name tables as the system's lists give them, the lookup
// through the registered sets, and the tables a tool can search before anything registers.
#include <gtest/gtest.h>

#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"

#include <cstring>
#include <string>

namespace {

// Checks the property name tables against two hand-written lists of names and ids, one built-in
// and one web. Most tests use a fixture that clears the registered properties and installs both
// sets, so one lookup function has to answer for names of either kind. Others read the compiled
// tables directly, row by row against the lists, or compare header constants and the id-to-name
// direction. The last test runs outside the fixture with nothing registered, to show that the
// tables can be searched on their own. The registered sets are shared state, which is why the
// fixture resets them both before and after each test.
struct NameId {
    const char *name;
    // Not unique within a list: aliases repeat the id, as tooltip and tooltip_text do with 66, so
    // only the name identifies a row.
    int id;
};

// Row order matters, because the compiled table is compared with this list index by index. Rows
// run in strcmp byte order, where digits come before capitals, capitals before the underscore, and
// the underscore before small letters. So y1_axis_label precedes y_axis (0x31 before 0x5F),
// auto_item precedes autotab, and the menu_Style spelling precedes menu_style. A new row has to go
// in at its byte position, and the expected count of 368 has to change with it. Similar names need
// not be aliases: underline is 16 but underlined is 29.
const NameId kBuiltin[] = {
    {"active", 122}, {"agent_type", 167}, {"all_protect", 352}, {"alt_next_tab_stop", 57},
    {"alt_prev_tab_stop", 59}, {"alt_scroll_func", 119}, {"array_size", 109}, {"attrib", 20},
    {"auto_help", 64}, {"auto_item", 65}, {"autotab", 126}, {"bar_chart_type", 177},
    {"bar_style", 184}, {"bg_color_name", 14}, {"bg_color_num", 15}, {"bg_color_type", 13},
    {"blink", 17}, {"bold", 27}, {"border", 37}, {"border_bg_color_name", 35},
    {"border_bg_color_num", 36}, {"border_bg_color_type", 34}, {"border_fg_color_name", 32},
    {"border_fg_color_num", 33}, {"border_fg_color_type", 31}, {"border_style", 38},
    {"c_type", 311}, {"calculation", 302}, {"cancel_button", 371}, {"card", 409},
    {"card_entry_func", 400}, {"card_exit_func", 401}, {"card_number", 360}, {"chart_3d", 178},
    {"chart_type", 176}, {"check_digit", 362}, {"circular", 118}, {"clearing_protect", 328},
    {"clock_type", 345}, {"column_arrow_direction", 146}, {"column_arrow_hidden", 145},
    {"column_click_action", 147}, {"column_click_func", 144}, {"column_move_resize", 141},
    {"column_separators", 136}, {"column_title", 130}, {"column_titles", 138}, {"comments", 368},
    {"conceal_tabs", 129}, {"control_string", 52}, {"convert_case", 353}, {"currency_symbol", 337},
    {"current_component_system", 369}, {"current_offset", 108}, {"custom_format", 347},
    {"data_basic_color", 229}, {"data_formatting", 331}, {"data_mask", 318},
    {"data_value_location", 224}, {"date_format", 343}, {"decimal_places", 310},
    {"decimal_symbol", 335}, {"deck", 408}, {"default_button", 372}, {"default_cancel", 314},
    {"depth", 223}, {"dialog", 39}, {"dim", 18}, {"double_click", 93}, {"drop_down_data", 150},
    {"drop_down_data_index", 155}, {"drop_down_init", 153}, {"drop_down_screen", 154},
    {"drop_down_size", 151}, {"drop_down_source", 152}, {"edit_mask", 318}, {"empty_format", 342},
    {"end_column", 103}, {"end_row", 102}, {"endsession", 169}, {"entry_function", 50},
    {"exit_function", 51}, {"expose_function", 402}, {"external_help_tag", 61},
    {"fg_color_name", 11}, {"fg_color_num", 12}, {"fg_color_type", 10}, {"fill_character", 340},
    {"first_occurrence", 120}, {"fldnum", 45}, {"focus_protection", 53}, {"font_name", 25},
    {"form_3d", 178}, {"frameset", 455}, {"frequency", 346}, {"frozen_columns", 139},
    {"grid", 329}, {"grid_column", 132}, {"grid_current_occ", 142}, {"group", 124},
    {"has_rw", 359}, {"height", 76}, {"help_screen", 62}, {"hidden", 123}, {"hide_function", 403},
    {"hor_scroll_bar", 107}, {"horiz_rotation", 221}, {"horizontal", 111}, {"id", 330},
    {"in_gui", 160}, {"in_server", 365}, {"in_web", 166}, {"in_zoom", 161},
    {"initialization", 153}, {"input_protection", 327}, {"italic", 28}, {"java_tag", 361},
    {"justification", 300}, {"keystroke_filter", 307}, {"label", 303}, {"legend", 182},
    {"legend_border_width", 212}, {"legend_in_data_space", 214}, {"legend_placement", 213},
    {"legend_text_size", 228}, {"legend_title", 211}, {"legend_x_anchor", 219},
    {"legend_x_location", 215}, {"legend_x_position", 217}, {"legend_y_anchor", 220},
    {"legend_y_location", 216}, {"legend_y_position", 218}, {"length", 104}, {"line_style", 185},
    {"line_width", 187}, {"listbox_type", 358}, {"max_bundles", 370}, {"max_data_length", 105},
    {"max_decimals", 334}, {"max_occurrences", 114}, {"maximum_value", 309}, {"mdt", 326},
    {"member", 128}, {"memo1", 1}, {"memo2", 2}, {"memo3", 3}, {"memo4", 4}, {"memo5", 5},
    {"memo6", 6}, {"memo7", 7}, {"memo8", 8}, {"memo9", 9}, {"menu_close_on_select", 530},
    {"menu_idle_timeout", 366}, {"menu_name", 54}, {"menu_script_file", 55}, {"message", 159},
    {"min_decimals", 333}, {"minimum_digits", 363}, {"minimum_value", 308},
    {"mir420_widget_size", 529}, {"mnemonic_character", 322}, {"mnemonic_position", 321},
    {"mouse_field", 163}, {"mouse_field_name", 164}, {"mouse_field_occ", 165},
    {"mouse_form_name", 162}, {"must_fill", 351}, {"name", 47}, {"next_tab_stop", 56},
    {"no_time_00_00_00", 534}, {"no_validation", 92}, {"null_field", 315}, {"null_text", 316},
    {"num_occurrences", 115}, {"num_of_selections", 356}, {"number_of_cards", 405},
    {"numeric_type", 332}, {"numflds", 43}, {"numgrps", 44}, {"onscreen_columns", 121},
    {"onscreen_rows", 112}, {"orientation", 179}, {"pane", 457}, {"pane_col", 459},
    {"pane_form", 454}, {"pane_index", 460}, {"pane_row", 458}, {"password_char", 22},
    {"password_field", 21}, {"pie_diameter", 195}, {"pie_direction", 192},
    {"pie_start_angle", 191}, {"pie_x_position", 193}, {"pie_y_position", 194}, {"placement", 338},
    {"point_marker", 186}, {"point_size", 26}, {"popup_menu", 304}, {"popup_script_file", 305},
    {"precision", 312}, {"prev_tab_stop", 58}, {"provider_url", 531},
    {"qel5_blank_not_numeric", 519}, {"qel5_fmt_is_numeric", 502}, {"qel5_ind_attr", 532},
    {"qel5_no_mdt_exphide", 500}, {"qel5_null_fld_colon_exp", 520}, {"qel5_prot_empty_lb", 501},
    {"qel5_show_optmnu", 517}, {"qel6_adj_lb_width", 509}, {"qel70_adj_lb_width", 510},
    {"qel70_broken_c_off", 504}, {"qel70_click_select_on_entry", 521},
    {"qel70_clr_allprotect", 505}, {"qel70_clr_optmnu", 513}, {"qel70_defbtn_on_click", 515},
    {"qel70_disable_never_pi", 511}, {"qel70_disable_new_menu_Style", 522},
    {"qel70_disable_new_menu_style", 522}, {"qel70_disable_rw_font_cache", 512},
    {"qel70_excess_mdts", 508}, {"qel70_excess_zeroes", 507}, {"qel70_extra_lb_valid", 514},
    {"qel70_gofield_scroll", 518}, {"qel70_grid_rowsep_in_cell", 525},
    {"qel70_no_xmit_ctrlstr", 516}, {"qel70_pad_to_ctype", 506}, {"qel70_scrolling_merge", 503},
    {"qel70_w16_lb_height", 523}, {"qel70_w32_lb_height", 524}, {"qel_5_menu", 349},
    {"qel_5_ret_entry", 350}, {"qel_help_screen", 62}, {"queryendsession", 168},
    {"reg_exp_filter", 319}, {"regular_exp", 320}, {"repeating", 317}, {"required", 348},
    {"resize_function", 42}, {"resizeable", 41}, {"reverse", 19}, {"rounding", 339},
    {"row_entry_func", 133}, {"row_exit_func", 134}, {"row_separators", 135}, {"row_titles", 137},
    {"screen_type", 364}, {"scroll_increment", 116}, {"scrolling", 113},
    {"seg_label_location", 196}, {"seg_label_source", 189}, {"seg_percent_location", 197},
    {"seg_style_source", 190}, {"seg_value_location", 198}, {"select_on_entry", 301},
    {"selected", 125}, {"selection_screen", 63}, {"shift_increment", 106}, {"sibling", 46},
    {"sign", 313}, {"size_to_contents", 127}, {"sort_order", 148}, {"sort_order_func", 149},
    {"spacing", 110}, {"splitter", 456}, {"splitter_col_width", 453}, {"splitter_cols", 451},
    {"splitter_row_height", 452}, {"splitter_rows", 450}, {"start_column", 101},
    {"start_row", 100}, {"status_line_text", 60}, {"stripe_current_row", 140}, {"style", 143},
    {"subtitle", 181}, {"subtitle_text_size", 227}, {"sync_group", 324}, {"system_menu", 48},
    {"system_update", 344}, {"tab_entry_func", 410}, {"tab_exit_func", 411}, {"table_lookup", 306},
    {"tableview", 323}, {"text_size", 225}, {"thousand_sep", 336}, {"three_d", 178}, {"title", 30},
    {"title_bar", 40}, {"title_text_size", 226}, {"tooltip", 66}, {"tooltip_style", 67},
    {"tooltip_text", 66}, {"topmost_card", 406}, {"underline", 16}, {"underlined", 29},
    {"validate_pushbuttons", 528}, {"validation_func", 91}, {"valided", 325},
    {"value_source", 172}, {"vert_rotation", 222}, {"vert_scroll_bar", 117}, {"vncolms", 73},
    {"vnlines", 72}, {"vnt4_big_listbox", 526}, {"vofcolm", 75}, {"vofline", 74}, {"vstcolm", 71},
    {"vstline", 70}, {"widget_type", 357}, {"width", 77}, {"windows_honor_is_help", 527},
    {"word_wrap", 354}, {"word_wrap_func", 355}, {"x_axis_label", 203},
    {"x_axis_label_location", 204}, {"x_axis_location", 202}, {"x_axis_maximum", 200},
    {"x_axis_minimum", 199}, {"x_axis_scale", 201}, {"x_tick_grid_style", 208},
    {"x_tick_label_source", 210}, {"x_tick_major_increment", 205}, {"x_tick_minor_increment", 206},
    {"x_tick_style", 207}, {"x_tick_width", 209}, {"x_value_source", 171},
    {"xmit_no_activate", 533}, {"xy_style", 183}, {"y1_axis_label", 274},
    {"y1_axis_label_location", 275}, {"y1_axis_location", 273}, {"y1_axis_maximum", 271},
    {"y1_axis_minimum", 270}, {"y1_axis_scale", 272}, {"y1_tick_grid_style", 279},
    {"y1_tick_label_source", 281}, {"y1_tick_major_increment", 276},
    {"y1_tick_minor_increment", 277}, {"y1_tick_style", 278}, {"y1_tick_width", 280},
    {"y2_axis_label", 286}, {"y2_axis_label_location", 287}, {"y2_axis_location", 285},
    {"y2_axis_maximum", 283}, {"y2_axis_minimum", 282}, {"y2_axis_scale", 284},
    {"y2_tick_grid_style", 291}, {"y2_tick_label_source", 293}, {"y2_tick_major_increment", 288},
    {"y2_tick_minor_increment", 289}, {"y2_tick_style", 290}, {"y2_tick_width", 292},
    {"y_axis", 188}, {"y_axis_label", 274}, {"y_axis_label_location", 275},
    {"y_axis_location", 273}, {"y_axis_maximum", 271}, {"y_axis_minimum", 270},
    {"y_axis_scale", 272}, {"y_tick_grid_style", 279}, {"y_tick_label_source", 281},
    {"y_tick_major_increment", 276}, {"y_tick_minor_increment", 277}, {"y_tick_style", 278},
    {"y_tick_width", 280}, {"y_value_source", 172}, {"zero_format", 341},
};

// Kept in the same byte order as the built-in list, for the same index-by-index comparison;
// on_mouse_out comes before on_mouse_over because u sorts before v. The ids here run from 9217 to
// 9269, well above the built-in maximum of 534, so an id belongs to one list only and both sets
// can be registered together without a clash. A new row also changes the expected count of 54.
const NameId kWeb[] = {
    {"attributes", 9229}, {"auto_expand", 9238}, {"body_attributes", 9232}, {"codebase", 9247},
    {"default_link", 9217}, {"display_window", 9240}, {"export_to_html", 9241},
    {"form_attributes", 9233}, {"frame_col_width", 9264}, {"frame_margin_height", 9267},
    {"frame_margin_width", 9268}, {"frame_noborder", 9262}, {"frame_noframes", 9261},
    {"frame_noresize", 9266}, {"frame_row_height", 9263}, {"frame_scrolling", 9265},
    {"frame_spacing", 9269}, {"head_markup", 9231}, {"html_max_loop", 9259},
    {"html_max_nest", 9260}, {"html_name", 9249}, {"html_template", 9218}, {"image_map", 9234},
    {"ins_del_buttons", 9245}, {"item_link", 9258}, {"java_class", 9246}, {"javascript", 9236},
    {"link", 9217}, {"link_attributes", 9237}, {"on_blur", 9219}, {"on_change", 9220},
    {"on_click", 9221}, {"on_focus", 9222}, {"on_load", 9223}, {"on_mouse_out", 9243},
    {"on_mouse_over", 9224}, {"on_select", 9225}, {"on_submit", 9226}, {"on_unload", 9227},
    {"prefix_markup", 9228}, {"previous_form", 9257}, {"radio_buttons", 9256},
    {"scroll_buttons", 9244}, {"secure_post", 9235}, {"stylesheet_data", 9254},
    {"stylesheet_link", 9255}, {"stylesheet_source", 9252}, {"stylesheet_type", 9253},
    {"submit", 9251}, {"suffix_markup", 9230}, {"target", 9239}, {"target_default", 9242},
    {"vbscript", 9248}, {"webid", 9250},
};

// Gives each test using it a freshly registered pair of name sets, so no test depends on what an
// earlier one left behind.
struct PropertyNames : ::testing::Test {
    void SetUp() override
    {
        // Starts from an empty registry, since the last test in the file and others in the same
        // program may have touched the same global sets.
        pr_props_reset();
        // A fatal assertion is used for both installs: if either returns nonzero, GoogleTest skips
        // the test body, so a failed setup is reported once instead of as hundreds of failed
        // lookups.
        ASSERT_EQ(web_prop_install(), 0);
        ASSERT_EQ(pr_builtin_install(), 0);
    }
    // Runs even when SetUp failed halfway, so a web set installed before a failing built-in
    // install is still cleared.
    void TearDown() override { pr_props_reset(); }
};

// Goes through the registered sets rather than the compiled table, so it covers installation and
// lookup together. Aliases are checked row by row like other names: data_mask and edit_mask both
// have to give 318.
TEST_F(PropertyNames, EveryBuiltinNameMapsToItsId)
{
    // Pins the length of the list itself. The loop below visits whatever rows exist, so without
    // this a row lost from the list would simply go unchecked. The unsigned suffix matches the
    // unsigned type that sizeof yields.
    EXPECT_EQ(sizeof kBuiltin / sizeof kBuiltin[0], 368u);
    // Expectations here are non-fatal and print the name, so one run lists every mismatching row.
    for (const NameId &row : kBuiltin)
        EXPECT_EQ(sm_prop_name_to_id(row.name), row.id) << row.name;
}

// Uses the same lookup function as the built-in test, with both sets installed, so a web name must
// be found although the built-in set is registered beside it.
TEST_F(PropertyNames, EveryWebNameMapsToItsId)
{
    EXPECT_EQ(sizeof kWeb / sizeof kWeb[0], 54u);
    for (const NameId &row : kWeb)
        EXPECT_EQ(sm_prop_name_to_id(row.name), row.id) << row.name;
}

// Compares the compiled tables with the lists by position, which checks content and order in one
// pass. Registration plays no part in the values read here.
TEST_F(PropertyNames, CompiledTablesAreSortedInByteOrderAndMatchTheLists)
{
    int count = 0;
    const PropName *table = pr_builtin_names(&count);
    // Fatal on purpose: the loop uses count to index kBuiltin as well, and a count above 368 would
    // read past the end of that array.
    ASSERT_EQ(count, 368);
    for (int i = 0; i < count; i++) {
        EXPECT_STREQ(table[i].name, kBuiltin[i].name);
        EXPECT_EQ(table[i].id, kBuiltin[i].id) << table[i].name;
        // The first row has no predecessor, so the order check starts at index 1.
        if (i) {
            // Strictly less than zero, so a name appearing twice in a row fails as well as one out
            // of order. Two aliases with the same id still pass, because only names are compared.
            EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
        }
    }
    // The built-in table holds one more entry after its 368 counted rows, with a null name, so
    // code can walk it without knowing the count. The count returned does not include that entry.
    EXPECT_EQ(table[count].name, nullptr);
    // Reuses both variables: count goes from 368 to the web table's own length, so the built-in
    // checks must be finished before this call.
    table = pr_web_names(&count);
    // Fatal for the same reason as above, this time protecting the reads of kWeb.
    ASSERT_EQ(count, 54);
    for (int i = 0; i < count; i++) {
        EXPECT_STREQ(table[i].name, kWeb[i].name);
        EXPECT_EQ(table[i].id, kWeb[i].id);
        if (i) {
            EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
        }
    }
}

// Covers what the full lists cannot: names that must miss, and aliases side by side. A match needs
// the same bytes throughout, so a capital (Title) or a trailing blank (title followed by a space)
// gives -1. The two spellings of the menu style name both answer 522 because each has its own row,
// not because case is ignored.
TEST_F(PropertyNames, LookupIsExactAndSharedIdsAnswerAlike)
{
    struct Case {
        const char *name;
        int id;
    } cases[] = {
        {"title", 30},
        {"Title", -1},
        {"tooltip", 66},
        {"tooltip_text", 66},
        {"qel70_disable_new_menu_Style", 522},
        {"qel70_disable_new_menu_style", 522},
        {"chart_3d", 178},
        {"form_3d", 178},
        {"three_d", 178},
        {"y1_axis_label", 274},
        {"y_axis_label", 274},
        {"link", 9217},
        {"default_link", 9217},
        {"ax_caption", -1},
        {"", -1},
        {"title ", -1},
    };
    // The empty string and ax_caption, which is in neither list, take the same -1 result as a
    // misspelling.
    for (const Case &c : cases)
        EXPECT_EQ(sm_prop_name_to_id(c.name), c.id) << c.name;
    // A null name is a valid argument and counts as not found. It stands outside the table because
    // the loop streams the name into its failure message.
    EXPECT_EQ(sm_prop_name_to_id(nullptr), -1);
}

// Ties the constants that callers compile against to the ids in the name lists. Alias constants
// are compared with each other, as the two names in each pair must stay interchangeable.
TEST_F(PropertyNames, TheHeaderConstantsNameTheSameIds)
{
    EXPECT_EQ(PR_TITLE, 30);
    EXPECT_EQ(PR_TOOLTIP_TEXT, PR_TOOLTIP);
    EXPECT_EQ(PR_QEL70_DISABLE_NEW_MENU_STYLE, 522);
    EXPECT_EQ(PR_NO_TIME_00_00_00, 534);
    EXPECT_EQ(PR_DEFAULT_LINK, PR_LINK);
    EXPECT_EQ(PR_FRAME_MARGIN_WIDTH, 9268);
}

// The reverse direction is tried on ids that have a single name in the lists, 30 and 9250, so the
// result does not depend on which alias would be picked for a shared id such as 178.
TEST_F(PropertyNames, IdsNameBackToAName)
{
    EXPECT_STREQ(pr_prop_id_to_name(30), "title");
    EXPECT_STREQ(pr_prop_id_to_name(9250), "webid");
    // 9999 is in neither list, and an unknown id yields a null pointer rather than an empty
    // string.
    EXPECT_EQ(pr_prop_id_to_name(9999), nullptr);
}

// Plain TEST, so no fixture installs the sets. It needs its own suite name because GoogleTest does
// not allow TEST and TEST_F to share one.
TEST(PropertyNameTables, ToolsSearchThemWithoutRegistering)
{
    // Clears the registry explicitly, so the miss on the next line holds whatever ran before in
    // this process.
    pr_props_reset();
    EXPECT_EQ(sm_prop_name_to_id("title"), -1) << "nothing registered";
    int count = 0;
    const PropName *builtin = pr_builtin_names(&count);
    // The same name that just missed in the registry is found here, because the search works only
    // on the table and count passed in.
    EXPECT_EQ(pr_names_find(builtin, count, "title"), 30);
    // Sorts after the last built-in name, zero_format, so this miss falls beyond the end of the
    // table.
    EXPECT_EQ(pr_names_find(builtin, count, "zzz"), -1);
    // Overwrites count with the web table's length. Table and count have to be passed as a pair,
    // so the built-in searches come before this line.
    const PropName *web = pr_web_names(&count);
    EXPECT_EQ(pr_names_find(web, count, "html_name"), 9249);
}

} // namespace
