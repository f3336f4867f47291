/* DDE from scripts: links of the current screen's fields to items of other programs, execute and
 * poke over an existing link, and switching incoming data and the server on and off. Every
 * argument is a text; results are 1 (done) or 0. The MS-Windows layer defines them and installs
 * them as script functions at its start-up; while DDE is not started the link, request, execute
 * and poke functions answer 0. */
#ifndef VNT_SM_DDE_H
#define VNT_SM_DDE_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_dde_client_connect_cold(const char *application, const char *topic, const char *item,
                               const char *field);
int sm_dde_client_connect_warm(const char *application, const char *topic, const char *item,
                               const char *field);
int sm_dde_client_connect_hot(const char *application, const char *topic, const char *item,
                              const char *field);
int sm_dde_client_disconnect(const char *application, const char *topic, const char *item,
                             const char *field);
int sm_dde_client_request(const char *application, const char *topic, const char *item,
                          const char *field);
int sm_dde_client_paste_link_cold(const char *field);
int sm_dde_client_paste_link_warm(const char *field);
int sm_dde_client_paste_link_hot(const char *field);
int sm_dde_execute(const char *application, const char *topic, const char *command);
int sm_dde_poke(const char *application, const char *topic, const char *item, const char *value);
int sm_dde_client_off(void);
int sm_dde_client_on(void);
int sm_dde_server_off(void);
int sm_dde_server_on(void);

#ifdef __cplusplus
}
#endif

#endif
