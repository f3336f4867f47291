// Binary variables: named holders of raw bytes, one buffer per occurrence made on first use, a
// 4-byte data length before the bytes. The BINARY statement declares them (name[count](length),
// 1 occurrence and 255 bytes when not given); C code reaches them through the dm_bin_ functions.
// A declaration comes from a script, so its count is bounded before anything is allocated: the
// list of occurrence buffers is made whole at declaration.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "vnt/sm_messages.h"

namespace {

// Keeps a process-wide linked list of variables and hands out pointers into their buffers.
// dm_binary_statement splits its text at commas, and declare_one parses and links each item. A
// buffer comes into being only through dm_bin_create_occur; the other calls treat a missing one as
// null or zero. The caller sees the address just past the length word and sets that length
// separately with dm_bin_set_dlength. Such a pointer lives until its occurrence is deleted or its
// variable is redeclared or freed.
struct BinaryVar {
    BinaryVar *next;
    // 32 characters and the terminator, matching the limit in declare_one.
    char name[33];
    int length;
    int occurrences;
    std::vector<unsigned char *> buffers; // length word, then the bytes
};

BinaryVar *binaries = nullptr;

BinaryVar *find(const char *name)
{
    if (!name)
        return nullptr;
    for (BinaryVar *v = binaries; v; v = v->next)
        if (std::strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

void free_var(BinaryVar *v)
{
    for (unsigned char *b : v->buffers)
        std::free(b);
    delete v;
}

void unlink_named(const char *name)
{
    for (BinaryVar **link = &binaries; *link; link = &(*link)->next)
        if (std::strcmp((*link)->name, name) == 0) {
            BinaryVar *v = *link;
            *link = v->next;
            free_var(v);
            return;
        }
}

unsigned char *buffer_of(BinaryVar *v, int occurrence)
{
    // Occurrences count from 1. Null stands for an unknown variable, a number out of range and a
    // buffer not made yet alike.
    if (!v || occurrence < 1 || occurrence > v->occurrences)
        return nullptr;
    return v->buffers[static_cast<size_t>(occurrence - 1)];
}

std::int32_t stored_length(const unsigned char *buffer)
{
    std::int32_t length;
    std::memcpy(&length, buffer, sizeof length);
    return length;
}

// One declaration: a name, then "[count]" and "(length)" in either order.
int declare_one(std::string text)
{
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    // An empty item, as between the commas of "a,,b", is an error.
    if (a == std::string::npos)
        return DM_BAD_ARGS;
    text = text.substr(a, b - a + 1);
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_' || text[n] == '$'))
        n++;
    if (n == 0 || n > 32)
        return DM_BAD_ARGS;
    std::string name = text.substr(0, n);
    int count = 1, length = 255;
    bool seen_count = false, seen_length = false;
    // In "photo[3](2000)" the first turn takes 3 as the count and the second 2000 as the length. A
    // repeated part, or a blank between the parts, is refused.
    while (n < text.size()) {
        char open = text[n];
        char close = open == '[' ? ']' : open == '(' ? ')' : 0;
        if (!close || (open == '[' ? seen_count : seen_length))
            return DM_BAD_ARGS;
        size_t end = text.find(close, n);
        if (end == std::string::npos || end == n + 1)
            return DM_BAD_ARGS;
        for (size_t k = n + 1; k < end; k++)
            if (!std::isdigit(static_cast<unsigned char>(text[k])))
                return DM_BAD_ARGS;
        int value = 0;
        if (!dm_read_whole_int(std::string_view(text).substr(n + 1, end - n - 1), &value) || value < 1 ||
            (open == '[' && value > DM_MAX_VAR_OCCURRENCES))
            return DM_BAD_ARGS;
        (open == '[' ? count : length) = value;
        (open == '[' ? seen_count : seen_length) = true;
        n = end + 1;
    }
    auto *v = new (std::nothrow) BinaryVar{};
    if (!v)
        return SM_MALLOC;
    std::memcpy(v->name, name.c_str(), name.size() + 1);
    v->length = length;
    v->occurrences = count;
    try {
        v->buffers.assign(static_cast<size_t>(count), nullptr);
    } catch (const std::bad_alloc &) {
        delete v;
        return SM_MALLOC;
    }
    // The earlier variable of this name goes only now, once the new one is complete, so a failed
    // declaration leaves it in place. Its buffers and their contents go with it.
    unlink_named(v->name);
    v->next = binaries;
    binaries = v;
    return 0;
}

} // namespace

int dm_binary_statement(const char *text)
{
    std::string rest = text ? text : "";
    if (rest.find_first_not_of(" \t") == std::string::npos) {
        dm_bin_free_all();
        return 0;
    }
    size_t start = 0;
    for (;;) {
        size_t comma = rest.find(',', start);
        // Items are declared one at a time, so those before a bad one stay declared when the
        // statement fails.
        if (int status = declare_one(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
            return status;
        if (comma == std::string::npos)
            return 0;
        start = comma + 1;
    }
}

bool dm_bin_exists(const char *name) { return find(name) != nullptr; }

void dm_bin_free_all()
{
    // The head moves on before free_var deletes the record it was read from.
    while (BinaryVar *v = binaries) {
        binaries = v->next;
        free_var(v);
    }
}

void *dm_bin_get_occur(const char *name, int occurrence)
{
    unsigned char *buffer = buffer_of(find(name), occurrence);
    return buffer ? buffer + 4 : nullptr;
}

void *dm_bin_create_occur(const char *name, int occurrence)
{
    BinaryVar *v = find(name);
    if (!v || occurrence < 1 || occurrence > v->occurrences)
        return nullptr;
    // A reference to the slot, so the new buffer is stored in the variable. calloc leaves the
    // length word at 0 until dm_bin_set_dlength is called.
    unsigned char *&buffer = v->buffers[static_cast<size_t>(occurrence - 1)];
    if (!buffer)
        buffer = static_cast<unsigned char *>(std::calloc(1, 4 + static_cast<size_t>(v->length)));
    return buffer ? buffer + 4 : nullptr;
}

void *dm_bin_delete_occur(const char *name, int occurrence)
{
    BinaryVar *v = find(name);
    if (!buffer_of(v, occurrence))
        return nullptr;
    unsigned char *&buffer = v->buffers[static_cast<size_t>(occurrence - 1)];
    std::free(buffer);
    buffer = nullptr;
    // The variable's address only signals success; it is not a data pointer.
    return v;
}

int dm_bin_get_dlength(const char *name, int occurrence)
{
    unsigned char *buffer = buffer_of(find(name), occurrence);
    return buffer ? stored_length(buffer) : 0;
}

void dm_bin_set_dlength(const char *name, int occurrence, int length)
{
    BinaryVar *v = find(name);
    unsigned char *buffer = buffer_of(v, occurrence);
    if (!buffer)
        return;
    // With a declared length of 255, 300 is stored as 255 and -1 as 0, so the stored length stays
    // within the buffer.
    std::int32_t value = length < 0 ? 0 : length > v->length ? v->length : length;
    std::memcpy(buffer, &value, sizeof value);
}

// The declared capacity of an occurrence, not the length of the data stored in it.
int dm_bin_length(const char *name)
{
    BinaryVar *v = find(name);
    return v ? v->length : 0;
}

int dm_bin_max_occur(const char *name)
{
    BinaryVar *v = find(name);
    return v ? v->occurrences : 0;
}
