// Matching text against a compiled regular expression.
//
// Elements are taken in order from the start of the text. At the end of the text a blank is
// tried in place of a missing character, so field text reads as if blank-padded. Repetitions
// (a star, an interval) first take as many characters as they can, then give them back one
// at a time while the rest of the pattern is tried; when nothing matches, the attempt that got
// furthest into the text decides the answer, so the caller can show where the text went wrong.
//
// Work is bounded: without back references the answer of "the rest of the pattern from
// element i at text position p" depends on i and p alone and is remembered, which keeps a
// pattern of many stars polynomial; with back references every step counts against a budget,
// and a search that exhausts it is refused (answer 1) instead of running on.
#include <cstring>
#include <unordered_map>

#include "foundation/util/regex_internal.h"

using namespace vnt_regex;

namespace {

constexpr int kUnboundedRepeats = 20000;
constexpr long long kStepBudget = 2000000;

struct Outcome {
    int result; // 0 match, 1 mismatch, 2 text ended, 3 text left over
    int stop;   // just after where matching stopped
};

// The contenders of a failed search: the one that stopped furthest in the text decides.
struct Contenders {
    int stop = -1;
    bool any_ended = false;
    bool all_left_over = true;

    void add(const Outcome &outcome)
    {
        if (outcome.stop > stop) {
            stop = outcome.stop;
            any_ended = false;
            all_left_over = true;
        }
        if (outcome.stop == stop) {
            any_ended = any_ended || outcome.result == 2;
            all_left_over = all_left_over && outcome.result == 3;
        }
    }
    Outcome best() const { return {any_ended ? 2 : (all_left_over ? 3 : 1), stop}; }
};

class Matcher {
public:
    Matcher(const std::vector<Element> &elements, const char *text, bool whole)
        : elements_(elements), text_(text), length_(static_cast<int>(std::strlen(text))),
          whole_(whole)
    {
        for (const Element &element : elements)
            if (element.kind == RE_BACKREF)
                remember_ = false;
    }

    Outcome run(size_t i, int position);

private:
    bool fits(const Element &element, unsigned char c) const
    {
        switch (element.kind) {
        case RE_LITERAL: return c == element.operand;
        case RE_ANY: return true;
        case RE_CLASS: return sm_bitmap_has(element.class_record, c, 0, 1) != 0;
        default: return false;
        }
    }
    bool fits_at(const Element &element, int position) const
    {
        return position < length_ &&
               fits(element, static_cast<unsigned char>(text_[position]));
    }
    void repeats(const Element &element, int *minimum, int *maximum) const
    {
        if (element.flags & RE_INTERVAL) {
            *minimum = element.minimum;
            *maximum = element.maximum == RE_UNBOUNDED ? kUnboundedRepeats : element.maximum;
            if (*maximum < *minimum)
                *maximum = *minimum;
        } else {
            *minimum = 0;
            *maximum = kUnboundedRepeats;
        }
    }
    // Where a copy of the group's text at position first differs; -1 when it matches whole.
    int copy_differs(int group, int position) const
    {
        int start = group_start_[group], span = group_span(group);
        for (int k = 0; k < span; k++)
            if (position + k >= length_ || text_[position + k] != text_[start + k])
                return position + k;
        return -1;
    }
    int group_span(int group) const
    {
        int start = group_start_[group], end = group_end_[group];
        return (start < 0 || end < start) ? 0 : end - start;
    }

    Outcome repeat_single(size_t i, int position);
    Outcome search_single(size_t i, int position);
    Outcome repeat_backref(size_t i, int position);
    Outcome give_back(size_t i, int high, int low, int step, Outcome own);

