// Script file I/O: a table of 64 handles over the C library's streams, one error cell, and
// whole arrays moved to files and back, one occurrence per line (a word-wrapped field as its
// running text), also through the user's editor on a private temporary file.
//
// Text files (modes without "b") read the same on every host: a carriage return before a line
// end is dropped, as the Windows text mode does, so files written on Windows read alike here.
#include "vnt/sm_fio.h"

#include <array>
#include <cstring>
#include <string>

#include "vnt/sm_field.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_os.h"
#include "vnt/sm_options.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kLineBuffer = 256;
constexpr int kTabWidth = 8;
constexpr int kChunk = 1799; // word-wrapped texts move in pieces of this size
constexpr int kFieldBuffer = 1024;

struct Slot {
    FILE *stream = nullptr;
    bool text = false; // opened in a mode without "b"
};

std::array<Slot, SMFIO_HANDLES> slots;
int error_cell;
char line_buffer[kLineBuffer];

struct Mode {
    const char *text;
    int code;
};
// The update modes exist only in their forms with "b".
constexpr Mode kModes[] = {{"r", SM_FM_R},     {"rb", SM_FM_RB},   {"w", SM_FM_W},
                           {"wb", SM_FM_WB},   {"a", SM_FM_A},     {"ab", SM_FM_AB},
                           {"r+b", SM_FM_RPB}, {"w+b", SM_FM_WPB}, {"a+b", SM_FM_APB}};

int fail(int code)
{
    error_cell = code;
    return code;
}

// The slot of a handle, or null with the error cell set; a valid handle clears the cell.
Slot *slot_of(int handle)
{
    if (handle < 0 || handle >= SMFIO_HANDLES) {
        error_cell = SMFIO_INVALID_HANDLE;
        return nullptr;
    }
    if (!slots[static_cast<std::size_t>(handle)].stream) {
        error_cell = SMFIO_HANDLE_CLOSED;
        return nullptr;
    }
    error_cell = 0;
    return &slots[static_cast<std::size_t>(handle)];
}

// One character; in a text file "\r\n" reads as "\n". EOF at the end or on an error.
int read_char(FILE *stream, bool text)
{
    int c = std::fgetc(stream);
    if (c == '\r' && text) {
        int next = std::fgetc(stream);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, stream);
    }
    return c;
}

// One whole line without its line end: false at the end of the file (nothing read).
bool read_line(FILE *stream, bool text, std::string *line)
{
    line->clear();
    int c;
    while ((c = read_char(stream, text)) != EOF) {
        if (c == '\n')
            return true;
        *line += static_cast<char>(c);
    }
    return !line->empty();
}

// Tabs become blanks up to the next stop, counted from the start of the stored text.
std::string expand_tabs(const std::string &line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t')
            out.append(static_cast<std::size_t>(kTabWidth - static_cast<int>(out.size()) % kTabWidth), ' ');
        else
            out += c;
    }
    return out;
}

// The room of one occurrence: its shifting length, else its length; a KSL variable, which the
// field inquiries do not know, by the length of its occurrences.
int occurrence_room(const char *array)
{
    int room = sm_n_finquire(array, FD_SHLENG);
    if (room <= 0)
        room = sm_n_finquire(array, FD_LENG);
    return room > 0 ? room : sm_n_length(array);
}

bool word_wrapped(const char *array) { return sm_n_ww_length(array) >= 0; }

// The whole running text of a word-wrapped field, read piece by piece.
std::string field_text(const char *array)
{
    std::string text;
    char chunk[kChunk + 1];
    for (int offset = 0;; offset += kChunk) {
        int n = sm_n_ww_read(array, chunk, sizeof chunk, offset);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (n < kChunk)
            break;
    }
    return text;
}

// A file into a word-wrapped field: the field is rewritten only when the texts differ.
void file_into_wrapped(FILE *stream, const char *array)
{
    std::string file;
    int c;
    while ((c = read_char(stream, true)) != EOF)
        file += static_cast<char>(c);
    if (std::ferror(stream)) {
        error_cell = SMFIO_IO_ERROR;
        return;
    }
    if (file == field_text(array))
        return;
    sm_n_clear_array(array);
    for (std::size_t offset = 0; offset < file.size(); offset += kChunk) {
        std::string piece = file.substr(offset, kChunk);
        if (sm_n_ww_write(array, piece.c_str(), static_cast<int>(offset)) < static_cast<int>(piece.size())) {
            error_cell = SMFIO_PUTFIELD;
            return;
        }
    }
}

