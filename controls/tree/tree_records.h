// The document tree's records and its item data word. Every tree item keeps 32 bits: the kind
// in the top four, the value below; readers take the value from the low 24 bits.
//   kind 1 cabinet        value kvn_cabinet.id
//   kind 2 folder         index of its record in the folder list
//   kind 3 document type  kvn_document.doc_type_id
//   kind 4 document       index of its record in the document list
#pragma once

#include <cstdint>
#include <string>

#include "controls/tree/tree_view.h"

constexpr int kTreeKindCabinet = 1;
constexpr int kTreeKindFolder = 2;
constexpr int kTreeKindDocType = 3;
constexpr int kTreeKindDocument = 4;

inline std::uint32_t tree_item_data(int kind, int value)
{
    return static_cast<std::uint32_t>(kind) << 28 | (static_cast<std::uint32_t>(value) & 0x0FFFFFFFu);
}
inline int tree_item_kind(std::uint32_t data) { return static_cast<int>(data >> 28); }
inline int tree_item_value(std::uint32_t data) { return static_cast<int>(data & 0xFFFFFFu); }

// A cabinet of kvn_cabinet, in seq_no order; its tree item once a folder row names it.
struct CabinetRecord {
    virtual ~CabinetRecord() = default;
    TreeItem item = 0;
    int cabinet_id = 0;
    std::string description;
    std::string icon_location; // a bitmap file
};

// The code type of a cabinet's cross references: cabinets 1-6 by their table, other ids
// below 100 none (0), 100 and above 7.
int tree_code_type(int cabinet_id);
