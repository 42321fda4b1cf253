// The environment family, callbacks and engine control of the C interface.
#include <cstdarg>

#include "engine/api/api_support.h"
#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/qxengn32.h"

using namespace qxe;

namespace qxe {

const char *hand_out(Environment *env, std::string text) {
    static std::string global_slot;
    std::string &slot = env != nullptr ? env->text_slot : global_slot;
    slot = std::move(text);
    return slot.c_str();
}

}  // namespace qxe

#ifndef QX_ENGINE_VERSION
#define QX_ENGINE_VERSION "0.1.0"
#endif

extern "C" {

QX_API int QX_OpenEnvironment(void) { return EnvironmentRegistry::instance().open(); }

QX_API int QX_OpenEnvironmentEx(int kind) {
    (void)kind;  // every kind opens an independent environment
    return EnvironmentRegistry::instance().open();
}

QX_API int QX_CloseEnvironment(int env) {
    return EnvironmentRegistry::instance().close(env) ? QXR_OK : QXR_FAILED;
}

QX_API int QX_SetWindowHandle(int env, void *native_window) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->window = native_window;
    return 0;
}

QX_API const char *QX_GetErrorMsg(int env) {
    Environment *e = env_of(env);
    if (e == nullptr) return env == 0 ? "" : "Invalid engine environment";
    return e->message().c_str();
}

QX_API const char *QX_GetDLLVersion(void) { return QX_ENGINE_VERSION; }

QX_API int QX_SetTransferSettings(int env, int out_format_code, transfer_settings *settings, ...) {
    (void)out_format_code;
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->settings = settings;
    return 0;
}

QX_API intptr_t QX_EngineControl(int env, int code, intptr_t arg1, intptr_t arg2) {
    if (code == QXC_SHUTDOWN) {
        // Shutdown: the option table stays (the programs still use it afterwards).
        return 0;
    }
    if (code == QXC_FORMAT_SUPPORT) {
        const FormatEntry *format = find_format(static_cast<int>(arg1));
        if (format == nullptr) return 0;
        return (format->open_reader != nullptr ? QXFS_READ : 0) | (format->make_writer != nullptr ? QXFS_WRITE : 0);
    }
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    switch (code) {
    case QXC_POST_INFO:
        e->post(reinterpret_cast<const char *>(arg1), static_cast<int>(arg2), true);
        return 0;
    case QXC_TYPES_BEFORE_OPTIMIZE:
        if (arg2 == 1) {
            e->type_pass = 1;
            return 0;
        }
        return e->type_pass == 1 ? 1 : 0;
    case QXC_TYPES_AFTER_OPTIMIZE:
        if (arg2 == 1) e->type_pass = 2;
        return 0;
    default:
        return e->fail(Error::kBadArgument, "Unknown engine control code " + std::to_string(code));
    }
}

QX_API int QX_OLE_Init(int flag) {
    (void)flag;
    return 0;
}

QX_API int QX_SetCallbackFunc(int env, int mask, void *context, question_callback cb) {
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    e->question = cb;
    e->question_mask = mask;
    e->question_context = context;
    return 0;
}

QX_API int QX_SetInfoCallback(int env, int kind_mask, info_filter *filter, int reserved, void *context,
                              info_callback cb) {
    (void)reserved;
    Environment *e = env_of(env);
    if (e == nullptr) return QXR_FAILED;
    if (filter == nullptr) return e->fail(Error::kBadArgument, "No information filter was given");
    e->information = cb;
    e->info_mask = kind_mask;
    e->info_filter_fields = filter != nullptr ? filter->field : nullptr;
    e->info_context = context;
    return 0;
}

}  // extern "C"
