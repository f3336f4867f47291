// Engines and models loaded from libraries the ini file names: the sections and keys, the
// globals block the libraries are handed, and every failure with the message it shows.
#include <fstream>

#include "tests/dbms/dm_support.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_install.h"
#include "vnt/sm_startup.h"
#include "vnt/sm_tmhook.h"

namespace dm_test {
namespace {

std::string lib_dir() { return std::string(VNT_TEST_BINARY_DIR) + "/tests/dbms/libs"; }
std::string lib(const std::string &variant)
{
    return lib_dir() + "/vnttest_" + variant + VNT_TEST_LIB_SUFFIX;
}

class DmEngineLibTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        ini_ = dir_.file("vanr4w32.ini");
        sm_set_ini_file_name(ini_.c_str());
        ksl_test::shown().clear();
    }
    void TearDown() override
    {
        sm_set_ini_file_name(nullptr);
        DmTest::TearDown();
    }
    void write_ini(const std::string &text)
    {
        std::ofstream out(ini_, std::ios::binary);
        out << text;
    }
    static std::string section(const std::string &name, const std::string &driver,
                               const std::string &more = "")
    {
        return "[dbms " + name + "]\ndriver=" + driver + "\n" + more;
    }
    static bool has(const std::string &text, const std::string &part)
    {
        return text.find(part) != std::string::npos;
    }
    std::string ini_;
};

TEST_F(DmEngineLibTest, InstalledEnginesAreRegisteredWithTheirCaseArgumentsAndModel)
{
    // "qdb" is registered by the application already: its section is not even read.
    ASSERT_EQ(engine(0).register_as("qdb"), 0);
    write_ini("[databases]\ninstalled = qdb\ttst\n" + section("qdb", lib_dir() + "/none.so") +
              section("tst", lib("engine"), "case=Upper\nargs=one two\nmodel=" + lib("model") + "\n"));
    EXPECT_EQ(dm_load_ini_engines(), nullptr);
    EXPECT_EQ(messages(), "");
    DmEngine *e = dm_find_engine("tst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name_case, 3);
    EXPECT_EQ(e->caps, DM_CAP_EXEC_IMMEDIATE) << "request 0 reached the library";
    ASSERT_EQ(e->arg_count, 2);
    EXPECT_STREQ(e->arg_vector[1], "two");
    EXPECT_NE(e->engine_lib, nullptr);
    EXPECT_NE(e->model_lib, nullptr);
    EXPECT_EQ(dm_find_engine("qdb")->engine_lib, nullptr);
    EXPECT_EQ(dm_current_engine(), dm_find_engine("qdb")) << "the current engine stays";
    SmIntFunc model = sm_c_function_of("dm_tst1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model(4), 40);
    // A model already installed is not loaded again; an engine already registered is refused.
    EXPECT_EQ(dm_load_model_lib("tst"), 0);
    EXPECT_EQ(dm_load_engine_lib("tst"), -1);
}

TEST_F(DmEngineLibTest, CaseWordsAndConstantsGiveTheirModes)
{
    const struct {
        const char *value;
        int mode;
    } cases[] = {{"DEFAULT", 1}, {"preserve", 1}, {"lower", 2}, {"DM_FORCE_TO_UPPER_CASE", 3},
                 {"dm_force_to_lower_case", 2}};
    for (const auto &c : cases) {
        write_ini(section("tst", lib("engine"), std::string("case=") + c.value + "\n"));
        ASSERT_EQ(dm_load_engine_lib("tst"), 0) << c.value << messages();
        EXPECT_EQ(dm_find_engine("tst")->name_case, c.mode) << c.value;
        dm_reset("tst");
    }
}

TEST_F(DmEngineLibTest, EveryFailureShowsItsMessageAndRegistersNothing)
{
    // File names are shown as the host writes them: only their last part is compared.
    const std::string suffix = VNT_TEST_LIB_SUFFIX;
    const struct {
        std::string driver, more;
        std::vector<std::string> shown;
    } cases[] = {
        {lib("missing"), "", {"vnttest_missing" + suffix + " cannot be loaded.", "%NLoadLibrary = "}},
        {lib("noglobals"), "", {"The name _dm_dll_set_globals is missing from the library ",
                                "vnttest_noglobals" + suffix, "%NGetProcAddress = "}},
        {lib("nosupport"), "", {"The name _dm_dllsup is missing", "%NGetProcAddress = "}},
        {lib("refuse"), "", {"vnttest_refuse" + suffix + " was built for another version"}},
        {lib("engine"), "case=sideways\n", {"The section [dbms tst] of the ini file has a value of case"}},
        {lib("initfails"), "", {std::string(sm_msg_get(DM_INIT_ERROR)) + " " + sm_msg_get(DM_ABORTED)}},
    };
    for (const auto &c : cases) {
        write_ini(section("tst", c.driver, c.more));
        ksl_test::shown().clear();
        EXPECT_EQ(dm_load_engine_lib("tst"), -1) << c.driver;
        EXPECT_EQ(dm_find_engine("tst"), nullptr) << c.driver;
        ASSERT_EQ(ksl_test::shown().size(), 1u) << messages();
        for (const std::string &part : c.shown)
            EXPECT_TRUE(has(ksl_test::shown()[0], part)) << ksl_test::shown()[0];
    }
    // No driver: skipped without a word.
    write_ini("[dbms tst]\nargs=x\n");
    ksl_test::shown().clear();
    EXPECT_EQ(dm_load_engine_lib("tst"), -1);
    EXPECT_EQ(messages(), "");
}

TEST_F(DmEngineLibTest, DefaultNamingAFailedEngineLeavesTheCurrentOne)
{
    ASSERT_EQ(engine(0).register_as("qdb"), 0);
    write_ini("[databases]\ninstalled=bad\ndefault=bad\n" + section("bad", lib("refuse")));
    EXPECT_EQ(dm_load_ini_engines(), nullptr);
    ASSERT_EQ(ksl_test::shown().size(), 2u);
    EXPECT_EQ(ksl_test::shown()[1], std::string(sm_msg_get(DM_NODATABASE)) + ": bad");
    EXPECT_EQ(dm_current_engine(), dm_find_engine("qdb"));

    write_ini("[databases]\ninstalled=tst\ndefault=tst\n" + section("tst", lib("engine")));
    DmEngine *made = dm_load_ini_engines();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, dm_find_engine("tst"));
    EXPECT_EQ(dm_current_engine(), made);
}

TEST_F(DmEngineLibTest, BaseFolderStandsForSmbaseNotFollowedByALetter)
{
    settings_.set(SM_OS_BASE, lib_dir());
    write_ini(section("tst", std::string("$SMBASE/vnttest_engine") + VNT_TEST_LIB_SUFFIX));
    EXPECT_EQ(dm_load_engine_lib("tst"), 0) << messages();
    write_ini(section("two", std::string("$SMBASEX/vnttest_engine") + VNT_TEST_LIB_SUFFIX));
    EXPECT_EQ(dm_load_engine_lib("two"), -1);
    EXPECT_TRUE(has(messages(), "The library $SMBASEX")) << messages();
}

TEST_F(DmEngineLibTest, ModelFailures)
{
    // Without a registered engine the model is released with 53249; a library without dm_dll1
    // shows the missing name.
    write_ini(section("tst", lib("engine"), "model=" + lib("engine") + "\n"));
    ASSERT_EQ(dm_load_engine_lib("tst"), 0);
    EXPECT_EQ(dm_load_model_lib("tst"), -1);
    EXPECT_TRUE(has(messages(), "The name _dm_dll1 is missing")) << messages();
    EXPECT_EQ(dm_find_engine("tst")->model_lib, nullptr);
    ksl_test::shown().clear();
    write_ini("[dbms none]\nmodel=" + lib("model") + "\n");
    EXPECT_EQ(dm_load_model_lib("none"), -1);
    EXPECT_TRUE(has(messages(), sm_msg_get(DM_NODATABASE))) << messages();
}

TEST_F(DmEngineLibTest, GlobalsBlocksCarryTheirHeader)
{
    const DmDllWord *block = dm_dll_engine_globals();
    EXPECT_EQ(block[DM_DLLW_SIZE], DM_DLL_ENGINE_SIZE);
    EXPECT_EQ(block[DM_DLLW_KIND], DM_DLL_KIND);
    EXPECT_EQ(block[DM_DLLW_VERSION], DM_DLL_VERSION);
    EXPECT_EQ(block[DM_DLLW_NULL], 0);
    EXPECT_EQ(block[DM_DLLW_FIND_ENGINE], reinterpret_cast<DmDllWord>(&dm_find_engine));
    write_ini("");
    dm_load_ini_engines();
    const DmDllWord *model = dm_dll_model_globals();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model[0], DM_DLL_MODEL_SIZE);
    DmDllWord copy[DM_DLL_MODEL_WORDS] = {DM_DLL_MODEL_SIZE, DM_DLL_KIND, DM_DLL_VERSION, 0, 99};
    dm_dll_globals_copy(copy);
    EXPECT_EQ(dm_dll_model_globals()[4], 99);
}

