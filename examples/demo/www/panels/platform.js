demo.addPanel({
  name: 'platform',
  title: 'Platform and keys',
  start: function (ui) {
    ui.button('backbutton on', function () {
      tavrine.call('Platform', 'backButtonEventOn', []);
      ui.log('backbutton event on');
    });
    ui.button('backbutton off', function () {
      tavrine.call('Platform', 'backButtonEventOff', []);
      ui.log('backbutton event off');
    });
    document.addEventListener('backbutton', function () { ui.log('backbutton'); });
    document.addEventListener('paste', function () { ui.log('paste event'); });
    ui.log('F11 or the maximize button: full screen; Escape or F11: back');
  }
});
