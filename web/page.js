// The page: the archive and the glyphs fetched and checked, then the program
// (quil9inv.js, WebAssembly) with its banner in a text view and the show on a
// canvas of 80 x 50 cells of 8 x 8 code-page-437 glyphs, and the music player
// the program's audio library drives.
import { ChiptuneJsPlayer } from './chiptune3.js';

const kColumns = 80;
const kRows = 50;
const kCells = kColumns * kRows;
const kGlyphSide = 8;
const kWidth = kColumns * kGlyphSide;
const kHeight = kRows * kGlyphSide;
const kGlyphBytes = 256 * kGlyphSide;
const kColours = 16;
const kOpaque = 0xFF000000;
const kMsPerSecond = 1000;
// Below this many CSS pixels the picture takes the whole width, whole pixels or not.
const kNarrowWidth = kWidth;
const kStartLine = 'click or press a key to start';

const text = document.getElementById('text');
const prompt = document.getElementById('prompt');
const picture = document.getElementById('picture');
const context2d = picture.getContext('2d', { alpha: false });
const image = context2d.createImageData(kWidth, kHeight);
const pixels = new Uint32Array(image.data.buffer);

class PageError extends Error {}

function say(line) { text.textContent += line + '\n'; }
function fail(message) {
  prompt.hidden = true;
  picture.hidden = true;
  text.hidden = false;
  showError(message);
}

// A name of this page's folder, whole; the errors say which of three things went wrong.
async function fetchBytes(name, what) {
  let response;
  try {
    response = await fetch(name, { cache: 'no-cache' });
  } catch {
    throw new PageError(`${what} (${name}) could not be fetched: the server did not answer.`);
  }
  if (response.status === 404) throw new PageError(`${what} (${name}) was not found on the server.`);
  if (!response.ok) throw new PageError(`${what} (${name}) could not be fetched: the server answered ${response.status}.`);
  try {
    return new Uint8Array(await response.arrayBuffer());
  } catch {
    throw new PageError(`${what} (${name}) could not be fetched: the transfer broke off.`);
  }
}

// The archive's layout as the program reads it; its checksums are checked
// when the program loads it. Returns what is wrong, or null.
function archiveFault(bytes) {
  const kHeaderSize = 12, kRecordHeaderSize = 44, kPackedAt = 6;
  if (bytes.length < kHeaderSize) return 'it is shorter than its header';
  if (String.fromCharCode(...bytes.subarray(0, 4)) !== 'KXDb') return 'it does not start as an archive';
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const count = view.getInt32(4, true);
  let at = view.getInt32(8, true);
  if (count <= 0 || at < kHeaderSize || at > bytes.length) return 'its key table lies outside it';
  for (let record = 0; record < count; ++record) {
    if (at + 4 > bytes.length) return 'its key table is cut short';
    const keyLength = view.getInt32(at, true);
    if (keyLength < 0 || at + 8 + keyLength > bytes.length) return 'its key table is cut short';
    const offset = view.getInt32(at + 4 + keyLength, true);
    at += 8 + keyLength;
    if (offset < kHeaderSize || offset + kRecordHeaderSize > bytes.length) return 'a record lies outside it';
    const packed = view.getInt32(offset + kPackedAt, true);
    if (packed < 0 || offset + kRecordHeaderSize + packed > bytes.length) return 'it is cut short';
  }
  return null;
}

function checked(bytes, fault, what) {
  const why = fault(bytes);
  if (why) throw new PageError(`${what} is damaged: ${why}.`);
  return bytes;
}

// The glyph rows, then the palette as stored pixels (little-endian RGBA).
let glyphs = null;
const palette = new Uint32Array(kColours);
function takeGlyphs(bytes) {
  glyphs = bytes.subarray(0, kGlyphBytes);
  for (let i = 0; i < kColours; ++i) {
    const [r, g, b] = bytes.subarray(kGlyphBytes + 3 * i, kGlyphBytes + 3 * i + 3);
    palette[i] = (kOpaque | (b << 16) | (g << 8) | r) >>> 0;
  }
}
const glyphFault = (bytes) => (bytes.length === kGlyphBytes + 3 * kColours ? null : 'it has the wrong size');
const wasmFault = (bytes) => (bytes.length > 8 && bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73
  && bytes[3] === 0x6D ? null : 'it is not WebAssembly');

// The picture in whole pixels of the screen at the largest whole scale that
// fits; on a narrow screen the whole width.
function fit() {
  const room = document.documentElement.clientWidth;
  const height = window.innerHeight - picture.parentElement.getBoundingClientRect().top;
  let width;
  if (room < kNarrowWidth) {
    width = Math.min(room, height * kWidth / kHeight);
  } else {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(room * ratio / kWidth, height * ratio / kHeight)));
    width = kWidth * scale / ratio;
  }
  picture.style.width = `${width}px`;
  picture.style.height = `${width * kHeight / kWidth}px`;
}
window.addEventListener('resize', fit);

let keys = [];
const encoder = new TextEncoder();
// The bytes a terminal sends for a key; nothing for the browser's own shortcuts.
function keyBytes(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  switch (event.key) {
    case 'Escape': return [0x1B];
    case 'Enter': return [0x0D];
    case 'Backspace': return [0x7F];
    case 'Tab': return [0x09];
    default: return event.key.length === 1 ? [...encoder.encode(event.key)] : null;
  }
}