void file_into_array(FILE *stream, const char *array, int maximum)
{
    std::size_t room = static_cast<std::size_t>(occurrence_room(array) > 0 ? occurrence_room(array) : 0);
    std::string line;
    int occurrence = 1;
    for (; read_line(stream, true, &line); occurrence++) {
        std::string stored = expand_tabs(line);
        if (stored.size() > room) {
            error_cell = SMFIO_LINE_BREAK; // the rest of the line is dropped
            stored.resize(room);
        }
        if (occurrence > maximum) {
            error_cell = SMFIO_FILE_TRUNCATE;
            return;
        }
        if (sm_i_putfield(array, occurrence, stored.c_str()) < 0) {
            error_cell = SMFIO_PUTFIELD;
            return; // the occurrences written so far stay
        }
    }
    if (std::ferror(stream)) {
        error_cell = SMFIO_IO_ERROR;
        return;
    }
    // The array holds exactly the file's lines.
    int in_use = sm_n_num_occurs(array);
    if (in_use >= occurrence)
        sm_i_doccur(array, occurrence, in_use - occurrence + 1);
}

bool write_wrapped(FILE *stream, const char *array)
{
    char chunk[kChunk + 1];
    for (int offset = 0;; offset += kChunk) {
        int n = sm_n_ww_read(array, chunk, sizeof chunk, offset);
        if (n > 0 && std::fwrite(chunk, 1, static_cast<std::size_t>(n), stream) != static_cast<std::size_t>(n))
            return false;
        if (n < kChunk)
            return true;
    }
}

} // namespace

