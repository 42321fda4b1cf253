/* engine_message.h - the engine's last message as a text that is always there.
 *
 * QX_GetErrorMsg gives NULL when the engine has nothing to say; every report of qx that
 * passes the engine's words on wants "" then, so that "%s" places and emptiness tests need no
 * check of their own.
 */
#ifndef QX_ENGINE_MESSAGE_H
#define QX_ENGINE_MESSAGE_H

/* The last message of environment env, "" when there is none. Valid until the next engine
 * call on env. */
const char *engine_message(int env);

#endif
