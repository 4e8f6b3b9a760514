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

// Ends the request with a response of `status` carrying `body`, of `content_type` when one is
// given, and `headers` (taken over).
void respond(WebKitURISchemeRequest* request, guint status, const char* reason, GBytes* body,
             const char* content_type, SoupMessageHeaders* headers) {
    handle<GInputStream> stream{g_memory_input_stream_new_from_bytes(body)};
    handle<WebKitURISchemeResponse> response{
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body)))};
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    if (content_type) webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::string_view method_of(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    return method ? method : "GET";
}

void refuse_method(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Allow", "GET, HEAD");
    handle<GBytes, &g_bytes_unref> nothing{g_bytes_new_static(nullptr, 0)};
    respond(request, 405, "Method Not Allowed", nothing.get(), nullptr, headers);
}

void answer_page_request(WebKitURISchemeRequest* request, gpointer table_pointer) {
    const auto& assets = *static_cast<const page_asset_table*>(table_pointer);
    const std::string_view address = webkit_uri_scheme_request_get_uri(request);
    // Only the one host is served: a page on another host of this scheme would be another origin.
    if (!is_on_origin(address, page_origin)) return refuse(request, "not on the page origin");
    // The origin only serves files: a request that would send something (the coach road's own
    // POST when the engine URL is empty or relative lands here) must fail, not read the entry page.
    const std::string_view method = method_of(request);
    if (method != "GET" && method != "HEAD") return refuse_method(request);
    const std::string_view path = address.substr(page_origin.size() - 1);

    const page_asset* asset = resolve_page_asset(assets, path);
    if (!asset) return refuse(request, "the page has no entry document");
    auto file = load_page_file(*asset);
    if (!file) return refuse(request, file.error());

    // HEAD gets the headers that GET would, without the bytes.
    if (method == "HEAD") file->bytes.clear();
    // The stream reads the decompressed bytes in place; they are freed with the last reference.
    auto* bytes = new std::string(std::move(file->bytes));
    handle<GBytes, &g_bytes_unref> body{g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes)};
    // The type is also sent as a header, so the page's own requests read it as from any server.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", file->content_type.c_str());
    respond(request, 200, "OK", body.get(), file->content_type.c_str(), headers);
}

}  // namespace

bool is_on_origin(std::string_view address, std::string_view origin) {
    const std::string_view authority = origin.substr(0, origin.size() - 1);
    if (!address.starts_with(authority)) return false;
    const std::string_view rest = address.substr(authority.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void serve_page_assets(WebKitWebContext* context, const page_asset_table& assets) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
    webkit_web_context_register_uri_scheme(context, page_scheme, &answer_page_request,
                                           const_cast<page_asset_table*>(&assets), nullptr);
}

}  // namespace quellmark::wkg
