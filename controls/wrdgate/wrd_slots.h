// The statement and select slots of the word-processor control: growable lists of texts that
// the application's scripts fill before a document is made. Setting a slot extends the list with
// empty slots up to it; appending needs the slot to exist in that same list. Slots are never
// removed: they serve every later document until the control goes.
#pragma once

#include <string>
#include <vector>

class WrdSlots {
public:
    // 0 done, 1 for a negative index (nothing changes).
    int set(int index, const std::string &text);
    // 0 done, 1 for an index outside the list (nothing changes).
    int append(int index, const std::string &text);
    // The slot's text; "" for a slot the list does not have.
    std::string at(size_t index) const { return index < slots_.size() ? slots_[index] : std::string(); }
    bool has(size_t index) const { return index < slots_.size(); }
    size_t size() const { return slots_.size(); }
    const std::vector<std::string> &texts() const { return slots_; }

private:
    std::vector<std::string> slots_;
};
