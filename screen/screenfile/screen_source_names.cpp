// The one table of edit-key names that screen sources use. Where the property system names the
// property an edit record holds, the source uses that property's name (checked against the
// property system's built-in name table, screen_source_property_id); the other keys carry a
// name of this system. Nothing else in the sources names a key.
#include "screen/screenfile/screen_source.h"

#include "screen/objects/prop_names.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_tm.h"

#include <cstdlib>
#include <cstring>

namespace {

// Translates edit keys and transaction-manager codes to the names sources use, and back. Both
// directions walk the same constant table from the top and take the first match, so a printed name
// reads back as its key as long as keys and names stay unique. Names that differ on a screen are
// settled before the edit table is searched. Nothing here changes state; names come back as
// pointers to string literals, which callers may keep and must not free. Property ids come from
// the property system's own table instead.
struct EditName {
    int key;
    const char *name;
};

// Sorted by key.
const EditName kEditNames[] = {
    {NAMED, "name"},
    {RANGEL, "range_low"},
    {RANGEH, "range_high"},
    {NEXTFLD, "next_field"},
    {REL6DATA, "rel6_data"},
    {STATUSTEXT, "status_line_text"},
    {CPROG, "validation_func"},
    {RESIZE_FNC, "resize_function"},
    {HELPSCR, "help_screen"},
    {CALC, "calculation"},
    {EDITMASK, "edit_mask"},
    {DEFAULT_BTTN, "default_button"},
    {CKDIGIT, "check_digit"},
    {FTYPE, "field_type"},
    {FLDBORDER, "field_border"},
    {MENU_SCR_NAME, "menu_script_file"},
    {ITEMSCR, "item_screen"},
    {CANCEL_BTTN, "cancel_button"},
    {HARDHLP, "hard_help"},
    {HARDITM, "hard_item"},
    {MENU_NAME, "menu_name"},
    {MEMO1, "memo1"},
    {MEMO2, "memo2"},
    {MEMO3, "memo3"},
    {MEMO4, "memo4"},
    {MEMO5, "memo5"},
    {MEMO6, "memo6"},
    {MEMO7, "memo7"},
    {MEMO8, "memo8"},
    {MEMO9, "memo9"},
    {TITLE, "title"},
    {FE_CPROG, "entry_function"},
    {KSLTEXT, "ksl_text"},
    {FLDCMASK, "field_char_mask"},
    {CCMASK, "char_class_mask"},
    {TABLOOK, "table_lookup"},
    {SDATETIME, "system_date"},
    {UDATETIME, "user_date"},
    {CURRED, "amount_format"},
    {KEYSET, "keyset"},
    {PREVFLD, "previous_field"},
    {FX_CPROG, "exit_function"},
    {ALTSC_CPROG, "alt_scroll_func"},
    {NULLFLD, "null_text"},
    {KSLCMDS, "ksl_commands"},
    {CKBOX, "indicator_distance"},
    {ACCEL, "accelerator"},
    {CONT_UPDATE, "timer_period"},
    {COMMENTS, "comments"},
    {60, "pi_flag_list"},
    {62, "pi_flags"},
    {66, "pi_values"},
    {BOXLABEL, "box_label"},
    {EXTERNAL_HELP, "external_help_tag"},
    {NB_FOREGROUND, "fg_color_name"},
    {NB_BACKGROUND, "bg_color_name"},
    {NB_FOREGROUND_BORDER, "border_fg_color_name"},
    {NB_BACKGROUND_BORDER, "border_bg_color_name"},
    {LB_STYLE, "box_style"},
    {ALTWW_CPROG, "word_wrap_func"},
    {THREE_D, "three_d"},
    {92, "column_title"},
    {GRID_PROP, "grid_layout"},
    {GRE_CPROG, "row_entry_func"},
    {GRX_CPROG, "row_exit_func"},
    {PWDCHAR, "password_char"},
    {FONTNAME, "font_name"},
    {FONTSIZE, "point_size"},
    {FONTSTYLE, "font_style"},
    {DCLICK, "double_click"},
    {SIZE_TO_FIT, "size_to_contents"},
    {TAB_WD_PROP, "topmost_card"},
    {CARD_PROP, "card_number"},
    {CARD_ENTRY, "card_entry_func"},
    {CARD_EXIT, "card_exit_func"},
    {HIDE_FUNC, "hide_function"},
    {EXPOSE_FUNC, "expose_function"},
    {JAVA_TAG, "java_tag"},
    {111, "column_arrow_hidden"},
    {112, "column_arrow_direction"},
    {116, "pane_form"},
    {117, "splitter_row_height"},
    {118, "splitter_col_width"},
    {119, "tooltip"},
};

// The stored transaction-manager properties by their names.
struct TmTagName {
    int code;
    const char *name;
};
// The # operator takes the argument as spelled, so TAG(DM_SORT) puts the value of DM_SORT beside
// the text "DM_SORT", and the two cannot drift apart.
#define TAG(name) {name, #name}
// Order does not matter to the lookups, which scan from the start; an added code needs one TAG
// line to work in both directions.
const TmTagName kTmTagNames[] = {
    TAG(DM_CHTABLE),
    TAG(DM_COLLEN),
    TAG(DM_COLPRECISION),
    TAG(DM_COLSCALE),
    TAG(DM_COLTYPE),
    TAG(DM_COLUMN),
    TAG(DM_COLUMNS),
    TAG(DM_DELPFIRST),
    TAG(DM_DISTINCT),
    TAG(DM_GROUP_BY),
    TAG(DM_HAVING),
    TAG(DM_HOOK_FN),
    TAG(DM_INCLIFNULL),
    TAG(DM_ININSERT),
    TAG(DM_INSELECT),
    TAG(DM_INSEXPRESSION),
    TAG(DM_INSPFIRST),
    TAG(DM_INUPDATE),
    TAG(DM_LTYPE),
    TAG(DM_JTYPE),
    TAG(DM_MODALITY),
    TAG(DM_PKEY),
    TAG(DM_PKEYSORT),
    TAG(DM_PTABLE),
    TAG(DM_RELATIONS),
    TAG(DM_ROOT),
    TAG(DM_SELEXPRESSION),
    TAG(DM_SETVALID),
    TAG(DM_SORT),
    TAG(DM_TBLNAME),
    TAG(DM_TRAN_MODEL),
    TAG(DM_UPDATABLE),
    TAG(DM_UPDEXPRESSION),
    TAG(DM_UPDPFIRST),
    TAG(DM_WHERE),
    TAG(DM_INWHERE),
    TAG(DM_SELECT_HANDLING),
    TAG(DM_INSERT_HANDLING),
    TAG(DM_UPDATE_HANDLING),
    TAG(DM_DELETE_HANDLING),
    TAG(DM_VALIDATIONLINK),
    TAG(DM_SELVALIDATE),
    TAG(DM_REGENERATE_INS_SQL),
    TAG(DM_REGENERATE_UPD_SQL),
    TAG(DM_SYNC),
    TAG(DM_SEL_FUNC_NAME),
    TAG(DM_INS_FUNC_NAME),
    TAG(DM_UPD_FUNC_NAME),
    TAG(DM_DEL_FUNC_NAME),
    TAG(DM_INUPDWHERE),
    TAG(DM_CONTINUE_FUNC_NAME),
    TAG(DM_SAVE_FUNC_NAME),
    TAG(DM_INDELWHERE),
    TAG(DM_VERCOL),
    TAG(DM_FETCH_DIRECTIONS),
    TAG(DM_COUNT_RESULT),
    TAG(DM_COUNT_SELECT),
    TAG(DM_COUNT_THRESHOLD),
    TAG(DM_COUNT_WARNING),
};
#undef TAG

} // namespace

