// A move-only owner of one GObject reference. The two ways in name the reference rule of the call that
// gave the pointer:
//
//     auto view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(webkit_web_view_new()));  // transfer full
//     auto settings = GObjectPtr<WebKitSettings>::retain(webkit_web_view_get_settings(view.get()));  // borrowed
#pragma once

#include <glib-object.h>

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

} // namespace host::gtk
