// Web SQL storage: open a database by name, run one statement with its
// parameters as a JSON array, see the rows; remove the database.
(function () {
  'use strict';

  function field(ui, tag, value, label) {
    var row = document.createElement('label');
    row.style.display = 'block';
    row.textContent = label + ' ';
    var input = document.createElement(tag);
    input.value = value;
    if (tag === 'textarea') { input.rows = 3; input.style.width = '100%'; }
    row.appendChild(input);
    ui.body.appendChild(row);
    return input;
  }

  function rowTable(rows) {
    var table = document.createElement('table');
    table.className = 'storage-rows';
    var columns = rows.length ? Object.keys(rows[0]) : [];
    var head = table.insertRow();
    columns.forEach(function (c) { head.insertCell().textContent = c; });
    rows.forEach(function (r) {
      var tr = table.insertRow();
      columns.forEach(function (c) { tr.insertCell().textContent = r[c] === null ? 'NULL' : r[c]; });
    });
    return table;
  }

  demo.addPanel({
    name: 'storage',
    title: 'Storage (SQL)',
    start: function (ui) {
      var handle = null;
      var statements = 0;
      var name = field(ui, 'input', 'demo', 'database');
      var sql = field(ui, 'textarea', 'CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, text)', 'SQL');
      var params = field(ui, 'input', '[]', 'parameters (JSON array)');
      var result = document.createElement('div');

      function open() {
        try {
          handle = tavrine.call('Storage', 'openDatabase', [name.value, '1.0', name.value, 1048576]);
          ui.log('opened ' + name.value + ': handle ' + handle);
        } catch (e) {
          handle = null;
          ui.log('openDatabase failed: ' + demo.describe(e));
        }
      }

      function run() {
        if (handle === null) open();
        if (handle === null) return;
        var args;
        try {
          args = JSON.parse(params.value || '[]');
          if (!Array.isArray(args)) throw new Error('not an array');
        } catch (e) {
          ui.log('parameters: ' + e.message);
          return;
        }
        var id = 'q' + (++statements);
        tavrine.exec('Storage', 'executeSql', [handle, sql.value, args, id]).then(function (m) {
          result.textContent = '';
          if (m.data === '') {
            ui.log(m.id + ': done');
          } else {
            ui.log(m.id + ': ' + m.data.length + ' row(s)');
            result.appendChild(rowTable(m.data));
          }
        }, function (e) {
          ui.log(id + ' failed: ' + demo.describe(e));
        });
      }

      ui.button('open', open);
      ui.button('run', run);
      ui.button('insert note', function () {
        sql.value = 'INSERT INTO notes(text) VALUES(?)';
        params.value = JSON.stringify(['note at ' + new Date().toLocaleTimeString()]);
        run();
      });
      ui.button('list notes', function () {
        sql.value = 'SELECT id, text FROM notes ORDER BY id';
        params.value = '[]';
        run();
      });
      ui.button('remove database', function () {
        tavrine.call('Storage', 'removeDatabase', [name.value]);
        ui.log('removed ' + name.value);
        handle = null;
        result.textContent = '';
      });
      ui.body.appendChild(result);
    }
  });
})();
