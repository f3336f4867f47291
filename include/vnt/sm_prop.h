/* Properties: every object named by an object id (sm_prop_id.h) has numbered properties that
 * native code and scripts read and write through one interface, as an integer, a text or a
 * double, for the object as a whole, one occurrence of a widget, or one item of a multi-item
 * property. Property sets (names, ids, classes and handlers) are registered at start-up; the
 * ids of each set lie above its base.
 *
 * Calls answer 0 or a positive handler value, or a negative property error that sm_prop_error
 * keeps until the next call. Texts handed back live in the runtime's scratch ring (ten buffers
 * of 256 bytes) or inside the object: copy them before ten further calls. */
#ifndef VNT_SM_PROP_H
#define VNT_SM_PROP_H

#include "vnt/sm_prop_id.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bases of the property sets. */
#define PR_CORE 0
/* The bases are multiples of 1024 and a set's ids lie above its base, so two neighbouring sets
   stay apart as long as a set uses offsets 1 to 1023. For example PR_ICON is 3075, which is PR_PI
   + 3. The core set starts at 0, so its ids must stay below this value; the highest one listed
   here is 534. */
#define PR_DBI 1024
#define PR_RW 2048
#define PR_PI 3072
/* The ids of this set are in sm_pi_props.h, which includes this header; they run from 3075 to
   3328. The base is not a property itself and must not be passed as one. */
#define PR_RTL 4096
#define PR_CASE 5120
#define PR_TPI 6144
/* The blocks are not all adjacent: PR_TPI is 6 * 1024 and this base is 9 * 1024, so a set number
   cannot be found by counting the names above. The ids of this set stand further down, from 9217
   to 9269. */
#define PR_WEB 9216
/* This is a set base. The widget type of a similar name is PV_ACTIVEX (20), and since both are
   plain integers the compiler does not notice a mix-up. */
#define PR_ACTIVEX 10240

/* Property errors. */
#define PR_E_ERROR (-1)
/* The error codes are all negative because calls also answer 0 or a positive handler value on
   success. Test a setter's answer with "< 0"; a test with "!= 0" would take a positive handler
   result for a failure. */
#define PR_E_MALLOC (-2)
#define PR_E_OBJID (-3)
/* PR_E_OBJECT (-4) is in sm_prop_id.h */
#define PR_E_ITEM (-5)
#define PR_E_PROP (-6)
#define PR_E_PROP_ITEM (-7)
#define PR_E_PROP_VAL (-8)
#define PR_E_CONVERT (-9)
#define PR_E_OBJ_TYPE (-10)
#define PR_E_RANGE (-11)
/* Kept apart from PR_E_RANGE so that the user does not see two messages for one bad value. No
   message number below belongs to it, and code that turns errors into messages has to leave it
   out. */
#define PR_E_RANGE_ERR (-12) /* the range message has been shown already */
#define PR_E_NO_SET (-13)
/* A second block starts here, from -100 to -109, and -14 to -99 are not used in this list. Code
   that turns an error into a table index therefore needs two ranges, not one. */
#define PR_E_BEYOND_SCREEN (-100)
#define PR_E_WW_SCROLLING (-101)
#define PR_E_NO_SYNC (-102)
#define PR_E_TOO_BIG (-103)
#define PR_E_BAD_MASK (-104)
#define PR_E_NO_KEYSTRUCT (-105)
#define PR_E_SORT_FUNC (-106)
#define PR_E_NO_SORT_FUNC (-107)
#define PR_E_DATA_FORMAT (-108)
#define PR_E_ARGS (-109)

/* Messages of the property errors (class 8) and of range checks. */
#ifndef SM_MUSTBE
#define SM_MUSTBE 33077
#endif
#ifndef SM_BETWEEN
/* Each message number has its own guard, so a header included earlier may have defined the name
   already and its value then stands. The values have to agree, because otherwise the order of
   includes would decide which number a source file uses. The class is the number divided by 4096:
   33079 is 8 * 4096 + 311. */
#define SM_BETWEEN 33079
#endif
#ifndef SM_ATLEAST
#define SM_ATLEAST 33080
#endif
#ifndef SM_ATMOST
#define SM_ATMOST 33081
#endif
#ifndef SM_PR_ERROR
/* This number goes with PR_E_ERROR (-1). PR_E_MALLOC (-2) has no message name of its own in this
   list, which is why the next number already belongs to -3. */
#define SM_PR_ERROR 33082
#endif
#ifndef SM_PR_OBJID
/* From here to SM_PR_RANGE the number is 33080 minus the error code: PR_E_OBJID (-3) gives 33083
   and PR_E_RANGE (-11) gives 33091. The rule holds for no code outside -3 to -11, so do not extend
   it to the others. */
#define SM_PR_OBJID 33083
#endif
#ifndef SM_PR_OBJECT
#define SM_PR_OBJECT 33084
#endif
#ifndef SM_PR_ITEM
#define SM_PR_ITEM 33085
#endif
#ifndef SM_PR_PROP
#define SM_PR_PROP 33086
#endif
#ifndef SM_PR_PROP_ITEM
#define SM_PR_PROP_ITEM 33087
#endif
#ifndef SM_PR_PROP_VAL
#define SM_PR_PROP_VAL 33088
#endif
#ifndef SM_PR_CONVERT
#define SM_PR_CONVERT 33089
#endif
#ifndef SM_PR_OBJ_TYPE
#define SM_PR_OBJ_TYPE 33090
#endif
#ifndef SM_PR_RANGE
#define SM_PR_RANGE 33091
#endif
#ifndef SM_PR_NO_SET
/* The run shifts by one here because -12 has no message: PR_E_NO_SET (-13) goes with 33092, while
   33080 minus the code would give 33093, the number of SM_PR_BYND_SCRN. */