extern "C" {

int sm_fio_open(const char *name, const char *mode)
{
    error_cell = 0;
    const Mode *found = nullptr;
    for (const Mode &m : kModes)
        if (mode && std::strcmp(mode, m.text) == 0)
            found = &m;
    if (!found)
        return fail(SMFIO_INVALID_MODE);
    for (std::size_t handle = 0; handle < slots.size(); handle++) {
        if (slots[handle].stream)
            continue;
        FILE *stream = name ? sm_fopen(name, found->code) : nullptr;
        if (!stream)
            return fail(SMFIO_OPEN_ERROR);
        slots[handle].stream = stream;
        slots[handle].text = std::strchr(found->text, 'b') == nullptr;
        return static_cast<int>(handle);
    }
    return fail(SMFIO_NO_HANDLES);
}

int sm_fio_close(int handle)
{
    Slot *slot = slot_of(handle);
    if (!slot)
        return error_cell;
    FILE *stream = slot->stream;
    slot->stream = nullptr;
    return sm_fclose(stream) != 0 ? fail(SMFIO_IO_ERROR) : 0;
}

int sm_fio_puts(const char *text, int handle)
{
    Slot *slot = slot_of(handle);
    if (!slot)
        return error_cell;
    if (std::fputs(text ? text : "", slot->stream) < 0 || std::fputc('\n', slot->stream) == EOF)
        return fail(SMFIO_IO_ERROR);
    return 0;
}

int sm_fio_putc(int character, int handle)
{
    Slot *slot = slot_of(handle);
    if (!slot)
        return error_cell;
    return std::fputc(character & 0xff, slot->stream) == EOF ? fail(SMFIO_IO_ERROR) : 0;
}

char *sm_fio_gets(int handle, int length)
{
    line_buffer[0] = '\0';
    Slot *slot = slot_of(handle);
    if (!slot)
        return line_buffer;
    if (length < 1 || length > kLineBuffer - 1)
        length = kLineBuffer - 1;
    int n = 0;
    bool line_end = false;
    while (n < length) {
        int c = read_char(slot->stream, slot->text);
        if (c == EOF)
            break;
        if (c == '\n') {
            line_end = true;
            break;
        }
        line_buffer[n++] = static_cast<char>(c);
    }
    line_buffer[n] = '\0';
    if (n == 0 && !line_end) {
        error_cell = std::ferror(slot->stream) ? SMFIO_IO_ERROR : SMFIO_EOF;
        return line_buffer;
    }
    if (!line_end && n == length)
        error_cell = SMFIO_LINE_BREAK; // the rest of the line stays for the next read
    return line_buffer;
}

int sm_fio_getc(int handle)
{
    Slot *slot = slot_of(handle);
    if (!slot)
        return error_cell;
    int c = read_char(slot->stream, slot->text);
    if (c == EOF)
        return fail(std::ferror(slot->stream) ? SMFIO_IO_ERROR : SMFIO_EOF);
    return c;
}

int sm_fio_rewind(int handle)
{
    Slot *slot = slot_of(handle);
    if (!slot)
        return error_cell;
    if (std::fseek(slot->stream, 0L, SEEK_SET) != 0)
        return fail(SMFIO_IO_ERROR);
    std::clearerr(slot->stream);
    return 0;
}

int sm_fio_error(void) { return error_cell; }

int sm_fio_error_set(int code)
{
    int previous = error_cell;
    error_cell = code;
    return previous;
}

FILE *sm_fio_handle(int handle)
{
    if (handle < 0 || handle >= SMFIO_HANDLES)
        return nullptr;
    return slots[static_cast<std::size_t>(handle)].stream;
}

int sm_fio_f2a(const char *file, const char *array)
{
    if (!array)
        return fail(SMFIO_FIELD_ERROR);
    int maximum = sm_n_max_occur(array);
    if (maximum <= 0)
        return fail(SMFIO_FIELD_ERROR);
    FILE *stream = file ? sm_fopen(file, SM_FM_R) : nullptr;
    if (!stream)
        return fail(SMFIO_OPEN_ERROR);
    error_cell = 0;
    if (word_wrapped(array))
        file_into_wrapped(stream, array);
    else
        file_into_array(stream, array, maximum);
    if (sm_fclose(stream) != 0)
        error_cell = SMFIO_IO_ERROR;
    return error_cell;
}

int sm_fio_a2f(const char *file, const char *array)
{
    int in_use = array ? sm_n_num_occurs(array) : -1;
    if (in_use < 0)
        return fail(SMFIO_FIELD_ERROR);
    FILE *stream = file ? sm_fopen(file, SM_FM_W) : nullptr;
    if (!stream)
        return fail(SMFIO_OPEN_ERROR);
    error_cell = 0;
    if (word_wrapped(array)) {
        if (!write_wrapped(stream, array))
            error_cell = SMFIO_IO_ERROR;
    } else {
        char text[kFieldBuffer];
        for (int occurrence = 1; occurrence <= in_use; occurrence++) {
            if (sm_i_getfield(text, array, occurrence) < 0) {
                error_cell = SMFIO_GETFIELD;
                break;
            }
            if (std::fputs(text, stream) < 0 || std::fputc('\n', stream) == EOF) {
                error_cell = SMFIO_IO_ERROR;
                break;
            }
        }
    }
    if (sm_fclose(stream) != 0 && error_cell == 0)
        error_cell = SMFIO_IO_ERROR;
    return error_cell;
}

int sm_fio_editor(const char *array)
{
    const char *editor = sm_soption_value(SO_EDITOR);
    if (!editor || !*editor)
        return SMFIO_NO_EDITOR;
    // The file is made at once, private to the user, under a name no one can guess or take
    // first; the editor gets that very file.
    const char *made = sm_tmpnam();
    if (!made)
        return fail(SMFIO_OPEN_ERROR);
    std::string path = made;
    std::string name = path;
    if (name.find_first_of(" \t") != std::string::npos)
        name = "\"" + name + "\"";
    std::string command = editor;
    std::size_t at = command.find("%s");
    if (at != std::string::npos)
        command.replace(at, 2, name);
    else
        command += " " + name;
    int status = sm_fio_a2f(path.c_str(), array);
    if (status == 0) {
        sm_shell(command.c_str(), 0);
        status = sm_fio_f2a(path.c_str(), array);
    }
    sm_file_remove(path.c_str());
    return status;
}

} // extern "C"
