// Accelerometer and Compass: readings arrive on a kept callback whenever
// they change (about a hundred a second when made up), so the panel shows
// the latest one and a count instead of logging each.
(function () {
  'use strict';

  function readout(ui, label) {
    var line = document.createElement('div');
    ui.body.appendChild(line);
    var count = 0;
    function set(text) { line.textContent = label + ': ' + text; }
    set('-');
    return {
      reading: function (value) { count += 1; set(demo.describe(value) + '  (' + count + ' readings)'); },
      reset: function () { count = 0; set('-'); }
    };
  }

  demo.addPanel({
    name: 'sensors',
    title: 'Accelerometer and Compass',
    start: function (ui) {
      var acceleration = readout(ui, 'acceleration (g)');
      var heading = readout(ui, 'magnetic heading');
      function failed(e) { ui.log('failed: ' + demo.describe(e)); }

      ui.button('accelerometer start', function () {
        acceleration.reset();
        tavrine.call('Accelerometer', 'start', [], acceleration.reading, failed);
      });
      ui.button('accelerometer stop', function () {
        ui.show(tavrine.exec('Accelerometer', 'stop', []).then(function (m) { return 'stopped: ' + m; }));
      });
      ui.button('compass getHeading', function () {
        heading.reset();
        tavrine.call('Compass', 'getHeading', [], heading.reading, failed);
      });
    }
  });
})();
