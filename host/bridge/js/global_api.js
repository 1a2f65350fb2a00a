// The global API script, present only while global bridge injection is on: `__HOST__` with `invoke`, one
// namespace per area of the page interface and `host`.
(function () {
  __TEMPLATE_API_NAMESPACES__;

  function moduleCall(module, message) {
    return invoke("host", { __hostModule: module, message: message });
  }

  const hostObject = { invoke: invoke };
  const namespaces = makeHostNamespaces(moduleCall, invoke, transformCallback);
  const names = ownKeys(namespaces);
  for (let index = 0; index < names.length; index += 1) {
    definePlainProperty(hostObject, names[index], namespaces[names[index]]);
  }
  definePlainProperty(hostObject, "host", {
    invoke: invoke,
    transformCallback: transformCallback,
    convertFileSrc: function (path, protocol) {
      return hostObject.convertFileSrc(path, protocol);
    },
  });
  definePlainProperty(window, "__HOST__", hostObject);
})();
