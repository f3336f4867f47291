// KSL modules: includes and their depth, binary modules written by the module writer (and
// damaged ones), the pre-split form beside a screen's text, and screen modules.
#include <string>
#include <vector>

#include "ksl/modules/ksl_module.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/sm_screen.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

using ksl_test::KslTest;
using ksl_test::shown;

// A module that fails to load must run none of its statements: the chain of ten emits nothing, not
// even the "1" that stands ahead of the first include.
TEST_F(KslTest, IncludesNineDeepLoadAndTenFail)
{
    // Writes modules prefix1 to prefixN, each emitting its own number and then including the next,
    // so the output shows how far the nesting got. The last one has no include, so a length of 9
    // means eight nested include statements.
    auto chain = [&](const std::string &prefix, int length) {
        for (int i = 1; i <= length; i++) {
            std::string text = "call emit(\"" + std::to_string(i) + "\")\n";
            if (i < length)
                text += "include " + prefix + std::to_string(i + 1) + "\n";
            module(prefix + std::to_string(i), text);
        }
    };
    chain("nine", 9);
    EXPECT_EQ(sm_kslcall("nine1"), 0);
    EXPECT_EQ(out(), "1|2|3|4|5|6|7|8|9");
    EXPECT_TRUE(shown().empty()) << messages();

    // Clears the first chain's output so that the empty result below can come from ten1 alone.
    ksl_test::emitted().clear();
    chain("ten", 10);
    EXPECT_EQ(sm_kslcall("ten1"), -1);
    EXPECT_EQ(out(), "");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("Exceeds allowable stack depth."), std::string::npos) << shown()[0];
    // The message quotes the include statement of ten1, the outermost one, although the limit is
    // reached further down the chain.
    EXPECT_NE(shown()[0].find("include ten2"), std::string::npos) << shown()[0];
}

// A text file is read line by line: lines longer than one read, Windows line ends and a last
// line without its line end all come through whole.
TEST_F(KslTest, ATextModuleIsReadLineByLine)
{
    // With 5000 characters in the comment, a reader that took one buffer for one line would hand
    // the rest of the x's to the compiler as a statement of its own.
    const std::string long_comment(5000, 'x');
    module("lines", "call emit(\"first\")\r\n"
                    "call emit(\"mid\") // " + long_comment + "\r\n"
                    "call emit(\"last\")");
    EXPECT_EQ(sm_kslcall("lines"), 0);
    EXPECT_EQ(out(), "first|mid|last");
    EXPECT_TRUE(shown().empty()) << messages();
}

// An include leaves the last procedure of the included text open, so the including module's next
// lines belong to it until another proc line. That is why a call of libproc emits both "in
// libproc" and "after", while mainproc starts afresh.
TEST_F(KslTest, IncludedTextTakesThePlaceOfTheIncludeStatement)
{
    module("lib", "call emit(\"lib top\")\n"
                  "proc libproc\n"
                  "call emit(\"in libproc\")\n");
    module("main", "call emit(\"before\")\n"
                   "include lib\n"
                   "call emit(\"after\")\n"
                   "proc mainproc\n"
                   "call emit(\"main proc\")\n");
    ASSERT_EQ(make_public("main"), 0); // runs the top level: "after" went to the end of libproc
    EXPECT_EQ(out(), "before|lib top");
    EXPECT_EQ(sm_kslcall("libproc"), 0);
    EXPECT_EQ(sm_kslcall("mainproc"), 0);
    EXPECT_EQ(out(), "before|lib top|in libproc|after|main proc");
}

// The same module may be included twice in one text, and its statements run at both places. A
// missing include fails the whole module before "x" is emitted, so the output stays as the first
// call left it.
TEST_F(KslTest, IncludesWithoutProceduresSpliceInline)
{
    module("part", "call emit(\"part\")\n");
    module("whole", "call emit(\"a\")\ninclude part\ncall emit(\"b\")\ninclude part\ncall emit(\"c\")\n");
    EXPECT_EQ(sm_kslcall("whole"), 0);
    EXPECT_EQ(out(), "a|part|b|part|c");
    module("broken", "call emit(\"x\")\ninclude nothere\n");
    EXPECT_EQ(sm_kslcall("broken"), -1);
    EXPECT_EQ(out(), "a|part|b|part|c");
}

