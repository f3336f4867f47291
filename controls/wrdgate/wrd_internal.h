// What the word-processor control's two files share inside: the objects of one call, released
// in reverse order of their making when the call ends.
#pragma once

#include <memory>

#include "controls/wrdgate/wp_operations.h"
#include "controls/wrdgate/wrd_control.h"
#include "controls/wrdgate/wrd_ids.h"

struct WrdgateControlData::WordObjects {
    std::unique_ptr<WpDispatch> app, documents, document, window, pane, view, selection, search;

    ~WordObjects()
    {
        search.reset();
        selection.reset();
        view.reset();
        pane.reset();
        window.reset();
        document.reset();
        documents.reset();
        app.reset();
    }
};
