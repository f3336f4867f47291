// Events of the screen manager passed to Java handlers. An object names its handler by its
// Java tag; the class tag factory gives the handler object for the tag (once per object, kept
// in the object's peer extension), and the operation calls the handler's method for the event
// with the object's peer. Objects without a tag, a factory without a handler for the tag and a
// handler without the method leave the event to the runtime: the operation answers 0.
#include <cstring>
#include <string>

#include "bridge/java/java_events.h"
#include "bridge/java/java_objects.h"
#include "bridge/java/java_peers.h"
#include "bridge/java/java_state.h"
#include "screen/field/field_array.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/sm_screen.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_tmhook.h"

namespace {

// One screen, group, grid or tab card event in table form: the factory method that gives the
// handler and the handler method that takes the event. java_event_op gets an event with its
// operation number, java_screen_handler_method uses that number as the row index, and
// java_handler_method turns the row's texts into a method ID, storing the handler on the way.
// Widget events take the same path but build their texts from WidgetRow. A row of null texts marks
// an operation that does not go through this table.
struct ScreenRow {
    const char *getter;
    const char *getter_signature;
    const char *method;
    const char *method_signature;
};

constexpr const char *kScreenGetter = "(Ljava/lang/String;)Lcom/vantorell/jni/ScreenHandler;";
constexpr const char *kGroupGetter = "(Ljava/lang/String;)Lcom/vantorell/jni/GroupHandler;";
constexpr const char *kGridGetter = "(Ljava/lang/String;)Lcom/vantorell/jni/GridHandler;";
constexpr const char *kCardGetter = "(Ljava/lang/String;)Lcom/vantorell/jni/TabCardHandler;";
constexpr const char *kScreenMethod = "(Lcom/vantorell/jni/ScreenInterface;I)V";
constexpr const char *kWebMethod = "(Lcom/vantorell/jni/ScreenInterface;)V";
constexpr const char *kGroupMethod = "(Lcom/vantorell/jni/GroupInterface;I)I";
// The arguments are the grid's peer, the peer of the element's widget, the occurrence and the
// flags. CallIntMethod does not check its variable arguments, so a change here needs the same
// change in java_event_op.
constexpr const char *kGridMethod =
    "(Lcom/vantorell/jni/GridInterface;Lcom/vantorell/jni/FieldInterface;II)I";
constexpr const char *kCardMethod = "(Lcom/vantorell/jni/FieldInterface;I)V";
constexpr const char *kFieldMethod = "(Lcom/vantorell/jni/FieldInterface;II)I";
constexpr const char *kFieldMethodOneInt = "(Lcom/vantorell/jni/FieldInterface;I)I";

// The index is the operation number, so the order is fixed and the empty rows must stay. Operation
// 6, for example, asks the factory's getGroupHandler for the handler and then calls groupExit on
// it.
const ScreenRow kScreenRows[22] = {
    {"getScreenHandler", kScreenGetter, "screenEntry", kScreenMethod},   // 0
    {"getScreenHandler", kScreenGetter, "screenExit", kScreenMethod},    // 1
    {}, {}, {},                                                          // 2-4 widgets
    {"getGroupHandler", kGroupGetter, "groupEntry", kGroupMethod},       // 5
    {"getGroupHandler", kGroupGetter, "groupExit", kGroupMethod},        // 6
    {"getGroupHandler", kGroupGetter, "groupValidate", kGroupMethod},    // 7
    {"getGridHandler", kGridGetter, "gridEntry", kGridMethod},           // 8
    {"getGridHandler", kGridGetter, "gridExit", kGridMethod},            // 9
    {"getGridHandler", kGridGetter, "gridValidate", kGridMethod},        // 10
    {"getGridHandler", kGridGetter, "gridRowEntry", kGridMethod},        // 11
    {"getGridHandler", kGridGetter, "gridRowExit", kGridMethod},         // 12
    {}, {},                                                              // 13-14 widgets
    {"getTabCardHandler", kCardGetter, "cardCardEntry", kCardMethod},    // 15
    {"getTabCardHandler", kCardGetter, "cardExpose", kCardMethod},       // 16
    {"getTabCardHandler", kCardGetter, "cardCardExit", kCardMethod},     // 17
    {"getTabCardHandler", kCardGetter, "cardHide", kCardMethod},         // 18
    {"getScreenHandler", kScreenGetter, "screenKey", kScreenMethod},     // 19
    {"getScreenHandler", kScreenGetter, "screenWebEnter", kWebMethod},   // 20
    {"getScreenHandler", kScreenGetter, "screenWebExit", kWebMethod},    // 21
};

// Pieces from which java_widget_handler_method builds its names. Type 9 gives getListboxHandler
// from class_part, and listboxEntry or listboxExit from prefix.
struct WidgetRow {
    int type;
    const char *class_part;
    const char *prefix;
};

// A plain data field (type 0), like the types not listed, has no widget handler.
const WidgetRow kWidgetRows[] = {
    {1, "DynamicLabel", "label"},  {2, "Text", "text"},
    {3, "Text", "text"},
    {4, "Button", "button"},      {5, "Togglebutton", "togglebutton"},
    {6, "Radiobutton", "radiobutton"}, {7, "Checkbox", "checkbox"},
    {8, "Optionmenu", "optionmenu"},   {9, "Listbox", "listbox"}, {10, "Scale", "scale"},
    {11, "Scale", "scale"},       {12, "Combobox", "combobox"},  {15, "TabCard", "cardTab"},
    {20, "ActiveX", "activex"},
};

bool has_java_tag(void *object, std::string &tag)
{
    // An empty tag counts as no tag. The text is copied, so tag does not depend on the chain
    // afterwards.
    const char *text = edit_text_raw(obj_chain(object), JAVA_TAG);
    tag = text ? text : "";
    return !tag.empty();
}

jobject handler_of(void *object)
{
    JavaPeerExt *ext = java_peer_ext(object);
    return ext ? ext->handler : nullptr;
}

} // namespace

