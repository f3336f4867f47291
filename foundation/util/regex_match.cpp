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
//
// A call allocates nothing in the usual case. A field's mask is matched again and again, so
// the last few forms are kept decoded, keyed by their bytes: a form seen before is compared,
// not decoded again. The remembered answers of a text of field size live in a table of module
// storage whose rows are the repeated elements and whose columns are text positions; each call
// stamps its entries with a fresh generation instead of clearing the table. Only a text so
// long that its table would not fit falls back to a map of the answers actually reached. The
// runtime has one thread and the matcher calls out to nothing, so neither the kept forms nor
// the table are ever used by two matches at once.
#include <cstdint>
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

// The table of remembered answers: an entry holds an answer of this call only when it carries
// this call's generation.
struct RememberedEntry {
    std::uint32_t generation;
    Outcome outcome;
};
constexpr size_t kTableEntries = size_t{1} << 15;
RememberedEntry remembered_table[kTableEntries];
std::uint32_t table_generation = 0;

std::uint32_t next_generation()
{
    if (++table_generation == 0) {
        // After 2^32 calls the stamps start again from a cleared table.
        std::memset(remembered_table, 0, sizeof remembered_table);
        table_generation = 1;
    }
    return table_generation;
}

// A compiled form kept decoded, with the table row of each element that repeats a single
// character (the answers the matcher remembers).
struct DecodedForm {
    bool valid;
    int used; // bytes of the form up to and including its end byte
    unsigned char bytes[SM_RE_MAX];
    int count;
    bool remember; // no back references: answers depend on element and position alone
    int repeated;  // rows of the table
    unsigned char row[kMaxElements];
    Element elements[kMaxElements];
};
constexpr int kKeptForms = 4;
DecodedForm kept_forms[kKeptForms];
int last_form = 0;
int next_form = 0;

// The decoded form of the first length bytes of compiled, or null when they are malformed.
// Decoding reads nothing past the end byte, so a kept form whose bytes begin the caller's
// bytes is the same form.
const DecodedForm *decoded_form(const unsigned char *compiled, int length)
{
    if (!compiled || length <= 0)
        return nullptr;
    int usable = length < SM_RE_MAX ? length : SM_RE_MAX;
    for (int n = 0; n < kKeptForms; n++) {
        int i = (last_form + n) % kKeptForms;
        const DecodedForm &form = kept_forms[i];
        if (form.valid && form.used <= usable &&
            std::memcmp(form.bytes, compiled, static_cast<size_t>(form.used)) == 0) {
            last_form = i;
            return &form;
        }
    }
    DecodedForm &form = kept_forms[next_form];
    form.valid = false;
    int used = decode(compiled, length, form.elements, &form.count);
    if (used < 0)
        return nullptr;
    std::memcpy(form.bytes, compiled, static_cast<size_t>(used));
    form.used = used;
    form.remember = true;
    form.repeated = 0;
    for (int k = 0; k < form.count; k++) {
        Element &element = form.elements[k];
        if (element.class_record) // into the kept copy, not the caller's bytes
            element.class_record = form.bytes + (element.class_record - compiled);
        if (element.kind == RE_BACKREF)
            form.remember = false;
        bool single = element.kind == RE_LITERAL || element.kind == RE_ANY ||
                      element.kind == RE_CLASS;
        form.row[k] = static_cast<unsigned char>(form.repeated);
        if (single && (element.flags & (RE_STAR | RE_INTERVAL)))
            form.repeated++;
    }
    form.valid = true;
    last_form = next_form;
    next_form = (next_form + 1) % kKeptForms;
    return &form;
}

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
    Matcher(const DecodedForm &form, const char *text, bool whole)
        : elements_(form.elements), row_(form.row), text_(text),
          length_(static_cast<int>(std::strlen(text))), whole_(whole), remember_(form.remember)
    {
        columns_ = static_cast<size_t>(length_) + 2;
        if (remember_ && static_cast<size_t>(form.repeated) * columns_ <= kTableEntries) {
            generation_ = next_generation();
            in_table_ = true;
        }
    }

    Outcome run(size_t i, int position);

private:
    bool fits(const Element &element, unsigned char c) const
    {
        switch (element.kind) {
        case RE_LITERAL: return c == element.operand;
        case RE_ANY: return true;
        case RE_CLASS: return class_contains(element.class_record, c);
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

    const Element *elements_;
    const unsigned char *row_;
    const char *text_;
    int length_;
    bool whole_;
    bool remember_;
    bool in_table_ = false;
    std::uint32_t generation_ = 0;
    size_t columns_ = 0;
    long long budget_ = kStepBudget;
    int group_start_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int group_end_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<long long, Outcome> remembered_; // only when the table is too small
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
    // When the rest begins with one character that must match (a literal or a class without
    // repetition), each position whose character does not fit is answered here as run()
    // would answer it: one step of the budget and a mismatch just after the position. Of a
    // run of such positions only the highest can change the contenders (their stops fall),
    // and only the sign of the budget is ever read, so a whole run is settled at once.
    const Element &next = elements_[i + 1];
    const bool single_next = (next.kind == RE_LITERAL || next.kind == RE_CLASS) &&
                             !(next.flags & (RE_STAR | RE_INTERVAL));
    int position = high;
    while (position >= low) {
        if (single_next && position < length_ && !fits_at(next, position)) {
            int first = position;
            long long steps = 0;
            do {
                steps++;
                position -= step;
            } while (position >= low && !fits_at(next, position));
            contenders.add(Outcome{1, first + 1});
            budget_ -= steps;
            if (budget_ < 0)
                break;
            continue;
        }
        Outcome rest = run(i + 1, position);
        if (rest.result == 0) {
            answer = rest;
            break;
        }
        contenders.add(rest);
        if (budget_ < 0)
            break;
        position -= step;
    }
    if (answer.result != 0)
        answer = contenders.best();
    return answer;
}

Outcome Matcher::repeat_single(size_t i, int position)
{
    if (!remember_)
        return search_single(i, position);
    if (in_table_) {
        size_t index = row_[i] * columns_ + static_cast<size_t>(position);
        if (remembered_table[index].generation == generation_)
            return remembered_table[index].outcome;
        Outcome answer = search_single(i, position);
        remembered_table[index] = RememberedEntry{generation_, answer};
        return answer;
    }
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
    const DecodedForm *form = decoded_form(compiled, length);
    if (!form)
        return -1;
    Matcher matcher(*form, text ? text : "", whole != 0);
    Outcome outcome = matcher.run(0, 0);
    *stop = outcome.stop;
    return outcome.result;
}
