// The Java bridge of the Windows build, run on the stand-in virtual machine (platform/jvm,
// vntjvm.dll) as no Windows JDK exists here: the library named by SMJAVALIBRARY and its entry
// points, the class path the bridge gives a machine it creates, a machine the program made
// itself, the natives registered and called through JNI, the Java handlers of events and their
// exceptions, the engine block's forwarder, and an end that leaves nothing behind. Every test
// ends with the stand-in reporting no misuse of JNI (a call with an exception pending, a
// deleted reference used, a monitor left held).
#include <windows.h>

#include <jni.h>

#include <gtest/gtest.h>

#include <string>

#include "bridge/java/java_state.h"
#include "bridge/objects/obj_systems.h"
#include "platform/jvm/vntjvm.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/sm_screen.h"
#include "tests/support/env_guard.h"
#include "tests/tm/tm_support.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_java.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_screen_event.h"

namespace {

const std::string kStandin = VNT_STANDIN_JVM_DIR "/vntjvm.dll";
const std::string kNoCreate = VNT_STANDIN_JVM_DIR "/vntjvm_nocreate.dll";

std::string shown_text() { return ksl_test::joined(ksl_test::shown()); }

// What the transaction manager's notification hook does with the bridge's registration.
int route_java_registration(int operation, int, int, int, void *data)
{
    if (operation != SM_EVENT_JAVA_NATIVES)
        return 0;
    return tm_java_register(static_cast<const SmJniRegistration *>(data));
}

class JavaStandin : public tm_test::TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        ASSERT_EQ(pr_builtin_install(), 0);
        module_ = LoadLibraryA(kStandin.c_str());
        ASSERT_NE(module_, nullptr) << kStandin;
        control<VntJvmSetMode>(VNTJVM_SET_MODE)(0, 0);
        control<VntJvmHandlerAnswer>(VNTJVM_HANDLER_ANSWER)(0, nullptr);
        take_misuse();
        saved_event_hook_ = sm_screen_event_hook;
        sm_screen_event_hook = route_java_registration;
        sm_soption(SO_JAVALIBRARY, kStandin.c_str());
    }
    void TearDown() override
    {
        sm_java_end();
        sm_soption(SO_JAVALIBRARY, "");
        sm_soption(SO_JAVAFACTORY, "");
        sm_screen_event_hook = saved_event_hook_;
        EXPECT_EQ(take_misuse(), "") << "the bridge used JNI as no machine allows";
        EXPECT_EQ(control<VntJvmCount>(VNTJVM_MONITORS_HELD)(), 0);
        control<VntJvmSetMode>(VNTJVM_SET_MODE)(0, 0);
        FreeLibrary(module_);
        TmTest::TearDown();
    }

    template <class F> F control(const char *name)
    {
        auto function = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }
    std::string take_misuse() { return control<VntJvmTake>(VNTJVM_TAKE_MISUSE)(); }
    std::string take_calls() { return control<VntJvmTake>(VNTJVM_TAKE_CALLS)(); }
    int natives(const char *cls) { return control<VntJvmNatives>(VNTJVM_NATIVES)(cls); }
    int global_refs() { return control<VntJvmCount>(VNTJVM_GLOBAL_REFS)(); }
    bool machine_alive() { return control<VntJvmCount>(VNTJVM_MACHINES_ALIVE)() != 0; }

    static JNIEnv *running_env()
    {
        JNIEnv *held = nullptr;
        return java_hook(SM_JNI_ENVIRONMENT, &held, nullptr, nullptr, 0) == 0 ? held : nullptr;
    }
    static bool slot_filled()
    {
        SmJavaEventHook hook = sm_java_event_hook_set(nullptr);
        sm_java_event_hook_set(hook);
        return hook != nullptr;
    }

    HMODULE module_ = nullptr;
    SmScreenEventHook saved_event_hook_ = nullptr;
};

// ---- The library and the machine ----

TEST_F(JavaStandin, LibraryFailuresSayWhyAndTheDefaultLibrarySaysNothing)
{
    struct Case {
        std::string library; // empty: the default, jvm.dll, which this system lacks
        std::string message;
    } cases[] = {
        {"C:\\no\\such\\jvm.dll", "The Java virtual machine library C:\\no\\such\\jvm.dll cannot be loaded."},
        {kNoCreate, "The entry point JNI_CreateJavaVM is missing from the Java virtual machine library " + kNoCreate + "."},
        {"", ""},
    };
    for (const Case &c : cases) {
        ksl_test::shown().clear();
        sm_soption(SO_JAVALIBRARY, c.library.c_str());
        EXPECT_EQ(sm_java_init(), -1) << c.library;
        EXPECT_EQ(shown_text(), c.message);
        EXPECT_EQ(running_env(), nullptr);
        EXPECT_FALSE(slot_filled());
    }
}

