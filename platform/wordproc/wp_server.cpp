// The stand-in word processor's model and its members by DISPID.
#include "platform/wordproc/wp_server.h"

#include <cstdio>
#include <sstream>

namespace {

// Keeps a word processor's state in memory and answers calls on numbered objects, writing a
// journal as it goes. invoke records the call, invoke_member picks the member by object kind,
// DISPID and invoke kind, and a WpFault is recorded and passed on to the caller. An object is just
// a kind and a reference count: documents, seek view and flags belong to the server, so two
// Selection objects act on the same text. create_application gives the first object; property gets
// and Documents.Add give further ones, which their receiver must release.
std::string hex32(std::int64_t value)
{
    char text[16];
    // The mask drops the sign extension of a negative HRESULT, so -2147352572 prints as
    // 0x80020004.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value & 0xFFFFFFFF));
    return text;
}

const char *vt_name(std::uint16_t vt)
{
    switch (vt) {
    case kWpEmpty: return "EMPTY";
    case kWpI2: return "I2";
    case kWpI4: return "I4";
    case kWpBstr: return "BSTR";
    case kWpDispatch: return "DISPATCH";
    case kWpError: return "ERROR";
    case kWpBool: return "BOOL";
    default: return "OTHER";
    }
}

// Journal lines hold one line each: a story's line breaks are written as "\n". Backslashes
// stay as they are, so Windows paths read as given.
std::string one_line(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    return out;
}

char lower(char c)
{
    // Only ASCII letters fold; other code page bytes must match exactly, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_at(const std::string &text, size_t at, const std::string &find, bool match_case)
{
    if (at + find.size() > text.size())
        return false;
    for (size_t i = 0; i < find.size(); i++)
        if (match_case ? text[at + i] != find[i] : lower(text[at + i]) != lower(find[i]))
            return false;
    return true;
}

const WpValue &arg(const std::vector<WpValue> &args, size_t index)
{
    // Static because a reference to it is returned; a trailing argument the caller left out then
    // reads like one passed as omitted.
    static const WpValue omitted = WpValue::omitted();
    return index < args.size() ? args[index] : omitted;
}

std::int64_t as_number(const WpValue &value, std::int64_t if_omitted)
{
    if (value.is_omitted() || value.vt == kWpEmpty)
        return if_omitted;
    if (value.vt == kWpBstr)
        throw WpFault(kWpTypeMismatch, "Type mismatch.");
    return value.number;
}

std::string as_text(const WpValue &value)
{
    if (value.vt == kWpBstr)
        return value.text;
    if (value.is_omitted() || value.vt == kWpEmpty)
        return {};
    return std::to_string(value.number);
}

} // namespace

std::string wp_value_text(const WpValue &value)
{
    std::string out = value.by_ref ? "ref " : "";
    out += vt_name(value.vt);
    out += ":";
    switch (value.vt) {
    case kWpBstr: out += one_line(value.text); break;
    case kWpError: out += hex32(value.number); break;
    case kWpDispatch: out += std::to_string(value.object); break;
    case kWpEmpty: break;
    default: out += std::to_string(value.number); break;
    }
    return out;
}

std::string wp_values_text(const std::vector<WpValue> &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); i++)
        out += (i ? ", " : "") + wp_value_text(values[i]);
    return out;
}

WpSwitches wp_switches_parse(const std::string &text)
{
    WpSwitches out;
    std::istringstream in(text);
    std::string word;
    // Words must match exactly, spaces included: "create,add" sets both switches, while "create,
    // add" sets only the first.
    while (std::getline(in, word, ',')) {
        if (word == "create")
            out.fail_create = true;
        else if (word == "add")
            out.fail_add = true;
    }
    return out;
}

const char *wp_kind_name(WpServer::Kind kind)
{
    switch (kind) {
    case WpServer::Kind::Application: return "Application";
    case WpServer::Kind::Documents: return "Documents";
    case WpServer::Kind::Document: return "Document";
    case WpServer::Kind::Window: return "Window";
    case WpServer::Kind::Pane: return "Pane";
    case WpServer::Kind::View: return "View";
    case WpServer::Kind::Selection: return "Selection";
    case WpServer::Kind::Find: return "Find";
    }
    return "?";
}

WpServer::WpServer(WpSwitches switches) : switches_(switches) {}

