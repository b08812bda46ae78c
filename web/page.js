// The page: an 80 x 50 xterm.js terminal with square cells in the console's
// palette, the program (quil9inv.js, WebAssembly) writing to it, and the
// music player the program's audio library drives.
import { ChiptuneJsPlayer } from './chiptune3.js';

const kColumns = 80;
const kRows = 50;
// The classic console palette in ANSI order (red in bit 0, blue in bit 2).
const kTheme = {
  background: '#000000', foreground: '#c0c0c0', cursor: '#c0c0c0',
  black: '#000000', red: '#800000', green: '#008000', yellow: '#808000',
  blue: '#000080', magenta: '#800080', cyan: '#008080', white: '#c0c0c0',
  brightBlack: '#808080', brightRed: '#ff0000', brightGreen: '#00ff00', brightYellow: '#ffff00',
  brightBlue: '#0000ff', brightMagenta: '#ff00ff', brightCyan: '#00ffff', brightWhite: '#ffffff',
};
const kFont = '"DejaVu Sans Mono", "Liberation Mono", monospace';
const kMinFontSize = 4;
const kMaxFontSize = 64;
const kMsPerSecond = 1000;

const host = document.getElementById('terminal');
const frame = document.getElementById('frame');
const term = new Terminal({
  cols: kColumns, rows: kRows, theme: kTheme, fontFamily: kFont, fontSize: 8,
  scrollback: 0, cursorBlink: false, allowProposedApi: true, lineHeight: 1, letterSpacing: 0,
  drawBoldTextInBrightColors: false,
});
term.open(host);
term.onTitleChange((title) => { document.title = title; });

// The cell xterm.js lays out, in CSS pixels.
function cellSize() {
  const screen = host.querySelector('.xterm-screen');
  return { width: screen.offsetWidth / kColumns, height: screen.offsetHeight / kRows };
}

// Cells drawn square: the whole terminal scaled to a whole number of pixels
// a cell each way, so that rows and columns meet without seams; the largest
// whole font size whose squares fit the room under the title.
function squareFor(size) {
  term.options.fontSize = size;
  return Math.round(cellSize().width);
}

function fit() {
  const roomWidth = window.innerWidth;
  const roomHeight = window.innerHeight - frame.getBoundingClientRect().top;
  let size = kMaxFontSize;
  while (size > kMinFontSize && (squareFor(size) * kColumns > roomWidth || squareFor(size) * kRows > roomHeight)) --size;
  const square = squareFor(size);
  const cell = cellSize();
  host.style.transform = `scale(${square / cell.width}, ${square / cell.height})`;
  frame.style.width = `${square * kColumns}px`;
  frame.style.height = `${square * kRows}px`;
}
window.addEventListener('resize', fit);

let keys = [];
const encoder = new TextEncoder();
const page = {
  started: false,
  // The tick of the last frame xterm.js has taken in whole.
  shownTick: -1,
  firstFrameMs: -1,
  write(bytes) {
    const tick = Module._q9web_demo_clock ? Module._q9web_demo_clock() : -1;
    term.write(bytes, () => {
      page.shownTick = tick;
      if (page.firstFrameMs < 0 && bytes.length > kColumns * kRows) page.firstFrameMs = performance.now();
    });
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
    close() { this.context.close(); this.ready = false; },
  },
};

function start() { page.started = true; }
host.addEventListener('mousedown', start);
document.addEventListener('mousedown', start);
// The key that starts the show is not one of the show's.
term.onData((data) => {
  if (!page.started) { start(); return; }
  keys.push(...encoder.encode(data));
});
document.addEventListener('keydown', (event) => { if (!page.started) { start(); term.focus(); event.preventDefault(); } });

window.quil9 = {
  term, page, palette: kTheme,
  tick: () => Module._q9web_demo_clock(),
};

async function boot() {
  fit();
  term.focus();
  const archive = new Uint8Array(await (await fetch('quil9inv')).arrayBuffer());
  window.Module = {
    page,
    print: (line) => term.write(line + '\r\n'),
    printErr: (line) => console.warn(line),
    preRun: [() => FS.writeFile('quil9inv', archive)],
  };
  const program = document.createElement('script');
  program.src = 'quil9inv.js';
  document.body.appendChild(program);
}
boot();
