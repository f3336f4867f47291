// A file object that models a power cut, for the library tests.
//
// Everything written up to the last flush is durable. Every write (and every change of length)
// since then is kept apart, in order. A cut builds the image a disk could hold after the power
// went: sectors (512 bytes, or another size) are written whole, and each sector touched since the last flush holds
// its content as of some moment since that flush (its own moment, chosen at random: none of
// the writes, all of them, or any prefix); the length is also as of some moment. Dropping every
// write since the last flush, or keeping all of them (what a killed process leaves), are two of
// the images a cut can give.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace power_cut {


struct Change {
    long offset; // a write at offset, or (data empty and cut) a change of length to offset
    std::string data;
    bool cut;
};

struct State {
    std::string durable;         // the image at the last flush
    std::string current;         // what the writer sees
    std::vector<Change> pending; // since the last flush, in order
    long sector = 512;           // the disk writes this many bytes whole
    long position = 0;
    long writes = 0;             // writes and changes of length, ever
    long flushes = 0;            // flush calls
    long syncs = 0;              // flush calls that had something to make durable
    // Called before every write or change of length, while `pending` holds what came before.
    std::function<void(State &)> before_change;
    // Called at the start of every flush, while `pending` still holds what it makes durable.
    std::function<void(State &)> before_flush;

    // The choices a cut makes: for every sector touched since the last flush, how many of its
    // changes it kept (0 .. its count), and the moment the length is taken at (0 .. pending).
    struct Choices {
        std::vector<std::pair<long, std::vector<size_t>>> sectors; // sector, changes touching it
        std::vector<long> lengths;                                 // the length after k changes
    };

    Choices choices() const
    {
        Choices c;
        c.lengths = {static_cast<long>(durable.size())};
        std::map<long, std::vector<size_t>> touched;
        for (size_t i = 0; i < pending.size(); i++) {
            const Change &change = pending[i];
            long from = change.offset, to = change.offset + static_cast<long>(change.data.size());
            long length = c.lengths.back();
            if (change.cut) {
                from = std::min(change.offset, length);
                to = std::max(change.offset, length);
                length = change.offset;
            } else {
                length = std::max(length, to);
            }
            c.lengths.push_back(length);
            for (long index = from / sector; index * sector < to; index++)
                touched[index].push_back(i);
        }
        c.sectors.assign(touched.begin(), touched.end());
        return c;
    }

    // Lays the image for one set of choices over `scratch` (a copy of the durable image
    // padded with zeros to the widest length; only the touched sectors differ between
    // images): kept[i] changes for sector i, and the length as of `moment`.
    std::string_view image(const Choices &c, const std::vector<size_t> &kept, size_t moment, std::string &scratch) const
    {
        for (size_t s = 0; s < c.sectors.size(); s++) {
            const long start = c.sectors[s].first * sector;
            char *bytes = scratch.data() + start;
            const long in_scratch = std::min(sector, static_cast<long>(scratch.size()) - start);
            for (long i = 0; i < in_scratch; i++)
                bytes[i] = start + i < static_cast<long>(durable.size()) ? durable[static_cast<size_t>(start + i)] : '\0';
            for (size_t k = 0; k < kept[s]; k++) {
                const Change &change = pending[c.sectors[s].second[k]];
                const long from = std::max(0L, change.offset - start);
                if (change.cut) {
                    for (long i = from; i < in_scratch; i++)
                        bytes[i] = '\0'; // cut, and zeros if it grows again
                    continue;
                }
                const long to = std::min(in_scratch, change.offset + static_cast<long>(change.data.size()) - start);
                for (long i = from; i < to; i++)
                    bytes[i] = change.data[static_cast<size_t>(start + i - change.offset)];
            }
        }
        return std::string_view(scratch.data(), static_cast<size_t>(c.lengths[moment]));
    }

