// The text driver's writing: every byte goes through one write step, which collects a line in
// the device's line buffer and hands it on whole, to an output filter function when the device
// names one (a procedure of the application that prints or stores the lines itself) or to the
// output stream. A piece larger than the buffer is passed on in buffer-sized pieces, each one
// to the filter when there is one; nothing is ever written past the buffer.
#include "report/drivers/rw_text_state.h"

#include <cstring>

#include "report/services/rw_services.h"

int rw_text_put(RwTextState *state, const char *bytes, int length)
{
    if (!state->stream || length <= 0)
        return 0;
    return std::fwrite(bytes, 1, static_cast<std::size_t>(length), state->stream) == static_cast<std::size_t>(length)
               ? 0
               : 1;
}

int rw_text_flush(RwTextState *state)
{
    if (!state->buffer || state->buffered <= 0)
        return 0;
    const int length = state->buffered;
    state->buffered = 0;
    state->buffer[length] = '\0';
    if (state->filter && *state->filter) {
        switch (rw_call_named(state->filter, RW_FILTER_LINE, state->buffer)) {
        case 0: return rw_text_put(state, state->buffer, static_cast<int>(std::strlen(state->buffer)));
        case 1: return 0;
        default: return 1;
        }
    }
    return rw_text_put(state, state->buffer, length);
}

int rw_text_write(RwTextState *state, const char *text, int length, int flush)
{
    if (!text || !*text || length <= 0)
        return 0;
    if (!state->buffer || state->buffer_size < 2)
        return rw_text_put(state, text, length);
    // One byte of the buffer stays for the terminator the filter is handed.
    const int room = state->buffer_size - 1;
    int failed = 0;
    while (length > 0 && !failed) {
        if (state->buffered + length >= room && state->buffered > 0)
            failed = rw_text_flush(state);
        const int piece = length < room ? length : room;
        std::memcpy(state->buffer + state->buffered, text, static_cast<std::size_t>(piece));
        state->buffered += piece;
        text += piece;
        length -= piece;
        if (length > 0 && !failed)
            failed = rw_text_flush(state);
    }
    if (flush && !failed)
        failed = rw_text_flush(state);
    return failed;
}
