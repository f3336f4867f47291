// Reading KSL modules from their stored forms: a binary module (kind 11 of the binary record
// container), the pre-split form kept beside a screen's KSL text, and text through the compiler.
//
// Stored forms are outside input. Every length, count and text position read from them is
// checked against the record or the text it points into before it is used; a form that does not
// hold together is refused whole (nothing half-built is kept) with the file error, or -1 for the
// pre-split form, whose caller then compiles the text instead.
#include <cstring>
#include <memory>
#include <vector>

#include "ksl/modules/ksl_module.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

// Cursor over one record's bytes.
struct Bytes {
    // The next byte to read; it moves up to end and no further.
    const unsigned char *at;
    const unsigned char *end;

    // Decodes one stored number and moves past it. A byte below 0x80 is the number itself;
    // otherwise its low seven bits are the high part and the next byte the low part, so 0x81 0x2C
    // gives 300. The result lies between 0 and 32767. False means the record ended first, and
    // value is then left unset.
    bool number(int *value)
    {
        if (at >= end)
            return false;
        unsigned first = *at++;
        if (first < 0x80) {
            *value = static_cast<int>(first);
            return true;
        }
        if (at >= end)
            return false;
        *value = static_cast<int>(((first & 0x7f) << 8) | *at++);
        return true;
    }
};

// Type 0 is refused as well, since statement types start at 1.
bool valid_type(int type) { return type >= 1 && type <= KSL_LAST_TYPE; }

// Callers link a procedure before they fill it in, so that whatever fails afterwards, freeing the
// list from its head also frees the half-read one.
void append_proc(KslProc **head, KslProc **tail, KslProc *proc)
{
    if (*tail)
        (*tail)->next = proc;
    else
        *head = proc;
    *tail = proc;
}

KslStmt *new_stmt(int type, int line, std::string text)
{
    auto *stmt = new KslStmt;
    // Both narrowings keep the value: callers have checked the type, and a stored number is at
    // most 32767.
    stmt->type = static_cast<short>(type);
    stmt->line = static_cast<short>(line);
    stmt->text = std::move(text);
    ksl_note_colons(stmt); // derived from the text, never trusted from the file
    return stmt;
}

// Adds a statement to a procedure; parameter lists and includes are noted as the compiler would.
int add_stmt(KslProc *proc, KslStmt **tail, KslStmt *stmt)
{
    // The statement is linked before the include step that can fail, so a refused one already
    // belongs to its procedure and is freed with it.
    if (*tail)
        (*tail)->next = stmt;
    else
        proc->statements = stmt;
    *tail = stmt;
    if (stmt->type == KSL_PARAM_LIST)
        proc->kind |= KSL_PROC_HAS_PARMS;
    // The pending entry keeps this statement's address until the includes are processed, so the
    // statement must stay where it is in the list until then.
    if (stmt->type == KSL_INCLUDE)
        return ksl_push_include(proc, stmt);
    return 0;
}

// Null for a procedure without statements, which add_stmt takes as the sign to start the list.
KslStmt *last_stmt(KslProc *proc)
{
    KslStmt *s = proc->statements;
    while (s && s->next)
        s = s->next;
    return s;
}

// The statements of one type-20 record body, added to the procedure they follow.
int ksl_read_stmt_records(const std::vector<unsigned char> &body, int count, KslProc *proc)
{
    Bytes in{body.data(), body.data() + body.size()};
    // A procedure may have several statement records; each continues after the statements the
    // earlier ones added.
    KslStmt *tail = last_stmt(proc);
    for (int i = 0; i < count; i++) {
        int type, line, colon_offset, colon_count, length;
        // The two colon numbers are read only to get past them; new_stmt works the colons out from
        // the text.
        if (!in.number(&type) || !in.number(&line) || !in.number(&colon_offset) ||
            !in.number(&colon_count) || !in.number(&length))
            return SM_FILEIO;
        // The extra byte is the text's closing zero: with 5 bytes left a length of 4 fits and 5 is
        // refused. The check comes before the text is touched.
        if (!valid_type(type) || static_cast<long>(length) + 1 > in.end - in.at)
            return SM_FILEIO;
        const char *text = reinterpret_cast<const char *>(in.at);
        // The first zero must stand exactly at the stated length, so the length and the
        // zero-terminated text agree.
        if (in.at[length] != 0 || std::memchr(text, 0, static_cast<std::size_t>(length)))
            return SM_FILEIO;
        in.at += length + 1;
        if (int status = add_stmt(proc, &tail, new_stmt(type, line, std::string(text, static_cast<std::size_t>(length)))))
            return status;
    }
    return 0;
}

