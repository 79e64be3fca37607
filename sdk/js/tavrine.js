// Tavrine page library: what the host's statements call in the page, and
// promise wrappers over window.external.TavrineExec for every service.
//
// One file for both kinds of page script: load it with <script
// src="tavrine.js"> (it sets window.tavrine and the error constants) or
// import it as a module through tavrine.mjs beside it. It is written for
// the oldest engine the host embeds (the browser control of Windows, which
// has no Promise of its own), needs no build step and no other script.
(function (global) {
  'use strict';

  // A second copy (a classic script and a module import on one page) keeps
  // the first: its callbacks may still be waiting for their answers.
  if (global.tavrine && global.tavrine.library) return;

  var VERSION = '2.1.0';
  var external = function () { return global.external; };
  var owns = Object.prototype.hasOwnProperty;

  // ---- Constants the host's statements name ------------------------------

  var callbackStatus = {
    NO_RESULT: 0, OK: 1, CLASS_NOT_FOUND_EXCEPTION: 2, ILLEGAL_ACCESS_EXCEPTION: 3,
    INSTANTIATION_EXCEPTION: 4, MALFORMED_URL_EXCEPTION: 5, IO_EXCEPTION: 6,
    INVALID_ACTION: 7, JSON_EXCEPTION: 8, ERROR: 9
  };
  var fileErrorCodes = {
    NOT_FOUND_ERR: 1, SECURITY_ERR: 2, ABORT_ERR: 3, NOT_READABLE_ERR: 4, ENCODING_ERR: 5,
    NO_MODIFICATION_ALLOWED_ERR: 6, INVALID_STATE_ERR: 7, SYNTAX_ERR: 8,
    INVALID_MODIFICATION_ERR: 9, QUOTA_EXCEEDED_ERR: 10, TYPE_MISMATCH_ERR: 11,
    PATH_EXISTS_ERR: 12
  };
  var sqlErrorCodes = {
    UNKNOWN_ERR: 0, DATABASE_ERR: 1, VERSION_ERR: 2, TOO_LARGE_ERR: 3, QUOTA_ERR: 4,
    SYNTAX_ERR: 5, CONSTRAINT_ERR: 6, TIMEOUT_ERR: 7
  };
  var transferErrorCodes = {FILE_NOT_FOUND_ERR: 1, INVALID_URL_ERR: 2, CONNECTION_ERR: 3};

  // The error statements name these as globals (message:FileError.NOT_FOUND_ERR,
  // code:SQLError.SYNTAX_ERR): without them every error answer would throw
  // inside its statement and its callback would never run. A page's own
  // object of that name is kept, with any missing code added.
  function installConstants(name, codes) {
    var target = global[name];
    if (!target || (typeof target !== 'object' && typeof target !== 'function')) {
      target = {};
      global[name] = target;
    }
    for (var key in codes) {
      if (owns.call(codes, key) && typeof target[key] !== 'number') {
        try { target[key] = codes[key]; } catch (e) { /* a frozen native object */ }
      }
    }
    return target;
  }
  installConstants('FileError', fileErrorCodes);
  installConstants('SQLError', sqlErrorCodes);
  installConstants('FileTransferError', transferErrorCodes);

  function nameOf(codes, code) {
    for (var key in codes) {
      if (owns.call(codes, key) && codes[key] === code) return key;
    }
    return null;
  }

  // ---- Promises ------------------------------------------------------------

  // The engine's own Promise where there is one; else a small one that
  // settles once and runs its reactions after the current script.
  var PromiseType = global.Promise || (function () {
    var later = global.setTimeout ? function (fn) { global.setTimeout(fn, 0); }
                                  : function (fn) { fn(); };
    function SmallPromise(executor) {
      var self = this;
      self.state = 0;  // 0 pending, 1 fulfilled, 2 rejected
      self.value = undefined;
      self.reactions = [];
      var done = false;
      function settle(state, value) {
        if (done) return;
        done = true;
        if (state === 1 && value && typeof value.then === 'function') {
          done = false;
          try {
            value.then(function (v) { settle(1, v); }, function (e) { settle(2, e); });
          } catch (e) {
            settle(2, e);
          }
          return;
        }
        self.state = state;
        self.value = value;
        var list = self.reactions;
        self.reactions = null;
        for (var i = 0; i < list.length; i++) react(self, list[i]);
      }
      try {
        executor(function (v) { settle(1, v); }, function (e) { settle(2, e); });
      } catch (e) {
        settle(2, e);
      }
    }
    function react(promise, reaction) {
      later(function () {
        var fn = promise.state === 1 ? reaction.onFulfilled : reaction.onRejected;
        if (typeof fn !== 'function') {
          (promise.state === 1 ? reaction.resolve : reaction.reject)(promise.value);
          return;
        }
        try {
          reaction.resolve(fn(promise.value));
        } catch (e) {
          reaction.reject(e);
        }
      });
    }
    SmallPromise.prototype.then = function (onFulfilled, onRejected) {
      var self = this;
      return new SmallPromise(function (resolve, reject) {
        var reaction = {onFulfilled: onFulfilled, onRejected: onRejected,
                        resolve: resolve, reject: reject};
        if (self.state === 0) self.reactions.push(reaction);
        else react(self, reaction);
      });
    };
    SmallPromise.prototype['catch'] = function (onRejected) {
      return this.then(undefined, onRejected);
    };
    SmallPromise.resolve = function (v) {
      return new SmallPromise(function (resolve) { resolve(v); });
    };
    SmallPromise.reject = function (e) {
      return new SmallPromise(function (resolve, reject) { reject(e); });
    };
    return SmallPromise;
  })();

  function resolved(value) { return PromiseType.resolve(value); }

  // ---- Errors --------------------------------------------------------------

  // A failed call: `code` (the number the host answered), `codeName` (its
  // constant's name), `kind` (which table the code is from: "FileError",
  // "SQLError", "FileTransferError", "Status" for a callback status,
  // "HRESULT" for a call the host refused), `service`, `action`, `status`
  // (the answer's callback status, when there was an answer) and `detail`
  // (the host's message as it came).
  function TavrineError(service, action, kind, code, codeName, detail, status) {
    var text = service + '.' + action + ' failed: ' + (codeName || 'code') + ' (' + code + ')';
    var extra = describeDetail(kind, detail);
    if (extra) text += ': ' + extra;
    var inner = new Error(text);
    this.message = text;
    this.stack = inner.stack;
    this.service = service;
    this.action = action;
    this.kind = kind;
    this.code = code;
    this.codeName = codeName;
    this.detail = detail;
    this.status = status;
  }
  TavrineError.prototype = Object.create(Error.prototype);
  TavrineError.prototype.constructor = TavrineError;
  TavrineError.prototype.name = 'TavrineError';

  function describeDetail(kind, detail) {
    if (detail === null || detail === undefined) return '';
    if (kind === 'FileTransferError') {
      return 'source ' + detail.source + ', target ' + detail.target +
             (detail.http_status ? ', HTTP status ' + detail.http_status : '');
    }
    if (kind === 'SQLError') return String(detail.message);
    if (typeof detail === 'string') return detail;
    if (typeof detail === 'number' && kind === 'Status') return 'answer ' + detail;
    return '';
  }

  // The error answer of a service, with the code taken from the table its
  // messages use.
  function answerError(service, action, status, message) {
    if (service === 'File' && typeof message === 'number') {
      return new TavrineError(service, action, 'FileError', message,
                              nameOf(fileErrorCodes, message), null, status);
    }
    if (service === 'FileTransfer' && message && typeof message.code === 'number') {
      var e = new TavrineError(service, action, 'FileTransferError', message.code,
                               nameOf(transferErrorCodes, message.code), message, status);
      e.source = message.source;
      e.target = message.target;
      e.httpStatus = message.http_status;
      return e;
    }
    if (service === 'Storage' && message && typeof message.code === 'number') {
      return new TavrineError(service, action, 'SQLError', message.code,
                              nameOf(sqlErrorCodes, message.code), message, status);
    }
    return new TavrineError(service, action, 'Status', status,
                            nameOf(callbackStatus, status) || 'ERROR', message, status);
  }

  // The call itself refused (the script call threw): an unknown action,
  // arguments of the wrong types, a database that cannot be opened.
  function callError(service, action, thrown) {
    if (!thrown || typeof thrown.number !== 'number') return thrown;
    var text = String(thrown.message || '');
    // "DISP_E_TYPEMISMATCH (0x80020005)", or the number alone.
    var match = /^([A-Z][A-Z0-9_]*) \(0x/.exec(text);
    var hex = ('00000000' + (thrown.number >>> 0).toString(16).toUpperCase()).slice(-8);
    return new TavrineError(service, action, 'HRESULT', thrown.number,
                            match ? match[1] : '0x' + hex, text, undefined);
  }

  // ---- Channels, modules, document events ------------------------------------

  // A channel: handlers subscribe, the host fires it. A sticky channel
  // (onNativeReady) also runs handlers that subscribe after it fired.
  function Channel(name, sticky) {
    this.name = name;
    this.sticky = sticky;
    this.fired = false;
    this.handlers = [];
  }
  Channel.prototype.subscribe = function (handler) {
    this.handlers.push(handler);
    if (this.sticky && this.fired) runHandler(handler);
  };
  Channel.prototype.unsubscribe = function (handler) {
    var kept = [];
    for (var i = 0; i < this.handlers.length; i++) {
      if (this.handlers[i] !== handler) kept.push(this.handlers[i]);
    }
    this.handlers = kept;
  };
  Channel.prototype.fire = function () {
    this.fired = true;
    var list = this.handlers.slice();
    for (var i = 0; i < list.length; i++) runHandler(list[i]);
  };
  function runHandler(handler) {
    try {
      handler();
    } catch (e) {
      if (global.console) global.console.error(e);
    }
  }

  var channels = {
    onNativeReady: new Channel('onNativeReady', true),
    onPause: new Channel('onPause', false),
    onResume: new Channel('onResume', false),
    onDestroy: new Channel('onDestroy', false)
  };
  var modules = {'tavrine/channel': channels};

  // "backbutton" and "paste" arrive as DOM events on the document.
  function fireDocumentEvent(name) {
    var doc = global.document;
    if (!doc) return;
    var event = doc.createEvent('Event');
    event.initEvent(name, false, true);
    doc.dispatchEvent(event);
  }

  // ---- Calls ---------------------------------------------------------------

  var callbacks = {};
  var nextId = 1;

  function finish(id, result, ok) {
    if (!owns.call(callbacks, id)) return;
    var entry = callbacks[id];
    if (!result || !result.keepCallback || entry.once) delete callbacks[id];
    var handler = ok ? entry.success : entry.error;
    if (handler) handler(result ? result.message : undefined, result ? result.status : undefined);
  }

  // The host's call, with the callbacks registered under the id first (the
  // host never answers inside the call). Gives the call's own value
  // (Storage's handle); a refused call throws the host's Error.
  function invoke(id, service, action, args, entry) {
    callbacks[id] = entry;
    try {
      return external().TavrineExec(id, service, action, JSON.stringify(args || []));
    } catch (e) {
      delete callbacks[id];
      throw e;
    }
  }
  function newId(service) { return service + nextId++; }

  // The plain form: success and error get the answer's message and status;
  // a kept callback (readings) is called again for every later answer.
  function call(service, action, args, success, error) {
    return invoke(newId(service), service, action, args,
                  {success: success, error: error, once: false});
  }

  // Actions the host never answers through a callback: their promise settles
  // once the call has returned, with the call's own value.
  var unanswered = {
    Platform: {backButtonEventOn: true, backButtonEventOff: true},
    Notification: {vibrate: true, beep: true},
    Storage: {openDatabase: true, removeDatabase: true},
    TeskCore: {toggleFullSreen: true, setFullsreen: true, removeFullsreen: true},
    Capture: {captureAudio: true}
  };
  function isUnanswered(service, action) {
    return owns.call(unanswered, service) && owns.call(unanswered[service], action);
  }

  // One call as a promise, with the id it was sent under.
  function request(service, action, args) {
    var id = newId(service);
    var promise = new PromiseType(function (resolve, reject) {
      var entry = {success: resolve, once: true, error: function (message, status) {
        reject(answerError(service, action, status, message));
      }};
      var value;
      try {
        value = invoke(id, service, action, args, entry);
      } catch (e) {
        reject(callError(service, action, e));
        return;
      }
      if (isUnanswered(service, action)) {
        delete callbacks[id];
        resolve(value);
      }
    });
    return {id: id, promise: promise};
  }

  // Resolves with the success answer's message (or, for the actions the
  // host does not answer, the call's value) and rejects with a
  // TavrineError. An action whose callback the host keeps settles on its
  // first answer; watch() gets the later ones.
  function exec(service, action, args) { return request(service, action, args).promise; }

  // An action with a kept callback (readings): onResult gets every answer
  // until clear(). Gives a subscription {id, active, clear()}.
  function watch(service, action, args, onResult, onError, stop) {
    var subscription = {id: newId(service), active: true, clear: null};
    function failed(message, status) {
      subscription.active = false;
      if (onError) onError(answerError(service, action, status, message));
    }
    function reading(message) {
      if (subscription.active && onResult) onResult(message);
    }
    try {
      invoke(subscription.id, service, action, args,
             {success: reading, error: failed, once: false});
    } catch (e) {
      throw callError(service, action, e);
    }
    subscription.clear = function () {
      var wasActive = subscription.active;
      subscription.active = false;
      delete callbacks[subscription.id];
      return wasActive && stop ? stop(subscription) : resolved(undefined);
    };
    return subscription;
  }

  function isHosted() {
    var ext = external();
    return !!(ext && typeof ext.TavrineExec === 'function');
  }

  // ---- File ----------------------------------------------------------------

  function fileExec(action, args) { return exec('File', action, args); }
  function urlOf(entryOrUrl) {
    return entryOrUrl && typeof entryOrUrl === 'object' ? entryOrUrl.fullPath : entryOrUrl;
  }

  // An entry as the host describes it ({isFile, isDirectory, name,
  // fullPath}), with the actions that work on it as methods.
  function Entry(raw) {
    this.isFile = !!raw.isFile;
    this.isDirectory = !!raw.isDirectory;
    this.name = raw.name;
    this.fullPath = raw.fullPath;
  }
  Entry.prototype.toURL = function () { return this.fullPath; };
  Entry.prototype.getMetadata = function () {
    return fileExec('getMetadata', [this.fullPath]).then(function (time) {
      return {modificationTime: new Date(time)};
    });
  };
  Entry.prototype.moveTo = function (parent, newName) {
    return File.moveTo(this.fullPath, parent, newName === undefined ? this.name : newName);
  };
  Entry.prototype.copyTo = function (parent, newName) {
    return File.copyTo(this.fullPath, parent, newName === undefined ? this.name : newName);
  };
  Entry.prototype.remove = function () { return File.remove(this.fullPath); };
  Entry.prototype.getParent = function () { return File.getParent(this.fullPath); };

  function FileEntry(raw) { Entry.call(this, raw); }
  FileEntry.prototype = Object.create(Entry.prototype);
  FileEntry.prototype.constructor = FileEntry;
  FileEntry.prototype.file = function () { return File.getFileMetadata(this.fullPath); };
  FileEntry.prototype.readAsText = function (encoding) {
    return File.readAsText(this.fullPath, encoding);
  };
  FileEntry.prototype.readAsDataURL = function () { return File.readAsDataURL(this.fullPath); };
  FileEntry.prototype.write = function (data, position) {
    return File.write(this.fullPath, data, position);
  };
  FileEntry.prototype.truncate = function (size) { return File.truncate(this.fullPath, size); };

  function DirectoryEntry(raw) { Entry.call(this, raw); }
  DirectoryEntry.prototype = Object.create(Entry.prototype);
  DirectoryEntry.prototype.constructor = DirectoryEntry;
  DirectoryEntry.prototype.getFile = function (path, options) {
    return File.getFile(this.fullPath, path, options);
  };
  DirectoryEntry.prototype.getDirectory = function (path, options) {
    return File.getDirectory(this.fullPath, path, options);
  };
  DirectoryEntry.prototype.removeRecursively = function () {
    return File.removeRecursively(this.fullPath);
  };
  DirectoryEntry.prototype.createReader = function () { return new DirectoryReader(this); };

  // Lists a folder; the host answers the whole listing at once, so the
  // second readEntries() gives [] as the end of the listing.
  function DirectoryReader(directory) {
    this.directory = directory;
    this.done = false;
  }
  DirectoryReader.prototype.readEntries = function () {
    if (this.done) return resolved([]);
    this.done = true;
    return File.readEntries(this.directory.fullPath);
  };

  function toEntry(raw) {
    if (!raw || typeof raw !== 'object') return raw;
    return raw.isDirectory ? new DirectoryEntry(raw) : new FileEntry(raw);
  }

  function lookupOptions(options) {
    if (!options) return null;
    return {create: options.create === true, exclusive: options.exclusive === true};
  }

  var File = {
    TEMPORARY: 0,
    PERSISTENT: 1,
    Entry: Entry,
    FileEntry: FileEntry,
    DirectoryEntry: DirectoryEntry,
    DirectoryReader: DirectoryReader,
    toEntry: toEntry,
    requestFileSystem: function (type, size) {
      return fileExec('requestFileSystem', [type ? 1 : 0, size || 0]).then(function (fs) {
        return {name: fs.name, root: toEntry(fs.root)};
      });
    },
    resolveLocalFileSystemURI: function (url) {
      return fileExec('resolveLocalFileSystemURI', [url]).then(toEntry);
    },
    readEntries: function (folder) {
      return fileExec('readEntries', [urlOf(folder)]).then(function (list) {
        var entries = [];
        for (var i = 0; i < list.length; i++) entries.push(toEntry(list[i]));
        return entries;
      });
    },
    getMetadata: function (url) { return fileExec('getMetadata', [urlOf(url)]); },
    moveTo: function (source, parent, newName) {
      return fileExec('moveTo', [urlOf(source), urlOf(parent), newName]).then(toEntry);
    },
    copyTo: function (source, parent, newName) {
      return fileExec('copyTo', [urlOf(source), urlOf(parent), newName]).then(toEntry);
    },
    remove: function (url) { return fileExec('remove', [urlOf(url)]); },
    getParent: function (url) { return fileExec('getParent', [urlOf(url)]).then(toEntry); },
    getFileMetadata: function (url) { return fileExec('getFileMetadata', [urlOf(url)]); },
    getDirectory: function (folder, path, options) {
      return fileExec('getDirectory', [urlOf(folder), path, lookupOptions(options)])
        .then(toEntry);
    },
    removeRecursively: function (url) { return fileExec('removeRecursively', [urlOf(url)]); },
    getFile: function (folder, path, options) {
      return fileExec('getFile', [urlOf(folder), path, lookupOptions(options)]).then(toEntry);
    },
    readAsText: function (url, encoding) {
      return fileExec('readAsText', [urlOf(url), encoding || 'UTF-8']);
    },
    readAsDataURL: function (url) { return fileExec('readAsDataURL', [urlOf(url)]); },
    write: function (url, data, position) {
      return fileExec('write', [urlOf(url), String(data), position || 0]);
    },
    truncate: function (url, size) { return fileExec('truncate', [urlOf(url), size || 0]); }
  };

  // ---- FileTransfer ----------------------------------------------------------

  // The host reports no progress while a transfer runs; onProgress gets one
  // event when it has ended, with the bytes moved.
  function progressed(options, loaded) {
    if (options && typeof options.onProgress === 'function') {
      options.onProgress({lengthComputable: true, loaded: loaded, total: loaded});
    }
  }
  function orNull(value) { return value === undefined ? null : value; }

  var FileTransfer = {
    download: function (source, target, options) {
      return exec('FileTransfer', 'download', [source, urlOf(target)]).then(function (raw) {
        var entry = toEntry(raw);
        if (!options || typeof options.onProgress !== 'function') return entry;
        // The file is there: a size that cannot be read fails nothing.
        return File.getFileMetadata(entry.fullPath).then(function (meta) {
          progressed(options, meta.size);
          return entry;
        }, function () { return entry; });
      });
    },
    upload: function (file, server, options) {
      var o = options || {};
      var args = [urlOf(file), server, orNull(o.fileKey), orNull(o.fileName),
                  orNull(o.mimeType), o.params ? o.params : null, null, null];
      return exec('FileTransfer', 'upload', args).then(function (report) {
        progressed(options, report.bytesSent);
        return report;
      });
    }
  };

  // ---- Storage ---------------------------------------------------------------

  var statementCount = 0;

  // An open database: statements run one after another, in the order they
  // were asked for; a transaction holds the others back until it ends.
  function Database(name, handle) {
    this.name = name;
    this.handle = handle;
    this.queue = resolved(undefined);
  }
  Database.prototype.run = function (sql, params) {
    var id = 'q' + (++statementCount);
    return exec('Storage', 'executeSql', [this.handle, sql, params || [], id])
      .then(function (answer) { return answer.data === '' ? [] : answer.data; });
  };
  Database.prototype.enqueue = function (task) {
    var next = this.queue.then(task, task);
    this.queue = next.then(function () {}, function () {});
    return next;
  };
  // The rows of one statement (an array of {column: value} objects; [] for
  // statements that give none).
  Database.prototype.executeSql = function (sql, params) {
    var self = this;
    return this.enqueue(function () { return self.run(sql, params); });
  };
  // BEGIN, then fn(tx) with tx.executeSql, then COMMIT once the promise fn
  // gives has fulfilled; ROLLBACK when it rejects or a statement fails.
  Database.prototype.transaction = function (fn) {
    var self = this;
    var tx = {executeSql: function (sql, params) { return self.run(sql, params); }};
    return this.enqueue(function () {
      return self.run('BEGIN').then(function () {
        return resolved(undefined).then(function () { return fn(tx); });
      }).then(function (value) {
        return self.run('COMMIT').then(function () { return value; });
      }, function (e) {
        return self.run('ROLLBACK').then(function () { throw e; }, function () { throw e; });
      });
    });
  };

  var Storage = {
    Database: Database,
    openDatabase: function (name, version, displayName, estimatedSize) {
      var args = [name, version === undefined ? '1.0' : version,
                  displayName === undefined ? name : displayName, estimatedSize || 0];
      return exec('Storage', 'openDatabase', args).then(function (handle) {
        return new Database(name, handle);
      });
    },
    removeDatabase: function (name) {
      return exec('Storage', 'removeDatabase', [name]).then(function () {});
    },
    executeSql: function (handle, sql, params, statementId) {
      return exec('Storage', 'executeSql',
                  [handle, sql, params || [], statementId || 'q' + (++statementCount)]);
    }
  };

  // ---- Notification, Device, NetworkStatus, Platform -------------------------

  function labelsText(labels, fallback) {
    if (labels === undefined || labels === null) return fallback;
    return typeof labels === 'string' ? labels : labels.join(',');
  }
  function dialogArgs(message, title, labels, fallback) {
    return [String(message), title === undefined ? '' : String(title),
            labelsText(labels, fallback)];
  }
  function nothing() {}

  var Notification = {
    alert: function (message, title, buttonLabels) {
      return exec('Notification', 'alert', dialogArgs(message, title, buttonLabels, 'OK'));
    },
    confirm: function (message, title, buttonLabels) {
      return exec('Notification', 'confirm',
                  dialogArgs(message, title, buttonLabels, 'OK,Cancel'));
    },
    beep: function (times) {
      return exec('Notification', 'beep', [times === undefined ? 1 : times]).then(nothing);
    },
    vibrate: function (milliseconds) {
      return exec('Notification', 'vibrate', [milliseconds || 0]).then(nothing);
    }
  };

  var Device = {
    getDeviceInfo: function () { return exec('Device', 'getDeviceInfo', []); }
  };

  var NetworkStatus = {
    NONE: 'none',
    ETHERNET: 'ethernet',
    WIFI: 'wifi',
    UNKNOWN: 'unknown',
    getConnectionInfo: function () { return exec('NetworkStatus', 'getConnectionInfo', []); }
  };

  var TeskCore = {
    encodeAppJsFile: function () { return exec('TeskCore', 'encodeAppJsFile', []); },
    getAppJs: function () { return exec('TeskCore', 'getAppJs', []); },
    executeAppCode: function (scrambled) {
      return exec('TeskCore', 'executeAppCode', [scrambled]);
    },
    getFullSreenStatus: function () { return exec('TeskCore', 'getFullSreenStatus', []); },
    toggleFullSreen: function () { return exec('TeskCore', 'toggleFullSreen', []).then(nothing); },
    setFullsreen: function () { return exec('TeskCore', 'setFullsreen', []).then(nothing); },
    removeFullsreen: function () { return exec('TeskCore', 'removeFullsreen', []).then(nothing); },
    showInputDialog: function (message, title, buttonLabels) {
      return exec('TeskCore', 'showInputDialog', dialogArgs(message, title, buttonLabels, 'OK'));
    },
    getDeviceHash: function () { return exec('TeskCore', 'getDeviceHash', []); }
  };

  var Platform = {
    backButtonEventOn: function () {
      return exec('Platform', 'backButtonEventOn', []).then(nothing);
    },
    backButtonEventOff: function () {
      return exec('Platform', 'backButtonEventOff', []).then(nothing);
    },
    // handler runs on every "backbutton" event; gives the function that
    // removes it.
    onBackButton: function (handler) {
      var doc = global.document;
      doc.addEventListener('backbutton', handler, false);
      return function () { doc.removeEventListener('backbutton', handler, false); };
    },
    // Full screen, through the application core's actions.
    isFullScreen: function () {
      return TeskCore.getFullSreenStatus().then(function (n) { return n === 1; });
    },
    enterFullScreen: TeskCore.setFullsreen,
    leaveFullScreen: TeskCore.removeFullsreen,
    toggleFullScreen: TeskCore.toggleFullSreen
  };

  // ---- Accelerometer and Compass ---------------------------------------------

  // The host holds one callback per sensor: a new watch takes the readings
  // from the one before, which ends.
  var heldWatch = {Accelerometer: null, Compass: null};
  function sensorWatch(service, action, onReading, onError, stop) {
    var before = heldWatch[service];
    var subscription = watch(service, action, [], onReading, onError, stop);
    if (before && before.active) {
      before.active = false;
      delete callbacks[before.id];
    }
    heldWatch[service] = subscription;
    return subscription;
  }

  var Accelerometer = {
    // onReading({x, y, z}) in g, at once and on every change, until clear()
    // (which stops the sampling).
    start: function (onReading, onError) {
      return sensorWatch('Accelerometer', 'start', onReading, onError, function () {
        return Accelerometer.stop();
      });
    },
    stop: function () {
      var held = heldWatch.Accelerometer;
      if (held && held.active) {
        held.active = false;
        delete callbacks[held.id];
      }
      return exec('Accelerometer', 'stop', []);
    }
  };

  var Compass = {
    // onHeading({magneticHeading}) in degrees, at once and on every change,
    // until clear(). The host has no way to stop the compass: clear() only
    // stops the deliveries to this page.
    getHeading: function (onHeading, onError) {
      return sensorWatch('Compass', 'getHeading', onHeading, onError, null);
    }
  };

  // ---- Camera and Capture -------------------------------------------------------

  // The capture window answers one request, when it closes; a later request
  // or captureAudio takes that place from the waiting one, which the host
  // then never answers: the library rejects it instead of leaving it open.
  var waitingCapture = null;
  function dropWaitingCapture(by) {
    var waiting = waitingCapture;
    waitingCapture = null;
    if (!waiting || !callbacks[waiting.id]) return;
    delete callbacks[waiting.id];
    waiting.reject(new TavrineError(waiting.service, waiting.action, 'Status',
                                    callbackStatus.NO_RESULT, 'NO_RESULT',
                                    'replaced by ' + by, undefined));
  }
  function capture(service, action) {
    dropWaitingCapture(service + '.' + action);
    var waiting = {service: service, action: action, id: null, reject: null};
    var promise = new PromiseType(function (resolve, reject) {
      waiting.reject = reject;
      var sent = request(service, action, []);
      waiting.id = sent.id;
      sent.promise.then(resolve, reject);
    });
    waitingCapture = waiting;
    function done() {
      if (waitingCapture === waiting) waitingCapture = null;
    }
    return promise.then(function (files) {
      done();
      return files;
    }, function (e) {
      done();
      throw e;
    });
  }

  var Camera = {
    getPicture: function () { return capture('Camera', 'getPicture'); }
  };
  var Capture = {
    captureImage: function () { return capture('Capture', 'captureImage'); },
    captureVideo: function () { return capture('Capture', 'captureVideo'); },
    captureAudio: function () {
      dropWaitingCapture('Capture.captureAudio');
      return exec('Capture', 'captureAudio', []).then(nothing);
    }
  };

  // ---- The object the host's statements call ---------------------------------

  var tavrine = {
    library: VERSION,
    callbackStatus: callbackStatus,
    callbackSuccess: function (id, result) { finish(id, result, true); },
    callbackError: function (id, result) { finish(id, result, false); },
    require: function (name) {
      if (!owns.call(modules, name)) throw new Error('tavrine: no module ' + name);
      return modules[name];
    },
    fireDocumentEvent: fireDocumentEvent,
    call: call,
    exec: exec,
    watch: function (service, action, args, onResult, onError) {
      return watch(service, action, args, onResult, onError, null);
    },
    isHosted: isHosted,
    Promise: PromiseType,
    TavrineError: TavrineError,
    FileError: global.FileError,
    SQLError: global.SQLError,
    FileTransferError: global.FileTransferError,
    channels: channels,
    File: File,
    FileTransfer: FileTransfer,
    Storage: Storage,
    Notification: Notification,
    Device: Device,
    NetworkStatus: NetworkStatus,
    Platform: Platform,
    Accelerometer: Accelerometer,
    Compass: Compass,
    Camera: Camera,
    Capture: Capture,
    TeskCore: TeskCore
  };

  global.tavrine = tavrine;
})(typeof globalThis !== 'undefined' ? globalThis : typeof window !== 'undefined' ? window : this);
