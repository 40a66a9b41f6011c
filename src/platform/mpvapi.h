// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <mpv/client.h>

namespace qv::mpv {

// Every libmpv function the program calls, resolved by name at run time.
#define QV_MPV_FUNCTIONS(X)                                                                        \
    X(mpv_create)                                                                                  \
    X(mpv_initialize)                                                                              \
    X(mpv_terminate_destroy)                                                                       \
    X(mpv_set_option_string)                                                                       \
    X(mpv_observe_property)                                                                        \
    X(mpv_set_wakeup_callback)                                                                     \
    X(mpv_wait_event)                                                                              \
    X(mpv_command_async)                                                                           \
    X(mpv_set_property)                                                                            \
    X(mpv_set_property_async)                                                                      \
    X(mpv_get_property)                                                                            \
    X(mpv_free)                                                                                    \
    X(mpv_free_node_contents)                                                                      \
    X(mpv_error_string)

struct Api {
#define QV_MPV_DECLARE(name) decltype(&::name) name = nullptr;
    QV_MPV_FUNCTIONS(QV_MPV_DECLARE)
#undef QV_MPV_DECLARE
    QString error; // empty when everything was resolved
};

// Loaded once and kept for the life of the process: libmpv's threads must
// never outlive its code.
const Api& api();

// libmpv's text for an error code.
QString errorText(int code);

// A new handle with LC_NUMERIC set as libmpv needs it; throws Error when
// libmpv cannot be loaded or started.
mpv_handle* create();

// Destroys a handle; after it returns no wake-up callback runs or follows.
void destroy(mpv_handle* handle);

// The options every handle of the program starts with: audio only,
// headless, no user configuration, network reads that give up, and, like
// the page transfers, a server whose certificate the system does not trust
// plays nothing (libmpv checks no certificate unless told to).
inline constexpr const char* kHeadlessOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"terminal", "no"},
    {"vo", "null"},
    {"vid", "no"},
    {"idle", "yes"},
    {"ytdl", "no"},
    {"input-default-bindings", "no"},
    {"network-timeout", "15"},
    {"tls-verify", "yes"},
    {"audio-display", "no"},
};

// Sets an option before mpv_initialize; throws Error naming it when refused.
void setOption(mpv_handle* handle, const QByteArray& name, const QByteArray& value);

} // namespace qv::mpv
