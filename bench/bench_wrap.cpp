// Word-wrapped text: writing a long running text into a word-wrapped field (sm_pwrap, which
// clears the field and writes the whole text), replacing a stretch in its middle (sm_ww_write),
// and writing it a line at a time, for texts of 1,000 to 64,000 lines of 40 columns; beside the
// last, the same lines written as the occurrences of a plain scrolling array. The time per line
// should stay the same as the text grows: the complexity line Google Benchmark prints after each
// family says how the time grows with the number of lines.
//
// Figures (RelWithDebInfo, one run on a loaded machine), 1,000 / 4,000 / 16,000 / 64,000 lines:
//   sm_pwrap      before 1.0 / 5.4 / 48.5 / 641 ms (N^2: clearing asked every line for its
//                 protection, each line found from the first); after 1.2 / 4.8 / 18.5 / 71 ms (N)
//   sm_ww_write   before 0.005 / 0.012 / 0.043 / 42 ms (an edit that moved later lines by one
//                 laid out the rest of the text); after 0.009 / 0.018 / 0.066 / 0.17 ms
//   sm_o_putfield line by line, 1,000 / 4,000 / 16,000 / 64,000 lines: before 12 / 108 / 782 ms
//                 (16,000), N^2: each put found its line by summing the counts from the first
//                 line, and the text store walked its chunks from the first after every deletion
//                 or read near the top; after 9 / 39 / 134 / 542 ms (N): the line starts are kept
//                 until a line before them changes, the store goes straight to its last chunk.
//   plain array, the same occurrences: 0.34 / 1.4 / 5.6 / 23 ms (N).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "manager/display/model_slots.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "screen/stores/scroll_store.h"
#include "vnt/sm_field.h"

namespace {

constexpr int kWidth = 40;
constexpr int kMaxLines = 65000; // the screen file keeps an array's maximum in 16 bits

// A form with one word-wrapped field of kWidth columns, five rows on screen, kMaxLines lines
// (a plain scrolling array of as many occurrences when not wrapped).
struct WrapForm {
    SmScreen *screen = nullptr;

    explicit WrapForm(bool wrapped = true)
    {
        sm_model_slots_fill();
        screen = screen_new("wrapbench", 24, 80);
        if (!screen || screen_elements_reserve(screen, 5) != 0)
            return;
        SmWidget *notes = widget_new(screen, 1, 5, 2, 5, 1, 0, kWidth, 0);
        if (!notes)
            return;
        for (int i = 0; i < 5 && wrapped; i++)
            notes->first[i].bits[1] |= ATTR1_WRAP;
        const unsigned char record[8] = {0, 1, kMaxLines >> 8, kMaxLines & 0xff, 1, 0, kWidth, 0};
        if (screen_read_lengths(screen, record, sizeof record, 1) != 0)
            return;
        sm_cur_screen = screen;
    }
    ~WrapForm()
    {
        sm_cur_screen = nullptr;
        if (screen)
            screen_free(screen);
    }
    WrapForm(const WrapForm &) = delete;
    WrapForm &operator=(const WrapForm &) = delete;
    bool ready() const { return screen && sm_cur_screen == screen; }
};

// Words of 1 to 11 letters, a paragraph break now and then: about `lines` lines at kWidth.
std::string running_text(int lines)
{
    std::string text;
    unsigned seed = 12345;
    const size_t wanted = static_cast<size_t>(lines) * (kWidth - 6);
    while (text.size() < wanted) {
        seed = seed * 1103515245u + 12345u;
        int letters = 1 + static_cast<int>((seed >> 16) % 11);
        text.append(static_cast<size_t>(letters), static_cast<char>('a' + (seed >> 8) % 26));
        text += (seed >> 24) % 97 == 0 ? '\n' : ' ';
    }
    text.back() = 'z';
    return text;
}

void wrap_pwrap(benchmark::State &state)
{
    WrapForm form;
    if (!form.ready()) {
        state.SkipWithError("the form cannot be built");
        return;
    }
    const std::string text = running_text(static_cast<int>(state.range(0)));
    // Every timed write replaces a text as long as its own.
    if (sm_pwrap(1, text.c_str()) != 0) {
        state.SkipWithError("the text was not written");
        return;
    }
    for (auto _ : state) {
        if (sm_pwrap(1, text.c_str()) != 0) {
            state.SkipWithError("the text was not written");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
    state.counters["chars"] = static_cast<double>(text.size());
}

void wrap_replace_middle(benchmark::State &state)
{
    WrapForm form;
    if (!form.ready()) {
        state.SkipWithError("the form cannot be built");
        return;
    }
    const std::string text = running_text(static_cast<int>(state.range(0)));
    if (sm_pwrap(1, text.c_str()) != 0) {
        state.SkipWithError("the text was not written");
        return;
    }
    const int middle = static_cast<int>(text.size() / 2);
    const char *words[] = {"first second third ", "alpha beta gamma d "};
    int round = 0;
    for (auto _ : state) {
        if (sm_ww_write(1, words[round++ & 1], middle) <= 0) {
            state.SkipWithError("the text was not written");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

// The text written a line at a time, as occurrences (sm_o_putfield k = 1, 2, ...), each line a
// paragraph of its own that fits the width.
void wrap_put_lines(benchmark::State &state)
{
    WrapForm form;
    if (!form.ready()) {
        state.SkipWithError("the form cannot be built");
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int k = 1; k <= lines; k++)
        texts.push_back("line " + std::to_string(k) + " of the running text");
    for (auto _ : state) {
        sm_pwrap(1, "");
        for (int k = 1; k <= lines; k++)
            if (sm_o_putfield(1, k, texts[static_cast<size_t>(k - 1)].c_str()) != 0) {
                state.SkipWithError("a line was not written");
                return;
            }
    }
    state.SetComplexityN(state.range(0));
}

// The same lines written as the occurrences of a plain scrolling array.
void array_put_occurrences(benchmark::State &state)
{
    WrapForm form(false);
    if (!form.ready()) {
        state.SkipWithError("the form cannot be built");
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int k = 1; k <= lines; k++)
        texts.push_back("line " + std::to_string(k) + " of the running text");
    for (auto _ : state) {
        sm_clear_array(1);
        for (int k = 1; k <= lines; k++)
            if (sm_o_putfield(1, k, texts[static_cast<size_t>(k - 1)].c_str()) != 0) {
                state.SkipWithError("an occurrence was not written");
                return;
            }
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(array_put_occurrences)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(wrap_put_lines)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(wrap_pwrap)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(wrap_replace_middle)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