// Builds the list in head as it goes and leaves it there on failure too; the caller frees it.
int read_records(KFILE *file, KslProc **head)
{
    if (!file)
        return SM_FILEIO;
    BinFileHeader file_header;
    if (kw_bin_read_file_header(file, &file_header) != 0 || file_header.kind != KW_KIND_KSL)
        return SM_FILEIO;
    const long size = kw_size(file);
    KslProc *tail = nullptr;
    for (;;) {
        BinRecordHeader header;
        if (kw_bin_read_header(file, &header) != 0 || kw_error(file))
            return SM_FILEIO;
        // A source record ends the reading just as the end record does, so nothing behind it is
        // read.
        if (header.type == KW_REC_END || header.type == KSL_REC_SOURCE)
            return 0;
        // The stored length counts the record's own header, whose size depends on its form; a
        // length smaller than that header gives a negative body.
        const long body_length = header.length - (header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER);
        // Checked before the body buffer is allocated, so a false length can't ask for more memory
        // than the file has bytes. When the size is unknown (negative) the short read below
        // catches it instead.
        if (body_length < 0 || (size >= 0 && header.start + header.length > size))
            return SM_FILEIO;
        // Records of other types are stepped over by their length, without a look at their
        // content.
        if (header.type != KSL_REC_PROC && header.type != KSL_REC_STMTS) {
            if (kw_seek(file, header.start + header.length, SEEK_SET) != header.start + header.length)
                return SM_FILEIO;
            continue;
        }
        std::vector<unsigned char> body(static_cast<std::size_t>(body_length));
        if (body_length > 0 && kw_read(file, body.data(), body_length) != body_length)
            return SM_FILEIO;
        if (header.type == KSL_REC_PROC) {
            auto *proc = new KslProc;
            append_proc(head, &tail, proc);
            // Only the return-type bits are taken from the file; the parameter bit is set by
            // add_stmt when a parameter list turns up.
            proc->kind = header.subtype & (KSL_PROC_STRING | KSL_PROC_DOUBLE);
            // A count of 0 marks the unnamed procedure that holds top-level statements. Otherwise
            // the body must hold a name closed by a zero.
            if (header.count != 0) {
                const void *nul = body.empty() ? nullptr : std::memchr(body.data(), 0, body.size());
                if (!nul)
                    return SM_FILEIO;
                proc->named = true;
                proc->name.assign(reinterpret_cast<const char *>(body.data()),
                                  static_cast<const unsigned char *>(nul) - body.data());
            }
            continue;
        }
        if (!tail)
            return SM_FILEIO; // statements without their procedure
        if (int status = ksl_read_stmt_records(body, header.count, tail))
            return status;
    }
}

// ---------------------------------------------------------------------------------------------
// Edit lists: {length of the whole record, key, data}; a length of 0 ends the list.

struct EditRecord {
    int key;
    // Points into the caller's edit list, which must outlive the record; length leaves out the
    // length and key bytes.
    const unsigned char *data;
    std::size_t length;
};

// The records of an edit list, stopping at its end or at a record that does not fit.
std::vector<EditRecord> edit_records(const unsigned char *edits, std::size_t size, bool *damaged)
{
    // A damaged list still returns the records before the damage, and the caller decides whether
    // to use them. Null edits give an empty, undamaged list.
    std::vector<EditRecord> records;
    *damaged = false;
    std::size_t at = 0;
    while (edits && at < size) {
        std::size_t length = edits[at];
        if (length == 0)
            break;
        // A length of 1 has no room for the key. The bytes 5, 40, 'a', 'b', 0 make a record with
        // key 40 and three data bytes.
        if (length < 2 || at + length > size) {
            *damaged = true;
            break;
        }
        records.push_back({edits[at + 1], edits + at + 2, length - 2});
        at += length;
    }
    return records;
}

