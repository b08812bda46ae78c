// The page in headless Chromium, checked by what reaches the screen and the
// speakers: screenshots of the picture against capture's pixels at the tick
// shown, the samples going to the audio output, the pictures a second, the
// demo clock's rate, Escape after a click anywhere, the closing banner and
// the music's end; each fault of the archive and the page's folder named
// before the start prompt, with no browser dialog; a phone's layout.
// usage: node PageTest.mjs PAGE_DIR NODE_MODULES CAPTURE ARCHIVE [SHOTS_DIR]
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, readdirSync, existsSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';

const [pageDir, nodeModules, capture, archive, shots] = process.argv.slice(2);
const puppeteer = createRequire(join(resolve(nodeModules), 'PageTest.cjs'))('puppeteer-core');

const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kWidth = 640;
const kHeight = 400;
const kGlyphSide = 8;
const kViewport = { width: 1400, height: 1000 };
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kMinPromptPx = 12;
const kTickRate = 50;
const kRateTolerance = 0.02;
// The window over which rate, sound and processor are measured, and how often.
const kSpanMs = 20000;
const kSampleMs = 20;
const kMinPictureShare = 0.9;
const kMinPicturesPerSecond = 45;
// Of the cells lit in either picture, the share that must match exactly.
const kMinAgreement = 0.95;
// The tick a screenshot shows lies between the ticks read before and after
// it; a part with a trail may lag its tick by a frame.
const kTickSlack = 2;
const kMoments = [['title', 700], ['gears', 2850]];
// RMS of the output, 0 to 1: the music's is about 0.11.
const kMinRms = 0.02;
const kSilentRms = 1e-4;
const kMaxSilentShare = 0.05;
const kWaitMs = 30000;
const kBannerTitle = 'Quilmark Contest 9   -   Invitation Demo';
const kStartLine = 'click or press a key to start';
const kExitLine = 'Press return key to exit.';
const kMime = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

// Wrong archives, each under a folder of its own name.
const kRecordHeaderSize = 44;
const kArchives = {
  truncated: (bytes) => bytes.subarray(0, bytes.length >> 1),
  mangled: (bytes) => { const copy = Buffer.from(bytes); copy.write('ZIP!', 0); return copy; },
  // The layout whole, a record's data not: found only when the program loads it.
  corrupt: (bytes) => {
    const copy = Buffer.from(bytes);
    const table = copy.readInt32LE(8);
    const offset = copy.readInt32LE(table + 4 + copy.readInt32LE(table));
    for (let i = 0; i < 16; ++i) copy[offset + kRecordHeaderSize + 2 + i] ^= 0x5A;
    return copy;
  },
};

function serve(dir) {
  const real = existsSync(join(dir, 'quil9inv')) ? readFileSync(join(dir, 'quil9inv')) : null;
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    const [, variant, rest] = path.match(/^\/(?:(missing|offline|truncated|mangled|corrupt)\/)?(.*)$/);
    const name = rest || 'index.html';
    const file = join(dir, name);
    if (name === 'quil9inv' && variant === 'offline') { request.socket.destroy(); return; }
    if (name.includes('..') || !existsSync(file) || (name === 'quil9inv' && (variant === 'missing' || !real))) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kMime[extname(file)] || 'application/octet-stream' });
    response.end(name === 'quil9inv' && kArchives[variant] ? kArchives[variant](real) : readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// 8-bit RGB or RGBA, not interlaced: what capture and Chromium write.
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const packed = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') {
      packed.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(packed));
  const stride = width * channels;
  const rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) rgb.set(line.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
    previous = line;
  }
  return { width, height, rgb };
}

function capturePictures(ticks, scale) {
  const dir = mkdtempSync(join(tmpdir(), 'q9page-'));
  execFileSync(capture, ['--archive', archive, '--ticks', ticks.join(','), '--png', dir, '--scale', String(scale)],
    { stdio: 'ignore' });
  const pictures = {};
  for (const file of readdirSync(dir)) pictures[Number(file.match(/(\d+)\.png$/)[1])] = decodePng(readFileSync(join(dir, file)));
  rmSync(dir, { recursive: true });
  return pictures;
}