#define SM_PR_NO_SET 33092
#endif
#ifndef SM_PR_BYND_SCRN
/* For the second block the number is 32993 minus the code, from PR_E_BEYOND_SCREEN (-100, 33093)
   to PR_E_BAD_MASK (-104, 33097). After that the numbers jump and have to be matched by name. */
#define SM_PR_BYND_SCRN 33093
#endif
#ifndef SM_PR_WW_SCROLL
#define SM_PR_WW_SCROLL 33094
#endif
#ifndef SM_PR_NO_SYNC
#define SM_PR_NO_SYNC 33095
#endif
#ifndef SM_PR_TOO_BIG
#define SM_PR_TOO_BIG 33096
#endif
#ifndef SM_PR_BAD_MASK
#define SM_PR_BAD_MASK 33097
#endif
#ifndef SM_PR_NO_KEYSTRUCT
/* PR_E_NO_KEYSTRUCT (-105) goes with this number; the arithmetic of the preceding five would give
   33098. */
#define SM_PR_NO_KEYSTRUCT 33100
#endif
#ifndef SM_PR_NO_SORT_FUNC
/* This is the message of PR_E_NO_SORT_FUNC (-107). PR_E_SORT_FUNC (-106) and PR_E_ARGS (-109) have
   no message name in this list, so a translation from code to message needs a fallback for them. */
#define SM_PR_NO_SORT_FUNC 33149
#endif
#ifndef SM_QUERYENDSESSION
/* This number and the next match no PR_E_ code. They are message numbers, not to be confused with
   the property ids PR_QUERYENDSESSION (168) and PR_ENDSESSION (169). */
#define SM_QUERYENDSESSION 33139
#endif
#ifndef SM_NOENDSESSION
#define SM_NOENDSESSION 33140
#endif
#ifndef SM_PR_DATA_FORMAT
#define SM_PR_DATA_FORMAT 33150
#endif

/* What the widget_type property answers for objects that are no widget, and other values of
 * the properties of this set. */
#define PV_BOX 13
/* These answers share one number space with the widget types further down, because the same
   property returns both. Widgets take 1 to 12 and 20, the other objects 13 to 18, 22, 23 and
   numbers from 100 up. A new type needs a number that is free in both lists. */
#define PV_HORIZONTAL_LINE 14
#define PV_VERTICAL_LINE 15
#define PV_GRID_FRAME 16
#define PV_GRAPH 17
#define PV_REPORT_AREA 18
/* The numbering skips from 18 to 22 here; 20 is taken by PV_ACTIVEX in the widget list below. */
#define PV_CARD 22
#define PV_DECK 23
#define PV_SCREEN 100
#define PV_GROUP 101
/* A static label counts as an object that is no widget, while PV_DYNAMIC_LABEL (1) is a widget
   type. Code that handles labels of both sorts has to test for two values far apart. */
#define PV_STATIC_LABEL 102
#define PV_TABLE_VIEW 104
#define PV_SYNC_GROUP 105
#define PV_APPLICATION 106
#define PV_COMPONENT 108
#define PV_FRAMESET 109
#define PV_SPLITTER 110
#define PV_PANE 111
/* Far above every other PV_ value in this header, so it cannot collide with an ordinary value of a
   property that also accepts it. */
#define PV_DEFAULT 9999
/* From here the small numbers start again for each property: 0 is PV_CONSTANT_DATA,
   PV_FILL_AT_POPUP, PV_0_OR_1, PV_FRAME_SCROLLING_NO and PV_SERVER_NONE. A value can be turned
   back into a name only when the property it was read from is known. */
#define PV_CONSTANT_DATA 0
#define PV_EXTERNAL_SCREEN 1
#define PV_FILL_AT_POPUP 0
#define PV_FILL_AT_INIT 1
#define PV_0_OR_1 0
/* The digit in these names is not a general rule for the value: PV_1 happens to be 1, but
   PV_0_OR_1 is 0 and PV_ANY is 2. */
#define PV_1 1
#define PV_ANY 2
#define PV_FRAME_SCROLLING_NO 0
#define PV_FRAME_SCROLLING_YES 1
#define PV_FRAME_SCROLLING_AUTO 2
#define PV_SERVER_NONE 0

/* Widget types (the widget_type property and the type masks of the widget rows). */
#define PV_DYNAMIC_LABEL 1
/* The widget types run without a gap up to PV_COMBO_BOX (12), and the next number, 13, is already
   PV_BOX. A loop or table over the widget types must therefore stop at 12 and treat PV_ACTIVEX
   separately. */
