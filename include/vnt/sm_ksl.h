/* The script language engine's services used by the rest of the runtime. */
#ifndef VNT_SM_KSL_H
#define VNT_SM_KSL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the KSL modules of a blank-separated list public and runs their top-level statements:
 * 0, or the first negative code. The engine registers its loader of one module when it starts;
 * until then every module fails with -1 (no engine to run it). */
int sm_kslpublic(const char *modules);

typedef int (*SmKslPublicLoader)(const char *module);
/* Installs the engine's loader (null removes it); answers the previous one. */
SmKslPublicLoader sm_ksl_set_public_loader(SmKslPublicLoader loader);

#ifdef __cplusplus
}
#endif

#endif
