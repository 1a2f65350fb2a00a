// Owners for what the platform layer gets from GLib and hands to it. One rule for each kind:
//
// - A GObject (a D-Bus connection, a pixbuf, a cursor, a web view) is held by GObjectPtr. The two ways in
//   name the reference rule of the call that gave the pointer:
//
//     auto view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(webkit_web_view_new()));  // transfer full
//     auto settings = GObjectPtr<WebKitSettings>::retain(webkit_web_view_get_settings(view.get()));  // borrowed
//
// - Every other GLib value in a local scope (GError, GVariant, GBytes, strings and string vectors) is
//   held by GLib's own owners, g_autoptr, g_auto and g_autofree, and handed on with g_steal_pointer:
//
//     g_autoptr(GError) error = nullptr;
//     g_autoptr(GVariant) reply = g_dbus_connection_call_finish(connection, result, &error);
//     if (!reply)
//         return makeError(ErrorKind::System, errorText(error, "the bus did not answer"));
//
//   A GError is always held that way and always read through errorText, which gives the text the host's
//   errors carry.
//
// - A C++ object handed to GLib as callback data leaves its std::unique_ptr at the call that hands it
//   over (.release()), and GLib destroys it through destroyHanded (or destroyHandedClosure for a
//   signal's data); a callback that ends its life takes it back into a std::unique_ptr.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace host::gtk {

template <typename T> class GObjectPtr {
  public:
    GObjectPtr() = default;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(GObjectPtr const&) = delete;
    GObjectPtr& operator=(GObjectPtr const&) = delete;
    ~GObjectPtr() { reset(); }

    // Takes over a reference the caller was handed (a floating one is sunk first, so it is owned too).
    static GObjectPtr adopt(T* object) {
        GObjectPtr pointer;
        if (object && g_object_is_floating(object))
            g_object_ref_sink(object);
        pointer.m_object = object;
        return pointer;
    }

    // Adds a reference of our own to a borrowed pointer.
    static GObjectPtr retain(T* object) {
        GObjectPtr pointer;
        if (object)
            g_object_ref(object);
        pointer.m_object = object;
        return pointer;
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Gives the reference up; the caller owns it.
    T* release() { return std::exchange(m_object, nullptr); }

    void reset() {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

  private:
    T* m_object = nullptr;
};

// The text of a failed GLib call, as the host's errors carry it: the GError's message without the white
// space that some services end it with, or `fallback` when the call set no GError.
inline std::string errorText(GError const* error, std::string_view fallback) {
    std::string text = error && error->message ? std::string(error->message) : std::string(fallback);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The GDestroyNotify of a C++ object that was handed to GLib from a std::unique_ptr<T>.
template <typename T> void destroyHanded(gpointer data) noexcept {
    std::unique_ptr<T> const owned(static_cast<T*>(data));
}

// The same, as the GClosureNotify of a signal handler's data.
template <typename T> void destroyHandedClosure(gpointer data, GClosure*) noexcept {
    std::unique_ptr<T> const owned(static_cast<T*>(data));
}

} // namespace host::gtk
