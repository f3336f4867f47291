// The Java bridge's start and end, its hook, the peers of runtime objects, the natives of the
// object classes and the Java handlers of events, run on a real Java virtual machine (the test
// program's own, which the bridge joins). Start-up paths that need a machine the bridge creates
// itself use the stand-in libraries of tests/bridge/posix/fakejvm.
#include <dlfcn.h>
#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "bridge/java/java_state.h"
#include "bridge/objects/obj_systems.h"
#include "foundation/hooks/slib_os.h"
#include "foundation/os/os_runtime_lock.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/sm_screen.h"
#include "tests/bridge/posix/java_support.h"
#include "tests/support/env_guard.h"
#include "tests/tm/tm_support.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_rules.h"

namespace {

using java_test::java;

std::string shown_text() { return ksl_test::joined(ksl_test::shown()); }

class JavaBridge : public tm_test::TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        ASSERT_EQ(pr_builtin_install(), 0);
        env = java();
        ASSERT_NE(env, nullptr) << "the Java virtual machine did not start";
    }
    void TearDown() override
    {
        sm_java_end();
        sm_soption(SO_JAVALIBRARY, "");
        sm_soption(SO_JAVAFACTORY, "");
        sm_option(JAVA_USE, JAVA_IS_USED);
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            ADD_FAILURE() << "a Java exception was left pending";
        }
        TmTest::TearDown();
    }

    // Whether the bridge's event slot is filled (put back as it was).
    static bool slot_filled()
    {
        SmJavaEventHook hook = sm_java_event_hook_set(nullptr);
        sm_java_event_hook_set(hook);
        return hook != nullptr;
    }
    static bool running()
    {
        JNIEnv *held = nullptr;
        return java_hook(SM_JNI_ENVIRONMENT, &held, nullptr, nullptr, 0) == 0 && held;
    }

    JNIEnv *env = nullptr;
};

// ---- Start and end ----

TEST_F(JavaBridge, OptionOffRefusesAndEndingWhatDoesNotRunIsHarmless)
{
    EXPECT_EQ(sm_java_end(), 0);
    sm_option(JAVA_USE, JAVA_NOT_USED);
    sm_soption(SO_JAVALIBRARY, "/no/such/libjvm.so");
    EXPECT_EQ(sm_java_init(), -1);
    EXPECT_EQ(shown_text(), "") << "nothing was even looked for";
    EXPECT_FALSE(running());
    EXPECT_FALSE(slot_filled());
}

TEST_F(JavaBridge, LibraryFailuresLeaveTheBridgeEndedWithTheirMessage)
{
    struct Case {
        std::string library;
        std::string message; // empty: none
    } cases[] = {
        {"/no/such/libjvm.so",
         "The Java virtual machine library /no/such/libjvm.so cannot be loaded."},
        {VNT_FAKE_JVM_DIR "/libvnttest_fakejvm_nocreate.so",
         "The entry point JNI_CreateJavaVM is missing from the Java virtual machine library " VNT_FAKE_JVM_DIR
         "/libvnttest_fakejvm_nocreate.so."},
    };
    for (const Case &c : cases) {
        ksl_test::shown().clear();
        sm_soption(SO_JAVALIBRARY, c.library.c_str());
        EXPECT_EQ(sm_java_init(), -1) << c.library;
        EXPECT_EQ(shown_text(), c.message);
        EXPECT_FALSE(running());
        EXPECT_FALSE(slot_filled());
    }
}

// The built-in default library name that does not load: no message, as most installations
// have no Java at all.
TEST_F(JavaBridge, AbsentDefaultLibraryIsSilent)
{
    static const SlibOs nothing_loads = {
        [](const char *, int *error) -> void * {
            *error = 2;
            return nullptr;
        },
        [](void *, const char *) -> void * { return nullptr; }, [](void *) {}, nullptr};
    const SlibOs *previous = slib_os_use(&nothing_loads);
    EXPECT_EQ(sm_java_init(), -1);
    slib_os_use(previous);
    EXPECT_EQ(shown_text(), "");
    EXPECT_FALSE(slot_filled());
}