#define PV_SINGLE_LINE_TEXT 2
#define PV_MULTILINE_TEXT 3
#define PV_PUSH_BUTTON 4
#define PV_TOGGLE_BUTTON 5
#define PV_RADIO_BUTTON 6
#define PV_CHECK_BOX 7
#define PV_OPTION_MENU 8
#define PV_LIST_BOX 9
#define PV_HORIZONTAL_SCALE 10
#define PV_VERTICAL_SCALE 11
#define PV_COMBO_BOX 12
/* The one widget type outside the run 1 to 12. A range test such as "type <= PV_COMBO_BOX" misses
   it, and "type <= PV_ACTIVEX" would let in boxes, lines and graphs (13 to 18). */
#define PV_ACTIVEX 20
/* keystroke_filter: character classes. */
#define PV_UNFILTERED 0
#define PV_DIGITS_ONLY 1
#define PV_YES_NO 2
#define PV_ALPHABETIC 3
#define PV_NUMERIC 4
#define PV_ALPHANUMERIC 5
#define PV_REGULAR_EXP 6
/* This is a value of the filter property, whereas PR_EDIT_MASK (318) is a property id. The same
   pair of prefixes exists for PV_REGULAR_EXP (6) and PR_REGULAR_EXP (320); the wrong prefix
   compiles and names something else. */
#define PV_EDIT_MASK 7
/* convert_case, justification, data_formatting, sort_order, column_click_action. */
#define PV_UPPER 1
#define PV_LOWER 2
/* PV_LEFT, PV_CENTER and PV_RIGHT also serve horiz_anchor of the presentation set, so a change
   here reaches sm_pi_props.h too. The vertical values there follow the same scale, with PV_TOP 0
   and PV_BOTTOM 2. */
#define PV_LEFT 0
#define PV_CENTER 1
#define PV_RIGHT 2
#define PV_NONE 0
#define PV_DATE_TIME 1
#define PV_DATA_MASK 2
/* This shares the value 2 with PV_LOWER, PV_RIGHT and PV_DATA_MASK. Each of them is meaningful
   only for its own property, so compare a value only with the constants of the property it came
   from. */
#define PV_LEXICOGRAPHIC 2
#define PV_SORT 1
#define PV_CUSTOM 10

/* Built-in property ids (set base PR_CORE), by id. */
#define PR_MEMO1                                 1
/* The memo ids equal their digit, so memo n is PR_MEMO1 + n - 1 for n from 1 to 9. Property ids
   start at 1 because 0 ends the argument lists of sm_prop_get and sm_prop_set; an id of 0 could
   not be passed through them. */
#define PR_MEMO2                                 2
#define PR_MEMO3                                 3
#define PR_MEMO4                                 4
#define PR_MEMO5                                 5
#define PR_MEMO6                                 6
#define PR_MEMO7                                 7
#define PR_MEMO8                                 8
#define PR_MEMO9                                 9
#define PR_FG_COLOR_TYPE                         10
/* Colours come as three ids in the order type, name, number: 10 to 12 for the foreground and 13 to
   15 for the background. The border repeats the pattern at 31 to 36, so a border id is the plain
   one plus 21. */
#define PR_FG_COLOR_NAME                         11
#define PR_FG_COLOR_NUM                          12
#define PR_BG_COLOR_TYPE                         13
#define PR_BG_COLOR_NAME                         14
#define PR_BG_COLOR_NUM                          15
#define PR_UNDERLINE                             16
#define PR_BLINK                                 17
#define PR_DIM                                   18
#define PR_REVERSE                               19
/* Not the same as PR_ATTRIBUTES (9229), which belongs to the web set. */
#define PR_ATTRIB                                20
#define PR_PASSWORD_FIELD                        21
#define PR_PASSWORD_CHAR                         22
#define PR_FONT_NAME                             25
#define PR_POINT_SIZE                            26
#define PR_BOLD                                  27
#define PR_ITALIC                                28
/* A property of its own beside PR_UNDERLINE (16); the two ids differ, so setting one does not name
   the other. */
#define PR_UNDERLINED                            29
#define PR_TITLE                                 30
#define PR_BORDER_FG_COLOR_TYPE                  31
#define PR_BORDER_FG_COLOR_NAME                  32
#define PR_BORDER_FG_COLOR_NUM                   33
#define PR_BORDER_BG_COLOR_TYPE                  34
#define PR_BORDER_BG_COLOR_NAME                  35
#define PR_BORDER_BG_COLOR_NUM                   36
#define PR_BORDER                                37
#define PR_BORDER_STYLE                          38
#define PR_DIALOG                                39
#define PR_TITLE_BAR                             40
#define PR_RESIZEABLE                            41
#define PR_RESIZE_FUNCTION                       42
#define PR_NUMFLDS                               43
#define PR_NUMGRPS                               44
#define PR_FLDNUM                                45
#define PR_SIBLING                               46
#define PR_NAME                                  47
#define PR_SYSTEM_MENU                           48
#define PR_ENTRY_FUNCTION                        50
#define PR_EXIT_FUNCTION                         51
#define PR_CONTROL_STRING                        52
#define PR_FOCUS_PROTECTION                      53
#define PR_MENU_NAME                             54
#define PR_MENU_SCRIPT_FILE                      55
#define PR_NEXT_TAB_STOP                         56
#define PR_ALT_NEXT_TAB_STOP                     57
#define PR_PREV_TAB_STOP                         58
#define PR_ALT_PREV_TAB_STOP                     59
#define PR_STATUS_LINE_TEXT                      60
#define PR_EXTERNAL_HELP_TAG                     61
#define PR_HELP_SCREEN                           62
/* A second name for the id of PR_HELP_SCREEN. Where two names share a number, a switch can have a
   case for only one of them, since duplicate case values do not compile, and a property id alone
   does not tell which name the caller wrote. */
