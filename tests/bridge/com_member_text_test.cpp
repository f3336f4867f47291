// The portable half of COM member calls and events, read by the real script engine over fields
// of a screen built in memory: member steps and their arguments, the automation type each
// argument goes as, the type library's types, "@obj(n)" values, and event handlers written in
// KSL and as installed functions.
#include "bridge/com/com_member_text.h"
#include "bridge/com/com_ole.h"
#include "ksl/builtins/ksl_automation.h"
#include "manager/windows/window_stack.h"
#include "platform/oleaut/oleaut.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"

#include <string>
#include <vector>

namespace {

// Global because record_call is installed by address and has no way to reach the fixture. SetUp
// empties it, so a test finds just the call texts of its own run.
std::vector<std::string> installed_calls;

int record_call(const char *text)
{
    installed_calls.push_back(text);
    return 0;
}

// A screen of two named fields is built anew for each test: "names", an array of five occurrences
// in elements 1 to 5, and "one", a single field in element 6. Arguments in the tests name these
// fields, so changing the layout changes which automation types are expected.
class ComMemberText : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        screen_ = screen_new("members", 24, 80);
        ASSERT_NE(screen_, nullptr);
        // Elements have to be reserved before widgets are put in them. Six are used below, so
        // eight leaves two spare.
        ASSERT_EQ(screen_elements_reserve(screen_, 8), 0);
        add(1, 1, "names", 5, 10); // fields 1-5
        add(6, 7, "one", 1, 10);
        // sm_i_putfield is given a field name and no screen, so the screen must be current before
        // the values are written.
        sm_cur_screen = screen_;
        // Occurrence i holds "n" followed by its number, so names[2] reads "n2".
        for (int i = 1; i <= 5; i++)
            ASSERT_EQ(sm_i_putfield("names", i, ("n" + std::to_string(i)).c_str()), 0);
        installed_calls.clear();
    }
    void TearDown() override
    {
        // read_path leaves the arguments of the last step it read in step_, and they are released
        // here.
        com_args_free(step_.args);
        // The global pointer is cleared before the screen is freed, so it never points at freed
        // memory.
        sm_cur_screen = nullptr;
        screen_free(screen_);
        KslTest::TearDown();
    }
    // An ASSERT that fails here returns from add alone; SetUp goes on, and the test is still
    // marked as failed.
    void add(int field, int row, const char *name, int count, int length)
    {
        SmWidget *made = widget_new(screen_, field, count, row, 2, 1, 0, length, 0);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(edit_set_str(made, 1, name), 0);
    }

    // Reads the whole path: "name(arg,arg)" per step joined by "."; an argument as its KSL type
    // and value ("16:2", "8:abc", "0:" omitted, "32:" reference); the first failure as "!-1" or
    // "!1:message".
    std::string read_path(const char *path, const char *arg_text = nullptr)
    {
        std::string out;
        const char *cursor = path;
        for (;;) {
            // Both outputs start afresh for each step, so a message number in the result belongs
            // to the step that failed.
            int message = 0;
            const char *where = nullptr;
            ComStepResult result = com_member_step(&cursor, arg_text, &step_, &message, &where);
            // The steps already read stay in front of the failure mark: "Item(1)." followed by a
            // name that is too long gives "Item(16:1).!-1".
            if (result != COM_STEP_DONE) {
                EXPECT_TRUE(step_.args.empty()) << "a failed step keeps no argument";
                return out + "!" + std::to_string(result) + (message ? ":" + std::to_string(message) : "");
            }
            out += step_.name;
            out += "(";
            for (std::size_t i = 0; i < step_.args.size(); i++) {
                // Integers and strings are written with their value. For a reference or an omitted
                // argument the type and the colon stand alone, so "32:" does not tell which field
                // is meant.
                const KslValue &v = step_.args[i].value;
                out += (i ? "," : "") + std::to_string(v.type) + ":";
                if (v.type == KSL_INTEGER)
                    out += std::to_string(v.data.integer);
                else if (v.type == KSL_STRING && v.data.text)
                    out += v.data.text;
            }
            out += ")";
            // com_member_step stops at the dot and leaves it to the caller. Any other text still
            // unread is put into the result after "|rest ", so a step that stops too early fails
            // the comparison instead of passing unseen.
            if (*cursor != '.')
                return out + (*cursor ? "|rest " + std::string(cursor) : "");
            cursor++;
            out += ".";
        }
    }

    SmScreen *screen_ = nullptr;
    // Reused for each step of a path, so after a path has been read it holds the last step.
    ComMemberStep step_{};
};