void WpServer::write(const std::string &line)
{
    journal_.push_back(line);
    if (on_journal_line)
        on_journal_line(line);
}

void WpServer::write_text(int story)
{
    const std::string text = story_text(story);
    write(std::string("text ") + wp_story_name(story) + ": " + one_line(text));
    if (story == kWpMainStory && on_main_text)
        on_main_text(text);
}

std::uint32_t WpServer::new_object(Kind kind)
{
    // Ids count up from 1 and are not taken again after a release, so a stale id finds nothing
    // rather than a newer object. The single reference belongs to whoever receives the id.
    const std::uint32_t id = next_id_++;
    objects_[id] = Object{kind, 1};
    return id;
}

std::uint32_t WpServer::create_application()
{
    if (switches_.fail_create) {
        write("fail create");
        throw WpFault(static_cast<std::int32_t>(0x80080005u), "Server execution failed");
    }
    const std::uint32_t id = new_object(Kind::Application);
    write("create Application#" + std::to_string(id));
    return id;
}

bool WpServer::exists(std::uint32_t object) const
{
    return objects_.count(object) != 0;
}

const WpServer::Object &WpServer::object_of(std::uint32_t object) const
{
    const auto found = objects_.find(object);
    if (found == objects_.end())
        throw WpFault(static_cast<std::int32_t>(0x80010108u), "The object invoked has disconnected from its clients.");
    return found->second;
}

WpServer::Kind WpServer::kind_of(std::uint32_t object) const
{
    return object_of(object).kind;
}

void WpServer::add_ref(std::uint32_t object)
{
    const auto found = objects_.find(object);
    if (found != objects_.end())
        found->second.refs++;
}

void WpServer::release(std::uint32_t object)
{
    const auto found = objects_.find(object);
    if (found == objects_.end())
        return;
    // Dropping an earlier reference leaves no journal line; only the last one is reported.
    if (--found->second.refs > 0)
        return;
    // The name is built before erase, which invalidates found, and the live list after it, so the
    // released object is not listed. Dropping the last reference to Documents#2 beside
    // Application#1 writes "release Documents#2", then "live Application#1".
    const std::string name = std::string(wp_kind_name(found->second.kind)) + "#" + std::to_string(object);
    objects_.erase(found);
    std::string live = "live";
    for (const std::string &each : live_objects())
        live += " " + each;
    write("release " + name);
    write(live);
}

std::vector<std::string> WpServer::live_objects() const
{
    std::vector<std::string> out;
    for (const auto &[id, object] : objects_)
        out.push_back(std::string(wp_kind_name(object.kind)) + "#" + std::to_string(id));
    return out;
}

std::string WpServer::story_text(int story) const
{
    if (documents_.empty())
        return {};
    // find is used rather than [], so asking for a story the template lacks does not create it; it
    // reads as empty.
    const auto &stories = documents_.back().templ.stories;
    const auto found = stories.find(story);
    return found == stories.end() ? std::string() : found->second;
}

WpServer::Document &WpServer::active_document()
{
    if (documents_.empty())
        throw WpFault(kWpException, "This command is not available because no document is open.");
    // The newest document is the active one. Adding another may move the vector's storage, so this
    // reference must not be kept across documents_add.
    return documents_.back();
}

int WpServer::dispid_of(std::uint32_t object, const std::string &name) const
{
    static const struct {
        Kind kind;
        const char *name;
        int dispid;
    } kNames[] = {
        {Kind::Application, "Documents", wp_dispid::kAppDocuments},
        {Kind::Application, "ActiveWindow", wp_dispid::kAppActiveWindow},
        {Kind::Application, "Selection", wp_dispid::kAppSelection},
        {Kind::Application, "Visible", wp_dispid::kAppVisible},
        {Kind::Application, "Quit", wp_dispid::kAppQuit},
        {Kind::Application, "Activate", wp_dispid::kAppActivate},
        {Kind::Application, "Run", wp_dispid::kAppRun},
        {Kind::Application, "Name", wp_dispid::kAppName},
        {Kind::Documents, "Add", wp_dispid::kDocumentsAdd},
        {Kind::Documents, "Count", wp_dispid::kDocumentsCount},
        {Kind::Find, "Execute", wp_dispid::kFindExecute},
        {Kind::Selection, "Find", wp_dispid::kSelectionFind},
        {Kind::Selection, "HomeKey", wp_dispid::kSelectionHomeKey},
        {Kind::Window, "ActivePane", wp_dispid::kWindowActivePane},
        {Kind::Pane, "View", wp_dispid::kPaneView},
        {Kind::View, "SeekView", wp_dispid::kViewSeekView},
    };
    const auto found = objects_.find(object);
    if (found == objects_.end())
        return -1;
    for (const auto &n : kNames) {
        if (n.kind != found->second.kind)
            continue;
        const std::string member = n.name;
        // same_at alone accepts a prefix, so the equal sizes make it a whole name: "documents"
        // finds Documents, "Doc" does not.
        if (member.size() == name.size() && same_at(member, 0, name, false))
            return n.dispid;
    }
    return -1;
}

