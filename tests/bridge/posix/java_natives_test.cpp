// The Java natives of the database and transaction managers, run for real: the test program
// starts the machine's Java virtual machine once (a process can create only one), the bridge
// starts on it and registers both tables, and Java code (tests/bridge/java/NativeProbe.java)
// calls the natives.
#include <jni.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/os/os_runtime_lock.h"
#include "tests/bridge/posix/java_support.h"
#include "tests/tm/tm_support.h"
#include "vnt/sm_jni.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm_styles.h"

namespace {

using java_test::java;

// The hook the transaction manager gets in these tests: the bridge's, counting the texts it
// makes and releases.
std::atomic<int> texts_made{0};
std::atomic<int> texts_released{0};
int counting_hook(int operation, void *a, void *b, void *c, long count)
{
    int result = java_hook(operation, a, b, c, count);
    if (operation == SM_JNI_STRING_TO_TEXT && result == 0)
        ++texts_made;
    if (operation == SM_JNI_RELEASE_TEXT)
        ++texts_released;
    return result;
}

// What the transaction manager's notification hook does with operation 13.
void *bridge_lock = nullptr;
int route_java_registration(int operation, int, int, int, void *data)
{
    if (operation != SM_EVENT_JAVA_NATIVES)
        return 0;
    auto *record = static_cast<const SmJniRegistration *>(data);
    bridge_lock = record->lock;
    SmJniRegistration counting{counting_hook, record->lock};
    return tm_java_register(&counting);
}

class JavaNatives : public tm_test::TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        env = java();
        ASSERT_NE(env, nullptr) << "the Java virtual machine did not start";
        probe = env->FindClass("NativeProbe");
        ASSERT_NE(probe, nullptr);
        saved_hook_ = sm_screen_event_hook;
        sm_screen_event_hook = route_java_registration;
        ASSERT_EQ(java_test::start_bridge(), 0);
        ASSERT_NE(bridge_lock, nullptr) << "the transaction manager got the registration";
        texts_made = 0;
        texts_released = 0;
    }

    void TearDown() override
    {
        sm_java_end();
        sm_screen_event_hook = saved_hook_;
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            ADD_FAILURE() << "a Java exception was left pending";
        }
        TmTest::TearDown();
    }

    jmethodID method(const char *name, const char *signature)
    {
        jmethodID id = env->GetStaticMethodID(probe, name, signature);
        EXPECT_NE(id, nullptr) << name;
        return id;
    }
    jstring string(const char *text) { return env->NewStringUTF(text); }
    std::string utf8(jstring string)
    {
        if (!string)
            return "(null)";
        const char *chars = env->GetStringUTFChars(string, nullptr);
        std::string text = chars;
        env->ReleaseStringUTFChars(string, chars);
        return text;
    }

    JNIEnv *env = nullptr;
    jclass probe = nullptr;
    SmScreenEventHook saved_hook_ = nullptr;
};

TEST_F(JavaNatives, TablesHoldTheGoldenNamesAndSignaturesAndResolveInTheirClasses)
{
    std::ifstream golden(VNT_SOURCE_DIR "/tests/bridge/golden/natives.txt");
    ASSERT_TRUE(golden);
    std::vector<std::string> expected;
    for (std::string line; std::getline(golden, line);)
        if (!line.empty() && line[0] != '#')
            expected.push_back(line);
    std::vector<std::string> actual;
    struct Table {
        const char *cls;
        const SmJniNative *rows;
        int count;
    } tables[2];
    tables[0] = {"DMFunctions", nullptr, 0};
    tables[0].rows = dm_java_natives(&tables[0].count);
    tables[1] = {"TMFunctions", nullptr, 0};
    tables[1].rows = tm_java_natives(&tables[1].count);
    EXPECT_EQ(tables[0].count, 18);
    EXPECT_EQ(tables[1].count, 49);
    for (const Table &table : tables) {
        jclass cls = env->FindClass((std::string("com/vantorell/jni/") + table.cls).c_str());
        ASSERT_NE(cls, nullptr) << table.cls;
        for (int i = 0; i < table.count; i++) {
            actual.push_back(std::string(table.cls) + " " + table.rows[i].name + " " + table.rows[i].signature);
            EXPECT_NE(env->GetStaticMethodID(cls, table.rows[i].name, table.rows[i].signature), nullptr)
                << table.rows[i].name;
            EXPECT_NE(table.rows[i].function, nullptr) << table.rows[i].name;
        }
    }
    EXPECT_EQ(actual, expected);
}

TEST_F(JavaNatives, DatabaseManagerNativesAnswerAsTheFunctions)
{
    jmethodID is_engine = method("isEngine", "(Ljava/lang/String;)I");
    EXPECT_EQ(env->CallStaticIntMethod(probe, is_engine, string("rec")), 0);
    connected("rec");
    EXPECT_EQ(env->CallStaticIntMethod(probe, is_engine, string("rec")), 1);
    // A text result: the answer for an unknown cursor, as a Java string.
    jmethodID cursor_connection = method("cursorConnection", "(Ljava/lang/String;)Ljava/lang/String;");
    auto answer = static_cast<jstring>(env->CallStaticObjectMethod(probe, cursor_connection, string("nosuch")));
    const char *expected = dm_cursor_connection("nosuch");
    EXPECT_EQ(utf8(answer), expected ? expected : "");
    // The option arrives by its name and is passed on as it is.
    jmethodID set_option = method("setConnectionOption", "(Ljava/lang/String;Ljava/lang/String;I)I");
    EXPECT_EQ(env->CallStaticIntMethod(probe, set_option, string("nosuch"), string("AUTOCOMMIT"), 1),
              dm_set_connection_option("nosuch", "AUTOCOMMIT", 1));
}

