// Download and upload: fetch a URL into a file of the persistent file
// system, or post one of its files to a server as multipart/form-data.
(function () {
  'use strict';

  function field(ui, label, value, width) {
    var wrap = document.createElement('label');
    wrap.style.display = 'block';
    wrap.textContent = label + ' ';
    var input = document.createElement('input');
    input.value = value;
    input.style.width = width || '60%';
    wrap.appendChild(input);
    ui.body.appendChild(wrap);
    return input;
  }

  function describeError(e) {
    if (e && e.kind === 'FileTransferError') {
      return e.codeName + (e.httpStatus ? ' (HTTP ' + e.httpStatus + ')' : '') +
        ' source ' + e.source + ' target ' + e.target;
    }
    return demo.describe(e);
  }

  demo.addPanel({
    name: 'transfer',
    title: 'FileTransfer',
    start: function (ui) {
      demo.note(ui, 'Needs a web server: for downloads e.g. "python3 -m http.server 8000" ' +
                'in a folder with download.bin; uploads need one that accepts a POST.');
      var root = null;
      var source = field(ui, 'URL', 'http://127.0.0.1:8000/');
      var name = field(ui, 'file', 'download.bin', '30%');
      var server = field(ui, 'upload to', 'http://127.0.0.1:8000/upload');
      var params = field(ui, 'params (JSON)', '{"note":"from the demo"}');

      function fail(e) { ui.log('failed: ' + describeError(e)); }

      function withRoot(fn) {
        if (root) return fn(root);
        tavrine.exec('File', 'requestFileSystem', [1, 0]).then(function (fs) {
          root = fs.root;
          fn(root);
        }, fail);
      }

      ui.button('download', function () {
        withRoot(function (r) {
          var target = r.fullPath + '/' + name.value;
          ui.log('download ' + source.value + ' -> ' + target);
          tavrine.exec('FileTransfer', 'download', [source.value, target]).then(function (entry) {
            ui.log('saved ' + entry.name + ' (' + entry.fullPath + ')');
          }, fail);
        });
      });

      ui.button('upload', function () {
        var extra = null;
        try {
          extra = params.value ? JSON.parse(params.value) : null;
        } catch (e) {
          ui.log('params are not JSON: ' + e.message);
          return;
        }
        withRoot(function (r) {
          var file = r.fullPath + '/' + name.value;
          ui.log('upload ' + file + ' -> ' + server.value);
          tavrine.exec('FileTransfer', 'upload',
                       [file, server.value, 'file', name.value, null, extra, false, null])
            .then(function (report) {
              ui.log('sent ' + report.bytesSent + ' bytes, answer ' + report.responseCode +
                     ': ' + String(report.response).slice(0, 200));
            }, fail);
        });
      });
    }
  });
})();
