// Text parameters: sm_pinquire, sm_pset and the script entry sm_pset_script.
//
// Each code reaches one piece of state kept by the module that uses it: the video-file
// strings, the yes and no letters, the decimal point, the current screen's name and pointer
// word, the status line, the terminal name. Results are copied into scratch buffers, except
// for the codes whose storage is handed out live (0-81, 256, 257, 512, 16386).
//
// Ownership: codes 0-81 and 512 store the caller's pointer, which native callers keep alive.
// A script's string dies when the script moves on, so sm_pset_script stores a copy owned by
// the runtime instead, and any later store into the same place frees that copy. When the
// value being replaced is such a copy, the caller gets it back as a scratch copy, never as the
// freed pointer.
//
// Fixed-size values (the letters, 3 bytes; the status-line attributes, 1024 bytes) take at
// most the text and its terminator and are zero-filled past it, so a short text is never read
// beyond its end; the letter values keep a NUL in their last byte.
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstring>

#include "foundation/options/runtime_header.h"
#include "foundation/options/text_params.h"
#include "manager/messages/status_line.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "foundation/messages/yes_no_decimal.h"
#include "property/fset/fset.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_setup.h"

namespace {

// Codes without a script constant.
enum TextParamCode : int {
    P_VIDEO_LAST = SM_VIDEO_STRING_COUNT - 1,
    P_SCREEN_WORD = 512,
    P_SCREEN_NAME = 513,
    P_STATUS_TEXT = 514,
    P_STATUS_ATTRS = 515,
    P_EDIT_FIRST = 768,
    P_EDIT_LAST = 827,
    P_FILE_HEADER = 16386,
};

constexpr size_t kStatusAttrBytes = SM_STATLINE_SIZE * sizeof(unsigned int);

// The screen's pointer word that code 512 reaches.
constexpr int kScreenWord = 2;

// A text in a scratch buffer, cut to `limit` characters and to what a scratch buffer holds.
const char *scratch_copy(const char *text, size_t limit = SM_SCRATCH_SIZE - 1)
{
    char *copy = sm_scratch_buf();
    size_t length = text ? strnlen(text, std::min<size_t>(limit, SM_SCRATCH_SIZE - 1)) : 0;
    std::memcpy(copy, text ? text : "", length);
    copy[length] = '\0';
    return copy;
}

// Copies at most the text and its terminator into a fixed-size value and zero-fills the rest;
// at most `limit` text bytes are taken.
void copy_text_into(void *value, size_t size, size_t limit, const char *text)
{
    size_t length = strnlen(text, limit);
    std::memcpy(value, text, length);
    std::memset(static_cast<char *>(value) + length, 0, size - length);
}

// The attribute block handed out by code 515: one block, refilled by every call, so the caller
// reads it before the next call.
const char *status_attrs_copy()
{
    static unsigned char block[kStatusAttrBytes];
    std::memcpy(block, sm_statline_attrs(), kStatusAttrBytes);
    return reinterpret_cast<const char *>(block);
}

// The text of an edit of the screen itself, in a scratch buffer; null when it has none.
const char *screen_edit_text(SmScreen *screen, int key)
{
    int length = 0;
    const unsigned char *data = edit_find_any_sub(screen->head.ext, key, &length);
    if (!data)
        return nullptr;
    const char *text = reinterpret_cast<const char *>(data);
    return scratch_copy(text, strnlen(text, static_cast<size_t>(std::max(length, 0))));
}

const char *inquire(int code)
{
    SmScreen *screen = sm_cur_screen;
    if (code >= 0 && code <= P_VIDEO_LAST)
        return sm_video_string(code);
    switch (code) {
    case P_YES: return sm_yes_letters();
    case P_NO: return sm_no_letters();
    case P_DECIMAL: {
        char point[2] = {static_cast<char>(sm_decimal_point()), '\0'};
        return scratch_copy(point);
    }
    case P_SCREEN_WORD:
        return screen ? static_cast<const char *>(screen->manager_words[kScreenWord]) : nullptr;
    case P_SCREEN_NAME: return screen ? scratch_copy(screen->name) : nullptr;
    case P_STATUS_TEXT:
        return scratch_copy(sm_statline_line(), static_cast<size_t>(sm_statline_width()));
    case P_STATUS_ATTRS: return status_attrs_copy();
    case P_TERM: return scratch_copy(sm_term_name());
    case P_FILE_HEADER: return reinterpret_cast<const char *>(sm_runtime_header());
    case P_DICNAME: return scratch_copy(sm_soption_value(SO_LDBLIBNAME));
    case P_VERNO: return scratch_copy(sm_version_text());
    default:
        if (code >= P_EDIT_FIRST && code <= P_EDIT_LAST)
            return screen ? screen_edit_text(screen, code - P_EDIT_FIRST) : nullptr;
        return nullptr;
    }
}

// The value a store into an owned place gives back: a scratch copy when the old value is a
// copy about to be freed, the old pointer itself otherwise.
const char *prior_pointer(const char *old, bool owned) { return owned ? scratch_copy(old) : old; }

const char *set_video_string(int n, const char *text, bool from_script)
{
    const char *prior = prior_pointer(sm_video_string(n), sm_video_string_owned(n));
    if (sm_video_string_set(n, text, from_script ? 1 : 0) != 0)
        return nullptr; // no memory for the copy: the slot keeps its value
    return prior;
}

const char *set_screen_word(SmScreen *screen, const char *text, bool from_script)
{
    void *&word = screen->manager_words[kScreenWord];
    char *copy = nullptr;
    if (from_script && text) {
        copy = sm_strdup(text);
        if (!copy)
            return nullptr;
    }
    const char *prior = prior_pointer(static_cast<const char *>(word), screen->manager_word_owned);
    sm_pset_screen_release(screen);
    word = copy ? static_cast<void *>(copy) : const_cast<char *>(text);
    screen->manager_word_owned = copy != nullptr;
    return prior;
}

const char *set_screen_name(SmScreen *screen, const char *text)
{
    char *copy = nullptr;
    if (text && text[0]) {
        copy = sm_strdup(text);
        if (!copy)
            return nullptr;
    }
    const char *prior = inquire(P_SCREEN_NAME);
    sm_ffree(screen->name);
    screen->name = copy;
    return prior;
}

const char *set_param(int code, const char *text, bool from_script)
{
    SmScreen *screen = sm_cur_screen;
    if (code >= 0 && code <= P_VIDEO_LAST)
        return set_video_string(code, text, from_script);
    switch (code) {
    case P_YES:
    case P_NO: {
        char *letters = code == P_YES ? sm_yes_letters() : sm_no_letters();
        if (text)
            copy_text_into(letters, SM_YES_NO_SIZE, SM_YES_NO_SIZE - 1, text);
        return letters;
    }
    case P_DECIMAL: {
        const char *prior = inquire(code);
        if (text && text[0])
            sm_decimal_point_set(static_cast<unsigned char>(text[0]));
        return prior;
    }
    case P_SCREEN_WORD: return screen ? set_screen_word(screen, text, from_script) : nullptr;
    case P_SCREEN_NAME: return screen ? set_screen_name(screen, text) : nullptr;
    case P_STATUS_TEXT: {
        const char *prior = inquire(code);
        sm_statline_set_text(text);
        return prior;
    }
    case P_STATUS_ATTRS: {
        const char *prior = inquire(code);
        if (text) {
            copy_text_into(sm_statline_attrs(), kStatusAttrBytes, kStatusAttrBytes, text);
            sm_statline_attrs_changed();
        }
        return prior;
    }
    case P_TERM: {
        const char *prior = inquire(code);
        sm_term_name_set(text);
        return prior;
    }
    default:
        if (code >= P_EDIT_FIRST && code <= P_EDIT_LAST && screen) {
            const char *prior = inquire(code);
            edit_set_object_by_code(screen, code, text);
            return prior;
        }
        // The read-only codes and unknown codes change nothing.
        return nullptr;
    }
}

} // namespace

extern "C" const char *sm_pinquire(int code) { return inquire(code); }

extern "C" const char *sm_pset(int code, const char *text) { return set_param(code, text, false); }

extern "C" const char *sm_pset_script(int code, const char *text)
{
    return set_param(code, text, true);
}

void sm_pset_screen_release(SmScreen *screen)
{
    if (!screen || !screen->manager_word_owned)
        return;
    sm_ffree(screen->manager_words[kScreenWord]);
    screen->manager_words[kScreenWord] = nullptr;
    screen->manager_word_owned = false;
}