WpValue WpServer::invoke(std::uint32_t object, int dispid, int kind, const std::vector<WpValue> &args)
{
    // An unknown object throws here, before the call line is written, and leaves no trace in the
    // journal.
    const Kind object_kind = object_of(object).kind;
    // This compares the whole value while invoke_member tests single bits: a combined method and
    // get, 1 + 2 = 3, is shown as "method" yet still reads a property.
    const char *kind_text = kind == kWpPropertyGet ? "get" : kind == kWpPropertyPut ? "put" : "method";
    const std::string who = std::string(wp_kind_name(object_kind)) + "#" + std::to_string(object);
    write("call " + who + " " + std::to_string(dispid) + " " + kind_text + " (" + wp_values_text(args) + ")");
    try {
        return invoke_member(object_kind, dispid, kind, args);
    } catch (const WpFault &fault) {
        write("fail " + who + " " + std::to_string(dispid) + ": " + hex32(fault.hresult()) + " " + fault.what());
        throw;
    }
}

WpValue WpServer::invoke_member(Kind kind, int dispid, int invoke_kind, const std::vector<WpValue> &args)
{
    // Each get makes a new object with its own id, so reading Documents twice gives two objects to
    // release.
    const auto object = [this](Kind made) {
        WpValue value;
        value.vt = kWpDispatch;
        value.object = new_object(made);
        return value;
    };
    const bool get = invoke_kind & kWpPropertyGet;
    const bool put = invoke_kind & kWpPropertyPut;
    const bool method = invoke_kind & kWpMethod;
    switch (kind) {
    case Kind::Application:
        if (dispid == wp_dispid::kAppDocuments && get)
            return object(Kind::Documents);
        if (dispid == wp_dispid::kAppActiveWindow && get) {
            // Called for its throw alone, and before the object is made, so a failed get leaves no
            // object behind.
            active_document();
            return object(Kind::Window);
        }
        if (dispid == wp_dispid::kAppSelection && get) {
            active_document();
            return object(Kind::Selection);
        }
        if (dispid == wp_dispid::kAppVisible && put) {
            visible_ = as_number(arg(args, 0), 0) != 0;
            if (on_visible)
                on_visible(visible_);
            return {};
        }
        if (dispid == wp_dispid::kAppVisible && get)
            return WpValue::boolean(visible_);
        if (dispid == wp_dispid::kAppQuit && method) {
            // Quit changes flags only: objects and documents stay, so clients still release what
            // they hold.
            quit_ = true;
            visible_ = false;
            if (on_visible)
                on_visible(false);
            return {};
        }
        if (dispid == wp_dispid::kAppActivate && method) {
            activated_ = true;
            if (on_activate)
                on_activate();
            return {};
        }
        if (dispid == wp_dispid::kAppRun && method)
            return run_macro(args);
        if (dispid == wp_dispid::kAppName && get)
            return WpValue::text_of("Vellumcast Writer");
        break;
    case Kind::Documents:
        if (dispid == wp_dispid::kDocumentsAdd && method) {
            documents_add(args);
            return object(Kind::Document);
        }
        if (dispid == wp_dispid::kDocumentsCount && get)
            return WpValue::long_of(static_cast<std::int32_t>(documents_.size()));
        break;
    case Kind::Window:
        if (dispid == wp_dispid::kWindowActivePane && get)
            return object(Kind::Pane);
        break;
    case Kind::Pane:
        if (dispid == wp_dispid::kPaneView && get)
            return object(Kind::View);
        break;
    case Kind::View:
        if (dispid == wp_dispid::kViewSeekView && put) {
            set_seek(args);
            return {};
        }
        if (dispid == wp_dispid::kViewSeekView && get)
            return WpValue::long_of(seek_view_);
        break;
    case Kind::Selection:
        if (dispid == wp_dispid::kSelectionFind && get)
            return object(Kind::Find);
        if (dispid == wp_dispid::kSelectionHomeKey && method) {
            active_document();
            return WpValue::long_of(0);
        }
        break;
    case Kind::Find:
        if (dispid == wp_dispid::kFindExecute && method)
            return find_execute(args);
        break;
    case Kind::Document:
        break;
    }
    // A known DISPID with the wrong invoke kind also ends here, such as a put on Documents.
    throw WpFault(kWpMemberNotFound, "Unknown name.");
}

