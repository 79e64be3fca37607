// Notification: the button dialog (alert/confirm answer the number of the
// button pressed, -1 for Escape or the close box) and the system beep.
(function () {
  'use strict';

  function field(ui, value, label) {
    var row = document.createElement('label');
    row.style.display = 'block';
    row.textContent = label + ' ';
    var input = document.createElement('input');
    input.value = value;
    row.appendChild(input);
    ui.body.appendChild(row);
    return input;
  }

  demo.addPanel({
    name: 'notification',
    title: 'Notification',
    start: function (ui) {
      var message = field(ui, 'Keep the changes?', 'message');
      var title = field(ui, 'Demo', 'title');
      var labels = field(ui, 'Keep,Discard,Cancel', 'buttons (comma-separated)');
      var beeps = field(ui, '2', 'beeps');

      function dialog(action) {
        var args = [message.value, title.value, labels.value];
        ui.show(tavrine.exec('Notification', action, args).then(function (n) {
          var names = labels.value === '' ? [] : labels.value.split(',');
          return action + ' answered ' + n + (n > 0 && names[n - 1] !== undefined ? ' (' + names[n - 1] + ')' : '');
        }));
      }
      ui.button('alert', function () { dialog('alert'); });
      ui.button('confirm', function () { dialog('confirm'); });
      ui.button('beep', function () {
        // The call returns after the last beep's pause: 100 ms per beep.
        var started = Date.now();
        tavrine.call('Notification', 'beep', [parseInt(beeps.value, 10) || 0]);
        ui.log('beep x' + beeps.value + ' took ' + (Date.now() - started) + ' ms');
      });
      ui.button('vibrate', function () {
        tavrine.call('Notification', 'vibrate', [500]);
        ui.log('vibrate (does nothing here)');
      });
    }
  });
})();
