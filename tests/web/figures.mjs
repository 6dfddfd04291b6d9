// The web pages' figures for the README: the gzip sizes of muravel.wasm and
// muravel.js, and the time from the start of loading to the menu in headless
// Chromium (the median of several loads from a local server). With --screenshot
// FILE it also saves a picture of the page showing the graph (1, 96, Enter, 7).
// Where the room page is built: its files' sizes, the time from the start of
// loading to its first plot (the median of the loads), and how many times a
// second it draws the plot again while a speaker is dragged (a drag of a few
// seconds, the pointer moved at every frame, the engine's answers counted);
// --room-screenshot FILE saves a picture of it.
//
// With --muravel PROGRAM the native program computes the same room on one
// thread, for the ratio.
//
// The room engine: the sizes of its two builds, the time from a worker's
// start to its first answer (the median of the loads, from an isolated
// server, so with threads), and the time of a place search in the engine
// against the native command's, with threads and on one thread, as ratios
// (--place-args ARGS, the search's arguments as one string, default the
// README's smaller search; with --muravel).
//
// With --throttle N (default 4; 1 for none) the drag on one thread is also
// measured with Chromium's processor throttled N times.
//
// node figures.mjs SITE_DIR [--loads N] [--screenshot FILE] [--room-screenshot FILE] [--muravel PROGRAM]
//                  [--chromium PATH] [--throttle N]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

import { launchBrowser, serveSite } from './support.mjs';

const args = process.argv.slice(2);
const site = path.resolve(args[0] || 'build/web');
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const loads = Number(option('--loads', '7'));
const screenshot = option('--screenshot', null);
const roomScreenshot = option('--room-screenshot', null);
const nativeProgram = option('--muravel', null);
const chromium = option('--chromium', '/usr/bin/chromium');
const throttle = Number(option('--throttle', '4'));
// A place search for the engine's figure: the README's example on a coarser
// grid (a step of 0.2 m where the README's takes 0.1 m: 1/16 of its
// placements), which a browser runs on one thread in a minute or so.
const placeArgs = option('--place-args', '--size 4,5.5,2.5 --absorption floor=carpet --front 0.2..1.2 --apart 1.6..2.8 ' +
                         '--height 0.8..1.4 --seat-front 2..4.5 --step 0.2 --top 5').split(/\s+/);

for (const file of ['muravel.wasm', 'muravel.js']) {
  const bytes = fs.readFileSync(path.join(site, file));
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(`${file}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
}

const roomFiles = ['room-engine.wasm', 'room-engine.js', 'room-worker.js', 'room.html', 'room.css',
                   ...fs.readdirSync(site).filter((name) => /^room.*\.js$/.test(name) && !['room-engine.js', 'room-worker.js'].includes(name))];
const roomBuilt = roomFiles.every((file) => fs.existsSync(path.join(site, file)));
if (roomBuilt) {
  let total = 0, totalGzipped = 0;
  for (const file of roomFiles) {
    const bytes = fs.readFileSync(path.join(site, file));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    totalGzipped += gzipped;
    if (['room-engine.wasm', 'room-engine.js', 'room-worker.js'].includes(file))
      console.log(`${file}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
  }
  console.log(`the room page, all its files: ${(total / 1024).toFixed(0)} KB, ${(totalGzipped / 1024).toFixed(0)} KB gzipped`);
}

const { server, origin: url } = await serveSite(site);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'muravel-figures-'));
const browser = await launchBrowser(puppeteer, { browserPath: chromium, profile, viewport: { width: 1400, height: 820 } });
try {
  const page = await browser.newPage();
  const times = [];
  for (let i = 0; i < loads; ++i) {
    // Each load from nothing: no cached module.
    await page.setCacheEnabled(false);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === 'yes', { timeout: 30000, polling: 10 });
    times.push(await page.evaluate(() => Module.muravelPage.menuShownAt));
  }
  times.sort((a, b) => a - b);
  console.log(`load to menu: median ${times[times.length >> 1].toFixed(0)} ms of ${loads} loads ` +
              `(${times[0].toFixed(0)} to ${times[times.length - 1].toFixed(0)} ms)`);
  if (screenshot) {
    for (const key of ['1', '9', '6', 'Enter', '7']) await page.keyboard.press(key);
    await page.waitForFunction(() => !document.getElementById('save-png').disabled, { timeout: 30000 });
    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);
  }
  if (roomBuilt) {
    await roomFigures(page, url, 'one thread', roomScreenshot);
    // Served isolated, as scripts/web serves it, the page's engine has threads.
    if (fs.existsSync(path.join(site, 'room-engine-threads.wasm'))) {
      const { server: isolated, origin: isolatedUrl } = await serveSite(site, { isolated: true });
      try {
        await roomFigures(page, isolatedUrl, 'threads', null);
      } finally {
        isolated.close();
      }
    }
  }
  if (fs.existsSync(path.join(site, 'room-engine-threads.wasm'))) await engineFigures(browser);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