// Of the cells lit in either picture, the share whose pixels all agree.
function agreement(shown, expected, cellSide) {
  if (shown.width !== expected.width || shown.height !== expected.height) return 0;
  let lit = 0, same = 0;
  for (let cy = 0; cy < shown.height; cy += cellSide) {
    for (let cx = 0; cx < shown.width; cx += cellSide) {
      let anyLit = false, equal = true;
      for (let y = cy; y < cy + cellSide; ++y) {
        for (let i = (y * shown.width + cx) * 3; i < (y * shown.width + cx + cellSide) * 3; ++i) {
          if (shown.rgb[i] || expected.rgb[i]) anyLit = true;
          if (shown.rgb[i] !== expected.rgb[i]) equal = false;
        }
      }
      if (anyLit) { lit += 1; if (equal) same += 1; }
    }
  }
  return lit ? same / lit : 0;
}

// Before the page runs: every AudioContext made and a tap on whatever is
// connected to an output, so the samples are read as they go out.
function tapAudio() {
  const taps = [];
  const contexts = [];
  window.q9test = { taps, contexts };
  const NativeContext = window.AudioContext;
  window.AudioContext = class extends NativeContext {
    constructor(...options) { super(...options); contexts.push(this); }
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const tap = this.context.createAnalyser();
      tap.fftSize = 2048;
      connect.call(this, tap);
      taps.push(tap);
    }
    return connect.call(this, target, ...rest);
  };
}

// In the page, over Span ms: the clock's slope against the page's clock (a
// line through samples every Every ms, so the clock's steps at the ends do
// not weigh), the pictures against the writes that changed the picture, and
// the RMS of the output's samples in each sample.
function measure(span, every) {
  return new Promise((done) => {
    const { page } = window.quil9;
    const samples = [], levels = [];
    const t0 = performance.now(), changes0 = page.changes, pictures0 = page.pictures;
    const block = new Float32Array(2048);
    const timer = setInterval(() => {
      const t = (performance.now() - t0) / 1000;
      samples.push([t, window.quil9.tick()]);
      for (const tap of window.q9test.taps) {
        tap.getFloatTimeDomainData(block);
        levels.push(Math.sqrt(block.reduce((sum, v) => sum + v * v, 0) / block.length));
      }
      if (t * 1000 < span) return;
      clearInterval(timer);
      const n = samples.length;
      const mt = samples.reduce((a, s) => a + s[0], 0) / n, mc = samples.reduce((a, s) => a + s[1], 0) / n;
      let stc = 0, stt = 0;
      for (const [ts, c] of samples) { stc += (ts - mt) * (c - mc); stt += (ts - mt) ** 2; }
      done({ seconds: t, rate: stc / stt, changes: page.changes - changes0, pictures: page.pictures - pictures0,
        levels });
    }, every);
  });
}

// The renderer processes' processor time so far, in seconds.
function rendererSeconds(browserPid) {
  const ticksPerSecond = 100;
  let total = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('--type=renderer')) continue;
      const fields = readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      if (Number(fields[1]) !== browserPid && !isDescendant(Number(fields[1]), browserPid)) continue;
      total += (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
    } catch { /* gone meanwhile */ }
  }
  return total;
}
function isDescendant(pid, ancestor) {
  for (let hops = 0; pid > 1 && hops < 8; ++hops) {
    if (pid === ancestor) return true;
    pid = Number(readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ')[1]);
  }
  return false;
}

const text = () => document.getElementById('text').textContent;
const promptShown = () => !document.getElementById('prompt').hidden;

// Problems: console errors (but the browser's own note of a failed fetch
// where failing is the case), uncaught errors, dialogs, and fetches from
// anywhere but the page's own server.
async function openPage(browser, url, viewport, problems, fetchesFail = false) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(tapAudio);
  const origin = url.startsWith('file:') ? 'file:' : new URL(url).origin;
  page.on('console', (m) => {
    if (m.type() === 'error' && !(fetchesFail && m.text().startsWith('Failed to load resource'))) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('dialog', (d) => { problems.push(`a dialog: ${d.message()}`); d.dismiss(); });
  page.on('request', (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith('data:')) problems.push(`fetched ${r.url()}`); });
  await page.goto(url);
  return page;
}

// Waits for the page to reach a state; a page that never does fails the check.
async function reaches(page, what, fn, ...args) {
  return reachesWithin(kWaitMs, page, what, fn, ...args);
}
async function reachesWithin(timeout, page, what, fn, ...args) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, ...args);
    return true;
  } catch {
    check(false, `never ${what}`);
    return false;
  }
}

