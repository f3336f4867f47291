// Set-up of the word-processor control's native tests: the control over the stand-in word
// processor's model and recording services, and a folder of its own holding templates written
// by the stand-in's template writer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "controls/wrdgate/wp_model_dispatch.h"
#include "controls/wrdgate/wrd_control.h"
#include "controls/wrdgate/wrd_services_memory.h"
#include "platform/wordproc/wp_template.h"
#include "tests/controls/controls_support.h"

namespace controls_test {

// A letter with placeholders in every story and the macro the control runs.
inline WpTemplate letter_template(bool with_headers = true, const char *macro = "=macro SetParameters")
{
    std::string text = "=main\nDear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]\n";
    if (with_headers)
        text += "=header\nPatient: [name]\n=footer\nPage footer [name]\n=first-header\nFirst [chart_number]\n"
                "=first-footer\nEnd [name]\n";
    return wp_template_parse(text + macro + "\n");
}

// The stand-in's journal file as the Windows server writes it: its lines, and the last one that
// starts with a prefix ("" when none does).
inline std::vector<std::string> journal_file_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string last_line_with(const std::vector<std::string> &lines, const std::string &prefix)
{
    std::string found;
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0)
            found = line;
    return found;
}

struct WrdHarness {
    WpServer server;
    WpModelFactory factory{server};
    RecordingWrdServices services;
    WrdgateControlData control{services, factory};
    std::filesystem::path dir;
    std::vector<std::string> debug_lines;

    explicit WrdHarness(WpSwitches switches = {}) : server(switches)
    {
        static int serial = 0;
        static const unsigned process = std::random_device{}();
        dir = std::filesystem::temp_directory_path() /
              ("vnt-wrdgate-" + std::to_string(process) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir);
        control.SetDebugMode(true);
        control.on_debug_line = [this](const std::string &line) { debug_lines.push_back(line); };
        odbc_ini_dir();
    }
    ~WrdHarness()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string write_template(const std::string &name, const WpTemplate &templ)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << wp_template_text(templ);
        return path;
    }

    long make_odbc(const std::string &templ, const std::string &dsn = kDocDsn, const std::string &user = "",
                   const std::string &password = "")
    {
        return control.MakeNewDocODBC(templ, "C:\\docs\\new.doc", dsn, "update kvn_document set page_count = 1",
                                      user, password);
    }

    // The journal's lines that start with a prefix.
    std::vector<std::string> journal_lines(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &line : server.journal())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    std::string debug_text() const
    {
        std::string out;
        for (const std::string &line : debug_lines)
            out += line + "\n";
        return out;
    }
};

} // namespace controls_test
