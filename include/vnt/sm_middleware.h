/* The middleware hook of the object bridges: when installed, message lookup asks it for a text
 * before the message files (request SM_MW_MESSAGE_TEXT with the number and the address of a
 * text pointer; it answers 1 when it stored a text there). */
#ifndef VNT_SM_MIDDLEWARE_H
#define VNT_SM_MIDDLEWARE_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_MW_MESSAGE_TEXT 36

typedef int (*SmMiddlewareHook)(int request, int number, const char **text);
/* Installs the hook (null removes it); answers the previous one. */
SmMiddlewareHook sm_set_middleware_hook(SmMiddlewareHook hook);
SmMiddlewareHook sm_get_middleware_hook(void);

#ifdef __cplusplus
}
#endif

#endif
