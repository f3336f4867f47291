// Fuzz target for the key-file reader and the key reader behind it.
//
// The input is read as a key-file image. The reading must succeed or answer one of the
// initialisation-error codes; after a successful one, every label must be a string of the
// file, and the sequence translation must turn the input, played as terminal bytes, into keys
// without reading outside any set.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "manager/term/keysets.h"
#include "manager/term/sm_keys.h"
#include "manager/term/video_key_setup.h"
#include "vnt/sm_keys.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

const uint8_t *played;
size_t played_size;
size_t played_at;

// The terminal: the fuzz input's bytes (NUL as 1, since 0 means none), then the end of input.
int play(int)
{
    if (played_at >= played_size)
        return 0;
    int byte = played[played_at++];
    return byte ? byte : 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int status = sm_keyinit(data, static_cast<long>(size));
    require(status == 0 || (status <= -3 && status >= -7));
    for (const KeySet *set = sm_keyset_first(); set; set = set->next) {
        require(set->count >= 0 && set->count <= static_cast<int>(size));
        for (int i = 0; i < set->count; i++)
            if (set->entries[i].label)
                require(std::strlen(set->entries[i].label) < size);
    }
    for (int key = 0; key < 400; key++)
        require(sm_keylabel(key) != nullptr);

    played = data;
    played_size = size < 512 ? size : 512;
    played_at = 0;
    sm_key_device(play);
    sm_isabort(0);
    for (int reads = 0; reads < 1024; reads++)
        if (sm_getkey() == ABORT)
            break;
    sm_key_device(nullptr);
    sm_keys_forget();
    sm_keyset_free_all();
    return 0;
}
