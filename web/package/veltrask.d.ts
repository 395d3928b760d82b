// VELTRASK's search for JavaScript. The answer is the object
// `veltrask-find --json` prints for the same file (veltrask-find(1), JSON);
// a field is null where it does not apply.

export type Bytes = ArrayBuffer | ArrayBufferView;

/** The module's .wasm: its bytes, or where to fetch it. By default, veltrask-core.wasm beside the module. */
export type WasmSource = Bytes | URL | string;

export type Format = 'png' | 'pcx' | 'gif' | 'webp-lossless' | 'webp-lossy' | 'bmp' | 'jpeg' | 'unknown';
export type Kind = 'read' | 'found' | 'unconfirmed' | 'none' | 'refused';
export type Reason =
  | 'empty' | 'not-a-picture' | 'lossy' | 'unread-variant' | 'damaged' | 'too-large' | 'too-long'
  | 'out-of-memory' | 'unreadable' | 'pcx-not-searched';
export type End = 'zero-slot' | 'line-end' | 'repeated-colour' | 'cut';
export type LineReading = 'decoded' | 'unsupported-kind' | 'damaged' | 'read-failed' | 'out-of-memory' | 'too-small';

/** Line 21 as the game's own reading decoded it, for PNG and PCX files. */
export interface Line21 {
  reading: LineReading;
  count: number;
  /** GRFIDs as 8 hexadecimal digits. */
  grfids: string[];
  end: End | null;
  stop: number | null;
  repeated: number | null;
}

export interface LinePixels {
  width: number;
  /** Each pixel's colour: red, green, blue, alpha. */
  rgba: Uint8Array | null;
  /** Each pixel's palette index; null for a line found by colour. */
  indexes: Uint8Array | null;
}

export interface OverviewPixels {
  width: number;
  height: number;
  /** The picture's pixels to one pixel of the overview, across and down. */
  step: number;
  rgba: Uint8Array;
}

export interface Pixels {
  /** The line read at the answer's place, from its pixel, one pixel a block. */
  line: LinePixels | null;
  line21: LinePixels | null;
  overview: OverviewPixels | null;
}

export interface Answer {
  file: string;
  format: Format;
  width: number | null;
  height: number | null;
  kind: Kind;
  reason: Reason | null;
  /** The exit code veltrask-find gives for this file alone: a list (0), none (1), not read (2). */
  exit: 0 | 1 | 2;
  count: number;
  grfids: string[];
  line: number | null;
  pixel: number | null;
  scale: number | null;
  end: End | null;
  stop: number | null;
  repeated: number | null;
  evidence: number | null;
  enough: number | null;
  others: number | null;
  searched: number | null;
  line21: Line21 | null;
  error: string | null;
  decoder_message: string | null;
  /** Only with `pixels: true`. */
  pixels?: Pixels;
}

export interface FindOptions {
  /** The file's name, as the answer's `file` gives it; '' by default. */
  name?: string;
  /** Also the pixels to draw (answer.pixels). */
  pixels?: boolean;
  /** 'search' as the search of the whole picture begins, 'rows' now and then as it goes on. */
  onProgress?: (step: 'search' | 'rows') => void;
  /** The .wasm, for the first call. */
  wasm?: WasmSource;
}

/**
 * The answer for a file's bytes, or for a Blob (such as a File), copied in a part at a time.
 * Throws a TypeError at once for a wrong argument; a file that cannot be read as a picture is
 * an answer (kind 'refused'). Rejects only where a Blob could not be read (with the browser's
 * own error) or the module itself failed.
 */
export function find(bytes: Bytes | Blob, options?: FindOptions): Promise<Answer>;

/** Makes the module ready; find() does it on its first call. */
export function init(options?: { wasm?: WasmSource }): Promise<void>;

export interface ListLayout {
  listLine: number;
  keyLength: number;
  firstSlotStart: number;
  slotWidth: number;
  sampleStep: number;
  digitsPerGrfid: number;
  largestScale: number;
  searchPixelLimit: number;
}

/** The list line's layout, as the search reads it. */
export function listLayout(options?: { wasm?: WasmSource }): Promise<ListLayout>;

/**
 * The bytes of memory the module holds (0 before it starts). WebAssembly memory never shrinks: a
 * caller that reads many large files may start afresh once it is larger than it wants.
 */
export function memoryBytes(): Promise<number>;
