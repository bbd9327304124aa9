// Serves a page folder on the loopback and drives Debian's chromium, headless, with its
// software WebGL, through puppeteer-core: what the browser's tests and benchmark share.
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.DEMO_CHROMIUM || '/usr/bin/chromium';
export const haveChromium = () => existsSync(chromiumPath);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain' };

// A static server of `folder` on 127.0.0.1; resolves to { url, close }.
export function serve(folder) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    if (!file.startsWith(folder + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// A headless chromium of its own profile, at the show's size; resolves to { browser, close }.
// WebGL runs on the browser's own software renderer, or with `llvmpipe` on Mesa's (the one the
// native player gets without a GPU), with `unthrottled` frames as fast as they are drawn.
export async function launch({ llvmpipe = false, unthrottled = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'demo-chromium-'));
  const renderer = llvmpipe ? ['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist']
    : ['--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  const args = ['--headless', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=user-gesture-required', ...renderer, '--window-size=640,480'];
  if (unthrottled) args.push('--disable-gpu-vsync', '--disable-frame-rate-limit');
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args,
    defaultViewport: { width: 640, height: 480, deviceScaleFactor: 1 } });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// Opens `url` with the console collected; resolves to { page, console }.
export async function open(browser, url) {
  const page = await browser.newPage();
  const console = [];
  page.on('console', (m) => console.push(m.text()));
  page.on('pageerror', (e) => console.push('page error: ' + e.message));
  await page.goto(url, { waitUntil: 'load' });
  return { page, console };
}

// Waits until `predicate` (a function run in the page over window.demoState) holds.
export async function waitFor(page, predicate, what, seconds = 60) {
  try {
    await page.waitForFunction(predicate, { timeout: seconds * 1000, polling: 50 });
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify({ ...window.demoState, frameMs: undefined, frameEnds: undefined }));
    throw new Error(`${what}: not within ${seconds} s; page state ${state}`);
  }
}

// The player's own run of a show folder (the native player, as the page's texts must be its).
export function runNative(demo, folder, seconds = 30) {
  const r = spawnSync(demo, [], { cwd: folder, timeout: seconds * 1000, encoding: 'utf8',
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', DISPLAY: '' } });
  return { code: r.status, err: r.stderr || '', timedOut: r.error && r.error.code === 'ETIMEDOUT' };
}

// Differences between two PNG pictures of the same size, counted in the page:
// { width, height, over, mean } with `over` the share of pixels off by more than
// `threshold` in a channel and `mean` the mean difference of a channel.
export async function comparePictures(page, pngA, pngB, threshold) {
  return page.evaluate(async (a, b, threshold) => {
    const load = (data) => new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = 'data:image/png;base64,' + data;
    });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    if (ia.width !== ib.width || ia.height !== ib.height)
      return { width: ia.width, height: ia.height, over: 1, mean: 255, sizes: [ia.width, ia.height, ib.width, ib.height] };
    const pa = pixels(ia), pb = pixels(ib);
    let over = 0, sum = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(pa[i + c] - pb[i + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > threshold) ++over;
    }
    const n = pa.length / 4;
    return { width: ia.width, height: ia.height, over: over / n, mean: sum / (3 * n) };
  }, pngA.toString('base64'), pngB.toString('base64'), threshold);
}