// The KSL text lines: the run of KSLTEXT records that starts at the first of them.
std::vector<std::string> text_lines(const std::vector<EditRecord> &records)
{
    std::vector<std::string> lines;
    bool started = false;
    for (const EditRecord &r : records) {
        // Other records before the first text line are skipped; one after it closes the run, and
        // text records further on are left out.
        if (r.key != KSL_EDIT_TEXT) {
            if (started)
                break;
            continue;
        }
        started = true;
        // A line ends at its first zero, or fills the whole record when it has none.
        const void *nul = std::memchr(r.data, 0, r.length);
        std::size_t n = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - r.data) : r.length;
        lines.emplace_back(reinterpret_cast<const char *>(r.data), n);
    }
    return lines;
}

// Text positions of the pre-split form, read forwards only.
struct SourceText {
    explicit SourceText(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // The kind named by the header line's first word: -1 when it names none.
    int header_kind(int line) const
    {
        // A line number below 1 starts the loop at its end, so the answer is -1.
        for (std::size_t i = line >= 1 ? static_cast<std::size_t>(line) - 1 : lines_.size(); i < lines_.size(); i++) {
            const char *p = sm_skip_space(lines_[i].c_str());
            // Blank lines and lines with a lone backslash are passed over, as the first word may
            // stand on a later line. Only its first letter decides the kind.
            if (*p == 0 || (p[0] == '\\' && p[1] == 0))
                continue;
            switch (*p) {
            case 'd': case 'D':
                return KSL_PROC_DOUBLE;
            case 's': case 'S':
                return KSL_PROC_STRING;
            case 'p': case 'P':
                return 0;
            default:
                return -1;
            }
        }
        return -1;
    }

    std::vector<std::string> lines_;
    // The line the last accepted position started on; later positions may start there again or
    // further down, but not above it.
    int reached_ = 1;
};

// The text at (line, length, offset): the line joined with its continuation lines, each without
// its final backslash. False when the position lies outside the text or before one already read.
bool ksl_read_source_text(SourceText &source, std::string *out, int line, int length, int offset)
{
    const std::vector<std::string> &lines = source.lines_;
    // A line equal to reached_ is allowed, because several statements can come from one line.
    if (line < 1 || line < source.reached_ || static_cast<std::size_t>(line) > lines.size())
        return false;
    source.reached_ = line;
    std::string joined;
    // The offset counts in the joined text: "a = \" followed by "b" joins to "a = b", where offset
    // 4 and length 1 give "b".
    for (std::size_t i = static_cast<std::size_t>(line) - 1; i < lines.size(); i++) {
        const std::string &l = lines[i];
        bool continues = !l.empty() && l.back() == '\\';
        joined += continues ? l.substr(0, l.size() - 1) : l;
        if (!continues)
            break;
    }
    if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > joined.size())
        return false;
    out->assign(joined, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return true;
}

// Fills head even when it fails, like read_records. Records with keys other than the two handled
// here are ignored.
int unpack(const std::vector<EditRecord> &records, SourceText &source, KslProc **head)
{
    KslProc *tail = nullptr;
    KslStmt *stmt_tail = nullptr;
    for (const EditRecord &r : records) {
        Bytes in{r.data, r.data + r.length};
        if (r.key == KSL_EDIT_PROC) {
            auto *proc = new KslProc;
            bool first = tail == nullptr;
            append_proc(head, &tail, proc);
            // Statements of a new procedure start a new list; further statement records of the
            // same procedure go on from the kept tail.
            stmt_tail = nullptr;
            if (r.length == 0) {
                if (!first)
                    return -1; // only the module's first procedure is unnamed
                continue;
            }
            int line, length, offset;
            // A name record holds exactly three numbers, so left-over bytes refuse the form.
            if (!in.number(&line) || !in.number(&length) || !in.number(&offset) || in.at != in.end)
                return -1;
            // The header is looked up without moving reached_; reading the name from the same line
            // then does that.
            int kind = source.header_kind(line);
            if (kind < 0 || !ksl_read_source_text(source, &proc->name, line, length, offset))
                return -1;
            proc->named = true;
            proc->kind = kind;
        } else if (r.key == KSL_EDIT_STMTS) {
            if (!tail)
                return -1;
            // These records carry no statement count: groups of six numbers run to the record's
            // end, and a cut-off group refuses the form.
            while (in.at < in.end) {
                int type, line, colon_offset, colon_count, length, offset;
                if (!in.number(&type) || !in.number(&line) || !in.number(&colon_offset) ||
                    !in.number(&colon_count) || !in.number(&length) || !in.number(&offset))
                    return -1;
                std::string text;
                if (!valid_type(type) || !ksl_read_source_text(source, &text, line, length, offset))
                    return -1;
                if (add_stmt(tail, &stmt_tail, new_stmt(type, line, std::move(text))) != 0)
                    return -1;
            }
        }
    }
    // A list without any procedure record counts as a failure, so the caller turns to the text.
    return tail ? 0 : -1;
}

} // namespace

