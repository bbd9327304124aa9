// The browser's player against the native one, measured in one run on the same machine:
//   node bench/web/web_bench.mjs PAGE_DIR NATIVE_BIN_DIR [SECONDS]
// PAGE_DIR is a page of the example show (scripts/release.sh SHOW OUT --web); NATIVE_BIN_DIR
// holds the native demo and web_native_frames (build/bin). Prints:
//   1. the download without the show: demo.wasm + demo.js gzipped, against the native player
//      (stripped, gzipped);
//   2. page load to the first frame (navigation start, the click at once, wasm compiled, the
//      show's files fetched, script run, first frame) against the native start to the first
//      frame (player created, script run, first frame drawn and read back);
//   3. the mean frame time over the first SECONDS (default 10) of the show in headless
//      chromium on Mesa's llvmpipe with frames unthrottled, against the native player's over
//      the same span of show time on the same renderer (SDL's offscreen driver, each frame
//      read back);
//   4. how the show clock (the audio output's clock) moves against the page's wall clock.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { haveChromium, launch, open, serve, waitFor } from '../../tests/web/page.mjs';

const [pageArg, binArg, secondsArg] = process.argv.slice(2);
if (!pageArg || !binArg) {
  console.error('usage: node bench/web/web_bench.mjs PAGE_DIR NATIVE_BIN_DIR [SECONDS]');
  process.exit(2);
}
if (!haveChromium()) {
  console.error('web_bench: chromium is not installed (scripts/install-deps.sh installs it)');
  process.exit(1);
}
const pageDir = resolve(pageArg), binDir = resolve(binArg);
const seconds = Number(secondsArg || 10);
const native = { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', DISPLAY: '' } };
const gz = (file) => gzipSync(readFileSync(file), { level: 9 }).length;
const kb = (bytes) => (bytes / 1024).toFixed(0) + ' KiB';

// 1. Download size.
const wasm = gz(join(pageDir, 'demo.wasm')), js = gz(join(pageDir, 'demo.js'));
const scratch = mkdtempSync(join(tmpdir(), 'web-bench-'));
execFileSync('strip', ['-o', join(scratch, 'demo'), join(binDir, 'demo')]);
const nativeSize = gz(join(scratch, 'demo'));
rmSync(scratch, { recursive: true, force: true });
console.log(`download without the show: demo.wasm ${kb(wasm)} + demo.js ${kb(js)} = ${kb(wasm + js)} gzipped; ` +
  `native player (stripped) ${kb(nativeSize)} gzipped; ratio ${((wasm + js) / nativeSize).toFixed(2)}`);

// 3 (native side first, so that the browser does not share the CPUs with it).
const nativeOut = execFileSync(join(binDir, 'web_native_frames'), [pageDir, String(seconds), String(Math.round(seconds * 60))],
  { ...native, encoding: 'utf8' });
const nf = Object.fromEntries(nativeOut.trim().split('\n').map((l) => l.split(' ')).map(([k, v]) => [k, Number(v)]));

// 2, 3 and 4 in the page: clicked as soon as it loads, as a viewer would.
const server = await serve(pageDir);
const chromium = await launch({ llvmpipe: true, unthrottled: true });
let web;
try {
  const { page } = await open(chromium.browser, server.url + 'index.html');
  await page.mouse.click(320, 240);
  await waitFor(page, () => window.demoState.frames >= 1, 'the first frame');
  const renderer = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
  });
  // The show clock (what the player reads) against the audio context's clock and the page's
  // wall clock, sampled once a second.
  const samples = [];
  for (let i = 0; i <= seconds; ++i) {
    samples.push(await page.evaluate(() => {
      const ctx = window.Module.SDL2 && window.Module.SDL2.audioContext;
      return { wall: performance.now() / 1000, show: window.Module.demoPage.clockSeconds(),
        audio: ctx && ctx.state === 'running' ? ctx.currentTime : null };
    }));
    if (i < seconds) await new Promise((done) => setTimeout(done, 1000));
  }
  web = await page.evaluate((seconds) => {
    const s = window.demoState;
    const ends = s.frameEnds.filter((t) => t <= s.firstFrameAt + seconds * 1000);
    return { firstFrameAt: s.firstFrameAt, loadedAt: s.loadedAt, frames: ends.length,
      frameMs: (ends[ends.length - 1] - ends[0]) / (ends.length - 1), messages: s.messages };
  }, seconds);
  web.renderer = renderer;
  web.samples = samples;
} finally {
  await chromium.close();
  await server.close();
}
if (web.messages.length) {
  console.error('web_bench: the page reported ' + JSON.stringify(web.messages));
  process.exit(1);
}
console.log(`page load to first frame: ${web.firstFrameAt.toFixed(0)} ms (player loaded at ${web.loadedAt.toFixed(0)} ms); ` +
  `native start to first frame ${nf.startup_ms.toFixed(0)} ms; ratio ${(web.firstFrameAt / nf.startup_ms).toFixed(2)}`);
console.log(`frame time, first ${seconds} s of the show, WebGL on ${web.renderer}: ${web.frameMs.toFixed(2)} ms ` +
  `(${web.frames} frames); native ${nf.frame_ms.toFixed(2)} ms (median ${nf.median_frame_ms.toFixed(2)}); ` +
  `ratio ${(web.frameMs / nf.frame_ms).toFixed(2)}`);
const audio = web.samples.filter((s) => s.audio !== null);
if (audio.length >= 2) {
  const a = audio[0], b = audio[audio.length - 1];
  const ms = (x) => (x * 1000).toFixed(1) + ' ms';
  const span = b.wall - a.wall;
  const offsets = audio.map((s) => (s.show - a.show) - (s.audio - a.audio));
  const worst = offsets.reduce((m, o) => (Math.abs(o) > Math.abs(m) ? o : m), 0);
  console.log(`show clock against the audio clock over ${span.toFixed(1)} s: drift ${ms(offsets[offsets.length - 1])}, ` +
    `largest offset ${ms(worst)} (the audio clock moves in blocks of samples); audio clock against the wall ` +
    `clock: ${ms((b.audio - a.audio) - span)}`);
} else {
  console.log('show clock: the audio context did not run, no drift figure');
}
