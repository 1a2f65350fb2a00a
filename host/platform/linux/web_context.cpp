// Making the shell's web context and answering the app scheme's requests from the asset server.
#include "host/platform/linux/web_context.h"

#include "host/base/file_descriptor.h"
#include "host/platform/linux/web_view_setup.h"
#include "host/platform_api/app_origin.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace host::gtk {

namespace {

// A stream over one open, checked regular file (an asset protocol body): reads it from offset 0 with
// pread, never more than the size it had when it was checked, and closes it when the stream is closed or
// goes. Its reads block (only on a disk, never on a FIFO: nothing else gets here), so the engine's
// asynchronous reads run on GLib's worker threads, not on the main thread: a stream that cannot poll
// gets that from GInputStream itself. The engine reads 8 KiB at a time and sends each piece on to the
// web process at once, with no back-pressure of its own: one piece per worker round trip is what keeps
// that queue short (a stream that read ahead in memory and answered at once let the host's memory grow
// by hundreds of MiB for a 1 GiB body), so the stream reads no more than it is asked for.
struct FileStream {
    GInputStream parent;
    UniqueFd file; // made in fileStreamInit, ended in fileStreamFinalize
    guint64 offset;
    guint64 size;
};

struct FileStreamClass {
    GInputStreamClass parent;
};

GObjectClass* g_fileStreamParent = nullptr;

gssize fileStreamRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    auto* self = reinterpret_cast<FileStream*>(stream);
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    count = static_cast<gsize>(std::min<guint64>(count, self->size - self->offset));
    if (count == 0)
        return 0;
    ssize_t read;
    do
        read = ::pread(self->file.get(), buffer, count, static_cast<off_t>(self->offset));
    while (read < 0 && errno == EINTR);
    if (read < 0) {
        int const code = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "failed to read the asset: %s",
                    std::strerror(code));
        return -1;
    }
    self->offset += static_cast<guint64>(read);
    return read;
}

gboolean fileStreamClose(GInputStream* stream, GCancellable*, GError**) {
    reinterpret_cast<FileStream*>(stream)->file.reset();
    return TRUE;
}

// GObject gives the instance zeroed memory; its C++ member is made and ended here.
void fileStreamInit(GTypeInstance* instance, gpointer) {
    std::construct_at(&reinterpret_cast<FileStream*>(instance)->file);
}

void fileStreamFinalize(GObject* object) {
    std::destroy_at(&reinterpret_cast<FileStream*>(object)->file);
    g_fileStreamParent->finalize(object);
}

void fileStreamInitClass(gpointer klass, gpointer) {
    g_fileStreamParent = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = fileStreamFinalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = fileStreamRead;
    G_INPUT_STREAM_CLASS(klass)->close_fn = fileStreamClose;
}

GType fileStreamType() {
    static GType const type =
        g_type_register_static_simple(G_TYPE_INPUT_STREAM, "HostAssetFileStream", sizeof(FileStreamClass),
                                      fileStreamInitClass, sizeof(FileStream), fileStreamInit, GTypeFlags{});
    return type;
}

// Takes `body` over: the stream owns its descriptor from now on.
GObjectPtr<GInputStream> makeFileStream(assets::FileBody body) {
    auto* stream = static_cast<FileStream*>(g_object_new(fileStreamType(), nullptr));
    stream->file = std::move(body.file);
    stream->offset = 0;
    stream->size = body.size;
    return GObjectPtr<GInputStream>::adopt(G_INPUT_STREAM(stream));
}

// The response's body in memory, as a stream; the block goes to GLib, which frees it with the allocator it
// came from (an empty body's block stays with `body`).
GObjectPtr<GInputStream> makeMemoryStream(MallocBuffer body) {
    std::size_t const size = body.size();
    g_autoptr(GBytes) bytes = nullptr;
    if (size) {
        unsigned char* data = body.release();
        bytes = g_bytes_new_with_free_func(data, size, std::free, data);
    } else {
        bytes = g_bytes_new(nullptr, 0);
    }
    return GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
}

// Finishes `request` once: with the response's status, headers and body, or with the server's error.
// A body in a file is streamed: the engine reads it while the page takes it, so the host never holds
// more of it than the engine's read buffer.
void finishRequest(WebKitURISchemeRequest* request, Result<assets::AssetResponse> served) {
    if (!served) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().text.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    assets::AssetResponse& response = *served;
    gint64 const size = response.file ? static_cast<gint64>(response.file->size)
                                      : static_cast<gint64>(response.body.size());
    auto stream = response.file ? makeFileStream(std::move(*response.file)) : makeMemoryStream(std::move(response.body));

    auto schemeResponse =
        GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(schemeResponse.get(), static_cast<guint>(response.status),
                                          response.reason.c_str());
    if (!response.contentType.empty())
        webkit_uri_scheme_response_set_content_type(schemeResponse.get(), response.contentType.c_str());
    // The content type set above is not visible to fetch(); pages see only the headers, so the content
    // type travels there too (and Access-Control-Allow-Origin with the server's other headers).
    g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (!response.contentType.empty() && !soup_message_headers_get_one(headers, "Content-Type"))
        soup_message_headers_append(headers, "Content-Type", response.contentType.c_str());
    webkit_uri_scheme_response_set_http_headers(schemeResponse.get(), g_steal_pointer(&headers)); // takes them
    webkit_uri_scheme_request_finish_with_response(request, schemeResponse.get());
}

