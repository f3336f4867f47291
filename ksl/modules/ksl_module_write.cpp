// Writing procedures as a binary KSL module (kind 11 of the binary record container): the file
// header, per procedure a record 10 (its kind, and its name text when it has one) followed by a
// record 20 with its statements, then the end record. The end record is written last, so a
// module cut short by a crash has none and readers refuse it.
#include <vector>

#include "ksl/modules/ksl_module.h"
#include "vnt/sm_binfile.h"

namespace {

constexpr int kNumberMax = 32767;

bool put_number(std::vector<unsigned char> &out, int value)
{
    if (value < 0 || value > kNumberMax)
        return false;
    if (value < 0x80) {
        out.push_back(static_cast<unsigned char>(value));
    } else {
        out.push_back(static_cast<unsigned char>(0x80 | (value >> 8)));
        out.push_back(static_cast<unsigned char>(value & 0xff));
    }
    return true;
}

// A whole record: header (short form when it fits) and body. Empty bodies are written too: the
// unnamed first procedure's record has none.
bool write_record(KFILE *file, int type, int subtype, int count, const std::vector<unsigned char> &body)
{
    BinRecordHeader header{};
    header.type = type;
    header.subtype = subtype;
    header.count = static_cast<unsigned short>(count);
    long short_length = KW_SHORT_HEADER + static_cast<long>(body.size());
    header.short_form = short_length <= KW_SHORT_MAX ? 1 : 0;
    header.length = header.short_form ? short_length : KW_LONG_HEADER + static_cast<long>(body.size());
    if (kw_bin_write_header(file, &header) != 0)
        return false;
    return body.empty() || kw_write(file, body.data(), static_cast<long>(body.size())) == static_cast<long>(body.size());
}

} // namespace

int ksl_write_binary_module(KFILE *file, const KslProc *procs)
{
    BinFileHeader file_header{};
    file_header.version = KW_VERSION_WORD;
    file_header.kind = KW_KIND_KSL;
    if (kw_bin_write_file_header(file, &file_header) != 0)
        return -1;
    for (const KslProc *p = procs; p; p = p->next) {
        std::vector<unsigned char> name;
        if (p->named) {
            name.assign(p->name.begin(), p->name.end());
            name.push_back(0);
        }
        int kind = p->kind & (KSL_PROC_STRING | KSL_PROC_DOUBLE);
        if (!write_record(file, KSL_REC_PROC, kind, p->named ? 1 : 0, name))
            return -1;
        std::vector<unsigned char> body;
        int count = 0;
        for (const KslStmt *s = p->statements; s; s = s->next, count++) {
            if (count == 65535 || !put_number(body, s->type) || !put_number(body, s->line) ||
                !put_number(body, s->last_colon) || !put_number(body, s->colon_count) ||
                !put_number(body, static_cast<int>(s->text.size())))
                return -1;
            body.insert(body.end(), s->text.begin(), s->text.end());
            body.push_back(0);
        }
        if (count > 0 && !write_record(file, KSL_REC_STMTS, 0, count, body))
            return -1;
    }
    return kw_bin_write_end(file, -1) == 0 ? 0 : -1;
}
