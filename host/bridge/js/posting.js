// The posting script: `__HOST_POST_MESSAGE__`(message) writes a message as JSON text and posts it through
// `ipc`. It adds no invoke key; the IPC entry of the main start-up script does that.
(function () {
  "use strict";
  __TEMPLATE_MESSAGE_WRITER__;

  const writeMessage = makeMessageWriter();
  const post = window.ipc.postMessage;

  Object.defineProperty(window, "__HOST_POST_MESSAGE__", {
    __proto__: null,
    value: function (message) {
      const text = writeMessage(message);
      if (typeof text === "string") {
        post(text);
      }
    },
  });
})();
