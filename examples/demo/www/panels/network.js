// NetworkStatus: the kind of connection, looked up afresh on each click.
demo.addPanel({
  name: 'network',
  title: 'NetworkStatus',
  start: function (ui) {
    function lookUp() { return ui.show(tavrine.exec('NetworkStatus', 'getConnectionInfo', [])); }
    ui.button('getConnectionInfo', lookUp);
    lookUp();
  }
});
