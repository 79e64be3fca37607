// The demo application's main script. It ships scrambled, as a packaged
// application's script does: the build turns it into
// examples/demo/www/jadro/js/native-app.js.encoded with tavrine-scramble
// and this build's key, and the page's loader (www/start.js) has the host
// unscramble it ("getAppJs") and starts it with Application.run('win').
var Application = {
  mode: null,
  run: function (mode) {
    'use strict';
    Application.mode = mode;
    demo.addPanel({
      name: 'appcore',
      title: 'Application core \u2014 script unscrambled by the host',
      start: function (ui) {
        ui.log('application started (' + mode + ')');
        ui.button('full screen?', function () {
          ui.show(tavrine.exec('TeskCore', 'getFullSreenStatus', []));
        });
        ui.button('toggle full screen', function () {
          tavrine.call('TeskCore', 'toggleFullSreen', []);
        });
        ui.button('input dialog', function () {
          ui.show(tavrine.exec('TeskCore', 'showInputDialog',
                               ['Which colour?', 'Demo', 'Red,Green,Blue']));
        });
        ui.button('device hash', function () {
          ui.show(tavrine.exec('TeskCore', 'getDeviceHash', []));
        });
      }
    });
    demo.start(document.getElementById('panels'));
  }
};
