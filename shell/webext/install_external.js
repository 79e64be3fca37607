// Evaluated in each admitted frame before its own scripts run; called with
// the native entry point, which answers the call's value (a number or
// undefined) or, for a failed call, [hresult, message].
(function (invoke) {
  'use strict';
  var ErrorType = Error;
  var apply = Reflect.apply;
  var lower = Function.prototype.call.bind(String.prototype.toLowerCase);
  var define = Object.defineProperty;
  function TavrineExec() {
    var answer = apply(invoke, undefined, arguments);
    if (typeof answer === 'object') {
      var error = new ErrorType(answer[1]);
      error.number = answer[0];
      error.description = answer[1];
      throw error;
    }
    return answer;
  }
  function isMember(name) {
    return typeof name === 'string' && name.length === 11 && lower(name) === 'tavrineexec';
  }
  var external = new Proxy({}, {
    get: function (target, name) { return isMember(name) ? TavrineExec : undefined; },
    has: function (target, name) { return isMember(name); },
    set: function () { return false; },
    defineProperty: function () { return false; },
    deleteProperty: function () { return false; }
  });
  define(window, 'external', {value: external, writable: false, enumerable: true,
                              configurable: false});
})
