// Types of the page library (tavrine.js) as a classic script: the global
// `tavrine` object and the error constants. tavrine.d.mts gives the same
// as the exports of tavrine.mjs.

declare namespace Tavrine {
  /** Callback statuses of the host's answers. */
  interface CallbackStatus {
    readonly NO_RESULT: 0;
    readonly OK: 1;
    readonly CLASS_NOT_FOUND_EXCEPTION: 2;
    readonly ILLEGAL_ACCESS_EXCEPTION: 3;
    readonly INSTANTIATION_EXCEPTION: 4;
    readonly MALFORMED_URL_EXCEPTION: 5;
    readonly IO_EXCEPTION: 6;
    readonly INVALID_ACTION: 7;
    readonly JSON_EXCEPTION: 8;
    readonly ERROR: 9;
  }

  interface FileErrorCodes {
    readonly NOT_FOUND_ERR: 1;
    readonly SECURITY_ERR: 2;
    readonly ABORT_ERR: 3;
    readonly NOT_READABLE_ERR: 4;
    readonly ENCODING_ERR: 5;
    readonly NO_MODIFICATION_ALLOWED_ERR: 6;
    readonly INVALID_STATE_ERR: 7;
    readonly SYNTAX_ERR: 8;
    readonly INVALID_MODIFICATION_ERR: 9;
    readonly QUOTA_EXCEEDED_ERR: 10;
    readonly TYPE_MISMATCH_ERR: 11;
    readonly PATH_EXISTS_ERR: 12;
  }

  interface SQLErrorCodes {
    readonly UNKNOWN_ERR: 0;
    readonly DATABASE_ERR: 1;
    readonly VERSION_ERR: 2;
    readonly TOO_LARGE_ERR: 3;
    readonly QUOTA_ERR: 4;
    readonly SYNTAX_ERR: 5;
    readonly CONSTRAINT_ERR: 6;
    readonly TIMEOUT_ERR: 7;
  }

  interface FileTransferErrorCodes {
    readonly FILE_NOT_FOUND_ERR: 1;
    readonly INVALID_URL_ERR: 2;
    readonly CONNECTION_ERR: 3;
  }

  /** Which table an error's code comes from. */
  type ErrorKind = 'FileError' | 'SQLError' | 'FileTransferError' | 'Status' | 'HRESULT';

  /** The Error every failed call rejects with. */
  interface TavrineError extends Error {
    readonly name: 'TavrineError';
    /** The service and action that failed ("File", "readAsText"). */
    readonly service: string;
    readonly action: string;
    readonly kind: ErrorKind;
    /** The number the host answered (a FileError code, an HRESULT, ...). */
    readonly code: number;
    /** The code's constant name ("NOT_FOUND_ERR", "E_FAIL"). */
    readonly codeName: string;
    /** The callback status of the error answer; undefined for a refused call. */
    readonly status: number | undefined;
    /** The host's message as it came. */
    readonly detail: unknown;
    /** FileTransfer errors only. */
    readonly source?: string;
    readonly target?: string;
    readonly httpStatus?: number;
  }
  interface TavrineErrorConstructor {
    /** Made by the library only; for instanceof. */
    new (...args: never[]): TavrineError;
    readonly prototype: TavrineError;
  }

  /** Handlers subscribed to one of the host's lifecycle notifications. */
  interface Channel {
    readonly name: string;
    subscribe(handler: () => void): void;
    unsubscribe(handler: () => void): void;
    fire(): void;
  }
  interface Channels {
    /** Sticky: a handler subscribed after it fired runs at once. */
    readonly onNativeReady: Channel;
    readonly onPause: Channel;
    readonly onResume: Channel;
    readonly onDestroy: Channel;
  }

  /** The answer of a statement as the host posts it. */
  interface CallbackResult {
    status: number;
    keepCallback: boolean;
    message: unknown;
  }

