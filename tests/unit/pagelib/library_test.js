// The page library's own logic, in node: the library runs in a context of
// its own with a stand-in for window.external.TavrineExec, and answers
// come as the host writes them, statement texts evaluated in that context.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

// Values made in the page's context have its prototypes: compared as data.
function same(actual, expected, message) {
  assert.deepEqual(JSON.parse(JSON.stringify(actual === undefined ? null : actual)), expected,
                   message);
}

const folder = process.env.TAVRINE_PAGE_LIBRARY ||
  path.join(__dirname, '..', '..', '..', 'sdk', 'js');
const source = fs.readFileSync(path.join(folder, 'tavrine.js'), 'utf8');

// A page: the library loaded, calls recorded, answers sent as statements.
function page(options) {
  const o = options || {};
  const calls = [];
  const context = {console, setTimeout};
  if (o.withoutPromise) context.Promise = undefined;
  context.window = context;
  context.external = {
    TavrineExec(id, service, action, args) {
      calls.push({id, service, action, args: JSON.parse(args)});
      if (o.answer) return o.answer(id, service, action, JSON.parse(args));
      return undefined;
    }
  };
  vm.createContext(context);
  if (o.withoutPromise) vm.runInContext('delete globalThis.Promise;', context);
  vm.runInContext(source, context);
  const run = (text) => vm.runInContext(text, context);
  return {
    context, calls, run,
    tavrine: context.tavrine,
    last: () => calls[calls.length - 1],
    success: (id, message, keep) => run("window.tavrine.callbackSuccess('" + id +
      "',{status:tavrine.callbackStatus.OK,keepCallback:" + (keep ? 'true' : 'false') +
      ',message:' + message + '});'),
    error: (id, message, status) => run("window.tavrine.callbackError('" + id + "',{status:" +
      (status || 'tavrine.callbackStatus.ERROR') + ',keepCallback:false,message:' + message + '});')
  };
}

// A promise's outcome without waiting on time: it has settled once the
// answer's statement has run.
function outcome(promise) {
  return promise.then((value) => ({ok: true, value}), (error) => ({ok: false, error}));
}

test('error statements naming the page constants settle the promise', async () => {
  // (service, action, the error answer's message as the host writes it,
  // kind, code name, code)
  const cases = [
    ['File', 'readAsText', 'FileError.ENCODING_ERR', 'FileError', 'ENCODING_ERR', 5],
    ['File', 'getFile', 'FileError.PATH_EXISTS_ERR', 'FileError', 'PATH_EXISTS_ERR', 12],
    ['Storage', 'executeSql', '{code:SQLError.SYNTAX_ERR,message:"Syntax error"}', 'SQLError',
     'SYNTAX_ERR', 5],
    ['Storage', 'executeSql', '{code:SQLError.DATABASE_ERR,message:"Database error"}', 'SQLError',
     'DATABASE_ERR', 1],
    ['FileTransfer', 'download', "{code:3,source:'http://h/x',target:'file:///t',http_status:404}",
     'FileTransferError', 'CONNECTION_ERR', 3],
    ['TeskCore', 'getDeviceHash', '1', 'Status', 'ERROR', 9],
  ];
  for (const [service, action, message, kind, codeName, code] of cases) {
    const p = page();
    const result = outcome(p.tavrine.exec(service, action, []));
    p.error(p.last().id, message);
    const {ok, error} = await result;
    assert.equal(ok, false);
    assert.ok(error instanceof p.run('Error'), service + ' rejects with an Error');
    assert.ok(error instanceof p.tavrine.TavrineError);
    same([error.service, error.action, error.kind, error.codeName, error.code],
                     [service, action, kind, codeName, code]);
    assert.match(error.message, new RegExp('^' + service + '\\.' + action + ' failed: ' +
                                           codeName + ' \\(' + code + '\\)'));
  }
});

test('a transfer error keeps its source, target and HTTP status', async () => {
  const p = page();
  const result = outcome(p.tavrine.FileTransfer.download('http://h/x', 'file:///t'));
  p.error(p.last().id, "{code:3,source:'http://h/x',target:'file:///t',http_status:404}");
  const {error} = await result;
  same([error.source, error.target, error.httpStatus], ['http://h/x', 'file:///t', 404]);
  assert.match(error.message, /HTTP status 404/);
});

test('a refused call rejects with the HRESULT and its name', async () => {
  const refuse = (number, text) => () => {
    const e = new Error(text);
    e.number = number;
    throw e;
  };
  const cases = [
    [-2147352573, 'DISP_E_MEMBERNOTFOUND (0x80020003)', 'DISP_E_MEMBERNOTFOUND'],
    [-1, '0xFFFFFFFF', '0xFFFFFFFF'],
    [-2147467259, 'E_FAIL (0x80004005)', 'E_FAIL'],
  ];
  for (const [number, text, codeName] of cases) {
    const p = page({answer: refuse(number, text)});
    const {error} = await outcome(p.tavrine.exec('Device', 'nope', []));
    same([error.kind, error.code, error.codeName, error.status],
                     ['HRESULT', number, codeName, null]);
    // Nothing stays registered for the refused call.
    p.success(p.last().id, '1');
  }
});

