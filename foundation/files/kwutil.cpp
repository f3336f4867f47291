// Copies between file objects (module kwutil), in pieces of at most 4096 bytes, and the text
// copy that converts line ends between the CR LF and LF forms.
#include <cstring>
#include <vector>

#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace {
constexpr long PIECE = 4096;
constexpr long TEXT_PIECE = 2048;
} // namespace

// With write zero this skips: it reads n bytes into the piece and discards them. For n = 10000 the
// parts are 4096, 4096 and 1808; an n of zero or less succeeds without touching the file.
extern "C" int kw_fill_bytes(KFILE *file, long n, int write, int byte)
{
    unsigned char piece[PIECE];
    std::memset(piece, byte, sizeof piece);
    while (n > 0) {
        long part = n < PIECE ? n : PIECE;
        long done = write ? kw_write(file, piece, part) : kw_read(file, piece, part);
        if (done != part)
            return -1;
        n -= part;
    }
    return 0;
}

// Returns the count copied, which is below n when the source ends early. After -1, pieces already
// written stay in the target.
extern "C" long kw_copy_bytes(KFILE *from, KFILE *to, long n)
{
    unsigned char piece[PIECE];
    long copied = 0;
    while (copied < n) {
        long part = n - copied < PIECE ? n - copied : PIECE;
        long got = kw_read(from, piece, part);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        if (kw_write(to, piece, got) != got)
            return -1;
        copied += got;
    }
    return copied;
}

extern "C" int kw_copy_file(KFILE *from, KFILE *to)
{
    // The largest 32-bit count means "until the source ends"; the copy stops at the first read of
    // 0 bytes.
    if (kw_copy_bytes(from, to, 0x7FFFFFFFL) < 0)
        return -1;
    return kw_flush(to);
}

extern "C" int kw_copy_text(KFILE *from, KFILE *to)
{
    const int from_form = kw_state(from), to_form = kw_state(to);
    if (from_form == to_form)
        return kw_copy_file(from, to);
    std::vector<char> out;
    char piece[TEXT_PIECE];
    bool held_cr = false; // a CR that ended the last piece, waiting to see whether LF follows
    for (;;) {
        long got = kw_read(from, piece, TEXT_PIECE);
        if (got < 0)
            return -1;
        out.clear();
        for (long i = 0; i < got; i++) {
            char c = piece[i];
            // Form 0 gains a CR before each LF; any other source form loses the CR of each CR LF
            // pair.
            if (from_form == 0) {
                if (c == '\n')
                    out.push_back('\r');
                out.push_back(c);
                continue;
            }
            // Settles the held CR before looking at c, so CR CR LF gives CR LF: the second CR
            // releases the first and is then itself dropped before the LF.
            if (held_cr) {
                held_cr = false;
                if (c != '\n')
                    out.push_back('\r');
            }
            if (c == '\r')
                held_cr = true;
            else
                out.push_back(c);
        }
        if (got == 0 && held_cr)
            out.push_back('\r'); // a CR at the very end stays as it was
        if (!out.empty() && kw_write(to, out.data(), static_cast<long>(out.size())) != static_cast<long>(out.size()))
            return -1;
        // Tested only after the write, because the last, empty read may still have put out a held
        // CR.
        if (got == 0)
            break;
    }
    return kw_flush(to);
}

extern "C" void *kw_read_block(KFILE *file, long n)
{
    if (n <= 0)
        return nullptr;
    void *block = sm_fmalloc(static_cast<size_t>(n));
    if (!block)
        return nullptr;
    // A short read counts as failure, so a caller never gets a partly filled block. On success the
    // caller owns the block.
    if (kw_read(file, block, n) != n) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}
