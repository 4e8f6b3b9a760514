// Owning pointers for the GLib, GObject, GTK and WebKit handles the window shell holds.
#pragma once

#include <memory>

#include <glib-object.h>

namespace quellmark::wkg {

template <auto release>
struct releaser {
    template <class T>
    void operator()(T* pointer) const {
        release(pointer);
    }
};

// Owns one reference (GObject by default) or one allocation (`g_free`); released on the
// thread that drops it, so handles of main-thread objects stay on the main thread.
template <class T, auto release = &g_object_unref>
using handle = std::unique_ptr<T, releaser<release>>;

using text_handle = handle<gchar, &g_free>;

}  // namespace quellmark::wkg
