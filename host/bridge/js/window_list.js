// The window-list script: `__HOST_METADATA__`, the labels of the windows known when this window was
// prepared and the label of the document's own window.
(function () {
  "use strict";
  Object.defineProperty(window, "__HOST_METADATA__", {
    __proto__: null,
    value: {
      __windows: __TEMPLATE_WINDOWS__,
      __currentWindow: __TEMPLATE_CURRENT_WINDOW__,
    },
  });
})();