// A machine the bridge creates gets the class path: the ini key or CLASSPATH (Windows
// separators taken), then the runtime's archive; a JNI 1.1 machine after its own default.
TEST_F(JavaBridge, ClassPathGoesToTheMachineTheBridgeCreates)
{
    const std::string archive = std::string(sm_smbase()) + "/config/vnt4.jar";
    struct Case {
        const char *only_11;
        const char *class_path; // null: unset
        std::string expected;
    } cases[] = {
        {"0", nullptr, "1.2 " + archive},
        {"0", "lib\\a.jar;/opt/b.jar", "1.2 lib/a.jar:/opt/b.jar:" + archive},
        {"1", nullptr, "1.1 fake/default.jar:" + archive},
    };
    for (const Case &c : cases) {
        test_support::EnvGuard environment;
        environment.set("FAKE_JVM_ONLY_11", c.only_11);
        environment.set("CLASSPATH", c.class_path);
        ksl_test::shown().clear();
        sm_soption(SO_JAVALIBRARY, VNT_FAKE_JVM_DIR "/libvnttest_fakejvm.so");
        EXPECT_EQ(sm_java_init(), -1) << "the stand-in makes no machine";
        auto recorded = reinterpret_cast<const char *(*)()>(sm_slib_proc("fake_jvm_class_path"));
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded(), c.expected);
        EXPECT_EQ(shown_text(), "No Java virtual machine could be started or joined.");
        EXPECT_FALSE(running());
        EXPECT_FALSE(slot_filled());
    }
}

// A start that fails after the library loaded leaves the component systems registered: a script
// that names them hears that Java does not run.
TEST_F(JavaBridge, ComponentSystemsStayRegisteredAfterAFailedStart)
{
    sm_obj_systems_reset();
    sm_soption(SO_JAVALIBRARY, VNT_FAKE_JVM_DIR "/libvnttest_fakejvm.so");
    EXPECT_EQ(sm_java_init(), -1) << "the stand-in makes no machine";
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_JAVA), 0);
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_EJB), 0);
    ksl_test::shown().clear();
    EXPECT_LT(sm_java_obj_create("java.lang.Object", 0), 0);
    EXPECT_EQ(shown_text(), "The Java bridge is not running.");
}

// The engine block's word 66 hands an engine library the runtime thread's environment while the
// bridge runs, and says that it does not run afterwards.
TEST_F(JavaBridge, EngineBlockForwarderFollowsTheBridge)
{
    auto forward = reinterpret_cast<int (*)(void *)>(dm_dll_engine_globals()[DM_DLLW_JAVA_FORWARD]);
    ASSERT_NE(forward, nullptr);
    ASSERT_EQ(java_test::start_bridge(), 0);
    JNIEnv *held = nullptr;
    EXPECT_EQ(forward(&held), 0);
    EXPECT_EQ(held, env);
    sm_java_end();
    held = nullptr;
    EXPECT_EQ(forward(&held), -1);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(shown_text(), "The Java bridge is not running.");
}

TEST_F(JavaBridge, JoinsTheProgramsMachineAndLeavesItRunning)
{
    ASSERT_EQ(java_test::start_bridge(), 0);
    EXPECT_TRUE(slot_filled());
    JNIEnv *held = nullptr;
    ASSERT_EQ(java_hook(SM_JNI_ENVIRONMENT, &held, nullptr, nullptr, 0), 0);
    EXPECT_EQ(held, env) << "the runtime thread's own environment";
    JavaVM *vms[2];
    jsize count = 0;
    ASSERT_EQ(JNI_GetCreatedJavaVMs(vms, 2, &count), JNI_OK);
    EXPECT_EQ(count, 1) << "no second machine";
    EXPECT_EQ(sm_java_init(), 0) << "running already";
    EXPECT_EQ(sm_java_end(), 0);
    EXPECT_FALSE(running());
    EXPECT_FALSE(slot_filled());
    // The program's machine still serves it, and the bridge starts on it again.
    jclass string_class = env->FindClass("java/lang/String");
    EXPECT_NE(string_class, nullptr);
    env->DeleteLocalRef(string_class);
    EXPECT_EQ(sm_java_init(), 0);
    EXPECT_EQ(shown_text(), "");
}

TEST_F(JavaBridge, FactoryOutsideTheInterfaceEndsTheBridge)
{
    sm_soption(SO_JAVAFACTORY, "java.lang.String");
    EXPECT_EQ(java_test::start_bridge(), -1);
    EXPECT_EQ(shown_text(), "The Java class java.lang.String does not implement com.vantorell.jni.FactoryInterface.");
    EXPECT_FALSE(running());
    EXPECT_FALSE(slot_filled());
}