// The method is looked up anew on each call, while the handler object is kept. An object has one
// handler slot, so the getter matters only until a fetch succeeds; later calls use the stored
// handler whatever getter they name.
jmethodID java_handler_method(void *object, const char *getter, const char *getter_signature,
                              const char *method, const char *method_signature)
{
    JNIEnv *env = java_env();
    JavaBridgeState &state = java_state();
    std::string tag;
    if (!env || !object || !has_java_tag(object, tag))
        return nullptr;
    if (!java_peer_of_object(object) || !state.system_loader)
        return nullptr;
    JavaPeerExt *ext = java_peer_ext(object);
    if (!ext)
        return nullptr;
    if (!ext->handler) {
        if (!state.factory)
            return nullptr;
        jmethodID get = env->GetMethodID(state.factory->factory_class, getter, getter_signature);
        // A failed GetMethodID leaves a NoSuchMethodError pending, and few JNI calls are allowed
        // in that state, so it is cleared before the message is made.
        if (!get) {
            env->ExceptionClear();
            java_msg(JV_NO_METHOD, {std::string(getter) + getter_signature, "class tag factory"});
            return nullptr;
        }
        jstring text = java_string_from_c(env, tag.c_str());
        jobject handler = env->CallObjectMethod(state.factory->factory, get, text);
        if (text)
            env->DeleteLocalRef(text);
        // Nothing is stored, so the factory is asked again at the next event. The message is for a
        // factory that returned null; if it threw, the exception stays pending and no message is
        // added.
        if (!handler) {
            if (!env->ExceptionCheck())
                java_msg(JV_NO_TAG, {getter, tag});
            return nullptr;
        }
        // A local reference ends when control returns to Java, but the handler must last across
        // events, so a global one is kept. The local one is dropped at once so that they do not
        // pile up during long native runs.
        ext->handler = env->NewGlobalRef(handler);
        env->DeleteLocalRef(handler);
    }
    // The lookup uses the handler's actual class, so inherited methods are found too. The ID
    // outlives the local class reference because the kept handler keeps its class loaded.
    jclass cls = env->GetObjectClass(ext->handler);
    jmethodID id = cls ? env->GetMethodID(cls, method, method_signature) : nullptr;
    if (cls)
        env->DeleteLocalRef(cls);
    return id;
}

