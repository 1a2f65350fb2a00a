// A small fake window and document for running the start-up scripts in node, the way a web view runs them:
// each start-up script in order in one global scope, then one test page script.
//
//     node js_harness.js case.json
//
// case.json: {"scripts": [text, ...], "page": text, "frame": false, "href": "kelsor://localhost/",
// "readyState": "loading", "secret": text, "options": any, "randomValues": [the first values the page's
// random source gives]}. The page script runs as the body of an async function with
// `check(condition, label)`, `harness` and the fakes in scope; the report printed on standard output is
// {"failures": [labels], "posted": [texts, or {"nonText": type}], "warnings": [texts], "errors": [texts]}.
"use strict";

const fs = require("fs");
const vm = require("vm");
const { webcrypto } = require("crypto");

const testCase = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const stringify = JSON.stringify;
const parse = JSON.parse;
const write = process.stdout.write.bind(process.stdout);
const report = { failures: [], posted: [], warnings: [], errors: [] };
const listenersKey = Symbol("listeners");
// Taken before the page runs: a page may replace the built-ins, and the fake engine must not pass what it
// records through the page's replacements.
const defineProperty = Object.defineProperty;

function record(list, value) {
  defineProperty(list, list.length, { __proto__: null, value, writable: true, enumerable: true, configurable: true });
}

// --- event targets ---------------------------------------------------------------------------------------
function addListener(node, type, listener, capture) {
  if (!node[listenersKey]) {
    defineProperty(node, listenersKey, { __proto__: null, value: [] });
  }
  record(node[listenersKey], { type, listener, capture: capture === true });
}

function makeEvent(type, properties) {
  const event = {
    type,
    defaultPrevented: false,
    propagationStopped: false,
    preventDefault() {
      event.defaultPrevented = true;
    },
    stopPropagation() {
      event.propagationStopped = true;
    },
  };
  return Object.assign(event, properties);
}

// Capture listeners from the window down, then bubbling listeners from the target up.
function dispatch(target, type, properties) {
  const event = makeEvent(type, properties);
  event.target = target;
  const path = [];
  for (let node = target; node; node = node.parentElement) record(path, node);
  record(path, globalThis.document);
  record(path, globalThis);
  const run = (node, capture) => {
    for (const entry of node[listenersKey] || []) {
      if (entry.type === type && entry.capture === capture && !event.propagationStopped) entry.listener(event);
    }
  };
  for (let index = path.length - 1; index >= 0; index -= 1) run(path[index], true);
  for (let index = 0; index < path.length; index += 1) run(path[index], false);
  return event;
}

class FakeElement {
  constructor(localName, attributes, parent) {
    this.localName = localName;
    this.attributes = Object.assign({}, attributes);
    this.parentElement = parent || null;
    if (localName === "a" && "href" in this.attributes) this.href = this.attributes.href;
  }
  getAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null;
  }
  hasAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name);
  }
  addEventListener(type, listener, capture) {
    addListener(this, type, listener, capture);
  }
}

// --- the fake window ------------------------------------------------------------------------------------
globalThis.window = globalThis;
const otherTop = {};
Object.defineProperty(globalThis, "top", {
  get: () => (testCase.frame ? otherTop : globalThis),
  enumerable: true,
  configurable: false,
});
globalThis.location = { href: testCase.href || "kelsor://localhost/" };
// The window's own crypto (node gives plain scripts a global one only from version 19 on): node's Web
// Crypto, giving first the 32-bit values that a case lists, in order.
const listedRandomValues = testCase.randomValues || [];
let listedRandomIndex = 0;
Object.defineProperty(globalThis, "crypto", {
  value: {
    getRandomValues(array) {
      webcrypto.getRandomValues(array);
      for (let index = 0; index < array.length && listedRandomIndex < listedRandomValues.length; index += 1) {
        array[index] = listedRandomValues[listedRandomIndex];
        listedRandomIndex += 1;
      }
      return array;
    },
  },
  writable: true,
  enumerable: true,
  configurable: true,
});
globalThis.addEventListener = (type, listener, capture) => addListener(globalThis, type, listener, capture);

const head = new FakeElement("head", {}, null);
let base = null;
const body = new FakeElement("body", {}, null);
globalThis.document = {
  readyState: testCase.readyState || "loading",
  body,
  addEventListener: (type, listener, capture) => addListener(globalThis.document, type, listener, capture),
  querySelector: (selector) => (selector === "head base" ? base : null),
};

// The document's native poster, as the host's web process extension defines it before any script runs.
Object.defineProperty(globalThis, "__KELSOR_DOCUMENT_POSTER__", {
  value: function (message) {
    record(report.posted, typeof message === "string" ? message : { nonText: typeof message });
  },
  configurable: true,
});

globalThis.alert = function alert() {};
globalThis.confirm = function confirm() {};
globalThis.Notification = function Notification() {};
const consoleWarn = console.warn;
const consoleError = console.error;
console.warn = (text) => record(report.warnings, String(text));
console.error = (text) => record(report.errors, String(text));

// --- what the page script gets ---------------------------------------------------------------------------
const harness = {
  secret: testCase.secret,
  options: testCase.options,
  posted: report.posted,
  warnings: report.warnings,
  errors: report.errors,
  // The posted texts read back as objects.
  messages: () => report.posted.filter((text) => typeof text === "string" && text[0] === "{").map((text) => parse(text)),
  element: (localName, attributes, parent) => new FakeElement(localName, attributes, parent || body),
  setBase: (attributes) => {
    base = new FakeElement("base", attributes, head);
  },
  dispatch,
  // Evaluates the host's reply script for `id` with the JSON text `valueText`, in its exact form.
  reply: (id, valueText) => {
    vm.runInThisContext(
      `\n    if (window["_${id}"]) {\n      window["_${id}"](${valueText})\n    } else {\n` +
        `      console.warn("[KelsorHost] Couldn't find callback id ${id} in window. This happens when the app ` +
        `is reloaded while the native host is running an asynchronous operation.")\n    }`,
    );
  },
  evaluate: (text) => vm.runInThisContext(text),
  wait: (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds)),
};

function check(condition, label) {
  if (!condition) record(report.failures, label);
}

function finish() {
  console.warn = consoleWarn;
  console.error = consoleError;
  write(stringify(report) + "\n");
  process.exit(0);
}

for (let index = 0; index < testCase.scripts.length; index += 1) {
  try {
    vm.runInThisContext(testCase.scripts[index], { filename: `startup-${index}.js` });
  } catch (error) {
    record(report.failures, `start-up script ${index} threw: ${error && error.stack}`);
  }
}

const page = new Function("check", "harness", `return (async () => {\n${testCase.page}\n})();`);
const timer = setTimeout(() => {
  record(report.failures, "the page script did not finish within 5 s");
  finish();
}, 5000);
page(check, harness).then(
  () => {
    clearTimeout(timer);
    finish();
  },
  (error) => {
    clearTimeout(timer);
    record(report.failures, `the page script threw: ${error && error.stack}`);
    finish();
  },
);
