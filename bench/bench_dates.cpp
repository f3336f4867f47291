// Dates: formatting and parsing by the runtime's format language against strftime and
// strptime with the same formats, over 1024 different timestamps. Before the timing starts
// every timestamp is formatted and parsed both ways and the answers compared, so the two
// sides do the same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "vnt/sm_date.h"

namespace {

// Pairs two spellings of one layout. The timings are comparable only while both give the same
// text, which checked_texts tests for each timestamp.
struct Format {
    const char *vnt;       // with its clock flag
    const char *reference; // the same layout for strftime/strptime
};

const Format kFormats[] = {
    {"n%4y-%0m-%0d %0h:%0M:%0s", "%Y-%m-%d %H:%M:%S"},
    {"n%0d/%0m/%4y", "%d/%m/%Y"},
    {"n%3d %0d %3m %4y %0h:%0M", "%a %d %b %Y %H:%M"},
};
// Indexed in step with kFormats. The registration loop at the end runs to a literal 3, so a new
// layout needs an entry in both arrays and a higher bound there.
const char *const kFormatNames[] = {"datetime", "date", "names"};

constexpr int kValues = 1024; // a power of two: the next index is a mask, not a division

const std::vector<std::tm> &timestamps()
{
    // Built once on the first call and then shared, so each benchmark walks the same timestamps in
    // the same order.
    static const std::vector<std::tm> values = [] {
        std::vector<std::tm> out;
        // Spread over 1970-2100, seconds included.
        long long step = 4102444800LL / kValues + 7919;
        for (int i = 0; i < kValues; i++) {
            // The step is 4006293 + 7919 = 4014212 seconds, so i = 1 gives 1970-02-16 11:03:32
            // UTC. The product passes the end of the range at i = 1022, where the modulo brings it
            // back to 79864, or 22:11:04 on the first day.
            std::time_t t = static_cast<std::time_t>((i * step) % 4102444800LL);
            std::tm tm{};
            gmtime_r(&t, &tm);
            out.push_back(tm);
        }
        return out;
    }();
    return values;
}

SmDateTime to_date(const std::tm &tm)
{
    // The fields are copied without shifting their bases: the year stays counted from 1900 and the
    // month from 0. checked_texts relies on this when it compares the parsed state with a std::tm
    // directly.
    return SmDateTime{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                      tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
}

std::string reference_text(const std::tm &tm, const Format &format)
{
    char text[128];
    // strftime returns the length without the terminator, or 0 when the text does not fit, which
    // would give an empty string here.
    size_t n = std::strftime(text, sizeof text, format.reference, &tm);
    return std::string(text, n);
}

// The texts of every timestamp, checked to be the same on both sides; empty on a difference.
std::vector<std::string> checked_texts(const Format &format, std::string *problem)
{
    bench::load_messages();
    std::vector<std::string> texts;
    for (const std::tm &tm : timestamps()) {
        std::string expected = reference_text(tm, format);
        SmDateTime value = to_date(tm);
        std::string ours = sm_udtime(&value, format.vnt);
        if (ours != expected) {
            *problem = "format differs: " + ours + " | " + expected;
            return {};
        }
        // A result of 0 means the text was parsed. The values are not returned but left in the
        // state that sm_date_state points to, so that state is read only after this call.
        if (sm_date_parse(format.vnt, expected.c_str()) != 0) {
            *problem = "parse failed: " + expected;
            return {};
        }
        std::tm parsed{};
        if (!strptime(expected.c_str(), format.reference, &parsed)) {
            *problem = "strptime failed: " + expected;
            return {};
        }
        const SmDateTime &state = *sm_date_state();
        // The hour is compared only when the reference format contains an H. The date layout has
        // none, so there strptime leaves the hour at the zero set above.
        if (state.year != parsed.tm_year || state.mon != parsed.tm_mon ||
            state.mday != parsed.tm_mday ||
            (std::strchr(format.reference, 'H') && state.hour != parsed.tm_hour)) {
            *problem = "parsed values differ: " + expected;
            return {};
        }
        texts.push_back(expected);
    }
    return texts;
}

void format_vnt(benchmark::State &state, int layout)
{
    const Format &format = kFormats[layout];
    std::string problem;
    // An empty result can only mean a failure, since there are 1024 timestamps and each one that
    // passes adds a text.
    if (checked_texts(format, &problem).empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // Converted before the loop, so that the cost of to_date stays out of the timing.
    std::vector<SmDateTime> values;
    for (const std::tm &tm : timestamps())
        values.push_back(to_date(tm));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sm_udtime(&values[i], format.vnt));
        // Wraps without a branch: 1023 + 1 = 1024, and 1024 & 1023 = 0. This holds only while
        // kValues is a power of two and equals the number of values.
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void format_strftime(benchmark::State &state, int layout)
{
    const Format &format = kFormats[layout];
    const std::vector<std::tm> &values = timestamps();
    char text[128];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strftime(text, sizeof text, format.reference, &values[i]));
        // Makes the compiler treat the buffer as read, so the writes of strftime into it cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void parse_vnt(benchmark::State &state, int layout)
{
    const Format &format = kFormats[layout];
    std::string problem;
    // The texts to parse come from strftime and have already been parsed successfully by both
    // sides, so the loop does not check results.
    std::vector<std::string> texts = checked_texts(format, &problem);
    if (texts.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sm_date_parse(format.vnt, texts[i].c_str()));
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void parse_strptime(benchmark::State &state, int layout)
{
    const Format &format = kFormats[layout];
    std::string problem;
    std::vector<std::string> texts = checked_texts(format, &problem);
    if (texts.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // Reused for all the texts without being cleared, so no reset is timed.
    std::tm parsed{};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(strptime(texts[i].c_str(), format.reference, &parsed));
        benchmark::ClobberMemory();
        i = (i + 1) & (kValues - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Registered as "date_format_<layout>/vnt" and ".../strftime", and likewise for parsing.
const bool registered = [] {
    // Runs during static initialization, before main starts the benchmarks. f is passed on as the
    // layout argument and selects the entry of kFormats.
    for (int f = 0; f < 3; f++) {
        std::string layout = kFormatNames[f];
        benchmark::RegisterBenchmark(("date_format_" + layout + "/vnt").c_str(), format_vnt, f);
        benchmark::RegisterBenchmark(("date_format_" + layout + "/strftime").c_str(), format_strftime, f);
        benchmark::RegisterBenchmark(("date_parse_" + layout + "/vnt").c_str(), parse_vnt, f);
        benchmark::RegisterBenchmark(("date_parse_" + layout + "/strptime").c_str(), parse_strptime, f);
    }
    return true;
}();

} // namespace
