// The namespaces of __HOST__: one function per page-callable operation of docs/page-api.md, each
// sending one built-in module call. The global API script embeds this fragment and calls
// makeHostNamespaces with its module-call, invoke and callback functions.
//
//   moduleCall(moduleName, message) -> promise of the call's answer
//   invoke(cmd, args)               -> __HOST__.invoke
//   transformCallback(fn, once)     -> the callback identifier of fn
//
// The cli, http, os, path and updater functions reach modules this host does not have: their calls
// are refused with the module-not-enabled text.
// eslint-disable-next-line no-unused-vars
function makeHostNamespaces(moduleCall, invoke, transformCallback) {
  function call(moduleName, cmd, fields) {
    return moduleCall(moduleName, Object.assign({ cmd: cmd }, fields || {}));
  }

  // An options argument that may be given as a plain title text.
  function titled(options) {
    return typeof options === "string" ? { title: options } : options || {};
  }

  // ---- app
  var app = {
    getVersion: function () { return call("App", "getAppVersion"); },
    getName: function () { return call("App", "getAppName"); },
    getHostVersion: function () { return call("App", "getHostVersion"); },
    show: function () { return call("App", "show"); },
    hide: function () { return call("App", "hide"); },
  };

  // ---- event
  function unlisten(event, eventId) {
    return call("Event", "unlisten", { event: event, eventId: eventId });
  }
  // Resolves with a function that removes the listener again.
  function listen(event, handler, options) {
    var handlerId = transformCallback(handler, false);
    return call("Event", "listen", {
      event: event,
      windowLabel: options && options.target,
      handler: handlerId,
    }).then(function (eventId) {
      return function () { return unlisten(event, eventId); };
    });
  }
  var event = {
    listen: listen,
    once: function (name, handler, options) {
      var removal = null;
      var fired = false;
      return listen(name, function (delivered) {
        if (fired) return;
        fired = true;
        if (removal) removal();
        handler(delivered);
      }, options).then(function (remove) {
        removal = remove;
        if (fired) remove();
        return remove;
      });
    },
    emit: function (name, payload, options) {
      return call("Event", "emit", {
        event: name,
        windowLabel: options && options.target,
        payload: payload,
      });
    },
    unlisten: unlisten,
    // The names of the host's own events.
    FILE_DROP: "host://file-drop",
    FILE_DROP_HOVER: "host://file-drop-hover",
    FILE_DROP_CANCELLED: "host://file-drop-cancelled",
    GLOBAL_SHORTCUT: "host://global-shortcut",
  };

  // ---- fs
  function toBytes(contents) {
    if (typeof contents === "string") return Array.from(new TextEncoder().encode(contents));
    if (contents instanceof ArrayBuffer) return Array.from(new Uint8Array(contents));
    return Array.from(contents);
  }
  var fs = {
    readBinaryFile: function (path, options) {
      return call("Fs", "readFile", { path: path, options: options }).then(function (bytes) {
        return Uint8Array.from(bytes);
      });
    },
    readTextFile: function (path, options) { return call("Fs", "readTextFile", { path: path, options: options }); },
    writeBinaryFile: function (path, contents, options) {
      return call("Fs", "writeFile", { path: path, contents: toBytes(contents), options: options });
    },
    writeTextFile: function (path, text, options) {
      return call("Fs", "writeFile", { path: path, contents: toBytes(String(text)), options: options });
    },
    readDir: function (path, options) { return call("Fs", "readDir", { path: path, options: options }); },
    copyFile: function (source, destination, options) {
      return call("Fs", "copyFile", { source: source, destination: destination, options: options });
    },
    createDir: function (path, options) { return call("Fs", "createDir", { path: path, options: options }); },
    removeDir: function (path, options) { return call("Fs", "removeDir", { path: path, options: options }); },
    removeFile: function (path, options) { return call("Fs", "removeFile", { path: path, options: options }); },
    renameFile: function (source, destination, options) {
      return call("Fs", "renameFile", { source: source, destination: destination, options: options });
    },
    exists: function (path, options) { return call("Fs", "exists", { path: path, options: options }); },
  };

  // ---- process
  var process = {
    exit: function (code) { return call("Process", "exit", { code: code === undefined ? 0 : code }); },
    relaunch: function () { return call("Process", "relaunch"); },
  };

  // ---- shell
  var shell = {
    open: function (path, openWith) { return call("Shell", "open", { path: path, with: openWith }); },
  };

  // ---- window
  var windowQueries = [
    "scaleFactor", "innerPosition", "outerPosition", "innerSize", "outerSize", "isFullscreen", "isMinimized",
    "isMaximized", "isFocused", "isDecorated", "isResizable", "isMaximizable", "isMinimizable", "isClosable",
    "isVisible", "title", "currentMonitor", "primaryMonitor", "availableMonitors", "theme",
  ];
  // Changes that carry a value: fn(value, label).
  var windowChangesWithValue = [
    "requestUserAttention", "setResizable", "setMaximizable", "setMinimizable", "setClosable", "setTitle",
    "setDecorations", "setAlwaysOnTop", "setContentProtected", "setSize", "setMinSize", "setMaxSize", "setPosition",
    "setFullscreen", "setIcon", "setSkipTaskbar", "setCursorGrab", "setCursorVisible", "setCursorIcon",
    "setCursorPosition", "setIgnoreCursorEvents",
  ];
  // Changes without a value: fn(label).
  var windowChanges = [
    "center", "maximize", "unmaximize", "toggleMaximize", "minimize", "unminimize", "show", "hide", "close",
    "setFocus", "startDragging", "print", "__toggleMaximize",
  ];
  function manage(type, payload, label) {
    var command = { type: type };
    if (payload !== undefined) command.payload = payload;
    return call("Window", "manage", { data: { label: label, cmd: command } });
  }
  var window = {
    manage: manage,
    createWebview: function (options) { return call("Window", "createWebview", { options: options }); },
  };
  windowQueries.concat(windowChanges).forEach(function (type) {
    window[type] = function (label) { return manage(type, undefined, label); };
  });
  windowChangesWithValue.forEach(function (type) {
    window[type] = function (value, label) { return manage(type, value === undefined ? null : value, label); };
  });

  // ---- dialog
  function messageFields(message, options) {
    var given = titled(options);
    return { message: String(message), title: given.title, type: given.type };
  }
  var dialog = {
    open: function (options) { return call("Dialog", "openDialog", { options: options || {} }); },
    save: function (options) { return call("Dialog", "saveDialog", { options: options || {} }); },
    message: function (message, options) { return call("Dialog", "messageDialog", messageFields(message, options)); },
    ask: function (message, options) { return call("Dialog", "askDialog", messageFields(message, options)); },
    confirm: function (message, options) { return call("Dialog", "confirmDialog", messageFields(message, options)); },
  };

  // ---- notification
  var notification = {
    sendNotification: function (options) { return call("Notification", "notification", { options: titled(options) }); },
    requestPermission: function () { return call("Notification", "requestNotificationPermission"); },
    isPermissionGranted: function () { return call("Notification", "isNotificationPermissionGranted"); },
  };

  // ---- globalShortcut
  var globalShortcut = {
    register: function (shortcut, handler) {
      return call("GlobalShortcut", "register", { shortcut: shortcut, handler: transformCallback(handler, false) });
    },
    registerAll: function (shortcuts, handler) {
      return call("GlobalShortcut", "registerAll", { shortcuts: shortcuts, handler: transformCallback(handler, false) });
    },
    unregister: function (shortcut) { return call("GlobalShortcut", "unregister", { shortcut: shortcut }); },
    unregisterAll: function () { return call("GlobalShortcut", "unregisterAll"); },
    isRegistered: function (shortcut) { return call("GlobalShortcut", "isRegistered", { shortcut: shortcut }); },
  };

  // ---- clipboard
  var clipboard = {
    writeText: function (text) { return call("Clipboard", "writeText", { data: String(text) }); },
    readText: function () { return call("Clipboard", "readText"); },
  };

  // ---- modules this host does not have
  var cli = {
    getMatches: function () { return call("Cli", "cliMatches"); },
  };
  var http = {
    fetch: function (url, options) {
      return call("Http", "httpRequest", { options: Object.assign({ url: url }, options || {}) });
    },
  };
  var os = {
    platform: function () { return call("Os", "platform"); },
    version: function () { return call("Os", "version"); },
    type: function () { return call("Os", "osType"); },
    arch: function () { return call("Os", "arch"); },
    tempdir: function () { return call("Os", "tempdir"); },
    locale: function () { return call("Os", "locale"); },
  };
  var path = {
    resolvePath: function (path, directory) { return call("Path", "resolvePath", { path: path, directory: directory }); },
    resolve: function () { return call("Path", "resolve", { paths: Array.from(arguments) }); },
    normalize: function (path) { return call("Path", "normalize", { path: path }); },
    join: function () { return call("Path", "join", { paths: Array.from(arguments) }); },
    dirname: function (path) { return call("Path", "dirname", { path: path }); },
    extname: function (path) { return call("Path", "extname", { path: path }); },
    basename: function (path, ext) { return call("Path", "basename", { path: path, ext: ext }); },
    isAbsolute: function (path) { return call("Path", "isAbsolute", { path: path }); },
  };
  var updater = {
    checkUpdate: function () { return call("Updater", "checkUpdate"); },
    installUpdate: function () { return call("Updater", "installUpdate"); },
  };

  return {
    app: app,
    cli: cli,
    clipboard: clipboard,
    dialog: dialog,
    event: event,
    fs: fs,
    globalShortcut: globalShortcut,
    http: http,
    notification: notification,
    os: os,
    path: path,
    process: process,
    shell: shell,
    updater: updater,
    window: window,
  };
}
