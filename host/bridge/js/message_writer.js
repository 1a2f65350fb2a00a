// Writing a message as JSON text, with every Map met anywhere in the value turned into a plain object of
// its entries (keys become property names). Made when a start-up script runs, before any page script, so
// that JSON, Map and Object as the page later changes them are not used.
function makeMessageWriter() {
  "use strict";
  const stringify = JSON.stringify;
  const defineProperty = Object.defineProperty;
  const create = Object.create;
  const apply = Reflect.apply;
  const mapForEach = Map.prototype.forEach;
  const mapSize = Object.getOwnPropertyDescriptor(Map.prototype, "size").get;
  const getPrototypeOf = Object.getPrototypeOf;
  const isArray = Array.isArray;
  const objectPrototype = Object.prototype;

  // A brand test: true for real Maps only, whatever the page did to Map, its prototype or instanceof.
  // Arrays and plain objects, nearly every value of a message, are answered without it, since the brand
  // test throws for them and an exception costs more than the rest of writing a small message; a Map
  // whose prototype was set to Object.prototype counts as a plain object.
  function isMap(value) {
    if (typeof value !== "object" || value === null || isArray(value) || getPrototypeOf(value) === objectPrototype) {
      return false;
    }
    try {
      apply(mapSize, value, []);
      return true;
    } catch (error) {
      return false;
    }
  }

  function entriesOf(map) {
    const entries = create(null);
    apply(mapForEach, map, [
      function (value, key) {
        // Defined, not assigned: no setter runs, and a key such as "__proto__" becomes a property.
        defineProperty(entries, key, {
          __proto__: null,
          value: value,
          writable: true,
          enumerable: true,
          configurable: true,
        });
      },
    ]);
    return entries;
  }

  // Returns the JSON text of `message` (undefined where JSON.stringify gives none) without the top-level
  // key `omittedKey`, when one is named.
  return function writeMessage(message, omittedKey) {
    let atRoot = true;
    let root;
    return stringify(message, function (key, value) {
      const written = isMap(value) ? entriesOf(value) : value;
      if (atRoot) {
        atRoot = false;
        root = written;
      } else if (omittedKey !== undefined && this === root && key === omittedKey) {
        return undefined;
      }
      return written;
    });
  };
}
