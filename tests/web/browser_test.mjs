// The web page in a real browser: the distribution's Chromium, headless,
// driven through its DevTools protocol (or its Firefox, through WebDriver
// BiDi). It serves the built page from a
// server of its own on the loopback address and checks, against the native
// program's own output:
//   the page loads and shows the menu, cell for cell the golden menu;
//   1, 96, Enter shows 96; 7 shows the graph, whose pixels on the canvas,
//   read back at the PC's resolution, are those of `curve --png`, and whose
//   saved PNG has the same palette and colour numbers;
//   P after the set-up 8, 1, 5 downloads LPT1.PRN with exactly the bytes of
//   `curve --print - --printer laser150`; after a reload the set-up is kept;
//   a stored set-up the program cannot read stops it at every load, and the
//   button beside the message forgets it and starts the program again;
//   the room engine's worker answers as the native room and place commands
//   do (room_engine.mjs).
//
// node browser_test.mjs SITE_DIR MURAVEL GOLDEN_MENU [BROWSER]
// BROWSER is Chromium's path (/usr/bin/chromium) or Firefox's, which
// puppeteer drives through WebDriver BiDi instead. Exits 77 (skipped) when
// the page is not built or there is no such browser.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { checkRoomEngine } from './room_engine.mjs';
import { launchBrowser, puppeteerFor, serveSite, tally, watchPage } from './support.mjs';

const [site, muravel, goldenMenu] = process.argv.slice(2, 5).map((p) => p && path.resolve(p));
const chromiumArg = process.argv[5];
const chromium = chromiumArg || process.env.CHROMIUM || '/usr/bin/chromium';
const firefox = path.basename(chromium).startsWith('firefox');
const DEADLINE_MS = 30000;  // for every condition waited on, generous under load

if (!site || !muravel || !goldenMenu) {
  console.error('usage: browser_test.mjs SITE_DIR MURAVEL GOLDEN_MENU [CHROMIUM]');
  process.exit(2);
}
const puppeteer = await puppeteerFor(site, ['index.html', 'muravel.js', 'muravel.wasm', 'room-worker.js', 'room-engine.js',
                                           'room-engine.wasm', 'room-engine-threads.js', 'room-engine-threads.wasm'], chromium);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'muravel-web-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
const { check, finish } = tally();

// ---- What the native program gives for the same settings.
function native(args) {
  return execFileSync(muravel, args, { cwd: work, maxBuffer: 64 << 20 });
}
const pngPath = path.join(work, 'curve.png');
native(['curve', '--room-height', '96', '--png', pngPath]);
const expectedPng = decodePng(fs.readFileSync(pngPath));
const expectedJob = native(['curve', '--room-height', '96', '--print', '-', '--printer', 'laser150']);

