// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpvapi.h"

#include "error.h"

#include <QLibrary>

#include <clocale>
#include <type_traits>

namespace qv::mpv {

// The function-local static loads the library on the first call only. A failure is recorded in
// error rather than thrown, so every later call sees the same result.
const Api& api() {
    static const Api loaded = [] {
        Api a;
        // The QLibrary object is destroyed when the lambda ends, but that does not unload the
        // library, so the resolved pointers stay usable.
        QLibrary library(QStringLiteral("mpv"), 2);
        if (!library.load()) {
            a.error = library.errorString();
            return a;
        }
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            // Only the first missing name is recorded; the remaining functions are still resolved
            // and may be null.
            if (!function && a.error.isEmpty())
                a.error = QStringLiteral("the function %1 is missing").arg(QLatin1String(name));
        };
// Expands to one resolve call per name in QV_MPV_FUNCTIONS, filling the Api member of the same
// name.
#define QV_MPV_RESOLVE(name) resolve(a.name, #name);
        QV_MPV_FUNCTIONS(QV_MPV_RESOLVE)
#undef QV_MPV_RESOLVE
        return a;
    }();
    return loaded;
}

QString errorText(int code) {
    return QString::fromUtf8(api().mpv_error_string(code));
}

void destroy(mpv_handle* handle) {
    // Clearing the callback first means no wake-up can reach an owner being torn down while the
    // handle terminates.
    api().mpv_set_wakeup_callback(handle, nullptr, nullptr);
    api().mpv_terminate_destroy(handle);
}

void setOption(mpv_handle* handle, const QByteArray& name, const QByteArray& value) {
    if (const int code = api().mpv_set_option_string(handle, name.constData(), value.constData());
        code < 0)
        throw Error(QStringLiteral("The media engine rejected the option %1=%2: %3")
                        .arg(QString::fromUtf8(name), QString::fromUtf8(value), errorText(code)));
}

mpv_handle* create() {
    const Api& a = api();
    // Throwing here keeps callers from calling through null function pointers.
    if (!a.error.isEmpty())
        throw Error(QStringLiteral("The media engine libmpv could not be loaded: %1").arg(a.error));
    // mpv_create() fails unless LC_NUMERIC is "C", and Qt has set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* const h = a.mpv_create();
    if (!h)
        throw Error(QStringLiteral("The media engine libmpv could not be started."));
    return h;
}

} // namespace qv::mpv