#define PR_QEL_HELP_SCREEN                       62
#define PR_SELECTION_SCREEN                      63
#define PR_AUTO_HELP                             64
#define PR_AUTO_ITEM                             65
#define PR_TOOLTIP                               66
/* Same id as PR_TOOLTIP, while PR_TOOLTIP_STYLE below is a property of its own. */
#define PR_TOOLTIP_TEXT                          66
#define PR_TOOLTIP_STYLE                         67
#define PR_VSTLINE                               70
#define PR_VSTCOLM                               71
#define PR_VNLINES                               72
#define PR_VNCOLMS                               73
#define PR_VOFLINE                               74
#define PR_VOFCOLM                               75
#define PR_HEIGHT                                76
#define PR_WIDTH                                 77
#define PR_VALIDATION_FUNC                       91
#define PR_NO_VALIDATION                         92
#define PR_DOUBLE_CLICK                          93
#define PR_START_ROW                             100
#define PR_START_COLUMN                          101
#define PR_END_ROW                               102
#define PR_END_COLUMN                            103
#define PR_LENGTH                                104
#define PR_MAX_DATA_LENGTH                       105
#define PR_SHIFT_INCREMENT                       106
#define PR_HOR_SCROLL_BAR                        107
#define PR_CURRENT_OFFSET                        108
#define PR_ARRAY_SIZE                            109
#define PR_SPACING                               110
#define PR_HORIZONTAL                            111
#define PR_ONSCREEN_ROWS                         112
#define PR_SCROLLING                             113
#define PR_MAX_OCCURRENCES                       114
#define PR_NUM_OCCURRENCES                       115
#define PR_SCROLL_INCREMENT                      116
#define PR_VERT_SCROLL_BAR                       117
#define PR_CIRCULAR                              118
#define PR_ALT_SCROLL_FUNC                       119
#define PR_FIRST_OCCURRENCE                      120
#define PR_ONSCREEN_COLUMNS                      121
#define PR_ACTIVE                                122
#define PR_HIDDEN                                123
#define PR_GROUP                                 124
#define PR_SELECTED                              125
#define PR_AUTOTAB                               126
#define PR_SIZE_TO_CONTENTS                      127
#define PR_MEMBER                                128
#define PR_CONCEAL_TABS                          129
#define PR_COLUMN_TITLE                          130
#define PR_GRID_COLUMN                           132
#define PR_ROW_ENTRY_FUNC                        133
#define PR_ROW_EXIT_FUNC                         134
#define PR_ROW_SEPARATORS                        135
#define PR_COLUMN_SEPARATORS                     136
#define PR_ROW_TITLES                            137
#define PR_COLUMN_TITLES                         138
#define PR_FROZEN_COLUMNS                        139
#define PR_STRIPE_CURRENT_ROW                    140
#define PR_COLUMN_MOVE_RESIZE                    141
#define PR_GRID_CURRENT_OCC                      142
#define PR_STYLE                                 143
#define PR_COLUMN_CLICK_FUNC                     144
#define PR_COLUMN_ARROW_HIDDEN                   145
#define PR_COLUMN_ARROW_DIRECTION                146
#define PR_COLUMN_CLICK_ACTION                   147
#define PR_SORT_ORDER                            148
#define PR_SORT_ORDER_FUNC                       149
#define PR_DROP_DOWN_DATA                        150
#define PR_DROP_DOWN_SIZE                        151
#define PR_DROP_DOWN_SOURCE                      152
#define PR_DROP_DOWN_INIT                        153
/* Same id as PR_DROP_DOWN_INIT (153). */
#define PR_INITIALIZATION                        153
#define PR_DROP_DOWN_SCREEN                      154
#define PR_DROP_DOWN_DATA_INDEX                  155
#define PR_MESSAGE                               159
#define PR_IN_GUI                                160
#define PR_IN_ZOOM                               161
#define PR_MOUSE_FORM_NAME                       162
#define PR_MOUSE_FIELD                           163
#define PR_MOUSE_FIELD_NAME                      164
#define PR_MOUSE_FIELD_OCC                       165
#define PR_IN_WEB                                166
#define PR_AGENT_TYPE                            167
#define PR_QUERYENDSESSION                       168
#define PR_ENDSESSION                            169
#define PR_X_VALUE_SOURCE                        171
#define PR_VALUE_SOURCE                          172
/* Same id as PR_VALUE_SOURCE (172); the x values have their separate id, 171. */
#define PR_Y_VALUE_SOURCE                        172
#define PR_CHART_TYPE                            176
#define PR_BAR_CHART_TYPE                        177
#define PR_CHART_3D                              178
#define PR_FORM_3D                               178
/* The third name for 178, after PR_CHART_3D and PR_FORM_3D. All three reach the same property, so
   changing the number of one means changing the others. */