// An engine library reads the runtime's services in the block it is handed: none of the words is
// 0 (the Java bridge's forwarder is there before the bridge runs, answering for a bridge that does
// not), and the two forwarders of a transaction monitor are -1 while there is none.
TEST_F(DmEngineLibTest, AnEngineLibraryFindsEveryServiceInItsBlock)
{
    write_ini(section("tst", lib("engine")));
    ASSERT_EQ(dm_load_engine_lib("tst"), 0) << messages();
    const char *seen = dm_find_engine("tst")->is_null_text;
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::string(seen), "zero:;minus:4,5;quoted:'O''Neil'");
    // Under a transaction monitor the block a library is given holds the two forwarders.
    SmTmHook before = sm_tm_set_hook([](int, void *) { return 0; });
    const DmDllWord *block = dm_dll_engine_globals();
    EXPECT_NE(block[DM_DLLW_TP_FORWARD_3], -1);
    EXPECT_NE(block[DM_DLLW_TP_FORWARD_3], 0);
    EXPECT_NE(block[DM_DLLW_TP_FORWARD_2], -1);
    EXPECT_NE(block[DM_DLLW_TP_FORWARD_2], 0);
    sm_tm_set_hook(before);
    EXPECT_EQ(dm_dll_engine_globals()[DM_DLLW_TP_FORWARD_3], -1);
    // Filled later, a word is seen by the library through the address it kept.
    const DmDllWord java = dm_dll_engine_globals()[DM_DLLW_JAVA_FORWARD];
    EXPECT_EQ(dm_dll_set_engine_word(DM_DLLW_JAVA_FORWARD, 7), 0);
    EXPECT_EQ(dm_dll_engine_globals()[DM_DLLW_JAVA_FORWARD], 7);
    EXPECT_EQ(dm_dll_set_engine_word(DM_DLLW_VERSION, 7), -1) << "the header is not a subsystem's";
    dm_dll_set_engine_word(DM_DLLW_JAVA_FORWARD, java);
}

} // namespace
} // namespace dm_test
