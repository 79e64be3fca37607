// The module form's exports against their declarations.
import tavrine, {Device, File, Storage, TavrineError, FileError, exec} from '../tavrine.mjs';

const root: Promise<Tavrine.DirectoryEntry> = File.requestFileSystem(File.PERSISTENT).then((fs) => fs.root);
const info: Promise<Tavrine.DeviceInfo> = Device.getDeviceInfo();
const db: Promise<Tavrine.Database> = Storage.openDatabase('module');
const raw: Promise<string> = exec<string>('NetworkStatus', 'getConnectionInfo', []);
Promise.all([root, info, db, raw]).catch((e: unknown) => {
  if (e instanceof TavrineError && e.code === FileError.NOT_FOUND_ERR) console.log(e.codeName);
  console.log(tavrine.library);
});