void onAppSchemeRequest(WebKitURISchemeRequest* request, gpointer data) noexcept {
    auto const& server = *static_cast<assets::AssetServer const*>(data);
    std::string const uri = webkit_uri_scheme_request_get_uri(request);
    if (!server) {
        finishRequest(request, makeError(ErrorKind::NotFound, "no asset server for " + uri));
        return;
    }
    finishRequest(request, server(uri));
}

// Set once the web process extension's folder is known; without the extension nothing vouches for the
// documents that ask, and every asset-protocol request is refused.
bool g_webExtensionInstalled = false;

// The document that made an asset-protocol request, as far as the request tells: its origin (the engine
// writes "Origin" on every fetch and CORS-mode load, "null" for an opaque origin), else its address (the
// engine's "Referer"); page script can set neither. A load that names no document (an image, a script
// element, a navigation) has already passed the web process extension's gate, which cancels every such
// request unless the document now running at the top level is on the app origin: it is taken as the app
// origin's. Never the web view's address, which already shows a pending navigation's target. A frame
// whose document is elsewhere never gets this far (web_view_setup.cpp blocks its loads in the engine).
// A popup's document is none of the app's windows, whatever its address: it names no document.
std::string requestingDocument(WebKitURISchemeRequest* request) {
    if (!g_webExtensionInstalled || !isWindowWebView(webkit_uri_scheme_request_get_web_view(request)))
        return {};
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (char const* origin = soup_message_headers_get_one(headers, "Origin"))
            return origin;
        if (char const* referrer = soup_message_headers_get_one(headers, "Referer"))
            return referrer;
    }
    return std::string(platform_api::kAppOrigin);
}

// One asset protocol request on its way through a worker: what the server needs, and its answer.
struct AssetJob {
    assets::LocalAssetServer server; // a copy, so that it outlives nothing it needs
    std::string uri;
    std::string requestingDocument;
    std::optional<Result<assets::AssetResponse>> served;
};

// On a worker of GLib's pool: the server opens, checks and reads the file there, so the main thread
// never waits on a file (a slow disk, a large file); FIFOs are never waited on at all.
void serveAssetJob(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto& job = *static_cast<AssetJob*>(data);
    try {
        job.served = job.server(job.uri, job.requestingDocument);
    } catch (std::exception const& exception) {
        job.served = makeError(ErrorKind::Io, std::string("failed to serve ") + job.uri + ": " + exception.what());
    }
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread: the engine takes the answer there.
void finishAssetJob(GObject* source, GAsyncResult* result, gpointer) {
    auto& job = *static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
    finishRequest(WEBKIT_URI_SCHEME_REQUEST(source), std::move(*job.served));
}

void onAssetSchemeRequest(WebKitURISchemeRequest* request, gpointer data) noexcept {
    auto const& server = *static_cast<assets::LocalAssetServer const*>(data);
    std::string const uri = webkit_uri_scheme_request_get_uri(request);
    if (!server) {
        finishRequest(request, makeError(ErrorKind::NotFound, "no asset protocol server for " + uri));
        return;
    }
    // The task holds the request until its callback has finished it, and the job until the task goes.
    auto job = std::make_unique<AssetJob>(AssetJob{server, uri, requestingDocument(request), std::nullopt});
    auto task = GObjectPtr<GTask>::adopt(g_task_new(request, nullptr, finishAssetJob, nullptr));
    g_task_set_task_data(task.get(), job.release(), destroyHanded<AssetJob>);
    g_task_run_in_thread(task.get(), serveAssetJob);
}

// The folder "web-extension" beside the running executable, where the build puts the host's web process
// extension, or nothing when it is missing.
std::optional<std::string> webExtensionFolder() {
    std::error_code error;
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    auto const folder = executable.parent_path() / "web-extension";
    if (!std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return folder.string();
}

// Registers `scheme` as secure (its pages are secure contexts, like https pages) and CORS-enabled (without
// which the engine hands top-level navigations of the scheme to no handler at all).
void registerScheme(WebKitWebContext* context, std::string const& scheme, WebKitURISchemeRequestCallback callback,
                    void const* server) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), callback, const_cast<void*>(server), nullptr);
}

} // namespace

GObjectPtr<WebKitWebContext> makeWebContext(platform::WebContextOptions const& options, assets::AssetServer const& server,
                                            assets::LocalAssetServer const& localServer) {
    GObjectPtr<WebKitWebsiteDataManager> dataManager;
    if (options.profileFolder) {
        std::string const base = options.profileFolder->string();
        std::string const cache = (*options.profileFolder / "cache").string();
        dataManager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    } else {
        dataManager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(nullptr));
    }
    auto context =
        GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dataManager.get()));

    if (options.language) {
        char const* languages[] = {options.language->c_str(), nullptr};
        webkit_web_context_set_preferred_languages(context.get(), languages);
    }

    // The web process extension stamps every posted text with its document's address (native_window.cpp
    // reads it); without it pages can post nothing, and the asset protocol serves nothing.
    if (auto const folder = webExtensionFolder()) {
        webkit_web_context_set_web_extensions_directory(context.get(), folder->c_str());
        g_webExtensionInstalled = true;
    } else {
        std::fputs("the web process extension is missing beside the executable; pages cannot reach the host\n",
                   stderr);
    }

    registerScheme(context.get(), std::string(platform_api::kAppScheme), onAppSchemeRequest, &server);
    registerScheme(context.get(), std::string(platform_api::kAssetScheme), onAssetSchemeRequest, &localServer);
    return context;
}

} // namespace host::gtk
