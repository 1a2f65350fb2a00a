// The IPC script: `__HOST_IPC__`(message) posts the message with this run's invoke key. The key is never
// written into an object, nor handed to a function, that page script can reach or replace: the message is
// written as JSON text first (leaving out any key the caller put there) and the key member is appended to
// that text. The key exists in this function only, which page script cannot reach, and is not part of the
// source text of any function that it can.
(function () {
  if (!isTopWindow) {
    return;
  }
  __TEMPLATE_MESSAGE_WRITER__;

  const writeMessage = makeMessageWriter();
  const keyMember = '"__HOST_INVOKE_KEY__":' + JSON.stringify(__TEMPLATE_INVOKE_KEY__);
  const post = window.ipc.postMessage;
  const pattern = window.__HOST_PATTERN__.pattern;
  const stringSlice = String.prototype.slice;

  function hostIpc(message) {
    const text = writeMessage(message, "__HOST_INVOKE_KEY__");
    if (typeof text !== "string") {
      return;
    }
    let keyed = text;
    // JSON text that begins with "{" is an object; anything else cannot carry a key and is posted as it is.
    if (text[0] === "{") {
      const members = text.length === 2 ? "{" : apply(stringSlice, text, [0, text.length - 1]) + ",";
      keyed = members + keyMember + "}";
    }
    if (pattern === __TEMPLATE_PATTERN_NAME__) {
      post(keyed);
    }
  }

  defineProperty(window, "__HOST_IPC__", { __proto__: null, value: freeze(hostIpc) });
})();
