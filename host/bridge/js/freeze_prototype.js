// Present only when the prototype-freeze setting is on.
freeze(Object.prototype);
