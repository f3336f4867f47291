// The report screen's extension record: a screen carries a report tree when this record is
// attached and holds one. The record itself is made when a tree is loaded or stored.
#include "report/nodes/rw_node.h"

#include "screen/objects/ext_chain.h"

RwScreenExt *rw_screen_ext(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    return reinterpret_cast<RwScreenExt *>(ext_find(screen->head.ext, EXT_REPORT));
}

RwNode *rw_screen_tree(SmScreen *screen)
{
    RwScreenExt *ext = rw_screen_ext(screen);
    return ext ? ext->tree : nullptr;
}