// The class path of a machine the bridge creates: CLASSPATH (entries written either way), then
// the runtime's archive under the base directory, with Windows separators; a JNI 1.1 machine
// gets it after its own default. The machine refuses to start here: the component systems stay
// registered, and a script that names them hears that Java does not run.
TEST_F(JavaStandin, ClassPathReachesTheMachineAndTheComponentSystemsStay)
{
    std::string archive = std::string(sm_smbase()) + "\\config\\vnt4.jar";
    for (char &c : archive)
        if (c == '/')
            c = '\\';
    struct Case {
        int only_11;
        const char *class_path; // null: unset
        std::string expected;
    } cases[] = {
        {0, nullptr, "1.2 " + archive},
        {0, "lib/a.jar;C:\\b.jar", "1.2 lib\\a.jar;C:\\b.jar;" + archive},
        {1, nullptr, "1.1 standin\\default.jar;" + archive},
    };
    sm_obj_systems_reset();
    for (const Case &c : cases) {
        test_support::EnvGuard environment;
        environment.set("CLASSPATH", c.class_path);
        control<VntJvmSetMode>(VNTJVM_SET_MODE)(c.only_11, 1);
        ksl_test::shown().clear();
        EXPECT_EQ(sm_java_init(), -1);
        EXPECT_EQ(control<VntJvmClassPath>(VNTJVM_CLASS_PATH)(), c.expected);
        EXPECT_EQ(shown_text(), "No Java virtual machine could be started or joined.");
        EXPECT_EQ(running_env(), nullptr);
        EXPECT_FALSE(slot_filled());
    }
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_JAVA), 0) << "system 8 stays registered";
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_EJB), 0) << "system 9 stays registered";
    ksl_test::shown().clear();
    EXPECT_LT(sm_java_obj_create("java.lang.Object", 0), 0);
    EXPECT_EQ(shown_text(), "The Java bridge is not running.");
}

TEST_F(JavaStandin, StartRegistersTheNativesAndEndingTwiceLeaksNothing)
{
    ASSERT_EQ(sm_java_init(), 0) << shown_text();
    EXPECT_NE(running_env(), nullptr);
    EXPECT_TRUE(slot_filled());
    EXPECT_EQ(sm_java_init(), 0) << "running already";
    struct Row {
        const char *cls;
        int natives;
    } rows[] = {
        {"com.vantorell.jni.Application", 3}, {"com.vantorell.jni.Screen", 2}, {"com.vantorell.jni.Widget", 11},
        {"com.vantorell.jni.Field", 16},      {"com.vantorell.jni.Grid", 2},   {"com.vantorell.jni.Group", 5},
        {"com.vantorell.jni.CFunctions", 291}, {"com.vantorell.jni.DMFunctions", 18},
        {"com.vantorell.jni.TMFunctions", 49},
    };
    for (const Row &row : rows)
        EXPECT_EQ(natives(row.cls), row.natives) << row.cls;
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_JAVA), 0);
    EXPECT_EQ(sm_obj_set_current_system(SM_OBJSYS_EJB), 0);

    // The end destroys the machine the bridge made; a new start makes it again, and a second
    // end leaves as many references as the first: what the bridge keeps for the process only.
    EXPECT_EQ(sm_java_end(), 0);
    EXPECT_FALSE(machine_alive());
    EXPECT_EQ(running_env(), nullptr);
    EXPECT_FALSE(slot_filled());
    const int kept = global_refs();
    ASSERT_EQ(sm_java_init(), 0) << shown_text();
    EXPECT_TRUE(machine_alive());
    EXPECT_EQ(sm_java_end(), 0);
    EXPECT_EQ(global_refs(), kept);
    EXPECT_EQ(shown_text(), "");
}

