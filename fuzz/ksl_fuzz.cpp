// Fuzz target for the KSL compiler and the two readers of stored modules.
//
// The first byte chooses the reader; the rest is its input:
//   0 the compiler over the text (its lines split at "\n");
//   1 the binary module reader over a memory file;
//   2 the pre-split reader over an edit list;
//   3 a binary module written by the module writer from the compiled text, with the remaining
//     bytes as patches (offset byte, value byte), so that the reader meets nearly valid files.
// Whatever the bytes, each reader answers a procedure list or an error and never reads outside
// its input. A compiled text written and read back must give the same statements.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ksl/modules/ksl_module.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

int silent(const char *, int) { return 1; }

std::string listing(const KslProc *procs)
{
    std::string out;
    for (const KslProc *p = procs; p; p = p->next) {
        out += "[" + p->name + "]" + std::to_string(p->kind & 0xa);
        for (const KslStmt *s = p->statements; s; s = s->next)
            out += std::to_string(s->type) + ":" + std::to_string(s->line) + ":" + s->text + ";";
    }
    return out;
}

bool has_include(const KslProc *procs)
{
    for (const KslProc *p = procs; p; p = p->next)
        for (const KslStmt *s = p->statements; s; s = s->next)
            if (s->type == KSL_INCLUDE)
                return true;
    return false;
}

std::string write(const KslProc *procs)
{
    KFILE *f = kw_mem_new();
    std::string bytes;
    if (ksl_write_binary_module(f, procs) == 0) {
        long size = kw_size(f);
        bytes.resize(static_cast<std::size_t>(size));
        kw_seek(f, 0, SEEK_SET);
        kw_read(f, bytes.data(), size);
    }
    kw_close(f, 0);
    return bytes;
}

KslProc *read_binary(const std::string &bytes)
{
    KFILE *f = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    if (!f)
        return nullptr; // an empty image makes no file
    KslProc *procs = nullptr;
    ksl_read_lib_module(f, &procs, true, true);
    kw_close(f, 0);
    return procs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static bool ready = [] {
        sm_set_msg_hook(silent);
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    const int mode = data[0] % 4;
    const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (mode) {
    case 0: {
        KslProc *procs = nullptr;
        int line = 0;
        std::string offending;
        int status = ksl_compile(&procs, &line, ksl_text_line_reader(input), &offending);
        require(status == 0 || procs == nullptr);
        require(offending.size() <= 1023);
        ksl_free_procs(procs);
        break;
    }
    case 1:
        ksl_free_procs(read_binary(input));
        break;
    case 2: {
        KslProc *procs = nullptr;
        int status = ksl_unpack_binary(reinterpret_cast<const unsigned char *>(input.data()), input.size(), &procs);
        require(status == 0 || procs == nullptr);
        ksl_free_procs(procs);
        break;
    }
    default: {
        // The text up to a NUL is the source; what follows are patches to its binary form.
        std::size_t nul = input.find('\0');
        std::string source = input.substr(0, nul);
        KslProc *procs = nullptr;
        int line = 0;
        if (ksl_compile(&procs, &line, ksl_text_line_reader(source), nullptr) != 0)
            break;
        std::string bytes = write(procs);
        if (!bytes.empty() && !has_include(procs)) {
            KslProc *back = read_binary(bytes);
            bool representable = true; // numbers above 32767 cannot be stored
            for (const KslProc *p = procs; p; p = p->next)
                for (const KslStmt *s = p->statements; s; s = s->next)
                    representable = representable && s->text.size() <= 32767 && s->text.find('\0') == std::string::npos;
            if (representable)
                require(listing(back) == listing(procs));
            ksl_free_procs(back);
        }
        ksl_free_procs(procs);
        if (bytes.empty())
            break;
        for (std::size_t i = nul == std::string::npos ? input.size() : nul + 1; i + 1 < input.size(); i += 2)
            bytes[static_cast<unsigned char>(input[i]) % bytes.size()] = input[i + 1];
        ksl_free_procs(read_binary(bytes));
        break;
    }
    }
    return 0;
}