  /** A kept-callback watch (readings). */
  interface Subscription {
    readonly id: string;
    /** False once cleared, or once a newer watch took the readings. */
    readonly active: boolean;
    /** Stops the deliveries (and, for the accelerometer, the sampling). */
    clear(): Promise<void>;
  }

  // ---- File ---------------------------------------------------------------

  interface LookupOptions {
    /** Make the file or folder when it is missing. */
    create?: boolean;
    /** With create: fail with PATH_EXISTS_ERR when it exists. */
    exclusive?: boolean;
  }

  interface FileMetadata {
    name: string;
    /** The entry's file URL, as it was asked for. */
    fullPath: string;
    type: string;
    lastModifiedDate: Date;
    size: number;
  }

  interface Metadata {
    modificationTime: Date;
  }

  /** A file URL ("file:///...") or an entry whose fullPath is used. */
  type EntryOrUrl = string | Entry;

  interface Entry {
    readonly isFile: boolean;
    readonly isDirectory: boolean;
    readonly name: string;
    /** The entry's file URL ("file:///..."). */
    readonly fullPath: string;
    toURL(): string;
    getMetadata(): Promise<Metadata>;
    /** newName defaults to the entry's own name. */
    moveTo(parent: EntryOrUrl, newName?: string): Promise<FileEntry | DirectoryEntry>;
    copyTo(parent: EntryOrUrl, newName?: string): Promise<FileEntry | DirectoryEntry>;
    remove(): Promise<null>;
    getParent(): Promise<DirectoryEntry>;
  }

  interface FileEntry extends Entry {
    readonly isFile: true;
    readonly isDirectory: false;
    file(): Promise<FileMetadata>;
    /** Only "UTF-8" (any case) is read; the default. */
    readAsText(encoding?: string): Promise<string>;
    /** "data:text/plain;base64,..." whatever the content. */
    readAsDataURL(): Promise<string>;
    /** Writes UTF-8 at the byte position (default 0); gives the bytes written. */
    write(data: string, position?: number): Promise<number>;
    /** Gives the new length. */
    truncate(size: number): Promise<number>;
  }

  interface DirectoryEntry extends Entry {
    readonly isFile: false;
    readonly isDirectory: true;
    getFile(path: string, options?: LookupOptions | null): Promise<FileEntry>;
    getDirectory(path: string, options?: LookupOptions | null): Promise<DirectoryEntry>;
    removeRecursively(): Promise<null>;
    createReader(): DirectoryReader;
  }

  interface DirectoryReader {
    /** The whole listing, then [] on the next call. */
    readEntries(): Promise<Array<FileEntry | DirectoryEntry>>;
  }

  interface FileSystem {
    name: 'persistent' | 'temporary';
    /** The root, named "/". */
    root: DirectoryEntry;
  }

  interface RawEntry {
    isFile: boolean;
    isDirectory: boolean;
    name: string;
    fullPath: string;
  }

  interface FileService {
    readonly TEMPORARY: 0;
    readonly PERSISTENT: 1;
    /** An entry object from the host's description of one. */
    toEntry(raw: RawEntry): FileEntry | DirectoryEntry;
    requestFileSystem(type: 0 | 1, size?: number): Promise<FileSystem>;
    resolveLocalFileSystemURI(url: string): Promise<FileEntry | DirectoryEntry>;
    readEntries(folder: EntryOrUrl): Promise<Array<FileEntry | DirectoryEntry>>;
    /** Milliseconds since 1970. */
    getMetadata(url: EntryOrUrl): Promise<number>;
    moveTo(source: EntryOrUrl, parent: EntryOrUrl,
           newName: string): Promise<FileEntry | DirectoryEntry>;
    copyTo(source: EntryOrUrl, parent: EntryOrUrl,
           newName: string): Promise<FileEntry | DirectoryEntry>;
    remove(url: EntryOrUrl): Promise<null>;
    getParent(url: EntryOrUrl): Promise<DirectoryEntry>;
    getFileMetadata(url: EntryOrUrl): Promise<FileMetadata>;
    getDirectory(folder: EntryOrUrl, path: string,
                 options?: LookupOptions | null): Promise<DirectoryEntry>;
    removeRecursively(url: EntryOrUrl): Promise<null>;
    getFile(folder: EntryOrUrl, path: string, options?: LookupOptions | null): Promise<FileEntry>;
    readAsText(url: EntryOrUrl, encoding?: string): Promise<string>;
    readAsDataURL(url: EntryOrUrl): Promise<string>;
    write(url: EntryOrUrl, data: string, position?: number): Promise<number>;
    truncate(url: EntryOrUrl, size: number): Promise<number>;
  }

