demo.addPanel({
  name: 'device',
  title: 'Device',
  start: function (ui) {
    function info() { return ui.show(tavrine.exec('Device', 'getDeviceInfo', [])); }
    ui.button('getDeviceInfo', info);
    info();
  }
});
