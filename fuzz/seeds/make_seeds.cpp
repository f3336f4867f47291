// fuzz_seeds: writes the seed corpus of the fuzz targets when the fuzz build is made, so that
// each target starts from valid inputs and no binary seed is kept in the sources. The seeds come
// from the runtime's own writers and data: the screens, report screens (with their structure's
// stream), menus and data files the build compiled (their libraries and files under BUILD/data),
// records and blocks the screen, chart, KSL, library and engine writers make, pictures and scans
// made by the tests' writers, libjpeg and libtiff, the document tree's menus from the sample
// practice database's rows, and the text lists beside this file (statements, patterns,
// expressions, call texts, member paths). tools/picc draws the icon and BMP seeds
// (fuzz/CMakeLists.txt).
//
// Usage: fuzz_seeds OUTPUT SOURCE BUILD writes OUTPUT/<target>/<seed>; the committed finds of
// fuzz/corpus/ are not copied (scripts/run-fuzz.sh takes both folders).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/array_records_screen.h"
#include "fuzz/qdb_file_base.h"
#include "ksl/modules/ksl_module.h"
#include "ksl/source/ksl_script.h"
#include "manager/windows/splitter.h"
#include "platform/chartlib/chartlib_model.h"
#include "qdb/store/qdb_store.h"
#include "report/device/rw_device.h"
#include "report/drivers/rw_driver.h"
#include "report/geometry/rw_geometry.h"
#include "report/source/rw_source.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/pi_flags.h"
#include "screen/field/field_text.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "tests/foundation/lib6_writer.h"
#include "tests/mswin/picture_writers.h"
#include "tests/mswin/posix/jpeg_writer.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#ifdef VNT_HAVE_TIFF
#include "app/tiff/tiff_copy.h"
#include "fuzz/tiff_pages.h"
#endif
#ifdef VNT_HAVE_DOCDB
#include "tools/docdb/docdb_rows.h"
#endif

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seeds written, one folder per target; the same bytes are written once per target.
class Seeds {
public:
    explicit Seeds(fs::path root) : root_(std::move(root)) {}
    void put(const std::string &target, const std::string &name, const std::string &bytes)
    {
        if (!kept_.insert(target + '\n' + bytes).second)
            return;
        fs::create_directories(root_ / target);
        std::string file = name;
        for (char &c : file)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                c = '_';
        std::ofstream out(root_ / target / file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), file.c_str());
            failed_ = true;
        }
        count_++;
    }
    int count() const { return count_; }
    bool failed() const { return failed_; }

private:
    fs::path root_;
    std::set<std::string> kept_;
    int count_ = 0;
    bool failed_ = false;
};