jmethodID java_screen_handler_method(void *object, int op)
{
    // The range check comes first, as op is used as an index. Widget operations such as 2 stop at
    // the null getter.
    if (op < 0 || op >= 22 || !kScreenRows[op].getter)
        return nullptr;
    const ScreenRow &row = kScreenRows[op];
    return java_handler_method(object, row.getter, row.getter_signature, row.method, row.method_signature);
}

jmethodID java_widget_handler_method(void *widget_object, int op)
{
    auto *widget = static_cast<SmWidget *>(widget_object);
    if (!widget)
        return nullptr;
    const WidgetRow *row = nullptr;
    // The types in the table are unique, so at most one row matches although the loop runs to the
    // end.
    for (const WidgetRow &candidate : kWidgetRows)
        if (candidate.type == widget->type)
            row = &candidate;
    if (!row)
        return nullptr;
    std::string prefix = row->prefix;
    // A tab card has two sets of names. Entry and exit as a field give cardTabEntry and
    // cardTabExit, while a button event gives cardActivate. The card's own events, such as
    // cardCardEntry in kScreenRows, go to the same handler, since both paths use
    // getTabCardHandler.
    if (widget->type == 15 && op != SM_JAVA_EV_FIELD_ENTRY && op != SM_JAVA_EV_FIELD_EXIT)
        prefix = "card";
    const char *suffix = op == SM_JAVA_EV_FIELD_ENTRY      ? "Entry"
                         : op == SM_JAVA_EV_FIELD_EXIT     ? "Exit"
                         : op == SM_JAVA_EV_FIELD_VALIDATE ? "Validate"
                         : op == SM_JAVA_EV_BUTTON         ? "Activate"
                         : op == SM_JAVA_EV_DOUBLE_CLICK   ? "DoubleClick"
                                                           : nullptr;
    if (!suffix)
        return nullptr;
    // Type 4 with a button event gives getButtonHandler, returning a ButtonHandler, and the method
    // buttonActivate with the one-int signature.
    std::string getter = std::string("get") + row->class_part + "Handler";
    std::string getter_signature =
        std::string("(Ljava/lang/String;)Lcom/vantorell/jni/") + row->class_part + "Handler;";
    const bool one_int = op == SM_JAVA_EV_BUTTON || op == SM_JAVA_EV_DOUBLE_CLICK;
    return java_handler_method(widget, getter.c_str(), getter_signature.c_str(), (prefix + suffix).c_str(),
                               one_int ? kFieldMethodOneInt : kFieldMethod);
}

