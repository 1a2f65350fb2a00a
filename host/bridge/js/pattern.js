// The pattern script: `__HOST_PATTERN__`, frozen to every depth.
defineProperty(window, "__HOST_PATTERN__", {
  __proto__: null,
  value: deepFreeze({ pattern: __TEMPLATE_PATTERN_NAME__ }),
});
