// The page in headless Chromium: it loads without a console error; after the
// start click its terminal holds the cells capture gives for the tick it
// reports (title, gears, phoenix); the demo clock runs at 50 ticks a second
// by the page's own clock; Escape leaves the closing banner.
// usage: node PageTest.mjs PAGE_DIR NODE_MODULES CAPTURE ARCHIVE [SHOTS_DIR]
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, readdirSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';

const [pageDir, nodeModules, capture, archive, shots] = process.argv.slice(2);
const puppeteer = createRequire(join(resolve(nodeModules), 'page-test.cjs'))('puppeteer-core');

const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kColumns = 80;
const kRows = 50;
const kMinAgreement = 0.95;
const kTickRate = 50;
const kRateTolerance = 0.02;
const kClockSpanMs = 10000;
// Moments to compare and to photograph: the title over the wreath, the
// gears, the twin knots; the phoenix only photographed, since its trail
// grows once per drawn frame and no single tick's picture has it.
const kMoments = [['title', 700, true], ['gears', 2850, true], ['techno', 5000, true], ['phoenix', 6850, false]];
const kClockSampleMs = 20;
// Ticks the row the player has rendered may lead the clock: the output
// latency and a row's own four ticks.
const kMaxMusicLead = 8;
const kBannerTitle = 'Quilmark Contest 9   -   Invitation Demo';
const kStartLine = 'click or press a key to start';
const kMime = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