const char *screen_source_tm_tag_name(int code)
{
    for (const TmTagName &entry : kTmTagNames)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

// The comparison is exact and minds case: "DM_SORT" is found, "dm_sort" gives -1.
int screen_source_tm_tag_code(const std::string &name)
{
    for (const TmTagName &entry : kTmTagNames)
        if (name == entry.name)
            return entry.code;
    return -1;
}

// On a screen, edit 7 is the exit function: the screen's `exit_function` property is kept there,
// and closing the screen runs it. Edit 50 is a widget's exit function and means nothing on a
// screen; there it keeps its number, so a screen stored with one reads back the same.
const char *screen_source_edit_name(int key, bool on_screen)
{
    // This has to come before the table, which would call the same key "validation_func", its name
    // on a widget.
    if (on_screen && key == CPROG)
        return "exit_function";
    // The table would answer "exit_function" here too, and since that name reads back as CPROG on
    // a screen, the record would change its key on the way through a source.
    if (on_screen && key == FX_CPROG)
        return nullptr;
    for (const EditName &entry : kEditNames)
        if (entry.key == key)
            return entry.name;
    return nullptr;
}

// Reverses screen_source_edit_name and also takes "edit<N>", which covers keys without a name. Off
// a screen "exit_function" falls through to the table and gives FX_CPROG.
int screen_source_edit_key(const std::string &name, bool on_screen)
{
    if (on_screen && name == "exit_function")
        return CPROG;
    // Table names go first, so "edit_mask" is settled here and does not reach the number form
    // below.
    for (const EditName &entry : kEditNames)
        if (name == entry.name)
            return entry.key;
    // More than four characters means at least one digit, and at most seven means no more than
    // three, so atoi cannot overflow. "edit50" passes; "edit", "edit5x" and "edit0050" fall
    // through to -1.
    if (name.size() > 4 && name.compare(0, 4, "edit") == 0 &&
        name.find_first_not_of("0123456789", 4) == std::string::npos && name.size() <= 7) {
        int key = std::atoi(name.c_str() + 4);
        // Three digits reach 999, but a key has to fit in one byte: "edit255" gives 255 and
        // "edit256" gives -1.
        return key >= 0 && key <= 255 ? key : -1;
    }
    return -1;
}

int screen_source_property_id(const char *name)
{
    int count = 0;
    // The call fills in count, which the search needs, so it has to come first.
    const PropName *names = pr_builtin_names(&count);
    return pr_names_find(names, count, name);
}