std::string bytes_of(KFILE *file)
{
    std::string bytes(static_cast<size_t>(std::max(0L, kw_size(file))), '\0');
    kw_seek(file, 0, SEEK_SET);
    if (!bytes.empty() && kw_read(file, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
        bytes.clear();
    return bytes;
}

// The lines of a seed list: blank lines and lines starting with "#" left out.
std::vector<std::string> list(const fs::path &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    if (lines.empty())
        std::fprintf(stderr, "fuzz_seeds: no seeds in %s\n", path.string().c_str());
    return lines;
}

// A line with a tab: the part before and after it joined by a NUL, as the targets split them.
std::string tab_to_nul(std::string line)
{
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
        line[tab] = '\0';
    return line;
}

// Every tab of a line a NUL: targets that split their input in more than two parts.
std::string tabs_to_nul(std::string line)
{
    std::replace(line.begin(), line.end(), '\t', '\0');
    return line;
}

// ---- Screens and menus of the compiled libraries ----

// Objects of a screen that hold presentation attributes ('>' records) in their edit lists.
void attribute_runs(Seeds &seeds, const std::string &name, SmScreen *screen)
{
    std::vector<ExtRecord *> chains = {screen->head.ext};
    for (SmArea *area = screen->areas; area; area = area->next)
        chains.push_back(area->head.ext);
    for (int i = 0; i < screen->element_count; i++)
        if (SmElement *element = screen->elements[i]; element && element_is_first(element))
            chains.push_back(element->widget->head.ext);
    int n = 0;
    for (ExtRecord *chain : chains) {
        const unsigned char *run = edit_list_data(chain);
        const long length = edit_run_length(run);
        if (length > 1 && edit_run_find_raw(run, '>', -1))
            seeds.put("pi_attr_fuzz", name + "-" + std::to_string(++n),
                      std::string(reinterpret_cast<const char *>(run), static_cast<size_t>(length)));
    }
}

// The screen's KSL module: its text for the compiler (and with patches to its binary form), the
// binary module written from it, and the stored edit list when it carries the pre-split form.
void ksl_module(Seeds &seeds, const std::string &name, SmScreen *screen)
{
    const unsigned char *run = edit_list_data(screen->head.ext);
    const auto length = static_cast<size_t>(edit_run_length(run));
    KslLineReader reader = ksl_read_edit_line(run, length);
    std::string text, line;
    while (reader(line) == 0)
        text += line + "\n";
    if (text.empty())
        return;
    seeds.put("ksl_fuzz", name + "-text", std::string(1, '\0') + text);
    seeds.put("ksl_fuzz", name + "-patched", std::string(1, '\3') + text + std::string(1, '\0') + "\x10\x41\x20\x0a");
    if (ksl_edits_have_presplit(run, length))
        seeds.put("ksl_fuzz", name + "-presplit", std::string(1, '\2') + std::string(reinterpret_cast<const char *>(run), length));
    KslProc *procs = nullptr;
    int at_line = 0;
    if (ksl_compile(&procs, &at_line, ksl_text_line_reader(text), nullptr) == 0) {
        KFILE *file = kw_mem_new();
        if (file && ksl_write_binary_module(file, procs) == 0)
            seeds.put("ksl_fuzz", name + "-module", std::string(1, '\1') + bytes_of(file));
        if (file)
            kw_close(file, 0);
    }
    ksl_free_procs(procs);
}

// A report screen's structure: the whole file, and the stream its key-61 records hold (each
// record's bytes between the key and the closing zero), which the target stores in a screen of its
// own.
void report_stream(Seeds &seeds, const std::string &name, const std::string &bytes, SmScreen *screen)
{
    constexpr unsigned char kReportKey = 61;
    std::string stream;
    for (const unsigned char *p = edit_list_data(screen->head.ext); *p; p += *p)
        if (p[1] == kReportKey && p[0] >= 3)
            stream.append(reinterpret_cast<const char *>(p + 2), static_cast<size_t>(p[0] - 3));
    if (stream.empty())
        return;
    seeds.put("rw_tree_fuzz", name, bytes);
    seeds.put("rw_tree_fuzz", name + "-stream", stream);
}

void screen_member(Seeds &seeds, const std::string &name, const std::string &bytes)
{
    seeds.put("screen_file_fuzz", name, bytes);
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    SmScreen *screen = nullptr;
    const int result = file ? screen_file_load(file, &screen) : -1;
    if (file)
        kw_close(file, 0);
    if (result != 0 || !screen) {
        std::fprintf(stderr, "fuzz_seeds: %s does not read (%d)\n", name.c_str(), result);
        return;
    }
    int charts = 0;
    for (SmArea *area = screen->areas; area; area = area->next) {
        int size = 0;
        unsigned char *block = (area->flags & AREA_CHART) ? sm_chart_serialize(area, &size) : nullptr;
        if (block) {
            const std::string chart(reinterpret_cast<const char *>(block), static_cast<size_t>(size));
            seeds.put("chart_block_fuzz", name + "-chart" + std::to_string(++charts), std::string(1, '\0') + chart);
            sm_ffree(block);
        }
    }
    attribute_runs(seeds, name, screen);
    ksl_module(seeds, name, screen);
    report_stream(seeds, name, bytes, screen);
    screen_free(screen);
}

// Report screens are screen files of their own kind.
constexpr int kReportKind = 13;

void library_members(Seeds &seeds, const fs::path &path)
{
    if (!fs::exists(path))
        return; // the test screens are built with the tests only
    LibError error{};
    KLIB *library = kw_lib_open(path.string().c_str(), 0, &error);
    if (!library) {
        std::fprintf(stderr, "fuzz_seeds: cannot open %s (%d)\n", path.string().c_str(), error.code);
        return;
    }
    const std::string prefix = path.stem().string();
    std::vector<std::pair<std::string, int>> members;
    KEITER *iterator = kw_eiter_new(library, KW_KIND_ANY);
    while (LibMember *member = iterator ? kw_eiter_next(iterator) : nullptr)
        members.emplace_back(member->name, member->kind);
    if (iterator)
        kw_eiter_free(iterator);
    for (const auto &[member, kind] : members) {
        KFILE *file = kw_lib_open_member(library, member.c_str(), 0, -1);
        if (!file)
            continue;
        const std::string bytes = bytes_of(file);
        kw_close(file, 0);
        if (kind == KW_KIND_SCREEN || kind == kReportKind)
            screen_member(seeds, prefix + "-" + member, bytes);
        else if (kind == KW_KIND_MENU)
            seeds.put("menu_file_fuzz", prefix + "-" + member, bytes);
    }
    kw_lib_close(library);
}

// Presentation attributes as the presentation interface stores them (pi_flag_set): pictures,
// fonts and pointers, measures in every unit, anchors, a border style, pixel values, shrinking,
// and the packed bits; the screens the build compiled carry none.
void attribute_sets(Seeds &seeds)
{
    struct Flag {
        int flag;
        const char *text;
    };
    const std::vector<std::vector<Flag>> sets = {
        {{3, "logo.bmp"}, {4, "Courier New 10"}, {7, "hand"}, {59, "paper.bmp"}, {128 + 28, nullptr}},
        {{13, "2.5c"}, {14, "12"}, {15, "3g"}, {16, "1.5in"}, {22, "4mm"}, {24, "40p"}, {37, "20"}},
        {{18, "0.25"}, {19, "1"}, {20, "etched in"}, {39, "120"}, {40, "99999"}, {52, "F"}, {128 + 19, nullptr}},
        {{21, ":title"}, {12, "popup_menu"}, {29, "armed.bmp"}, {36, "grey.bmp"}, {128 + 16, nullptr}, {128 + 30, nullptr}},
    };
    int n = 0;
    for (const std::vector<Flag> &set : sets) {
        SmScreen *screen = screen_new("attributes", 10, 40);
        if (!screen)
            return;
        for (const Flag &flag : set)
            pi_flag_set(screen, flag.flag, 1, flag.text);
        const unsigned char *run = edit_list_data(screen->head.ext);
        seeds.put("pi_attr_fuzz", "attributes-" + std::to_string(++n),
                  std::string(reinterpret_cast<const char *>(run), static_cast<size_t>(edit_run_length(run))));
        screen_free(screen);
    }
}

// ---- Libraries ----

// A small library made by the library writer: a screen, a menu and a picture of the sample's.
void small_library(Seeds &seeds, const fs::path &sample, const fs::path &scratch)
{
    LibError error{};
    KLIB *from = kw_lib_open(sample.string().c_str(), 0, &error);
    const std::string path = (scratch / "small.lib").string();
    KLIB *to = from ? kw_lib_open(path.c_str(), KF_WRITE | KF_CREATE, &error) : nullptr;
    if (!to) {
        std::fprintf(stderr, "fuzz_seeds: no small library (%d)\n", error.code);
        if (from)
            kw_lib_close(from);
        return;
    }
    int copied = 0;
    for (int kind : {KW_KIND_SCREEN, KW_KIND_MENU, KW_KIND_MEMBER}) {
        KEITER *iterator = kw_eiter_new(from, kind);
        LibMember *member = iterator ? kw_eiter_next(iterator) : nullptr;
        const std::string name = member ? member->name : "";
        if (iterator)
            kw_eiter_free(iterator);
        KFILE *file = name.empty() ? nullptr : kw_mem_new();
        if (file && kw_lib_get_file(from, name.c_str(), file) == 0 && kw_seek(file, 0, SEEK_SET) == 0 &&
            kw_lib_put_file(to, name.c_str(), file) == 0)
            copied++;
        if (file)
            kw_close(file, 0);
    }
    kw_lib_close(to);
    kw_lib_close(from);
    if (copied)
        seeds.put("library_fuzz", "three-members.lib", read_file(path));
    fs::remove(path);
}

void format6_libraries(Seeds &seeds)
{
    for (char template_number : {'\0', '\1', '\2'})
        seeds.put("library6_fuzz", std::string("template-") + char('0' + template_number), std::string("@") + template_number);
    using lib6_writer::Member;
    const std::vector<Member> members = {Member("screen", std::string(40, 's')), Member("menu.mnu", "a menu's bytes")};
    seeds.put("library6_fuzz", "indexed-5", lib6_writer::indexed(0x0500, members));
    seeds.put("library6_fuzz", "indexed-601", lib6_writer::indexed(0x0601, members));
}

// ---- Screen records and blocks ----

// The records that set up scrolling, as the screen writer writes them for the target's screen:
// the first byte picks the reader, the second is the record's item count.
void array_record_seeds(Seeds &seeds)
{
    SmScreen *screen = array_records::make_screen();
    if (!screen)
        return;
    SyncGroup *group = sm_sync_group_new(screen, "both");
    if (group) {
        sm_sync_add_array(group, screen_widget_of_field(screen, 2));
        sm_sync_add_array(group, screen_widget_of_field(screen, 5));
    }
    for (int k = 1; k <= 6; k++)
        widget_put_text(screen_widget_of_field(screen, 2), k, ("row " + std::to_string(k)).c_str());
    widget_put_text(screen_widget_of_field(screen, 12), 1, "a text that wraps over the lines of the field");
    widget_put_text(screen_widget_of_field(screen, 1), 1, "plain");
    KFILE *file = kw_mem_new();
    if (file && screen_write(screen, file, SCREEN_WRITE_EMPTY_SYNC) == 0) {
        kw_seek(file, 0, SEEK_SET);
        BinFileHeader file_header{};
        kw_bin_read_file_header(file, &file_header);
        for (BinRecordHeader header{}; kw_bin_read_header(file, &header) == 0 && header.type != KW_REC_END;) {
            const int pick = header.type == SCR_REC_SCROLL ? 0
                           : header.type == 17 || header.type == 18 ? 1
                           : header.type == SCR_REC_INITIAL_DATA ? 2
                           : header.type == SCR_REC_SYNC_GROUPS ? 3 : -1;
            const long head = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
            std::string body(static_cast<size_t>(std::max(0L, header.length - head)), '\0');
            if (!body.empty() && kw_read(file, body.data(), static_cast<long>(body.size())) != static_cast<long>(body.size()))
                break;
            if (pick >= 0)
                seeds.put("array_records_fuzz", "record-" + std::to_string(header.type),
                          std::string{char(pick), char(std::min<int>(header.count, 255))} + body);
        }
    }
    if (file)
        kw_close(file, 0);
    screen_free(screen);
}

// Charts saved by the chart library: a bar chart of two series, a pie and an XY chart.
void chart_files(Seeds &seeds, const fs::path &scratch)
{
    ChartModel bar;
    bar.title = "Visits";
    bar.subtitle = "by month";
    bar.legend_title = "Kind";
    bar.legend = {"new", "returning"};
    bar.lists = {"3 5 8 2", "1 4 6 9"};
    bar.series = {ChartModelSeries{}, ChartModelSeries{2, 2, 3, 1, 0, 1, 0}};
    bar.axes[1].label = "month";
    bar.axes[2].label = "count";
    bar.axes[2].min_mode = bar.axes[2].max_mode = 2;
    bar.axes[2].max = 10;
    bar.colours[3] = {200, 40, 40};
    ChartModel pie;
    pie.type = 3;
    pie.title = "Billing";
    pie.lists = {"40 25 35"};
    pie.pie_labels = "paid|open|written off";
    pie.pie_start = 90;
    pie.segments = {ChartModelSegment{1, 0}, ChartModelSegment{0, 2}};
    ChartModel xy;
    xy.type = 5;
    xy.three_d = 1;
    xy.lists = {"1 2 3 4", "2.5 3.5 1 0.25"};
    const std::string path = (scratch / "chart.ch").string();
    int n = 0;
    for (const ChartModel *model : {&bar, &pie, &xy})
        if (chartlib_save(*model, path) == 0)
            seeds.put("chartlib_file_fuzz", "chart-" + std::to_string(++n), read_file(path));
    fs::remove(path);
}

// ---- The built-in engine ----

// The journal as its last sync left it: a commit cuts the journal back once the database file
// holds its blocks, so the seed of a committed transaction is taken at the commit's sync.
std::string synced_journal;
struct SyncWatch {
    KFILE head;
    KFILE *inner;
};
const KFILE_OPS &sync_watch_ops()
{
    static const KFILE_OPS table = {
        [](KFILE *, int) { return -1; },
        [](KFILE *f) { return kw_mode(reinterpret_cast<SyncWatch *>(f)->inner); },
        [](KFILE *f, void *b, long n) { return kw_read(reinterpret_cast<SyncWatch *>(f)->inner, b, n); },
        [](KFILE *f, const void *b, long n) { return kw_write(reinterpret_cast<SyncWatch *>(f)->inner, b, n); },
        [](KFILE *f, long o, int w) { return kw_seek(reinterpret_cast<SyncWatch *>(f)->inner, o, w); },
        [](KFILE *f) { return kw_size(reinterpret_cast<SyncWatch *>(f)->inner); },
        [](KFILE *, int) { return 0; },
        [](KFILE *f) {
            KFILE *file = reinterpret_cast<SyncWatch *>(f)->inner;
            long at = kw_seek(file, 0, SEEK_CUR), size = kw_size(file);
            synced_journal.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
            if (kw_seek(file, 0, SEEK_SET) < 0 || kw_read(file, synced_journal.data(), size) != size)
                synced_journal.clear();
            kw_seek(file, at, SEEK_SET);
            return kw_disk_commit(file);
        },
        [](KFILE *f, int remove) { kw_close(reinterpret_cast<SyncWatch *>(f)->inner, remove); },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*SYNC-WATCH*");
            return buffer;
        },
        [](KFILE *f, long length) { return kw_truncate(reinterpret_cast<SyncWatch *>(f)->inner, length); },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}

// The disk, the live journal of the seed database watched at its syncs.
KFILE *sync_watch_opener(const char *path, int how)
{
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    KFILE *inner = kw_disk_open(path, flags);
    if (!inner || how != QDB_OPEN_CREATE || fs::path(path).filename() != "j1seed.db")
        return inner;
    auto *file = static_cast<SyncWatch *>(sm_zalloc(sizeof(SyncWatch)));
    kw_file_init(&file->head, &sync_watch_ops(), 13);
    file->inner = inner;
    return &file->head;
}

// The target's own database unchanged, then damaged by nothing and redone from journals the
// engine wrote over it: one committed transaction of inserts, deletes and a new table.
void database_files(Seeds &seeds, const fs::path &build, const fs::path &scratch)
{
    const std::string end_of_patches("\xff\xff", 2);
    seeds.put("qdb_file_fuzz", "base", std::string(1, '\0') + end_of_patches);
    seeds.put("qdb_file_fuzz", "base-journal-header", std::string(1, '\2') + end_of_patches);
    const std::string folder = scratch.string() + "/";
    if (qdb_file_base::make(folder, "seed.db")) {
        seeds.put("qdb_file_fuzz", "whole-base", std::string(1, '\1') + read_file(scratch / "seed.db"));
        QdbFileOpener previous = qdb_set_file_opener(sync_watch_opener);
        if (QdbDatabase *db = qdb_open_database_files("seed.db", folder.c_str())) {
            qdb_journal_begin(db);
            if (QdbScan *scan = qdb_open_scan(db, "t", nullptr)) {
                for (int i = 120; i < 180; i++)
                    qdb_file_base::insert_row(scan, i);
                qdb_close_scan(scan);
            }
            const char *key[] = {"code"};
            const QdbColumnDef columns[] = {{"code", QDB_CHAR, 8, 1}, {"seen", QDB_DATE, 0, 0}};
            const QdbKeyDef keys[] = {{'P', 1, key, nullptr, 0, nullptr}};
            qdb_create_table(db, "u", columns, 2, keys, 1);
            synced_journal.clear();
            qdb_journal_commit(db);
            // The live journal of the committed transaction, as a crash before the database
            // file was written leaves it.
            if (!synced_journal.empty())
                seeds.put("qdb_file_fuzz", "base-and-journal", std::string(1, '\0') + end_of_patches + synced_journal);
            qdb_close_database_files(db);
        }
        qdb_set_file_opener(previous);
    }
    for (const char *prefix : {"j1", "j0", "jl", ""})
        fs::remove(scratch / (std::string(prefix) + "seed.db"));
    const std::string clinic = read_file(build / "vnclinic");
    if (!clinic.empty())
        seeds.put("qdb_file_fuzz", "clinic", std::string(1, '\1') + clinic);
}

// ---- Pictures ----

void gif_files(Seeds &seeds)
{
    using picture_test::Gif;
    Gif two;
    two.width = 7;
    two.height = 3;
    two.global = {{0, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < 21; i++)
        two.pixels.push_back(uint8_t(i % 3 == 0));
    seeds.put("picture_gif_fuzz", "two-colours.gif", two.build());
    seeds.put("rw_picture_gif_fuzz", "two-colours.gif", two.build());
    Gif interlaced;
    interlaced.width = 16;
    interlaced.height = 12;
    interlaced.interlaced = true;
    interlaced.local = picture_test::grey_ramp(16);
    for (int i = 0; i < 16 * 12; i++)
        interlaced.pixels.push_back(uint8_t((i / 16 + i % 16) % 16));
    // A graphic control extension (transparent index 3) and a comment before the image.
    interlaced.before_image = std::string("\x21\xf9\x04\x01\x00\x00\x03\x00", 8) + "\x21\xfe\x05scan.\x00";
    seeds.put("picture_gif_fuzz", "interlaced-local.gif", interlaced.build());
    seeds.put("rw_picture_gif_fuzz", "interlaced-local.gif", interlaced.build());
    Gif full;
    full.width = 96;
    full.height = 64;
    full.global = picture_test::grey_ramp(256);
    uint32_t state = 12345;
    for (int i = 0; i < 96 * 64; i++) { // varied enough to fill the code table and clear it
        state = state * 1103515245u + 12345u;
        full.pixels.push_back(uint8_t(state >> 24));
    }
    seeds.put("picture_gif_fuzz", "256-colours.gif", full.build());
    seeds.put("rw_picture_gif_fuzz", "256-colours.gif", full.build());
}

// The report writer's BMP reader takes 1, 2, 4 and 8 bits a pixel, Windows and OS/2 headers.
void report_bmp_files(Seeds &seeds)
{
    for (int bits : {1, 4, 8}) {
        std::vector<uint32_t> table;
        for (int i = 0; i < (1 << bits); i++)
            table.push_back(uint32_t(i * 0x010305));
        std::vector<std::vector<uint32_t>> rows(5, std::vector<uint32_t>(11));
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 11; x++)
                rows[size_t(y)][size_t(x)] = uint32_t((x + 3 * y) % (1 << bits));
        // The pixel offset past the palette, where every BMP writer puts it.
        std::string file = picture_test::bmp_file(picture_test::dib(11, 5, bits, table, rows));
        const uint32_t offset = 14 + 40 + 4 * uint32_t(table.size());
        for (int i = 0; i < 4; i++)
            file[size_t(10 + i)] = char((offset >> (8 * i)) & 0xFF);
        seeds.put("rw_picture_bmp_fuzz", "paletted-" + std::to_string(bits) + ".bmp", file);
    }
}

void jpeg_files(Seeds &seeds)
{
    using picture_test::jpeg_file;
    seeds.put("picture_jpeg_fuzz", "grey.jpg", jpeg_file(21, 13, 1, 80, {false, 0, false, true}));
    seeds.put("picture_jpeg_fuzz", "colour-420.jpg", jpeg_file(32, 24, 3));
    seeds.put("picture_jpeg_fuzz", "colour-444-restarts.jpg", jpeg_file(17, 9, 3, 60, {false, 1, true, false}));
    seeds.put("picture_jpeg_fuzz", "progressive.jpg", jpeg_file(24, 16, 3, 75, {true, 0, false, true}));
}

#ifdef VNT_HAVE_TIFF
// Scans as the practice's scanners make them.
void tiff_files(Seeds &seeds)
{
    using tiff_pages::Page;
    TIFFOpenOptions *options = tiff_quiet_options();
    Page g4;
    g4.bits = 1;
    g4.width = 120;
    g4.photometric = PHOTOMETRIC_MINISWHITE;
    g4.compression = COMPRESSION_CCITTFAX4;
    g4.measures = true;
    Page g3 = g4;
    g3.compression = COMPRESSION_CCITTFAX3;
    g3.fill_order = true;
    Page lzw;
    lzw.compression = COMPRESSION_LZW;
    lzw.predictor = PREDICTOR_HORIZONTAL;
    lzw.text_tags = true;
    Page jpeg;
    jpeg.samples = 3;
    jpeg.photometric = PHOTOMETRIC_YCBCR;
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.rows_per_strip = 16;
    jpeg.reference = true;
    Page jpeg_grey;
    jpeg_grey.compression = COMPRESSION_JPEG;
    jpeg_grey.rows_per_strip = 16;
    Page tiled;
    tiled.tile = 16;
    tiled.compression = COMPRESSION_ADOBE_DEFLATE;
    Page palette;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.compression = COMPRESSION_PACKBITS;
    palette.icc_profile = true;
    Page rgba;
    rgba.samples = 4;
    rgba.extra_samples = 1;
    rgba.photometric = PHOTOMETRIC_RGB;
    rgba.planar = PLANARCONFIG_SEPARATE;
    rgba.sample_format = true;
    Page wide;
    wide.bits = 16;
    wide.compression = COMPRESSION_LZW;
    struct Scan {
        const char *name;
        std::vector<Page> pages;
        const char *mode;
    } scans[] = {
        {"g4-one-page.tif", {g4}, "wl"},
        {"g4-three-pages.tif", {g4, g4, g3}, "wl"},
        {"lzw-two-pages-big-endian.tif", {lzw, wide}, "wb"},
        {"jpeg-colour-and-grey.tif", {jpeg, jpeg_grey}, "wl"},
        {"tiled-palette-rgba.tif", {tiled, palette, rgba}, "wl"},
        {"bigtiff.tif", {lzw, g4}, "wl8"},
    };
    for (const Scan &scan : scans) {
        const std::vector<unsigned char> bytes = tiff_pages::write(scan.pages, scan.mode, options);
        if (bytes.empty())
            std::fprintf(stderr, "fuzz_seeds: libtiff refused %s\n", scan.name);
        else
            seeds.put("tiff_split_fuzz", scan.name, std::string(bytes.begin(), bytes.end()));
    }
    TIFFOpenOptionsFree(options);
    // Descriptions the target has libtiff write: a Group 4 page and a JPEG page with every
    // optional tag, then a patch; four pages of LZW, BigTIFF big-endian.
    seeds.put("tiff_split_fuzz", "described-g4-jpeg", std::string("@\x07\x05\x88\x02\x3f\x3f\x77\x10\x3f\x00\x10\x00", 14));
    seeds.put("tiff_split_fuzz", "described-four-lzw", std::string("@\x0f\x09\x44\x04\x00\x49\x55\x01\x02\x19\x33\x06\x01\x61\x22\x40\x04", 18));
}
#endif

#ifdef VNT_HAVE_DOCDB
// The document tree's command menus as the sample practice database holds them (kvn_menu),
// each after the toolbar resource of the control's menu pictures (version 1, pictures of 16 by
// 16, buttons 1 to 18): rows apart at NUL bytes, each row's first byte its picture id with bit
// 0x80 for a separator, then its text.
void tree_menus(Seeds &seeds)
{
    std::string toolbar;
    auto word = [&toolbar](int value) {
        toolbar += char(value & 0xff);
        toolbar += char((value >> 8) & 0xff);
    };
    for (int value : {1, 16, 16, 18})
        word(value);
    for (int id = 1; id <= 18; id++)
        word(id);
    std::map<long long, std::string> menus;
    for (const DocDbTable &table : docdb_make(0, 0).tables) {
        if (table.name != "kvn_menu")
            continue;
        // menu_id, seq_id, node_level, description, action_id, pic_id
        for (const std::vector<DocDbValue> &row : table.rows) {
            const std::string &text = row[3].text;
            std::string &menu = menus[row[0].number];
            menu += char((row[5].number & 0x1f) | (text == "-" ? 0x80 : 0));
            menu += text;
            menu += '\0';
        }
    }
    if (menus.empty())
        std::fprintf(stderr, "fuzz_seeds: no kvn_menu rows\n");
    for (const auto &[menu, rows] : menus)
        seeds.put("tree_menu_fuzz", "menu-" + std::to_string(menu), toolbar + rows);
}
#endif

// ---- Byte-steered targets and text ----

// Word wrap: a width, the wrapping mode, a text, then edits (place, removed, inserted text).
void word_wrap_inputs(Seeds &seeds, const fs::path &source)
{
    const std::string help = read_file(source / "data" / "sample" / "vnhelp.txt").substr(0, 200);
    for (int width : {8, 20}) {
        std::string input{char(width - 1), char(width % 4), char(std::min<size_t>(help.size(), 160))};
        input += help.substr(0, 160);
        input += std::string("\x05\x02\x03new", 6) + std::string("\x30\x00\x02\n\n", 5) + std::string("\x70\x07\x00", 3);
        seeds.put("word_wrap_fuzz", "help-" + std::to_string(width), input);
    }
}

// KSL programs are chosen by bytes: a few runs of varied bytes, short and long.
void ksl_run_inputs(Seeds &seeds)
{
    uint32_t state = 2463534242u;
    for (size_t length : {8u, 24u, 64u, 160u}) {
        std::string bytes;
        for (size_t i = 0; i < length; i++) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bytes += char(state & 0xff);
        }
        seeds.put("ksl_run_fuzz", "program-" + std::to_string(length), bytes);
    }
}

void text_lists(Seeds &seeds, const fs::path &source)
{
    const fs::path lists = source / "fuzz" / "seeds";
    int n = 0;
    for (const std::string &line : list(lists / "dbms_statements.txt")) {
        n++;
        // Both modes: plain, and DBI4-compatible (the first byte's low bit).
        seeds.put("dbms_statement_fuzz", "statement-" + std::to_string(n), std::string(1, '\0') + line);
        seeds.put("dbms_statement_fuzz", "dbi4-" + std::to_string(n), std::string(1, '\1') + line);
    }
    n = 0;
    for (const std::string &line : list(lists / "regex.txt"))
        seeds.put("regex_fuzz", "pattern-" + std::to_string(++n), tab_to_nul(line));
    n = 0;
    for (const std::string &line : list(lists / "bridge_calltext.txt"))
        seeds.put("bridge_calltext_fuzz", "text-" + std::to_string(++n), tab_to_nul(line));
    n = 0;
    for (const std::string &line : list(lists / "com_member.txt"))
        seeds.put("com_member_fuzz", "path-" + std::to_string(++n), tabs_to_nul(line));
    n = 0;
    for (const std::string &line : list(lists / "java_obj_text.txt"))
        seeds.put("java_obj_text_fuzz", "text-" + std::to_string(++n), tab_to_nul(line));
    n = 0;
    for (const std::string &line : list(lists / "rw_request.txt"))
        seeds.put("rw_request_fuzz", "request-" + std::to_string(++n), line);
    n = 0;
    for (const std::string &line : list(lists / "calc.txt"))
        seeds.put("calc_eval_fuzz", "expression-" + std::to_string(++n), tab_to_nul(line));
    n = 0;
    for (const std::string &line : list(lists / "ksl.txt")) {
        std::string text = line;
        for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
            text.replace(at, 2, "\n");
        seeds.put("ksl_fuzz", "program-" + std::to_string(++n), std::string(1, '\0') + text);
    }
    n = 0;
    for (std::string line : list(lists / "tree_text.txt")) {
        std::replace(line.begin(), line.end(), '\t', '\0');
        seeds.put("tree_text_fuzz", "row-" + std::to_string(++n), line);
    }
    // The clinic database's own statements, for the parser and the executor.
    n = 0;
    std::ifstream sql(source / "data" / "sample" / "vnclinic.sql");
    for (std::string line; std::getline(sql, line) && n < 4;)
        if (line.rfind("CREATE", 0) == 0 || line.rfind("INSERT", 0) == 0) {
            line.pop_back(); // the ";"
            seeds.put("qdb_sql_fuzz", "clinic-" + std::to_string(++n), std::string(1, '\0') + line);
        }
}

// The report writer's description files, compiled from the devices of data/report/devices and
// a source naming every entry, and page metafiles written by the metafile driver: two pages of
// text, a box, a picture on both pages, an embedded file and web data.
void report_output_files(Seeds &seeds, const fs::path &source, const fs::path &scratch)
{
    auto compiled = [](const std::string &text) {
        KFILE *out = kw_mem_new();
        std::string error;
        const int status = rw_devfile_compile(text, out, error);
        std::string bytes = status == 0 ? bytes_of(out) : std::string();
        kw_close(out, 0);
        return bytes;
    };
    // The sources as well, for the compiler's own target.
    const std::string every =
        "driver \"text\"\ninit \"\\e@\"\nreset \"r\"\nspool \"lp\"\nlines 66\ncolumns 80\n"
        "feedlines 1\nleftmargin 2\nfixedlength\nvarlength\nfilter \"f\"\nbuffer_size 512\n"
        "font \"Draft\"\ncolumn_width 120\nline_height 200\nfont_size 10\nprinter \"p\"\n"
        "landscape\nportrait\nbold_on \"B\"\nbold_off \"b\"\nitalic_on \"I\"\nitalic_off \"i\"\n"
        "underline_on \"U\"\nunderline_off \"u\"\nlandscape_start \"L\"\nportrait_start \"P\"\n"
        "box_top_right \"1\"\nbox_horizontal \"-\"\nbox2_vertical \":\"\n"
        "font_start \"Draft\" \"<d>\"\nfont_end \"Draft\" \"</d>\"\nno_layout_query\n";
    for (const auto &entry : fs::directory_iterator(source / "data" / "report" / "devices"))
        if (entry.path().extension() == ".txt") {
            const std::string text = read_file(entry.path());
            seeds.put("rw_devfile_fuzz", entry.path().stem().string(), compiled(text));
            seeds.put("rw_devfile_compile_fuzz", entry.path().stem().string(), text);
        }
    seeds.put("rw_devfile_fuzz", "every", compiled(every));
    seeds.put("rw_devfile_compile_fuzz", "every", every);
    seeds.put("rw_devfile_compile_fuzz", "versioned-codes",
              "# a comment\nversion 6.1\ncode 232 1\ncode 240 \"x\" 7\nbox2_top_left \"\\x0f\\101\\t\"\r\n");

    rw_drv_register_all();
    const std::string name = (scratch / "seed.rwm").string();
    const RwHandle device = rw_device_create("rwmetafile", name.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    if (!device)
        return;
    rw_device_get(device)->no_cancel = 1;
    rw_device_set_title(device, "Patients");
    RwLayout layout{};
    layout.paper_width = 12240;
    layout.paper_height = 15840;
    layout.left = layout.right = layout.top = layout.bottom = 360;
    layout.column_width = 144;
    layout.line_height = 240;
    auto place = [&](RwItem *item, int column, int width) {
        item->column = column;
        item->x = column * 100;
        item->width = width * 100;
        item->cells = width;
        item->height = 100;
        item->column_unit = 144;
        item->line_unit = 240;
        return item;
    };
    const std::string graph = (scratch / "graph.tmp").string();
    for (int page = 1; page <= 2; page++) {
        RwItem *text = place(rw_item_new_text("Patients list", -1, "Courier", RW_STYLE_BOLD, 240), 0, 20);
        text->webdata = static_cast<RwWebData *>(rw_alloc(sizeof(RwWebData)));
        rw_webdata_set(text->webdata, 77, "120");
        rw_webdata_add_plain(text->webdata, "onclick=x()");
        RwItem *box = place(rw_item_new_line(7, 0), 22, 10);
        box->length = 10;
        RwItem *picture = place(rw_item_new(), 40, 3);
        auto *content = static_cast<RwImageContent *>(rw_alloc(sizeof(RwImageContent)));
        auto *image = static_cast<RwImage *>(rw_alloc(sizeof(RwImage)));
        *image = RwImage{1, 2, 3, 2, 1, static_cast<unsigned char *>(rw_alloc(8)),
                         static_cast<unsigned char *>(rw_alloc(2)), 0};
        image->palette[4] = 255;
        image->pixels[0] = 0xa0;
        content->name = rw_strndup("logo", -1);
        content->image = image;
        picture->flags = RW_ITEM_IMAGE;
        picture->content = content;
        picture->length = 3;
        text->next = box;
        box->prev = text;
        box->next = picture;
        picture->prev = box;
        RwLine line{0, 0, 240, text, nullptr};
        rw_device_set_font(device, text);
        rw_device_put_line(device, &line, &layout);
        for (RwItem *item = text; item;) {
            RwItem *next = item->next;
            rw_item_free(item);
            item = next;
        }
        if (page == 1) {
            std::ofstream(graph, std::ios::binary) << "GRAPH";
            RwItem *file = place(rw_item_new(), 0, 5);
            auto *bytes = static_cast<RwFileContent *>(rw_alloc(sizeof(RwFileContent)));
            bytes->name = rw_strndup(graph.c_str(), -1);
            file->flags = RW_ITEM_FILE;
            file->content = bytes;
            file->length = 5;
            RwLine second{0, 0, 240, file, nullptr};
            rw_device_put_line(device, &second, &layout);
            rw_device_put_line(device, nullptr, &layout);
            rw_item_free(file);
            rw_device_eject(device);
        }
    }
    rw_device_release(device);
    seeds.put("rw_metafile_fuzz", "two-pages", read_file(name));
    rw_drv_free_all();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT SOURCE BUILD\n");
        return 2;
    }
    const fs::path output = argv[1], source = argv[2], build = argv[3], data = build / "data";
    std::error_code error;
    fs::remove_all(output, error);
    const fs::path scratch = output / ".scratch";
    fs::create_directories(scratch);
    sm_set_msg_hook([](const char *, int) { return 1; });
    kw_lib_install();
    screen_source_hooks_install();
    sm_splitter_install();
    rw_source_install(); // report screens read as screens
    Seeds seeds(output);

    for (const char *library : {"system/vntrun4.lib", "sample/sample.lib", "screens/vnttest.lib"})
        library_members(seeds, data / library);
    const std::pair<const char *, const char *> files[] = {
        {"msgfile_fuzz", "msg/vntmsg.bin"},      {"msgfile_fuzz", "setup/smvars.bin"},
        {"keyfile_fuzz", "term/xterm.key"},      {"keyfile_fuzz", "term/linux.key"},
        {"videofile_fuzz", "term/xterm.vid"},    {"videofile_fuzz", "term/linux.vid"},
        {"colour_map_fuzz", "colour/vntcolor.bin"},
    };
    for (const auto &[target, file] : files) {
        const std::string bytes = read_file(data / file);
        if (bytes.empty())
            std::fprintf(stderr, "fuzz_seeds: %s is missing\n", (data / file).string().c_str());
        else
            seeds.put(target, fs::path(file).filename().string(), bytes);
    }
    attribute_sets(seeds);
    small_library(seeds, data / "sample" / "sample.lib", scratch);
    format6_libraries(seeds);
    array_record_seeds(seeds);
    chart_files(seeds, scratch);
    database_files(seeds, build, scratch);
    gif_files(seeds);
    report_bmp_files(seeds);
    jpeg_files(seeds);
#ifdef VNT_HAVE_TIFF
    tiff_files(seeds);
#endif
#ifdef VNT_HAVE_DOCDB
    tree_menus(seeds);
#endif
    word_wrap_inputs(seeds, source);
    ksl_run_inputs(seeds);
    text_lists(seeds, source);
    report_output_files(seeds, source, scratch);

    fs::remove_all(scratch, error);
    std::printf("fuzz_seeds: %d seeds\n", seeds.count());
    return seeds.failed() ? 1 : 0;
}