#define PR_THREE_D                               178
#define PR_ORIENTATION                           179
#define PR_SUBTITLE                              181
#define PR_LEGEND                                182
#define PR_XY_STYLE                              183
#define PR_BAR_STYLE                             184
#define PR_LINE_STYLE                            185
#define PR_POINT_MARKER                          186
#define PR_LINE_WIDTH                            187
#define PR_Y_AXIS                                188
#define PR_SEG_LABEL_SOURCE                      189
#define PR_SEG_STYLE_SOURCE                      190
#define PR_PIE_START_ANGLE                       191
#define PR_PIE_DIRECTION                         192
#define PR_PIE_X_POSITION                        193
#define PR_PIE_Y_POSITION                        194
#define PR_PIE_DIAMETER                          195
#define PR_SEG_LABEL_LOCATION                    196
#define PR_SEG_PERCENT_LOCATION                  197
#define PR_SEG_VALUE_LOCATION                    198
/* The twelve axis ids from here to PR_X_TICK_LABEL_SOURCE (210) have the same order as those of
   the two y axes. The first y axis is the x id plus 71 and the second the x id plus 83:
   PR_X_TICK_STYLE 207 gives 278 and 290. Inserting an id into one group would break this match. */
#define PR_X_AXIS_MINIMUM                        199
#define PR_X_AXIS_MAXIMUM                        200
#define PR_X_AXIS_SCALE                          201
#define PR_X_AXIS_LOCATION                       202
#define PR_X_AXIS_LABEL                          203
#define PR_X_AXIS_LABEL_LOCATION                 204
#define PR_X_TICK_MAJOR_INCREMENT                205
#define PR_X_TICK_MINOR_INCREMENT                206
#define PR_X_TICK_STYLE                          207
#define PR_X_TICK_GRID_STYLE                     208
#define PR_X_TICK_WIDTH                          209
#define PR_X_TICK_LABEL_SOURCE                   210
#define PR_LEGEND_TITLE                          211
#define PR_LEGEND_BORDER_WIDTH                   212
#define PR_LEGEND_PLACEMENT                      213
#define PR_LEGEND_IN_DATA_SPACE                  214
#define PR_LEGEND_X_LOCATION                     215
#define PR_LEGEND_Y_LOCATION                     216
#define PR_LEGEND_X_POSITION                     217
#define PR_LEGEND_Y_POSITION                     218
#define PR_LEGEND_X_ANCHOR                       219
#define PR_LEGEND_Y_ANCHOR                       220
#define PR_HORIZ_ROTATION                        221
#define PR_VERT_ROTATION                         222
#define PR_DEPTH                                 223
#define PR_DATA_VALUE_LOCATION                   224
#define PR_TEXT_SIZE                             225
#define PR_TITLE_TEXT_SIZE                       226
#define PR_SUBTITLE_TEXT_SIZE                    227
#define PR_LEGEND_TEXT_SIZE                      228
#define PR_DATA_BASIC_COLOR                      229
#define PR_Y1_AXIS_MINIMUM                       270
/* For each of the twelve properties of the first y axis the name without a digit has the same
   number as the Y1 name. The second axis has only the Y2 names. */
#define PR_Y_AXIS_MINIMUM                        270
#define PR_Y1_AXIS_MAXIMUM                       271
#define PR_Y_AXIS_MAXIMUM                        271
#define PR_Y1_AXIS_SCALE                         272
#define PR_Y_AXIS_SCALE                          272
#define PR_Y1_AXIS_LOCATION                      273
#define PR_Y_AXIS_LOCATION                       273
#define PR_Y1_AXIS_LABEL                         274
#define PR_Y_AXIS_LABEL                          274
#define PR_Y1_AXIS_LABEL_LOCATION                275
#define PR_Y_AXIS_LABEL_LOCATION                 275
#define PR_Y1_TICK_MAJOR_INCREMENT               276
#define PR_Y_TICK_MAJOR_INCREMENT                276
#define PR_Y1_TICK_MINOR_INCREMENT               277
#define PR_Y_TICK_MINOR_INCREMENT                277
#define PR_Y1_TICK_STYLE                         278
#define PR_Y_TICK_STYLE                          278
#define PR_Y1_TICK_GRID_STYLE                    279
#define PR_Y_TICK_GRID_STYLE                     279
#define PR_Y1_TICK_WIDTH                         280
#define PR_Y_TICK_WIDTH                          280
#define PR_Y1_TICK_LABEL_SOURCE                  281
#define PR_Y_TICK_LABEL_SOURCE                   281
/* The second y axis continues directly after the first, each id being 12 above its Y1 counterpart:
   PR_Y1_AXIS_LABEL is 274 and PR_Y2_AXIS_LABEL is 286. */
