/* Property ids of the transaction manager's property set (base PR_DBI: id = 1024 + the tag's
 * code) and the values of its enumerated where-operator property. The set is registered when
 * the transaction manager starts (dm_dbi6_init). */
#ifndef VNT_SM_TM_PROPS_H
#define VNT_SM_TM_PROPS_H

/* The list does not start in numeric order: code 6 stands ahead of 3, 4 and 5, and only from there
   do the numbers ascend. They also have gaps, so the range 1027 to 1300 cannot be walked as if
   each number in it were a property. Each number is tied to its tag's code; renumbering an id
   breaks that match. */
#define PR_DEFAULT_TRAN (1024 + 6)
#define PR_BI_STRING (1024 + 3)
#define PR_DI_STRING (1024 + 4)
#define PR_CHILD (1024 + 5)
#define PR_COLUMN_LENGTH (1024 + 10)
#define PR_COLUMN_PRECISION (1024 + 15)
#define PR_COLUMN_SCALE (1024 + 20)
#define PR_COLUMN_TYPE (1024 + 25)
#define PR_COLUMN_NAME (1024 + 30)
#define PR_COLUMNS (1024 + 35)
#define PR_NUM_COLUMNS (1024 + 36)
#define PR_DELETE_ORDER (1024 + 37)
#define PR_NUM_DEL_IMAGES (1024 + 38)
#define PR_DISTINCT (1024 + 41)
#define PR_GROUP_BY (1024 + 49)
#define PR_HAVING (1024 + 61)
#define PR_FUNCTION (1024 + 62)
#define PR_WHERE_USE_IF_NULL (1024 + 65)
#define PR_USE_IN_INSERT (1024 + 70)
#define PR_USE_IN_SELECT (1024 + 75)
#define PR_INSERT_EXPRESSION (1024 + 80)
#define PR_INSERT_ORDER (1024 + 82)
#define PR_USE_IN_UPDATE (1024 + 85)
#define PR_TYPE (1024 + 95)
#define PR_JOIN_TYPE (1024 + 97)
#define PR_CLASS (1024 + 104)
#define PR_PRIMARY_KEY (1024 + 110)
#define PR_PARENT (1024 + 120)
#define PR_RELATIONS (1024 + 125)
#define PR_REL_PARENT (1024 + 126)
#define PR_REL_OP (1024 + 127)
#define PR_REL_CHILD (1024 + 128)
#define PR_ROOT (1024 + 135)
#define PR_SELECT_EXPRESSION (1024 + 140)
#define PR_SELECT_SET_VALID (1024 + 145)
#define PR_SORT_WIDGETS (1024 + 146)
#define PR_TABLE (1024 + 155)
#define PR_MODEL (1024 + 157)
#define PR_UPDATABLE (1024 + 165)
#define PR_UPDATE_EXPRESSION (1024 + 170)
#define PR_UPDATE_ORDER (1024 + 172)
/* Holds one of the PV_WHERE_ values at the end of this header, not a flag: 0 is a real operator
   there. */
#define PR_WHERE_OPERATOR (1024 + 180)
#define PR_USE_IN_WHERE (1024 + 185)
#define PR_SELECT_HANDLING (1024 + 186)
#define PR_INSERT_HANDLING (1024 + 187)
#define PR_UPDATE_HANDLING (1024 + 188)
#define PR_DELETE_HANDLING (1024 + 189)
#define PR_VALIDATION_LINK (1024 + 190)
#define PR_SELECT_FORCE_VALID (1024 + 195)
#define PR_REGENERATE_INS_SQL (1024 + 197)
#define PR_REGENERATE_UPD_SQL (1024 + 198)
#define PR_SYNCHRONIZATION (1024 + 200)
#define PR_SEL_FUNC_NAME (1024 + 201)
#define PR_INS_FUNC_NAME (1024 + 202)
#define PR_UPD_FUNC_NAME (1024 + 203)
#define PR_DEL_FUNC_NAME (1024 + 204)
#define PR_IN_UPDATE_WHERE (1024 + 205)
#define PR_CONTINUE_FUNC_NAME (1024 + 206)
#define PR_SAVE_FUNC_NAME (1024 + 207)
#define PR_IN_DELETE_WHERE (1024 + 210)
#define PR_VERSION_COLUMN (1024 + 215)
#define PR_FETCH_DIRECTIONS (1024 + 220)
#define PR_COUNT_RESULT (1024 + 221)
#define PR_COUNT_SELECT (1024 + 222)
#define PR_COUNT_THRESHOLD (1024 + 223)
#define PR_COUNT_WARNING (1024 + 224)
#define PR_PRIMARY_KEY_UPDATE (1024 + 225)
#define PR_TV (1024 + 250)
#define PR_SV (1024 + 251)
#define PR_NUM_FIELDS (1024 + 252)
#define PR_FIELD (1024 + 253)
#define PR_PARENT_LINK (1024 + 254)
#define PR_NUM_CHILDREN (1024 + 255)
/* From here on the codes exceed 255, so a code does not fit in one byte. This id is 1280;
   subtracting 1024 gives the code 256 back, while masking the low byte would give 0. */
#define PR_NUM_KEY_COLUMNS (1024 + 256)
#define PR_KEY_FIELD (1024 + 257)
#define PR_KEY_CONSTANT (1024 + 258)
#define PR_NUM_SVS_BELOW (1024 + 259)
#define PR_SV_BELOW (1024 + 260)
#define PR_NUM_TVS (1024 + 261)
#define PR_NUM_TVS_BELOW (1024 + 262)
#define PR_TV_BELOW (1024 + 263)
#define PR_NUM_SV_FIELDS (1024 + 264)
#define PR_SV_FIELD (1024 + 265)
#define PR_NUM_FIELDS_BELOW (1024 + 266)
#define PR_FIELD_BELOW (1024 + 267)
#define PR_NUM_RELATIONS (1024 + 268)
#define PR_NUM_SORTS (1024 + 269)
#define PR_BI_STATUS (1024 + 270)
#define PR_SOURCE_OCC (1024 + 271)
#define PR_MAX_FETCHES (1024 + 272)
#define PR_MAX_ROWS_PER_FETCH (1024 + 273)
#define PR_TM_CLEAR_FAST (1024 + 274)
#define PR_TM_PROTECT_ELEMENTS (1024 + 275)
#define PR_CONN_POOL_SIZE (1024 + 276)

/* Values of PR_WHERE_OPERATOR. */
#define PV_WHERE_NONE (-1)
/* Zero is a valid operator, so test for the absence of one against PV_WHERE_NONE (-1), not against
   0 or by truth value. */
#define PV_WHERE_EQUAL 0
#define PV_WHERE_NOT_EQUAL 1
#define PV_WHERE_LESS 2
/* Less than or equal: the negation of PV_WHERE_GREATER, so an equal value matches as well. */
#define PV_WHERE_NOT_GREATER 3
#define PV_WHERE_GREATER 4
#define PV_WHERE_NOT_LESS 5
#define PV_WHERE_IN 6
#define PV_WHERE_LIKE 7
#define PV_WHERE_LIKE_R 8
#define PV_WHERE_LIKE_LR 9
/* The four values after this one negate the four that end here, each 4 higher: 6 and 10, 7 and 11,
   8 and 12, 9 and 13. The comparisons 0 to 5 do not follow that distance; 0 is negated by 1, 2 by
   5 and 4 by 3. */
#define PV_WHERE_NOT_IN 10
#define PV_WHERE_NOT_LIKE 11
#define PV_WHERE_NOT_LIKE_R 12
#define PV_WHERE_NOT_LIKE_LR 13

#endif