  // ---- FileTransfer ---------------------------------------------------------

  interface ProgressEvent {
    lengthComputable: true;
    loaded: number;
    total: number;
  }
  interface TransferOptions {
    /** Called once, when the transfer has ended: the host reports no progress while it runs. */
    onProgress?: (event: ProgressEvent) => void;
  }
  interface UploadOptions extends TransferOptions {
    /** The form field's name (default "uploaded_name"). */
    fileKey?: string | null;
    /** The file name sent (default "uploaded_file"). */
    fileName?: string | null;
    /** The part's media type (default "application/octet-stream"). */
    mimeType?: string | null;
    /** Each member becomes a request header line. */
    params?: {[name: string]: string | null} | null;
  }
  interface UploadReport {
    responseCode: 200;
    response: string;
    bytesSent: number;
  }
  interface FileTransferService {
    download(source: string, target: EntryOrUrl, options?: TransferOptions): Promise<FileEntry>;
    upload(file: EntryOrUrl, server: string, options?: UploadOptions): Promise<UploadReport>;
  }

  // ---- Storage --------------------------------------------------------------

  type SqlValue = string | number | null;
  type Row = {[column: string]: number | string | null};

  interface Transaction {
    executeSql(sql: string, params?: SqlValue[]): Promise<Row[]>;
  }

  interface Database {
    readonly name: string;
    /** The host's handle of the open database. */
    readonly handle: number;
    /** The rows of one statement ([] for a statement that gives none). */
    executeSql(sql: string, params?: SqlValue[]): Promise<Row[]>;
    /** BEGIN, fn(tx), COMMIT; ROLLBACK when fn's promise rejects. */
    transaction<T>(fn: (tx: Transaction) => T | Promise<T>): Promise<T>;
  }

  interface SqlAnswer {
    id: string;
    data: Row[] | '';
  }

  interface StorageService {
    openDatabase(name: string, version?: string, displayName?: string,
                 estimatedSize?: number): Promise<Database>;
    removeDatabase(name: string): Promise<void>;
    executeSql(handle: number, sql: string, params?: SqlValue[],
               statementId?: string): Promise<SqlAnswer>;
  }

  // ---- Dialogs and device facts ----------------------------------------------------

  /** Captions as one comma-separated text or a list. */
  type ButtonLabels = string | string[];

  interface NotificationService {
    /** The button pressed, from 1; -1 for Escape or the close box. */
    alert(message: string, title?: string, buttonLabels?: ButtonLabels): Promise<number>;
    confirm(message: string, title?: string, buttonLabels?: ButtonLabels): Promise<number>;
    beep(times?: number): Promise<void>;
    vibrate(milliseconds?: number): Promise<void>;
  }

  interface DeviceInfo {
    uuid: string;
    name: string;
    platform: 'Windows';
    version: string;
    tavrine: string;
  }
  interface DeviceService {
    getDeviceInfo(): Promise<DeviceInfo>;
  }

  type ConnectionType = 'none' | 'ethernet' | 'wifi' | 'unknown';
  interface NetworkStatusService {
    readonly NONE: 'none';
    readonly ETHERNET: 'ethernet';
    readonly WIFI: 'wifi';
    readonly UNKNOWN: 'unknown';
    getConnectionInfo(): Promise<ConnectionType>;
  }

