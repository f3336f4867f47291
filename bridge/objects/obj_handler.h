// Handler calls of the object bridges: the COM error handler, the generic object error handler
// and the event handlers of COM and ActiveX objects all run through here.
//
// A handler gets one call text, "name arg `text` ...", built within SM_COM_TEXT_SIZE bytes.
// Texts that come from outside (a server's exception text, an event's argument) go between
// backquotes escaped, so the call's reader takes them whole; nothing of the call is
// colon-expanded. An installed control function (list 17) of the name is invoked with the whole
// text; otherwise the KSL procedure of the name gets the words after the name as its argument
// values, whether it takes them by "parms" or by a parameter list.
#pragma once

#include <cstddef>
#include <string>

// Appends text (null counts as empty) to out with a backslash before every double quote, single
// quote, colon, backslash and backquote, while out stays within limit characters; an escape
// and the character it escapes are never parted.
void obj_handler_escape(std::string &out, const char *text, std::size_t limit);

enum ObjHandlerOutcome {
    OBJ_HANDLER_NOTHING = -1, // the name finds nothing to run (an empty name)
    OBJ_HANDLER_MISSING = 0,  // a KSL procedure of the name does not exist
    OBJ_HANDLER_RAN = 1,
};
// Runs the handler that the call text names (its first word).
ObjHandlerOutcome obj_handler_call(const char *call_text);
