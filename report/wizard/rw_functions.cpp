// The script functions the report writer installs at start-up (list 20): the wizard's, running a
// report, playing a metafile, and the last report error's text.
#include "report/wizard/rw_wizard.h"

#include "vnt/sm_install.h"
#include "vnt/sm_rw.h"

namespace {

// Both option bytes carry SM_FN_EVAL_ARGS; SM_FN_STRING is the one bit that tells a text result
// from an integer one, so a row's choice must follow what its C function returns.
constexpr unsigned char kInteger = SM_FN_EVAL_ARGS;
constexpr unsigned char kText = SM_FN_EVAL_ARGS | SM_FN_STRING;

// The letters in a prototype have to agree with the C parameters: wz_widget_history(s,s) takes two
// texts, and wz_widget_graph(s) still declares one although its function ignores the argument.
const FuncEntry kFunctions[] = {
    {"wz_sort_labels(s)", SM_FUNC(wz_sort_labels), SM_LANG_C, kInteger, 0, 0},
    {"wz_fetch_labels(s)", SM_FUNC(wz_fetch_labels), SM_LANG_C, kInteger, 0, 0},
    {"wz_widget_field(s)", SM_FUNC(wz_widget_field), SM_LANG_C, kText, 0, 0},
    {"wz_widget_label(s)", SM_FUNC(wz_widget_label), SM_LANG_C, kText, 0, 0},
    {"wz_widget_history(s,s)", SM_FUNC(wz_widget_history), SM_LANG_C, kText, 0, 0},
    {"wz_widget_graph(s)", SM_FUNC(wz_widget_graph), SM_LANG_C, kText, 0, 0},
    {"wz_widget_index(s)", SM_FUNC(wz_widget_index), SM_LANG_C, kText, 0, 0},
    {"wz_widget_tv(s)", SM_FUNC(wz_widget_tv), SM_LANG_C, kText, 0, 0},
    {"wz_widget_total(s,s)", SM_FUNC(wz_widget_total), SM_LANG_C, kText, 0, 0},
    {"sm_rw_runreport(s)", SM_FUNC(sm_rw_runreport), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_play_metafile(s)", SM_FUNC(sm_rw_play_metafile), SM_LANG_C, kInteger, 0, 0},
    {"sm_rw_error_message()", SM_FUNC(sm_rw_error_message), SM_LANG_C, kText, 0, 0},
};

} // namespace

void rw_script_functions_install()
{
    // Taken from the array itself, so a new row needs no other edit and the table needs no end
    // marker.
    int count = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
    sm_install(SM_LIST_PROTO, kFunctions, &count);
}
