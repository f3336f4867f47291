// The stand-in machine's class library: what the Java bridge uses of java.lang and the classes
// of the runtime's archive vnt4.jar (com.vantorell.jni), with their methods written in C++ as
// the archive's Java does them, as far as the bridge can tell: the loader finds classes by
// name, the class tag factory gives a handler for a tag that names a handler class, the peers
// keep their id, the exception describer gives "class: message". Natives are registered into
// these classes as into a machine's; a registered method is a native.
//
// The archive's classes are found only while the machine's class path names vnt4.jar, as a
// machine finds them only there. One class of the stand-in's own, the recording handler, has
// every method it is asked for: each records its call for the test and answers what the test
// set (or throws what it set).
#include <cctype>
#include <mutex>

#include "platform/jvm/jvm_model.h"
#include "platform/jvm/vntjvm.h"

namespace standin {

namespace {

// Keeps a table of classes by slashed name and answers lookups of classes, methods and fields in
// it. define_classes fills it once, supers before subclasses; set_class_path then decides whether
// find_class shows the archive's part. A method carries either a C++ body, which gets a Call and
// returns a jvalue, or a native function put there by register_native. This lock guards the table
// and the classes' member lists, and it is recursive because the lookups call one another while
// holding it. The recording handler's log and its set answer have a lock of their own.
std::recursive_mutex model_lock;
std::map<std::string, Class *> classes;
// False until set_class_path names the archive, so its classes are defined but not found before
// that.
bool archive_on_class_path = false;

std::mutex calls_lock;
std::vector<std::string> calls_log;
int handler_answer = 0;
std::string handler_throws; // empty: the handler does not throw

// "java/lang/String" becomes "java.lang.String"; the table uses the slashed form, texts and tags
// the dotted one.
std::string dotted(std::string name)
{
    for (char &c : name)
        if (c == '/')
            c = '.';
    return name;
}

std::string slashed(std::string name)
{
    for (char &c : name)
        if (c == '.')
            c = '/';
    return name;
}

// The super and the interfaces must already be in the table, as at() throws for a missing name.
// The caller holds model_lock. Nothing checks for an earlier class of the same name, whose entry
// would be replaced, so callers make sure that there is none.
Class *define(const char *name, const char *super, std::initializer_list<const char *> interfaces = {},
              bool archive = true)
{
    auto *cls = new Class;
    cls->name = name;
    cls->super = super ? classes.at(super) : nullptr;
    for (const char *interface_name : interfaces)
        cls->interfaces.push_back(classes.at(interface_name));
    cls->in_archive = archive;
    // While Object and Class themselves are being made there is no Class in the table yet, so the
    // mirror gets the new class as its own; define_java_lang puts that right for Object.
    Class *class_class = classes.count("java/lang/Class") ? classes.at("java/lang/Class") : cls;
    cls->mirror = new_object(class_class);
    cls->mirror->mirror_of = cls;
    classes[name] = cls;
    return cls;
}

Class *define_interface(const char *name)
{
    Class *cls = define(name, nullptr);
    cls->is_interface = true;
    return cls;
}

// The caller holds model_lock. A null body marks a native, which register_native may fill; any
// other body is final. The result of parse_signature is not looked at, so a signature that comes
// from outside has to be parsed by the caller first.
Method &method(Class *cls, const char *name, const char *signature, Body body, bool is_static = false)
{
    Method &added = cls->methods.emplace_back();
    added.owner = cls;
    added.name = name;
    added.signature = signature;
    added.is_static = is_static;
    added.body = body;
    parse_signature(signature, added.parameters, added.result);
    return added;
}

Field &field(Class *cls, const char *name, const char *signature)
{
    Field &added = cls->fields.emplace_back();
    added.owner = cls;
    added.name = name;
    added.signature = signature;
    return added;
}

// Fields of object type hold the object itself (never a reference).
void set_object_field(Object *self, const char *name, const char *signature, Object *value)
{
    if (Field *f = find_field(self->cls, name, signature))
        self->values[f].l = reinterpret_cast<jobject>(value);
}

// For methods that have nothing to do. Unlike a null body it counts as an implementation, so
// register_native refuses to replace it.
jvalue none(Call &) { return jvalue{}; }

jvalue object_result(Object *object)
{
    jvalue result{};
    result.l = local_ref(object);
    return result;
}

// ---- java.lang ----
jvalue throwable_with_message(Call &call)
{
    Object *message = deref(call.args[0].l);
    call.self->chars = message ? message->chars : std::u16string();
    // Kept apart from the text so that a null message and an empty one stay different: getMessage
    // gives null for the first and "" for the second.
    call.self->has_message = message != nullptr;
    return jvalue{};
}

jvalue throwable_message(Call &call)
{
    return object_result(call.self->has_message ? new_string(call.self->chars) : nullptr);
}

// Gives "java.lang.IllegalStateException: boom" with the message "boom", and the class name alone
// without a message.
std::string describe(const Object *thrown)
{
    std::string text = dotted(thrown->cls->name);
    if (thrown->has_message)
        text += ": " + utf8_of(thrown->chars);
    return text;
}

jvalue throwable_text(Call &call) { return object_result(new_string_utf8(describe(call.self).c_str())); }

// ---- com.vantorell.jni ----
jvalue peer_init(Call &call)
{
    // The field is declared in Widget and find_field climbs to it, so one body serves the peers
    // derived from Widget too.
    if (Field *id = find_field(call.self->cls, "id", "I"))
        call.self->values[id].i = call.args[0].i;
    return jvalue{};
}

jvalue peer_id(Call &call)
{
    jvalue result{};
    if (Field *id = find_field(call.self->cls, "id", "I"))
        result.i = call.self->values[id].i;
    return result;
}

// Takes the dotted name and returns the class's mirror. The lookup goes through find_class, so a
// class of the archive is missing here while the class path does not name it. The second argument,
// a boolean, is not used.
jvalue loader_load_class(Call &call)
{
    Object *name = deref(call.args[0].l);
    if (!name) {
        throw_new("java/lang/NullPointerException", "loadClass");
        return jvalue{};
    }
    const std::string text = text_of(name);
    Class *cls = find_class(slashed(text));
    if (!cls) {
        // The message is the name as the caller wrote it, not its slashed form.
        throw_new("java/lang/ClassNotFoundException", text);
        return jvalue{};
    }
    return object_result(cls->mirror);
}

jvalue loader_set_vtl_loader(Call &call)
{
    Object *loader = deref(call.args[0].l);
    // A loader given itself stores null, so the field never points back at its own object.
    set_object_field(call.self, "vtlLoader", "Lcom/vantorell/jni/Loader;", loader == call.self ? nullptr : loader);
    return jvalue{};
}

jvalue loader_discard(Call &call)
{
    set_object_field(call.self, "vtlLoader", "Lcom/vantorell/jni/Loader;", nullptr);
    return jvalue{};
}

jvalue factory_init(Call &call)
{
    set_object_field(call.self, "application", "Lcom/vantorell/jni/ApplicationInterface;", deref(call.args[0].l));
    return jvalue{};
}

// A handler for a tag: one object per handler class, made on first request; null for a tag
// that names no handler class.
jvalue factory_handler(Call &call)
{
    static std::map<Class *, Object *> handlers;
    Object *tag = deref(call.args[0].l);
    Class *cls = tag ? find_class(slashed(text_of(tag))) : nullptr;
    // A class that exists but is not open, such as java.lang.String, is no handler either and
    // gives null without an exception.
    if (!cls || !cls->open)
        return object_result(nullptr);
    // Guards the static map. It is keyed by class alone, so getScreenHandler and getGridHandler
    // give the same object for the same tag.
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    Object *&handler = handlers[cls];
    if (!handler)
        handler = new_object(cls);
    return object_result(handler);
}

jvalue describe_exception(Call &call)
{
    Object *thrown = deref(call.args[0].l);
    // A null throwable gives an empty string rather than an exception.
    return object_result(new_string_utf8(thrown ? describe(thrown).c_str() : ""));
}

// The recording handler's every method: "name" and its arguments, a peer by its id.
jvalue record_call(Call &call)
{
    const Method &m = *call.method;
    std::string entry = m.name;
    for (std::size_t i = 0; i < call.args.size() && i < m.parameters.size(); i++) {
        entry += ' ';
        const jvalue &value = call.args[i];
        // These are the letters parse_signature stores, where an array counts as L like any
        // object.
        switch (m.parameters[i]) {
        case 'Z': entry += value.z ? "true" : "false"; break;
        case 'I': entry += std::to_string(value.i); break;
        case 'J': entry += std::to_string(value.j); break;
        case 'D': entry += std::to_string(value.d); break;
        case 'L': {
            Object *object = deref(value.l);
            // Any object with an int field id is logged by its number; only without one does its
            // class matter. A string gives its text, anything else its dotted class name.
            Field *id = object ? find_field(object->cls, "id", "I") : nullptr;
            if (!object)
                entry += "null";
            else if (id)
                entry += std::to_string(object->values[id].i);
            else if (object->cls->name == "java/lang/String")
                entry += text_of(object);
            else
                entry += dotted(object->cls->name);
            break;
        }
        default: entry += '?'; break;
        }
    }
    std::string throws;
    int answer = 0;
    {
        // The call is logged and the settings are copied in one step, so an answer changed from
        // another thread cannot mix with the old one. The lock is released before anything is
        // thrown.
        std::lock_guard<std::mutex> guard(calls_lock);
        calls_log.push_back(entry);
        throws = handler_throws;
        answer = handler_answer;
    }
    jvalue result{};
    if (!throws.empty()) {
        throw_new("java/lang/IllegalStateException", throws);
        return result;
    }
    // An answer of 1 gives true, 1 or 1.0 as the signature asks. An object result stays null, and
    // for a void method the value has no meaning.
    switch (m.result) {
    case 'Z': result.z = answer != 0; break;
    case 'D': result.d = answer; break;
    case 'J': result.j = answer; break;
    case 'L': break;
    default: result.i = answer; break;
    }
    return result;
}

void define_java_lang()
{
    // Object and Class first: every class's mirror is a Class.
    Class *object = define("java/lang/Object", nullptr, {}, false);
    method(object, "<init>", "()V", none);
    Class *class_class = define("java/lang/Class", "java/lang/Object", {}, false);
    // Object's mirror was made before Class existed and got Object as its class; both mirrors are
    // set to Class here.
    object->mirror->cls = class_class;
    class_class->mirror->cls = class_class;
    define("java/lang/String", "java/lang/Object", {}, false);
    Class *throwable = define("java/lang/Throwable", "java/lang/Object", {}, false);
    method(throwable, "getMessage", "()Ljava/lang/String;", throwable_message);
    method(throwable, "toString", "()Ljava/lang/String;", throwable_text);
    // Each super stands above the classes that need it, because define looks it up at once. A new
    // row has to keep that order.
    const char *exceptions[][2] = {
        {"java/lang/Exception", "java/lang/Throwable"},
        {"java/lang/Error", "java/lang/Throwable"},
        {"java/lang/RuntimeException", "java/lang/Exception"},
        {"java/lang/ReflectiveOperationException", "java/lang/Exception"},
        {"java/lang/ClassNotFoundException", "java/lang/ReflectiveOperationException"},
        {"java/lang/IllegalStateException", "java/lang/RuntimeException"},
        {"java/lang/IllegalMonitorStateException", "java/lang/RuntimeException"},
        {"java/lang/UnsupportedOperationException", "java/lang/RuntimeException"},
        {"java/lang/NullPointerException", "java/lang/RuntimeException"},
        {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException"},
        {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
        {"java/lang/StringIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
        {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException"},
        {"java/lang/LinkageError", "java/lang/Error"},
        {"java/lang/NoClassDefFoundError", "java/lang/LinkageError"},
        {"java/lang/UnsatisfiedLinkError", "java/lang/LinkageError"},
        {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"},
        {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError"},
        {"java/lang/NoSuchFieldError", "java/lang/IncompatibleClassChangeError"},
    };
    method(throwable, "<init>", "()V", none);
    method(throwable, "<init>", "(Ljava/lang/String;)V", throwable_with_message);
    for (const auto &row : exceptions) {
        Class *cls = define(row[0], row[1], {}, false);
        // Constructors are not inherited in find_method, so each exception class needs its own
        // pair.
        method(cls, "<init>", "()V", none);
        method(cls, "<init>", "(Ljava/lang/String;)V", throwable_with_message);
    }
}

void define_archive()
{
    // The interfaces come first, since the classes below name them and define expects to find
    // them.
    const char *interfaces[] = {"ApplicationInterface", "WidgetInterface",   "ScreenInterface",
                                "FieldInterface",       "GridInterface",     "GroupInterface",
                                "FactoryInterface",     "ComFunctionsInterface", "WSFunctionsInterface",
                                "WLEServerFunctionsInterface", "TPFunctionsInterface"};
    for (const char *name : interfaces)
        define_interface(("com/vantorell/jni/" + std::string(name)).c_str());

    // The peers: each made with its object's id, which the natives read from the field "id".
    Class *widget = define("com/vantorell/jni/Widget", "java/lang/Object", {"com/vantorell/jni/WidgetInterface"});
    // Declared once here; the five peers below inherit the field and getId but get a constructor
    // each.
    field(widget, "id", "I");
    method(widget, "getId", "()I", peer_id);
    struct Peer {
        const char *name, *interface_name;
    } peers[] = {
        {"com/vantorell/jni/Application", "com/vantorell/jni/ApplicationInterface"},
        {"com/vantorell/jni/Screen", "com/vantorell/jni/ScreenInterface"},
        {"com/vantorell/jni/Field", "com/vantorell/jni/FieldInterface"},
        {"com/vantorell/jni/Grid", "com/vantorell/jni/GridInterface"},
        {"com/vantorell/jni/Group", "com/vantorell/jni/GroupInterface"},
    };
    method(widget, "<init>", "(I)V", peer_init);
    for (const Peer &peer : peers)
        method(define(peer.name, "com/vantorell/jni/Widget", {peer.interface_name}), "<init>", "(I)V", peer_init);

    Class *loader = define("com/vantorell/jni/Loader", "java/lang/Object");
    field(loader, "vtlLoader", "Lcom/vantorell/jni/Loader;");
    // Leaves vtlLoader alone; only setVtlLoader and discard write it.
    method(loader, "<init>", "()V", none);
    method(loader, "loadClass", "(Ljava/lang/String;Z)Ljava/lang/Class;", loader_load_class);
    method(loader, "setVtlLoader", "(Lcom/vantorell/jni/Loader;)V", loader_set_vtl_loader);
    method(loader, "addPath", "(Ljava/lang/String;)V", none);
    method(loader, "discard", "()V", loader_discard);

    Class *factory = define("com/vantorell/jni/ClassTagFactory", "java/lang/Object",
                            {"com/vantorell/jni/FactoryInterface"});
    field(factory, "application", "Lcom/vantorell/jni/ApplicationInterface;");
    method(factory, "<init>", "(Lcom/vantorell/jni/ApplicationInterface;)V", factory_init);
    const char *handlers[] = {"Screen",      "Group",    "Grid",       "TabCard",  "DynamicLabel",
                              "Text",        "Button",   "Togglebutton", "Radiobutton", "Checkbox",
                              "Optionmenu",  "Listbox",  "Scale",      "Combobox", "ActiveX"};
    // "Screen" gives getScreenHandler with the result type Lcom/vantorell/jni/ScreenHandler;. That
    // type is only text to match in find_method, and no class of that name is defined here.
    for (const char *kind : handlers) {
        const std::string getter = std::string("get") + kind + "Handler";
        const std::string signature = std::string("(Ljava/lang/String;)Lcom/vantorell/jni/") + kind + "Handler;";
        method(factory, getter.c_str(), signature.c_str(), factory_handler);
    }

    Class *describer = define("com/vantorell/jni/ExceptionDescriber", "java/lang/Object");
    // Static, so find_method gives it only when asked for a static method.
    method(describer, "describe", "(Ljava/lang/Throwable;)Ljava/lang/String;", describe_exception, true);

    // The service objects the natives hand out.
    method(define("com/vantorell/jni/WSFunctions", "java/lang/Object", {"com/vantorell/jni/WSFunctionsInterface"}),
           "<init>", "()V", none);
    method(define("com/vantorell/jni/WLEServerFunctions", "java/lang/Object",
                  {"com/vantorell/jni/WLEServerFunctionsInterface"}),
           "<init>", "()V", none);
    method(define("com/vantorell/jni/ComFunctions", "java/lang/Object", {"com/vantorell/jni/ComFunctionsInterface"}),
           "<init>", "(Lcom/vantorell/jni/ApplicationInterface;)V", none);
    method(define("com/vantorell/jni/TPFunctions", "java/lang/Object", {"com/vantorell/jni/TPFunctionsInterface"}),
           "<init>", "(Lcom/vantorell/jni/ApplicationInterface;)V", none);

    // The classes that hold only the runtime's and the managers' static natives.
    for (const char *name : {"com/vantorell/jni/CFunctions", "com/vantorell/jni/DMFunctions",
                             "com/vantorell/jni/TMFunctions"})
        define(name, "java/lang/Object")->static_natives = true;

    // Not marked as part of the archive, so it is found whatever the class path says. The tag is
    // dotted and the table wants slashes.
    Class *handler = define(slashed(VNTJVM_HANDLER_TAG).c_str(), "java/lang/Object", {}, false);
    // Lets find_method add methods on demand and factory_handler accept the class.
    handler->open = true;
    method(handler, "<init>", "()V", none);
}

// Only ';' separates entries. "C:\lib\VNT4.JAR;x.jar" matches by its first entry, "vnt4.jar.bak"
// does not, and an empty path gives one empty entry and false.
bool names_archive(const std::string &path)
{
    // An entry whose file is vnt4.jar, in either case and with either separator.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string entry = path.substr(start, end - start);
        std::size_t slash = entry.find_last_of("/\\");
        std::string file = slash == std::string::npos ? entry : entry.substr(slash + 1);
        for (char &c : file)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (file == "vnt4.jar")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void define_classes()
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    // A second call changes nothing, so natives already registered and methods already added stay.
    if (!classes.empty())
        return;
    define_java_lang();
    define_archive();
}

void set_class_path(const std::string &path)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    // Each call replaces the last answer: a path without the archive hides its classes again,
    // though a Class pointer obtained earlier stays usable.
    archive_on_class_path = names_archive(path);
}

// Looks in the whole table, archive or not; find_class is the lookup that respects the class path.
Class *class_named(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    auto found = classes.find(name);
    return found == classes.end() ? nullptr : found->second;
}

Class *find_class(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    Class *cls = class_named(name);
    return cls && (!cls->in_archive || archive_on_class_path) ? cls : nullptr;
}

Class *array_class(Class *element)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    // For java/lang/String this is "[Ljava/lang/String;". The class is made on first request and
    // then found in the table, so equal element names share one array class. The element must not
    // be null.
    const std::string name = "[L" + element->name + ";";
    if (Class *cls = class_named(name))
        return cls;
    Class *cls = define(name.c_str(), "java/lang/Object", {}, false);
    return cls;
}

// "(I[Ljava/lang/String;Z)V" gives the parameters "ILZ" and the result V. On false, parameters may
// hold the types read so far and must not be used.
bool parse_signature(const std::string &signature, std::string &parameters, char &result)
{
    parameters.clear();
    // The shortest valid signature is "()V", three characters.
    if (signature.size() < 3 || signature[0] != '(')
        return false;
    std::size_t at = 1;
    // One type at at: its letter, at moved past it; 0 when malformed.
    auto type = [&](bool may_be_void) -> char {
        std::size_t dims = 0;
        while (at < signature.size() && signature[at] == '[') {
            ++dims;
            ++at;
        }
        if (at >= signature.size())
            return 0;
        char c = signature[at++];
        if (c == 'L') {
            // A class name has to be there and end in ';', so "L;" is malformed.
            std::size_t end = signature.find(';', at);
            if (end == std::string::npos || end == at)
                return 0;
            at = end + 1;
        } else if (std::string("ZBCSIJFD").find(c) == std::string::npos && !(c == 'V' && may_be_void && !dims)) {
            return 0;
        }
        // An array is a reference whatever its elements are, so "[I" counts as L. An array of void
        // was refused above.
        return dims ? 'L' : c;
    };
    while (at < signature.size() && signature[at] != ')') {
        char c = type(false);
        if (!c)
            return false;
        parameters += c;
    }
    if (at >= signature.size())
        return false;
    ++at;
    result = type(true);
    // Text after the result type, as in "()VI", makes the signature malformed.
    return result != 0 && at == signature.size();
}

// Searches the class and then its supers, so an override wins. The kind must match as well: a
// static method is not found by an instance lookup, nor the other way round.
Method *find_method(Class *cls, const std::string &name, const std::string &signature, bool is_static)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    // Constructors are the class's own; other methods are inherited.
    for (Class *at = cls; at; at = name == "<init>" ? nullptr : at->super)
        for (Method &m : at->methods)
            if (m.name == name && m.signature == signature && m.is_static == is_static)
                return &m;
    // Statics and constructors are never made up, not even for an open class.
    if (is_static || name == "<init>")
        return nullptr;
    for (Class *at = cls; at; at = at->super) {
        if (!at->open)
            continue;
        std::string parameters;
        char result = 0;
        if (!parse_signature(signature, parameters, result))
            return nullptr;
        // Added to the open class itself, so the next request for this name and signature finds it
        // in the first search. The signature has just been parsed, as method() needs.
        return &method(at, name.c_str(), signature.c_str(), record_call);
    }
    return nullptr;
}

// The nearest class wins, and both name and signature must match. Since the Field pointer is the
// key into an object's values, readers and writers must reach the same Field.
Field *find_field(Class *cls, const std::string &name, const std::string &signature)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    for (Class *at = cls; at; at = at->super)
        for (Field &f : at->fields)
            if (f.name == name && f.signature == signature)
                return &f;
    return nullptr;
}

// Returns 0 on success and -1 for a missing argument, a malformed signature or a method that has a
// C++ body. Only the class's own methods are searched, so an inherited one is not touched.
int register_native(Class *cls, const char *name, const char *signature, void *function)
{
    std::string parameters;
    char result = 0;
    if (!cls || !name || !*name || !signature || !function || !parse_signature(signature, parameters, result))
        return -1;
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    for (Method &m : cls->methods) {
        if (m.name == name && m.signature == signature) {
            if (m.body)
                return -1; // not a native
            // Registering the same native again replaces the function and adds no second method.
            m.native = function;
            return 0;
        }
    }
    // A registration says nothing about static or instance, so the class decides: static_natives
    // is set for CFunctions, DMFunctions and TMFunctions.
    Method &added = method(cls, name, signature, nullptr, cls->static_natives);
    added.native = function;
    return 0;
}

// Counts the class's own methods only, and each once, however often it was registered. The class
// must not be null.
int natives_of(Class *cls)
{
    std::lock_guard<std::recursive_mutex> guard(model_lock);
    int count = 0;
    for (const Method &m : cls->methods)
        count += m.native ? 1 : 0;
    return count;
}

// Screen fits WidgetInterface through its super Widget, which implements it. The null super at the
// top of a chain ends the recursion with false, and interfaces, which have no super, still fit
// Object by the name test.
bool assignable(const Class *from, const Class *to)
{
    if (!from || !to)
        return false;
    if (from == to || to->name == "java/lang/Object")
        return true;
    for (const Class *interface_class : from->interfaces)
        if (assignable(interface_class, to))
            return true;
    return assignable(from->super, to);
}

// Gives the calls in order, as in "opened 5|closed 5", and empties the log, so each call is handed
// out once.
std::string take_calls()
{
    std::lock_guard<std::mutex> guard(calls_lock);
    std::string text;
    for (const std::string &entry : calls_log)
        text += (text.empty() ? "" : "|") + entry;
    calls_log.clear();
    return text;
}

// Holds for later calls until it is set again. A null or empty message means that nothing is
// thrown; the log is left as it is.
void set_handler_answer(int answer, const char *throw_message)
{
    std::lock_guard<std::mutex> guard(calls_lock);
    handler_answer = answer;
    handler_throws = throw_message ? throw_message : "";
}

} // namespace standin