// Lines count from 1: the else on the third line follows an if with no statement between them, and
// the message carries the error's text, its line and the module's name.
TEST_F(KslTest, CompileErrorsOfAModuleAreShownWithTheirLine)
{
    module("bad", "call emit(\"x\")\nif 1\nelse\n");
    EXPECT_EQ(sm_kslcall("bad"), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find(sm_msg_get(SM_ILLELSE)), std::string::npos) << shown()[0];
    EXPECT_NE(shown()[0].find("Line 3"), std::string::npos) << shown()[0];
    EXPECT_NE(shown()[0].find("bad"), std::string::npos) << shown()[0];
}

// ---------------------------------------------------------------------------------------------
// Binary modules

std::string binary_of(const std::string &source)
{
    KslProc *procs = nullptr;
    int line = 0;
    EXPECT_EQ(ksl_compile(&procs, &line, ksl_text_line_reader(source), nullptr), 0);
    // The writer's bytes are collected in a string of their own, so the procedures can be freed
    // before it is returned.
    std::string bytes = test_support::written_bytes([&](KFILE *f) { return ksl_write_binary_module(f, procs); });
    ksl_free_procs(procs);
    return bytes;
}

// Reads a binary module image: the status, and the statements as "type:text" lines.
int read_binary(const std::string &bytes, std::string *listing = nullptr)
{
    KFILE *f = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    KslProc *procs = nullptr;
    int status = ksl_read_lib_module(f, &procs, true, true);
    kw_close(f, 0);
    // Without a listing the loop is skipped and the status alone matters; the procedures are freed
    // either way.
    for (KslProc *p = procs; p && listing; p = p->next) {
        *listing += "[" + p->name + "]";
        for (KslStmt *s = p->statements; s; s = s->next)
            *listing += std::to_string(s->type) + ":" + s->text + ";";
    }
    ksl_free_procs(procs);
    return status;
}

TEST_F(KslTest, BinaryModulesRunLikeTheirSource)
{
    const std::string source = "call emit(\"top\")\nproc add(a, b)\nreturn a + b\nstring proc s\nreturn \"t\"\n";
    const std::string bytes = binary_of(source);
    std::string listing;
    ASSERT_EQ(read_binary(bytes, &listing), 0);
    // The empty brackets are the unnamed procedure that holds the top level. A procedure with
    // parameters gets a statement of type 45 for them ahead of its body; s has none and starts
    // with its return, type 17.
    EXPECT_EQ(listing, "[]11:emit(\"top\");[add(a, b)]45:a, b;17:a + b;[s]17:\"t\";");
    // The image gets the same .ksl ending as a text module, so the loader has to tell the two
    // forms apart by their content.
    test_support::write_file(dir_.file("bin.ksl"), bytes);
    ASSERT_EQ(make_public("bin"), 0);
    EXPECT_EQ(sm_kslcall("add(2, 3)"), 5);
    char *s = sm_skslcall("s");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "t");
    // The caller owns the string that sm_skslcall returns and must release it.
    sm_ffree(s);
    EXPECT_EQ(out(), "top");
}

// A module image made record by record, for the shapes the writer never makes.
struct Image {
    std::string bytes;
    Image()
    {
        // Taking the file header from the real writer keeps these images valid in front, so a
        // refusal comes from the records a test adds.
        bytes = binary_of(""); // file header, one empty procedure, end
        bytes.resize(bytes.size() - 6 - 6); // without the empty procedure and the end record
    }
    // Appends one record: type, subtype, length and count, then the body. Length and count are two
    // bytes each, high byte first, and the length includes these six bytes, so a body of 7 gives
    // 13. The count is written as passed and not checked against the body, which lets a test make
    // the two disagree.
    Image &record(int type, int subtype, int count, const std::string &body)
    {
        size_t length = 6 + body.size();
        bytes += static_cast<char>(type);
        bytes += static_cast<char>(subtype);
        bytes += static_cast<char>(length >> 8);
        bytes += static_cast<char>(length & 0xff);
        bytes += static_cast<char>(count >> 8);
        bytes += static_cast<char>(count & 0xff);
        bytes += body;
        return *this;
    }
    Image &end() { return record(255, 0, 0, ""); }
};

