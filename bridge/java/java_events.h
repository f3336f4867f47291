// The Java hook's event operations: the screen manager's events passed to the Java handlers
// that screens, groups, grids, tab cards and widgets name by their Java tags.
#pragma once

#include <jni.h>

#include "vnt/sm_calc.h"
#include "vnt/sm_java.h"

// Runs event operation op (0-21) with its arguments: the handler's answer for the operations
// that have one, else 0; 0 when the object has no handler.
int java_event_op(int op, const SmJavaEvent *event);
// The handler method of an object for a getter of the factory and a method of the handler, or
// null; the object's handler is fetched once and kept in its peer extension.
jmethodID java_handler_method(void *object, const char *getter, const char *getter_signature,
                              const char *method, const char *method_signature);
jmethodID java_screen_handler_method(void *object, int op);
jmethodID java_widget_handler_method(void *widget, int op);
// A service method of a screen's handler, called with the screen's peer and the service object
// (WSFunctions with a transaction-event hook, else TPFunctions), its result stored in result by
// result's type: 1 called, 0 not (no monitor or event hook, no handler, no such method).
int java_service_call(void *screen, const char *method, KslValue *result);
