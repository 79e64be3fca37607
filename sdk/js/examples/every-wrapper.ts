// Every wrapper of the page library once, against its declarations
// (checked by `tsc --strict --noEmit`; not run).
/// <reference path="../tavrine.d.ts" />

async function files(): Promise<string> {
  const fs: Tavrine.FileSystem = await tavrine.File.requestFileSystem(tavrine.File.PERSISTENT, 0);
  const root: Tavrine.DirectoryEntry = fs.root;
  const folder = await root.getDirectory('notes', {create: true});
  const file: Tavrine.FileEntry = await folder.getFile('a.txt', {create: true, exclusive: false});
  const written: number = await file.write('hello', 0);
  const text: string = await file.readAsText('UTF-8');
  const data: string = await file.readAsDataURL();
  const meta: Tavrine.FileMetadata = await file.file();
  const stamp: Date = (await file.getMetadata()).modificationTime;
  const size: number = await file.truncate(2);
  const listed = await folder.createReader().readEntries();
  const copy = await file.copyTo(folder, 'b.txt');
  const moved = await copy.moveTo(root);
  const parent: Tavrine.DirectoryEntry = await moved.getParent();
  await moved.remove();
  await folder.removeRecursively();
  // The same actions on file URLs.
  const url: string = file.toURL();
  const again = await tavrine.File.resolveLocalFileSystemURI(url);
  const modified: number = await tavrine.File.getMetadata(url);
  const entries = await tavrine.File.readEntries(root.fullPath);
  await tavrine.File.getFile(root, 'c.txt', null);
  await tavrine.File.getDirectory(root.fullPath, 'd', {create: true});
  await tavrine.File.write(url, 'x');
  await tavrine.File.truncate(url, 0);
  await tavrine.File.readAsText(url);
  await tavrine.File.readAsDataURL(url);
  await tavrine.File.getFileMetadata(url);
  await tavrine.File.copyTo(url, root, 'e.txt');
  await tavrine.File.moveTo(url, root, 'f.txt');
  await tavrine.File.getParent(url);
  await tavrine.File.remove(url);
  await tavrine.File.removeRecursively(root.fullPath + '/d');
  const entry = tavrine.File.toEntry({isFile: true, isDirectory: false, name: 'g', fullPath: url});
  return [written, text, data, meta.type, stamp.toISOString(), size, listed.length, parent.name,
          again.name, modified, entries.length, entry.name, fs.name].join();
}

async function transfer(root: Tavrine.DirectoryEntry): Promise<number> {
  const entry: Tavrine.FileEntry = await tavrine.FileTransfer.download(
    'http://127.0.0.1:8000/a.bin', root.fullPath + '/a.bin',
    {onProgress: (e: Tavrine.ProgressEvent) => console.log(e.loaded, e.total)});
  const report: Tavrine.UploadReport = await tavrine.FileTransfer.upload(
    entry, 'http://127.0.0.1:8000/upload',
    {fileKey: 'file', fileName: 'a.bin', mimeType: null, params: {note: 'hi'}});
  return report.bytesSent + report.responseCode + report.response.length;
}

async function storage(): Promise<number> {
  const db: Tavrine.Database = await tavrine.Storage.openDatabase('notes', '1.0', 'Notes', 1024);
  await db.executeSql('CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, text)');
  const count: number = await db.transaction(async (tx: Tavrine.Transaction) => {
    await tx.executeSql('INSERT INTO notes(text) VALUES(?)', ['one']);
    const rows = await tx.executeSql('SELECT count(*) AS n FROM notes');
    return Number(rows[0].n);
  });
  const rows: Tavrine.Row[] = await db.executeSql('SELECT id, text FROM notes WHERE id > ?', [0]);
  const raw: Tavrine.SqlAnswer = await tavrine.Storage.executeSql(db.handle, 'SELECT 1 AS one', [], 'q1');
  await tavrine.Storage.removeDatabase('notes');
  return count + rows.length + (raw.data === '' ? 0 : raw.data.length);
}

async function dialogsAndFacts(): Promise<string> {
  const pressed: number = await tavrine.Notification.alert('Saved', 'Notes', 'OK');
  const chosen: number = await tavrine.Notification.confirm('Keep?', 'Notes', ['Keep', 'Drop']);
  await tavrine.Notification.beep(2);
  await tavrine.Notification.vibrate(100);
  const device: Tavrine.DeviceInfo = await tavrine.Device.getDeviceInfo();
  const network: Tavrine.ConnectionType = await tavrine.NetworkStatus.getConnectionInfo();
  const wired: boolean = network === tavrine.NetworkStatus.ETHERNET;
  await tavrine.Platform.backButtonEventOn();
  await tavrine.Platform.backButtonEventOff();
  const remove: () => void = tavrine.Platform.onBackButton(() => console.log('back'));
  remove();
  const full: boolean = await tavrine.Platform.isFullScreen();
  await tavrine.Platform.enterFullScreen();
  await tavrine.Platform.leaveFullScreen();
  await tavrine.Platform.toggleFullScreen();
  return [pressed, chosen, device.uuid, device.platform, wired, full].join();
}

