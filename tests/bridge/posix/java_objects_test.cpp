// Java objects and enterprise beans from scripts (component systems 8 and 9) and the natives of
// CFunctions, run on the machine's Java virtual machine with the runtime's archive and the
// tests' classes (tests/bridge/java: JavaTarget, CartBean, CFunctionsProbe), on the fixture
// screen "tevery" of data/screens.
#include <jni.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "bridge/java/java_natives.h"
#include "bridge/java/java_objects.h"
#include "bridge/java/java_state.h"
#include "property/core/pr_shared.h"
#include "screen/objects/obj_ids.h"
#include "tests/bridge/posix/java_support.h"
#include "tests/tm/tm_support.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_com.h"
#include "vnt/sm_field.h"
#include "vnt/sm_java.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_objsys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

namespace {

using java_test::java;

// Drives Java objects the way scripts do: SetUp installs the built-in properties, takes the
// process's JNIEnv, opens the screen and starts the bridge, and TearDown stops the bridge before
// the base fixture goes down. A test makes an object from a text, gets an integer id back and uses
// that id for calls, properties and deletion. A failure shows as a null answer or a negative code,
// with the details in java_obj_last_error() and java_obj_last_message(). Registered ids outlive a
// stop of the bridge, so tests compare counts of objects and do not assume an empty registry.
class JavaObjectsFromScripts : public tm_test::TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        ASSERT_EQ(pr_builtin_install(), 0);
        env = java();
        ASSERT_NE(env, nullptr) << "the Java virtual machine did not start";
        open("tevery");
        ASSERT_EQ(java_test::start_bridge(), 0);
        // Cleared last, so that a test looking at the shown messages does not find ones left from
        // opening the screen or starting the bridge.
        ksl_test::shown().clear();
    }
    void TearDown() override
    {
        // A test that leaves early on a failed ASSERT can leave its handler set, so it is dropped
        // here for the next test as well.
        sm_obj_onerror(nullptr);
        sm_java_end();
        sm_soption(SO_JAVALIBRARY, "");
        // The JNIEnv is shared by all tests of the process, and JNI allows few calls while an
        // exception is pending. It is therefore printed and cleared before the failure is
        // recorded, and the next test starts with a usable environment.
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            ADD_FAILURE() << "a Java exception was left pending";
        }
        TmTest::TearDown();
    }

    int create(const std::string &text) { return sm_java_obj_create(text.c_str(), 0); }
    std::string call(int id, const std::string &rest)
    {
        // Builds the argument text around the id: call(12, "\"count\", drug") sends (12, "count",
        // drug). The caller writes the quotes: a quoted word is a constant or the method's name, a
        // bare word names a screen field. A null answer becomes "(null)", which keeps a failure
        // apart from a method that answers the empty text.
        const char *answer = sm_java_call(("(" + std::to_string(id) + ", " + rest + ")").c_str());
        return answer ? answer : "(null)";
    }
    jclass test_class(const char *name)
    {
        // Takes the name with slashes. A class that is not found leaves a Java exception pending,
        // which TearDown reports too.
        jclass cls = env->FindClass(name);
        EXPECT_NE(cls, nullptr) << name;
        return cls;
    }
    int static_int(const char *cls, const char *field)
    {
        jclass c = test_class(cls);
        // The signature "I" limits this to static fields of type int.
        return env->GetStaticIntField(c, env->GetStaticFieldID(c, field, "I"));
    }
    std::string utf8(jstring string)
    {
        if (!string)
            return "(null)";
        // The characters are valid only until they are released, so they are copied into the
        // std::string first.
        const char *chars = env->GetStringUTFChars(string, nullptr);
        std::string text = chars;
        env->ReleaseStringUTFChars(string, chars);
        return text;
    }
    // Every global reference the layer holds is one of a registered Java object.
    static int java_objects()
    {
        int count = 0;
        // The lambda captures nothing, so it can pass as a plain function pointer, and the count
        // travels through the data pointer. Beans are counted too: the bean test expects one fewer
        // after it deletes a bean.
        pr_registry_walk(
            0,
            [](int kind, ObjIdNode *, void *data) {
                if (kind == SM_OBJ_JAVA)
                    ++*static_cast<int *>(data);
                return 0;
            },
            &count);
        return count;
    }

    static std::string messages_shown() { return ksl_test::joined(ksl_test::shown()); }

    JNIEnv *env = nullptr;
};