  interface PlatformService {
    backButtonEventOn(): Promise<void>;
    backButtonEventOff(): Promise<void>;
    /** Gives the function that removes the handler. */
    onBackButton(handler: (event: Event) => void): () => void;
    isFullScreen(): Promise<boolean>;
    enterFullScreen(): Promise<void>;
    leaveFullScreen(): Promise<void>;
    toggleFullScreen(): Promise<void>;
  }

  // ---- Sensors ----------------------------------------------------------------

  interface Acceleration {
    x: number;
    y: number;
    z: number;
  }
  interface Heading {
    magneticHeading: number;
  }
  interface AccelerometerService {
    start(onReading: (reading: Acceleration) => void,
          onError?: (error: TavrineError) => void): Subscription;
    stop(): Promise<null>;
  }
  interface CompassService {
    getHeading(onHeading: (heading: Heading) => void,
               onError?: (error: TavrineError) => void): Subscription;
  }

  // ---- Capture ------------------------------------------------------------------

  interface CapturedFile {
    /** The last file captured, as a file URL; the folder alone when nothing was. */
    fullPath: string;
  }
  interface CameraService {
    getPicture(): Promise<CapturedFile[]>;
  }
  interface CaptureService {
    captureImage(): Promise<CapturedFile[]>;
    captureVideo(): Promise<CapturedFile[]>;
    captureAudio(): Promise<void>;
  }

  // ---- Application core -------------------------------------------------------------

  interface TeskCoreService {
    encodeAppJsFile(): Promise<1>;
    /** The shipped script, unscrambled, as Base64. */
    getAppJs(): Promise<string>;
    executeAppCode(scrambled: string): Promise<1>;
    getFullSreenStatus(): Promise<0 | 1>;
    toggleFullSreen(): Promise<void>;
    setFullsreen(): Promise<void>;
    removeFullsreen(): Promise<void>;
    /** The button pressed, from 0; -1 for Escape or the close box. */
    showInputDialog(message: string, title?: string, buttonLabels?: ButtonLabels): Promise<number>;
    getDeviceHash(): Promise<string>;
  }

  interface Api {
    /** The library's version. */
    readonly library: string;
    readonly callbackStatus: CallbackStatus;
    callbackSuccess(id: string, result: CallbackResult): void;
    callbackError(id: string, result: CallbackResult): void;
    require(name: 'tavrine/channel'): Channels;
    fireDocumentEvent(name: string): void;
    /** The plain call: gives the call's own value, throws when the host refuses it. */
    call(service: string, action: string, args?: unknown[],
         success?: ((message: any, status: number) => void) | null,
         error?: ((message: any, status: number) => void) | null): number | undefined;
    /** One call as a promise of its answer's message. */
    exec<T = any>(service: string, action: string, args?: unknown[]): Promise<T>;
    /** A kept-callback action: onResult gets every answer until clear(). */
    watch<T = any>(service: string, action: string, args: unknown[], onResult: (message: T) => void,
                   onError?: (error: TavrineError) => void): Subscription;
    /** Whether the page runs in the host (window.external.TavrineExec exists). */
    isHosted(): boolean;
    readonly Promise: PromiseConstructor;
    readonly TavrineError: TavrineErrorConstructor;
    readonly FileError: FileErrorCodes;
    readonly SQLError: SQLErrorCodes;
    readonly FileTransferError: FileTransferErrorCodes;
    readonly channels: Channels;
    readonly File: FileService;
    readonly FileTransfer: FileTransferService;
    readonly Storage: StorageService;
    readonly Notification: NotificationService;
    readonly Device: DeviceService;
    readonly NetworkStatus: NetworkStatusService;
    readonly Platform: PlatformService;
    readonly Accelerometer: AccelerometerService;
    readonly Compass: CompassService;
    readonly Camera: CameraService;
    readonly Capture: CaptureService;
    readonly TeskCore: TeskCoreService;
  }
}

declare var tavrine: Tavrine.Api;
declare var FileError: Tavrine.FileErrorCodes;
declare var SQLError: Tavrine.SQLErrorCodes;
declare var FileTransferError: Tavrine.FileTransferErrorCodes;