// Builds the body of one statement: five numbers (type, line, two zeros, text length), then the
// text and a NUL that the length leaves out. Numbers below 128 take one byte; larger ones take two
// with the top bit of the first set, so 258 becomes 0x81 0x02. Values must stay below 0x8000, or
// the high part no longer fits beside that bit.
std::string stmt(int type, int line, const std::string &text)
{
    std::string out;
    auto number = [&](int v) {
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else {
            out += static_cast<char>(0x80 | (v >> 8));
            out += static_cast<char>(v & 0xff);
        }
    };
    number(type);
    number(line);
    number(0);
    number(0);
    number(static_cast<int>(text.size()));
    out += text;
    out += '\0';
    return out;
}

TEST_F(KslTest, BinaryReaderChecksEveryLengthAgainstItsRecord)
{
    // The explicit size keeps the NUL in the string; without it the name would end at "p" and
    // every case using it would lack its terminator.
    const std::string proc = std::string("p\0", 2);
    // In a type 20 record the count is the number of statements; in a type 10 record, 0 makes the
    // unnamed procedure and 1 calls for a name with its NUL. Type 30 ends reading successfully
    // even without an end record, while running out of file is an error. The cut statement keeps 6
    // of its 7 bytes, losing just the NUL, and the last case claims 0x4000 bytes with no body
    // behind it.
    struct Case {
        const char *name;
        std::string bytes;
        int status;
    } cases[] = {
        {"whole", Image().record(10, 0, 1, proc).record(20, 0, 1, stmt(17, 2, "1")).end().bytes, 0},
        {"no end record", Image().record(10, 0, 1, proc).record(20, 0, 1, stmt(17, 2, "1")).bytes, SM_FILEIO},
        {"source marker stops", Image().record(10, 0, 0, "").record(30, 0, 0, "junk").bytes, 0},
        {"unknown records skipped", Image().record(10, 0, 0, "").record(77, 0, 3, "abc").end().bytes, 0},
        {"text past its record", Image().record(10, 0, 1, proc).record(20, 0, 1, stmt(17, 2, "1").substr(0, 6)).end().bytes, SM_FILEIO},
        {"more statements than the record holds", Image().record(10, 0, 1, proc).record(20, 0, 2, stmt(17, 2, "1")).end().bytes, SM_FILEIO},
        {"text without its NUL", Image().record(10, 0, 1, proc).record(20, 0, 1, std::string("\x11\x02\0\0\x01\x31\x31", 7)).end().bytes, SM_FILEIO},
        {"name without its NUL", Image().record(10, 0, 1, "p").end().bytes, SM_FILEIO},
        {"named procedure without a name", Image().record(10, 0, 1, "").end().bytes, SM_FILEIO},
        {"statements before any procedure", Image().record(20, 0, 1, stmt(17, 2, "1")).end().bytes, SM_FILEIO},
        {"unknown statement type", Image().record(10, 0, 0, "").record(20, 0, 1, stmt(99, 2, "1")).end().bytes, SM_FILEIO},
        {"record longer than the file", Image().record(10, 0, 0, "").bytes + std::string("\x14\x00\x40\x00\x00\x01", 6), SM_FILEIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_binary(c.bytes), c.status);
    }
}

