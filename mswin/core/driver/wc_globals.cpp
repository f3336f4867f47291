// The MS-Windows layer's state record, its quit request and the output text waiting for the
// output window.
#include "mswin/core/driver/wc_globals.h"

#include <string>

#include "vnt/sm_memory.h"

namespace {

constexpr WcGlobals initial_state()
{
    WcGlobals state{};
    state.own_size = static_cast<int32_t>(sizeof(WcGlobals));
    return state;
}

WcGlobals instance = initial_state();
WcGlobals *const globals = &instance;

// Never destroyed: the layer's exit handler reads it while the program's statics go.
std::string &deferred_output()
{
    static std::string *text = new std::string;
    return *text;
}

} // namespace

WcGlobals *wc_globals(void) { return globals; }

int wc_request_quit(void)
{
    globals->flags |= WC_FLAG_QUIT;
    return 0;
}

void wc_output_defer(const char *text)
{
    if (text)
        deferred_output() += text;
}

const char *wc_output_deferred(void) { return deferred_output().c_str(); }

void wc_output_clear(void) { deferred_output().clear(); }

void wc_globals_reset(void)
{
    sm_ffree(globals->app_name);
    sm_ffree(globals->frame_caption);
    sm_ffree(globals->ini_path);
    sm_ffree(globals->help_file_path);
    sm_ffree(globals->editor_help_path);
    *globals = initial_state();
    wc_output_clear();
}