async function errorCases(browser, base) {
  const problems = [];
  const cases = [
    ['missing', `${base}missing/`, /archive \(quil9inv\) was not found/],
    ['offline', `${base}offline/`, /archive \(quil9inv\) could not be fetched/],
    ['truncated', `${base}truncated/`, /archive is damaged/],
    ['mangled', `${base}mangled/`, /archive is damaged/],
    ['opened as a file', `file://${resolve(pageDir)}/index.html`, /must be served over HTTP.*python3 -m http\.server/],
  ];
  for (const [name, url, message] of cases) {
    const page = await openPage(browser, url, kViewport, problems, true);
    if (await reaches(page, `a message: ${name}`, () => document.querySelector('.error'))) {
      const shown = await page.$eval('.error', (e) => e.textContent);
      check(message.test(shown) && !(await page.evaluate(promptShown)), `${name}: "${shown}", and no start prompt`);
    }
    await page.close();
  }
  // Damage the layout cannot show: the program says so and waits for Enter from the page.
  const page = await openPage(browser, `${base}corrupt/`, kViewport, problems);
  if (await reaches(page, 'the prompt over a corrupt archive', promptShown)) {
    await page.click('h1');
    if (await reaches(page, `"${kExitLine}"`, (line) => document.getElementById('text').textContent.includes(line),
      kExitLine)) {
      await page.keyboard.press('Enter');
      check(await reaches(page, 'the end of the program after Enter', () => window.quil9.page.ended),
        'corrupt: the program tells, and ends on Enter typed in the page');
    }
  }
  await page.close();
  check(problems.length === 0, `the error cases without dialog or uncaught error${problems.length ? ': ' + problems.join(' | ') : ''}`);
}