TEST_F(KslTest, BinaryReaderAcceptsBothAssignmentTypesAndTwoByteNumbers)
{
    // 16 is what the compiler makes for an assignment without keyword; 42 is stored by others.
    std::string body = stmt(16, 258, "x = 1") + stmt(42, 3, "x = x + 1") + stmt(11, 4, "emit(x)");
    std::string bytes = Image().record(10, 0, 0, "").record(20, 0, 3, std::string("\x14\x81\x02\0\0\x07", 6).substr(0, 0) + body).end().bytes;
    std::string listing;
    ASSERT_EQ(read_binary(bytes, &listing), 0);
    EXPECT_EQ(listing, "[]16:x = 1;42:x = x + 1;11:emit(x);");
    // The listing does not show line numbers, so the image is read a second time to check the one
    // stored in two bytes.
    KFILE *f = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    KslProc *procs = nullptr;
    ASSERT_EQ(ksl_read_lib_module(f, &procs, true, true), 0);
    kw_close(f, 0);
    EXPECT_EQ(procs->statements->line, 258); // bytes 0x81 0x02
    ksl_free_procs(procs);

    // A statement for x goes in front, which raises the count to 4. The output 2 needs both
    // assignment types to run: 1 from type 16, then 1 + 1 from type 42.
    test_support::write_file(dir_.file("both.ksl"),
                             Image().record(10, 0, 0, "").record(20, 0, 4, stmt(20, 1, "x") + body).end().bytes);
    EXPECT_EQ(sm_kslcall("both"), 0);
    EXPECT_EQ(out(), "2");
}

// ---------------------------------------------------------------------------------------------
// The pre-split form and screen modules

struct EditList {
    // Builds a list of edit records, each a length byte, a key byte and data.
    std::string bytes;
    EditList &text(const std::string &line)
    {
        return add(KSL_EDIT_TEXT, line + std::string(1, '\0'));
    }
    EditList &add(int key, const std::string &data)
    {
        // The length counts itself and the key, and has one byte, so data may hold at most 253
        // bytes.
        bytes += static_cast<char>(data.size() + 2);
        bytes += static_cast<char>(key);
        bytes += data;
        return *this;
    }
    // A procedure record without data starts the unnamed top level; the form with three numbers
    // says where the header's name stands in the text lines.
    EditList &proc() { return add(KSL_EDIT_PROC, ""); }
    EditList &proc(int line, int length, int offset)
    {
        return add(KSL_EDIT_PROC, {static_cast<char>(line), static_cast<char>(length), static_cast<char>(offset)});
    }
    // Statements of six numbers: type, line, colon offset, colon count, length, offset.
    EditList &stmts(const std::vector<std::vector<int>> &rows)
    {
        std::string data;
        for (const auto &row : rows)
            for (int v : row)
                data += static_cast<char>(v);
        return add(KSL_EDIT_STMTS, data);
    }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(bytes.data()); }
    std::size_t size() const { return bytes.size(); }
};

EditList presplit()
{
    EditList e;
    e.text("call emit(\"top\")")
        .text("string proc name(a)")
        .text("return a ## \\")
        .text("\"!\"")
        .proc()
        .stmts({{11, 1, 0, 0, 11, 5}})
        .proc(2, 7, 12)
        .stmts({{45, 2, 0, 0, 1, 17}, {17, 3, 0, 0, 8, 7}});
    return e;
}

TEST_F(KslTest, PreSplitFormTakesTextsFromTheLines)
{
    EditList e = presplit();
    KslProc *procs = nullptr;
    ASSERT_EQ(ksl_unpack_binary(e.data(), e.size(), &procs), 0);
    ASSERT_NE(procs, nullptr);
    EXPECT_FALSE(procs->named);
    EXPECT_EQ(procs->statements->text, "emit(\"top\")");
    KslProc *named = procs->next;
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, "name(a)");
    EXPECT_EQ(named->kind, KSL_PROC_STRING | KSL_PROC_HAS_PARMS);
    EXPECT_EQ(named->statements->text, "a");
    EXPECT_EQ(named->statements->next->text, "a ## \"!\"");
    ksl_free_procs(procs);
}