// ---- The natives of CFunctions ----

TEST_F(JavaObjectsFromScripts, CFunctionsRowsFollowTheListAndResolveInTheGeneratedClass)
{
    std::ifstream list(VNT_SOURCE_DIR "/bridge/java/cfunctions.txt");
    ASSERT_TRUE(list);
    std::vector<std::string> expected[4];
    // Each line holds a name, a signature and a row number. Rows start at 7, so a line of row 8
    // goes into expected[1]. The number starts at 0, so a line without one fails the ASSERT_GE and
    // does not index the array.
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string name, signature;
        int row = 0;
        std::istringstream(line) >> name >> signature >> row;
        ASSERT_GE(row, 7) << line;
        expected[row - 7].push_back(name + " " + signature);
    }
    int rows = 0;
    const JavaNativeRow *table = java_cfunction_rows(&rows);
    ASSERT_EQ(rows, 4);
    EXPECT_STREQ(table[0].class_name, "com.vantorell.jni.CFunctions");
    jclass cls = test_class("com/vantorell/jni/CFunctions");
    ASSERT_NE(cls, nullptr);
    int total = 0;
    for (int r = 0; r < rows; r++) {
        if (r > 0) {
            EXPECT_EQ(table[r].class_name, nullptr) << "row " << r + 7 << " goes into the class of row 7";
        }
        // Compared as a vector, so the order of the methods within a row must match the list, not
        // just the set of names.
        std::vector<std::string> actual;
        for (int i = 0; i < table[r].count; i++) {
            actual.push_back(std::string(table[r].methods[i].name) + " " + table[r].methods[i].signature);
            EXPECT_NE(env->GetStaticMethodID(cls, table[r].methods[i].name, table[r].methods[i].signature), nullptr)
                << table[r].methods[i].name;
            // A failed lookup leaves NoSuchMethodError pending. Clearing it lets the loop look up
            // the remaining methods, and the EXPECT above has already recorded the failure.
            env->ExceptionClear();
        }
        EXPECT_EQ(actual, expected[r]) << "row " << r + 7;
        // Registering a row again against the class answers 0.
        EXPECT_EQ(env->RegisterNatives(cls, table[r].methods, table[r].count), 0) << "row " << r + 7;
        total += table[r].count;
    }
    EXPECT_EQ((std::vector<int>{table[0].count, table[1].count, table[2].count, table[3].count}),
              (std::vector<int>{19, 242, 29, 1}));
    int object_rows = 0;
    const JavaNativeRow *objects = java_object_natives(&object_rows);
    // The four rows of CFunctions give 19 + 242 + 29 + 1 = 291, so the object natives must supply
    // the other 39 of the 330.
    for (int r = 0; r < object_rows; r++)
        total += objects[r].count;
    EXPECT_EQ(total, 330);
}

