// The word-processor operations by DISPID.
#include "controls/wrdgate/wp_operations.h"

namespace {

namespace id = wp_dispid;

// Reads a property that has to yield an object. A result without one becomes a type-mismatch
// fault, so the getters below never return null and their callers can dereference at once.
std::unique_ptr<WpDispatch> get_object(WpDispatch &object, int dispid)
{
    WpResult result = object.invoke(dispid, kWpPropertyGet, {});
    if (!result.object)
        throw WpFault(kWpTypeMismatch, "The word processor returned no object.");
    // The move is needed: the pointer is a member of the local result, so it is not moved
    // implicitly, and a unique_ptr cannot be copied.
    return std::move(result.object);
}

} // namespace

std::unique_ptr<WpDispatch> wp_app_documents(WpDispatch &app) { return get_object(app, id::kAppDocuments); }
std::unique_ptr<WpDispatch> wp_app_active_window(WpDispatch &app) { return get_object(app, id::kAppActiveWindow); }
std::unique_ptr<WpDispatch> wp_app_selection(WpDispatch &app) { return get_object(app, id::kAppSelection); }
std::unique_ptr<WpDispatch> wp_selection_search(WpDispatch &selection) { return get_object(selection, id::kSelectionFind); }
std::unique_ptr<WpDispatch> wp_window_active_pane(WpDispatch &window) { return get_object(window, id::kWindowActivePane); }
std::unique_ptr<WpDispatch> wp_pane_view(WpDispatch &pane) { return get_object(pane, id::kPaneView); }

void wp_app_set_visible(WpDispatch &app, bool visible)
{
    app.invoke(id::kAppVisible, kWpPropertyPut, {WpValue::boolean(visible)});
}

void wp_app_quit(WpDispatch &app)
{
    app.invoke(id::kAppQuit, kWpMethod, {WpValue::omitted(), WpValue::omitted(), WpValue::omitted()});
}

void wp_app_activate(WpDispatch &app)
{
    app.invoke(id::kAppActivate, kWpMethod, {});
}

WpValue wp_app_run_macro(WpDispatch &app, const std::string &name, const std::vector<WpValue> &args)
{
    // The name comes first and thirty places follow. With the four arguments of "SetParameters", i
    // from 0 to 3 copies them and 4 to 29 adds omitted ones, 31 values in all. An argument after
    // the thirtieth is not passed on.
    std::vector<WpValue> all{WpValue::text_of(name)};
    for (size_t i = 0; i < 30; i++)
        all.push_back(i < args.size() ? args[i] : WpValue::omitted());
    return app.invoke(id::kAppRun, kWpMethod, all).value;
}

std::unique_ptr<WpDispatch> wp_documents_add(WpDispatch &documents, const std::string &template_path)
{
    // The arguments are positional, so the omitted third one has to stay as a placeholder to keep
    // the last flag in fourth place.
    WpResult result = documents.invoke(id::kDocumentsAdd, kWpMethod,
                                       {WpValue::ref_text(template_path), WpValue::ref_flag(false),
                                        WpValue::omitted(), WpValue::ref_flag(true)});
    return std::move(result.object);
}

bool wp_search_execute(WpDispatch &search, const std::string &find, const std::string &replacement)
{
    // One false flag serves all the options that are off. Pattern matching has to be among them:
    // the callers' placeholders stand in square brackets, which Word's wildcards read as a set of
    // characters, so "[name]" would match a single letter.
    const WpValue no = WpValue::ref_flag(false);
    // Forward, wrap to the start, replace all; no case, whole-word, pattern, sound-alike or
    // word-form matching.
    const WpResult result = search.invoke(
        id::kFindExecute, kWpMethod,
        {WpValue::ref_text(find), no, no, no, no, no, WpValue::ref_flag(true), WpValue::ref_long(1), no,
         WpValue::ref_text(replacement), WpValue::ref_long(2), no, no, no, no});
    // Tested against zero and not against 1, because automation's true is -1.
    return result.value.number != 0;
}

std::int32_t wp_selection_home(WpDispatch &selection)
{
    const WpResult result =
        selection.invoke(id::kSelectionHomeKey, kWpMethod, {WpValue::ref_long(6), WpValue::omitted()});
    return static_cast<std::int32_t>(result.value.number);
}

void wp_view_set_seek(WpDispatch &view, std::int32_t seek)
{
    // The value of a property put goes as a plain long, not by reference as the methods' optional
    // arguments do.
    view.invoke(id::kViewSeekView, kWpPropertyPut, {WpValue::long_of(seek)});
}
