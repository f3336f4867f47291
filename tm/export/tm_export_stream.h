// tm/export/ owns the text stream of exported transaction state: its primitives (tags, hex
// integers with a length digit, length-prefixed texts; export_stream.cpp) and the records a
// stream holds, read and written whole (export_records.cpp): a table-view block, a transaction
// (T blocks ended by t), a screen (Z transactions ended by z); the state of a live table-view
// record gathered into a block and rebuilt from one (export_live.cpp); the scopes, the file
// forms and their script functions (export_scopes.cpp).
//
// Reading is strict: every count and length comes from the stream, so each is bounded (names
// by the screen objects' name size, texts by kTmExportTextMax, runs of rows by the caller's
// row limit), a D block must carry exactly one k line per Q column and one n line per q
// column, and a transaction name to start must be one word. Anything else is refused with -1
// before any state changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The stream routine: moves up to count bytes to or from the stream; answers how many moved.
using TmStreamRoutine = int (*)(void *stream, char *bytes, int count);

constexpr std::size_t kTmExportNameMax = 31;          // table-view, column and widget names
constexpr std::size_t kTmExportTextMax = 1u << 20;    // any other text

class TmStreamWriter {
public:
    TmStreamWriter(void *stream, TmStreamRoutine write) : stream_(stream), write_(write) {}
    bool tag(char tag);
    bool newline() { return tag('\n'); }
    // One lower-case hex digit h ((h & 7) + 1 digits follow, h & 8 for negative), then the
    // magnitude in lower-case hex without leading zeros.
    bool integer(long long value);
    // A length and the bytes; no text at all is the length -1.
    bool text(const std::optional<std::string> &text);
    bool ok() const { return ok_; }

private:
    bool put(const char *bytes, int count);
    void *stream_;
    TmStreamRoutine write_;
    bool ok_ = true;
};

class TmStreamReader {
public:
    TmStreamReader(void *stream, TmStreamRoutine read) : stream_(stream), read_(read) {}
    // The next byte, -1 at the end of the stream (a short read).
    int tag();
    // The tag read again by the next tag() (one byte of look-ahead).
    void unread(int tag) { pending_ = tag; }
    bool integer(long long *value);
    // A text of at most max bytes; a length of -1 is no text; a length below 1 an empty text.
    bool text(std::optional<std::string> *text, std::size_t max = kTmExportTextMax);
    bool newline() { return tag() == '\n'; }

private:
    int byte();
    void *stream_;
    TmStreamRoutine read_;
    int pending_ = -2;
};

// One table-view block: O; K; I; S; Q; q; D with k and n; N; rows; E.
struct TmExportRelation {
    std::optional<std::string> value_text;
    std::optional<std::string> captured;
};
struct TmExportImage {
    long long status = 0;
    long long occurrence = 0;  // or the deleted-row id
    std::vector<std::optional<std::string>> keys;    // one per Q column
    std::vector<std::optional<std::string>> values;  // one per q column
};
struct TmExportCell {
    char kind = 'd';  // d text, i the before-image value, w part of a word-wrap text
    std::optional<std::string> text;
};
struct TmExportRow {
    long long skipped = 0;                 // a u line: that many rows not written (cells empty)
    std::vector<TmExportCell> cells;  // else one cell per N column (a row may end early)
};
struct TmExportBlock {
    long long current_occurrence = 0;
    long long parenting_occurrence = 0;
    std::vector<TmExportRelation> key_relations;     // K
    std::vector<TmExportRelation> insert_relations;  // I
    std::vector<std::pair<long long, long long>> ranges;       // S
    std::vector<std::optional<std::string>> key_columns;     // Q
    std::vector<std::optional<std::string>> select_columns;  // q
    std::vector<TmExportImage> images;               // D
    std::vector<std::optional<std::string>> members; // N
    std::vector<TmExportRow> rows;
};
struct TmExportView {
    std::string name;
    TmExportBlock block;
};
struct TmExportTransaction {
    std::vector<TmExportView> views;
};
struct TmExportScreenEntry {
    long long mode = 0;
    std::string name;  // empty: the screen's default transaction
    TmExportTransaction transaction;
};
struct TmExportScreen {
    std::vector<TmExportScreenEntry> transactions;
    std::string current;  // the z line's name
};

// Reading: 0, or -1 for a stream cut short or refused. max_rows bounds the rows a block may
// name (written and skipped together).
int tm_export_block_read(TmStreamReader &in, long long max_rows, TmExportBlock *block);
int tm_export_transaction_read(TmStreamReader &in, long long max_rows, TmExportTransaction *transaction);
int tm_export_screen_read(TmStreamReader &in, long long max_rows, TmExportScreen *screen);
// Writing: 0, or -1 when the routine failed.
int tm_export_block_write(TmStreamWriter &out, const TmExportBlock &block);
int tm_export_transaction_write(TmStreamWriter &out, const TmExportTransaction &transaction);
int tm_export_screen_write(TmStreamWriter &out, const TmExportScreen &screen);

// Whether a transaction name read from a stream may be started: one word of 1 to 31 characters
// (a blank would let the name also name a root table view of the START command).
bool tm_export_start_name_ok(const std::string &name);

// A table-view record's live state as a block (all: every row written), and the block rebuilt
// into the record and its member fields (the capture switch left off). Both 0.
struct TmTableViewRec;
int tm_export_gather_block(TmTableViewRec *rec, bool all, TmExportBlock *block);
int tm_export_apply_block(TmTableViewRec *rec, const TmExportBlock &block);
// The most rows a block may name on the current screen: its largest array.
int tm_export_row_limit();
// Every field's widget of the current screen loses its exported mark.
void tm_export_marks_clear();
