// The event script: the host delivers the platform layer's events by evaluating
// window.__HOST_DELIVER_EVENT__({event, windowLabel, payload, id, handler}); the listener registered under
// the callback id `handler` receives {event, windowLabel, payload, id}.
defineProperty(window, "__HOST_DELIVER_EVENT__", {
  __proto__: null,
  value: freeze(function (delivery) {
    const listener = window["_" + delivery.handler];
    if (typeof listener === "function") {
      listener({
        event: delivery.event,
        windowLabel: delivery.windowLabel,
        payload: delivery.payload,
        id: delivery.id,
      });
    }
  }),
});