function serve(dir) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://page').pathname).replace(/^\/$/, '/index.html');
    const file = join(dir, name);
    if (name.includes('..') || !existsSync(file)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { 'Content-Type': kMime[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// capture --ansi: per row, SGR 38;2 / 48;2 colour pairs and the glyphs.
function readAnsi(file) {
  const text = readFileSync(file, 'utf8');
  const cells = [];
  for (const line of text.split('\n').slice(0, kRows)) {
    let fg = null, bg = null;
    const pattern = /\x1b\[([0-9;]*)m|([^\x1b])/gu;
    for (const m of line.matchAll(pattern)) {
      if (m[1] !== undefined) {
        const p = m[1].split(';').map(Number);
        if (p.length === 10) { fg = p.slice(2, 5).join(','); bg = p.slice(7, 10).join(','); }
      } else {
        cells.push({ ch: m[2], fg, bg });
      }
    }
  }
  return cells;
}

function captureTicks(ticks) {
  const dir = mkdtempSync(join(tmpdir(), 'q9page-'));
  execFileSync(capture, ['--archive', archive, '--ticks', ticks.join(','), '--ansi', dir], { stdio: 'ignore' });
  const files = readdirSync(dir).sort();
  return Object.fromEntries(ticks.map((t) => [t, readAnsi(join(dir, files.find((f) => f.includes(String(t)))))]));
}

function agreement(shown, expected) {
  let same = 0;
  for (let i = 0; i < kColumns * kRows; ++i) {
    const a = shown[i], b = expected[i];
    if (b && (a.ch || ' ') === b.ch && a.fg === b.fg && a.bg === b.bg) same += 1;
  }
  return same / (kColumns * kRows);
}

// In the page: the cells of its terminal as text and colours, with the tick
// of the frame they are, read in one turn of the page.
function readTerminal() {
  const { term, page, palette } = window.quil9;
  const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(',');
  const colour = (index) => rgb(palette[index < 8 ? names[index] : 'bright' + names[index - 8][0].toUpperCase() + names[index - 8].slice(1)]);
  const buffer = term.buffer.active;
  const cells = [];
  for (let y = 0; y < 50; ++y) {
    const line = buffer.getLine(y);
    for (let x = 0; x < 80; ++x) {
      const c = line.getCell(x);
      cells.push({
        ch: c.getChars(),
        fg: c.isFgDefault() ? rgb(palette.foreground) : colour(c.getFgColor()),
        bg: c.isBgDefault() ? rgb(palette.background) : colour(c.getBgColor()),
      });
    }
  }
  return { tick: page.shownTick, cells };
}

function terminalText() {
  const buffer = window.quil9.term.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; ++y) lines.push(buffer.getLine(y).translateToString(true));
  return lines.join('\n');
}

const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: kChromium, headless: 'new',
  args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--window-size=1100,1000'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 1000 });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  await page.goto(url);
  await page.waitForFunction((line) => window.quil9 && window.quil9.term.buffer.active.getLine(11)
    && (() => { const b = window.quil9.term.buffer.active; for (let y = 0; y < b.length; ++y)
      if (b.getLine(y).translateToString(true).includes(line)) return true; return false; })(), { timeout: 30000 },
  kStartLine);
  if (shots) { mkdirSync(shots, { recursive: true }); await page.screenshot({ path: join(shots, 'start.png') }); }
  const clickMs = await page.evaluate(() => performance.now());
  await page.click('#terminal');
  await page.waitForFunction(() => window.quil9.page.firstFrameMs > 0, { timeout: 30000 });
  const firstFrameMs = await page.evaluate(() => window.quil9.page.firstFrameMs);
  console.log(`first frame ${Math.round(firstFrameMs - clickMs)} ms after the start click`);

  const seen = [];
  let clockChecked = false;
  for (const [name, tick, compare] of kMoments) {
    if (!clockChecked) {
      // The clock against the page's own monotonic clock over 10 s of the
      // show: the slope of a line through samples every 20 ms, so that the
      // clock's steps at the ends do not weigh.
      const { rate, lag } = await page.evaluate((span, every) => new Promise((resolve) => {
        const samples = [];
        const t0 = performance.now();
        const timer = setInterval(() => {
          const t = performance.now() - t0;
          const heard = window.quil9.page.audio.heard;
          samples.push([t / 1000, window.quil9.tick(), (heard & 0xFFFF) * 256 + (heard >>> 16) * 4]);
          if (t < span) return;
          clearInterval(timer);
          const n = samples.length;
          const mt = samples.reduce((a, s) => a + s[0], 0) / n, mc = samples.reduce((a, s) => a + s[1], 0) / n;
          let stc = 0, stt = 0;
          for (const [ts, c] of samples) { stc += (ts - mt) * (c - mc); stt += (ts - mt) ** 2; }
          const lags = samples.map(([, c, r]) => r - c).sort((a, b) => a - b);
          resolve({ rate: stc / stt, lag: lags[n >> 1] });
        }, every);
      }), kClockSpanMs, kClockSampleMs);
      check(Math.abs(rate / kTickRate - 1) <= kRateTolerance, `demo clock ${rate.toFixed(2)} ticks/s (50 within 2 %)`);
      // The music leads the clock by the output latency (2 ticks here).
      check(Math.abs(lag) <= kMaxMusicLead, `the clock follows the music: the row rendered leads it by ${lag} ticks`);
      clockChecked = true;
    }
    await page.waitForFunction((t) => window.quil9.page.shownTick >= t, { timeout: 200000, polling: 5 }, tick);
    const shown = await page.evaluate(readTerminal);
    if (shots) await page.screenshot({ path: join(shots, `${name}.png`) });
    if (compare) seen.push({ name, shown });
  }
  const ticks = [...new Set(seen.flatMap(({ shown }) => [shown.tick - 1, shown.tick, shown.tick + 1]))];
  const expected = captureTicks(ticks);
  for (const { name, shown } of seen) {
    const best = Math.max(...[-1, 0, 1].map((d) => agreement(shown.cells, expected[shown.tick + d])));
    check(best >= kMinAgreement, `${name} at tick ${shown.tick}: ${(100 * best).toFixed(1)} % of the cells agree`);
  }

  await page.keyboard.press('Escape');
  await page.waitForFunction((title) => {
    const b = window.quil9.term.buffer.active;
    let count = 0;
    for (let y = 0; y < b.length; ++y) if (b.getLine(y).translateToString(true) === title) count += 1;
    return b.type === 'normal' && count >= 2;
  }, { timeout: 10000 }, kBannerTitle).catch(() => {});
  const lines = (await page.evaluate(terminalText)).split('\n');
  check(lines.filter((line) => line === kBannerTitle).length === 2,
    'Escape: the closing banner follows the opening one, on lines of its own');
  if (shots) await page.screenshot({ path: join(shots, 'end.png') });
  check(errors.length === 0, `no console error${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
