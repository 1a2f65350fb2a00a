// The web view layer script: the frozen `ipc` global through which the start-up scripts post text to the
// host, and the two mouse texts that the window shell uses to resize frameless windows. It runs in every
// document before any of the document's own scripts, so the handler and the built-ins it keeps are the
// engine's own.
(function () {
  "use strict";
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const apply = Reflect.apply;
  const TypeErrorConstructor = TypeError;

  const messageHandlers = window.webkit && window.webkit.messageHandlers;
  const handler = messageHandlers ? messageHandlers[__TEMPLATE_HANDLER_NAME__] : undefined;
  // Kept now: page script may later replace the handler's postMessage on its prototype, and the texts
  // posted here carry the invoke key.
  const nativePost = handler ? handler.postMessage : undefined;

  function postMessage(text) {
    if (nativePost === undefined) {
      throw new TypeErrorConstructor("the host's message handler is missing");
    }
    apply(nativePost, handler, [text]);
  }

  defineProperty(window, "ipc", {
    __proto__: null,
    value: freeze({ postMessage: freeze(postMessage) }),
  });

  window.addEventListener(
    "mousedown",
    function (event) {
      if (event.buttons === 1) {
        postMessage("__WEBVIEW_LEFT_MOUSE_DOWN__");
      }
    },
    true,
  );
  window.addEventListener(
    "mousemove",
    function () {
      postMessage("__WEBVIEW_MOUSE_MOVE__");
    },
    true,
  );
})();
