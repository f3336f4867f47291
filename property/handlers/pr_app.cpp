// Properties of the application object (kind 10): the mouse position, which layers run, the
// compatibility switches of the earlier product, the session-end handlers and a few limits;
// and the two session-end functions that the window system's frame calls.
//
// Properties whose service the runtime does not have yet answer PR_E_PROP rather than pretend
// a value.
#include "property/handlers/pr_handlers.h"

#include "property/core/manager_slots.h"
#include "foundation/options/manager_flags.h"
#include "property/core/pr_shared.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/pr_compat.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_install.h"
#include "screen/rules/script_slots.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Answers property requests of the application object and acts on its session-end settings. The
// tables at the end of the property part tie each property either to its own get and set functions
// or to a handler shared by the table, which tells properties apart by number or by bit mask. A
// getter puts type and value into the request and returns 0, or returns an error code. The texts,
// the idle timeout and the provider address are kept as file-level state, and the session-end
// functions later read the texts stored there. pr_app_reset puts that state back to its starting
// values.
constexpr int kAgentType = 3;
constexpr int kControlFunctionList = 17;

// Owned texts of the application; null until set.
char *query_end_text;
char *end_text;
char *provider_url;
// True once the environment has been consulted or a value was set; from then on provider_url alone
// decides the answer.
bool provider_url_read;
int menu_idle_timeout = -1;

int answer_int(PropRequest *request, int value, int type = PR_TYPE_INT)
{
    request->type = type;
    request->ival = value;
    return 0;
}

// Only the pointer goes into the request, so the text must outlive the answer. A null text is
// answered as an empty one.
int answer_str(PropRequest *request, const char *text)
{
    request->type = PR_TYPE_STR;
    request->sval = text ? text : "";
    return 0;
}

// Replaces an owned text; an empty or null text clears it. PR_E_MALLOC keeps the old one.
int replace_text(char **slot, const char *text)
{
    // The copy is made before the old text is freed, so running out of memory loses nothing, and
    // the new text may even be the one now in the slot.
    char *copy = nullptr;
    if (text && *text) {
        copy = sm_strdup(text);
        if (!copy)
            return PR_E_MALLOC;
    }
    sm_ffree(*slot);
    *slot = copy;
    return 0;
}

// The element under the mouse at its last event; its field number in *field.
SmElement *mouse_element(int *field)
{
    // Field numbers start at 1 and are checked against the element count before indexing. *field
    // can hold a number even when the answer is null, so callers test the element.
    SmScreen *screen = manager_mouse_screen(field);
    if (!screen || *field <= 0 || *field > screen->element_count)
        return nullptr;
    return screen->elements[*field - 1];
}

int get_in_zoom(PropRequest *r) { return answer_int(r, sm_in_zoom != 0, PR_TYPE_FLAG); }
int get_in_gui(PropRequest *r) { return answer_int(r, pr_pi_running(), PR_TYPE_FLAG); }
// The component system the application serves in (PV_SERVER_NONE unless an integration set one).
int get_in_server(PropRequest *r) { return answer_int(r, sm_obj_server_system()); }
int get_in_web(PropRequest *r) { return answer_int(r, 0, PR_TYPE_FLAG); }
// True while a control hook is installed.
int get_has_rw(PropRequest *r) { return answer_int(r, sm_rw_get_ctrl_hook() != nullptr, PR_TYPE_FLAG); }
int get_agent_type(PropRequest *r) { return answer_int(r, kAgentType); }
int get_query_end(PropRequest *r) { return answer_str(r, query_end_text); }
int set_query_end(PropRequest *r) { return replace_text(&query_end_text, r->sval); }
int get_end(PropRequest *r) { return answer_str(r, end_text); }
int set_end(PropRequest *r) { return replace_text(&end_text, r->sval); }
// A maximum of 0 serves as the query here, which is why the setter must not let 0 through.
int get_max_bundles(PropRequest *r) { return answer_int(r, bundle_set_max(0)); }
int set_max_bundles(PropRequest *r)
{
    if (r->ival <= 0)
        return PR_E_RANGE;
    bundle_set_max(r->ival);
    return 0;
}

// Answers -1 until a value has been set.
int get_menu_idle(PropRequest *r) { return answer_int(r, menu_idle_timeout); }
int set_menu_idle(PropRequest *r)
{
    menu_idle_timeout = r->ival;
    return 0;
}

// The current component system; only a registered one can be made current.
int pr_component_system_get(PropRequest *r) { return answer_int(r, sm_obj_current_system()); }
// Any refusal by the object system is reported as a range error.
int pr_component_system_set(PropRequest *r)
{
    return sm_obj_set_current_system(r->ival) == 0 ? 0 : PR_E_RANGE;
}

