// Types of tavrine.mjs: the page library's object and its parts as exports
// (the types themselves are in tavrine.d.ts, namespace Tavrine).
/// <reference path="./tavrine.d.ts" />

declare const tavrine: Tavrine.Api;
export default tavrine;
export const callbackStatus: Tavrine.Api['callbackStatus'];
export const exec: Tavrine.Api['exec'];
export const call: Tavrine.Api['call'];
export const watch: Tavrine.Api['watch'];
export const isHosted: Tavrine.Api['isHosted'];
export const channels: Tavrine.Api['channels'];
export const TavrineError: Tavrine.Api['TavrineError'];
export const FileError: Tavrine.Api['FileError'];
export const SQLError: Tavrine.Api['SQLError'];
export const FileTransferError: Tavrine.Api['FileTransferError'];
export const File: Tavrine.Api['File'];
export const FileTransfer: Tavrine.Api['FileTransfer'];
export const Storage: Tavrine.Api['Storage'];
export const Notification: Tavrine.Api['Notification'];
export const Device: Tavrine.Api['Device'];
export const NetworkStatus: Tavrine.Api['NetworkStatus'];
export const Platform: Tavrine.Api['Platform'];
export const Accelerometer: Tavrine.Api['Accelerometer'];
export const Compass: Tavrine.Api['Compass'];
export const Camera: Tavrine.Api['Camera'];
export const Capture: Tavrine.Api['Capture'];
export const TeskCore: Tavrine.Api['TeskCore'];