int java_event_op(int op, const SmJavaEvent *event)
{
    JNIEnv *env = java_env();
    if (!env || !event)
        return 0;
    // The cases look for the method first: a method ID in hand means that java_handler_method has
    // also stored the handler, so handler_of does not answer null afterwards.
    switch (op) {
    case SM_JAVA_EV_SCREEN_ENTRY:
    case SM_JAVA_EV_SCREEN_EXIT:
    case SM_JAVA_EV_KEY:
    case SM_JAVA_EV_WEB_ENTER:
    case SM_JAVA_EV_WEB_EXIT: {
        if (!event->object)
            return 0;
        jmethodID method = java_screen_handler_method(event->object, op);
        if (!method)
            return 0;
        jobject peer = java_peer_of_object(event->object);
        // The web methods are declared without an int, so they need a call of their own.
        if (op == SM_JAVA_EV_WEB_ENTER || op == SM_JAVA_EV_WEB_EXIT)
            env->CallVoidMethod(handler_of(event->object), method, peer);
        else
            env->CallVoidMethod(handler_of(event->object), method, peer,
                                op == SM_JAVA_EV_KEY ? event->key : event->flags);
        return 0;
    }
    case SM_JAVA_EV_GROUP_ENTRY:
    case SM_JAVA_EV_GROUP_EXIT:
    case SM_JAVA_EV_GROUP_VALIDATE: {
        jmethodID method = event->object ? java_screen_handler_method(event->object, op) : nullptr;
        if (!method)
            return 0;
        return env->CallIntMethod(handler_of(event->object), method, java_peer_of_object(event->object),
                                  event->flags);
    }
    case SM_JAVA_EV_GRID_ENTRY:
    case SM_JAVA_EV_GRID_EXIT:
    case SM_JAVA_EV_ROW_VALIDATE:
    case SM_JAVA_EV_ROW_ENTRY:
    case SM_JAVA_EV_ROW_EXIT: {
        jmethodID method = event->object ? java_screen_handler_method(event->object, op) : nullptr;
        if (!method)
            return 0;
        auto *element = static_cast<SmElement *>(event->element);
        // The handler gets null for the field when the event has no element or the element has no
        // widget.
        jobject widget_peer = element && element->widget ? java_peer_of_object(element->widget) : nullptr;
        return env->CallIntMethod(handler_of(event->object), method, java_peer_of_object(event->object),
                                  widget_peer, event->occurrence, event->flags);
    }
    case SM_JAVA_EV_CARD_ENTRY:
    case SM_JAVA_EV_CARD_EXPOSE:
    case SM_JAVA_EV_CARD_EXIT:
    case SM_JAVA_EV_CARD_HIDE: {
        auto *element = static_cast<SmElement *>(event->element);
        // The card is found through the event's element, not through event->object as screens,
        // groups and grids are.
        SmWidget *card = element ? element->widget : nullptr;
        jmethodID method = card ? java_screen_handler_method(card, op) : nullptr;
        if (method)
            env->CallVoidMethod(handler_of(card), method, java_peer_of_object(card), event->flags);
        return 0;
    }
    case SM_JAVA_EV_FIELD_ENTRY:
    case SM_JAVA_EV_FIELD_EXIT:
    case SM_JAVA_EV_FIELD_VALIDATE:
    case SM_JAVA_EV_BUTTON:
    case SM_JAVA_EV_DOUBLE_CLICK: {
        auto *element = static_cast<SmElement *>(event->element);
        SmWidget *widget = element ? element->widget : nullptr;
        jmethodID method = widget ? java_widget_handler_method(widget, op) : nullptr;
        if (!method)
            return 0;
        // Validation and button events carry their occurrence; for entry, exit and double click it
        // is worked out from the element.
        int first = op == SM_JAVA_EV_FIELD_VALIDATE || op == SM_JAVA_EV_BUTTON ? event->occurrence
                                                                               : element_occ_no(element);
        jobject peer = java_peer_of_object(widget);
        // This test must agree with one_int in java_widget_handler_method, which chose the
        // signature for the same operations.
        if (op == SM_JAVA_EV_BUTTON || op == SM_JAVA_EV_DOUBLE_CLICK)
            return env->CallIntMethod(handler_of(widget), method, peer, first);
        return env->CallIntMethod(handler_of(widget), method, peer, first, event->flags);
    }
    default:
        return 0;
    }
}