TEST_F(JavaBridge, EveryOperationAnswersMinusOneWhileNotRunning)
{
    JNIEnv *held = nullptr;
    char *text = nullptr;
    SmJavaEvent event{};
    for (int op = 0; op <= 21; op++)
        EXPECT_EQ(java_hook(op, &event, nullptr, nullptr, 0), -1) << op;
    EXPECT_EQ(java_hook(SM_JNI_ENVIRONMENT, &held, nullptr, nullptr, 0), -1);
    EXPECT_EQ(java_hook(SM_JNI_STRING_TO_TEXT, &text, env, nullptr, 0), -1);
    EXPECT_EQ(java_hook(SM_JNI_RELOAD, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(java_hook(SM_JNI_REGISTER, nullptr, const_cast<char *>("com.vantorell.jni.Field"), nullptr, 1), -1);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(text, nullptr);
}

TEST_F(JavaBridge, RegisteringAMissingClassAndReloadingTheLoader)
{
    ASSERT_EQ(java_test::start_bridge(), 0);
    SmJniNative none[] = {{const_cast<char *>("x"), const_cast<char *>("()V"), nullptr}};
    EXPECT_EQ(java_hook(SM_JNI_REGISTER, nullptr, const_cast<char *>("com.vantorell.jni.NoSuch"), none, 1), -1);
    EXPECT_EQ(shown_text(), "The Java class com.vantorell.jni.NoSuch was not found.");
    ksl_test::shown().clear();
    // The loader is there: reloading keeps it.
    JavaLoaderRecord *loader = java_state().system_loader;
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(java_hook(SM_JNI_RELOAD, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(java_state().system_loader, loader);
    // Dropped, it is made again with the factory.
    EXPECT_EQ(java_hook(SM_JNI_DROP_LOADER, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(java_state().system_loader, nullptr);
    EXPECT_EQ(java_state().factory, nullptr);
    EXPECT_EQ(java_hook(SM_JNI_RELOAD, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_NE(java_state().system_loader, nullptr);
    EXPECT_NE(java_state().factory, nullptr);
    EXPECT_EQ(shown_text(), "");
}

// ---- Peers and natives ----

class JavaObjects : public JavaBridge {
protected:
    void SetUp() override
    {
        JavaBridge::SetUp();
        // The runtime thread's loop over a field, for the test of Java threads (made public
        // before a library is open, as the module is a file of the test's folder).
        module("javaloop", "proc count_changes\n"
                           "vars i before changed\n"
                           "changed = 0\n"
                           "before = remark\n"
                           "for i = 1 while i <= 100\n"
                           "{\n"
                           "if remark != before\n"
                           "{\n"
                           "changed = changed + 1\n"
                           "}\n"
                           "}\n"
                           "return changed\n");
        ASSERT_EQ(make_public("javaloop"), 0) << shown_text();
        open("tevery");
        ASSERT_EQ(java_test::start_bridge(), 0);
        application = java_state().application;
        ASSERT_NE(application, nullptr);
    }

    jmethodID method(const char *cls, const char *name, const char *signature)
    {
        jclass c = env->FindClass(cls);
        jmethodID id = c ? env->GetMethodID(c, name, signature) : nullptr;
        EXPECT_NE(id, nullptr) << name;
        if (c)
            env->DeleteLocalRef(c);
        return id;
    }
    template <class... Arguments>
    jobject call_object(jobject target, const char *cls, const char *name, const char *signature, Arguments... arguments)
    {
        return env->CallObjectMethod(target, method(cls, name, signature), arguments...);
    }
    template <class... Arguments>
    jint call_int(jobject target, const char *cls, const char *name, const char *signature, Arguments... arguments)
    {
        return env->CallIntMethod(target, method(cls, name, signature), arguments...);
    }
    template <class... Arguments>
    jboolean call_boolean(jobject target, const char *cls, const char *name, const char *signature, Arguments... arguments)
    {
        return env->CallBooleanMethod(target, method(cls, name, signature), arguments...);
    }
    // The peer of a widget of the current screen, by name, through Application.getWidget.
    jobject widget(const char *name)
    {
        int id = sm_prop_id_widget(PR_CURSCREEN, name);
        EXPECT_GT(id, 0) << name;
        return call_object(application, "com/vantorell/jni/Application", "getWidget",
                           "(I)Lcom/vantorell/jni/WidgetInterface;", id);
    }
    std::string utf8(jstring string)
    {
        if (!string)
            return "(null)";
        const char *chars = env->GetStringUTFChars(string, nullptr);
        std::string text = chars;
        env->ReleaseStringUTFChars(string, chars);
        return text;
    }

    jobject application = nullptr;
};

TEST_F(JavaObjects, PeerOfAnObjectIsKeptUntilItIsDestroyed)
{
    jobject first = widget("drug");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(env->IsSameObject(first, widget("drug")));
    jclass field_class = env->FindClass("com/vantorell/jni/Field");
    EXPECT_TRUE(env->IsInstanceOf(first, field_class));
    jobject kept = env->NewGlobalRef(first);
    // The screen goes and comes back: its new widget gets a new peer.
    close_screens();
    open("tevery");
    jobject again = widget("drug");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(env->IsSameObject(kept, again));
    env->DeleteGlobalRef(kept);
    env->DeleteLocalRef(field_class);
    // An id that names nothing: null after the message.
    EXPECT_EQ(call_object(application, "com/vantorell/jni/Application", "getWidget",
                          "(I)Lcom/vantorell/jni/WidgetInterface;", 999999),
              nullptr);
    EXPECT_EQ(shown_text(), "No runtime object has the id 999999.");
}

TEST_F(JavaObjects, FieldTextsCrossAsWindows1252)
{
    jobject drug = widget("drug");
    const char *field = "com/vantorell/jni/Field";
    const char *getfield = "(I)Ljava/lang/String;";
    // An empty occurrence reads as the empty text, not null.
    auto empty = static_cast<jstring>(call_object(drug, field, "getfield", getfield, 4));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(utf8(empty), "");
    // U+0100 has no Windows-1252 byte; the euro sign is 0x80.
    const jchar written[] = {0x0100, 0x20ac, 0x00e9};
    jstring text = env->NewString(written, 3);
    EXPECT_EQ(call_int(drug, field, "putfield", "(ILjava/lang/String;)I", 4, text), 0);
    char stored[64] = "";
    sm_i_getfield(stored, "drug", 4);
    EXPECT_STREQ(stored, "?\x80\xe9");
    auto back = static_cast<jstring>(call_object(drug, field, "getfield", getfield, 4));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(env->GetStringLength(back), 3);
    jchar read[3];
    env->GetStringRegion(back, 0, 3, read);
    EXPECT_EQ(read[0], '?');
    EXPECT_EQ(read[1], 0x20ac);
    EXPECT_EQ(read[2], 0x00e9);
    EXPECT_EQ(call_int(drug, field, "intval", "(I)I", 1), 0) << "aspirin is no number";
    EXPECT_EQ(call_int(drug, field, "itofield", "(II)I", 6, 42), 0);
    EXPECT_EQ(call_int(drug, field, "intval", "(I)I", 6), 42);
}

TEST_F(JavaObjects, PropertiesServicesAndGroupMembers)
{
    jobject drug = widget("drug");
    const char *widget_class = "com/vantorell/jni/Widget";
    auto name = static_cast<jstring>(call_object(drug, widget_class, "get_str", "(II)Ljava/lang/String;", PR_NAME, 0));
    EXPECT_EQ(utf8(name), "drug");
    // A property the widget has no value for: null.
    EXPECT_EQ(sm_prop_get_x_str(sm_prop_id_widget(PR_CURSCREEN, "drug"), 0, 9999), nullptr);
    EXPECT_EQ(call_object(drug, widget_class, "get_str", "(II)Ljava/lang/String;", 9999, 0), nullptr);
    // One service object, made on the first request.
    const char *ws = "()Lcom/vantorell/jni/WSFunctionsInterface;";
    jobject first = call_object(drug, widget_class, "getWSFunctions", ws);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(env->IsSameObject(first, call_object(drug, widget_class, "getWSFunctions", ws)));
    EXPECT_TRUE(env->IsSameObject(call_object(drug, widget_class, "getApplication",
                                              "()Lcom/vantorell/jni/ApplicationInterface;"),
                                  application));
    // The group's members: the same peer each time.
    jobject flags = widget("flags");
    ASSERT_NE(flags, nullptr);
    const char *group = "com/vantorell/jni/Group";
    EXPECT_EQ(call_int(flags, group, "numMembers", "()I"), 2);
    const char *member = "(I)Lcom/vantorell/jni/FieldInterface;";
    jobject urgent = call_object(flags, group, "getMember", member, 1);
    ASSERT_NE(urgent, nullptr);
    EXPECT_TRUE(env->IsSameObject(urgent, call_object(flags, group, "getMember", member, 1)));
    EXPECT_TRUE(env->IsSameObject(urgent, widget("urgent")));
    // Selection: 2 is selected in the screen's group, 1 is not.
    EXPECT_TRUE(call_boolean(flags, group, "isSelected", "(I)Z", 2));
    EXPECT_FALSE(call_boolean(flags, group, "isSelected", "(I)Z", 1));
    // Any other answer than 1 is false: a position the group lacks.
    EXPECT_NE(sm_isselected("flags", 9), 1);
    EXPECT_FALSE(call_boolean(flags, group, "isSelected", "(I)Z", 9));
}

// A Java thread writes a field through its peer while the runtime thread runs a KSL loop over
// the field between waits for input: the calls take turns, so the loop never sees the value
// change under it and every value is whole.
TEST_F(JavaObjects, AJavaThreadsCallsTakeTurnsWithTheRuntimeThread)
{
    jobject remark = widget("remark");
    jclass loop = env->FindClass("PutfieldLoop");
    ASSERT_NE(loop, nullptr);
    constexpr int kCalls = 2000;
    env->CallStaticVoidMethod(loop, env->GetStaticMethodID(loop, "start", "(Lcom/vantorell/jni/FieldInterface;I)V"),
                              remark, kCalls);
    jmethodID done = env->GetStaticMethodID(loop, "done", "()I");
    int rounds = 0;
    int disturbed = 0;
    int torn = 0;
    while (env->CallStaticIntMethod(loop, done) < kCalls && rounds < 200000) {
        {
            OsRuntimeWait waiting; // as the input loop waits for a key
            std::this_thread::yield();
        }
        OsRuntimeScope running_code;
        int changed = sm_kslcall("count_changes");
        ASSERT_GE(changed, 0) << shown_text();
        disturbed += changed;
        char now[64] = "";
        sm_n_getfield(now, "remark");
        std::string value = now;
        if (!value.empty() && value != "AAAAAAAA" && value != "BBBBBBBB")
            ++torn;
        ++rounds;
    }
    {
        OsRuntimeWait waiting;
        env->CallStaticVoidMethod(loop, env->GetStaticMethodID(loop, "join", "()V"));
    }
    EXPECT_EQ(env->CallStaticIntMethod(loop, done), kCalls);
    EXPECT_EQ(disturbed, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(shown_text(), "") << "the loop ran on the field";
    env->DeleteLocalRef(loop);
}

// ---- Handlers ----

class JavaHandlers : public JavaObjects {
protected:
    void SetUp() override
    {
        JavaObjects::SetUp();
        probe = env->FindClass("ProbeHandler");
        ASSERT_NE(probe, nullptr);
        take();
    }
    void TearDown() override
    {
        set_static("groupAnswer", 0);
        set_static("entryAnswer", 0);
        env->DeleteLocalRef(probe);
        JavaObjects::TearDown();
    }
    std::string take()
    {
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(
            probe, env->GetStaticMethodID(probe, "take", "()Ljava/lang/String;")));
        return utf8(text);
    }
    void set_static(const char *name, int value)
    {
        env->SetStaticIntField(probe, env->GetStaticFieldID(probe, name, "I"), value);
    }
    // Names the probe as the handler of a widget or group, as a screen's java_tag does.
    void tag(const char *name)
    {
        void *object = pr_id_to_obj(0, sm_prop_id_widget(PR_CURSCREEN, name));
        ASSERT_NE(object, nullptr) << name;
        ASSERT_EQ(edit_set_str(object, JAVA_TAG, "ProbeHandler"), 0) << name;
    }
    SmElement *element(int field_no) { return sm_cur_screen->elements[field_no - 1]; }
    int id_of(const char *name) { return sm_prop_id_widget(PR_CURSCREEN, name); }

    jclass probe = nullptr;
};

// A widget without a tag, and a plain data field (type 0) with one, are left to the runtime; a
// single-line text with a tag has its Text handler.
TEST_F(JavaHandlers, AWidgetWithoutTagIsLeftToTheRuntime)
{
    SmJavaEvent event{nullptr, element(1), 1, 0, 0};
    set_static("entryAnswer", 5);
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 0);
    EXPECT_EQ(take(), "");
    tag("drug");
    ASSERT_EQ(element(1)->widget->type, WT_FIELD);
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 0);
    EXPECT_EQ(take(), "") << "no handler for a plain field";
    element(1)->widget->type = WT_SINGLE_LINE_TEXT;
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 5) << "the handler's answer";
    EXPECT_EQ(take(), "textEntry " + std::to_string(id_of("drug")) + " 1");
    EXPECT_EQ(shown_text(), "");
    element(1)->widget->type = WT_FIELD;
}

TEST_F(JavaHandlers, TabCardEventsUseTheCardPrefixes)
{
    ASSERT_EQ(edit_set_str(element(10)->widget, JAVA_TAG, "ProbeHandler"), 0);
    int card = pr_obj_id(0, element(10)->widget);
    SmJavaEvent event{nullptr, element(10), 1, 0, 0};
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 0);
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_VALIDATE, &event), 0);
    EXPECT_EQ(take(), "cardTabEntry " + std::to_string(card) + "|cardValidate " + std::to_string(card));
}

// The group's validation answer reaches the screen manager, through the screen model's own
// validation of the group.
TEST_F(JavaHandlers, GroupValidationAnswerReachesTheScreenManager)
{
    tag("flags");
    set_static("groupAnswer", -1);
    EXPECT_EQ(sm_n_gval("flags"), -1) << "refused by the handler";
    EXPECT_EQ(take(), "groupValidate " + std::to_string(id_of("flags")));
    set_static("groupAnswer", 0);
    EXPECT_EQ(sm_n_gval("flags"), 0);
}

// A screen's handler serves a transaction monitor's calls: the result goes into the value by its
// type; without a monitor or event hook, or without the method, nothing is called.
TEST_F(JavaHandlers, ServiceCallsReachTheScreensHandler)
{
    ASSERT_EQ(edit_set_str(sm_cur_screen, JAVA_TAG, "ProbeHandler"), 0);
    SmJavaEvent entry{sm_cur_screen, nullptr, 0, 0, 0};
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_SCREEN_ENTRY, &entry), 0);
    const int screen_id = pr_obj_id(0, sm_cur_screen);
    EXPECT_EQ(take(), "screenEntry " + std::to_string(screen_id));
    KslValue text{};
    text.type = 8;
    EXPECT_EQ(java_hook(SM_JNI_SERVICE_CALL, sm_cur_screen, const_cast<char *>("greeting"), &text, 0), 0)
        << "no monitor or event hook";
    SmMiddlewareHook previous = sm_set_middleware_hook([](int, int, void *) { return 0; });
    EXPECT_EQ(java_hook(SM_JNI_SERVICE_CALL, sm_cur_screen, const_cast<char *>("greeting"), &text, 0), 1);
    ASSERT_NE(text.data.text, nullptr);
    EXPECT_EQ(std::string(text.data.text), "caf\xe9 " + std::to_string(screen_id));
    EXPECT_EQ(text.capacity, static_cast<int>(std::strlen(text.data.text)) + 1);
    sm_ffree(text.data.text);
    KslValue number{};
    number.type = 16;
    EXPECT_EQ(java_hook(SM_JNI_SERVICE_CALL, sm_cur_screen, const_cast<char *>("answer"), &number, 0), 1);
    EXPECT_EQ(number.data.integer, 42);
    // An object answer becomes a Java object of the object interface.
    KslValue object{};
    object.type = 128;
    EXPECT_EQ(java_hook(SM_JNI_SERVICE_CALL, sm_cur_screen, const_cast<char *>("made"), &object, 0), 1);
    ASSERT_GT(object.data.integer, 0);
    EXPECT_STREQ(sm_java_call(("(" + std::to_string(object.data.integer) + ", \"toString\")").c_str()),
                 "made by the handler");
    EXPECT_EQ(sm_obj_delete_id(object.data.integer), 0);
    EXPECT_EQ(java_hook(SM_JNI_SERVICE_CALL, sm_cur_screen, const_cast<char *>("nosuch"), &number, 0), 0);
    sm_set_middleware_hook(previous);
    EXPECT_EQ(shown_text(), "");
}

// A handler that throws: the exception is described once, the runtime goes on.
TEST_F(JavaHandlers, AThrowingHandlerIsDescribedOnce)
{
    tag("drug");
    element(1)->widget->type = WT_SINGLE_LINE_TEXT;
    sm_i_putfield("drug", 1, "boom");
    SmJavaEvent event{nullptr, element(1), 1, 0, 0};
    sm_java_event(SM_JAVA_EV_FIELD_VALIDATE, &event);
    element(1)->widget->type = WT_FIELD;
    ASSERT_EQ(ksl_test::shown().size(), 1u) << shown_text();
    EXPECT_NE(shown_text().find("java.lang.IllegalStateException: refused boom"), std::string::npos) << shown_text();
    EXPECT_FALSE(env->ExceptionCheck());
}

} // namespace
