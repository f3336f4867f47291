// The blob variable record, shared by the variables and the filter built into the runtime.
#pragma once

#include <string>
#include <vector>

#include "vnt/dm.h"

struct DmBlobVar {
    DmBlobVar *next = nullptr;
    std::string name;
    int kind = 4;        // a filter function
    std::string option;  // the filter's name
    int (*filter)(int code) = nullptr;
    int occurrences = 1;
    int current = 0;     // current occurrence, 0 none
    void *data = nullptr; // transfer state of the current occurrence
    int data_length = 0;
    int position = 0;
    int total = 0;
    int suspend = 0;
    char *user_text = nullptr; // the multi-line-text filter: its text field
    std::vector<DmBlobChunk *> chunks;
};

// A blob variable of the current engine.
DmBlobVar *dm_blob_find(const char *name);