TEST_F(JavaStandin, JoinsTheProgramsMachineAndLeavesItRunning)
{
    auto create = control<jint(JNICALL *)(JavaVM **, void **, void *)>("JNI_CreateJavaVM");
    ASSERT_NE(create, nullptr);
    std::string class_path = "-Djava.class.path=" + std::string(sm_smbase()) + "\\config\\vnt4.jar";
    JavaVMOption option{class_path.data(), nullptr};
    JavaVMInitArgs args{JNI_VERSION_1_8, 1, &option, JNI_FALSE};
    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;
    ASSERT_EQ(create(&vm, reinterpret_cast<void **>(&env), &args), JNI_OK);
    ASSERT_EQ(sm_java_init(), 0) << shown_text();
    EXPECT_EQ(running_env(), env) << "the program's own thread and environment";
    EXPECT_EQ(sm_java_end(), 0);
    EXPECT_TRUE(machine_alive()) << "the program's machine is not the bridge's to destroy";
    EXPECT_EQ(vm->DestroyJavaVM(), JNI_OK);
}

// The stand-in itself reports what a machine checking JNI would refuse, so that the tests above
// can rely on its silence.
TEST_F(JavaStandin, TheStandInReportsMisuseOfJni)
{
    ASSERT_EQ(sm_java_init(), 0) << shown_text();
    JNIEnv *env = running_env();
    ASSERT_NE(env, nullptr);
    jclass thrown = env->FindClass("java/lang/IllegalStateException");
    ASSERT_NE(thrown, nullptr);
    env->ThrowNew(thrown, "pending");
    jclass found = env->FindClass("java/lang/String");
    env->ExceptionClear();
    env->DeleteLocalRef(found);
    env->DeleteLocalRef(found);
    env->DeleteGlobalRef(thrown);
    env->MonitorExit(thrown);
    env->ExceptionClear();
    EXPECT_EQ(take_misuse(), "FindClass called with java/lang/IllegalStateException pending"
                             "|DeleteLocalRef of a deleted reference"
                             "|DeleteGlobalRef of a local reference"
                             "|MonitorExit of a monitor the thread does not hold");
    env->DeleteLocalRef(thrown);
    // A class outside the runtime's archive and the archive's own are found; a class nowhere is
    // a pending NoClassDefFoundError.
    EXPECT_EQ(env->FindClass("com/vantorell/jni/NoSuch"), nullptr);
    jthrowable error = env->ExceptionOccurred();
    env->ExceptionClear();
    ASSERT_NE(error, nullptr);
    jclass no_class = env->FindClass("java/lang/NoClassDefFoundError");
    EXPECT_TRUE(env->IsInstanceOf(error, no_class));
    env->DeleteLocalRef(no_class);
    env->DeleteLocalRef(error);
    EXPECT_EQ(take_misuse(), "");
}

TEST_F(JavaStandin, FactoryOutsideTheInterfaceEndsTheBridge)
{
    sm_soption(SO_JAVAFACTORY, "java.lang.String");
    EXPECT_EQ(sm_java_init(), -1);
    EXPECT_EQ(shown_text(), "The Java class java.lang.String does not implement com.vantorell.jni.FactoryInterface.");
    EXPECT_EQ(running_env(), nullptr);
    EXPECT_FALSE(machine_alive());
}

// The engine block's word 66 hands an engine library the runtime thread's environment while the
// bridge runs, and says that it does not run afterwards.
TEST_F(JavaStandin, EngineBlockForwarderFollowsTheBridge)
{
    auto forward = reinterpret_cast<int (*)(void *)>(dm_dll_engine_globals()[DM_DLLW_JAVA_FORWARD]);
    ASSERT_NE(forward, nullptr);
    ASSERT_EQ(sm_java_init(), 0) << shown_text();
    JNIEnv *env = nullptr;
    EXPECT_EQ(forward(&env), 0);
    EXPECT_EQ(env, running_env());
    sm_java_end();
    env = nullptr;
    EXPECT_EQ(forward(&env), -1);
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(shown_text(), "The Java bridge is not running.");
}

// ---- Calls on a screen ----

class JavaStandinScreen : public JavaStandin {
protected:
    void SetUp() override
    {
        JavaStandin::SetUp();
        open("tevery");
        ASSERT_EQ(sm_java_init(), 0) << shown_text();
        env = running_env();
        ASSERT_NE(env, nullptr);
        ksl_test::shown().clear();
    }
    // The peer of a widget of the current screen, through Application.getWidget.
    jobject widget(const char *name)
    {
        jclass cls = env->FindClass("com/vantorell/jni/Application");
        jmethodID get = env->GetMethodID(cls, "getWidget", "(I)Lcom/vantorell/jni/WidgetInterface;");
        env->DeleteLocalRef(cls);
        EXPECT_NE(get, nullptr);
        return env->CallObjectMethod(java_state().application, get, sm_prop_id_widget(PR_CURSCREEN, name));
    }
    std::string utf8(jstring string)
    {
        if (!string)
            return "(null)";
        const char *chars = env->GetStringUTFChars(string, nullptr);
        std::string text = chars;
        env->ReleaseStringUTFChars(string, chars);
        env->DeleteLocalRef(string);
        return text;
    }
    int id_of(const char *name) { return sm_prop_id_widget(PR_CURSCREEN, name); }

