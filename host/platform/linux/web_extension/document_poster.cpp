// The host's web process extension: a native poster for every document, which stamps each posted text
// with the address of the document that posted it.
//
// The address comes from the document itself (its location's href, which page script cannot redefine),
// read when the text is posted. Neither the web view's address nor the frame's is used: both already
// show the target of a navigation that has started (or been redirected) while the old document still
// runs and posts. A poster whose document is no longer its frame's current one drops what it is given.
#include "host/bridge/document_poster.h"
#include "host/platform/linux/gobject_ptr.h"
#include "host/platform_api/app_origin.h"

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>

namespace {

using host::gtk::GObjectPtr;

// What a document's poster needs; the poster function owns it (the engine destroys it with the function).
struct Poster {
    Poster(WebKitWebPage* webPage, WebKitFrame* documentFrame, JSCContext* documentContext)
        : frame(GObjectPtr<WebKitFrame>::retain(documentFrame)),
          context(GObjectPtr<JSCContext>::retain(documentContext)) {
        g_weak_ref_init(&page, webPage);
    }
    ~Poster() { g_weak_ref_clear(&page); }
    Poster(Poster const&) = delete;
    Poster& operator=(Poster const&) = delete;

    GWeakRef page;
    GObjectPtr<WebKitFrame> frame;
    GObjectPtr<JSCContext> context; // the document's global context when the poster was made
};

// The document's own address: location.href of its global object, or nothing.
std::string documentAddress(JSCContext* context) {
    auto const global = GObjectPtr<JSCValue>::adopt(jsc_context_get_global_object(context));
    auto const location = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(global.get(), "location"));
    if (!jsc_value_is_object(location.get()))
        return {};
    auto const href = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(location.get(), "href"));
    if (!jsc_value_is_string(href.get()))
        return {};
    g_autofree char* text = jsc_value_to_string(href.get());
    return text ? text : "";
}

void post(GPtrArray* arguments, gpointer data) noexcept {
    auto* poster = static_cast<Poster*>(data);
    // Only texts travel; anything else is dropped without a word.
    if (!arguments || arguments->len < 1 || !jsc_value_is_string(static_cast<JSCValue*>(arguments->pdata[0])))
        return;
    // A poster kept from a document that its frame has left belongs to no running document.
    auto const current = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context(poster->frame.get()));
    if (current.get() != poster->context.get())
        return;
    auto const page = GObjectPtr<WebKitWebPage>::adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&poster->page)));
    if (!page)
        return;
    std::string const address = documentAddress(poster->context.get());
    g_autofree char* text = jsc_value_to_string(static_cast<JSCValue*>(arguments->pdata[0]));
    std::string const name(host::bridge::kPostedTextMessage);
    // Floating, as is its parameter: the send takes both.
    WebKitUserMessage* message = webkit_user_message_new(
        name.c_str(), g_variant_new("(ssb)", address.c_str(), text ? text : "",
                                    webkit_frame_is_main_frame(poster->frame.get()) ? TRUE : FALSE));
    webkit_web_page_send_message_to_view(page.get(), message, nullptr, nullptr, nullptr);
}

// A new global object for a document: runs before any script of the document, the start-up scripts
// included.
void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) noexcept {
    auto const context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context)
        return;
    auto poster = std::make_unique<Poster>(page, frame, context.get());
    auto const function = GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
        context.get(), nullptr, G_CALLBACK(post), poster.release(), host::gtk::destroyHanded<Poster>, G_TYPE_NONE));
    auto const global = GObjectPtr<JSCValue>::adopt(jsc_context_get_global_object(context.get()));
    std::string const property(host::bridge::kDocumentPosterProperty);
    // Configurable, so that the web view layer script can take it away; not enumerable, not writable.
    jsc_value_object_define_property_data(global.get(), property.c_str(), JSC_VALUE_PROPERTY_CONFIGURABLE,
                                          function.get());
}

// Refuses, in the web process, every asset-protocol request made while the page's top-level document is
// not on the app origin. The top-level document read here is the one that runs now, not a navigation's
// target. (The platform layer's handler adds what the request itself tells of the document that made it;
// the content rule of web_view_setup.cpp blocks the loads of frames whose document is elsewhere.)
gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) noexcept {
    char const* uri = webkit_uri_request_get_uri(request);
    std::string const scheme = std::string(host::platform_api::kAssetScheme) + ":";
    if (!uri || g_ascii_strncasecmp(uri, scheme.c_str(), scheme.size()) != 0)
        return FALSE;
    // Deprecated with the engine's future process-per-site frames; here the top-level frame still lives in
    // the page's own web process, and no other call gives it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    auto const context = GObjectPtr<JSCContext>::adopt(frame ? webkit_frame_get_js_context(frame) : nullptr);
    bool const allowed = context && host::platform_api::isAppOrigin(documentAddress(context.get()));
    // TRUE cancels the request.
    return allowed ? FALSE : TRUE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) noexcept {
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                     nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
