// Answers the web view's requests on the local origin from the embedded page table.
#include "platform/linux/wkg_page_scheme.hpp"

#include <string>

#include <gio/gio.h>

#include "platform/linux/wkg_handle.hpp"

namespace quellmark::wkg {
namespace {

GQuark page_error_domain() { return g_quark_from_static_string("quellmark-page-error"); }

void refuse(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(page_error_domain(), 404, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void answer_page_request(WebKitURISchemeRequest* request, gpointer table_pointer) {
    const auto& assets = *static_cast<const page_asset_table*>(table_pointer);
    const std::string_view address = webkit_uri_scheme_request_get_uri(request);
    // Only the one host is served: a page on another host of this scheme would be another origin.
    const std::string_view authority = page_origin.substr(0, page_origin.size() - 1);
    if (!address.starts_with(authority)) return refuse(request, "not on the page origin");
    const std::string_view path = address.substr(authority.size());
    if (!path.empty() && path.front() != '/' && path.front() != '?' && path.front() != '#')
        return refuse(request, "not on the page origin");

    const page_asset* asset = resolve_page_asset(assets, path);
    if (!asset) return refuse(request, "the page has no entry document");
    auto file = load_page_file(*asset);
    if (!file) return refuse(request, file.error());

    // The stream reads the decompressed bytes in place; they are freed with the last reference.
    auto* bytes = new std::string(std::move(file->bytes));
    handle<GBytes, &g_bytes_unref> body{g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes)};
    handle<GInputStream> stream{g_memory_input_stream_new_from_bytes(body.get())};
    handle<WebKitURISchemeResponse> response{
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body.get())))};
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), file->content_type.c_str());
    // The type is also sent as a header, so the page's own requests read it as from any server.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", file->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void serve_page_assets(WebKitWebContext* context, const page_asset_table& assets) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
    webkit_web_context_register_uri_scheme(context, page_scheme, &answer_page_request,
                                           const_cast<page_asset_table*>(&assets), nullptr);
}

}  // namespace quellmark::wkg
