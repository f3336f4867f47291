// Fonts of screens written before fonts had their own edits: such files keep an object's font
// name in presentation text flag 4 and its underline in the display attribute.
#pragma once

// Writes that font into the object's font edits (98 name, 99 size, 100 style): the name from
// flag 4, underline on when the object's attribute has UNDERLN. An object with neither keeps
// its edits. 0, or 1 when the edits could not be stored.
int sm_font_upgrade_edits(int kind, void *object);
