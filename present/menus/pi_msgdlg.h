// Message dialogs on the window system. The screen manager asks for a message box (request
// 1536) and reads the answer as a key; the layer prepares the dialog from the request (its own
// copies of every text), shows it through the driver at the end of a synchronisation once the
// display is up to date and no input waits, and ends it when the screen manager is done
// (request 1537). One dialog at a time: preparing another ends the one before.
#pragma once

#include "vnt/pi_driver.h"

// PI_CTL_MSGBOX: 0, or -1 when memory runs out (nothing is left prepared then).
int pi_msgdlg_prepare(const PiMessageBoxRecord *request);
// The end of a synchronisation, while no input waits: shows a prepared dialog.
void pi_msgdlg_show();
// PI_CTL_MSGBOX_END: ends the dialog prepared or shown; nothing when there is none. 0.
int pi_msgdlg_done();
// The dialog as it stands (kind 0: none).
const PiMsgDialog *pi_msgdlg_current();
// The kind of a standard box from its kind letter, of an own-button dialog from its icon code.
int pi_msgdlg_kind_of_letter(int letter);
int pi_msgdlg_kind_of_icon(int icon);

// Fills the synchronisation's message-box step.
void pi_msgdlg_steps_install();
// Frees a dialog without telling the driver and empties the step (shut-down, tests).
void pi_msgdlg_reset();
