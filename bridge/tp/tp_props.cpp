// The transaction monitor's application properties (see tp_props.h).
#include "bridge/tp/tp_monitor.h"

#include "property/core/pr_index.h"
#include "property/core/pr_request.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_xa.h"

#include <string>

namespace {

// Keeps six values in one static TpState and serves them through the property registry. tp_get and
// tp_set both look the id up with integer_of, then text_of, and answer PR_E_PROP when neither
// knows it; kNames and kApplication list the same ids for the registry. A new property needs an
// entry in all of these: the state, one lookup, the names and the descriptors.
struct TpState {
    int exc_code = 0;
    int tran_status = 0;
    int commit_return = 0;
    int tran_level = 0;
    std::string exc_msg;
    std::string mon_exc_msg;
};
TpState state;

int *integer_of(int prop)
{
    switch (prop) {
    case PR_TP_EXC_CODE: return &state.exc_code;
    case PR_TP_TRAN_STATUS: return &state.tran_status;
    case PR_TP_COMMIT_RETURN: return &state.commit_return;
    case PR_TP_TRAN_LEVEL: return &state.tran_level;
    default: return nullptr;
    }
}

std::string *text_of(int prop)
{
    switch (prop) {
    case PR_TP_EXC_MSG: return &state.exc_msg;
    case PR_TP_MON_EXC_MSG: return &state.mon_exc_msg;
    default: return nullptr;
    }
}

int tp_get(PropRequest *r)
{
    // Each property has a single value, so only item numbers above 1 are refused.
    if (r->item > 1)
        return PR_E_PROP_ITEM;
    if (int *value = integer_of(r->prop)) {
        r->type = PR_TYPE_INT;
        r->ival = *value;
        return 0;
    }
    if (std::string *text = text_of(r->prop)) {
        r->type = PR_TYPE_STR;
        // Points into the stored string, so it holds only until the property is next set or the
        // state is reset.
        r->sval = text->c_str();
        return 0;
    }
    return PR_E_PROP;
}

int tp_set(PropRequest *r)
{
    if (r->item > 1)
        return PR_E_PROP_ITEM;
    if (int *value = integer_of(r->prop)) {
        *value = r->ival;
        return 0;
    }
    if (std::string *text = text_of(r->prop)) {
        *text = r->sval ? r->sval : "";
        return 0;
    }
    return PR_E_PROP;
}

// Sorted by name in byte order.
const PropName kNames[] = {
    {"tp_commit_return", PR_TP_COMMIT_RETURN}, {"tp_exc_code", PR_TP_EXC_CODE},
    {"tp_exc_msg", PR_TP_EXC_MSG},             {"tp_mon_exc_msg", PR_TP_MON_EXC_MSG},
    {"tp_tran_level", PR_TP_TRAN_LEVEL},       {"tp_tran_status", PR_TP_TRAN_STATUS},
    {nullptr, 0},
};

const PropDescriptor kApplication[] = {
    {PR_TP_EXC_CODE, 0, 0, nullptr, nullptr},      {PR_TP_EXC_MSG, 0, 0, nullptr, nullptr},
    {PR_TP_MON_EXC_MSG, 0, 0, nullptr, nullptr},   {PR_TP_TRAN_STATUS, 0, 0, nullptr, nullptr},
    {PR_TP_COMMIT_RETURN, 0, 0, nullptr, nullptr}, {PR_TP_TRAN_LEVEL, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

constexpr int kStride = 4;

const PropClassRow kClasses[] = {
    {SM_OBJ_APPLICATION, kApplication, kStride, tp_get, tp_set},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

int tp_props_install()
{
    // A repeated call finds the set registered and answers 0 without touching the registry or the
    // values.
    if (pr_set_registered(PR_TPI))
        return 0;
    return pr_register_props(PR_TPI, kNames, kClasses);
}

// Only the values go; the set stays registered.
void tp_props_reset() { state = TpState{}; }
