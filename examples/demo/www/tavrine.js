// The page-side `tavrine` object: what the host's statements call
// (callbackSuccess, callbackError, callbackStatus, the lifecycle channels,
// fireDocumentEvent) and a promise-returning exec() over
// window.external.TavrineExec.
(function (global) {
  'use strict';

  var callbackStatus = {
    NO_RESULT: 0, OK: 1, CLASS_NOT_FOUND_EXCEPTION: 2, ILLEGAL_ACCESS_EXCEPTION: 3,
    INSTANTIATION_EXCEPTION: 4, MALFORMED_URL_EXCEPTION: 5, IO_EXCEPTION: 6,
    INVALID_ACTION: 7, JSON_EXCEPTION: 8, ERROR: 9
  };

  // A channel: handlers subscribe, the host fires it. A sticky channel
  // (onNativeReady) also runs handlers that subscribe after it fired.
  function Channel(name, sticky) {
    this.name = name;
    this.sticky = sticky;
    this.fired = false;
    this.handlers = [];
  }
  Channel.prototype.subscribe = function (handler) {
    this.handlers.push(handler);
    if (this.sticky && this.fired) handler();
  };
  Channel.prototype.unsubscribe = function (handler) {
    this.handlers = this.handlers.filter(function (h) { return h !== handler; });
  };
  Channel.prototype.fire = function () {
    this.fired = true;
    this.handlers.slice().forEach(function (h) {
      try { h(); } catch (e) { console.error(e); }
    });
  };

  var channels = {
    onNativeReady: new Channel('onNativeReady', true),
    onPause: new Channel('onPause', false),
    onResume: new Channel('onResume', false),
    onDestroy: new Channel('onDestroy', false)
  };
  var modules = {'tavrine/channel': channels};

  var callbacks = {};
  var nextId = 1;

  function finish(id, result, ok) {
    var entry = callbacks[id];
    if (!entry) return;
    if (!result.keepCallback) delete callbacks[id];
    var handler = ok ? entry.success : entry.error;
    if (handler) handler(result.message, result.status);
  }

  var tavrine = {
    callbackStatus: callbackStatus,
    callbackSuccess: function (id, result) { finish(id, result, true); },
    callbackError: function (id, result) { finish(id, result, false); },
    require: function (name) {
      if (!(name in modules)) throw new Error('tavrine: no module ' + name);
      return modules[name];
    },
    // The host's document events ("backbutton", "paste"): a DOM event of
    // that name on the document.
    fireDocumentEvent: function (name) {
      var event = document.createEvent('Event');
      event.initEvent(name, false, true);
      document.dispatchEvent(event);
    },
    // Calls a service; success and error get the result's message. A
    // callback kept by the service (keepCallback) is called again for
    // each later result. Gives the call's own return value (Storage's
    // handle), or throws the Error of a failed call.
    call: function (service, action, args, success, error) {
      var id = service + nextId++;
      callbacks[id] = {success: success, error: error};
      try {
        return global.external.TavrineExec(id, service, action, JSON.stringify(args || []));
      } catch (e) {
        delete callbacks[id];
        throw e;
      }
    },
    // The promise form for one-shot actions: resolves with the success
    // message, rejects with the error message or the call's Error.
    exec: function (service, action, args) {
      return new Promise(function (resolve, reject) {
        try {
          tavrine.call(service, action, args, resolve, reject);
        } catch (e) {
          reject(e);
        }
      });
    },
    // Whether the page runs inside the host.
    isHosted: function () {
      return !!(global.external && typeof global.external.TavrineExec === 'function');
    }
  };

  global.tavrine = tavrine;
})(window);