TEST_F(ComMemberText, MemberPathsReadStepByStep)
{
    // The two lengths lie on either side of the limit for a member name: 32 characters are read,
    // 33 fail with -1.
    const std::string name32(32, 'm'), name33(33, 'm');
    // An empty place before a comma counts as an omitted argument, but one after the last comma is
    // dropped: "Add(,2)" has two arguments, "Add(1,)" has one. A comma inside quotes belongs to
    // the value, so "a,b" stays a single argument.
    const struct Case {
        std::string path;
        const char *arg_text;
        std::string expected;
    } cases[] = {
        {"Item(1).Name", nullptr, "Item(16:1).Name()"},
        {" Documents . Item ( 2 ) . Name ", nullptr, "Documents().Item(16:2).Name()"},
        {"Cells[2, 3]", nullptr, "Cells(16:2,16:3)"},
        {"Add(,2)", nullptr, "Add(0:,16:2)"},
        {"Add(1,)", nullptr, "Add(16:1)"},
        {"Add()", nullptr, "Add()"},
        {"Add(\"a,b\", one, names[2])", nullptr, "Add(8:a,b,32:,32:)"},
        {"Add", "1, \"x\")", "Add(16:1,8:x)"},           // the argument text after the path
        {"Add(7)", "1)", "Add(16:7)"},                   // the path's own list wins
        {"Item(1).Add", "\"x\")", "Item(16:1).Add(8:x)"}, // the argument text goes to the last step
        {name32, nullptr, name32 + "()"},
        {name33, nullptr, "!-1"},
        {"Item(1)." + name33, nullptr, "Item(16:1).!-1"},
        {"", nullptr, "!-1"},
        {".Name", nullptr, "!-1"},
        {"Add(1 ; 2)", nullptr, "!1:" + std::to_string(SM_SYNTAX)},
        {"Add(1, 2]", nullptr, "!1:" + std::to_string(SM_MISMATCH)}, // the evaluator's own message
        {"Add x", nullptr, "!-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(read_path(c.path.c_str(), c.arg_text), c.expected);
    }
}

TEST_F(ComMemberText, AnArgumentThatDoesNotEvaluateGivesItsMessageAtItsPosition)
{
    // The inner parenthesis opens at offset 7 and takes the sole closing one, so the list itself
    // is left open. The first argument, 1, has been read by then and must be released again.
    const char *path = "Add(1, (2, 3)";
    const char *cursor = path;
    int message = 0;
    const char *where = nullptr;
    EXPECT_EQ(com_member_step(&cursor, nullptr, &step_, &message, &where), COM_STEP_BAD_ARG);
    EXPECT_NE(message, 0);
    ASSERT_NE(where, nullptr);
    // The position may lie anywhere from the start of the second argument on; the exact character
    // is left open.
    EXPECT_GE(where, path + 7);
    EXPECT_TRUE(step_.args.empty());
}

TEST_F(ComMemberText, ArgumentsGoAsTheTypeTheirValueOrTheirParameterAsks)
{
    // The direction matters as much as the type: a parameter that goes out adds VT_BYREF, so 7
    // goes as VT_I4 to in_i4 and as VT_BYREF | VT_I4 to out_i4. The user-defined type stands for a
    // declared type the bridge has no mapping for, where the value decides.
    const ComParamType in_i4{VT_I4, COM_PARAM_IN}, out_i4{VT_I4, COM_PARAM_OUT}, in_variant{VT_VARIANT, COM_PARAM_IN},
        out_variant{VT_VARIANT, COM_PARAM_OUT}, in_bstr{VT_BSTR, COM_PARAM_IN}, unknown{VT_USERDEFINED, COM_PARAM_IN},
        out_unknown{VT_USERDEFINED, COM_PARAM_OUT};
    // The range for VT_I2 is symmetric: -32767 still goes as VT_I2, while -32768 goes as VT_I4
    // although 16 bits could hold it.
    const struct Case {
        const char *argument;
        const ComParamType *param;
        int vartype;
    } cases[] = {
        {"32767", nullptr, VT_I2},
        {"-32767", nullptr, VT_I2},
        {"32768", nullptr, VT_I4},
        {"-32768", nullptr, VT_I4},
        {"2.5", nullptr, VT_R8},
        {"\"abc\"", nullptr, VT_BSTR},
        {"one", nullptr, VT_BYREF | VT_BSTR},             // a field of one occurrence
        {"names[2]", nullptr, VT_BYREF | VT_BSTR},        // one occurrence named
        {"names", nullptr, VT_BYREF | VT_ARRAY | VT_BSTR}, // the whole array
        {"7", &in_i4, VT_I4},
        {"7", &out_i4, VT_BYREF | VT_I4},
        {"7", &in_variant, VT_I2}, // a variant that only goes in: by the value
        {"7", &out_variant, VT_BYREF | VT_VARIANT},
        {"7", &unknown, VT_I2},
        {"7", &out_unknown, VT_BYREF | VT_I2},
        {"one", &in_bstr, VT_BSTR},          // a declared type: the field's value, not the field
        {"one", &in_variant, VT_BYREF | VT_BSTR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        const char *cursor = c.argument;
        KslValue value{};
        ASSERT_EQ(ksl_arg_read(&cursor, &value), 0);
        EXPECT_EQ(sm_com_value_vartype(&value, c.param), c.vartype);
        // The value is released in each round, since ksl_arg_read fills a new one for the next
        // argument.
        ksl_value_free(&value);
    }
    // A zeroed value is an omitted argument. It has no type even where the parameter declares one,
    // and a null value is answered in the same way.
    KslValue omitted{};
    EXPECT_EQ(sm_com_value_vartype(&omitted, &in_i4), 0);
    EXPECT_EQ(sm_com_value_vartype(nullptr, nullptr), 0);
}

TEST_F(ComMemberText, TypeLibraryTypesMapToTheTypesTheBridgeUses)
{
    // inner is the type, already mapped, that a pointer or an array refers to, and 0 means no
    // usable type. One level of each is accepted, and a pointer to an array combines both flags; a
    // pointer to a pointer or an array of arrays gives 0. The 64-bit integers map to VT_I4.
    const struct Case {
        int vt, inner, expected;
    } cases[] = {
        {VT_I2, 0, VT_I2},
        {VT_I1, 0, VT_I2},
        {VT_UI1, 0, VT_I2},
        {VT_UI2, 0, VT_I2},
        {VT_I4, 0, VT_I4},
        {VT_ERROR, 0, VT_I4},
        {VT_UI4, 0, VT_I4},
        {VT_I8, 0, VT_I4},
        {VT_UI8, 0, VT_I4},
        {VT_INT, 0, VT_I4},
        {VT_UINT, 0, VT_I4},
        {VT_HRESULT, 0, VT_I4},
        {VT_R4, 0, VT_R8},
        {VT_R8, 0, VT_R8},
        {VT_BSTR, 0, VT_BSTR},
        {VT_DISPATCH, 0, VT_DISPATCH},
        {VT_BOOL, 0, VT_BOOL},
        {VT_VARIANT, 0, VT_VARIANT},
        {VT_UNKNOWN, 0, VT_UNKNOWN},
        {VT_VOID, 0, VT_VOID},
        {VT_PTR, VT_I4, VT_BYREF | VT_I4},
        {VT_PTR, 0, 0},
        {VT_PTR, VT_BYREF | VT_I4, 0},
        {VT_SAFEARRAY, VT_BSTR, VT_ARRAY | VT_BSTR},
        {VT_SAFEARRAY, 0, 0},
        {VT_SAFEARRAY, VT_ARRAY | VT_BSTR, 0},
        {VT_PTR, VT_ARRAY | VT_BSTR, VT_BYREF | VT_ARRAY | VT_BSTR},
        {VT_CY, 0, 0},
        {VT_DATE, 0, 0},
        {VT_DECIMAL, 0, 0},
        {VT_USERDEFINED, 0, 0},
        {VT_LPSTR, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(com_vartype_of_typedesc(c.vt, c.inner), c.expected) << c.vt << " of " << c.inner;
}

TEST_F(ComMemberText, ObjectValuesAreWrittenAtObjWithAnIdOfAtLeastOne)
{
    // The prefix decides between the two failures. Text that does not start with "@obj(" in lower
    // case, after blanks, is an ordinary value (NONE); once the prefix is there, a missing
    // parenthesis, a number below 1 or trailing text makes it BAD.
    const struct Case {
        const char *text;
        ComObjectRef expected;
        int id;
    } cases[] = {
        {"@obj(7)", COM_OBJREF_ID, 7},
        {"  @obj( 3 + 4 )  ", COM_OBJREF_ID, 7},
        {"@obj(0)", COM_OBJREF_BAD, 0},
        {"@obj(-3)", COM_OBJREF_BAD, 0},
        {"@obj(7) x", COM_OBJREF_BAD, 0},
        {"@obj(7", COM_OBJREF_BAD, 0},
        {"@obj()", COM_OBJREF_BAD, 0},
        {"@obj(\"abc\")", COM_OBJREF_BAD, 0},
        {"@obj(", COM_OBJREF_BAD, 0},
        {"x @obj(7)", COM_OBJREF_NONE, 0},
        {"@OBJ(7)", COM_OBJREF_NONE, 0},
        {"", COM_OBJREF_NONE, 0},
        {nullptr, COM_OBJREF_NONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Starts at 0, which is also the id expected whenever the text gives no object.
        int id = 0;
        EXPECT_EQ(com_object_ref(c.text, &id), c.expected);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(ComMemberText, EventHandlersGetTheArgumentsWholeAndNothingExpanded)
{
    // onChange joins its two arguments with a slash, so one emitted text shows both values and
    // where they part.
    module("events", "proc onChange(a, b)\ncall emit(a ## \"/\" ## b)\n"
                     "proc onNothing\ncall emit(\"ran\")\n");
    ASSERT_EQ(make_public("events"), 0);
    // If ":one" were expanded as a field reference, the output would show this value in place of
    // the argument.
    ASSERT_EQ(sm_i_putfield("one", 1, "EXPANDED"), 0);

    EXPECT_EQ(com_event_call_text("onChange", {"5", "abc"}), "onChange `5` `abc`");
    EXPECT_EQ(com_event_run("onChange", {"5", "abc"}), 0);
    EXPECT_EQ(out(), "5/abc");

    // Each text holds something the call text could trip over: the backquote that delimits
    // arguments, a colon that starts an expansion, backslashes and quotes, and nothing at all.
    const struct Case {
        const char *arg;
    } tricky[] = {{"a`b:c"}, {":one"}, {"back\\slash \"dq\" 'sq'"}, {""}};
    for (const Case &c : tricky) {
        SCOPED_TRACE(c.arg);
        // out() gathers what has been emitted so far, so it is emptied before each case.
        ksl_test::emitted().clear();
        EXPECT_EQ(com_event_run("onChange", {c.arg, "x"}), 0);
        EXPECT_EQ(out(), std::string(c.arg) + "/x");
    }
    EXPECT_TRUE(ksl_test::shown().empty()) << messages();

    ksl_test::emitted().clear();
    // The cast turns the unsigned constant into the negative int that a failed status is returned
    // as.
    EXPECT_EQ(com_event_run("", {"5"}), static_cast<int>(0x8007000Eu)) << "an empty handler text runs nothing";
    EXPECT_EQ(com_event_run(nullptr, {}), static_cast<int>(0x8007000Eu));
    EXPECT_EQ(out(), "");

    install({"on_click", SM_FUNC(record_call), SM_LANG_C, 0, 0, 0}, SM_LIST_CONTROL);
    EXPECT_EQ(com_event_run("on_click", {"a:b", "c`d"}), 0);
    ASSERT_EQ(installed_calls.size(), 1u);
    // An installed function gets the call text unparsed, with the backslashes before the colon and
    // the backquote still in it. A KSL procedure gets the values after they have been read back.
    EXPECT_EQ(installed_calls[0], "on_click `a\\:b` `c\\`d`");
}

} // namespace

namespace {

// The version is one number with the major part in the high 16 bits, so 23.639 is 23 * 65536 + 639
// = 1507967. The major part must match exactly: 24.639 is refused although it is the larger
// number.
TEST(ComOle, OnlyOleBuildsFrom23_639OnStart)
{
    const struct Case {
        unsigned major, minor;
        bool accepted;
    } cases[] = {{23, 639, true}, {23, 700, true}, {23, 638, false}, {22, 900, false}, {24, 639, false}, {0, 0, false}};
    for (const Case &c : cases)
        EXPECT_EQ(com_ole_version_accepted((static_cast<unsigned long>(c.major) << 16) | c.minor), c.accepted)
            << c.major << "." << c.minor;
}

} // namespace
