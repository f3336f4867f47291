// The report writer: a patients list (six columns, a page header and footer, 54 rows a page) of
// 10,000 rows run with sm_rw_runreport to the "text" and "postscript" drivers, the rows coming
// from an installed C function (no database, no script), timed from the call to its return.
// The reference writes the same bytes with a printf loop from the same rows in memory; after its
// runs its file is compared with the runtime's (the creation date aside), and a difference stops
// it with an error. Beside them, the same list from the built-in SQL engine (report_qdb_text,
// no reference; its text must equal the row function's).
//
// report_heap/<driver>/<rows>: the run's peak of live heap above where it started (malloc and
// free counted in bench_heap.cpp), at 10,000 and 100,000 rows: nothing may be kept per row.
// Figures: the README's benchmark section.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_heap.h"
#include "bench/bench_support.h"
#include "dbms/engine/dm_engine_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "manager/display/sm_display.h"
#include "property/core/pr_shared.h"
#include "report/drivers/rw_driver.h"
#include "report/props/rw_props.h"
#include "report/source/rw_source.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/dm.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_field.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_rw.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRowsAPage = 54;

struct Patient {
    std::string num, family, given, born, phone, insurer;
};

std::vector<Patient> make_patients(int count)
{
    static const char *const families[] = {"Adams",  "Baker",  "Clark",   "Dalton", "Evans",  "Fisher", "Garcia",
                                           "Hughes", "Ingram", "Jensen",  "Keller", "Lopez",  "Murphy", "Nolan",
                                           "Owens",  "Parker", "Quinn",   "Reyes",  "Sutton", "Turner"};
    static const char *const givens[] = {"Ann",   "Ben",    "Carla", "David", "Elena", "Frank", "Grace",
                                         "Henry", "Irene",  "James", "Kate",  "Liam",  "Maria", "Noah",
                                         "Olga",  "Peter",  "Rosa",  "Sam",   "Tara",  "Victor"};
    static const char *const insurers[] = {"Aetna", "Cigna", "Humana", "Medicare", "None"};
    std::vector<Patient> rows;
    rows.reserve(static_cast<std::size_t>(count));
    char text[32];
    for (int i = 0; i < count; i++) {
        Patient p;
        p.num = std::to_string(100000 + i);
        p.family = families[(i * 7) % 20];
        p.given = givens[(i * 13) % 20];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", 1 + i % 12, 1 + i % 28, 1930 + i % 80);
        p.born = text;
        std::snprintf(text, sizeof text, "555-%04d", i % 10000);
        p.phone = text;
        p.insurer = insurers[i % 5];
        rows.push_back(p);
    }
    return rows;
}

// The rows the installed function hands out, and the next one.
std::vector<Patient> &patients()
{
    static std::vector<Patient> rows;
    return rows;
}
std::size_t next_row = 0;

// The detail's source: one row into the six fields, 3 (no more rows) after the last.
int patient_row(const char *)
{
    if (next_row >= patients().size())
        return 3;
    const Patient &p = patients()[next_row++];
    sm_putfield(1, p.num.c_str());
    sm_putfield(2, p.family.c_str());
    sm_putfield(3, p.given.c_str());
    sm_putfield(4, p.born.c_str());
    sm_putfield(5, p.phone.c_str());
    sm_putfield(6, p.insurer.c_str());
    return 0;
}

const char kPatientList[] = "screen height=6 width=80\n"
                            "  report \"patlist\"\n"
                            "    format\n"
                            "      page_header\n"
                            "        print area=\"head\"\n"
                            "      page_footer\n"
                            "        print area=\"foot\"\n"
                            "DETAIL"
                            "        print area=\"row\"\n"
                            "field 1 start_row=3 start_column=0 length=6\n"
                            "  edit name \"num\"\n"
                            "field 2 start_row=3 start_column=8 length=16\n"
                            "  edit name \"family\"\n"
                            "field 3 start_row=3 start_column=26 length=12\n"
                            "  edit name \"given\"\n"
                            "field 4 start_row=3 start_column=40 length=10\n"
                            "  edit name \"born\"\n"
                            "field 5 start_row=3 start_column=52 length=8\n"
                            "  edit name \"phone\"\n"
                            "field 6 start_row=3 start_column=62 length=10\n"
                            "  edit name \"insurer\"\n"
                            "field 7 start_row=5 start_column=74 length=4\n"
                            "  edit name \"page\"\n"
                            "  placement role=counter\n"
                            "label start_row=0 start_column=0 text=\"Patients of the clinic\"\n"
                            "label start_row=1 start_column=0 text=\"Number\"\n"
                            "label start_row=1 start_column=8 text=\"Family name\"\n"
                            "label start_row=1 start_column=26 text=\"Given name\"\n"
                            "label start_row=1 start_column=40 text=\"Born\"\n"
                            "label start_row=1 start_column=52 text=\"Phone\"\n"
                            "label start_row=1 start_column=62 text=\"Insurer\"\n"
                            "label start_row=5 start_column=68 text=\"Page\"\n"
                            "box start_row=2 start_column=0 end_row=2 end_column=79 flags=0x0020\n"
                            "  edit name \"head\"\n"
                            "box start_row=4 start_column=0 end_row=4 end_column=79 flags=0x0020\n"
                            "  edit name \"row\"\n"
                            "box start_row=6 start_column=0 end_row=6 end_column=79 flags=0x0020\n"
                            "  edit name \"foot\"\n";

