demo.addPanel({
  name: 'device',
  title: 'Device',
  start: function (ui) {
    demo.note(ui, 'The services answer as on the platform the applications were written ' +
              'for: platform "Windows", and the running kernel\'s version.');
    function info() { return ui.show(tavrine.exec('Device', 'getDeviceInfo', [])); }
    ui.button('getDeviceInfo', info);
    info();
  }
});
