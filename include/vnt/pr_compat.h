/* The application's compatibility words: bit sets that keep behaviour of the earlier product
 * where an application asks for it. Both are 0 at start-up. Scripts change them only through
 * the application properties; the modules that honour a switch read the word directly. */
#ifndef VNT_PR_COMPAT_H
#define VNT_PR_COMPAT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the QEL-7 compatibility word that the runtime base reads. */
#define PR_QEL7_NO_TIME_00_00_00 0x2000000u /* midnight shows as 24:00 of the previous day */
#define PR_QEL7_CLR_ALLPROTECT 0x4u /* clearing all protection needs all four bits set */
#define PR_QEL7_VALIDATE_PUSHBUTTONS 0x400000u /* push buttons and plain list boxes are validated */
#define PR_QEL7_DISABLE_RW_FONT_CACHE 0x200u /* report screens keep no fonts on their objects */
#define PR_QEL7_CLICK_SELECT_ON_ENTRY 0x10000u /* a click into a field keeps the clicked column */
#define PR_QEL7_MIR420_WIDGET_SIZE 0x800000u /* lines and boxes are as thick as their border */
#define PR_QEL7_DISABLE_NEVER_PI 0x100u /* report screens are read as other screens */

/* Bits of the QEL-5 compatibility word that the runtime base reads. */
#define PR_QEL5_NO_MDT_EXPHIDE_BIT 0x1u /* fields written during screen entry are not marked modified */

unsigned int pr_qel5_word(void);
/* Sets (on non-zero) or clears the bits of mask; answers the previous word. */
unsigned int pr_qel5_set(unsigned int mask, int on);
unsigned int pr_qel7_word(void);
/* Sets (on non-zero) or clears the bits of mask; answers the previous word. */
unsigned int pr_qel7_set(unsigned int mask, int on);

#ifdef __cplusplus
}
#endif

#endif
