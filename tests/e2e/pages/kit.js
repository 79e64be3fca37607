// Page-side kit for the end-to-end tests: a `tavrine` object that records
// everything the host sends, in kit.log and on the console ("kit ...").
(function () {
  'use strict';
  var kit = window.kit = {log: [], results: {}, ready: 0, counter: 0};
  function record(entry) {
    kit.log.push(entry);
    console.log('kit ' + entry);
  }
  kit.record = record;
  var channels = {};
  ['onNativeReady', 'onPause', 'onResume', 'onDestroy'].forEach(function (name) {
    channels[name] = {fire: function () {
      if (name === 'onNativeReady') kit.ready++;
      record('fired ' + name);
    }};
  });
  function result(ok) {
    return function (id, r) {
      kit.results[id] = {ok: ok, status: r.status, keepCallback: r.keepCallback,
                         message: r.message};
      record((ok ? 'success ' : 'error ') + id);
    };
  }
  window.tavrine = {
    callbackStatus: {NO_RESULT: 0, OK: 1, CLASS_NOT_FOUND_EXCEPTION: 2,
                     ILLEGAL_ACCESS_EXCEPTION: 3, INSTANTIATION_EXCEPTION: 4,
                     MALFORMED_URL_EXCEPTION: 5, IO_EXCEPTION: 6, INVALID_ACTION: 7,
                     JSON_EXCEPTION: 8, ERROR: 9},
    callbackSuccess: result(true),
    callbackError: result(false),
    require: function (module) {
      if (module === 'tavrine/channel') return channels;
      throw new Error('no module ' + module);
    },
    fireDocumentEvent: function (name) { record('event ' + name); }
  };
  window.$ = function (target) {
    return {keydown: function () { record(target === window ? 'keydown' : 'keydown?'); }};
  };
  window.paste = {fireDocumentEvent: function (code) { record('paste ' + code); }};
  // One call through the bridge: {id, value} or {id, error: number, message}.
  kit.call = function (service, action, args) {
    var id = service + (++kit.counter);
    try {
      var value = window.external.TavrineExec(id, service, action,
                                              typeof args === 'string' ? args : JSON.stringify(args || []));
      return {id: id, value: value};
    } catch (e) {
      return {id: id, error: e.number, message: e.message, isError: e instanceof Error};
    }
  };
  document.addEventListener('keydown', function (e) { record('page keydown ' + e.key); });
})();