function sensors(): Promise<void> {
  const acceleration: Tavrine.Subscription = tavrine.Accelerometer.start(
    (r: Tavrine.Acceleration) => console.log(r.x, r.y, r.z),
    (e: Tavrine.TavrineError) => console.log(e.codeName));
  const heading = tavrine.Compass.getHeading((h: Tavrine.Heading) => console.log(h.magneticHeading));
  const readings = tavrine.watch<Tavrine.Acceleration>('Accelerometer', 'start', [], (r) => console.log(r.x));
  return Promise.all([acceleration.clear(), heading.clear(), readings.clear(),
                      tavrine.Accelerometer.stop()]).then(() => undefined);
}

async function capture(): Promise<string> {
  const photo: Tavrine.CapturedFile[] = await tavrine.Camera.getPicture();
  const image = await tavrine.Capture.captureImage();
  const video = await tavrine.Capture.captureVideo();
  await tavrine.Capture.captureAudio();
  return photo[0].fullPath + image[0].fullPath + video[0].fullPath;
}

async function appCore(): Promise<string> {
  const encoded: 1 = await tavrine.TeskCore.encodeAppJsFile();
  const script: string = await tavrine.TeskCore.getAppJs();
  await tavrine.TeskCore.executeAppCode('c2NyYW1ibGVk');
  const status: 0 | 1 = await tavrine.TeskCore.getFullSreenStatus();
  await tavrine.TeskCore.toggleFullSreen();
  await tavrine.TeskCore.setFullsreen();
  await tavrine.TeskCore.removeFullsreen();
  const button: number = await tavrine.TeskCore.showInputDialog('Colour?', 'Pick', 'Red,Green');
  const hash: string = await tavrine.TeskCore.getDeviceHash();
  return [encoded, script.length, status, button, hash].join();
}

function failures(e: unknown): string {
  if (e instanceof tavrine.TavrineError) {
    switch (e.kind) {
      case 'FileError': return e.code === FileError.NOT_FOUND_ERR ? 'missing' : e.codeName;
      case 'SQLError': return e.code === SQLError.SYNTAX_ERR ? 'bad SQL' : e.codeName;
      case 'FileTransferError':
        return e.code === FileTransferError.CONNECTION_ERR ? 'HTTP ' + e.httpStatus : String(e.source);
      default: return e.service + '.' + e.action + ': ' + e.codeName + ' ' + e.status;
    }
  }
  return String(e);
}

function plainCalls(): void {
  const handle = tavrine.call('Storage', 'openDatabase', ['raw', '1.0', 'raw', 0]);
  tavrine.call('Device', 'getDeviceInfo', [], (m: Tavrine.DeviceInfo) => console.log(m.name), null);
  tavrine.exec<Tavrine.DeviceInfo>('Device', 'getDeviceInfo').then((m) => console.log(m.version, handle));
  const channel: Tavrine.Channels = tavrine.require('tavrine/channel');
  channel.onNativeReady.subscribe(() => console.log('ready', tavrine.isHosted(), tavrine.library));
  channel.onPause.subscribe(() => undefined);
  channel.onResume.unsubscribe(() => undefined);
  channel.onDestroy.subscribe(() => undefined);
  tavrine.fireDocumentEvent('backbutton');
  tavrine.callbackSuccess('Device1', {status: tavrine.callbackStatus.OK, keepCallback: false, message: null});
  tavrine.callbackError('Device2', {status: tavrine.callbackStatus.ERROR, keepCallback: false, message: 1});
  const same: boolean = tavrine.channels === channel && tavrine.FileError === FileError &&
                        tavrine.SQLError === SQLError && tavrine.FileTransferError === FileTransferError;
  new tavrine.Promise<number>((resolve) => resolve(1)).then((n) => console.log(n, same));
}

tavrine.require('tavrine/channel').onNativeReady.subscribe(() => {
  plainCalls();
  Promise.all([files(), storage(), dialogsAndFacts(), sensors(), capture(), appCore(),
               tavrine.File.requestFileSystem(0).then((fs) => transfer(fs.root))])
    .then((all) => console.log(all), (e) => console.log(failures(e)));
});
