// Regular expressions: the runtime's matcher against the C library's regexec on ten field
// masks over the same 10,000 lines. The C library gets each mask anchored at both ends
// ("^...$"), since a field mask must match the whole text; both sides compile once, before the
// timing. Every line is first matched both ways and the answers compared.
#include <benchmark/benchmark.h>

#include <regex.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vnt/sm_regex.h"

namespace {

// Basic regular expressions: \{3\} is a count and \( \) a group, while bare parentheses stand for
// themselves, so the fifth mask accepts "(555) 123-4567". The last one needs the same word twice.
// A mask's place in the table becomes the number in its benchmark name.
const char *const kPatterns[] = {
    "[0-9]*",
    "[0-9]\\{3\\}-[0-9]\\{2\\}-[0-9]\\{4\\}",
    "[A-Z][a-z]*",
    "[A-Z][a-z]* [A-Z][a-z]*",
    "([0-9]\\{3\\}) [0-9]\\{3\\}-[0-9]\\{4\\}",
    "[A-Z]\\{2\\}[0-9]\\{5\\}",
    "[a-z.]*@[a-z]*\\.[a-z]\\{2,3\\}",
    "[0-9]*\\.[0-9][0-9]",
    "[^,]*,[^,]*,[^,]*",
    "\\([a-z]*\\) \\1",
};
constexpr int kPatternCount = sizeof kPatterns / sizeof kPatterns[0];
constexpr int kLines = 10000;

// Builds the lines once and shares them. The fixed seed gives the same lines on each run of the
// program, so times can be compared between runs.
const std::vector<std::string> &lines()
{
    static const std::vector<std::string> out = [] {
        std::mt19937 random(28);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto digits = [&](int n) {
            std::string s;
            for (int i = 0; i < n; i++)
                s += static_cast<char>('0' + pick(10));
            return s;
        };
        // Only the first letter can be a capital; a length of 0 gives an empty string.
        auto word = [&](int n, bool capital) {
            std::string s;
            for (int i = 0; i < n; i++)
                s += static_cast<char>((capital && i == 0 ? 'A' : 'a') + pick(26));
            return s;
        };
        std::vector<std::string> result;
        for (int i = 0; i < kLines; i++) {
            // Cases 0 to 9 each produce the form that the mask at the same index accepts, except
            // that case 9 repeats its word only about half the time. The last two forms fit none
            // of the masks, so the matchers also have to reject lines.
            switch (pick(12)) {
            case 0: result.push_back(digits(1 + pick(12))); break;
            case 1: result.push_back(digits(3) + "-" + digits(2) + "-" + digits(4)); break;
            case 2: result.push_back(word(3 + pick(10), true)); break;
            case 3: result.push_back(word(3 + pick(8), true) + " " + word(3 + pick(10), true)); break;
            case 4: result.push_back("(" + digits(3) + ") " + digits(3) + "-" + digits(4)); break;
            case 5: result.push_back(word(1, true) + word(1, true) + digits(5)); break;
            case 6: result.push_back(word(3 + pick(8), false) + "." + word(2 + pick(6), false) + "@" +
                                     word(4 + pick(6), false) + "." + word(2 + pick(2), false));
                break;
            case 7: result.push_back(digits(1 + pick(6)) + "." + digits(2)); break;
            case 8: result.push_back(word(pick(8), false) + "," + digits(pick(6)) + "," + word(pick(9), true)); break;
            case 9: {
                std::string w = word(1 + pick(7), false);
                result.push_back(w + " " + (pick(2) ? w : word(1 + pick(7), false)));
                break;
            }
            case 10: result.push_back(word(5 + pick(20), false) + " " + digits(pick(5))); break;
            default: {
                // Near misses: a valid form with one character changed.
                std::string s = digits(3) + "-" + digits(2) + "-" + digits(4);
                // Any of the 11 characters may be hit, a dash included: "123-45-6789" can become
                // "123x45-6789", which fails only at the fourth character.
                s[static_cast<size_t>(pick(static_cast<int>(s.size())))] = 'x';
                result.push_back(s);
                break;
            }
            }
        }
        return result;
    }();
    return out;
}

// Both compiled forms of one mask and the result of their check. With ok false and problem empty
// the mask has not been tried yet; afterwards exactly one of the two is set. The compiled forms
// are kept until the program ends.
struct Compiled {
    unsigned char form[SM_RE_MAX];
    int length = 0;
    regex_t reference{};
    bool ok = false;
    std::string problem;
};

// Compiles both sides and compares their answers on every line.
Compiled &compiled(int which)
{
    static Compiled table[kPatternCount];
    Compiled &c = table[which];
    // The two benchmarks of a mask share its entry, so the work is done once and a failure is
    // remembered instead of tried again.
    if (c.ok || !c.problem.empty())
        return c;
    int position = 0;
    if (sm_re_compile(kPatterns[which], c.form, &c.length, &position) != 0) {
        c.problem = "sm_re_compile failed";
        return c;
    }
    // Unanchored, regexec would accept a match anywhere in the line, and "[0-9]*" would match all
    // of them through the empty string. Without REG_EXTENDED the mask is read as a basic
    // expression.
    std::string anchored = std::string("^") + kPatterns[which] + "$";
    if (regcomp(&c.reference, anchored.c_str(), REG_NOSUB) != 0) {
        c.problem = "regcomp failed";
        return c;
    }
    int matches = 0;
    for (const std::string &line : lines()) {
        int stop = 0;
        // Both matchers answer 0 for a match.
        bool ours = sm_re_match(c.form, c.length, line.c_str(), &stop, 1) == 0;
        bool theirs = regexec(&c.reference, line.c_str(), 0, nullptr, 0) == 0;
        if (ours != theirs) {
            c.problem = "answers differ on \"" + line + "\"";
            return c;
        }
        matches += ours;
    }
    // Two matchers that reject everything would agree as well, so a mask must accept at least one
    // line to count as checked.
    if (matches == 0) {
        c.problem = "no line matches";
        return c;
    }
    c.ok = true;
    return c;
}

void match_vnt(benchmark::State &state, int which)
{
    // Compiling, checking and making the lines all happen here, before the loop starts the clock.
    Compiled &c = compiled(which);
    if (!c.ok) {
        state.SkipWithError(c.problem.c_str());
        return;
    }
    const std::vector<std::string> &text = lines();
    for (auto _ : state) {
        int matched = 0;
        for (const std::string &line : text) {
            int stop = 0;
            matched += sm_re_match(c.form, c.length, line.c_str(), &stop, 1) == 0;
        }
        // Keeps the compiler from dropping the matching because its sum is not used.
        benchmark::DoNotOptimize(matched);
    }
    // Lets the output show lines matched per second: 10,000 for each iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void match_regexec(benchmark::State &state, int which)
{
    Compiled &c = compiled(which);
    if (!c.ok) {
        state.SkipWithError(c.problem.c_str());
        return;
    }
    const std::vector<std::string> &text = lines();
    for (auto _ : state) {
        int matched = 0;
        // No match positions are asked for, in keeping with REG_NOSUB; only the yes or no is
        // counted.
        for (const std::string &line : text)
            matched += regexec(&c.reference, line.c_str(), 0, nullptr, 0) == 0;
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}

// Registered as "regex_<n>/vnt" and "regex_<n>/regexec", n the pattern's place in the table.
const bool registered = [] {
    // Runs while the program's globals are initialized, so the benchmarks exist before main starts
    // them; the constant is only there to trigger this.
    for (int i = 0; i < kPatternCount; i++) {
        char work[32];
        // Two digits keep the names in table order when they are sorted as text, as in the ratio
        // table of bench_main.cpp.
        std::snprintf(work, sizeof work, "regex_%02d", i);
        benchmark::RegisterBenchmark((std::string(work) + "/vnt").c_str(), match_vnt, i);
        benchmark::RegisterBenchmark((std::string(work) + "/regexec").c_str(), match_regexec, i);
    }
    return true;
}();

} // namespace