#define PR_Y2_AXIS_MINIMUM                       282
#define PR_Y2_AXIS_MAXIMUM                       283
#define PR_Y2_AXIS_SCALE                         284
#define PR_Y2_AXIS_LOCATION                      285
#define PR_Y2_AXIS_LABEL                         286
#define PR_Y2_AXIS_LABEL_LOCATION                287
#define PR_Y2_TICK_MAJOR_INCREMENT               288
#define PR_Y2_TICK_MINOR_INCREMENT               289
#define PR_Y2_TICK_STYLE                         290
#define PR_Y2_TICK_GRID_STYLE                    291
#define PR_Y2_TICK_WIDTH                         292
#define PR_Y2_TICK_LABEL_SOURCE                  293
#define PR_JUSTIFICATION                         300
#define PR_SELECT_ON_ENTRY                       301
#define PR_CALCULATION                           302
#define PR_LABEL                                 303
#define PR_POPUP_MENU                            304
#define PR_POPUP_SCRIPT_FILE                     305
#define PR_TABLE_LOOKUP                          306
#define PR_KEYSTROKE_FILTER                      307
#define PR_MINIMUM_VALUE                         308
#define PR_MAXIMUM_VALUE                         309
#define PR_DECIMAL_PLACES                        310
#define PR_C_TYPE                                311
#define PR_PRECISION                             312
#define PR_SIGN                                  313
#define PR_DEFAULT_CANCEL                        314
#define PR_NULL_FIELD                            315
#define PR_NULL_TEXT                             316
#define PR_REPEATING                             317
#define PR_DATA_MASK                             318
/* Same id as PR_DATA_MASK (318), although PV_DATA_MASK (2) and PV_EDIT_MASK (7) are different
   values of two different properties. */
#define PR_EDIT_MASK                             318
#define PR_REG_EXP_FILTER                        319
/* Unlike the two mask names above, this is not an alias: PR_REG_EXP_FILTER is 319 and this is 320. */
#define PR_REGULAR_EXP                           320
#define PR_MNEMONIC_POSITION                     321
#define PR_MNEMONIC_CHARACTER                    322
#define PR_TABLEVIEW                             323
#define PR_SYNC_GROUP                            324
#define PR_VALIDED                               325
#define PR_MDT                                   326
#define PR_INPUT_PROTECTION                      327
#define PR_CLEARING_PROTECT                      328
#define PR_GRID                                  329
#define PR_ID                                    330
#define PR_DATA_FORMATTING                       331
#define PR_NUMERIC_TYPE                          332
#define PR_MIN_DECIMALS                          333
#define PR_MAX_DECIMALS                          334
#define PR_DECIMAL_SYMBOL                        335
#define PR_THOUSAND_SEP                          336
#define PR_CURRENCY_SYMBOL                       337
#define PR_PLACEMENT                             338
#define PR_ROUNDING                              339
#define PR_FILL_CHARACTER                        340
#define PR_ZERO_FORMAT                           341
#define PR_EMPTY_FORMAT                          342
#define PR_DATE_FORMAT                           343
#define PR_SYSTEM_UPDATE                         344
#define PR_CLOCK_TYPE                            345
#define PR_FREQUENCY                             346
#define PR_CUSTOM_FORMAT                         347
#define PR_REQUIRED                              348
#define PR_QEL_5_MENU                            349
#define PR_QEL_5_RET_ENTRY                       350
#define PR_MUST_FILL                             351
#define PR_ALL_PROTECT                           352
#define PR_CONVERT_CASE                          353
#define PR_WORD_WRAP                             354
#define PR_WORD_WRAP_FUNC                        355
#define PR_NUM_OF_SELECTIONS                     356
#define PR_WIDGET_TYPE                           357
#define PR_LISTBOX_TYPE                          358
#define PR_HAS_RW                                359
#define PR_CARD_NUMBER                           360
#define PR_JAVA_TAG                              361
#define PR_CHECK_DIGIT                           362
#define PR_MINIMUM_DIGITS                        363
#define PR_SCREEN_TYPE                           364
#define PR_IN_SERVER                             365
#define PR_MENU_IDLE_TIMEOUT                     366
/* The number 367 is left out here on purpose of the numbering, not free: sm_pi_props.h defines it
   as PR_DEFAULT_ROW_MARGIN. A new core property must not take it. */
#define PR_COMMENTS                              368
#define PR_CURRENT_COMPONENT_SYSTEM              369
#define PR_MAX_BUNDLES                           370
#define PR_CANCEL_BUTTON                         371
#define PR_DEFAULT_BUTTON                        372
#define PR_CARD_ENTRY_FUNC                       400
#define PR_CARD_EXIT_FUNC                        401
#define PR_EXPOSE_FUNCTION                       402
#define PR_HIDE_FUNCTION                         403
#define PR_NUMBER_OF_CARDS                       405
#define PR_TOPMOST_CARD                          406
/* PR_DECK and PR_CARD are property ids; the object types are PV_DECK (23) and PV_CARD (22). The
   same holds for PR_FRAMESET, PR_SPLITTER and PR_PANE below, whose types are PV_FRAMESET,
   PV_SPLITTER and PV_PANE. */
