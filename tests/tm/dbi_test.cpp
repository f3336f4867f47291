// The database-interface utilities: the script file table, connection name proposals, and the
// parameter dialog's values reaching a connection exactly as typed, password kept out of sight.
#include <gtest/gtest.h>

#include <string>

#include "tests/dbms/dm_support.h"
#include "tests/foundation/test_support.h"
#include "vnt/dm.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_tm_dbi.h"

namespace {

// Exercises the utilities beneath the dialogs. The script file test needs no engine and works in a
// temporary directory, while the DbiConnect tests register a recording engine and look at both
// what it was asked and what the connection kept. For the file box, file_dialog is installed as
// the control hook: it notes each request in boxes_seen() and answers with file_chosen, which one
// request uses up. A test that installs it clears the notes first and puts the previous hook back
// at the end.
TEST(ScriptFiles, SlotsModesAndLines)
{
    test_support::TempDir dir;
    const std::string path = dir.file("lines.txt");
    // Binary, so the bytes are the same on Windows, whose text mode writes CR LF.
    int out = dm_ksl_fopen(path.c_str(), "wb");
    ASSERT_GE(out, 0);
    EXPECT_EQ(dm_ksl_fputs(out, "first"), 0);
    EXPECT_EQ(dm_ksl_fputs(out, std::string(300, 'x').c_str()), 0);
    EXPECT_EQ(dm_ksl_fclose(out), 0);
    EXPECT_EQ(dm_ksl_fclose(out), -2) << "a double close";
    // Slots run from 0 to 9, so 10 is out of range and gives -1, while a slot in range that is not
    // open gives -2.
    EXPECT_EQ(dm_ksl_fclose(10), -1);
    EXPECT_EQ(dm_ksl_fputs(-1, "x"), -1);
    EXPECT_EQ(test_support::read_file(path), "first\n" + std::string(300, 'x') + "\n");

    int in = dm_ksl_fopen(path.c_str(), "rb");
    ASSERT_GE(in, 0);
    EXPECT_STREQ(dm_ksl_fgetline(in), "first\n");
    // The line of 300 comes back as 253 characters and then 47. Only the last piece carries the
    // newline, which is how a reader can tell that a line is complete.
    EXPECT_EQ(std::string(dm_ksl_fgetline(in)), std::string(253, 'x')) << "a long line in pieces";
    EXPECT_EQ(std::string(dm_ksl_fgetline(in)), std::string(47, 'x') + "\n");
    // The end and a free slot both give an empty text, not null. A blank line in the file would
    // still have its newline, so it is not mistaken for the end.
    EXPECT_STREQ(dm_ksl_fgetline(in), "") << "the end";
    EXPECT_STREQ(dm_ksl_fgetline(9), "") << "a free slot";
    EXPECT_EQ(dm_ksl_fclose(in), 0);

    // A mode is one of r, w or a, then + and b in either order: "wb+" and "r+b" pass, "rbb"
    // repeats a letter and "rw" names two. Opening with "wb+" empties the file, so these cases
    // have to follow the checks of its contents.
    struct Mode {
        const char *mode;
        bool accepted;
    } modes[] = {{"r", true}, {"a+", true}, {"wb+", true}, {"r+b", true}, {"r;x", false},
                 {"rw", false}, {"rbb", false}, {"", false}, {"x", false}, {"wx", false}};
    for (const Mode &m : modes) {
        int slot = dm_ksl_fopen(path.c_str(), m.mode);
        EXPECT_EQ(slot >= 0, m.accepted) << m.mode;
        if (slot >= 0)
            dm_ksl_fclose(slot);
    }
    // Fills the whole table, which works only because every slot used above was closed again. From
    // an open, -2 means that no slot is free.
    int slots[10];
    for (int &slot : slots)
        ASSERT_GE(slot = dm_ksl_fopen(path.c_str(), "r"), 0);
    EXPECT_EQ(dm_ksl_fopen(path.c_str(), "r"), -2) << "an eleventh open";
    for (int slot : slots)
        EXPECT_EQ(dm_ksl_fclose(slot), 0);
}

const DmOptionName kOptions[2] = {{"APP", 0}, {"HOST_NAME", 1}};

class DbiConnect : public dm_test::DmTest {
protected:
    // Uses EXPECT because an ASSERT can only stand in a function that returns void. The log is
    // emptied last, so a test does not see the entries of the registration.
    recording::Engine &registered(const char *name)
    {
        recording::Engine &e = engine(0);
        EXPECT_EQ(e.register_as(name), 0);
        e.record->caps = DM_CAP_MULTI_CONNECTION;
        e.record->conn_opt_mask = 0xff;
        e.record->conn_opt_count = 2;
        e.record->conn_opt_table = kOptions;
        e.take_log();
        return e;
    }
};

TEST_F(DbiConnect, ProposalsTakeTheSmallestFreeNumber)
{
    recording::Engine &e = registered("xyzzy");
    // The name is built from the first three letters of the engine's name and a number: "xyzzy"
    // gives dm_xyz0_conn, and with 0 and 1 taken the next is 2.
    EXPECT_STREQ(dm_dbi_propose_name("xyzzy"), "dm_xyz0_conn");
    e.connect("dm_xyz0_conn");
    e.connect("dm_xyz1_conn");
    EXPECT_STREQ(dm_dbi_propose_name("xyzzy"), "dm_xyz2_conn");
}

TEST_F(DbiConnect, DialogValuesReachTheConnectionExactly)
{
    recording::Engine &e = registered("rec");
    std::string server;
    recording::Answer open_server;
    open_server.effect = [&](DmEngine *rec) { server = static_cast<const char *>(rec->req_arg); };
    e.script(DM_REQ_OPEN_SERVER, open_server);
    ASSERT_EQ(dm_dbms_noexp("with engine rec"), 0);
    // Option names are matched in any case: "server" and "host_name" reach the standard option and
    // the engine's own one.
    const DmConnOptionValue values[] = {
        {"DATABASE", "O'Brien's db"},
        {"server", "main' SERVER 'evil"},
        {"PASSWORD", "pw-secret"},
        {"host_name", "h 1"},
    };
    ASSERT_EQ(dm_declare_connection_values("c1", values, 4), 0);
    DmConnection *conn = dm_find_connection("c1");
    ASSERT_NE(conn, nullptr);
    EXPECT_STREQ(conn->database, "O'Brien's db");
    EXPECT_STREQ(conn->server, "main' SERVER 'evil") << "one value, no further option";
    EXPECT_EQ(server, "main' SERVER 'evil");
    EXPECT_STREQ(dm_conn_engine_option_value(conn, "HOST_NAME"), "h 1");
    EXPECT_EQ(dm_conn_option_value(conn, "PASSWORD"), nullptr);
    EXPECT_EQ(std::string(dm_getdbitext()).find("pw-secret"), std::string::npos);

    const DmConnOptionValue unknown[] = {{"COLOUR", "red"}};
    EXPECT_EQ(dm_declare_connection_values("c2", unknown, 1), DM_BAD_ARGS);
    // A name of two words is refused as a whole and not read as two options. Neither refusal
    // leaves a connection c2 behind.
    const DmConnOptionValue two_words[] = {{"USER PASSWORD", "x"}};
    EXPECT_EQ(dm_declare_connection_values("c2", two_words, 1), DM_BAD_ARGS);
    EXPECT_EQ(dm_is_connection("c2"), 0);
    // A direct declaration does not replace an open connection of the same name, whereas
    // dm_connect_dialog does so in the file database test.
    EXPECT_EQ(dm_declare_connection_values("c1", values, 1), DM_ALREADY_ON);
}

std::vector<std::string> &boxes_seen()
{
    static std::vector<std::string> seen;
    return seen;
}
// Null stands for a user who leaves the box without choosing.
const char *file_chosen = nullptr;

// Answers the file box request alone and returns 0 for any other. The chosen path is handed over
// as an sm_strdup copy, not as a pointer to the test's own text.
int file_dialog(int request, long, void *data)
{
    if (request != PI_CTL_FILE_BOX)
        return 0;
    auto *box = static_cast<SmFileBoxRequest *>(data);
    boxes_seen().push_back(std::string(box->filter) + "|" + box->title);
    // One choice, then the box is left: a declaration that keeps failing cannot ask for ever.
    box->path = file_chosen ? sm_strdup(file_chosen) : nullptr;
    file_chosen = nullptr;
    return 0;
}

TEST_F(DbiConnect, AFileDatabaseEngineAsksForTheFileAndReplacesAConnectionOfTheName)
{
    recording::Setup setup;
    setup.model_name = "QDB7";
    recording::Engine &e = engine(0);
    ASSERT_EQ(e.register_as("filedb", setup), 0);
    e.record->caps = DM_CAP_MULTI_CONNECTION;
    e.record->conn_opt_mask = 0xff;
    std::string database;
    recording::Answer open_database;
    open_database.effect = [&](DmEngine *rec) { database = static_cast<const char *>(rec->req_arg); };
    e.script(DM_REQ_OPEN_DATABASE, open_database);
    // Opens a connection under the very name asked for below, so the dialog has one to replace.
    e.connect("dm_fil0_conn");
    PiControlHook previous = pi_set_control_hook(file_dialog);
    boxes_seen().clear();
    file_chosen = "/data/it's here.db";
    EXPECT_EQ(dm_connect_dialog("filedb", "dm_fil0_conn"), 0);
    // Exactly one box was shown, with the filter "*" and a title made of the engine's name, two
    // blanks and the connection's name.
    EXPECT_EQ(boxes_seen(), std::vector<std::string>{"*|filedb  dm_fil0_conn"});
    EXPECT_EQ(database, "/data/it's here.db") << "the path as chosen, quote and blank included";
    DmConnection *conn = dm_find_connection("dm_fil0_conn");
    ASSERT_NE(conn, nullptr);
    EXPECT_STREQ(conn->database, "/data/it's here.db");
    // Leaving the file box gives up.
    EXPECT_EQ(dm_connect_dialog("filedb", "dm_fil1_conn"), -1);
    EXPECT_EQ(dm_is_connection("dm_fil1_conn"), 0);
    // A connection name with a blank in it is refused with an error code of its own, not with the
    // -1 of a box that was left.
    EXPECT_EQ(dm_connect_dialog("filedb", "two words"), DM_BAD_ARGS);
    pi_set_control_hook(previous);
}

} // namespace

namespace {

TEST_F(DbiConnect, TheOneConnectionLeftClosesWithoutTheDialog)
{
    recording::Engine &e = registered("rec");
    e.connect("only");
    // Drops the entries made by connecting, so that "conn=only" found later can come only from the
    // close.
    e.take_log();
    // No key is queued: with a single connection there is nothing to choose, so no dialog waits
    // for one.
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_EQ(dm_is_connection("only"), 0);
    EXPECT_NE(e.take_log().find("conn=only"), std::string::npos) << "the engine was asked to close it";
}

} // namespace

namespace {

TEST(DbiFileBox, AChosenPathOrTheEmptyText)
{
    PiControlHook previous = pi_set_control_hook(file_dialog);
    boxes_seen().clear();
    file_chosen = "/data/a.db";
    EXPECT_STREQ(dm_filebox("", "*.db", "Database", 0), "/data/a.db");
    // The first call used up file_chosen, so this box is left and the result is an empty text, not
    // null.
    EXPECT_STREQ(dm_filebox("/data", "*.db", "Database", 0), "") << "the box left";
    EXPECT_EQ(boxes_seen(), (std::vector<std::string>{"*.db|Database", "*.db|Database"}));
    pi_set_control_hook(previous);
}

} // namespace
