// Fuzz target for the format-6 library reader.
//
// The input is opened as a library held in memory; a library that opens has every member read
// through member files, its statistics and command text taken, and must refuse a change. Whatever
// the bytes, the open answers a library or an error code, no member is larger than the image,
// and the counters of the statistics never exceed the image.
//
// Random bytes rarely make a format-6 directory, so an input that starts with "@" is instead a
// template choice (the next byte: indexed 5.x, indexed 6.01 or the directory layout) followed by
// patches (two offset bytes, one value byte) to a library made by the tests' format-6 writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/foundation/lib6_writer.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_lib6.h"
#include "vnt/sm_library.h"

namespace {

std::vector<std::string> templates;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string container(int kind, const std::string &body)
{
    return std::string("KW\0\x0c\0\0\x07\x4f", 8) + static_cast<char>(kind) + std::string("\0\0\0", 3) + body;
}

void make_templates()
{
    using lib6_writer::Member;
    const std::vector<Member> members = {Member("screen", container(0, "body")), Member("plain", "text"),
                                         Member("typed", "ksl", 11), Member("big", std::string(40000, 'b'))};
    templates.push_back(lib6_writer::indexed(0x0500, {members[0], members[1]}));
    templates.push_back(lib6_writer::indexed(0x0601, members));
    templates.push_back(lib6_writer::directory(
        0x0603, {lib6_writer::entry(Member("screen", container(0, "s"), 0).reserved("user", "20240131 235959")),
                 lib6_writer::unused_space(20), lib6_writer::cm_record("tool -b"),
                 lib6_writer::entry(Member("plain", "text", 254).updated("other", "99/12/31@ 08:30")),
                 lib6_writer::entry(Member("plain", "duplicate", 254))}));
}

void read_library(KLIB *library, long image_size)
{
    std::vector<std::string> names;
    if (KEITER *iterator = kw_eiter_new(library, -1)) {
        while (LibMember *member = kw_eiter_next(iterator)) {
            require(member->size >= 0 && member->size <= image_size);
            names.push_back(member->name);
        }
        kw_eiter_free(iterator);
    }
    for (const std::string &name : names) {
        KFILE *member = kw_lib_open_member(library, name.c_str(), 0, -1);
        if (!member)
            break;
        char piece[512];
        long total = 0, got;
        while ((got = kw_read(member, piece, sizeof piece)) > 0)
            total += got;
        require(total <= image_size);
        kw_close(member, 0);
    }
    LibStats stats{};
    if (kw_lib_stats(library, &stats) == 0)
        require(stats.content + stats.free_space + stats.overhead + stats.directory_used <= image_size);
    char text[KLIB_CM_TEXT_MAX + 1];
    kw_lib_info(library, 2, text);
    LibError ignored;
    kw_lib_error(library, &ignored);
    if (kw_lib_error(library, nullptr) == 0) {
        KFILE *source = kw_mem_new();
        require(source != nullptr);
        kw_write(source, "x", 1);
        kw_seek(source, 0, SEEK_SET);
        require(kw_lib_put_file(library, "fuzz-member", source) != 0); // never written
        kw_close(source, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kw_lib_install();
    make_templates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t input_size)
{
    std::string image(reinterpret_cast<const char *>(input), input_size);
    if (input_size > 1 && input[0] == '@') {
        image = templates[input[1] % templates.size()];
        for (size_t i = 2; i + 2 < input_size; i += 3)
            image[((input[i] << 8) | input[i + 1]) % image.size()] = static_cast<char>(input[i + 2]);
    }
    const long size = static_cast<long>(image.size());
    // Read-only over the image, and as a writable copy, which the reader must still never write.
    for (int writable = 0; writable < 2; writable++) {
        KFILE *file = writable ? kw_mem_new() : kw_mem_open_buffer(image.data(), size);
        require(file != nullptr || (!writable && size == 0)); // no file over an empty image
        if (!file)
            continue;
        if (writable && size > 0)
            require(kw_write(file, image.data(), size) == size);
        LibError error{};
        KLIB *library = kw_lib6_open(file, &error);
        if (!library) {
            require(error.code != 0);
            kw_close(file, 0);
            continue;
        }
        read_library(library, size);
        kw_lib_close(library);
    }
    return 0;
}
