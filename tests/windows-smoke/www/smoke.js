// The smoke test's page: the page-side object the host's statements call,
// then round trips through every service that needs no hardware, then
// keys and the clipboard driven by run-smoke.ps1. Plain ES5: the page runs
// in the system's browser control. Progress and results go to files in
// the persistent file system, where the script reads them.
(function () {
  'use strict';

  var results = [];
  var events = {keydown: 0, backbutton: 0, paste: 0, pasteDocument: 0, pasteWindow: 0};
  var logEl = document.getElementById('log');

  function log(text, cls) {
    var line = document.createElement('div');
    if (cls) line.className = cls;
    line.appendChild(document.createTextNode(text));
    logEl.appendChild(line);
  }
  function check(name, ok, detail) {
    results.push({name: name, ok: !!ok, detail: detail || ''});
    log((ok ? 'PASS ' : 'FAIL ') + name + (detail ? ' - ' + detail : ''), ok ? 'pass' : 'fail');
  }
  function phase(text) { document.getElementById('phase').innerHTML = ''; 
    document.getElementById('phase').appendChild(document.createTextNode(text)); }

  // What the host's statements call.
  function Channel(sticky) { this.sticky = sticky; this.fired = 0; this.handlers = []; }
  Channel.prototype.subscribe = function (h) { this.handlers.push(h); if (this.sticky && this.fired) h(); };
  Channel.prototype.fire = function () {
    this.fired++;
    for (var i = 0; i < this.handlers.length; i++) {
      try { this.handlers[i](); } catch (e) { log('handler: ' + e.message, 'fail'); }
    }
  };
  var channels = {onNativeReady: new Channel(true), onPause: new Channel(false),
                  onResume: new Channel(false), onDestroy: new Channel(false)};
  var pending = {}, nextId = 1, inCall = false;
  function finish(id, result, ok) {
    var cb = pending[id];
    if (!cb) return;
    if (!result.keepCallback) delete pending[id];
    cb(ok, result.message, result.status, inCall, result.keepCallback);
  }
  window.tavrine = {
    callbackStatus: {NO_RESULT: 0, OK: 1, CLASS_NOT_FOUND_EXCEPTION: 2, ILLEGAL_ACCESS_EXCEPTION: 3,
                     INSTANTIATION_EXCEPTION: 4, MALFORMED_URL_EXCEPTION: 5, IO_EXCEPTION: 6,
                     INVALID_ACTION: 7, JSON_EXCEPTION: 8, ERROR: 9},
    callbackSuccess: function (id, r) { finish(id, r, true); },
    callbackError: function (id, r) { finish(id, r, false); },
    require: function (name) { if (name !== 'tavrine/channel') throw new Error(name); return channels; },
    fireDocumentEvent: function (name) {
      if (name === 'backbutton') events.backbutton++;
      if (name === 'paste') events.paste++;
    }
  };
  window.paste = {fireDocumentEvent: function (s) {
    if (s === 'document.paste();') events.pasteDocument++;
    if (s === 'window.paste();') events.pasteWindow++;
  }};
  window.$ = function () { return {keydown: function () { events.keydown++; }}; };

  // One page call; cb(ok, message, status, answeredInsideTheCall).
  function call(service, action, args, cb) {
    var id = service + nextId++;
    if (cb) pending[id] = cb;
    inCall = true;
    try {
      return window.external.TavrineExec(id, service, action, JSON.stringify(args));
    } finally {
      inCall = false;
    }
  }

  // Steps run one after the other; a step that does not finish in time fails.
  var steps = [];
  function step(name, fn, seconds) { steps.push({name: name, fn: fn, seconds: seconds || 10}); }
  function runSteps(i, done) {
    if (i >= steps.length) { done(); return; }
    var s = steps[i], over = false;
    phase(s.name);
    var timer = setTimeout(function () { over = true; check(s.name, false, 'no answer in time'); runSteps(i + 1, done); },
                           s.seconds * 1000);
    function next() { if (over) return; over = true; clearTimeout(timer); runSteps(i + 1, done); }
    try { s.fn(next); } catch (e) { check(s.name, false, 'threw ' + (e.message || e)); next(); }
  }

  var root = null;
  function fileCall(action, args, cb) { call('File', action, args, cb); }
  function writeFile(name, text, cb) {
    fileCall('getFile', [root, name, {create: true}], function (ok, entry) {
      if (!ok) { if (cb) cb(false); return; }
      fileCall('truncate', [entry.fullPath, 0], function () {
        fileCall('write', [entry.fullPath, text, 0], function (ok2) { if (cb) cb(ok2); });
      });
    });
  }

  step('onNativeReady', function (next) {
    channels.onNativeReady.subscribe(function () { check('onNativeReady fired', true); next(); });
  });
  step('external object', function (next) {
    check('window.external.TavrineExec exists', typeof window.external.TavrineExec !== 'undefined');
    var threw = false;
    try { call('NoSuchService', 'x', []); } catch (e) { threw = true; }
    check('an unknown service makes the call fail', threw);
    threw = false;
    try { call('device', 'getDeviceInfo', []); } catch (e) { threw = true; }
    check('service names are matched with their case', threw);
    next();
  });
  step('Device', function (next) {
    call('Device', 'getDeviceInfo', [], function (ok, m, status, inside) {
      check('Device.getDeviceInfo answers OK', ok && status === 1);
      check('the answer comes after the call returned', !inside);
      check('the machine identifier is a UUID', m && /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/.test(m.uuid), m && m.uuid);
      check('the platform is Windows', m && m.platform === 'Windows', m && m.platform);
      next();
    });
  });
  step('results in posting order', function (next) {
    var order = [];
    call('Device', 'getDeviceInfo', [], function () { order.push(1); });
    call('NetworkStatus', 'getConnectionInfo', [], function (ok, m) {
      order.push(2);
      check('NetworkStatus.getConnectionInfo answers', ok, String(m));
      check('two results run in posting order', order.join() === '1,2', order.join());
      next();
    });
  });
  step('Platform', function (next) {
    call('Platform', 'backButtonEventOff', []);
    call('Platform', 'backButtonEventOn', []);
    check('Platform back button actions are accepted', true);
    next();
  });
  step('File', function (next) {
    fileCall('requestFileSystem', [1, 0], function (ok, fs) {
      check('File.requestFileSystem gives the persistent root', ok && fs && fs.root && fs.root.isDirectory);
      if (!ok) { next(); return; }
      root = fs.root.fullPath;
      var text = 'smoke \u00e9\u20ac\u2713 line\nsecond';
      fileCall('getFile', [root, 'smoke-roundtrip.txt', {create: true}], function (ok2, entry) {
        check('File.getFile creates a file', ok2 && entry.isFile && entry.name === 'smoke-roundtrip.txt');
        fileCall('write', [entry.fullPath, text, 0], function (ok3) {
          check('File.write', ok3);
          fileCall('readAsText', [entry.fullPath, 'UTF-8'], function (ok4, read) {
            check('File.readAsText gives back what was written', ok4 && read === text);
            fileCall('remove', [entry.fullPath], function (ok5) {
              check('File.remove', ok5);
              next();
            });
          });
        });
      });
    });
  });
  step('Storage', function (next) {
    var handle = call('Storage', 'openDatabase', ['smoke', '1.0', 'smoke', 65536]);
    check('Storage.openDatabase gives a handle as the call\'s value', typeof handle === 'number', String(handle));
    function sql(text, args, cb) { call('Storage', 'executeSql', [handle, text, args, 'q' + nextId], cb); }
    sql('DROP TABLE IF EXISTS smoke', [], function () {
      sql('CREATE TABLE smoke (x TEXT)', [], function (ok) {
        check('Storage CREATE TABLE', ok);
        sql('INSERT INTO smoke VALUES (?)', ['it\'s "quoted"'], function (ok2) {
          check('Storage INSERT with a parameter', ok2);
          sql('SELECT x FROM smoke', [], function (ok3, m) {
            check('Storage SELECT gives the row back', ok3 && m.data && m.data.length === 1 &&
                  m.data[0].x === 'it\'s "quoted"');
            sql('SELECT * FROM no_such_table', [], function (ok4) {
              check('Storage reports an SQL error', !ok4);
              next();
            });
          });
        });
      });
    });
  });
  step('TeskCore', function (next) {
    call('TeskCore', 'getFullSreenStatus', [], function (ok, m) {
      check('not full screen at first', ok && m === 0, String(m));
      call('TeskCore', 'setFullsreen', []);
      call('TeskCore', 'getFullSreenStatus', [], function (ok2, m2) {
        check('setFullsreen makes it full screen', ok2 && m2 === 1, String(m2));
        call('TeskCore', 'removeFullsreen', []);
        call('TeskCore', 'getFullSreenStatus', [], function (ok3, m3) {
          check('removeFullsreen ends full screen', ok3 && m3 === 0, String(m3));
          call('TeskCore', 'getDeviceHash', [], function (ok4, h) {
            check('TeskCore.getDeviceHash gives a text', ok4 && typeof h === 'string' && h.length > 0);
            next();
          });
        });
      });
    });
  });
  step('Notification beep', function (next) {
    call('Notification', 'beep', [1]);
    check('Notification.beep is accepted', true);
    next();
  });

  // Keys: run-smoke.ps1 types F11, z, Escape, y, Backspace into the page,
  // then Ctrl+A Ctrl+C in the text area, then F2.
  var keyChecks = [];
  step('keys', function (next) {
    var input = document.getElementById('keys'), clip = document.getElementById('clip');
    input.focus();
    document.onkeydown = function (e) {
      e = e || window.event;
      var code = e.keyCode;
      if (code === 90) {  // z: after F11
        call('TeskCore', 'getFullSreenStatus', [], function (ok, m) { keyChecks.push(['F11 switches to full screen', m === 1]); });
      } else if (code === 89) {  // y: after Escape
        call('TeskCore', 'getFullSreenStatus', [], function (ok, m) { keyChecks.push(['Escape leaves full screen', m === 0]); });
      } else if (code === 8) {
        setTimeout(function () { clip.focus(); clip.select(); }, 0);
      } else if (code === 113) {  // F2: done
        var text = window.clipboardData ? window.clipboardData.getData('Text') : null;
        for (var i = 0; i < keyChecks.length; i++) check(keyChecks[i][0], keyChecks[i][1]);
        check('every key-down ran $(window).keydown()', events.keydown >= 8, String(events.keydown));
        check('Backspace fired backbutton', events.backbutton >= 1, String(events.backbutton));
        check('Ctrl+C fired the three paste statements',
              events.paste >= 1 && events.pasteDocument >= 1 && events.pasteWindow >= 1,
              [events.paste, events.pasteDocument, events.pasteWindow].join());
        check('Ctrl+C copied the selection', text === clip.value, String(text));
        document.onkeydown = null;
        next();
      }
    };
    writeFile('smoke-state.txt', 'keys');
  }, 90);

  channels.onDestroy.subscribe(function () {
    // The write happens inside the call, before the window goes.
    if (root) writeFile('smoke-destroyed.txt', 'destroyed');
  });

  runSteps(0, function () {
    var passed = 0, failed = 0, lines = [];
    for (var i = 0; i < results.length; i++) {
      if (results[i].ok) passed++; else failed++;
      lines.push((results[i].ok ? 'PASS ' : 'FAIL ') + results[i].name + (results[i].detail ? ' - ' + results[i].detail : ''));
    }
    phase('done: passed ' + passed + ' failed ' + failed);
    if (root) writeFile('smoke-result.txt', 'passed ' + passed + ' failed ' + failed + '\n' + lines.join('\n') + '\n');
  });
})();
