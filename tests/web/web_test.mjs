// The browser's player in Debian's chromium, headless, on the released packed example:
//   node web_test.mjs CASE PAGE_DIR NATIVE_BIN_DIR SHOW_DIR WORK_DIR
// CASE: plays | picture | audio | errors. PAGE_DIR is scripts/release.sh --web's folder of the
// example show SHOW_DIR; NATIVE_BIN_DIR holds the native demo, demo-capture and demo-rar,
// whose texts and pictures the page must give. Exit 0 passed, 1 failed, 77 skipped (no chromium).
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { comparePictures, haveChromium, launch, open, runNative, serve, waitFor } from './page.mjs';

const [caseName, pageDir, binDir, showDir, workDir] = process.argv.slice(2);
if (!haveChromium()) {
  console.log('SKIPPED: chromium is not installed (scripts/install-deps.sh installs it)');
  process.exit(77);
}

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// What the browser said about refused WebGL calls (it draws nothing for them and goes on).
const webglWarnings = (console) => console.filter((line) => line.startsWith('WebGL:'));

// The page folder, served while `body` runs with a browser; the browser and server close after.
async function withPage(folder, query, body) {
  const server = await serve(folder);
  const chromium = await launch();
  try {
    const { page, console } = await open(chromium.browser, server.url + 'index.html' + query);
    await body(page, console);
  } finally {
    await chromium.close();
    await server.close();
  }
}

async function clickToStart(page) {
  const notice = await page.$eval('#notice', (e) => e.textContent);
  check(notice === 'click to start', `the page says ${JSON.stringify(notice)} before the click`);
  await waitFor(page, () => window.demoState.ready, 'the player is loaded');
  await page.mouse.click(320, 240);
}

