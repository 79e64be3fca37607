// Page side of the page library's end-to-end test: what a promise gave,
// in a form WebDriver can hand back.
(function () {
  'use strict';
  window.ready = false;
  window.counts = {backbutton: 0, keydown: 0};
  tavrine.require('tavrine/channel').onNativeReady.subscribe(function () { window.ready = true; });
  document.addEventListener('backbutton', function () { window.counts.backbutton++; });
  document.addEventListener('keydown', function () { window.counts.keydown++; });

  function describe(e) {
    if (!(e instanceof Error)) return {ok: false, isError: false, value: String(e)};
    return {ok: false, isError: true, isTavrineError: e instanceof tavrine.TavrineError,
            name: e.name, kind: e.kind, code: e.code, codeName: e.codeName,
            service: e.service, action: e.action, status: e.status === undefined ? null : e.status,
            httpStatus: e.httpStatus === undefined ? null : e.httpStatus, message: e.message};
  }
  // fn() may throw or give a value or a promise; the outcome is
  // {ok: true, value} or {ok: false, ...the error's fields}.
  window.settle = function (fn) {
    return new Promise(function (resolve) { resolve(fn()); })
      .then(function (value) { return {ok: true, value: value}; }, describe);
  };
  window.persistentRoot = function () {
    return tavrine.File.requestFileSystem(tavrine.File.PERSISTENT).then(function (fs) {
      return fs.root;
    });
  };
  // Readings of a sensor watch: how many, the last one, and the watch.
  window.readings = {};
  window.watchSensor = function (name, start) {
    var seen = window.readings[name] = {count: 0, last: null, watch: null};
    seen.watch = start(function (reading) {
      seen.count++;
      seen.last = reading;
    });
    return seen.watch.id;
  };
})();