// The application-wide control strings, one item per logical key.
int get_control_string(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    const char *text = manager_getqctrl(r->item, 1);
    // The text is copied into the scratch buffer, cut to SM_SCRATCH_SIZE - 1 characters, so the
    // answer does not point into the key table.
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text ? text : "");
    r->type = PR_TYPE_STR;
    r->sval = buffer;
    return 0;
}

int set_control_string(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    // A null value is stored as an empty string; a negative answer is reported as lack of memory.
    return manager_putqctrl(r->item, r->sval ? r->sval : "", 1) < 0 ? PR_E_MALLOC : 0;
}

int get_provider_url(PropRequest *r)
{
    if (!provider_url_read) {
        // Marked before the lookup, so a missing or empty variable is not looked up again. Only a
        // failed copy takes the mark back, and the next get then tries once more.
        provider_url_read = true;
        const char *value = std::getenv("SMPROVIDERURL");
        if (value && *value && replace_text(&provider_url, value) < 0)
            provider_url_read = false;
    }
    return answer_str(r, provider_url);
}

int set_provider_url(PropRequest *r)
{
    // A successful set also stops the environment lookup, even when it clears the text: after
    // setting an empty address, the getter answers empty and not the variable's value. A failed
    // set leaves text and mark alone.
    int answer = replace_text(&provider_url, r->sval);
    if (answer == 0)
        provider_url_read = true;
    return answer;
}

int get_tooltip_style(PropRequest *r)
{
    int value = 0;
    // Without a running driver, or when the driver answers 0 to the request, the property counts
    // as not available.
    if (!pr_pi_running() || pr_pi_request(PI_CTL_TOOLTIP_STYLE, 0, &value) == 0)
        return PR_E_PROP;
    return answer_int(r, value);
}

int set_tooltip_style(PropRequest *r)
{
    if (!pr_pi_running() || pr_pi_request(PI_CTL_TOOLTIP_ACTIVATE, r->ival, nullptr) == 0)
        return PR_E_PROP;
    return 0;
}

int get_message(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    return answer_str(r, sm_msg_get(r->item));
}

int set_message(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    return sm_msg_set(r->item, r->sval ? r->sval : "");
}

