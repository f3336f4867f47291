// The word-processor operations the control composes into document creation: each one member
// call by its fixed DISPID, invoke kind and argument kinds. The optional arguments go as
// variants by reference: flags as 16-bit 1 and 0, omitted ones as the error value
// DISP_E_PARAMNOTFOUND. Errors are the drivers' (WpFault).
#pragma once

#include <memory>
#include <string>

#include "controls/wrdgate/wp_dispatch.h"

std::unique_ptr<WpDispatch> wp_app_documents(WpDispatch &app);
std::unique_ptr<WpDispatch> wp_app_active_window(WpDispatch &app);
std::unique_ptr<WpDispatch> wp_app_selection(WpDispatch &app);
void wp_app_set_visible(WpDispatch &app, bool visible);
// Three omitted arguments.
void wp_app_quit(WpDispatch &app);
void wp_app_activate(WpDispatch &app);
// The macro's name, then thirty arguments: those given, the rest omitted.
WpValue wp_app_run_macro(WpDispatch &app, const std::string &name, const std::vector<WpValue> &args);
// The template as text, the false flag, omitted, the true flag.
std::unique_ptr<WpDispatch> wp_documents_add(WpDispatch &documents, const std::string &template_path);
// Replaces every occurrence of `find` in the current story, case ignored; true when found.
bool wp_search_execute(WpDispatch &search, const std::string &find, const std::string &replacement);
std::unique_ptr<WpDispatch> wp_selection_search(WpDispatch &selection);
// The start of the document: the long 6, omitted.
std::int32_t wp_selection_home(WpDispatch &selection);
std::unique_ptr<WpDispatch> wp_window_active_pane(WpDispatch &window);
std::unique_ptr<WpDispatch> wp_pane_view(WpDispatch &pane);
void wp_view_set_seek(WpDispatch &view, std::int32_t seek);