    const std::vector<Element> &elements_;
    const char *text_;
    int length_;
    bool whole_;
    bool remember_ = true;
    long long budget_ = kStepBudget;
    int group_start_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int group_end_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<long long, Outcome> remembered_;
};

Outcome Matcher::run(size_t i, int position)
{
    for (;; i++) {
        if (--budget_ < 0)
            return {1, position + 1};
        const Element &element = elements_[i];
        bool repeated = (element.flags & (RE_STAR | RE_INTERVAL)) != 0;
        switch (element.kind) {
        case RE_END:
            return position >= length_ ? Outcome{0, position} : Outcome{3, position + 1};
        case RE_GROUP_START:
            group_start_[element.operand] = position;
            continue;
        case RE_GROUP_END:
            group_end_[element.operand] = position;
            continue;
        case RE_BACKREF: {
            if (repeated)
                return repeat_backref(i, position);
            int differs = copy_differs(element.operand, position);
            if (differs >= 0)
                return {1, differs + 1};
            position += group_span(element.operand);
            continue;
        }
        default:
            if (repeated)
                return repeat_single(i, position);
            if (fits_at(element, position)) {
                position++;
                continue;
            }
            if (position < length_)
                return {1, position + 1};
            if (fits(element, ' '))
                continue; // the blank rule: nothing consumed
            return {2, position + 1};
        }
    }
}

// Tries the rest of the pattern from high down to low; the repetition's own outcome is the
// first contender.
Outcome Matcher::give_back(size_t i, int high, int low, int step, Outcome own)
{
    if (!whole_ && high >= length_)
        return {0, high}; // typing: the text ran out inside the repetition
    Contenders contenders;
    contenders.add(own);
    Outcome answer{-1, 0};
    for (int position = high; position >= low; position -= step) {
        Outcome rest = run(i + 1, position);
        if (rest.result == 0) {
            answer = rest;
            break;
        }
        contenders.add(rest);
        if (budget_ < 0)
            break;
    }
    if (answer.result != 0)
        answer = contenders.best();
    return answer;
}

Outcome Matcher::repeat_single(size_t i, int position)
{
    if (!remember_)
        return search_single(i, position);
    long long key = static_cast<long long>(i) * (length_ + 2) + position;
    auto found = remembered_.find(key);
    if (found != remembered_.end())
        return found->second;
    Outcome answer = search_single(i, position);
    remembered_[key] = answer;
    return answer;
}

Outcome Matcher::search_single(size_t i, int position)
{
    const Element &element = elements_[i];
    int minimum, maximum;
    repeats(element, &minimum, &maximum);
    int p = position;
    for (int count = 0; count < minimum; count++) {
        if (fits_at(element, p)) {
            p++;
        } else if (p < length_) {
            return {1, p + 1};
        } else if (fits(element, ' ')) {
            break; // every further mandatory match is the same blank
        } else {
            return {2, p + 1};
        }
    }
    int low = p;
    int count = minimum;
    while (count < maximum && fits_at(element, p)) {
        p++;
        count++;
    }
    Outcome own;
    if ((element.flags & RE_INTERVAL) && count == maximum)
        own = {3, p + 1};
    else if (p < length_)
        own = {1, p + 1};
    else if (element.flags & RE_INTERVAL)
        own = {2, p + 1};
    else
        own = {element.kind == RE_ANY ? 2 : 1, p + 1};
    return give_back(i, p, low, 1, own);
}

Outcome Matcher::repeat_backref(size_t i, int position)
{
    const Element &element = elements_[i];
    int group = element.operand;
    int span = group_span(group);
    if (span == 0)
        return run(i + 1, position); // copies of nothing take nothing
    int minimum, maximum;
    repeats(element, &minimum, &maximum);
    int p = position;
    for (int count = 0; count < minimum; count++) {
        int differs = copy_differs(group, p);
        if (differs >= 0)
            return {1, differs + 1};
        p += span;
    }
    int low = p;
    int count = minimum;
    int differs = -1;
    while (count < maximum && (differs = copy_differs(group, p)) < 0) {
        p += span;
        count++;
    }
    Outcome own = count == maximum && (element.flags & RE_INTERVAL) ? Outcome{3, p + 1}
                                                                      : Outcome{1, differs + 1};
    if (count == maximum && !(element.flags & RE_INTERVAL))
        own = {1, p + 1};
    return give_back(i, p, low, span, own);
}

} // namespace

extern "C" int sm_re_match(const unsigned char *compiled, int length, const char *text, int *stop,
                           int whole)
{
    int unused = 0;
    if (!stop)
        stop = &unused;
    *stop = 0;
    std::vector<Element> elements;
    if (decode(compiled, length, &elements) < 0)
        return -1;
    Matcher matcher(elements, text ? text : "", whole != 0);
    Outcome outcome = matcher.run(0, 0);
    *stop = outcome.stop;
    return outcome.result;
}
