// The core script, in the top window only: `__HOST__`.transformCallback and .convertFileSrc,
// `__HOST_INVOKE__`, link opening, drag regions, and the page's Notification, alert and confirm routed to
// the built-in modules.
(function () {
  if (!isTopWindow) {
    return;
  }

  if (window.__HOST__ === undefined) {
    definePlainProperty(window, "__HOST__", {});
  }
  const hostObject = window.__HOST__;
  hostObject.transformCallback = transformCallback;

  // The address under which the web view serves the scheme `protocol`: the app origin with `protocol` in
  // place of the app's own scheme name, then "/" and the encoded path.
  const fileSourcePrefix = __TEMPLATE_FILE_SOURCE_PREFIX__;
  const fileSourceSuffix = __TEMPLATE_FILE_SOURCE_SUFFIX__;
  const assetScheme = __TEMPLATE_ASSET_SCHEME__;
  hostObject.convertFileSrc = function (path, protocol = assetScheme) {
    return fileSourcePrefix + protocol + fileSourceSuffix + "/" + encodeUriComponent(path);
  };

  // `__HOST_INVOKE__` posts through `__HOST_IPC__`, waiting for it while it is missing: a queue of posting
  // steps and at most one poll per document, every 50 ms. The queue is never emptied.
  const waitingSteps = [];
  let pollStarted = false;

  function postWhenReady(message) {
    function step() {
      window.__HOST_IPC__(message);
    }
    if (hasProperty(window, "__HOST_IPC__")) {
      step();
      return;
    }
    appendTo(waitingSteps, step);
    if (pollStarted) {
      return;
    }
    pollStarted = true;
    const poll = setIntervalFunction(function () {
      if (!hasProperty(window, "__HOST_IPC__")) {
        return;
      }
      clearIntervalFunction(poll);
      for (let index = 0; index < waitingSteps.length; index += 1) {
        waitingSteps[index]();
      }
    }, 50);
  }

  hostInvoke = function (cmd, args = {}) {
    return new PromiseConstructor(function (resolve, reject) {
      const identifiers = registerCallbacks(resolve, reject);
      let fields;
      if (typeof cmd === "string") {
        // Stored into the caller's object, as its `cmd` key.
        args.cmd = cmd;
        fields = args;
      } else if (typeof cmd === "object" && cmd !== null) {
        fields = cmd;
      } else {
        reject(new ErrorConstructor("Invalid argument type."));
        return;
      }
      postWhenReady({ ...fields, callback: identifiers.callback, error: identifiers.error });
    });
  };
  definePlainProperty(window, "__HOST_INVOKE__", hostInvoke);

  function moduleCall(module, message) {
    return hostInvoke("host", { __hostModule: module, message: message });
  }

  // Link opening: a click inside an a element whose address is of the four kinds below and that opens in
  // a new window goes to the system's handler rather than to a popup.
  const linkPrefixes = ["http://", "https://", "mailto:", "tel:"];

  function opensInNewWindow(link) {
    const target = link.getAttribute("target");
    if (target !== null) {
      return target === "_blank";
    }
    const base = document.querySelector("head base");
    return base !== null && base.getAttribute("target") === "_blank";
  }

  function onClick(event) {
    let element = event.target;
    // The nearest a element only; an a element outside it does not count.
    while (element && element.localName !== "a") {
      element = element.parentElement;
    }
    if (!element) {
      return;
    }
    const address = element.href;
    if (typeof address !== "string") {
      return;
    }
    let admitted = false;
    for (let index = 0; index < linkPrefixes.length; index += 1) {
      admitted = admitted || apply(stringStartsWith, address, [linkPrefixes[index]]);
    }
    if (!admitted || !opensInNewWindow(element)) {
      return;
    }
    event.preventDefault();
    moduleCall("Shell", { cmd: "open", path: address });
  }

  function installLinkOpening() {
    if (document.body) {
      document.body.addEventListener("click", onClick);
    }
  }
  if (document.readyState === "interactive" || document.readyState === "complete") {
    installLinkOpening();
  } else {
    window.addEventListener("DOMContentLoaded", installLinkOpening);
  }

  // Drag regions: a single or double press of the left button on a marked element drags or toggles the
  // window.
  document.addEventListener("mousedown", function (event) {
    const target = event.target;
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
      return;
    }
    if (!target || typeof target.hasAttribute !== "function" || !target.hasAttribute("data-host-drag-region")) {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    const type = event.detail === 2 ? "__toggleMaximize" : "startDragging";
    moduleCall("Window", { cmd: "manage", data: { cmd: { type: type } } });
  });

  // Notification: each notification goes to the Notification module; permission is a read-only accessor
  // that reads "default" until the start-up query is answered.
  let permission = "default";

  function Notification(title, options) {
    const notificationOptions = options === undefined || options === null ? {} : options;
    notificationOptions.title = title;
    freeze(notificationOptions);
    moduleCall("Notification", { cmd: "notification", options: notificationOptions });
  }
  Notification.requestPermission = function () {
    return apply(promiseThen, moduleCall("Notification", { cmd: "requestNotificationPermission" }), [
      function (answer) {
        permission = answer;
        return answer;
      },
    ]);
  };
  defineProperty(Notification, "permission", {
    __proto__: null,
    get: function () {
      return permission;
    },
    set: function () {
      throw new ErrorConstructor("Readonly property");
    },
    enumerable: true,
    configurable: true,
  });
  defineProperty(window, "Notification", {
    __proto__: null,
    value: Notification,
    writable: true,
    enumerable: false,
    configurable: true,
  });
  apply(promiseThen, moduleCall("Notification", { cmd: "isNotificationPermissionGranted" }), [
    function (granted) {
      permission = granted === true ? "granted" : granted === false ? "denied" : "default";
    },
  ]);

  // alert and confirm: message.toString() runs first, so a call without an argument throws the page's
  // TypeError and sends nothing.
  definePlainProperty(window, "alert", function (message) {
    moduleCall("Dialog", { cmd: "messageDialog", message: message.toString() });
  });
  definePlainProperty(window, "confirm", function (message) {
    return moduleCall("Dialog", { cmd: "confirmDialog", message: message.toString() });
  });
})();
