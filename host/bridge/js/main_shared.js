// Shared by the parts of the main start-up script: the built-ins that its functions call later, taken
// before any page script runs, and the callback and call operations that several parts use.
const defineProperty = Object.defineProperty;
const freeze = Object.freeze;
const isFrozen = Object.isFrozen;
const ownKeys = Reflect.ownKeys;
const apply = Reflect.apply;
const deleteProperty = Reflect.deleteProperty;
const hasProperty = Reflect.has;
const cryptoObject = window.crypto;
const getRandomValues = cryptoObject.getRandomValues;
const Uint32ArrayConstructor = Uint32Array;
const PromiseConstructor = Promise;
const promiseThen = Promise.prototype.then;
const ErrorConstructor = Error;
const encodeUriComponent = encodeURIComponent;
const setIntervalFunction = window.setInterval;
const clearIntervalFunction = window.clearInterval;
const stringStartsWith = String.prototype.startsWith;
const operatingSystemName = __TEMPLATE_OPERATING_SYSTEM_NAME__;

// A frame's window is not the top window; the property cannot be redefined by page script.
const isTopWindow = window === window.top;

// Set by the core script in the top window only.
let hostInvoke = null;

function definePlainProperty(object, name, value) {
  defineProperty(object, name, {
    __proto__: null,
    value: value,
    writable: true,
    enumerable: true,
    configurable: true,
  });
}

function appendTo(array, value) {
  definePlainProperty(array, array.length, value);
}

function deepFreeze(value) {
  if ((typeof value === "object" || typeof value === "function") && value !== null && !isFrozen(value)) {
    freeze(value);
    const keys = ownKeys(value);
    for (let index = 0; index < keys.length; index += 1) {
      deepFreeze(value[keys[index]]);
    }
  }
  return value;
}

function randomIdentifier() {
  const values = new Uint32ArrayConstructor(1);
  apply(getRandomValues, cryptoObject, [values]);
  return values[0];
}

// Registers window["_" + id] calling `callback` (when one is given) with its argument and returns the id.
// The property is not writable, is configurable and is not enumerable; when `once` is true it deletes
// itself before it calls `callback`. An identifier whose property is already there is drawn again, so no
// two live callbacks share one: with thousands of calls in flight, random 32-bit draws do meet.
function transformCallback(callback, once) {
  let identifier = randomIdentifier();
  while (hasProperty(window, "_" + identifier)) {
    identifier = randomIdentifier();
  }
  const property = "_" + identifier;
  defineProperty(window, property, {
    __proto__: null,
    value: function (result) {
      if (once === true) {
        deleteProperty(window, property);
      }
      return callback ? callback(result) : undefined;
    },
    writable: false,
    enumerable: false,
    configurable: true,
  });
  return identifier;
}

// Registers the one-shot pair of callbacks that settle a promise; each deletes its partner.
function registerCallbacks(resolve, reject) {
  const callback = transformCallback(function (result) {
    deleteProperty(window, "_" + error);
    resolve(result);
  }, true);
  const error = transformCallback(function (failure) {
    deleteProperty(window, "_" + callback);
    reject(failure);
  }, true);
  return { callback: callback, error: error };
}

// `__HOST__`.invoke: sends `cmd` with the own enumerable keys of `args` and settles with the host's reply.
function invoke(cmd, args = {}) {
  return new PromiseConstructor(function (resolve, reject) {
    const identifiers = registerCallbacks(resolve, reject);
    // Keys of args named cmd, callback or error replace the values written before them. Without
    // `__HOST_IPC__` (in a frame) the call throws the page's TypeError, which rejects the promise.
    window.__HOST_IPC__({ cmd: cmd, callback: identifiers.callback, error: identifiers.error, ...args });
  });
}
