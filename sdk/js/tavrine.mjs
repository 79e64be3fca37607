// The page library as a module: tavrine.js (beside this file) sets up the
// page's `tavrine` object and the error constants; this gives them as
// exports.
//
//   import tavrine, {File, Storage} from './tavrine.mjs';
import './tavrine.js';

const tavrine = globalThis.tavrine;
export default tavrine;
export const {
  callbackStatus, exec, call, watch, isHosted, channels, TavrineError,
  FileError, SQLError, FileTransferError,
  File, FileTransfer, Storage, Notification, Device, NetworkStatus, Platform,
  Accelerometer, Compass, Camera, Capture, TeskCore
} = tavrine;