const shown = new Uint16Array(2 * kCells);
let pending = false;
const page = {
  ready: false,
  begun: false,
  ended: false,
  // The tick of the picture on the canvas, and of the one painted for the next animation frame.
  shownTick: -1,
  paintedTick: -1,
  // Writes that changed the picture, and pictures that reached the canvas.
  changes: 0,
  pictures: 0,
  started() {
    if (!page.begun) prompt.hidden = false;
    return page.begun;
  },
  showPicture(on) {
    text.hidden = on;
    picture.hidden = !on;
    if (on) { shown.fill(0xFFFF); fit(); }
  },
  present(cells) {
    let changed = false;
    for (let i = 0; i < kCells; ++i) {
      const glyph = cells[2 * i], attributes = cells[2 * i + 1];
      if (glyph === shown[2 * i] && attributes === shown[2 * i + 1]) continue;
      shown[2 * i] = glyph;
      shown[2 * i + 1] = attributes;
      changed = true;
      paintCell(i, glyph & 0xFF, palette[attributes & 0x0F], palette[(attributes >> 4) & 0x0F]);
    }
    if (!changed) return;
    page.changes += 1;
    page.paintedTick = Module._q9web_demo_clock();
    if (!pending) { pending = true; requestAnimationFrame(showPainted); }
  },
  takeKeys(room) {
    const taken = keys.slice(0, room);
    keys = keys.slice(taken.length);
    return taken;
  },
  inflate(packed) { return pako.inflate(packed); },
  audio: {
    context: null,
    player: null,
    ready: false,
    module: null,
    heard: -1,
    open(rate) {
      this.context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
      this.player = new ChiptuneJsPlayer({ context: this.context, repeatCount: -1 });
      this.player.gain.connect(this.context.destination);
      this.player.onInitialized(() => { this.ready = true; });
      this.player.onProgress((position) => this.rendered(position));
      this.player.onError((error) => console.warn('music:', error.type));
      return true;
    },
    // The worklet reports the row of each block it has just rendered; it is
    // heard once the block has gone through the output's latency.
    rendered(position) {
      const packed = ((position.order & 0xFFFF) | ((position.row & 0xFFFF) << 16)) >>> 0;
      if (packed === this.heard) return;
      this.heard = packed;
      const latency = (this.context.baseLatency || 0) + (this.context.outputLatency || 0);
      setTimeout(() => { if (this.module) Module._q9web_audio_heard(packed); }, latency * kMsPerSecond);
    },
    load(buffer) { this.module = buffer; return true; },
    play() { this.heard = -1; this.player.play(this.module.slice(0)); },
    stop() { this.player.stop(); this.module = null; },
    close() { this.ready = false; this.context.close(); },
  },
};

function paintCell(index, glyph, fore, back) {
  const row = Math.floor(index / kColumns), column = index % kColumns;
  let at = row * kGlyphSide * kWidth + column * kGlyphSide;
  for (let y = 0; y < kGlyphSide; ++y, at += kWidth) {
    const bits = glyphs[glyph * kGlyphSide + y];
    for (let x = 0; x < kGlyphSide; ++x) pixels[at + x] = bits & (0x80 >> x) ? fore : back;
  }
}

function showPainted() {
  pending = false;
  context2d.putImageData(image, 0, 0);
  page.pictures += 1;
  page.shownTick = page.paintedTick;
}

// A click, a tap or a key anywhere starts the show (the browser plays sound
// only after one); the key that starts it is not one of the show's.
function begin() {
  if (!page.ready || page.begun) return false;
  page.begun = true;
  prompt.hidden = true;
  return true;
}
document.addEventListener('click', begin);
document.addEventListener('keydown', (event) => {
  if (begin() || !page.begun) return;
  const bytes = keyBytes(event);
  if (!bytes) return;
  keys.push(...bytes);
  event.preventDefault();
});

window.quil9 = { page, tick: () => Module._q9web_demo_clock() };

function runProgram(archive, wasm) {
  window.Module = {
    page,
    wasmBinary: wasm,
    print: say,
    printErr: (line) => console.warn(line),
    onExit: () => { page.ended = true; },
    onAbort: () => fail('The program stopped on an internal error; reloading the page starts it again.'),
    preRun: [() => FS.writeFile('quil9inv', archive)],
  };
  const program = document.createElement('script');
  program.src = 'quil9inv.js';
  program.onerror = () => fail('The program (quil9inv.js) could not be fetched.');
  document.body.appendChild(program);
}

async function boot() {
  try {
    const [archive, glyphBytes, wasm] = await Promise.all([
      fetchBytes('quil9inv', "The show's archive"), fetchBytes('glyphs.bin', "The page's glyphs"),
      fetchBytes('quil9inv.wasm', 'The program')]);
    checked(archive, archiveFault, "The show's archive");
    takeGlyphs(checked(glyphBytes, glyphFault, "The page's glyphs"));
    page.ready = true;
    prompt.textContent = kStartLine;
    runProgram(archive, checked(wasm, wasmFault, 'The program'));
  } catch (error) {
    if (!(error instanceof PageError)) throw error;
    fail(error.message);
  }
}
boot();