int java_service_call(void *screen, const char *method, KslValue *result)
{
    JNIEnv *env = java_env();
    JavaBridgeState &state = java_state();
    if (!env || !screen || !method || !*method || !result)
        return 0;
    if (!sm_get_middleware_hook() && !sm_tm_get_hook())
        return 0;
    JavaPeerExt *ext = java_peer_ext(screen);
    // The handler is not fetched here. The screen must already have one, stored by an earlier
    // java_handler_method call such as that of a screen event.
    if (!ext || !ext->peer || !ext->handler)
        return 0;
    // The same service objects the natives hand out, made on first use.
    const bool event_hook = sm_get_middleware_hook() != nullptr;
    // A reference to the slot, so an object made below is stored in the bridge state and shared
    // with getWSFunctions and getTPFunctions. A failed creation leaves the slot null and is tried
    // again at the next call.
    jobject &service = event_hook ? state.ws_functions : state.tp_functions;
    if (!service)
        service = event_hook ? java_new_object(state.application_loader, nullptr, "com.vantorell.jni.WSFunctions")
                             : java_new_app_object(state.application_loader, nullptr, "com.vantorell.jni.TPFunctions");
    if (!service)
        return 0;
    const std::string head = "(Lcom/vantorell/jni/ScreenInterface;Lcom/vantorell/jni/";
    const std::string ws = head + "WSFunctionsInterface;)";
    std::string signature;
    // The wanted result type becomes the return type in the signature, so a method of the same
    // name with another return type is not found. With the middleware hook set, type 2 ends in
    // WSFunctionsInterface;)D.
    switch (result->type) {
    case 2: signature = ws + "D"; break;
    case 4: signature = ws + "Z"; break;
    case 8: signature = ws + "Ljava/lang/String;"; break;
    case 16: signature = event_hook ? ws + "I" : head + "TPFunctionsInterface;)I"; break;
    case 128: signature = ws + "Ljava/lang/Object;"; break;
    default: signature = ws + "V"; break;
    }
    jclass cls = env->GetObjectClass(ext->handler);
    jmethodID id = cls ? env->GetMethodID(cls, method, signature.c_str()) : nullptr;
    if (cls)
        env->DeleteLocalRef(cls);
    // A handler without this method is an ordinary case, so the pending error is cleared and 0
    // tells the caller that nothing ran.
    if (!id) {
        env->ExceptionClear();
        return 0;
    }
    switch (result->type) {
    case 2:
        result->data.real = env->CallDoubleMethod(ext->handler, id, ext->peer, service);
        break;
    case 4:
        result->data.integer = env->CallBooleanMethod(ext->handler, id, ext->peer, service) ? 1 : 0;
        break;
    case 8: {
        auto string = static_cast<jstring>(env->CallObjectMethod(ext->handler, id, ext->peer, service));
        // After an exception the returned reference must not be used, so the conversion is skipped
        // and the result becomes an empty text.
        char *text = env->ExceptionCheck() ? nullptr : java_string_to_c(env, string);
        result->data.text = sm_strdup(text ? text : "");
        // The capacity counts the closing zero: a text of three characters gives 4, and a failed
        // copy gives 0.
        result->capacity = result->data.text ? static_cast<int>(std::strlen(result->data.text)) + 1 : 0;
        sm_ffree(text);
        if (string)
            env->DeleteLocalRef(string);
        break;
    }
    case 16:
        result->data.integer = env->CallIntMethod(ext->handler, id, ext->peer, service);
        break;
    case 128: {
        // The Java object becomes a script object (system 8): its id is the answer.
        jobject object = env->CallObjectMethod(ext->handler, id, ext->peer, service);
        int object_id = 0;
        if (object && !env->ExceptionCheck())
            object_id = java_obj_register_object(env, object, 0);
        if (object)
            env->DeleteLocalRef(object);
        result->data.integer = object_id > 0 ? object_id : 0;
        break;
    }
    default:
        env->CallVoidMethod(ext->handler, id, ext->peer, service);
        break;
    }
    // 1 means that the method was called. An object result that could not be registered still
    // gives 1, with 0 as its id.
    return 1;
}
