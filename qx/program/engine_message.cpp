/* engine_message.cpp - the engine's last message, "" for none. */
#include "qx/program/engine_message.h"

#include "engine/qxengn32.h"

const char *engine_message(int env)
{
    const char *text = QX_GetErrorMsg(env);
    return text != nullptr ? text : "";
}
