// The demo's page: a panel per service, each in panels/<name>.js, added
// with demo.addPanel(). A panel gets its own box and a log line helper.
(function (global) {
  'use strict';

  var panels = [];

  function describe(value) {
    // The library's errors say what failed; the host's own carry its code.
    if (value instanceof tavrine.TavrineError) return value.message;
    if (value instanceof Error) return 'Error ' + value.number + ': ' + value.message;
    if (typeof value === 'string') return value;
    try { return JSON.stringify(value); } catch (e) { return String(value); }
  }

  function makeBox(panel) {
    var box = document.createElement('section');
    box.className = 'panel';
    box.id = 'panel-' + panel.name;
    var title = document.createElement('h2');
    title.textContent = panel.title || panel.name;
    var body = document.createElement('div');
    body.className = 'panel-body';
    var log = document.createElement('pre');
    log.className = 'panel-log';
    box.appendChild(title);
    box.appendChild(body);
    box.appendChild(log);
    return {box: box, body: body, log: log};
  }

  var demo = {
    // panel: {name, title, start(ui)}; ui: {body, log(text), button(label, fn),
    // show(promise)}. start runs once the native side is ready.
    addPanel: function (panel) { panels.push(panel); },
    // A line of explanation under a panel's title.
    note: function (ui, text) {
      var p = document.createElement('p');
      p.className = 'panel-note';
      p.textContent = text;
      ui.body.parentNode.insertBefore(p, ui.body);
    },
    describe: describe,
    // Builds every panel; called by start.js.
    start: function (container) {
      panels.forEach(function (panel) {
        var parts = makeBox(panel);
        container.appendChild(parts.box);
        var ui = {
          body: parts.body,
          log: function (text) {
            parts.log.textContent += describe(text) + '\n';
            console.log('[' + panel.name + '] ' + describe(text));
          },
          button: function (label, fn) {
            var b = document.createElement('button');
            b.textContent = label;
            b.addEventListener('click', fn);
            parts.body.appendChild(b);
            return b;
          },
          show: function (promise) {
            return promise.then(function (m) { ui.log(m); return m; },
                                function (e) { ui.log('failed: ' + describe(e)); });
          }
        };
        try {
          panel.start(ui);
        } catch (e) {
          ui.log('failed: ' + describe(e));
        }
      });
    }
  };

  // The host hides scroll bars, so a marker says when more lies below;
  // clicking it scrolls a window's height down.
  function watchOverflow() {
    var more = document.getElementById('more');
    if (!more) return;
    function update() {
      var below = document.documentElement.scrollHeight - (global.scrollY + global.innerHeight);
      more.className = below > 4 ? 'shown' : '';
    }
    more.addEventListener('click', function () {
      global.scrollBy({top: global.innerHeight * 0.8, behavior: 'smooth'});
    });
    global.addEventListener('scroll', update);
    global.addEventListener('resize', update);
    new MutationObserver(update).observe(document.body, {childList: true, subtree: true,
                                                         characterData: true});
    update();
  }
  document.addEventListener('DOMContentLoaded', watchOverflow);

  global.demo = demo;
})(window);
