/* Message numbers and message lookup. A number holds the class in its high bits (number >> 12)
 * and the index within the class in the low 12 bits. */
#ifndef VNT_SM_MESSAGES_H
#define VNT_SM_MESSAGES_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_MSG_CLASS(n) ((int)(((unsigned)(n) >> 12) & 0xff))
#define SM_MSG_INDEX(n) ((int)((unsigned)(n) & 0xfff))

/* Class 8 ("SM"): messages of the screen manager */
#define SM_MALLOC 32769

/* The text of a message; a missing text reads "<class-index>". */
const char *sm_msg_get(int number);

/* Shows a text as a quiet message. */
void sm_fqui_msg(const char *text);

#ifdef __cplusplus
}
#endif

#endif