WpValue WpServer::documents_add(const std::vector<WpValue> &args)
{
    if (switches_.fail_add)
        throw WpFault(kWpException, "The document could not be created.");
    const std::string path = as_text(arg(args, 0));
    // The document is built aside and stored only once its template is read, so a failure leaves
    // the document list and seek view as they were.
    Document document;
    document.template_path = path;
    if (!path.empty()) {
        std::string error;
        if (!wp_template_read(path, document.templ, error))
            throw WpFault(kWpException, error);
    }
    // emplace keeps a main text the template brought and adds an empty one otherwise, so a
    // document made without a template still has a story for the view to show.
    document.templ.stories.emplace(kWpMainStory, "");
    documents_.push_back(std::move(document));
    seek_view_ = kWpMainStory;
    // document was moved from, so the stored one is read. write_text looks at the last document,
    // so this must follow push_back; stories come out in code order, main (0) before header (9).
    for (const auto &[story, text] : documents_.back().templ.stories)
        write_text(story);
    return {};
}

void WpServer::set_seek(const std::vector<WpValue> &args)
{
    const Document &document = active_document();
    // An omitted argument becomes -1, which no story uses, and so fails. seek_view_ changes only
    // after the check, so a failed seek keeps the current view.
    const int story = static_cast<int>(as_number(arg(args, 0), -1));
    if (!document.templ.stories.count(story))
        throw WpFault(kWpException, "The requested member of the collection does not exist.");
    seek_view_ = story;
}

WpValue WpServer::find_execute(const std::vector<WpValue> &args)
{
    Document &document = active_document();
    // Arguments are taken by position: 0 the text to find, 1 match case, 9 the replacement, 10 the
    // replace mode. Those in between are ignored.
    const std::string find = as_text(arg(args, 0));
    const bool match_case = as_number(arg(args, 1), 0) != 0;
    const std::string replacement = as_text(arg(args, 9));
    const std::int64_t replace = as_number(arg(args, 10), 0);
    // set_seek and documents_add keep seek_view_ on a story the document has, so [] adds none
    // here. The reference lets the result be stored back.
    std::string &text = document.templ.stories[seek_view_];
    // An empty search would match everywhere and advance by zero, so replacing every match would
    // never end.
    if (find.empty())
        return WpValue::boolean(false);
    // Replace: 0 finds only, 1 replaces the first occurrence, 2 every one.
    bool found = false;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // The scan reads text and builds out, so inserted text is not searched again. Replacing
        // "a" by "aa" in "aba" gives "aaba" in mode 1 and "aabaa" in mode 2.
        if (same_at(text, at, find, match_case) && (replace == 2 || (replace == 1 && !found))) {
            out += replacement;
            at += find.size();
            found = true;
            continue;
        }
        // Matches that are not replaced, in mode 0 or after the first in mode 1, are copied
        // character by character; found still has to record them.
        found = found || same_at(text, at, find, match_case);
        out += text[at++];
    }
    if (replace != 0 && found) {
        text = out;
        write_text(seek_view_);
    }
    return WpValue::boolean(found);
}

WpValue WpServer::run_macro(const std::vector<WpValue> &args)
{
    const Document &document = active_document();
    const std::string name = as_text(arg(args, 0));
    const auto found = document.templ.macros.find(name);
    if (found == document.templ.macros.end())
        throw WpFault(kWpException, "Unable to run the specified macro");
    // The parser drops macros without a name, so an empty args has already thrown above and
    // begin() + 1 stays in range. Name and arguments are recorded before the failure check, so a
    // failing macro shows them too.
    macro_name_ = name;
    macro_args_.assign(args.begin() + 1, args.end());
    if (found->second.fails)
        throw WpFault(kWpException, found->second.reason);
    return {};
}
