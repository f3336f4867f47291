// The word-processor control's state: slots, debug log, container window, the template choice,
// and the word-processor steps both roads share (wrd_documents.cpp holds the roads).
#include "controls/wrdgate/wrd_control.h"

#include "controls/common/debug_log.h"
#include "controls/wrdgate/wrd_connect.h"
#include "controls/wrdgate/wrd_internal.h"

// Keeps the control's state and carries out the word-processor steps that both document makers
// share. A run chooses the template, opens a document, replaces placeholders once per field and
// finishes. wrd_open_document gathers the objects the later steps work on, and wrd_finish has to
// come last because it gives up the application's reference. The services and the factory are held
// by reference, so they must outlive this object.
WrdgateControlData::WrdgateControlData(WrdServices &services, WpDispatchFactory &word)
    : services_(services), word_(word)
{
}

void WrdgateControlData::set_module_path(const std::string &module_path)
{
    // Until this is called the path is empty, and debug lines reach only the callback.
    log_path_ = control_debug_log_path(module_path);
}

void WrdgateControlData::wrd_debug_log(const std::string &text)
{
    if (!debug_)
        return;
    if (on_debug_line)
        on_debug_line(text);
    if (!log_path_.empty())
        control_debug_log_write(log_path_, text, std::time(nullptr));
}

void WrdgateControlData::wrd_on_set_client_site(bool site_given, std::optional<std::uint64_t> inplace_window)
{
    // A site without a window stores 0, and wrd_finish then passes 0 to the macro.
    if (site_given)
        container_window_ = inplace_window.value_or(0);
}

std::string WrdgateControlData::wrd_choose_template(const std::string &templates_fullpath)
{
    // The argument may be a template file, which is used as it is; otherwise it is treated as a
    // folder to choose from. An empty choice gives an empty path, which both makers take as the
    // sign to stop before connecting.
    if (services_.is_file(templates_fullpath))
        return templates_fullpath;
    const std::string name = services_.choose_template(templates_fullpath);
    return name.empty() ? std::string() : wrd_template_path(templates_fullpath, name);
}

std::unique_ptr<WrdgateControlData::WordObjects> WrdgateControlData::wrd_open_document(const std::string &template_path)
{
    auto word = std::make_unique<WordObjects>();
    wrd_debug_log("Create Word App");
    // Only the creation is caught. A fault in a later step leaves this function, and the
    // destructor of WordObjects releases what was gathered so far.
    try {
        word->app = word_.create(WRD_WORD_PROGID);
    } catch (const WpFault &) {
        services_.message_box("Couldn't start Word and get Application object.");
        return nullptr;
    }
    word->documents = wp_app_documents(*word->app);
    wrd_debug_log("Make new doc by template" + template_path);
    word->document = wp_documents_add(*word->documents, template_path);
    // Asked for after the document is added, since the new document's window is then the active
    // one. Pane and view are reached through it, so this order is fixed.
    word->window = wp_app_active_window(*word->app);
    word->pane = wp_window_active_pane(*word->window);
    word->view = wp_pane_view(*word->pane);
    wrd_debug_log("Replace placeholders");
    word->selection = wp_app_selection(*word->app);
    word->search = wp_selection_search(*word->selection);
    return word;
}

void WrdgateControlData::wrd_replace_everywhere(WordObjects &word, const std::string &placeholder,
                                                const std::string &value)
{
    // A search covers only the story the selection is in, so the same replacement is repeated
    // below for each seek view.
    wp_search_execute(*word.search, placeholder, value);
    wp_selection_home(*word.selection);
    // Headers and footers: a document without them fails the view switch, which ends that block
    // and nothing else.
    try {
        wp_view_set_seek(*word.view, 9);
        wp_search_execute(*word.search, placeholder, value);
        wp_view_set_seek(*word.view, 10);
        wp_search_execute(*word.search, placeholder, value);
    } catch (const WpFault &) {
    }
    // A block of its own, so these views are tried even when the pair above failed. Within a pair,
    // a fault at the first view skips the second.
    try {
        wp_view_set_seek(*word.view, 5);
        wp_search_execute(*word.search, placeholder, value);
        wp_view_set_seek(*word.view, 2);
        wp_search_execute(*word.search, placeholder, value);
    } catch (const WpFault &) {
    }
    // Stands outside both blocks so that it runs whichever of them failed; the next placeholder
    // then starts from the same view.
    wp_view_set_seek(*word.view, 0);
}

void WrdgateControlData::wrd_finish(WordObjects &word, const std::string &ado_string, const std::string &update_sql,
                                    const std::string &document_fullpath)
{
    wrd_debug_log("Set Parameters");
    // Window handles fit 32 bits on 64-bit Windows too: the macro takes the low half.
    const auto window = static_cast<std::int32_t>(static_cast<std::uint32_t>(container_window_));
    // The macro takes these by position. If it throws, the detach below is not reached and the
    // application's reference is released with the other objects.
    wp_app_run_macro(*word.app, "SetParameters",
                     {WpValue::ref_text(ado_string), WpValue::ref_text(update_sql),
                      WpValue::ref_text(document_fullpath), WpValue::ref_long(window)});
    wrd_debug_log("Set visible");
    wp_app_set_visible(*word.app, true);
    wp_app_activate(*word.app);
    // The word processor stays running for the user: its reference is never released.
    word.app->detach();
}