int ksl_read_lib_module(KFILE *file, KslProc **out, bool no_show, bool plain_form)
{
    *out = nullptr;
    KslProc *procs = nullptr;
    int status;
    {
        // Must cover both the reading, which collects pending includes, and their processing. When
        // the block ends, the includes of the surrounding module come back, and those left over
        // from a failed read are dropped.
        KslReadLevel level;
        status = read_records(file, &procs);
        if (status != 0)
            ksl_report_error(status, ksl_message_module().c_str(), no_show, plain_form);
        else
            status = ksl_process_includes(&procs); // included modules report their own failures
    }
    if (status != 0) {
        ksl_free_procs(procs);
        return status;
    }
    *out = procs;
    return 0;
}

bool ksl_edits_have_presplit(const unsigned char *edits, std::size_t size)
{
    // Damage is ignored here: ksl_unpack_binary finds it again and refuses the form, and the text
    // is compiled instead.
    bool damaged;
    for (const EditRecord &r : edit_records(edits, size, &damaged))
        if (r.key == KSL_EDIT_PROC)
            return true;
    return false;
}

int ksl_unpack_binary(const unsigned char *edits, std::size_t size, KslProc **out)
{
    *out = nullptr;
    bool damaged;
    std::vector<EditRecord> records = edit_records(edits, size, &damaged);
    if (damaged)
        return -1;
    SourceText source(text_lines(records));
    KslProc *procs = nullptr;
    int status;
    {
        KslReadLevel level;
        status = unpack(records, source, &procs);
        // An include that fails to load also fails the whole form.
        if (status == 0 && ksl_process_includes(&procs) != 0)
            status = -1;
    }
    if (status != 0) {
        ksl_free_procs(procs);
        return -1;
    }
    *out = procs;
    return 0;
}

KslLineReader ksl_read_edit_line(const unsigned char *edits, std::size_t size)
{
    bool damaged;
    // The lines are copied, so the edit list may go away while the reader is in use. The position
    // is shared too: copies of the reader advance together.
    auto lines = std::make_shared<std::vector<std::string>>(text_lines(edit_records(edits, size, &damaged)));
    auto next = std::make_shared<std::size_t>(0);
    return [lines, next](std::string &line) {
        if (*next >= lines->size())
            return -1;
        line = (*lines)[(*next)++];
        return 0;
    };
}

// "a\nb" and "a\nb\n" both give two lines, as a final newline starts no further line; "a\n\n"
// gives "a" and an empty line. Empty text ends at once.
KslLineReader ksl_text_line_reader(const std::string &text)
{
    auto source = std::make_shared<std::string>(text);
    auto at = std::make_shared<std::size_t>(0);
    return [source, at](std::string &line) {
        if (*at >= source->size())
            return -1;
        std::size_t end = source->find('\n', *at);
        if (end == std::string::npos)
            end = source->size();
        line.assign(*source, *at, end - *at);
        *at = end + 1;
        return 0;
    };
}

