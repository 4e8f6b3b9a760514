// Persistent website data per application, in the folders desktop programs use.
#include "platform/linux/wkg_storage.hpp"

#include "platform/linux/wkg_handle.hpp"

namespace quellmark::wkg {

// Joins the application identifier onto the user data folder and the user cache folder, and gives
// the two to a new website data manager as its base folders; the handle releases this function's
// reference to the manager when the function returns.
WebKitWebContext* make_persistent_web_context(const std::string& identifier) {
    text_handle data{g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr)};
    text_handle cache{g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr)};
    handle<WebKitWebsiteDataManager> manager{WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr))};
    return webkit_web_context_new_with_website_data_manager(manager.get());
}

}  // namespace quellmark::wkg