// The list with its detail line: from the row function, or from the engine's table.
std::string patient_list(const char *detail)
{
    std::string source = kPatientList;
    source.replace(source.find("DETAIL"), 6, std::string("      detail ") + detail + "\n");
    return source;
}
const char kFunctionDetail[] = "detail_type=31 detail_root=\"patient_row\"";
const char kQdbDetail[] = "sql_statement=\"select num, family, given, born, phone, insurer from patient order by num\"";

// Registers a screen source as a memory-resident form of the name (the image is kept for the
// program's life, as the form list points into it).
bool register_list(const char *name, const std::string &source)
{
    KFILE *file = kw_mem_new();
    std::string error;
    if (screen_source_compile(source, file, &error) != 0) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        kw_close(file, 0);
        return false;
    }
    static std::vector<std::unique_ptr<std::string>> images;
    images.push_back(std::make_unique<std::string>(static_cast<std::size_t>(kw_size(file)), '\0'));
    std::string &image = *images.back();
    kw_seek(file, 0, SEEK_SET);
    kw_read(file, image.data(), static_cast<long>(image.size()));
    kw_close(file, 0);
    return sm_formlist_add(name, image.data(), static_cast<long>(image.size())) == 0;
}

int quiet_io(int, long, void *) { return 0; }

// The runtime as far as a report run needs it, once: messages, properties, the report
// writer's drivers, the list registered as a memory-resident form, the row function.
bool report_ready()
{
    static const bool ready = [] {
        if (!bench::load_messages())
            return false;
        pi_set_io_hook(quiet_io);
        sm_display_set_size(24, 80);
        if (pr_builtin_install() != 0 || rw_prop_register() != 0)
            return false;
        rw_source_install();
        rw_drv_register_all();
        if (!register_list("patlist", patient_list(kFunctionDetail)))
            return false;
        FuncEntry entry{"patient_row", SM_FUNC(patient_row), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
        return true;
    }();
    return ready;
}

std::string bench_dir()
{
    const char *dir = std::getenv("VNT_BENCH_DIR");
    const std::string path = std::string(dir && *dir ? dir : ".") + "/report";
    std::filesystem::create_directories(path);
    return path;
}

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One run of the list to a driver into a file: sm_rw_runreport's answer.
int run_list(const char *driver, const std::string &path, const char *list = "patlist")
{
    next_row = 0;
    const std::string request = std::string(list) + " lines=57 topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0 overwrite "
                                "nocancel driver=" + std::string(driver) + " output=" + path;
    return sm_rw_runreport(request.c_str());
}

// The references: the same bytes from the rows in memory with stdio, as a program that knows
// the page would write them. The columns and labels of the list, at their columns.
struct Column {
    int column, length;
    const char *label;
};
constexpr Column kColumns[] = {{0, 6, "Number"}, {8, 16, "Family name"}, {26, 12, "Given name"},
                               {40, 10, "Born"},  {52, 8, "Phone"},        {62, 10, "Insurer"}};
const char kTitle[] = "Patients of the clinic";

const std::string &field_of(const Patient &p, int column)
{
    const std::string *fields[] = {&p.num, &p.family, &p.given, &p.born, &p.phone, &p.insurer};
    return *fields[column];
}

void write_text_reference(const std::vector<Patient> &rows, const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    const char row_format[] = "%-8s%-18s%-14s%-12s%-10s%s\n";
    int page = 0;
    for (std::size_t first = 0; first < rows.size(); first += kRowsAPage) {
        if (page++ > 0)
            std::fputc('\f', out);
        std::fprintf(out, "%s\n", kTitle);
        std::fprintf(out, row_format, "Number", "Family name", "Given name", "Born", "Phone", "Insurer");
        const std::size_t end = std::min(first + kRowsAPage, rows.size());
        for (std::size_t i = first; i < end; i++) {
            const Patient &p = rows[i];
            std::fprintf(out, row_format, p.num.c_str(), p.family.c_str(), p.given.c_str(), p.born.c_str(),
                         p.phone.c_str(), p.insurer.c_str());
        }
        for (std::size_t i = end - first; i < kRowsAPage; i++)
            std::fputc('\n', out);
        std::fprintf(out, "%68sPage  %d\n", "", page);
    }
    std::fclose(out);
}

// The page as the PostScript driver places it with margins of 0: 144 twips a column and 240 a
// line, 57 lines a page, text of 12 points centred in its line.
constexpr int kTwipsAColumn = 144;
constexpr int kPageHeight = 57 * 240 / 20;
int ps_y(int line) { return kPageHeight - (240 * line - 24) / 20 - 12; }

void ps_cell(std::FILE *out, int column, int line, int length, const char *text)
{
    std::fprintf(out, "%d %d 0 240 %d (%s) 0 1 /CourierNew 12 nmvto\n", column * kTwipsAColumn / 20, ps_y(line),
                 length * kTwipsAColumn / 20, text);
}

// prolog: the document's head up to its first page (comments and procedure definitions), the
// same text for every run but its date.
void write_postscript_reference(const std::vector<Patient> &rows, const std::string &prolog, const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    std::fputs(prolog.c_str(), out);
    int page = 0;
    for (std::size_t first = 0; first < rows.size(); first += kRowsAPage) {
        if (page++ > 0)
            std::fputs("0.25 setlinewidth stroke\nshowpage context restore\n", out);
        std::fprintf(out, "%%%%Page: %d %d\n/context save def\n/rstack 0 def\n/ind 0 def\n/y1 255 array def\n"
                          "/y2 255 array def\n/off 255 array def\n1 1 scale\n0.00 0.00 translate\n",
                     page, page);
        ps_cell(out, 0, 0, static_cast<int>(sizeof kTitle - 1), kTitle);
        std::fputs("jline\n", out);
        for (const Column &c : kColumns)
            ps_cell(out, c.column, 1, static_cast<int>(std::strlen(c.label)), c.label);
        std::fputs("jline\n", out);
        const std::size_t end = std::min(first + kRowsAPage, rows.size());
        for (std::size_t i = first; i < end; i++) {
            for (int c = 0; c < 6; c++)
                ps_cell(out, kColumns[c].column, static_cast<int>(2 + i - first), kColumns[c].length,
                        field_of(rows[i], c).c_str());
            std::fputs("jline\n", out);
        }
        ps_cell(out, 68, 56, 4, "Page");
        char number[16];
        std::snprintf(number, sizeof number, "%d", page);
        ps_cell(out, 74, 56, 4, number);
        std::fputs("jline\n", out);
    }
    std::fprintf(out, "0.25 setlinewidth stroke\nshowpage context restore\n%%%%Trailer\n%%%%Pages: %d\n%%%%EOF\n", page);
    std::fclose(out);
}

// A document without its creation date, which differs from run to run.
std::string undated(std::string text)
{
    const std::size_t at = text.find("%%CreationDate: ");
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// Runs the list once to the driver: the runtime's bytes, which the reference must write too.
bool runtime_bytes(const char *driver, std::string *bytes)
{
    static std::map<std::string, std::string> made;
    auto at = made.find(driver);
    if (at == made.end()) {
        const std::string path = bench_dir() + "/list." + driver;
        if (run_list(driver, path) != 0)
            return false;
        at = made.emplace(driver, read_bytes(path)).first;
    }
    *bytes = at->second;
    return true;
}

bool setup(benchmark::State &state, int rows)
{
    if (!report_ready()) {
        state.SkipWithError("the report writer could not be set up");
        return false;
    }
    if (patients().size() != static_cast<std::size_t>(rows))
        patients() = make_patients(rows);
    return true;
}

void run_report(benchmark::State &state, const char *driver)
{
    if (!setup(state, kRows))
        return;
    const std::string path = bench_dir() + "/list." + driver;
    for (auto _ : state) {
        if (run_list(driver, path) != 0) {
            state.SkipWithError("the report run failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void run_reference(benchmark::State &state, const char *driver)
{
    if (!setup(state, kRows))
        return;
    std::string expected;
    if (!runtime_bytes(driver, &expected)) {
        state.SkipWithError("the report run failed");
        return;
    }
    const bool text = std::string(driver) == "text";
    const std::string prolog = text ? std::string() : expected.substr(0, expected.find("%%Page: 1 1\n"));
    const std::vector<Patient> rows = patients();
    const std::string path = bench_dir() + "/reference." + driver;
    for (auto _ : state) {
        if (text)
            write_text_reference(rows, path);
        else
            write_postscript_reference(rows, prolog, path);
    }
    const std::string written = read_bytes(path);
    if (undated(written) != undated(expected)) {
        std::size_t at = 0;
        while (at < written.size() && at < expected.size() && written[at] == expected[at])
            at++;
        std::fprintf(stderr, "%s reference differs at byte %zu:\n  runtime   %s\n  reference %s\n", driver, at,
                     expected.substr(at, 60).c_str(), written.substr(at, 60).c_str());
        state.SkipWithError("the reference does not write the runtime's bytes");
        return;
    }
    state.counters["bytes"] = static_cast<double>(written.size());
}

void BM_report_text(benchmark::State &state) { run_report(state, "text"); }
void BM_report_postscript(benchmark::State &state) { run_report(state, "postscript"); }
void BM_report_text_printf(benchmark::State &state) { run_reference(state, "text"); }
void BM_report_postscript_printf(benchmark::State &state) { run_reference(state, "postscript"); }

// The peak of live heap one run reaches above where it started; arguments: driver (0 text,
// 1 PostScript), rows.
void BM_report_heap(benchmark::State &state)
{
    const char *driver = state.range(0) == 0 ? "text" : "postscript";
    if (!bench::heap_counted()) {
        state.SkipWithError("the heap is not counted in this build (glibc without a sanitizer only)");
        return;
    }
    if (!setup(state, static_cast<int>(state.range(1))))
        return;
    const std::string path = bench_dir() + "/heap." + driver;
    // A run first: what a run keeps for the next (the opened list, its fonts) is made.
    if (run_list(driver, path) != 0) {
        state.SkipWithError("the report run failed");
        return;
    }
    long long rise = 0;
    for (auto _ : state) {
        bench::heap_count_start();
        const int answer = run_list(driver, path);
        rise = std::max(rise, bench::heap_count_stop());
        if (answer != 0) {
            state.SkipWithError("the report run failed");
            return;
        }
    }
    state.counters["peak_live_kb"] = static_cast<double>(rise) / 1024.0;
    state.SetLabel(driver);
}

int dbms(const std::string &text)
{
    dm_dbms(text.c_str());
    return static_cast<int>(dm_stvar_lngval(DM_SV_RETCODE, 1));
}

// The built-in engine with the rows in a table of a database in the bench folder, once.
bool qdb_ready()
{
    static const bool ready = [] {
        if (!report_ready() || sm_msgread("DM", 13, MSG_FILENAME, VNT_BENCH_MESSAGES) != 0)
            return false;
        if (dm_dbi_init() != 0 || dm_dbi_init_2() != 0)
            return false;
        const std::string dir = bench_dir() + "/qdb/";
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directories(dir);
        setenv("QDBDIR", dir.c_str(), 1);
        if (dm_register_engines(dm_engine_table()) != 0 ||
            dbms("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'") != 0 ||
            dbms("WITH CONNECTION sys SQL CREATE DATABASE 'clinic'") != 0 || dbms("CLOSE CONNECTION sys") != 0 ||
            dbms("DECLARE CONNECTION c WITH DATABASE = 'clinic'") != 0 ||
            dbms("SQL CREATE TABLE patient (num CHAR(6), family CHAR(16), given CHAR(12), born CHAR(10), "
                 "phone CHAR(8), insurer CHAR(10))") != 0)
            return false;
        for (const Patient &p : make_patients(kRows))
            if (dbms("SQL INSERT INTO patient VALUES ('" + p.num + "', '" + p.family + "', '" + p.given + "', '" +
                     p.born + "', '" + p.phone + "', '" + p.insurer + "')") != 0)
                return false;
        return dbms("COMMIT") == 0 && register_list("patqdb", patient_list(kQdbDetail));
    }();
    return ready;
}

// The list from the engine's table: the same text as from the row function.
void BM_report_qdb_text(benchmark::State &state)
{
    std::string expected;
    if (!setup(state, kRows) || !runtime_bytes("text", &expected))
        return;
    if (!qdb_ready()) {
        state.SkipWithError("the built-in engine could not be set up");
        return;
    }
    const std::string path = bench_dir() + "/qdb.text";
    for (auto _ : state) {
        if (run_list("text", path, "patqdb") != 0) {
            state.SkipWithError("the report run failed");
            return;
        }
    }
    if (read_bytes(path) != expected)
        state.SkipWithError("the engine's rows print other text than the row function's");
}

BENCHMARK(BM_report_text)->Name("report_text/vnt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_text_printf)->Name("report_text/printf")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_postscript)->Name("report_postscript/vnt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_postscript_printf)->Name("report_postscript/printf")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_qdb_text)->Name("report_qdb_text/vnt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_heap)
    ->Name("report_heap")
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
