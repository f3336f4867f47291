// Properties of ActiveX controls as the runtime's property interface sees them: each ActiveX
// widget (widget type 20) keeps its control's properties as text strings, one per edit record
// {key 62, subkey 74}, "[(int)|(bool)|(color)|(date)]name[=value]". Every name met when a screen
// is loaded gets the property id 10240 + n and is reached as "ax_" + name on any ActiveX widget.
// Reading and setting go to the live control through the COM hook (operations
// SM_COM_GET_PROPERTY and SM_COM_SET_PROPERTY of vnt/sm_comhook.h) when one is installed, and
// to the stored string always; each leaves its outcome in the COM status.
#pragma once

#include "property/core/pr_request.h"

struct ObjIdNode;
struct SmWidget;

enum AxPropType { AX_PROP_TEXT = 0, AX_PROP_INT = 1, AX_PROP_BOOL = 2, AX_PROP_COLOR = 3, AX_PROP_DATE = 4 };

// Presentation-flag subkeys of an ActiveX widget: its class id and its property strings.
enum { AX_FLAG_CLASS_ID = 72, AX_FLAG_PROPERTIES = 74 };

// Registers the names of the widget's property strings (ActiveX widgets only).
void ax_prop_scan_widget(SmWidget *widget);
// Adds a name unless present or 1024 names are known.
void ax_prop_add_name(const char *name);
// "ax_" + a known name (case-insensitive): its id; -1 otherwise.
int ax_prop_lookup_id(const char *name);
// 1 for an id handed out to a name, else -1.
int ax_prop_is_id(int id);
// The class row that reads and writes an ActiveX property of a widget (kind 2), its single
// descriptor in *descriptor; null for other kinds or unknown ids.
const PropClassRow *ax_prop_descriptor(int id, int kind, const PropDescriptor **descriptor);
// The number of known names (tests).
int ax_prop_name_count();
// Forgets every name: for shut-down and tests only, as ids handed out name nothing after it.
void ax_prop_names_reset();

// Takes a property string apart: *name and *value point into a buffer of this module valid
// until the next call (value null when the string has no "="); a colour value comes back as
// decimal text. Either output may be null.
AxPropType ax_prop_parse(const char *string, const char **name, const char **value);
// "prefix name=value" (or "prefix name" without a value) in a scratch buffer; a colour value
// is given as decimal text and written in its colour form.
const char *ax_prop_format(AxPropType type, const char *name, const char *value);
// A colour in any of its written forms as decimal text, and back ("r/g/b", or "&H" and eight
// hexadecimal digits with a system colour's name); scratch buffers, null for no text.
const char *ax_color_parse(const char *text);
const char *ax_color_format(const char *decimal);