#define PR_DECK                                  408
#define PR_CARD                                  409
#define PR_TAB_ENTRY_FUNC                        410
#define PR_TAB_EXIT_FUNC                         411
#define PR_SPLITTER_ROWS                         450
#define PR_SPLITTER_COLS                         451
#define PR_SPLITTER_ROW_HEIGHT                   452
#define PR_SPLITTER_COL_WIDTH                    453
#define PR_PANE_FORM                             454
#define PR_FRAMESET                              455
#define PR_SPLITTER                              456
#define PR_PANE                                  457
#define PR_PANE_ROW                              458
#define PR_PANE_COL                              459
#define PR_PANE_INDEX                            460
/* From here to 534 the ids run without a gap, after a jump from PR_PANE_INDEX (460). */
#define PR_QEL5_NO_MDT_EXPHIDE                   500
#define PR_QEL5_PROT_EMPTY_LB                    501
#define PR_QEL5_FMT_IS_NUMERIC                   502
#define PR_QEL70_SCROLLING_MERGE                 503
#define PR_QEL70_BROKEN_C_OFF                    504
#define PR_QEL70_CLR_ALLPROTECT                  505
#define PR_QEL70_PAD_TO_CTYPE                    506
#define PR_QEL70_EXCESS_ZEROES                   507
#define PR_QEL70_EXCESS_MDTS                     508
#define PR_QEL6_ADJ_LB_WIDTH                     509
#define PR_QEL70_ADJ_LB_WIDTH                    510
#define PR_QEL70_DISABLE_NEVER_PI                511
#define PR_QEL70_DISABLE_RW_FONT_CACHE           512
#define PR_QEL70_CLR_OPTMNU                      513
#define PR_QEL70_EXTRA_LB_VALID                  514
#define PR_QEL70_DEFBTN_ON_CLICK                 515
#define PR_QEL70_NO_XMIT_CTRLSTR                 516
#define PR_QEL5_SHOW_OPTMNU                      517
#define PR_QEL70_GOFIELD_SCROLL                  518
#define PR_QEL5_BLANK_NOT_NUMERIC                519
#define PR_QEL5_NULL_FLD_COLON_EXP               520
#define PR_QEL70_CLICK_SELECT_ON_ENTRY           521
#define PR_QEL70_DISABLE_NEW_MENU_STYLE          522
#define PR_QEL70_W16_LB_HEIGHT                   523
#define PR_QEL70_W32_LB_HEIGHT                   524
#define PR_QEL70_GRID_ROWSEP_IN_CELL             525
#define PR_VNT4_BIG_LISTBOX                      526
#define PR_WINDOWS_HONOR_IS_HELP                 527
#define PR_VALIDATE_PUSHBUTTONS                  528
#define PR_MIR420_WIDGET_SIZE                    529
#define PR_MENU_CLOSE_ON_SELECT                  530
#define PR_PROVIDER_URL                          531
#define PR_QEL5_IND_ATTR                         532
#define PR_XMIT_NO_ACTIVATE                      533
/* The highest core id in this list. An id added after it has to stay below PR_DBI (1024), where
   the next set begins. */
#define PR_NO_TIME_00_00_00                      534

/* Web-deployment property ids (set base PR_WEB), by id. */
#define PR_DEFAULT_LINK                          9217
/* Same id as PR_DEFAULT_LINK. The first id of the set is its base plus 1, because PR_WEB itself
   (9216) is not a property. */
#define PR_LINK                                  9217
#define PR_HTML_TEMPLATE                         9218
#define PR_ON_BLUR                               9219
#define PR_ON_CHANGE                             9220
#define PR_ON_CLICK                              9221
#define PR_ON_FOCUS                              9222
#define PR_ON_LOAD                               9223
#define PR_ON_MOUSE_OVER                         9224
#define PR_ON_SELECT                             9225
#define PR_ON_SUBMIT                             9226
#define PR_ON_UNLOAD                             9227
#define PR_PREFIX_MARKUP                         9228
#define PR_ATTRIBUTES                            9229
#define PR_SUFFIX_MARKUP                         9230
#define PR_HEAD_MARKUP                           9231
#define PR_BODY_ATTRIBUTES                       9232
#define PR_FORM_ATTRIBUTES                       9233
#define PR_IMAGE_MAP                             9234
#define PR_SECURE_POST                           9235
#define PR_JAVASCRIPT                            9236
#define PR_LINK_ATTRIBUTES                       9237
#define PR_AUTO_EXPAND                           9238
#define PR_TARGET                                9239
#define PR_DISPLAY_WINDOW                        9240
#define PR_EXPORT_TO_HTML                        9241
#define PR_TARGET_DEFAULT                        9242
#define PR_ON_MOUSE_OUT                          9243
#define PR_SCROLL_BUTTONS                        9244
#define PR_INS_DEL_BUTTONS                       9245
#define PR_JAVA_CLASS                            9246
#define PR_CODEBASE                              9247
#define PR_VBSCRIPT                              9248
#define PR_HTML_NAME                             9249
#define PR_WEBID                                 9250
#define PR_SUBMIT                                9251
#define PR_STYLESHEET_SOURCE                     9252
#define PR_STYLESHEET_TYPE                       9253
#define PR_STYLESHEET_DATA                       9254
#define PR_STYLESHEET_LINK                       9255
#define PR_RADIO_BUTTONS                         9256
#define PR_PREVIOUS_FORM                         9257
#define PR_ITEM_LINK                             9258
#define PR_HTML_MAX_LOOP                         9259
#define PR_HTML_MAX_NEST                         9260
#define PR_FRAME_NOFRAMES                        9261
#define PR_FRAME_NOBORDER                        9262
#define PR_FRAME_ROW_HEIGHT                      9263
#define PR_FRAME_COL_WIDTH                       9264
#define PR_FRAME_SCROLLING                       9265
#define PR_FRAME_NORESIZE                        9266
#define PR_FRAME_MARGIN_HEIGHT                   9267
#define PR_FRAME_MARGIN_WIDTH                    9268
/* The highest web id here, PR_WEB + 53; the ids from 9217 on have no gap. Further ones must stay
   below PR_ACTIVEX (10240). */
