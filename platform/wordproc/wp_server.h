// WpServer: the stand-in word processor's whole model, reached the way the word processor's
// automation interface is: members of objects by DISPID, with an invoke kind and argument values
// (wp_value.h). Natively the control calls it directly; on Windows an in-process automation
// server (win32/) wraps each object in an IDispatch and hands the calls on unchanged, so both
// run the same members and write the same journal.
//
// What it models: an application with documents made from template files (wp_template.h), the
// active window's pane and view whose seek selects the story being edited, the selection and its
// search object (Execute replaces in the current story regardless of case), HomeKey, Run of a
// template's macro (the arguments are recorded), Visible, Activate and Quit.
//
// The journal is a list of lines, in the order things happened: every call with its object,
// DISPID, invoke kind and arguments ("call"), its failure ("fail"), a story's text after a
// change ("text"), each release and the objects still referenced after it ("live").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wordproc/wp_template.h"
#include "platform/wordproc/wp_value.h"

// An error a member reports: its HRESULT and the description the caller shows.
class WpFault : public std::runtime_error {
public:
    WpFault(std::int32_t hresult, const std::string &description)
        : std::runtime_error(description), hresult_(hresult)
    {
    }
    std::int32_t hresult() const { return hresult_; }

private:
    std::int32_t hresult_;
};

// The failures a test asks of the stand-in.
struct WpSwitches {
    bool fail_create = false; // the application cannot be created
    bool fail_add = false;    // Documents.Add fails
};
// Switches from a text of comma-separated words ("create", "add"), as an environment variable
// gives them to the Windows server.
WpSwitches wp_switches_parse(const std::string &text);

// The DISPIDs the stand-in answers.
namespace wp_dispid {
constexpr int kAppDocuments = 6;
constexpr int kAppActiveWindow = 4;
constexpr int kAppSelection = 5;
constexpr int kAppVisible = 23;
constexpr int kAppQuit = 1105;
constexpr int kAppActivate = 385;
constexpr int kAppRun = 445;
constexpr int kAppName = 0;          // the default member: the application's name
constexpr int kDocumentsAdd = 14;
constexpr int kDocumentsCount = 2;
constexpr int kFindExecute = 444;
constexpr int kSelectionFind = 262;
constexpr int kSelectionHomeKey = 504;
constexpr int kWindowActivePane = 1;
constexpr int kPaneView = 10;
constexpr int kViewSeekView = 28;
} // namespace wp_dispid

class WpServer {
public:
    enum class Kind { Application, Documents, Document, Window, Pane, View, Selection, Find };

    explicit WpServer(WpSwitches switches = {});

    // A new application object with one reference; throws WpFault when creation fails.
    std::uint32_t create_application();
    // Calls a member; a dispatch result carries a new object with one reference.
    WpValue invoke(std::uint32_t object, int dispid, int kind, const std::vector<WpValue> &args);
    void add_ref(std::uint32_t object);
    void release(std::uint32_t object);
    // The member DISPID of a name (case ignored), -1 when the object has none.
    int dispid_of(std::uint32_t object, const std::string &name) const;
    Kind kind_of(std::uint32_t object) const;
    bool exists(std::uint32_t object) const;

    const std::vector<std::string> &journal() const { return journal_; }
    // Every line also goes here as it is written (the Windows server's journal file).
    std::function<void(const std::string &)> on_journal_line;
    // The application was shown or hidden (the Windows server's window), its main text changed, it
    // was brought to the front.
    std::function<void(bool)> on_visible;
    std::function<void(const std::string &)> on_main_text;
    std::function<void()> on_activate;

    // The state a test looks at.
    struct Document {
        std::string template_path;
        WpTemplate templ;
    };
    const std::vector<Document> &documents() const { return documents_; }
    // The active document's story, "" without one.
    std::string story_text(int story) const;
    int seek_view() const { return seek_view_; }
    bool visible() const { return visible_; }
    bool activated() const { return activated_; }
    bool quit() const { return quit_; }
    const std::string &macro_name() const { return macro_name_; }
    const std::vector<WpValue> &macro_args() const { return macro_args_; }
    // The objects still referenced, as "Kind#id" texts in id order.
    std::vector<std::string> live_objects() const;

private:
    struct Object {
        Kind kind;
        int refs = 1;
    };

    std::uint32_t new_object(Kind kind);
    void write(const std::string &line);
    void write_text(int story);
    const Object &object_of(std::uint32_t object) const;
    WpValue invoke_member(Kind kind, int dispid, int invoke_kind, const std::vector<WpValue> &args);
    WpValue documents_add(const std::vector<WpValue> &args);
    WpValue find_execute(const std::vector<WpValue> &args);
    WpValue run_macro(const std::vector<WpValue> &args);
    void set_seek(const std::vector<WpValue> &args);
    Document &active_document();

    WpSwitches switches_;
    std::map<std::uint32_t, Object> objects_;
    std::uint32_t next_id_ = 1;
    std::vector<std::string> journal_;
    std::vector<Document> documents_;
    int seek_view_ = kWpMainStory;
    bool visible_ = false;
    bool activated_ = false;
    bool quit_ = false;
    std::string macro_name_;
    std::vector<WpValue> macro_args_;
};

const char *wp_kind_name(WpServer::Kind kind);