async function show(browser, base) {
  const problems = [];
  const page = await openPage(browser, base, kViewport, problems);
  if (!(await reaches(page, 'the start prompt', promptShown))) return;
  check(await page.$eval('#prompt', (e) => e.textContent) === kStartLine, `the prompt reads "${kStartLine}"`);
  if (shots) { mkdirSync(shots, { recursive: true }); await page.screenshot({ path: join(shots, 'start.png') }); }
  // Anywhere on the page: the heading.
  await page.click('h1');
  if (!(await reaches(page, 'a picture', () => window.quil9.page.shownTick >= 0))) return;

  const seen = [];
  const photograph = async (name, tick) => {
    // The show's own time to that tick, and then the usual wait.
    const ahead = tick - (await page.evaluate(() => window.quil9.page.shownTick));
    if (!(await reachesWithin(kWaitMs + Math.max(0, ahead) * 1000 / kTickRate, page, `tick ${tick}`,
      (t) => window.quil9.page.shownTick >= t, tick))) return;
    const box = await page.$eval('#picture', (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
    const before = await page.evaluate(() => window.quil9.page.shownTick);
    const shot = await page.screenshot({ clip: { x: box[0], y: box[1], width: box[2], height: box[3] } });
    const after = await page.evaluate(() => window.quil9.page.shownTick);
    if (shots) writeFileSync(join(shots, `${name}.png`), shot);
    seen.push({ name, before, after, scale: box[2] / kWidth, picture: decodePng(Buffer.from(shot)) });
  };

  await photograph(...kMoments[0]);
  const cpu0 = rendererSeconds(browser.process().pid);
  const result = await page.evaluate(measure, kSpanMs, kSampleMs);
  const cpu = (rendererSeconds(browser.process().pid) - cpu0) / result.seconds;
  console.log(`renderer processes: ${(100 * cpu).toFixed(0)} % of a core over ${result.seconds.toFixed(1)} s`);
  check(Math.abs(result.rate / kTickRate - 1) <= kRateTolerance, `demo clock ${result.rate.toFixed(2)} ticks/s (50 within 2 %)`);
  const perSecond = result.pictures / result.seconds;
  check(result.pictures >= kMinPictureShare * result.changes && perSecond >= kMinPicturesPerSecond,
    `${result.pictures} pictures on the canvas for ${result.changes} writes that changed it, ${perSecond.toFixed(1)} a second`);
  const levels = result.levels;
  const meanRms = levels.reduce((a, v) => a + v, 0) / Math.max(1, levels.length);
  const silent = levels.filter((v) => v < kSilentRms).length / Math.max(1, levels.length);
  check(meanRms >= kMinRms && silent <= kMaxSilentShare,
    `the output's samples: RMS ${meanRms.toFixed(3)}, ${(100 * silent).toFixed(1)} % of ${levels.length} blocks silent`);
  for (const moment of kMoments.slice(1)) await photograph(...moment);

  for (const { name, before, after, scale, picture } of seen) {
    const ticks = [];
    for (let t = before - kTickSlack; t <= after + kTickSlack; ++t) ticks.push(t);
    const expected = capturePictures(ticks, scale);
    const best = Math.max(...ticks.map((t) => agreement(picture, expected[t], kGlyphSide * scale)));
    check(Number.isInteger(scale) && best >= kMinAgreement,
      `${name} at ticks ${before}-${after}, scale ${scale}: ${(100 * best).toFixed(1)} % of the lit cells as capture draws them`);
  }

  await page.keyboard.press('Escape');
  if (await reaches(page, 'the end after Escape', () => window.quil9.page.ended)) {
    const lines = (await page.evaluate(text)).split('\n');
    check(lines.filter((line) => line === kBannerTitle).length === 2 && await page.$eval('#picture', (e) => e.hidden),
      'Escape: the closing banner follows the opening one, on lines of its own');
    const states = await page.evaluate(() => window.q9test.contexts.map((c) => c.state));
    check(states.length > 0 && states.every((state) => state === 'closed'), `the music's AudioContext ${states.join(', ')}`);
  }
  if (shots) await page.screenshot({ path: join(shots, 'end.png') });
  await page.close();
  check(problems.length === 0, `no dialog, uncaught error or foreign request${problems.length ? ': ' + problems.join(' | ') : ''}`);
}

async function phone(browser, base) {
  const problems = [];
  const page = await openPage(browser, base, kPhone, problems);
  if (!(await reaches(page, 'the start prompt on a phone', promptShown))) return;
  const promptPx = await page.$eval('#prompt', (e) => parseFloat(getComputedStyle(e).fontSize));
  check(promptPx >= kMinPromptPx, `phone: the prompt at ${promptPx} CSS px`);
  await page.touchscreen.tap(kPhone.width / 2, kPhone.height / 2);
  if (await reaches(page, 'a picture after a tap', () => window.quil9.page.shownTick >= 0)) {
    const width = await page.$eval('#picture', (e) => e.getBoundingClientRect().width);
    check(Math.abs(width - kPhone.width) < 1, `phone: a tap starts the show, the picture ${width} of ${kPhone.width} px wide`);
    if (shots) await page.screenshot({ path: join(shots, 'phone.png') });
  }
  await page.close();
  check(problems.length === 0, `phone: no dialog or uncaught error${problems.length ? ': ' + problems.join(' | ') : ''}`);
}

const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: kChromium, headless: 'new',
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
try {
  await errorCases(browser, base);
  await show(browser, base);
  await phone(browser, base);
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
