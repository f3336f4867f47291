// Set-up of the document controls' tests. The driver manager's ini files: natively a copy,
// private to the test process, of the ones the build wrote (data source "vndocs", the sample
// practice database through SQLite's ODBC driver), named before the first connection; under
// Wine CTest names the build's own (tests/controls/CMakeLists.txt). A tree control over the
// in-memory tree and recording window services, with the host's folder statements of the sample
// answering SqlRequest, and a pump that hands the batch messages to the control as its window
// would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/common/odbc_session.h"
#include "controls/tree/tree_control.h"
#include "controls/tree/tree_services_memory.h"
#include "controls/tree/tree_view_memory.h"
#include "tools/docdb/docdb_rows.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace controls_test {

constexpr const char kDocDsn[] = "vndocs";

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads a shared library for the rest of the process (native only).
inline void keep_loaded(const std::string &path)
{
#ifndef _WIN32
    if (!path.empty())
        dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
#else
    (void)path;
#endif
}

// The folder of the process's ini files; natively made and named on first use.
inline const std::string &odbc_ini_dir()
{
    static const std::string dir = [] {
#ifdef _WIN32
        const char *given = std::getenv("ODBCSYSINI");
        return std::string(given ? given : "");
#else
        const std::string made = (std::filesystem::temp_directory_path() /
                                  ("vnt-controls-odbc-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(made);
        for (const char *file : {"odbcinst.ini", "odbc.ini"})
            std::filesystem::copy_file(std::string(VNT_CONTROLS_ODBC_DIR) + "/" + file, made + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        // The driver and the manager's ini library stay loaded for the process: the driver
        // manager unloads them with the last connection, and the leak checker would then take
        // what they keep in their globals (the ini cache) for memory lost.
        keep_loaded(VNT_SQLITE_ODBC_DRIVER);
        keep_loaded("libodbcinst.so.2");
        setenv("ODBCSYSINI", made.c_str(), 1);
        setenv("ODBCINI", (made + "/odbc.ini").c_str(), 1);
        // The folder goes with the process.
        static struct Remove {
            std::string path;
            ~Remove()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remove{made};
        return made;
#endif
    }();
    return dir;
}

// Adds a data source to the process's odbc.ini (native only): its section lines.
inline void add_data_source(const std::string &name, const std::string &lines)
{
    std::ofstream(odbc_ini_dir() + "/odbc.ini", std::ios::app) << "[" << name << "]\n" << lines;
}

inline std::string doc_connect()
{
    odbc_ini_dir();
    return std::string("DSN=") + kDocDsn + ";";
}

// Opens a session on the sample database, failing the test with the session's error.
inline void open_doc_session(OdbcSession &session)
{
    ASSERT_EQ(session.odbc_session_open(doc_connect(), ""), 1) << session.last_error();
}

// Every row of a query on a session, each row's columns joined by "|".
inline std::vector<std::string> rows_of(OdbcSession &session, const std::string &sql,
                                        const std::vector<std::string> *parameters = nullptr)
{
    std::vector<std::string> rows;
    auto rs = session.odbc_session_new_recordset();
    if (!rs || !rs->Open(CRecordsetEx::kForwardOnly, sql, CRecordsetEx::kExecuteDirect, parameters))
        return {"<not opened>"};
    for (; !rs->IsEOF(); rs->MoveNext()) {
        std::string row;
        for (int i = 0; i < rs->GetODBCFieldCount(); i++)
            row += (i ? "|" : "") + rs->odbc_recordset_get_text(i);
        rows.push_back(row);
    }
    return rows;
}

// The children of an item (of 0: the root items), in order, on any tree.
inline std::vector<TreeItem> tree_children(const TreeView &tree, TreeItem parent)
{
    std::vector<TreeItem> out;
    for (TreeItem item = tree.child_item(parent); item; item = tree.next_sibling(item))
        out.push_back(item);
    return out;
}

// A tree control on a tree (the memory tree, or a Windows tree view of the tests) and
// recording services.
template <typename Tree> struct BasicTreeHarness {
    Tree tree;
    RecordingTreeServices services;
    TreeControlData control{tree, services};
    std::vector<std::string> statements = docdb_folder_statements();

    BasicTreeHarness()
    {
        tree.on_expanding = [this](TreeItem item) { control.OnItemExpanding(item); };
        // The slots hold the statements, and nothing more of an earlier fill's.
        services.on_sql_request = [this] {
            const size_t slots = std::max(statements.size(), control.statement_slots().size());
            for (size_t i = 0; i < slots; i++)
                control.SqlInit(static_cast<int>(i), i < statements.size() ? statements[i] : "");
        };
    }

    void init(const std::string &dsn = kDocDsn)
    {
        odbc_ini_dir();
        control.Init(dsn, "", "", "");
    }

    // Hands the next batch message to the control; false when none came in time.
    bool pump_one(int milliseconds = 10000)
    {
        FetchMessage message;
        if (!services.sink.take(&message, milliseconds))
            return false;
        TreeCommand command;
        command.wparam = kFetchBatchWparam;
        command.lparam = fetch_message_lparam(message);
        control.OnCommand(command);
        return true;
    }

    // Hands the messages over until the fill's last batch was handled.
    bool pump(int milliseconds = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (control.fill_running()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump_one(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // A fill as the filter button starts it, pumped to its end.
    bool fill()
    {
        control.Requery();
        return pump();
    }

    // The root item of a cabinet, and a child of an item by its text.
    TreeItem cabinet(int id) const { return tree_find_root(tree, static_cast<std::uint32_t>(id)); }
    TreeItem child(TreeItem parent, const std::string &text) const
    {
        for (TreeItem item : tree_children(tree, parent))
            if (tree.item_text(item) == text)
                return item;
        return 0;
    }
    std::vector<std::string> texts(TreeItem parent) const
    {
        std::vector<std::string> out;
        for (TreeItem item : tree_children(tree, parent))
            out.push_back(tree.item_text(item));
        return out;
    }
};

using TreeHarness = BasicTreeHarness<MemoryTreeView>;

} // namespace controls_test