test('actions the host does not answer settle with the call value', async () => {
  const p = page({answer: (id, service, action) => (action === 'openDatabase' ? 7 : undefined)});
  const db = await p.tavrine.Storage.openDatabase('notes');
  same([db.name, db.handle], ['notes', 7]);
  same(p.last().args, ['notes', '1.0', 'notes', 0]);
  for (const promise of [p.tavrine.Storage.removeDatabase('notes'), p.tavrine.Notification.beep(2),
                         p.tavrine.Notification.vibrate(5), p.tavrine.Platform.backButtonEventOff(),
                         p.tavrine.TeskCore.setFullsreen(), p.tavrine.Capture.captureAudio()]) {
    assert.equal(await promise, undefined);
  }
});

test('a promise settles once and later answers for its id are ignored', async () => {
  const p = page();
  const first = p.tavrine.exec('Compass', 'getHeading', []);
  const id = p.last().id;
  p.success(id, '{magneticHeading:1.000000}', true);
  p.success(id, '{magneticHeading:2.000000}', true);
  same(await first, {magneticHeading: 1});
});

test('watches get every reading until cleared; a newer one takes them over', async () => {
  const p = page();
  const seen = [];
  const first = p.tavrine.Accelerometer.start((r) => seen.push(['first', r.x]));
  p.success(first.id, '{x:0.000000,y:0.000000,z:0.000000}', true);
  p.success(first.id, '{x:0.500000,y:0.000000,z:0.000000}', true);
  const second = p.tavrine.Accelerometer.start((r) => seen.push(['second', r.x]));
  assert.equal(first.active, false);
  p.success(first.id, '{x:0.700000,y:0.000000,z:0.000000}', true);
  p.success(second.id, '{x:0.250000,y:0.000000,z:0.000000}', true);
  const cleared = second.clear();
  const stop = p.last();
  same([stop.service, stop.action], ['Accelerometer', 'stop']);
  p.success(second.id, '{x:0.900000,y:0.000000,z:0.000000}', true);
  p.success(stop.id, 'null');
  assert.equal(await cleared, null);
  same(seen, [['first', 0], ['first', 0.5], ['second', 0.25]]);
  // The compass has no stop: clearing only ends the deliveries.
  const calls = p.calls.length;
  const heading = p.tavrine.Compass.getHeading(() => seen.push('heading'));
  await heading.clear();
  p.success(heading.id, '{magneticHeading:0.000000}', true);
  assert.equal(p.calls.length, calls + 1);
  assert.equal(seen.includes('heading'), false);
});

test('statements of one database run in order; a transaction holds the others back', async () => {
  const p = page({answer: (id, s, action) => (action === 'openDatabase' ? 1 : undefined)});
  const db = await p.tavrine.Storage.openDatabase('t');
  const sql = () => p.calls.filter((c) => c.action === 'executeSql').map((c) => c.args[1]);
  // Answers each statement as soon as it was sent.
  async function answerAll(failOn) {
    for (let i = 0; i < 50; i++) {
      await new Promise((r) => setTimeout(r, 0));
      const pending = p.calls.filter((c) => c.action === 'executeSql' && !c.answered);
      for (const c of pending) {
        c.answered = true;
        if (c.args[1] === failOn) {
          p.error(c.id, '{code:SQLError.SYNTAX_ERR,message:"Syntax error"}');
        } else {
          p.success(c.id, "{id:'" + c.args[3] + "',data:[{\"n\":1}]}");
        }
      }
    }
  }
  const committed = db.transaction(async (tx) => {
    await tx.executeSql('INSERT 1');
    return (await tx.executeSql('SELECT 1'))[0].n;
  });
  const after = db.executeSql('SELECT after');
  await answerAll();
  assert.equal(await committed, 1);
  same(await after, [{n: 1}]);
  same(sql(), ['BEGIN', 'INSERT 1', 'SELECT 1', 'COMMIT', 'SELECT after']);
  const failed = outcome(db.transaction((tx) => tx.executeSql('BAD')));
  await answerAll('BAD');
  const {error} = await failed;
  assert.equal(error.codeName, 'SYNTAX_ERR');
  same(sql().slice(5), ['BEGIN', 'BAD', 'ROLLBACK']);
});

test('a capture request replaced or dropped by captureAudio is rejected', async () => {
  const p = page();
  const image = outcome(p.tavrine.Capture.captureImage());
  const video = p.tavrine.Capture.captureVideo();
  const videoId = p.last().id;
  const {error} = await image;
  same([error.action, error.codeName], ['captureImage', 'NO_RESULT']);
  p.success(videoId, "[{fullPath: 'file:///tmp/x.mp4'}]");
  same(await video, [{fullPath: 'file:///tmp/x.mp4'}]);
  const picture = outcome(p.tavrine.Camera.getPicture());
  await p.tavrine.Capture.captureAudio();
  assert.equal((await picture).error.action, 'getPicture');
});