// The rows carry no functions because pr_app_mouse_get serves them all by property number. A zero
// row ends the table.
const PropDescriptor mouse_rows[] = {
    {PR_MOUSE_FORM_NAME, 0, 0, nullptr, nullptr},
    {PR_MOUSE_FIELD, 0, 0, nullptr, nullptr},
    {PR_MOUSE_FIELD_NAME, 0, 0, nullptr, nullptr},
    {PR_MOUSE_FIELD_OCC, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Each row names its own functions; a null setter marks a property that has no way to be set here.
// The five font properties share one pair, which has to tell them apart by the request.
const PropDescriptor general_rows[] = {
    {PR_CONTROL_STRING, 0, 0, get_control_string, set_control_string},
    {PR_IN_ZOOM, 0, 0, get_in_zoom, nullptr},
    {PR_IN_GUI, 0, 0, get_in_gui, nullptr},
    {PR_IN_SERVER, 0, 0, get_in_server, nullptr},
    {PR_IN_WEB, 0, 0, get_in_web, nullptr},
    {PR_HAS_RW, 0, 0, get_has_rw, nullptr},
    {PR_AGENT_TYPE, 0, 0, get_agent_type, nullptr},
    {PR_FONT_NAME, 0, 0, manager_app_font_prop_get, manager_app_font_prop_set},
    {PR_POINT_SIZE, 0, 0, manager_app_font_prop_get, manager_app_font_prop_set},
    {PR_BOLD, 0, 0, manager_app_font_prop_get, manager_app_font_prop_set},
    {PR_ITALIC, 0, 0, manager_app_font_prop_get, manager_app_font_prop_set},
    {PR_UNDERLINED, 0, 0, manager_app_font_prop_get, manager_app_font_prop_set},
    {PR_QUERYENDSESSION, 0, 0, get_query_end, set_query_end},
    {PR_ENDSESSION, 0, 0, get_end, set_end},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_MENU_IDLE_TIMEOUT, 0, 0, get_menu_idle, set_menu_idle},
    {PR_CURRENT_COMPONENT_SYSTEM, 0, 0, pr_component_system_get, pr_component_system_set},
    {PR_MAX_BUNDLES, 0, 0, get_max_bundles, set_max_bundles},
    {PR_PROVIDER_URL, 0, 0, get_provider_url, set_provider_url},
    {PR_TOOLTIP_STYLE, 0, 0, get_tooltip_style, set_tooltip_style},
    {PR_MESSAGE, 0, 0, get_message, set_message},
    {0, 0, 0, nullptr, nullptr},
};

// The second column is the switch's bit in the word of pr_qel5_word, which the shared handlers
// read as the descriptor's param. A new row needs a bit no other row here uses.
const PropDescriptor qel5_rows[] = {
    {PR_QEL5_NO_MDT_EXPHIDE, 0x1, 0, nullptr, nullptr},
    {PR_QEL5_PROT_EMPTY_LB, 0x2, 0, nullptr, nullptr},
    {PR_QEL5_FMT_IS_NUMERIC, 0x4, 0, nullptr, nullptr},
    {PR_QEL5_SHOW_OPTMNU, 0x8, 0, nullptr, nullptr},
    {PR_QEL5_BLANK_NOT_NUMERIC, 0x10, 0, nullptr, nullptr},
    {PR_QEL5_NULL_FLD_COLON_EXP, 0x20, 0, nullptr, nullptr},
    {PR_QEL5_IND_ATTR, 0x40, 0, nullptr, nullptr},
    {PR_MENU_CLOSE_ON_SELECT, 0x4000, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// These bits belong to a separate word, that of pr_qel7_word, so 0x1 here and 0x1 in the table
// above are different switches.
const PropDescriptor qel7_rows[] = {
    {PR_QEL70_SCROLLING_MERGE, 0x1, 0, nullptr, nullptr},
    {PR_QEL70_BROKEN_C_OFF, 0x2, 0, nullptr, nullptr},
    {PR_QEL70_CLR_ALLPROTECT, 0x4, 0, nullptr, nullptr},
    {PR_QEL70_PAD_TO_CTYPE, 0x8, 0, nullptr, nullptr},
    {PR_QEL70_EXCESS_ZEROES, 0x10, 0, nullptr, nullptr},
    {PR_QEL70_EXCESS_MDTS, 0x20, 0, nullptr, nullptr},
    {PR_QEL6_ADJ_LB_WIDTH, 0x40, 0, nullptr, nullptr},
    {PR_QEL70_ADJ_LB_WIDTH, 0x80, 0, nullptr, nullptr},
    {PR_QEL70_DISABLE_NEVER_PI, 0x100, 0, nullptr, nullptr},
    {PR_QEL70_DISABLE_RW_FONT_CACHE, 0x200, 0, nullptr, nullptr},
    {PR_QEL70_CLR_OPTMNU, 0x400, 0, nullptr, nullptr},
    {PR_QEL70_EXTRA_LB_VALID, 0x800, 0, nullptr, nullptr},
    {PR_QEL70_DEFBTN_ON_CLICK, 0x1000, 0, nullptr, nullptr},
    {PR_QEL70_NO_XMIT_CTRLSTR, 0x2000, 0, nullptr, nullptr},
    {PR_QEL70_DISABLE_NEW_MENU_STYLE, 0x4000, 0, nullptr, nullptr},
    {PR_QEL70_GOFIELD_SCROLL, 0x8000, 0, nullptr, nullptr},
    {PR_QEL70_CLICK_SELECT_ON_ENTRY, 0x10000, 0, nullptr, nullptr},
    {PR_QEL70_W16_LB_HEIGHT, 0x20000, 0, nullptr, nullptr},
    {PR_QEL70_W32_LB_HEIGHT, 0x40000, 0, nullptr, nullptr},
    {PR_QEL70_GRID_ROWSEP_IN_CELL, 0x80000, 0, nullptr, nullptr},
    {PR_VNT4_BIG_LISTBOX, 0x100000, 0, nullptr, nullptr},
    {PR_WINDOWS_HONOR_IS_HELP, 0x200000, 0, nullptr, nullptr},
    {PR_VALIDATE_PUSHBUTTONS, 0x400000, 0, nullptr, nullptr},
    {PR_MIR420_WIDGET_SIZE, 0x800000, 0, nullptr, nullptr},
    {PR_XMIT_NO_ACTIVATE, 0x1000000, 0, nullptr, nullptr},
    {PR_NO_TIME_00_00_00, 0x2000000, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The comparison turns the masked bit into 0 or 1: with the word at 0x4009, the row with mask
// 0x4000 answers 1, not 0x4000, and the row with 0x2 answers 0.
int get_qel5(PropRequest *r)
{
    return answer_int(r, (pr_qel5_word() & static_cast<unsigned>(r->desc->param)) != 0,
                      PR_TYPE_FLAG);
}

// Hands over the row's mask with the requested value; the other bits are not named in the call.
int set_qel5(PropRequest *r)
{
    pr_qel5_set(static_cast<unsigned>(r->desc->param), r->ival);
    return 0;
}

int get_qel7(PropRequest *r)
{
    return answer_int(r, (pr_qel7_word() & static_cast<unsigned>(r->desc->param)) != 0,
                      PR_TYPE_FLAG);
}

int set_qel7(PropRequest *r)
{
    pr_qel7_set(static_cast<unsigned>(r->desc->param), r->ival);
    return 0;
}

// A control function (list 17) of that name, or null.
SmFunc control_function(const std::string &name)
{
    int count = -1;
    FuncEntry *list = sm_install(kControlFunctionList, nullptr, &count);
    // Entries without a name or function are passed over before the comparison, as a string must
    // not be compared with a null pointer. The match is exact, including case, and the first one
    // wins.
    for (int i = 0; list && i < count; i++)
        if (list[i].name && list[i].function && name == list[i].name)
            return list[i].function;
    return nullptr;
}

// Runs the function a session-end text names with the two message parameters: the call text is
// the text and the two words; a control function of that name gets it, else it runs as a KSL
// call, whose failure answers 0.
int call_named(const char *text, long wparam, long lparam)
{
    // Large enough for the worst case: two numbers of 11 characters, two blanks and the closing
    // zero take 25 bytes.
    char words[32];
    std::snprintf(words, sizeof words, " %d %d", static_cast<int>(wparam), static_cast<int>(lparam));
    const std::string call = std::string(text) + words;
    // The name ends at the first blank, tab or opening parenthesis. The text "bye(1)" with
    // parameters 1 and 0 looks up "bye" and passes on "bye(1) 1 0".
    const std::string name(text, std::strcspn(text, " \t("));
    // The installed function is called as one taking the whole call text and returning int, so a
    // control function named in a session-end text must have that form.
    if (SmFunc function = control_function(name))
        return reinterpret_cast<int (*)(const char *)>(function)(call.c_str());
    int value = 0;
    return script_call_text(call.c_str(), &value) == 0 ? value : 0;
}

} // namespace

// The mouse state is read afresh on each request. With no element under the mouse, the field
// number and occurrence are 0 and the field name is empty; the form name does not depend on the
// element.
int pr_app_mouse_get(PropRequest *request)
{
    int field = 0;
    SmElement *element = mouse_element(&field);
    switch (request->prop) {
    case PR_MOUSE_FORM_NAME: return answer_str(request, sm_mus_form());
    case PR_MOUSE_FIELD: return answer_int(request, element ? field : 0);
    case PR_MOUSE_FIELD_NAME:
        return answer_str(request, element && element->widget ? obj_name(element->widget) : "");
    case PR_MOUSE_FIELD_OCC:
        return answer_int(request, element ? element_shown_occurrence(element) : 0);
    default: return PR_E_PROP;
    }
}

// A const object at namespace level is private to its source file by default; extern makes the
// table visible to others.
extern const PropClassRow pr_app_rows[] = {
    {SM_OBJ_APPLICATION, mouse_rows, 4, pr_app_mouse_get, nullptr},
    {SM_OBJ_APPLICATION, general_rows, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_APPLICATION, qel5_rows, 8, get_qel5, set_qel5},
    {SM_OBJ_APPLICATION, qel7_rows, 8, get_qel7, set_qel7},
};

// Answers non-zero to let the session end. An unset or cleared text means yes. The three fixed
// words are tested before any function is looked up, so a function of such a name is not reached.
int app_query_end_session(long wparam, long lparam)
{
    const char *text = query_end_text;
    if (!text || std::strcmp(text, "PV_QUERYENDSESSION_YES") == 0)
        return 1;
    if (std::strcmp(text, "PV_QUERYENDSESSION_NO") == 0) {
        sm_message_box(sm_msg_get(SM_NOENDSESSION), nullptr, SM_MB_OK | SM_MB_ICONSTOP, nullptr);
        return 0;
    }
    // Only the Yes button gives 1; every other result of the box gives 0.
    if (std::strcmp(text, "PV_QUERYENDSESSION_ASK") == 0)
        return sm_message_box(sm_msg_get(SM_QUERYENDSESSION), nullptr,
                              SM_MB_YESNO | SM_MB_ICONQUESTION, nullptr) == SM_IDYES;
    // The function's own result becomes the answer. A script call that fails gives 0, the same as
    // the NO text.
    return call_named(text, wparam, lparam);
}

// A stored text replaces the default action: its function runs whatever wparam is, and
// sm_reset_runtime is not called from here. Without a text, the runtime is reset only for a
// non-zero wparam.
int app_end_session(long wparam, long lparam)
{
    if (end_text)
        return call_named(end_text, wparam, lparam);
    if (wparam)
        sm_reset_runtime();
    return 0;
}

// The pointers are cleared after freeing, so later getters answer empty texts and a later set does
// not free them twice. Clearing provider_url_read makes the next get consult the environment
// again.
void pr_app_reset(void)
{
    sm_ffree(query_end_text);
    sm_ffree(end_text);
    sm_ffree(provider_url);
    query_end_text = end_text = provider_url = nullptr;
    provider_url_read = false;
    menu_idle_timeout = -1;
}