#define PR_FRAME_SPACING                         9269

/* Reading. Texts: at most 255 characters in a scratch buffer, null on error. Doubles: the
 * error as a double. A text that is no number reads as integer 0 with sm_prop_error() 0. */
int sm_prop_get_int(int id, int prop);
/* The answer points into the scratch ring or into the object, so it must not be freed and must be
   copied if it is to outlast ten further calls. Code that reads a list of texts and keeps only the
   pointers would find the early ones overwritten. */
char *sm_prop_get_str(int id, int prop);
/* The error comes back as a value such as -5.0, which a property may also hold as ordinary data;
   the integer forms have the same ambiguity. Call sm_prop_error directly after the read, before
   any other property call replaces the answer. */
double sm_prop_get_dbl(int id, int prop);
/* The x forms address one occurrence of a widget and take it before the property: (id, occurrence,
   prop). All arguments are ints, so a swapped order compiles and asks for another property. */
int sm_prop_get_x_int(int id, int occurrence, int prop);
char *sm_prop_get_x_str(int id, int occurrence, int prop);
double sm_prop_get_x_dbl(int id, int occurrence, int prop);
/* The m forms address one item of a multi-item property and take it after the property: (id, prop,
   item), the reverse of the x forms. Sequence x with occurrence 3 of PR_TITLE is (id, 3,
   PR_TITLE), while item 3 is (id, PR_TITLE, 3). */
int sm_prop_get_m_int(int id, int prop, int item);
char *sm_prop_get_m_str(int id, int prop, int item);
double sm_prop_get_m_dbl(int id, int prop, int item);

/* Writing: 0 or a positive handler result, or the error. */
int sm_prop_set_int(int id, int prop, int value);
/* Setters are in the same three families as the getters, and the new value is always the last
   argument. The name states the type the caller passes, so the compiler converts or checks the
   value here, which it cannot do in the variadic forms below. */
int sm_prop_set_str(int id, int prop, const char *text);
int sm_prop_set_dbl(int id, int prop, double value);
/* The occurrence again stands before the property. With four ints in a row the compiler cannot
   notice a swapped occurrence, property or value. */
int sm_prop_set_x_int(int id, int occurrence, int prop, int value);
int sm_prop_set_x_str(int id, int occurrence, int prop, const char *text);
int sm_prop_set_x_dbl(int id, int occurrence, int prop, double value);
/* The item stands after the property and just before the value, so (id, prop, 2, 5) writes 5 to
   item 2. */
int sm_prop_set_m_int(int id, int prop, int item, int value);
int sm_prop_set_m_str(int id, int prop, int item, const char *text);
int sm_prop_set_m_dbl(int id, int prop, int item, double value);

/* Several properties of one object: pairs {int property id, pointer} ended by property id 0.
 * A text is copied into the caller's buffer, which must hold SM_PROP_TEXT_SIZE bytes: at most
 * 255 characters and the terminator are written (longer texts are cut). A double is written
 * as a double, anything else as an int; a null pointer skips the copy. The _sized forms take
 * the size of every text buffer instead. The object is named by a reference text (id space 1)
 * or by an id (space 0). Answers 0 or the first error, which ends the list. */
#define SM_PROP_TEXT_SIZE 256
/* The compiler does not check the pairs: each pointer must match the type of its property, since
   an int is written as int and a double as double. To skip a copy pass a typed null such as (int
   *)0, because a bare 0 is an int and may be narrower than a pointer. An error ends the list, so
   variables of later pairs keep their old contents; give them a value beforehand. */
int sm_prop_get(const char *text, ...);
/* Same list, but the object is named by its id. For example (id, PR_TITLE, title, 0) needs title
   to be a char array of SM_PROP_TEXT_SIZE bytes, and without the closing 0 the call would go on
   reading arguments that were not passed. */
int sm_prop_get_id(int id, ...);
/* One size applies to every text in the call, so with buffers of 40 and 80 bytes pass 40 or make
   two calls. Numbers are not affected by it. */
int sm_prop_get_sized(const char *text, int text_size, ...);
/* The size comes before the first pair. If it is forgotten the call still compiles: (id, PR_TITLE,
   title, 0) would take 30, the number of PR_TITLE, as the size and the pointer as the first
   property id. */
int sm_prop_get_id_sized(int id, int text_size, ...);
/* Pairs {int property id, value} ended by 0; each value is passed as the property's type
 * reads it: a text pointer for texts, a double for doubles, an int otherwise. */
int sm_prop_set(const char *text, ...);
/* Nothing converts the values in the list. A double property needs 2.0, since an int 2 passed
   where a double is read is undefined behaviour; a float is promoted and works. A null text has to
   be written as (char *)0. An id of 0 ends the list, but a value of 0 inside a pair does not. */
int sm_prop_set_id(int id, ...);

/* The id of a property name (exact, case counts), -1 when unknown. */
int sm_prop_name_to_id(const char *name);
/* The error of the last property call, 0 when it succeeded. */
int sm_prop_error(void);

#ifdef __cplusplus
}
#endif

#endif