test('entries are objects with their actions; file URLs go to the host', async () => {
  const p = page();
  const fs = p.tavrine.File.requestFileSystem(p.tavrine.File.PERSISTENT);
  p.success(p.last().id, "{name:'persistent',root:{isFile:false,isDirectory:true,name:'/'," +
            "fullPath:'file:///home/u/fs/persistent'}}");
  const root = (await fs).root;
  assert.ok(root instanceof p.tavrine.File.DirectoryEntry);
  const file = root.getFile('a.txt', {create: true});
  same(p.last().args, ['file:///home/u/fs/persistent', 'a.txt',
                                   {create: true, exclusive: false}]);
  p.success(p.last().id, "{isFile:true,isDirectory:false,name:'a.txt'," +
            "fullPath:'file:///home/u/fs/persistent/a.txt'}");
  const entry = await file;
  assert.ok(entry instanceof p.tavrine.File.FileEntry);
  const text = entry.readAsText();
  same(p.last().args, ['file:///home/u/fs/persistent/a.txt', 'UTF-8']);
  p.success(p.last().id, "'it\\'s'");
  assert.equal(await text, "it's");
  const moved = entry.moveTo(root);
  same(p.last().args, [entry.fullPath, root.fullPath, 'a.txt']);
  p.success(p.last().id, "{isFile:true,isDirectory:false,name:'a.txt',fullPath:'file:///x/a.txt'}");
  await moved;
  const reader = root.createReader();
  const listing = reader.readEntries();
  p.success(p.last().id, "[{isFile:false,isDirectory:true,name:'d',fullPath:'file:///x/d'}]");
  assert.ok((await listing)[0] instanceof p.tavrine.File.DirectoryEntry);
  same(await reader.readEntries(), []);
});

test('channels, document events and a second copy of the library', () => {
  const p = page();
  const channel = p.tavrine.require('tavrine/channel');
  const fired = [];
  channel.onPause.subscribe(() => fired.push('pause'));
  p.run("tavrine.require('tavrine/channel').onNativeReady.fire();");
  p.run("tavrine.require('tavrine/channel').onPause.fire();");
  channel.onNativeReady.subscribe(() => fired.push('ready, late'));
  same(fired, ['pause', 'ready, late']);
  assert.throws(() => p.tavrine.require('tavrine/other'));
  const events = [];
  p.context.document = {
    createEvent: () => ({initEvent(name) { this.type = name; }}),
    dispatchEvent: (e) => events.push(e.type)
  };
  p.run("tavrine.fireDocumentEvent('backbutton');");
  same(events, ['backbutton']);
  // Loading it again keeps the object whose callbacks are waiting.
  const before = p.tavrine;
  const pending = p.tavrine.exec('Device', 'getDeviceInfo', []);
  p.run(source);
  assert.equal(p.context.tavrine, before);
  p.success(p.last().id, "{uuid:'u'}");
  return pending.then((m) => assert.equal(m.uuid, 'u'));
});

test('a page constant of its own is kept and completed', () => {
  const context = {FileError: {NOT_FOUND_ERR: 1, CUSTOM: 99}};
  context.window = context;
  vm.createContext(context);
  vm.runInContext(source, context);
  assert.equal(context.FileError.CUSTOM, 99);
  assert.equal(context.FileError.PATH_EXISTS_ERR, 12);
  assert.equal(context.SQLError.SYNTAX_ERR, 5);
  assert.equal(context.FileTransferError.CONNECTION_ERR, 3);
});

test('without a Promise of the engine the library brings its own', async () => {
  const p = page({withoutPromise: true});
  assert.equal(p.context.Promise, undefined);
  const Own = p.tavrine.Promise;
  const info = p.tavrine.Device.getDeviceInfo();
  assert.ok(info instanceof Own);
  const chained = info.then((m) => m.uuid + '!').then((t) => new Own((r) => r(t + '?')));
  p.success(p.last().id, "{uuid:'u'}");
  const failing = p.tavrine.File.remove('file:///x');
  p.error(p.last().id, 'FileError.NOT_FOUND_ERR');
  const values = await new Promise((resolve) => {
    chained.then((t) => {
      failing['catch']((e) => resolve([t, e.codeName]));
    });
  });
  same(values, ['u!?', 'NOT_FOUND_ERR']);
  // A throwing reaction rejects the next promise; settling is once only.
  const thrown = await new Promise((resolve) => {
    new Own((ok, no) => { ok(1); no(2); ok(3); })
      .then(() => { throw new Error('boom'); })
      .then(null, (e) => resolve(e.message));
  });
  assert.equal(thrown, 'boom');
});
