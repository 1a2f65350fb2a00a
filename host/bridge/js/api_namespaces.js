// The namespaces of `__HOST__`, one per area of the page interface. Stand-in until the namespaces'
// module calls are written: every namespace is empty.
// eslint-disable-next-line no-unused-vars
function makeHostNamespaces(moduleCall, invoke, transformCallback) {
  return {
    app: {},
    cli: {},
    clipboard: {},
    dialog: {},
    event: {},
    fs: {},
    globalShortcut: {},
    http: {},
    notification: {},
    os: {},
    path: {},
    process: {},
    shell: {},
    updater: {},
    window: {},
  };
}
