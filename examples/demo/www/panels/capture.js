// Camera and Capture: a photo or a recording through the capture window,
// then the captured file shown below (a photo as a picture, a recording
// as a video).
demo.addPanel({
  name: 'capture',
  title: 'Camera / Capture',
  start: function (ui) {
    var shown = document.createElement('div');
    ui.body.appendChild(shown);

    function show(message) {
      var path = message && message[0] && message[0].fullPath;
      shown.textContent = '';
      if (!path || /\/$/.test(path)) return;  // the folder alone: nothing captured yet
      var media = document.createElement(/\.mp4$/.test(path) ? 'video' : 'img');
      media.src = path;
      media.style.maxWidth = '320px';
      if (media.tagName === 'VIDEO') media.controls = true;
      shown.appendChild(media);
    }

    function capture(service, action) {
      ui.show(tavrine.exec(service, action, []).then(function (message) {
        show(message);
        return message;
      }));
    }

    ui.button('getPicture', function () { capture('Camera', 'getPicture'); });
    ui.button('captureImage', function () { capture('Capture', 'captureImage'); });
    ui.button('captureVideo', function () { capture('Capture', 'captureVideo'); });
    // Drops the request waiting for the capture window; it never answers.
    ui.button('captureAudio', function () {
      tavrine.exec('Capture', 'captureAudio', []);
      ui.log('captureAudio: the waiting request was dropped');
    });
  }
});