int ksl_compile_source(const KslLineReader &reader, KslProc **out)
{
    *out = nullptr;
    KslProc *procs = nullptr;
    int status;
    {
        KslReadLevel level;
        int line = 0;
        std::string offending;
        status = ksl_compile(&procs, &line, reader, &offending);
        if (status != 0) {
            std::string text = ksl_format_message(
                sm_msg_get(SM_1KSL_ERR),
                {sm_msg_get(status), std::to_string(line), ksl_message_module(), offending});
            sm_qui_msg(text.c_str());
            // Leaving here still ends the read level, which restores the surrounding module's
            // pending includes.
            return SM_NOCOMPILE;
        }
        // The stored forms note includes while they add statements; compiled text has its finished
        // list scanned instead. The scan goes front to back, so the last include is processed
        // first.
        status = ksl_scan_includes(procs);
        if (status == 0)
            status = ksl_process_includes(&procs);
    }
    if (status != 0) {
        ksl_free_procs(procs);
        return status;
    }
    *out = procs;
    return 0;
}

KslLineReader ksl_read_file_line(KFILE *file)
{
    struct State {
        KFILE *file;
        std::string held; // read but not yet returned
        bool ended = false;
    };
    auto state = std::make_shared<State>(State{file, {}});
    return [state](std::string &line) {
        // Each call hands out a complete held line first and reads more only when none is left. A
        // line longer than the buffer builds up over several reads: 5000 bytes need at least
        // three.
        for (;;) {
            std::size_t end = state->held.find('\n');
            if (end != std::string::npos) {
                line.assign(state->held, 0, end);
                state->held.erase(0, end + 1);
                return 0;
            }
            if (state->ended) {
                // Text after the last newline is returned once as a line of its own; the next call
                // finds nothing held and reports the end.
                if (state->held.empty())
                    return -1;
                line.swap(state->held);
                state->held.clear();
                return 0;
            }
            char buffer[2048];
            long n = kw_read(state->file, buffer, sizeof buffer);
            if (n < 0 || kw_error(state->file))
                return SM_FILEIO;
            if (n == 0)
                state->ended = true;
            else
                state->held.append(buffer, static_cast<std::size_t>(n));
        }
    };
}

namespace {

// A text file found along the search path, with or without the "ksl" extension, or null.
KFILE *open_text_file(const std::string &name)
{
    KFILE *file = sm_find_file_path(name.c_str(), KW_KIND_ANY, 0);
    if (!file) {
        char with_ext[512];
        // The second search is made only when adding the extension changes the name, so the same
        // name isn't looked up twice.
        if (sm_name_with_ext(with_ext, sizeof with_ext, name.c_str(), 1, KW_KIND_KSL) && name != with_ext)
            file = sm_find_file_path(with_ext, KW_KIND_ANY, 0);
    }
    return file;
}

} // namespace

int ksl_load_module(const std::string &name, bool no_show, bool plain_form, KslProc **out)
{
    *out = nullptr;
    int status;
    // A binary module wins over a text file of the same name, and if it is refused the text is not
    // tried.
    if (KFILE *file = kw_open_by_kind(name.c_str(), KW_KIND_KSL, 0)) {
        status = ksl_read_lib_module(file, out, no_show, plain_form);
        // Includes are processed inside the call above, so this file stays open while the modules
        // it includes are read.
        kw_close(file, 0);
        return status;
    }
    KFILE *file = open_text_file(name);
    if (!file) {
        ksl_report_error(SM_NOFILE, name.c_str(), no_show, plain_form);
        return SM_NOFILE;
    }
    // Compile errors are shown by ksl_compile_source itself, so the two flags are not passed on
    // here.
    status = ksl_compile_source(ksl_read_file_line(file), out);
    kw_close(file, 0);
    return status;
}