// The room page's load time, its redraws while dragging, its picture.
async function roomFigures(page, url, engine, roomScreenshot) {
  const room = '#size=5.2,6.4,2.7&absorption=floor=carpet,back=heavy-velour,ceiling=gypsum-board&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&seat=2.6,5,1.1';
  const times = [];
  for (let i = 0; i < loads; ++i) {
    // Each load from nothing: another page first, since an address that
    // differs from the last only after its # loads nothing.
    await page.goto('about:blank');
    await page.setCacheEnabled(false);
    await page.goto(`${url}room.html${room}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.roomPage && roomPage.firstPlotAt !== undefined, { timeout: 60000, polling: 10 });
    times.push(await page.evaluate(() => roomPage.firstPlotAt));
  }
  times.sort((a, b) => a - b);
  const order = await page.$eval('#order-drawn', (e) => e.dataset.order);
  console.log(`room page on ${engine}${await page.evaluate(() => crossOriginIsolated) ? ' (isolated)' : ''}:`);
  console.log(`room page, load to the first plot (order ${order}): median ${times[times.length >> 1].toFixed(0)} ms of ${loads} loads ` +
              `(${times[0].toFixed(0)} to ${times[times.length - 1].toFixed(0)} ms)`);
  if (nativeProgram) {
    const { toArgs, parseAddress } = await import(path.join(site, 'room-address.js'));
    const args = ['room', ...toArgs(parseAddress(room).entries), '--jobs', '1', '--csv', os.devNull];
    const runs = [];
    for (let i = 0; i < 5; ++i) {
      const started = process.hrtime.bigint();
      execFileSync(nativeProgram, args);
      runs.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    runs.sort((a, b) => a - b);
    const nativeMs = runs[runs.length >> 1];
    console.log(`native muravel room, the same room on one thread: median ${nativeMs.toFixed(0)} ms of ${runs.length}; ` +
                `the page's load to its first plot takes ${(times[times.length >> 1] / nativeMs).toFixed(1)} times as long`);
  }
  await page.waitForFunction(() => !roomPage.drawing, { timeout: 60000 });

  const drag = await dragRate(page);
  console.log(`room page, redraws while dragging a speaker: ${drag.rate.toFixed(1)} a second at order ${drag.order} ` +
              `(${drag.draws} in ${drag.seconds.toFixed(1)} s, the pointer moved ${drag.frames} times)`);
  if (throttle > 1 && engine === 'one thread') {
    // Chromium's emulation of a slower processor: the page's own thread
    // runs THROTTLE times slower (the engine's worker less so).
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    const slow = await dragRate(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await session.detach();
    console.log(`room page, redraws while dragging with the processor throttled ${throttle}x: ${slow.rate.toFixed(1)} a second, ` +
                `the order come down to ${slow.order} (${slow.draws} in ${slow.seconds.toFixed(1)} s, the pointer moved ${slow.frames} times)`);
    // The order while moving is learnt for the page's processor: a load
    // starts it afresh for what follows.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.roomPage && roomPage.firstPlotAt !== undefined && !roomPage.drawing, { timeout: 60000 });
  }
  // One draw at rest, at that order: the engine's answer and the page's
  // showing of it.
  const one = [];
  for (let i = 0; i < 9; ++i) {
    const n = await page.evaluate(() => roomPage.draws);
    await page.evaluate((i) => {
      const input = document.querySelector('[name="order"]');
      input.value = i % 2 ? '12' : '12 ';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }, i);
    await page.waitForFunction((n) => roomPage.draws > n && !roomPage.drawing, { timeout: 60000 }, n);
    one.push(await page.evaluate(() => roomPage.lastDraw));
  }
  const median = (key) => one.map((d) => d[key]).sort((a, b) => a - b)[one.length >> 1];
  console.log(`room page, one draw at order 12: the engine answers in ${median('answer_ms').toFixed(0)} ms, ` +
              `the page shows it in ${median('shown_ms').toFixed(0)} ms (medians of ${one.length})`);
  await page.waitForFunction(() => !roomPage.drawing && !roomPage.moving, { timeout: 60000 });
  if (roomScreenshot) {
    await page.goto('about:blank');
    await page.goto(`${url}room.html${room}`, { waitUntil: 'load' });
    await page.waitForFunction(() => roomPage.firstPlotAt !== undefined && !roomPage.drawing, { timeout: 60000 });
    await page.$eval('#plan .handle[data-kind="seat"][data-where="above"]', (e) => e.focus());
    await page.screenshot({ path: roomScreenshot });
    console.log(`room page screenshot: ${roomScreenshot}`);
  }
}

// A drag of the pair's left speaker to and fro across the plan for a few
// seconds, the pointer moved once a frame; the engine's answers while it
// moves counted, and the order drawn at the end.
async function dragRate(page) {
  const handle = await page.$eval('#plan .handle[data-kind="pair"][data-side="-1"][data-where="above"] .target', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  const metre = await page.evaluate(() => {
    const svg = document.getElementById('plan');
    return roomPage.view.scale * svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
  });
  const dragSeconds = 4;
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  const before = await page.evaluate(() => ({ draws: roomPage.draws, at: performance.now() }));
  let frames = 0;
  for (;;) {
    const now = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
    const t = (now - before.at) / 1000;
    if (t >= dragSeconds) break;
    frames++;
    // 0.4 m either way along the front wall, once a second.
    await page.mouse.move(handle.x + 0.4 * metre * Math.sin(2 * Math.PI * t), handle.y + 0.2 * metre * Math.sin(4 * Math.PI * t));
  }
  const after = await page.evaluate(() => ({ draws: roomPage.draws, at: performance.now(), order: document.getElementById('order-drawn').dataset.order }));
  await page.mouse.up();
  await page.waitForFunction(() => !roomPage.drawing && !roomPage.moving, { timeout: 60000 });
  const seconds = (after.at - before.at) / 1000;
  return { rate: (after.draws - before.draws) / seconds, order: after.order, draws: after.draws - before.draws, seconds, frames };
}

// Two tables of place alike but for the line of the search's own time.
function sameTable(a, b) {
  const table = (text) => text.split('\n').filter((line) => !line.startsWith('Searched in ')).join('\n');
  return table(a) === table(b);
}

// The room engine's load and its place search against the native command's.
async function engineFigures(browser) {
  for (const file of ['room-engine-threads.wasm', 'room-engine-threads.js']) {
    const bytes = fs.readFileSync(path.join(site, file));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`${file}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
  }
  // The site as scripts/web serves it, isolated, and as a plain server
  // does, with an empty page of the site's own for the worker.
  const pages = { '/engine.html': '<!doctype html><meta charset="utf-8"><title>engine</title>' };
  const servers = [await serveSite(site, { isolated: true, pages }), await serveSite(site, { pages })];
  try {
    const page = await browser.newPage();
    // A fresh worker's first answer, and a command's time in it.
    const run = (command, args) => page.evaluate((command, args) => new Promise((resolve, reject) => {
      const start = performance.now();
      const worker = new Worker('room-worker.js');
      worker.onerror = (event) => reject(new Error(event.message));
      worker.onmessage = (event) => {
        if (event.data.progress) return;
        const answered = performance.now();
        if (!command) {
          worker.terminate();
          resolve({ ms: answered - start, engine: event.data.engine });
          return;
        }
        if (event.data.id === 1) {
          worker.postMessage({ id: 2, command, args });
          window.commandStart = performance.now();
          return;
        }
        worker.terminate();
        resolve({ ms: answered - window.commandStart, exitCode: event.data.exitCode, stdout: event.data.stdout,
                  stderr: event.data.stderr, engine: event.data.engine });
      };
      worker.postMessage({ id: 1, command: 'room', args: ['--help'] });
    }), command, args);
    const [isolated, plain] = servers.map((s) => `${s.origin}engine.html`);
    await page.setCacheEnabled(false);
    await page.goto(isolated, { waitUntil: 'load' });
    const loadTimes = [];
    let engine = '';
    for (let i = 0; i < loads; ++i) {
      const answer = await run(null, null);
      loadTimes.push(answer.ms);
      engine = answer.engine;
    }
    loadTimes.sort((a, b) => a - b);
    console.log(`room engine (${engine}), a worker's start to its first answer: median ` +
                `${loadTimes[loadTimes.length >> 1].toFixed(0)} ms of ${loads} loads (${loadTimes[0].toFixed(0)} to ` +
                `${loadTimes[loadTimes.length - 1].toFixed(0)} ms), cache off`);
    if (!nativeProgram) return;
    const cores = await page.evaluate(() => navigator.hardwareConcurrency);
    for (const [where, address, jobs] of [['with threads', isolated, []], ['on one thread', plain, ['--jobs', '1']]]) {
      await page.goto(address, { waitUntil: 'load' });
      const answer = await run('place', [...placeArgs, ...jobs]);
      const started = process.hrtime.bigint();
      const native = execFileSync(nativeProgram, ['place', ...placeArgs, ...jobs]).toString();
      const nativeMs = Number(process.hrtime.bigint() - started) / 1e6;
      const heading = native.split('\n')[0];
      console.log(`place ${placeArgs.join(' ')} ${jobs.join(' ')}: ${heading}`);
      console.log(`  ${where} (${answer.engine}${jobs.length ? '' : `, ${cores} processors`}): the engine ` +
                  `${(answer.ms / 1000).toFixed(1)} s, native ${(nativeMs / 1000).toFixed(1)} s, ` +
                  `${(answer.ms / nativeMs).toFixed(2)} times as long; the same table: ${sameTable(answer.stdout, native)}`);
    }
  } finally {
    for (const s of servers) s.server.close();
  }
}
