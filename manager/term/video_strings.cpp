// Video-file strings. The video-file reader stores pointers into its own storage, which lives
// as long as the video file is loaded; other callers may hand in texts whose life they do not
// control (a script's string), and those are stored as copies owned here. Invariant: a slot's
// owned flag is set exactly when its pointer is such a copy, so every replacement frees the
// copy it drops and never a pointer that belongs to someone else.
#include "manager/term/video_strings.h"

#include <cstring>

#include "vnt/sm_memory.h"

namespace {

struct Slot {
    const char *text;
    int length;
    bool owned;
};

Slot slots[SM_VIDEO_STRING_COUNT];

bool valid(int n) { return n >= 0 && n < SM_VIDEO_STRING_COUNT; }

void release(Slot &slot)
{
    if (slot.owned)
        sm_ffree(const_cast<char *>(slot.text));
    slot = Slot{nullptr, 0, false};
}

} // namespace

const char *sm_video_string(int n) { return valid(n) ? slots[n].text : nullptr; }

int sm_video_string_length(int n) { return valid(n) && slots[n].text ? slots[n].length : 0; }

int sm_video_byte(int n, int i)
{
    if (!valid(n) || i < 0 || i >= sm_video_string_length(n))
        return 0;
    return static_cast<unsigned char>(slots[n].text[i]);
}

int sm_video_word(int n, int i) { return (sm_video_byte(n, i) << 8) | sm_video_byte(n, i + 1); }

int sm_video_string_owned(int n) { return valid(n) && slots[n].owned ? 1 : 0; }

int sm_video_string_set(int n, const char *text, int copy)
{
    if (!valid(n))
        return -1;
    const char *stored = text;
    bool owned = false;
    if (copy && text) {
        stored = sm_strdup(text);
        if (!stored)
            return -1;
        owned = true;
    }
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    release(slots[n]);
    slots[n] = Slot{stored, length, owned};
    return 0;
}

int sm_video_string_set_bytes(int n, const char *bytes, int length)
{
    if (!valid(n) || length < 0)
        return -1;
    release(slots[n]);
    slots[n] = Slot{bytes, bytes ? length : 0, false};
    return 0;
}

void sm_video_strings_reset(void)
{
    for (Slot &slot : slots)
        release(slot);
}
