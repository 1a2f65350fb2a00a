// The platform layer's own event listening for the start-up scripts; page script cannot reach it. Nothing
// in this host listens yet.
// eslint-disable-next-line no-unused-vars
function listenToShellEvent(event, handler) {
  return invoke("host", {
    __hostModule: "Event",
    message: { cmd: "listen", event: event, handler: transformCallback(handler) },
  });
}