    JNIEnv *env = nullptr;
};

TEST_F(JavaStandinScreen, NativesCallIntoTheRuntimeWithWindows1252Texts)
{
    jobject drug = widget("drug");
    ASSERT_NE(drug, nullptr);
    EXPECT_TRUE(env->IsSameObject(drug, widget("drug"))) << "one peer per object";
    jclass field = env->FindClass("com/vantorell/jni/Field");
    ASSERT_TRUE(env->IsInstanceOf(drug, field));
    // U+0100 has no Windows-1252 byte; the euro sign is 0x80.
    const jchar written[] = {0x0100, 0x20ac, 0x00e9};
    jstring text = env->NewString(written, 3);
    jmethodID putfield = env->GetMethodID(field, "putfield", "(ILjava/lang/String;)I");
    EXPECT_EQ(env->CallIntMethod(drug, putfield, 4, text), 0);
    char stored[64] = "";
    sm_i_getfield(stored, "drug", 4);
    EXPECT_STREQ(stored, "?\x80\xe9");
    jmethodID getfield = env->GetMethodID(field, "getfield", "(I)Ljava/lang/String;");
    EXPECT_EQ(utf8(static_cast<jstring>(env->CallObjectMethod(drug, getfield, 4))), "?\u20ac\u00e9");
    jmethodID itofield = env->GetMethodID(field, "itofield", "(II)I");
    jmethodID intval = env->GetMethodID(field, "intval", "(I)I");
    EXPECT_EQ(env->CallIntMethod(drug, itofield, 6, 42), 0);
    EXPECT_EQ(env->CallIntMethod(drug, intval, 6), 42);

    // A static native of CFunctions, and its text result.
    jclass functions = env->FindClass("com/vantorell/jni/CFunctions");
    jmethodID n_putfield = env->GetStaticMethodID(functions, "sm_n_putfield", "(Ljava/lang/String;Ljava/lang/String;)I");
    jmethodID n_fptr = env->GetStaticMethodID(functions, "sm_n_fptr", "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_TRUE(n_putfield && n_fptr);
    EXPECT_EQ(env->CallStaticIntMethod(functions, n_putfield, env->NewStringUTF("remark"), env->NewStringUTF("caf\u00e9")),
              0);
    EXPECT_EQ(utf8(static_cast<jstring>(env->CallStaticObjectMethod(functions, n_fptr, env->NewStringUTF("remark")))),
              "caf\u00e9");
    EXPECT_EQ(shown_text(), "");
}

TEST_F(JavaStandinScreen, HandlersAreCalledWithPeersAndTheirExceptionsShownOnce)
{
    void *drug = pr_id_to_obj(0, id_of("drug"));
    ASSERT_NE(drug, nullptr);
    SmJavaEvent event{nullptr, sm_cur_screen->elements[0], 1, 0, 0};
    control<VntJvmHandlerAnswer>(VNTJVM_HANDLER_ANSWER)(5, nullptr);
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 0) << "no tag: left to the runtime";
    EXPECT_EQ(take_calls(), "");
    ASSERT_EQ(edit_set_str(drug, JAVA_TAG, VNTJVM_HANDLER_TAG), 0);
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 0) << "a plain field has no handler";
    EXPECT_EQ(take_calls(), "");
    static_cast<SmWidget *>(drug)->type = WT_SINGLE_LINE_TEXT;
    EXPECT_EQ(sm_java_event(SM_JAVA_EV_FIELD_ENTRY, &event), 5) << "the handler's answer";
    EXPECT_EQ(take_calls(), "textEntry " + std::to_string(id_of("drug")) + " 1 0");

    control<VntJvmHandlerAnswer>(VNTJVM_HANDLER_ANSWER)(0, "refused boom");
    sm_java_event(SM_JAVA_EV_FIELD_VALIDATE, &event);
    EXPECT_EQ(take_calls(), "textValidate " + std::to_string(id_of("drug")) + " 1 0");
    EXPECT_EQ(shown_text(), "java.lang.IllegalStateException: refused boom") << "described once";
    EXPECT_FALSE(env->ExceptionCheck());
    static_cast<SmWidget *>(drug)->type = WT_FIELD;
}

} // namespace