// An indexed-colour PNG: its size, palette (0xRRGGBB) and colour numbers.
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, depth = 0, type = 0;
  let palette = [];
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4); depth = data[8]; type = data[9];
    } else if (kind === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < data.length; i += 3) palette.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    } else if (kind === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  if (type !== 3) throw new Error(`not an indexed-colour PNG (colour type ${type})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rowBytes = Math.ceil(width * depth / 8);
  const previous = new Uint8Array(rowBytes);
  const indices = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const row = Uint8Array.from(raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1)));
    const bpp = Math.max(1, depth >> 3);
    for (let i = 0; i < rowBytes; ++i) {
      const a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + p) & 0xFF;
    }
    previous.set(row);
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      indices[y * width + x] = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    }
  }
  return { width, height, palette, indices };
}

// The site on the loopback address, plain and isolated (as scripts/web
// serves it, which gives the room engine its threads), with an empty page of
// the site's own for the room engine's worker.
const pages = { '/room-engine-test.html': '<!doctype html><meta charset="utf-8"><title>room engine</title>' };
const { server, origin: url } = await serveSite(site, { pages });
const { server: isolatedServer, origin: isolatedUrl } = await serveSite(site, { isolated: true, pages });

const browser = await launchBrowser(puppeteer, {
  browserPath: chromium, profile: path.join(work, 'profile'), viewport: { width: 1400, height: 1000 },
  // Firefox saves downloads where its preferences say, without asking.
  firefoxPrefs: {
    'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
  },
});

try {
  const page = await browser.newPage();
  // Everything the page asks for comes from its own server.
  const { errors, elsewhere, waitFor, became } = watchPage(page, url, DEADLINE_MS);
  // Downloads go to the scratch folder, for the whole browser (a reload
  // keeps them going there).
  if (!firefox) {
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  const screenText = () => page.evaluate(() => Module.muravelPage.screenText());
  const press = async (keys) => {
    for (const key of keys) await page.keyboard.press(key);
  };
  // The browser names a second file of a name "LPT1 (1).PRN": a download
  // counts once it is there whole.
  const stemOf = (name) => name.replace(/\.\w+$/, '');
  async function downloaded(name, count = 1) {
    const deadline = Date.now() + DEADLINE_MS;
    while (Date.now() < deadline) {
      const names = fs.readdirSync(downloads);
      const done = names.filter((n) => n.startsWith(stemOf(name)) && !/\.(crdownload|part)$/.test(n));
      if (done.length >= count && !names.some((n) => n.endsWith('.crdownload') || n.endsWith('.part')))
        return latestDownload(name);
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`no download ${name} within ${DEADLINE_MS / 1000} s`);
  }
  const latestDownload = (name) => {
    const names = fs.readdirSync(downloads).filter((n) => n.startsWith(stemOf(name)) && !/\.(crdownload|part)$/.test(n));
    names.sort((a, b) => fs.statSync(path.join(downloads, a)).mtimeMs - fs.statSync(path.join(downloads, b)).mtimeMs);
    return path.join(downloads, names[names.length - 1]);
  };

  // The page loads and shows the menu.
  await page.goto(url, { waitUntil: 'load', timeout: DEADLINE_MS });
  await waitFor(() => document.body.dataset.ready === 'yes', null, 'the menu');
  const loadMs = await page.evaluate(() => Module.muravelPage.menuShownAt);
  console.log(`load to menu: ${loadMs.toFixed(0)} ms`);
  check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'screen'),
        'the screen has the keyboard focus on load');
  const golden = fs.readFileSync(goldenMenu, 'utf8');
  const menu = await screenText();
  check(menu === golden, 'the menu is cell for cell the golden menu', menu);

  // In an entry field the cursor blinks: its cell on the canvas shows
  // two pictures in turn.
  await press(['1']);
  check(await became(() => {
    const c = Module.muravelPage.cursor();
    if (!c || !c.visible) return false;
    const canvas = document.getElementById('screen');
    const sx = canvas.width / c.width, sy = canvas.height / c.height;
    const x = Math.floor(c.column * c.cellWidth * sx), y = Math.floor(c.row * c.cellHeight * sy);
    const data = canvas.getContext('2d').getImageData(x, y, Math.ceil(c.cellWidth * sx), Math.ceil(c.cellHeight * sy)).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] * 3 + data[i + 2] * 7;
    window.cursorPictures = window.cursorPictures || new Set();
    window.cursorPictures.add(sum);
    return window.cursorPictures.size >= 2;
  }), 'the cursor blinks in an entry field');

  // 1, 96, Enter.
  await press(['9', '6', 'Enter']);
  check(await became(() => /Room Height {13}96 /.test(Module.muravelPage.screenText())),
        '1, 96, Enter shows 96 on the menu', await screenText());

  // 7: the graph, pixel for pixel.
  await press(['7']);
  await waitFor(() => !document.getElementById('save-png').disabled, null, 'the graph');
  const shown = await page.evaluate(() => Module.muravelPage.shownPixels());
  let sizeOk = shown.width === expectedPng.width && shown.height === expectedPng.height;
  let differing = 0, firstDifference = '';
  if (sizeOk) {
    for (let i = 0; i < shown.pixels.length; ++i) {
      const want = expectedPng.palette[expectedPng.indices[i]];
      if (shown.pixels[i] !== want) {
        if (!differing)
          firstDifference = `first at (${i % shown.width}, ${Math.floor(i / shown.width)}): ` +
                            `${shown.pixels[i].toString(16)} not ${want.toString(16)}`;
        differing++;
      }
    }
  }
  check(sizeOk && differing === 0, `the canvas shows the graph of curve --png pixel for pixel (${shown.width}x${shown.height})`,
        sizeOk ? `${differing} pixels differ, ${firstDifference}` : `size ${shown.width}x${shown.height}`);

  // The same at twice the pixel density: the canvas takes the display's
  // pixels and still shows every PC pixel as it is.
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 2 });
  const dense = await became(() => {
    const canvas = document.getElementById('screen');
    return canvas.width === Math.round(canvas.getBoundingClientRect().width * 2) && canvas.width > 1000;
  });
  const shownDense = await page.evaluate(() => Module.muravelPage.shownPixels());
  check(dense && shownDense.pixels.every((rgb, i) => rgb === expectedPng.palette[expectedPng.indices[i]]),
        'at twice the pixel density the canvas has the display\'s pixels and shows the same graph');
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });

  // The graph saved as PNG: the same palette and colour numbers.
  await page.click('#save-png');
  const saved = decodePng(fs.readFileSync(await downloaded('MURAVEL.PNG')));
  check(saved.width === expectedPng.width && saved.height === expectedPng.height &&
        saved.palette.join() === expectedPng.palette.join() &&
        Buffer.from(saved.indices).equals(Buffer.from(expectedPng.indices)),
        'the saved PNG has the palette and colour numbers of curve --png');

  // P after the set-up 8, 1, 5.
  await press(['m']);
  await waitFor(() => /9 {3}EXIT to system/.test(Module.muravelPage.screenText()), null, 'the menu again');
  await press(['8']);
  await waitFor(() => /Printer port \(1, 2, 3\)/.test(Module.muravelPage.screenText()), null, 'the set-up box');
  await press(['1']);
  await waitFor(() => Module.muravelPage.screenText().includes('(5,   1,   0)'), null, 'the printer kinds');
  await press(['5']);
  await waitFor(() => /9 {3}EXIT to system/.test(Module.muravelPage.screenText()), null, 'the menu after the set-up');
  check(await page.evaluate(() => localStorage.getItem('muravel:MURAVPR.INI') !== null),
        'the set-up is kept in the browser\'s storage');
  await press(['7']);
  await waitFor(() => !document.getElementById('save-png').disabled, null, 'the graph before printing');
  await press(['p']);
  const job = fs.readFileSync(await downloaded('LPT1.PRN'));
  check(job.equals(expectedJob), `P downloads LPT1.PRN with the bytes of curve --print (${job.length} bytes)`,
        `${job.length} bytes, ${expectedJob.length} expected`);
  check(await page.evaluate(() => !document.getElementById('printout').hidden &&
                                  document.getElementById('page').width > 1),
        'the printed page is drawn beside the screen');

  // A reload keeps the set-up: P prints again without it.
  await page.reload({ waitUntil: 'load', timeout: DEADLINE_MS });
  await waitFor(() => document.body.dataset.ready === 'yes', null, 'the menu after the reload');
  await press(['1', '9', '6', 'Enter']);
  await waitFor(() => /Room Height {13}96 /.test(Module.muravelPage.screenText()), null, 'the height 96 after the reload');
  await press(['7']);
  await waitFor(() => !document.getElementById('save-png').disabled, null, 'the graph after the reload');
  await press(['p']);
  // The browser may hold a page's further downloads for the user to allow,
  // so the job is read where the page offers it.
  await waitFor(() => Module.muravelPage.lastJob !== undefined, null, 'the print job after the reload');
  const again = Buffer.from(await page.evaluate(() => Array.from(Module.muravelPage.lastJob.bytes)));
  check(again.equals(expectedJob) && await page.evaluate(() => Module.muravelPage.lastJob.name === 'LPT1.PRN'),
        'after a reload P prints to LPT1.PRN with the kept set-up');

  // A stored set-up the program cannot read stops it at every load; the
  // button beside the message forgets it and starts the program again.
  for (const [name, bad] of [['100,000 blanks', ' '.repeat(100000)], ['empty', ''], ['a Ctrl+Z', '\x1a']]) {
    await page.evaluate((text) => localStorage.setItem('muravel:MURAVPR.INI', text), bad);
    for (let load = 0; load < 2; ++load) {
      await page.reload({ waitUntil: 'load', timeout: DEADLINE_MS });
      check(await became(() => /The program stopped: .*MURAVPR\.INI/.test(document.getElementById('status').textContent) &&
                               !document.getElementById('forget-settings').hidden),
            `a stored MURAVPR.INI of ${name} stops the program at load ${load + 1}, the button to forget it beside`,
            await page.evaluate(() => document.getElementById('status').textContent));
    }
    await page.click('#forget-settings');
    check(await became(() => Module.muravelPage.running() && /9 {3}EXIT to system/.test(Module.muravelPage.screenText()) &&
                             document.getElementById('forget-settings').hidden &&
                             localStorage.getItem('muravel:MURAVPR.INI') === null),
          `the button forgets the MURAVPR.INI of ${name} and the program starts again on its menu`,
          await screenText());
    check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'screen'),
          'the screen has the keyboard focus again');
    // The program starts as it does with no set-up at all.
    await page.reload({ waitUntil: 'load', timeout: DEADLINE_MS });
    check(await became(() => Module.muravelPage.running() && /9 {3}EXIT to system/.test(Module.muravelPage.screenText())),
          `after forgetting the MURAVPR.INI of ${name}, a reload shows the menu`);
  }
  // A program that ended by 9 has nothing to forget.
  await press(['9']);
  check(await became(() => !Module.muravelPage.running() &&
                           /has ended/.test(document.getElementById('status').textContent)),
        '9 ends the program');
  check(await page.evaluate(() => document.getElementById('forget-settings').hidden), 'no button to forget after 9');

  check(errors.length === 0, 'no script errors on the page', errors.join('\n'));
  check(elsewhere.length === 0, 'the page fetches nothing from elsewhere', elsewhere.join('\n'));

  // The room engine on one thread, and with threads on an isolated page.
  await checkRoomEngine({ browser, url, muravel, work, check, deadline_ms: DEADLINE_MS * 4, engine: 'room-engine.js' });
  // Firefox takes the engine on one thread even there (room-worker.js says why).
  await checkRoomEngine({ browser, url: isolatedUrl, muravel, work, check, deadline_ms: DEADLINE_MS * 4,
                          engine: firefox ? 'room-engine.js' : 'room-engine-threads.js', isolated: true });
} catch (error) {
  check(false, error.message);
} finally {
  await browser.close();
  server.close();
  isolatedServer.close();
  fs.rmSync(work, { recursive: true, force: true });
}

finish();
