// The page's start-up: builds the panels once the native side is ready.
(function () {
  'use strict';
  var channel = tavrine.require('tavrine/channel');
  var status = document.getElementById('status');
  channel.onNativeReady.subscribe(function () {
    status.textContent = 'native side ready';
    demo.start(document.getElementById('panels'));
  });
  channel.onPause.subscribe(function () { status.textContent = 'paused'; });
  channel.onResume.subscribe(function () { status.textContent = 'running'; });
  channel.onDestroy.subscribe(function () { console.log('demo: closing'); });
  if (!tavrine.isHosted()) status.textContent = 'not running inside the host';
})();
