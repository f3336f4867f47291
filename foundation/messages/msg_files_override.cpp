// Override texts set at run time with sm_msg_set, kept in a four-level tree: level 1 is keyed
// by number / 4096 (the class), level 2 by number / 256, level 3 by number / 16 and level 4 by
// the number itself; siblings at a level are searched in turn. Only level-4 nodes carry a text
// (possibly null, which lets lookup fall through to the hook and the message files).
#include "foundation/messages/msg_files.h"
#include "vnt/sm_date.h"
#include "vnt/sm_memory.h"

namespace {

struct OverrideNode {
    unsigned key;
    OverrideNode *sibling;
    OverrideNode *child;
    unsigned number; // level 4 only
    char *text;      // level 4 only
};

OverrideNode *override_root = nullptr;

constexpr unsigned kLevelDivisors[4] = {4096, 256, 16, 1};

void free_nodes(OverrideNode *node)
{
    while (node) {
        OverrideNode *sibling = node->sibling;
        free_nodes(node->child);
        sm_ffree(node->text);
        sm_ffree(node);
        node = sibling;
    }
}

// The numbers whose texts feed settings cached elsewhere.
bool feeds_a_setting(unsigned number)
{
    switch (number) {
    case SM_ERROR:
    case SM_YES:
    case SM_NO:
    case SM_NULLEDIT:
    case SM_RP_NULL:
    case SM_DECIMAL:
        return true;
    default:
        return number >= FM_YR4 && number <= FM_DAY;
    }
}

} // namespace

const char *msg_override_find(unsigned number)
{
    OverrideNode *level = override_root;
    OverrideNode *node = nullptr;
    for (unsigned divisor : kLevelDivisors) {
        unsigned key = number / divisor;
        node = level;
        while (node && node->key != key)
            node = node->sibling;
        if (!node)
            return nullptr;
        level = node->child;
    }
    return node->text;
}

extern "C" int sm_msg_set(int number, const char *text)
{
    auto key_number = static_cast<unsigned>(number);
    char *copy = nullptr;
    if (text) {
        copy = sm_strdup(text);
        if (!copy)
            return -2;
    }
    OverrideNode **link = &override_root;
    OverrideNode *node = nullptr;
    for (unsigned divisor : kLevelDivisors) {
        unsigned key = key_number / divisor;
        while (*link && (*link)->key != key)
            link = &(*link)->sibling;
        if (!*link) {
            auto *fresh = static_cast<OverrideNode *>(sm_zalloc(sizeof(OverrideNode)));
            if (!fresh) {
                sm_ffree(copy);
                return -2;
            }
            fresh->key = key;
            *link = fresh;
        }
        node = *link;
        link = &node->child;
    }
    node->number = key_number;
    sm_ffree(node->text);
    node->text = copy;
    if (feeds_a_setting(key_number))
        msg_settings_refresh(key_number);
    return 0;
}

extern "C" void sm_msg_override_clear(void)
{
    if (!override_root)
        return;
    free_nodes(override_root);
    override_root = nullptr;
    msg_settings_refresh(0); // settings taken from overrides go back to the files' texts
}
