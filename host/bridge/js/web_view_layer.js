// The web view layer script: the frozen `ipc` global through which the start-up scripts post text to the
// host, the two mouse texts that the platform layer uses to resize frameless windows, and window.close()
// of the top-level document routed to the host. It runs in every document before any of the document's
// own scripts, so the poster and the built-ins it keeps are the engine's own.
(function () {
  "use strict";
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const apply = Reflect.apply;
  const TypeErrorConstructor = TypeError;

  // The document's own poster, defined by the host's web process before any script of the document ran.
  // It stamps every text with this document's address. It is taken away from the window now, so that no
  // script of the page can reach it; the texts posted here carry the invoke key.
  const posterName = __TEMPLATE_POSTER_NAME__;
  const nativePost = window[posterName];
  Reflect.deleteProperty(window, posterName);

  function postMessage(text) {
    if (typeof nativePost !== "function") {
      throw new TypeErrorConstructor("the host's message handler is missing");
    }
    apply(nativePost, undefined, [text]);
  }

  defineProperty(window, "ipc", {
    __proto__: null,
    value: freeze({ postMessage: freeze(postMessage) }),
  });

  // The engine closes a window from script only while its history holds one entry; the host closes window
  // "main" whatever its history. A frame's window.close() keeps the engine's behaviour (nothing).
  if (window === window.top) {
    const closeText = __TEMPLATE_CLOSE_TEXT__;
    defineProperty(window, "close", {
      __proto__: null,
      value: function close() {
        postMessage(closeText);
      },
      writable: true,
      enumerable: true,
      configurable: true,
    });
  }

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