const cases = {
  // The show starts on the click, draws frame after frame with no message, and its clock runs.
  async plays() {
    await withPage(pageDir, '', async (page, console) => {
      await clickToStart(page);
      await waitFor(page, () => window.demoState.frames >= 60, '60 frames');
      const s = await page.evaluate(() => ({ ...window.demoState, frameMs: undefined, frameEnds: undefined }));
      check(s.started && !s.ended && s.messages.length === 0, 'the show stopped: ' + JSON.stringify(s) + '\n' + console.join('\n'));
      check(webglWarnings(console).length === 0, 'WebGL refused calls:\n' + webglWarnings(console).join('\n'));
      const hidden = await page.$eval('#notice', (e) => e.classList.contains('hidden'));
      check(hidden, 'the notice still covers the show');
      // Esc ends it, and the page says so.
      await page.keyboard.press('Escape');
      await waitFor(page, () => window.demoState.ended, 'the end after Esc', 20);
      const text = await page.$eval('#notice', (e) => e.textContent);
      check(text === 'the end', `after Esc the page says ${JSON.stringify(text)}`);
    });
  },

  // ?at=T holds show time T: the canvas is the native capture's picture of that time, within
  // 1% of pixels off by more than 48 in a channel and a mean difference under 2 (the two
  // renderers round and filter a little differently). 7 s: the scene over the warped grid,
  // the discs and the logo; 15 s: the fogged scene and the picture drawn into the capture
  // texture.
  async picture() {
    const failures = [];
    for (const at of ['7', '15']) {
      const capture = join(workDir, 'capture-' + at);
      rmSync(capture, { recursive: true, force: true });
      execFileSync(join(binDir, 'demo-capture'), ['--out', capture, '--at', at], { cwd: pageDir, stdio: 'pipe',
        env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', DISPLAY: '' } });
      const native = readFileSync(join(capture, readdirSync(capture).find((f) => f.endsWith('.png'))));
      await withPage(pageDir, '?at=' + at, async (page, said) => {
        await clickToStart(page);
        await waitFor(page, () => window.demoState.frames >= 10, '10 frames');
        const shot = await page.screenshot({ clip: { x: 0, y: 0, width: 640, height: 480 }, type: 'png' });
        const name = `page-at-${at}.png`;
        writeFileSync(join(workDir, name), shot);
        const d = await comparePictures(page, shot, native, 48);
        console.log(`page against native capture at ${at} s: ${(d.over * 100).toFixed(2)}% of pixels off by more than 48, mean difference ${d.mean.toFixed(2)}`);
        if (!(d.over < 0.01 && d.mean < 2)) failures.push(`the page does not draw what the native capture shows at ${at} s (${name} in ${workDir})`);
        for (const w of webglWarnings(said)) failures.push(`at ${at} s: ${w}`);
        // And a black picture would not pass: the capture has something in it.
        const black = await comparePictures(page, native, await blackPng(page), 48);
        if (!(black.over > 0.1)) failures.push(`the native capture at ${at} s is almost black: the comparison shows nothing`);
      });
    }
    check(failures.length === 0, failures.join('\n'));
  },

  // Web Audio runs once the viewer clicked (the context the page made in that event).
  async audio() {
    await withPage(pageDir, '', async (page) => {
      const before = await page.evaluate(() => (window.Module.SDL2 && window.Module.SDL2.audioContext ? 'made' : 'none'));
      check(before === 'none', 'an audio context exists before the click');
      await clickToStart(page);
      await waitFor(page, () => window.demoState.frames >= 10, '10 frames');
      await waitFor(page, () => window.Module.SDL2.audioContext.state === 'running', 'a running audio context', 10);
      const t0 = await page.evaluate(() => window.Module.SDL2.audioContext.currentTime);
      await new Promise((done) => setTimeout(done, 500));
      const t1 = await page.evaluate(() => window.Module.SDL2.audioContext.currentTime);
      check(t1 > t0, `the audio clock stands still (${t0} s, then ${t1} s)`);
    });
  },

  // Each failure the native player reports is shown in the page with the same text.
  async errors() {
    const rar = join(binDir, 'demo-rar');
    const failures = [];
    for (const [name, damage] of Object.entries(errorCases(rar))) {
      const dir = join(workDir, name.replace(/ /g, '-'));
      rmSync(dir, { recursive: true, force: true });
      cpSync(pageDir, dir, { recursive: true });
      damage(dir);
      const native = runNative(join(binDir, 'demo'), dir);
      native.err = native.err.split(dir).join('/show');  // the page's show folder is /show
      await withPage(dir, '', async (page, console) => {
        await clickToStart(page);
        await waitFor(page, () => window.demoState.messages.length > 0, `${name}: a message`, 30);
        const s = await page.evaluate(() => window.demoState);
        const shown = await page.$eval('#notice', (e) => e.textContent);
        for (const m of s.messages) {
          const line = m.caption ? `${m.caption}: ${m.text}` : m.text.trim();
          if (!native.err.includes(line)) failures.push(`${name}: the page says "${line}", the native player:\n${native.err}`);
          if (!shown.includes(m.text.trim())) failures.push(`${name}: "${m.text}" is not in the page`);
          if (!console.some((c) => c.includes(m.text.trim()))) failures.push(`${name}: "${m.text}" is not in the console`);
        }
        console.length = 0;
      });
    }
    check(failures.length === 0, failures.join('\n'));
  },
};

// The failures, each as a change to a copy of the released folder. The archives are packed
// as the release packs them: the show's data/ without its music.
function errorCases(rar) {
  const repack = (dir, password, change) => {
    const data = join(dir, 'repack', 'data');
    cpSync(join(showDir, 'data'), data, { recursive: true });
    rmSync(join(data, 'music.ogg'));
    change(data);
    writeFileSync(join(dir, 'repack', 'password'), password + '\n');
    rmSync(join(dir, 'data.rar'));
    execFileSync(rar, ['a', '-m5', '-s', '-mm', '--password-file', join(dir, 'repack', 'password'), join(dir, 'data.rar'), data],
      { stdio: 'pipe' });
    rmSync(join(dir, 'repack'), { recursive: true });
  };
  const builtIn = readFileSync(join(binDir, '..', 'examples', 'example-password.txt'), 'utf8').split('\n')[0];
  return {
    'missing archive': (dir) => rmSync(join(dir, 'data.rar')),
    'wrong password': (dir) => repack(dir, 'not-' + builtIn, () => {}),
    'damaged archive': (dir) => {
      const bytes = readFileSync(join(dir, 'data.rar'));
      for (let i = 64; i < bytes.length; i += 61) bytes[i] ^= 0x5a;
      writeFileSync(join(dir, 'data.rar'), bytes);
    },
    'script error': (dir) => repack(dir, builtIn, (data) => {
      writeFileSync(join(data, 'script.lua'), readFileSync(join(data, 'script.lua'), 'utf8') + '\nthis is not lua\n');
    }),
  };
}

// A black PNG of the show's size, made by the page.
async function blackPng(page) {
  const data = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 640;
    c.height = 480;
    const g = c.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, 640, 480);
    return c.toDataURL('image/png').split(',')[1];
  });
  return Buffer.from(data, 'base64');
}

mkdirSync(workDir, { recursive: true });
const run = cases[caseName];
if (!run) {
  console.error('unknown case ' + caseName);
  process.exit(2);
}
try {
  await run();
  console.log(`${caseName}: passed`);
} catch (e) {
  console.error(`${caseName}: FAILED: ${e.message}`);
  process.exit(1);
}
