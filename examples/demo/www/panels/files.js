// File browser: the persistent or temporary file system, its folders and
// files; open a folder, read or write a file, make and remove entries.
(function () {
  'use strict';

  function file(action, args) { return tavrine.exec('File', action, args); }

  demo.addPanel({
    name: 'files',
    title: 'File',
    start: function (ui) {
      var root = null;     // entry of the file system's root
      var folder = null;   // entry of the folder shown
      var selected = null; // entry of the file or folder picked in the list

      var where = document.createElement('div');
      var list = document.createElement('ul');
      list.className = 'files-list';
      var nameInput = document.createElement('input');
      nameInput.value = 'notes.txt';
      var text = document.createElement('textarea');
      text.rows = 4;
      text.style.width = '100%';
      ui.body.appendChild(where);
      ui.body.appendChild(list);

      function fail(e) {
        ui.log('failed: ' + (e.codeName || demo.describe(e)));
      }

      function show(entry) {
        folder = entry;
        selected = null;
        where.textContent = entry.fullPath;
        file('readEntries', [entry.fullPath]).then(function (entries) {
          list.textContent = '';
          if (entry.fullPath !== root.fullPath) addItem({name: '..', isDirectory: true, up: true});
          entries.sort(function (a, b) {
            return (b.isDirectory - a.isDirectory) || (a.name < b.name ? -1 : 1);
          }).forEach(addItem);
        }, fail);
      }

      function addItem(entry) {
        var li = document.createElement('li');
        li.textContent = (entry.isDirectory ? '[dir] ' : '') + entry.name;
        li.style.cursor = 'pointer';
        li.onclick = function () {
          if (entry.up) {
            file('getParent', [folder.fullPath]).then(show, fail);
          } else if (entry.isDirectory) {
            show(entry);
          } else {
            selected = entry;
            nameInput.value = entry.name;
            file('getFileMetadata', [entry.fullPath]).then(function (m) {
              ui.log(m.name + ': ' + m.size + ' bytes, ' + m.type + ', ' + m.lastModifiedDate);
            }, fail);
            file('readAsText', [entry.fullPath, 'UTF-8']).then(function (t) { text.value = t; }, fail);
          }
        };
        list.appendChild(li);
      }

      function open(type) {
        file('requestFileSystem', [type, 0]).then(function (fs) {
          root = fs.root;
          ui.log('file system ' + fs.name);
          show(root);
        }, fail);
      }

      ui.button('persistent', function () { open(1); });
      ui.button('temporary', function () { open(0); });
      ui.body.appendChild(document.createTextNode(' name '));
      ui.body.appendChild(nameInput);
      ui.body.appendChild(text);

      function needFolder() {
        if (!folder) ui.log('open a file system first');
        return folder;
      }

      ui.button('save text', function () {
        if (!needFolder()) return;
        file('getFile', [folder.fullPath, nameInput.value, {create: true}]).then(function (entry) {
          return file('truncate', [entry.fullPath, 0]).then(function () {
            return text.value ? file('write', [entry.fullPath, text.value, 0]) : 0;
          });
        }).then(function (n) { ui.log('wrote ' + n + ' bytes'); show(folder); }, fail);
      });
      ui.button('new folder', function () {
        if (!needFolder()) return;
        file('getDirectory', [folder.fullPath, nameInput.value, {create: true, exclusive: true}])
          .then(function () { show(folder); }, fail);
      });
      ui.button('copy here as…', function () {
        if (!needFolder() || !selected) return;
        file('copyTo', [selected.fullPath, folder.fullPath, nameInput.value + ' copy'])
          .then(function () { show(folder); }, fail);
      });
      ui.button('remove', function () {
        if (!needFolder()) return;
        var target = selected ? selected.fullPath : folder.fullPath + '/' + nameInput.value;
        file('removeRecursively', [target]).then(function () {
          ui.log('removed ' + target);
          show(folder);
        }, fail);
      });
    }
  });
})();
