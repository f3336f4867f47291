// Fuzz target for the library reader and writer.
//
// The input is written as a library file in a temporary folder, opened and every member read
// through member files; the same bytes are then opened as a writable library in memory, where
// the directory's repairs are written back and a member is added, rewritten and read back.
// Whatever the bytes, the library opens or answers an error code, and a library that did load
// its directory keeps working: a member written to it reads back as written.
//
// Random bytes rarely make a library whose directory loads, so an input that starts with "@"
// is instead a list of patches (two offset bytes, one value byte) to a real library that the
// library writer made at start-up; the patched library is tested the same way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

std::string folder;
std::string library_path;
std::string template_library;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void remove_folder()
{
    unlink(library_path.c_str());
    unlink((folder + "/template.lib").c_str());
    rmdir(folder.c_str());
}

void put(KLIB *library, const char *name, const std::string &content)
{
    KFILE *member = kw_lib_open_member(library, name, KF_WRITE | KF_CREATE, static_cast<long>(content.size()));
    require(member != nullptr);
    require(kw_write(member, content.data(), static_cast<long>(content.size())) == static_cast<long>(content.size()));
    kw_close(member, 0);
}

// A library with the structures the reader knows: long names, free space, a command text,
// reserved and released members, container and plain contents.
std::string make_template()
{
    const std::string path = folder + "/template.lib";
    LibError error{};
    KLIB *library = kw_lib_open(path.c_str(), KF_WRITE | KF_CREATE, &error);
    require(library != nullptr);
    put(library, "screen", std::string("KW\0\x0c\0\0\x07\x4f\0\0\0\0", 12) + "body");
    put(library, "a-name-longer-than-thirty-two-characters-1", "one");
    put(library, "a-name-longer-than-thirty-two-characters-2", "two");
    put(library, "gone", std::string(200, 'g'));
    put(library, "kept", std::string(50, 'k'));
    require(kw_lib_delete(library, "gone") == 0);
    for (const char *name : {"screen", "kept", "a-name-longer-than-thirty-two-characters-1",
                             "a-name-longer-than-thirty-two-characters-2"})
        require(kw_lib_release(library, name) == 0);
    require(kw_lib_set_cm(library, "tool -b args") == 0);
    kw_lib_close(library);
    FILE *in = std::fopen(path.c_str(), "rb");
    require(in != nullptr);
    std::string bytes;
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.append(piece, got);
    std::fclose(in);
    return bytes;
}

std::string read_all(KFILE *member)
{
    std::string data;
    char piece[512];
    long got;
    while ((got = kw_read(member, piece, sizeof piece)) > 0)
        data.append(piece, static_cast<size_t>(got));
    return data;
}

// Reads every member the iterator shows; the answer is whether the directory loaded.
bool read_members(KLIB *library)
{
    KEITER *iterator = kw_eiter_new(library, -1);
    if (!iterator)
        return false;
    std::vector<std::string> names;
    while (LibMember *member = kw_eiter_next(iterator))
        names.push_back(member->name);
    kw_eiter_free(iterator);
    for (const std::string &name : names) {
        KFILE *member = kw_lib_open_member(library, name.c_str(), 0, -1);
        if (!member)
            break;
        read_all(member);
        kw_close(member, 0);
    }
    LibStats stats;
    kw_lib_stats(library, &stats);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/library-fuzz-XXXXXX";
    require(mkdtemp(pattern) != nullptr);
    folder = pattern;
    library_path = folder + "/fuzz.lib";
    setenv("SMUSER", "fuzzer", 1);
    std::atexit(remove_folder);
    template_library = make_template();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t input_size)
{
    std::string patched;
    const uint8_t *data = input;
    size_t size = input_size;
    if (size > 0 && input[0] == '@') {
        patched = template_library;
        for (size_t i = 1; i + 2 < input_size; i += 3)
            patched[((input[i] << 8) | input[i + 1]) % patched.size()] = static_cast<char>(input[i + 2]);
        data = reinterpret_cast<const uint8_t *>(patched.data());
        size = patched.size();
    }
    FILE *out = std::fopen(library_path.c_str(), "wb");
    require(out != nullptr);
    require(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    LibError error{};
    if (KLIB *library = kw_lib_open(library_path.c_str(), 0, &error)) {
        read_members(library);
        kw_lib_close(library);
    } else {
        require(error.code != 0);
    }

    KFILE *copy = kw_mem_new();
    require(copy != nullptr);
    if (size > 0)
        require(kw_write(copy, data, static_cast<long>(size)) == static_cast<long>(size));
    KLIB *library = kw_lib_open_file(copy, &error);
    if (!library) {
        kw_close(copy, 0);
        return 0;
    }
    if (read_members(library) && kw_lib_error(library, nullptr) == 0) {
        // A library whose directory loaded takes a change and reads it back.
        const std::string content(size % 700, 'c');
        KFILE *member = kw_lib_open_member(library, "fuzz-member", KF_WRITE | KF_CREATE, -1);
        if (member) {
            kw_write(member, content.data(), static_cast<long>(content.size()));
            kw_close(member, 0);
            // With private copies in the directory a name may stand for another user's copy.
            if (kw_lib_error(library, nullptr) == 0 && !(library->flags & KLIB_PRIVATE_COPIES)) {
                KFILE *back = kw_lib_open_member(library, "fuzz-member", 0, -1);
                require(back != nullptr);
                require(read_all(back) == content);
                kw_close(back, 0);
            }
        }
    }
    kw_lib_close(library);
    return 0;
}