TEST_F(JavaNatives, PinquireGivesANewJavaString)
{
    open("tmtree");
    start("main patient");
    jmethodID pinquire = method("pinquire", "(I)Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallStaticObjectMethod(probe, pinquire, TM_TRAN_NAME));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(utf8(name), "main");
    // The Java string is its own: the runtime's scratch text changing does not change it.
    sm_tm_pinquire(TM_ROOT_NAME);
    EXPECT_EQ(utf8(name), "main");
}

TEST_F(JavaNatives, ErrorWithThreeStringsReleasesAllThree)
{
    jmethodID error = method("error", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
    env->CallStaticVoidMethod(probe, error, string("java: probe"), string("first"), string("second"), 300);
    EXPECT_EQ(texts_made.load(), 3);
    EXPECT_EQ(texts_released.load(), 3);
    // A null string arrives as the empty text and is released as well.
    env->CallStaticVoidMethod(probe, error, string("java: probe"), nullptr, string("x"), 300);
    EXPECT_EQ(texts_made.load(), 6);
    EXPECT_EQ(texts_released.load(), 6);
}

TEST_F(JavaNatives, StylesSwitchFromJava)
{
    dm_enable_styles();
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("disableStyles", "()I")), 1);
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("enableStyles", "()I")), 0);
    EXPECT_EQ(dm_enable_styles(), 1);
}

TEST_F(JavaNatives, TextsConvertBetweenWindows1252AndJava)
{
    struct Case {
        const char *runtime;  // Windows-1252
        const char *java;     // the same in UTF-8
    } cases[] = {
        {"plain", "plain"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80 \x9f", "\xe2\x82\xac \xc5\xb8"},  // euro sign, Y with diaeresis
        {"", ""},
    };
    for (const Case &c : cases) {
        jstring made = nullptr;
        ASSERT_EQ(java_hook(SM_JNI_TEXT_TO_STRING, &made, env, const_cast<char *>(c.runtime), 0), 0);
        EXPECT_EQ(utf8(made), c.java) << c.runtime;
        char *back = nullptr;
        ASSERT_EQ(java_hook(SM_JNI_STRING_TO_TEXT, &back, env, made, 0), 0);
        EXPECT_STREQ(back, c.runtime);
        java_hook(SM_JNI_RELEASE_TEXT, back, nullptr, nullptr, 0);
    }
    // A character Windows-1252 cannot hold arrives as '?'.
    char *text = nullptr;
    ASSERT_EQ(java_hook(SM_JNI_STRING_TO_TEXT, &text, env, string("\xe4\xb8\xad!"), 0), 0);
    EXPECT_STREQ(text, "?!");
    java_hook(SM_JNI_RELEASE_TEXT, text, nullptr, nullptr, 0);
}

// A Java thread sends statements while the main thread runs its own: the main thread holds the
// runtime lock while it runs runtime code, so the Java thread's calls land only in between and
// never change what the main thread's statement left before the main thread is done with it.
TEST_F(JavaNatives, AJavaThreadsCallsAreSerialisedWithTheMainThread)
{
    connected("rec");
    constexpr int kJavaCalls = 3000;
    env->CallStaticVoidMethod(probe, method("startDbmsLoop", "(Ljava/lang/String;I)V"),
                              string("with engine nosuch close connection c9"), kJavaCalls);
    jmethodID calls_done = method("callsDone", "()I");
    int main_rounds = 0;
    int disturbed = 0;
    while (env->CallStaticIntMethod(probe, calls_done) < kJavaCalls && main_rounds < 100000) {
        std::this_thread::yield(); // as if waiting for input: the Java thread's turn
        OsRuntimeScope running;
        dm_dbms("engine rec");
        long own = dm_stvar_lngval(DM_SV_RETCODE, -1);
        for (int spin = 0; spin < 200; spin++)
            if (dm_stvar_lngval(DM_SV_RETCODE, -1) != own)
                ++disturbed;
        ++main_rounds;
    }
    {
        OsRuntimeWait waiting; // the loop's last calls need the lock
        env->CallStaticVoidMethod(probe, method("joinLoop", "()V"));
    }
    EXPECT_EQ(env->CallStaticIntMethod(probe, calls_done), kJavaCalls);
    EXPECT_GT(main_rounds, 0);
    EXPECT_EQ(disturbed, 0);
    // The Java thread's statement left its own failure, and the engine is still there.
    EXPECT_NE(dm_stvar_lngval(DM_SV_RETCODE, -1), 0);
    EXPECT_EQ(dm_is_engine("rec"), 1);
}

} // namespace
