// The page's start-up. Once the native side is ready, the application's
// main script, which ships scrambled (www/jadro/js/native-app.js.encoded),
// is handed back by the host as Base64 ("getAppJs"), run, and started with
// Application.run('win'); it builds the panels.
(function () {
  'use strict';
  var channel = tavrine.require('tavrine/channel');
  var status = document.getElementById('status');

  function utf8FromBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8').decode(bytes);
  }

  function startApplication() {
    tavrine.exec('TeskCore', 'getAppJs', []).then(function (base64) {
      // Global code, as a script element would run it.
      (0, eval)(utf8FromBase64(base64));
      Application.run('win');
    }).catch(function (e) {
      status.textContent = 'application script not started: ' + demo.describe(e);
      console.error('demo: application script not started: ' + demo.describe(e));
    });
  }

  channel.onNativeReady.subscribe(function () {
    status.textContent = 'native side ready';
    startApplication();
  });
  channel.onPause.subscribe(function () { status.textContent = 'paused'; });
  channel.onResume.subscribe(function () { status.textContent = 'running'; });
  channel.onDestroy.subscribe(function () { console.log('demo: closing'); });
  if (!tavrine.isHosted()) status.textContent = 'not running inside the host';
})();