    // Calls `check` with images the disk could hold if the power went now: every one when
    // there are at most `limit`, else `limit` chosen at random (always including "nothing
    // since the flush" and "everything", the two a killed process could leave).
    void cuts(size_t limit, std::mt19937 &random, const std::function<void(std::string_view)> &check) const
    {
        const Choices c = choices();
        std::string scratch = durable;
        scratch.resize(static_cast<size_t>(*std::max_element(c.lengths.begin(), c.lengths.end())), '\0');
        std::vector<size_t> kept(c.sectors.size(), 0);
        double total = static_cast<double>(c.lengths.size());
        for (const auto &sector : c.sectors)
            total *= static_cast<double>(sector.second.size() + 1);
        if (total <= static_cast<double>(limit)) {
            for (;;) {
                for (size_t moment = 0; moment < c.lengths.size(); moment++)
                    check(image(c, kept, moment, scratch));
                size_t s = 0;
                while (s < kept.size() && ++kept[s] > c.sectors[s].second.size())
                    kept[s++] = 0;
                if (s == kept.size())
                    return;
            }
        }
        check(image(c, kept, 0, scratch));
        for (size_t s = 0; s < kept.size(); s++)
            kept[s] = c.sectors[s].second.size();
        check(image(c, kept, c.lengths.size() - 1, scratch));
        for (size_t n = 2; n < limit; n++) {
            for (size_t s = 0; s < kept.size(); s++)
                kept[s] = std::uniform_int_distribution<size_t>(0, c.sectors[s].second.size())(random);
            check(image(c, kept, std::uniform_int_distribution<size_t>(0, c.lengths.size() - 1)(random), scratch));
        }
    }

    void apply(const Change &change)
    {
        if (before_change)
            before_change(*this);
        writes++;
        pending.push_back(change);
        if (change.cut) {
            current.resize(static_cast<size_t>(change.offset), '\0');
            return;
        }
        const size_t end = static_cast<size_t>(change.offset) + change.data.size();
        if (current.size() < end)
            current.resize(end, '\0');
        current.replace(static_cast<size_t>(change.offset), change.data.size(), change.data);
    }
};

struct PowerCutFile {
    KFILE head;
    State *state;
};

inline State &state_of(KFILE *file) { return *reinterpret_cast<PowerCutFile *>(file)->state; }

inline const KFILE_OPS &ops()
{
    static const KFILE_OPS table = {
        [](KFILE *file, int) {
            file->error = KW_EINVAL;
            return -1;
        },
        [](KFILE *) { return KF_WRITE; },
        [](KFILE *file, void *buffer, long n) -> long {
            State &s = state_of(file);
            const long size = static_cast<long>(s.current.size());
            const long got = s.position >= size ? 0 : std::min(n, size - s.position);
            if (got > 0)
                std::copy_n(s.current.data() + s.position, got, static_cast<char *>(buffer));
            s.position += got;
            return got;
        },
        [](KFILE *file, const void *buffer, long n) -> long {
            State &s = state_of(file);
            s.apply({s.position, std::string(static_cast<const char *>(buffer), static_cast<size_t>(n)), false});
            s.position += n;
            return n;
        },
        [](KFILE *file, long offset, int whence) -> long {
            State &s = state_of(file);
            const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.position : static_cast<long>(s.current.size());
            if (base + offset < 0) {
                file->error = KW_EINVAL;
                return -1;
            }
            return s.position = base + offset;
        },
        [](KFILE *file) { return static_cast<long>(state_of(file).current.size()); },
        [](KFILE *, int) { return 0; },
        [](KFILE *file) {
            State &s = state_of(file);
            if (s.before_flush)
                s.before_flush(s);
            s.flushes++;
            if (!s.pending.empty())
                s.syncs++;
            s.durable = s.current;
            s.pending.clear();
            return 0;
        },
        [](KFILE *file, int) { delete reinterpret_cast<PowerCutFile *>(file)->state; },
        [](KFILE *, char *buffer) {
            std::snprintf(buffer, KW_NAME_MAX + 1, "%s", "*POWER-CUT*");
            return buffer;
        },
        [](KFILE *file, long length) {
            state_of(file).apply({length, "", true});
            return 0;
        },
        [](KFILE *, KFILE *) { return 0; },
    };
    return table;
}

// A file object whose durable image is `image`; the state lives until the object is closed.
inline KFILE *open(const std::string &image, State **state)
{
    auto *file = static_cast<PowerCutFile *>(sm_zalloc(sizeof(PowerCutFile)));
    kw_file_init(&file->head, &ops(), 9);
    file->state = new State;
    file->state->durable = file->state->current = image;
    *state = file->state;
    return &file->head;
}

} // namespace power_cut
