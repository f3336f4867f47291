/* The two hooks through which the runtime base reaches the presentation interface. */
#ifndef VNT_PI_HOOKS_H
#define VNT_PI_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* request: object class in the high byte, operation in the low byte */
typedef int (*PiControlHook)(int request, long argument, void *data);
/* code: 0 initialise display, 1 end display use, 10 run a command, 11 sleep, ... */
typedef int (*PiIoHook)(int code, long argument, void *data);

PiControlHook pi_set_control_hook(PiControlHook hook);
PiIoHook pi_set_io_hook(PiIoHook hook);
PiControlHook pi_get_control_hook(void);
PiIoHook pi_get_io_hook(void);

#ifdef __cplusplus
}
#endif

#endif
