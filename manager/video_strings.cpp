// Video-file strings. The video-file reader stores pointers into its own storage, which lives
// as long as the video file is loaded; other callers may hand in texts whose life they do not
// control (a script's string), and those are stored as copies owned here. Invariant: a slot's
// owned flag is set exactly when its pointer is such a copy, so every replacement frees the
// copy it drops and never a pointer that belongs to someone else.
#include "manager/video_strings.h"

#include "vnt/sm_memory.h"

namespace {

struct Slot {
    const char *text;
    bool owned;
};

Slot slots[SM_VIDEO_STRING_COUNT];

bool valid(int n) { return n >= 0 && n < SM_VIDEO_STRING_COUNT; }

void release(Slot &slot)
{
    if (slot.owned)
        sm_ffree(const_cast<char *>(slot.text));
    slot = Slot{nullptr, false};
}

} // namespace

const char *sm_video_string(int n) { return valid(n) ? slots[n].text : nullptr; }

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
    release(slots[n]);
    slots[n] = Slot{stored, owned};
    return 0;
}

void sm_video_strings_reset(void)
{
    for (Slot &slot : slots)
        release(slot);
}
