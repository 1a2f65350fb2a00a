// The page-load notice, sent when the document is created, before its own scripts run; the host never
// answers it.
if (hostInvoke !== null) {
  hostInvoke("__initialized", { url: window.location.href });
}
