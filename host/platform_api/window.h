// The platform-free view of one labelled window with its web view, as the bridge, the dispatcher and the
// built-in modules see it. The platform layer implements it.
#pragma once

#include <memory>
#include <string>

namespace host::platform_api {

// The answer to one page call in the form a window may deliver without a script of its own: the page
// calls window["_" + id] with the value, or warns on its console when that property is gone.
struct PageReply {
    enum class Form {
        Text,      // the string `text`
        Number,    // the number `number`
        Null,
        True,
        False,
        JsonText,  // JSON.parse(text) with the page's JSON, as for a large object or array
    };
    std::string id; // decimal
    Form form = Form::Null;
    std::string text;
    double number = 0;
};

class Window {
public:
    virtual ~Window() = default;

    // The window's label, for example "main".
    virtual std::string const& label() const = 0;

    // The address of the web view's top-level document; empty before the first navigation. Main thread.
    virtual std::string currentUrl() const = 0;

    // Runs `script` in the top-level document. The result, and whether it threw, are ignored; a window
    // whose web view is gone ignores the call. Main thread only.
    virtual void evaluateScript(std::string const& script) = 0;

    // Whether deliverReply may be used instead of evaluating a reply script. A window that says yes
    // delivers replies and scripts in the order it was given them. Main thread only.
    virtual bool takesReplies() const { return false; }
    // Settles a page call as the reply script for `reply` would, in the same order as evaluateScript.
    virtual void deliverReply(PageReply reply) { (void)reply; }
};

using WindowHandle = std::shared_ptr<Window>;

} // namespace host::platform_api