// Each position must lie inside its line, and later statements may not go back to earlier lines:
// offset 5 plus length 9 runs past the 6 characters of "call x". A refusal must also leave the
// procedure pointer null, so the caller has nothing to free.
TEST_F(KslTest, PreSplitFormThatDoesNotMatchItsTextIsRefused)
{
    struct Case {
        const char *name;
        EditList edits;
    } cases[] = {
        {"position past the line", EditList().text("call x").proc().stmts({{11, 1, 0, 0, 9, 5}})},
        {"line past the text", EditList().text("call x").proc().stmts({{11, 4, 0, 0, 1, 0}})},
        {"lines read backwards", EditList().text("call x").text("call y").proc().stmts({{11, 2, 0, 0, 1, 5}, {11, 1, 0, 0, 1, 5}})},
        {"header of another kind", EditList().text("xproc p").proc(1, 1, 6).stmts({{17, 1, 0, 0, 1, 0}})},
        {"statements without a procedure", EditList().text("call x").stmts({{11, 1, 0, 0, 1, 5}})},
        {"half a statement", EditList().text("call x").proc().stmts({{11, 1, 0}})},
        {"record past the list", EditList().text("call x").add(KSL_EDIT_PROC, "").add(KSL_EDIT_STMTS, "")},
    };
    // The index ties this to the last row of the table, so new cases go after it or the number
    // changes. Dropping the key of the final record leaves its length byte at the end, which is
    // then raised to 9.
    cases[6].edits.bytes.pop_back();
    cases[6].edits.bytes.back() = 9; // the last record claims more than is there
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KslProc *procs = nullptr;
        EXPECT_EQ(ksl_unpack_binary(c.edits.data(), c.edits.size(), &procs), -1);
        EXPECT_EQ(procs, nullptr);
    }
}

// The arguments reach the text through its parms line in order: 4 becomes n and gives 40, and
// "typed" becomes t. Text that does not compile gives -1 and one message instead of a result.
TEST_F(KslTest, AttachedFieldAndGridTextRunsAsTheirFunction)
{
    // KSL text can call sm_inquire here because it is installed as a native function first.
    install({"sm_inquire(i)", SM_FUNC(sm_inquire), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    EditList field;
    field.text("parms n t o f").text("call emit(t ## \"/\" ## sm_inquire(16655))").text("return n * 10");
    EXPECT_EQ(ksl_run_field_text(field.data(), field.size(), 4, "typed", 2, 64), 40);
    EditList grid;
    grid.text("parms a b c").text("return a + b + c");
    EXPECT_EQ(ksl_run_grid_text(grid.data(), grid.size(), 1, 2, 3), 6);
    EditList broken;
    broken.text("if");
    EXPECT_EQ(ksl_run_field_text(broken.data(), broken.size(), 1, "", 1, 4), -1);
    EXPECT_EQ(out(), "typed/4");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find(sm_msg_get(SM_KSLATCH)), std::string::npos) << shown()[0];
}

TEST_F(KslTest, ScreenModulesAttachRunAndDetach)
{
    SmScreen screen{};
    char name[] = "customer";
    screen.name = name;
    // The module is attached to the current screen, so one must be set before ksl_screen_module is
    // called.
    sm_cur_screen = &screen;
    EditList e = presplit();
    ASSERT_EQ(ksl_screen_module(e.data(), e.size()), 0);
    EXPECT_EQ(out(), "top");
    char *s = sm_skslcall("name(\"hi\")");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "hi!");
    sm_ffree(s);
    // A null pointer with size 0 detaches the module: the screen's slot is cleared and its
    // procedures can no longer be called.
    EXPECT_EQ(ksl_screen_module(nullptr, 0), 0);
    EXPECT_EQ(screen.manager_words[1], nullptr);
    EXPECT_EQ(sm_skslcall("name(\"hi\")"), nullptr);

    // Text lines alone are compiled; the screen's name and 128 reach the top level.
    EditList text;
    text.text("parms who why").text("call emit(who ## \" \" ## why)");
    ASSERT_EQ(ksl_screen_module(text.data(), text.size()), 0);
    EXPECT_EQ(out(), "top|customer 128");
    EXPECT_EQ(ksl_screen_module(nullptr, 0), 0);
    // The screen is a local variable, so the global pointer must be reset before it goes out of
    // scope.
    sm_cur_screen = nullptr;
}

} // namespace