TEST_F(JavaObjectsFromScripts, CFunctionsCallTheRuntimeOnARealScreen)
{
    jclass probe = test_class("CFunctionsProbe");
    auto method = [&](const char *name, const char *signature) {
        jmethodID id = env->GetStaticMethodID(probe, name, signature);
        EXPECT_NE(id, nullptr) << name;
        return id;
    };
    auto str = [&](const char *text) { return env->NewStringUTF(text); };
    // Fields: put by name, read back.
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("putfield", "(Ljava/lang/String;Ljava/lang/String;)I"),
                                       str("remark"), str("from Java")), 0);
    // Read through the C function first, which shows that the native wrote the runtime's own
    // field; the next call reads the same field back through Java.
    EXPECT_STREQ(sm_n_fptr("remark"), "from Java");
    auto fptr = method("fptr", "(Ljava/lang/String;)Ljava/lang/String;");
    EXPECT_EQ(utf8(static_cast<jstring>(env->CallStaticObjectMethod(probe, fptr, str("remark")))), "from Java");
    // A function answering null: Java null. A null argument reaches the function as null.
    EXPECT_EQ(env->CallStaticObjectMethod(probe, fptr, str("nosuchfield")), nullptr);
    EXPECT_EQ(env->CallStaticObjectMethod(probe, fptr, nullptr), nullptr);
    // Doubles both ways.
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("dtofield", "(Ljava/lang/String;DLjava/lang/String;)I"),
                                       str("remark"), 12.5, nullptr), 0);
    // The number goes in as a double, rests in the field as text and is parsed again. 12.5 is
    // exact in binary, so the round trip loses nothing.
    EXPECT_DOUBLE_EQ(env->CallStaticDoubleMethod(probe, method("dblval", "(Ljava/lang/String;)D"), str("remark")), 12.5);
    // Properties by id.
    int screen = env->CallStaticIntMethod(probe, method("screenId", "(Ljava/lang/String;)I"), str("tevery"));
    // The later calls are built on these ids, so a bad one ends the test here.
    ASSERT_GT(screen, 0);
    int widget = env->CallStaticIntMethod(probe, method("idOfWidget", "(ILjava/lang/String;)I"), screen, str("remark"));
    ASSERT_GT(widget, 0);
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("setStr", "(IILjava/lang/String;)I"), widget, PR_MEMO1,
                                       str("by property")), 0);
    EXPECT_EQ(utf8(static_cast<jstring>(
                  env->CallStaticObjectMethod(probe, method("getStr", "(II)Ljava/lang/String;"), widget, PR_MEMO1))),
              "by property");
    // A bundle stored and read back.
    EXPECT_EQ(env->CallStaticIntMethod(probe, method("bundle", "(Ljava/lang/String;Ljava/lang/String;)I"),
                                       str("jb"), str("carried")), 0);
    EXPECT_EQ(utf8(static_cast<jstring>(
                  env->CallStaticObjectMethod(probe, method("bundleData", "(Ljava/lang/String;)Ljava/lang/String;"),
                                              str("jb")))),
              "carried");
    // The bundle is kept under its name by the runtime, so it is freed here and not left for later
    // tests.
    sm_free_bundle("jb");
    // A void native drops the function's status.
    env->CallStaticVoidMethod(probe, method("bell", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    // Two texts of one runtime buffer become two distinct Java strings.
    auto names = static_cast<jobjectArray>(
        env->CallStaticObjectMethod(probe, method("twoNames", "(II)[Ljava/lang/String;"), 1, 2));
    // Fields 1 and 2 of this screen are drug and dose. If the first text were turned into a Java
    // string only after the second call, both entries would show the later name.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(utf8(static_cast<jstring>(env->GetObjectArrayElement(names, 0))), "drug");
    EXPECT_EQ(utf8(static_cast<jstring>(env->GetObjectArrayElement(names, 1))), "dose");
}

// ---- Java objects (system 8) ----

TEST_F(JavaObjectsFromScripts, CreateTextsAndTheirEnds)
{
    // Two spellings of the same request: the bare arguments, and the whole call with the
    // function's name and parentheses. Each makes an object of its own with its own id.
    int plain = create("\"java.lang.StringBuilder\"");
    int parenthesised = create("sm_java_obj_create (\"java.lang.StringBuilder\")");
    ASSERT_GT(plain, 0);
    ASSERT_GT(parenthesised, 0);
    EXPECT_NE(plain, parenthesised);
    // Two calls chained through an id: getClass answers a Class object, which arrives as the text
    // of a new id, and getName is then called on that id.
    for (int id : {plain, parenthesised})
        EXPECT_EQ(call(std::stoi(call(id, "\"getClass\"")), "\"getName\""), "java.lang.StringBuilder");
    // Counted after the loop above, because each getClass registered one more object. The failing
    // texts below must leave this number as it is.
    int objects = java_objects();
    // A text to create from, the code it returns and the message it leaves. The code alone does
    // not tell the cases apart: a missing parenthesis and an unknown class both return -1.
    struct Case {
        const char *text;
        int code, message;
    } cases[] = {
        {"(\"java.lang.StringBuilder\"", -1, SM_MISSPARENS},
        {"\"java.lang.StringBuilder\" extra", -1, SM_EXCESS},
        {"", -109, SM_MISSARGS},
        {"(\"java.lang.StringBuilder", -109, SM_MISSARGS}, // an unclosed quote
        {"\"9lives\"", -109, SM_NONAME},
        {"\"com.nowhere.Missing\"", -1, JV_NOCLASS},
        {"\"java.lang.StringBuilder (Lnot/a/Class;)V\"", -1, JV_EXCEPTION},
        {"\"java.lang.StringBuilder (Q)V\"", -1, JV_EXCEPTION},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(create(c.text), c.code) << c.text;
        EXPECT_EQ(java_obj_last_message(), c.message) << c.text;
    }
    // Long texts: the message, nothing read past them, nothing registered.
    std::string huge(100000, 'x');
    EXPECT_LT(create("\"" + huge + "\""), 0);
    EXPECT_LT(create("\"java.lang.StringBuilder (" + std::string(5000, 'I') + "\""), 0);
    // Both descriptors are well formed and differ in length alone: 5000 parameters are refused
    // while the text is read (-109), whereas 200 get as far as the search for a constructor (-1).
    EXPECT_EQ(create("\"java.lang.StringBuilder (" + std::string(5000, 'I') + ")V\""), -109) << "a value's most";
    EXPECT_EQ(create("\"java.lang.StringBuilder (" + std::string(200, 'I') + ")V\""), -1) << "no such constructor";
    EXPECT_EQ(java_objects(), objects);
    // A descriptor picks the constructor: StringBuilder(String).
    int seeded = create("\"java.lang.StringBuilder (Ljava/lang/String;)V\", \"abc\"");
    // The argument after the descriptor went to the constructor, so toString gives back "abc".
    ASSERT_GT(seeded, 0);
    EXPECT_EQ(call(seeded, "\"toString\""), "abc");
}

TEST_F(JavaObjectsFromScripts, CallResultsAndIds)
{
    int target = create("\"JavaTarget\"");
    ASSERT_GT(target, 0);
    // A successful call with nothing to report answers the empty text, not null.
    EXPECT_EQ(call(target, "\"nothing\""), "");
    EXPECT_EQ(call(target, "\"longText\"").size(), 255u);
    std::string first = call(target, "\"self\"");
    std::string second = call(target, "\"self\"");
    EXPECT_GT(std::stoi(first), 0);
    EXPECT_NE(first, second) << "every returned object is registered anew";
    // A screen widget's id, an id that names nothing.
    int widget = sm_prop_id_widget(sm_prop_id_screen("tevery", 0), "remark");
    EXPECT_EQ(sm_java_call(("(" + std::to_string(widget) + ", \"toString\")").c_str()), nullptr);
    EXPECT_EQ(java_obj_last_error(), -10);
    EXPECT_EQ(java_obj_last_message(), SM_PR_OBJ_TYPE);
    EXPECT_EQ(sm_java_call("(987654, \"toString\")"), nullptr);
    EXPECT_EQ(java_obj_last_error(), -3);
    EXPECT_EQ(java_obj_last_message(), SM_PR_OBJID);
    EXPECT_EQ(sm_java_call(("(" + std::to_string(target) + " \"toString\")").c_str()), nullptr);
    EXPECT_EQ(java_obj_last_message(), SM_MISSCOMMA);
    // Java's failure is a failure.
    EXPECT_EQ(sm_java_call(("(" + std::to_string(target) + ", \"fail\")").c_str()), nullptr);
    EXPECT_EQ(java_obj_last_error(), -1);
    EXPECT_EQ(java_obj_last_message(), JV_EXCEPTION);
    // The generic object interface reaches the same system.
    EXPECT_STREQ(sm_obj_call(("sm_obj_call(" + std::to_string(target) + ", \"nothing\")").c_str()), "");
}

TEST_F(JavaObjectsFromScripts, FieldArgumentsGoInAndComeBack)
{
    int target = create("\"JavaTarget\"");
    ASSERT_GT(target, 0);
    // The array of five occurrences in use, whole.
    ASSERT_EQ(sm_n_num_occurs("drug"), 5);
    // The bare word drug passes the array as a whole. The answer shows the element count and then
    // the elements, so the third and fourth occurrences arrive as empty texts and are not skipped.
    EXPECT_EQ(call(target, "\"count\", drug"), "5:aspirin,ibuprofen,,,paracetamol");
    // Back into the array from its first occurrence on; its partner in the synchronised group
    // (dose) keeps what it holds.
    std::vector<std::string> doses;
    // Taken before the call, to compare with afterwards. A null pointer is replaced by "(none)",
    // since a std::string cannot be made from null.
    for (int i = 1; i <= 5; i++)
        doses.push_back(sm_i_fptr("dose", i) ? sm_i_fptr("dose", i) : "(none)");
    // The method changes the array it was given, and the changed elements are written back to the
    // field: occurrences 1 and 5 swap their texts.
    EXPECT_EQ(call(target, "\"reverse\", drug"), "");
    EXPECT_STREQ(sm_i_fptr("drug", 1), "paracetamol");
    EXPECT_STREQ(sm_i_fptr("drug", 5), "aspirin");
    for (int i = 1; i <= 5; i++)
        EXPECT_EQ(sm_i_fptr("dose", i) ? sm_i_fptr("dose", i) : "(none)", doses[i - 1]) << i;
    EXPECT_NE(doses[0], "") << "the partner holds something to lose";
    // An in/out argument is written back into its field.
    sm_n_putfield("remark", "21");
    // Here remark is passed as a field, so the doubled value lands in it: 21 becomes 42, while the
    // call itself answers the empty text.
    EXPECT_EQ(call(target, "\"twice\", remark"), "");
    EXPECT_STREQ(sm_n_fptr("remark"), "42");
    // A boolean parameter from field texts.
    struct Case {
        // The field's text and what the Java method reports having received. Words count without
        // regard to case, and numbers by value: "0.0" is false and "2" is true.
        const char *text, *passed;
    } cases[] = {{"Yes", "true"}, {"y", "true"}, {"TRUE", "true"}, {"0.0", "false"}, {"2", "true"}, {"no", "false"}};
    for (const Case &c : cases) {
        sm_n_putfield("remark", c.text);
        EXPECT_EQ(call(target, "\"flag\", remark"), c.passed) << c.text;
    }
    // A constant argument keeps its text.
    EXPECT_EQ(call(target, "\"flag\", \"true\""), "true");
}

TEST_F(JavaObjectsFromScripts, AFailingCallRunsTheScriptsErrorHandler)
{
    // The handler emits the system number and the status joined by a slash, so a failure in a Java
    // object gives "8/" followed by the number of JV_EXCEPTION.
    module("javaerrors", "proc on_obj\nparms system status text\ncall emit(system ## \"/\" ## status)\n");
    ASSERT_EQ(make_public("javaerrors"), 0);
    int target = create("\"JavaTarget\"");
    ASSERT_GT(target, 0);
    sm_obj_onerror("on_obj");
    ksl_test::shown().clear();
    EXPECT_EQ(sm_java_call(("(" + std::to_string(target) + ", \"fail\")").c_str()), nullptr);
    EXPECT_EQ(out(), "8/" + std::to_string(JV_EXCEPTION));
    EXPECT_TRUE(ksl_test::shown().empty()) << "no message box";
    // The same call without a handler: now a message is shown, and it carries the text of the Java
    // exception.
    sm_obj_onerror(nullptr);
    EXPECT_EQ(sm_java_call(("(" + std::to_string(target) + ", \"fail\")").c_str()), nullptr);
    ASSERT_FALSE(ksl_test::shown().empty());
    EXPECT_NE(ksl_test::shown().back().find("refused on purpose"), std::string::npos);
}

TEST_F(JavaObjectsFromScripts, PropertiesAndDestroy)
{
    // The variable is called builder, but it holds a JavaTarget.
    int builder = create("\"JavaTarget\"");
    ASSERT_GT(builder, 0);
    EXPECT_STREQ(sm_obj_get_property(builder, "seen"), "");
    // A public field, set and read; a property nothing answers for.
    EXPECT_EQ(sm_obj_set_property(builder, "label", "kept"), 0);
    EXPECT_STREQ(sm_obj_get_property(builder, "label"), "kept");
    EXPECT_EQ(sm_obj_set_property(builder, "nosuch", "x"), -1);
    EXPECT_EQ(java_obj_last_message(), JV_EXCEPTION);
    int before = java_objects();
    // While the bridge does not run, nothing is called and nothing is let go.
    sm_java_end();
    EXPECT_EQ(sm_java_call(("(" + std::to_string(builder) + ", \"getSeen\")").c_str()), nullptr);
    EXPECT_EQ(java_obj_last_error(), -1);
    EXPECT_EQ(java_obj_last_message(), JV_NOJAVA);
    EXPECT_NE(sm_obj_delete_id(builder), 0);
    EXPECT_EQ(java_objects(), before);
    ASSERT_EQ(java_test::start_bridge(), 0);
    EXPECT_STREQ(sm_java_call(("(" + std::to_string(builder) + ", \"getSeen\")").c_str()), "");
    EXPECT_EQ(sm_obj_delete_id(builder), 0);
    EXPECT_EQ(java_objects(), before - 1);
    // Once deleted, the id is unknown and gives -3, the same as a number that was never
    // registered.
    EXPECT_EQ(sm_java_call(("(" + std::to_string(builder) + ", \"toString\")").c_str()), nullptr);
    EXPECT_EQ(java_obj_last_error(), -3);
}

// ---- Enterprise beans (system 9) ----

TEST_F(JavaObjectsFromScripts, BeansByNamePropertiesAndRemove)
{
    jclass cart = test_class("CartBean");
    // Has to run before the first create, which finds the bean by name.
    env->CallStaticVoidMethod(cart, env->GetStaticMethodID(cart, "register", "()V"));
    jclass helper = test_class("com/vantorell/ejb/UCIEJBHelper");
    // Asks the helper class what it was last called with, so each check has to follow its create
    // directly, before another create replaces the values.
    auto last = [&](const char *name) {
        return utf8(static_cast<jstring>(
            env->CallStaticObjectMethod(helper, env->GetStaticMethodID(helper, name, "()Ljava/lang/String;"))));
    };
    sm_prop_set_str(PR_APPLICATION, PR_PROVIDER_URL, "");
    // The dotted and the slashed spelling both reach the helper as com/x/Cart.
    int dotted = sm_ejb_obj_create("sm_ejb_obj_create \"com.x.Cart\"");
    ASSERT_GT(dotted, 0);
    EXPECT_EQ(last("lastName"), "com/x/Cart");
    EXPECT_EQ(last("lastProviderUrl"), "(null)");
    int slashed = sm_ejb_obj_create("(\"com/x/Cart\")");
    ASSERT_GT(slashed, 0);
    EXPECT_EQ(last("lastName"), "com/x/Cart");
    sm_prop_set_str(PR_APPLICATION, PR_PROVIDER_URL, "iiop://beans.local");
    int addressed = sm_ejb_obj_create("\"com.x.Cart\"");
    EXPECT_GT(addressed, 0);
    EXPECT_EQ(last("lastProviderUrl"), "iiop://beans.local");
    EXPECT_EQ(sm_obj_delete_id(addressed), 0);
    // Set back so that the address meant for one bean does not reach the creates below.
    sm_prop_set_str(PR_APPLICATION, PR_PROVIDER_URL, "");
    EXPECT_EQ(sm_ejb_obj_create("sm_ejb_obj_create \"com.x.Nothing\""), -1);
    EXPECT_EQ(java_obj_last_message(), JV_EXCEPTION);
    EXPECT_EQ(sm_ejb_obj_create("\"com.x.Cart\", 1"), -1);
    EXPECT_EQ(java_obj_last_message(), SM_EXCESS);
    // Properties through the object interface: system 9.
    EXPECT_EQ(sm_obj_set_property(dotted, "Item[2]", "x"), 0) << messages_shown();
    jfieldID last_set = env->GetStaticFieldID(cart, "lastSet", "Ljava/lang/String;");
    // The index in the property name becomes the last argument: setting Item[2] to "x" calls
    // setItem with the value first and 2 second.
    EXPECT_EQ(utf8(static_cast<jstring>(env->GetStaticObjectField(cart, last_set))), "setItem(\"x\", 2)");
    EXPECT_STREQ(sm_obj_get_property(dotted, "Total"), "7");
    EXPECT_EQ(sm_obj_set_property(dotted, "Item[2", "x"), -7);
    EXPECT_EQ(java_obj_last_message(), SM_PR_PROP_ITEM);
    // Destroying a bean runs its remove once and lets the reference go.
    int removed = static_int("CartBean", "removed");
    int before = java_objects();
    EXPECT_EQ(sm_obj_delete_id(slashed), 0);
    EXPECT_EQ(static_int("CartBean", "removed"), removed + 1);
    EXPECT_EQ(java_objects(), before - 1);
}

} // namespace
