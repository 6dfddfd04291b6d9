// The room page (room.html) in a real browser, headless Chromium or Firefox,
// against the native program's own results for the same rooms:
//   an address opens its room: the fields, the plot and the order drawn;
//   dragging a speaker of the pair (mouse) and a seat (touch) moves them on
//   the plan, in the fields and in the address, redraws the curve at a low
//   order while it moves and at the automatic order when it stops, and the
//   levels are then those of `muravel room --csv` for the new address;
//   the arrow keys move a focused seat by the step shown, across, along and
//   (in the view from behind) up;
//   a room file loads into the fields and the address, a bad one is refused
//   with the engine's reason and nothing lost; a bad field shows its error
//   beside it and keeps the others; an unknown part of the address is named
//   and left out;
//   the seat map runs with a progress bar and can be cancelled; the search
//   lists the native search's best placements, and applying one moves the
//   pair and the seat there;
//   on a phone's screen the plan comes above the plot and every control is
//   at least 34 CSS pixels (9 mm) each way.
// Chromium gets the page isolated, as scripts/web serves it, where the
// engine is built with threads; Firefox as a plain server serves it.
//
// node room_test.mjs SITE_DIR MURAVEL [BROWSER]
// BROWSER is Chromium's path (/usr/bin/chromium) or Firefox's. Exits 77
// (skipped) when the page or its engine is not built or there is no such
// browser.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, puppeteerFor, serveSite, tally, watchPage } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, muravel] = process.argv.slice(2, 4).map((p) => p && path.resolve(p));
const browserPath = process.argv[4] || process.env.CHROMIUM || '/usr/bin/chromium';
const firefox = path.basename(browserPath).startsWith('firefox');
const DEADLINE_MS = 60000;  // for every condition waited on: the engine computes, generous under load

if (!site || !muravel) {
  console.error('usage: room_test.mjs SITE_DIR MURAVEL [BROWSER]');
  process.exit(2);
}
const puppeteer = await puppeteerFor(site, ['room.html', 'room.js', 'room-worker.js', 'room-engine.js', 'room-engine.wasm'], browserPath);
const { parseAddress, toArgs } = await import(path.join(site, 'room-address.js'));
// Firefox's threaded engine at times never answers its first draw (a fault
// of the engine's threads there, left to them): Firefox gets the page on one
// thread, as a plain server serves it.
const isolated = fs.existsSync(path.join(site, 'room-engine-threads.js')) && !firefox;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'muravel-room-web-'));
const { check, finish } = tally();

const native = (args) => execFileSync(muravel, args, { cwd: work, maxBuffer: 64 << 20 }).toString();
const argsOf = (hash) => toArgs(parseAddress(hash).entries);

// Two CSVs of levels: the same rows, each level within 1e-9 dB.
function sameLevels(a, b) {
  const ra = a.trim().split('\n'), rb = b.trim().split('\n');
  if (ra.length !== rb.length || ra[0] !== rb[0]) return `rows ${ra.length} and ${rb.length}, headings ${ra[0]} and ${rb[0]}`;
  for (let i = 1; i < ra.length; ++i) {
    const x = ra[i].split(','), y = rb[i].split(',');
    if (x[0] !== y[0] || x[1] !== y[1] || !(Math.abs(Number(x[2]) - Number(y[2])) <= 1e-9)) return `row ${i}: ${ra[i]} and ${rb[i]}`;
  }
  return '';
}

// ---- The site on the loopback address, and the browser.
const { server, origin } = await serveSite(site, { isolated });
const browser = await launchBrowser(puppeteer, {
  browserPath, profile: path.join(work, 'profile'), viewport: { width: 1500, height: 1000 },
  // Firefox takes touches only with touch events on.
  firefoxPrefs: { 'dom.w3c_touch_events.enabled': 1 },
});

try {
  const page = await browser.newPage();
  const { errors, elsewhere, waitFor, became } = watchPage(page, origin, DEADLINE_MS);
  // Drawn at rest: nothing in flight or waiting, nothing moving, at least
  // `after` draws answered.
  const settled = (after = 0) =>
    waitFor((n) => roomPage.draws > n && !roomPage.drawing && !roomPage.moving, after, 'the page to draw at rest');
  // Does something that draws the room again, and waits for it drawn at rest.
  async function redrawn(action) {
    const n = await draws();
    await action();
    await settled(n);
  }
  const hash = () => page.evaluate(() => location.hash);
  const field = (selector) => page.$eval(selector, (e) => e.value);
  const curves = () => page.$$eval('#plot [data-role="Curve"]', (es) => es.map((e) => e.getAttribute('d')));
  const draws = () => page.evaluate(() => roomPage.draws);
  // The page's CSV download, read where the page offers it.
  async function pageCsv() {
    await page.evaluate(() => (roomPage.lastDownload = undefined));
    await page.click('#download-csv');
    await waitFor(() => roomPage.lastDownload && roomPage.lastDownload.name === 'room.csv', null, 'the CSV');
    return Buffer.from(await page.evaluate(() => Array.from(roomPage.lastDownload.bytes))).toString();
  }
  // The middle of a handle on the screen.
  // Where a handle's centre is in the viewport, the plan scrolled into view
  // first (a button lower on the page may have scrolled it away).
  async function handleAt(selector) {
    const box = await page.$eval(selector, (e) => {
      document.getElementById('plan').scrollIntoView({ block: 'center' });
      const r = e.querySelector('.target').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    return box;
  }
  const planScale = () => page.evaluate(() => {
    const svg = document.getElementById('plan');
    return roomPage.view.scale * svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;  // CSS px a metre
  });

  // ---- An address opens its room.
  // A room whose automatic order (30) stays cheap for the native program
  // under the sanitizers; the floor a material whose absorption changes
  // over the band.
  const start = '#size=5.2,6.4,2.7&absorption=walls=0.4,floor=plywood,ceiling=0.35&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1';
  await page.goto(`${origin}room.html${start}`, { waitUntil: 'load', timeout: DEADLINE_MS });
  await settled();
  check(await page.evaluate(() => crossOriginIsolated) === isolated,
        isolated ? 'the page is isolated, so its engine runs on threads' : 'the page runs its engine on one thread');
  check(await field('[name="size-0"]') === '5.2' && await field('[name="size-2"]') === '2.7' &&
        await field('[name="absorption-floor"]') === 'plywood' && await field('[name="absorption-left"]') === '0.4' &&
        await field('#source-list .item[data-kind="pair"] [data-part="1"]') === '2.4' &&
        await field('#seat-list .item [data-part="1"]') === '3.9',
        'the address fills the fields');
  check(await hash() === start, 'the address stays as it was given', await hash());
  const nativeOrder = /image order (\d+) \(automatic\)/.exec(native(['room', ...argsOf(start)]))[1];
  check(await page.$eval('#order-drawn', (e) => e.dataset.order) === nativeOrder &&
        /automatic/.test(await page.$eval('#order-drawn', (e) => e.textContent)),
        `the order drawn is the native automatic order, ${nativeOrder}`, await page.$eval('#order-drawn', (e) => e.textContent));
  const before = await curves();
  check(before.length === 1, 'the plot has a curve for the seat', JSON.stringify(before.length));
  check(!sameLevels(await pageCsv(), native(['room', ...argsOf(start), '--csv', '-'])), 'the CSV is the native one');

  // The plot as SVG and as PNG: the drawing shown, at its own size.
  const downloadOf = async (button, name) => {
    await page.evaluate(() => (roomPage.lastDownload = undefined));
    await page.click(button);
    await waitFor((n) => roomPage.lastDownload && roomPage.lastDownload.name === n, name, name);
    return Buffer.from(await page.evaluate(() => Array.from(roomPage.lastDownload.bytes)));
  };
  const plotSize = await page.$eval('#plot', (e) => [e.viewBox.baseVal.width, e.viewBox.baseVal.height]);
  const svg = (await downloadOf('#download-svg', 'room-plot.svg')).toString();
  check(svg.startsWith('<?xml') && (svg.match(/data-role="Curve"/g) || []).length === before.length &&
        svg.includes(`width="${plotSize[0]}" height="${plotSize[1]}"`) && svg.includes(before[0]),
        'the plot downloads as an SVG of the drawing shown');
  const png = await downloadOf('#download-png', 'room-plot.png');
  check(png.subarray(1, 4).toString() === 'PNG' && png.readUInt32BE(16) === Math.round(plotSize[0]) &&
        png.readUInt32BE(20) === Math.round(plotSize[1]), `the plot downloads as a PNG of its size, ${plotSize.join('x')}`);

  // Every field has a label, every handle says what it is.
  const unlabelled = await page.evaluate(() => [
    ...[...document.querySelectorAll('input, select')].filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label'))
      .map((e) => e.name || e.id || e.outerHTML.slice(0, 60)),
    ...[...document.querySelectorAll('#plan .handle')].filter((e) => !/ at .* from the left wall/.test(e.getAttribute('aria-label') || ''))
      .map((e) => `handle ${e.dataset.kind}`)]);
  check(unlabelled.length === 0, 'every field has a label and every handle names itself and its place', unlabelled.join('\n'));

  // ---- Dragging the pair's left speaker with the mouse.
  const scale = await planScale();
  const left = '#plan .handle[data-kind="pair"][data-side="-1"][data-where="above"]';
  const from = await handleAt(left);
  const drawsBefore = await draws();
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  // 0.4 m toward the left wall and 0.3 m away from the front wall, in
  // steps, waiting between them for the page to draw while it moves.
  const steps = 8;
  let movingCurve = null, movingOrder = null;
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(from.x - 0.4 * scale * i / steps, from.y + 0.3 * scale * i / steps);
    if (i === steps / 2) {
      await waitFor((n) => roomPage.draws > n && roomPage.lastDraw.moving, drawsBefore, 'a draw while moving');
      movingCurve = (await curves())[0];
      movingOrder = await page.$eval('#order-drawn', (e) => e.dataset.order);
    }
  }
  const whileMoving = await page.evaluate(() => roomPage.moving);
  await redrawn(() => page.mouse.up());
  // Order 12, or lower where this machine draws slowly (at least 4).
  check(whileMoving && Number(movingOrder) >= 4 && Number(movingOrder) <= 12,
        'while the speaker moves the plot is drawn at a low order, 12 or as low as 4 on a slow machine', `order ${movingOrder}`);
  check(movingCurve !== null && movingCurve !== before[0], 'the curve follows while the speaker moves');
  const afterDrag = await hash();
  const pair = parseAddress(afterDrag).entries.find((e) => e.key === 'pair').value.split(',').map(Number);
  // The left speaker went 0.4 m left: the pair 0.8 m further apart; 0.3 m back.
  // The pointer lands on whole CSS pixels (or finer): within two of them.
  const px = 2 / scale;
  check(Math.abs(pair[0] - 1.2) < px && Math.abs(pair[1] - 3.2) < 2 * px && pair[2] === 0.95,
        'the drag moves the pair in the address: 0.3 m further from the front wall, 0.8 m further apart', afterDrag);
  check(await field('#source-list .item[data-kind="pair"] [data-part="0"]') === String(pair[0]) &&
        await field('#source-list .item[data-kind="pair"] [data-part="1"]') === String(pair[1]),
        'the fields follow the drag');
  check(await page.$eval('#order-drawn', (e) => e.dataset.order) === /image order (\d+)/.exec(native(['room', ...argsOf(afterDrag)]))[1],
        'when the drag ends the plot is drawn at the automatic order');
  const afterCurve = (await curves())[0];
  check(afterCurve !== before[0] && afterCurve !== movingCurve, 'the curve is drawn again for the new place');
  check(!sameLevels(await pageCsv(), native(['room', ...argsOf(afterDrag), '--csv', '-'])),
        'the levels after the drag are those of muravel room for the new address');

  // ---- Dragging a seat by touch.
  const seat = '#plan .handle[data-kind="seat"][data-where="above"]';
  const seatFrom = await handleAt(seat);
  // Firefox's automation cannot make touches in a headless window (its
  // synthesizer refuses them); there a touch is left to Chromium.
  let touched = true;
  try {
    await redrawn(async () => {
      // A touch on whole pixels, as a touch screen reports it.
      const at = (i) => [Math.round(seatFrom.x + 0.5 * scale * i / 4), Math.round(seatFrom.y + 0.5 * scale * i / 4)];
      await page.touchscreen.touchStart(...at(0));
      for (let i = 1; i <= 4; ++i) await page.touchscreen.touchMove(...at(i));
      await page.touchscreen.touchEnd();
    });
  } catch (error) {
    if (!firefox || !/synthesizeTouch/.test(error.message)) throw error;
    touched = false;
    console.log('note: this browser\'s automation makes no touches; the touch drag is not tried here');
  }
  const seatAfter = parseAddress(await hash()).entries.find((e) => e.key === 'seat').value.split(',').map(Number);
  if (touched)
    check(Math.abs(seatAfter[0] - 3.1) < px && Math.abs(seatAfter[1] - 4.4) < px && seatAfter[2] === 1.1,
          'a touch drags the seat 0.5 m across and 0.5 m back', await hash());

  // ---- The arrow keys, by the step shown.
  await page.$eval('#step', (e) => (e.value = ''));
  await page.type('#step', '10cm');
  await page.$eval(seat, (e) => e.focus());
  await redrawn(async () => {
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowUp');
  });
  const keyed = parseAddress(await hash()).entries.find((e) => e.key === 'seat').value.split(',');
  check(Math.abs(Number(keyed[0]) - (seatAfter[0] + 0.3)) < 1e-9 && Math.abs(Number(keyed[1]) - (seatAfter[1] - 0.1)) < 1e-9,
        'three presses right and one up move the seat 30 cm across and 10 cm toward the front', keyed.join(','));
  check(await page.evaluate(() => document.activeElement && document.activeElement.classList.contains('handle')),
        'the seat keeps the focus as it moves');
  const sideSeat = '#plan .handle[data-kind="seat"][data-where="side"]';
  check(await page.$(sideSeat) !== null, 'the view from behind has a handle for the seat');
  await page.$eval(sideSeat, (e) => e.focus());
  await redrawn(async () => {
    for (let i = 0; i < 2; ++i) await page.keyboard.press('ArrowUp');
  });
  const raised = parseAddress(await hash()).entries.find((e) => e.key === 'seat').value.split(',');
  check(Math.abs(Number(raised[2]) - 1.3) < 1e-9 && raised[0] === keyed[0], 'up in the view from behind raises the seat', raised.join(','));
  await page.$eval('#step', (e) => (e.value = ''));
  await page.type('#step', 'far');
  check(/not a length/.test(await page.$eval('output[data-for="step"]', (e) => e.textContent)),
        'a step that is not a length is named beside its field');

  // ---- A bad field keeps the others.
  const good = await hash();
  const goodCurve = (await curves())[0];
  await page.$eval('[name="size-0"]', (e) => e.select());
  await page.type('[name="size-0"]', '5.2x');
  await waitFor(() => document.querySelector('[name="size-0"]').getAttribute('aria-invalid') === 'true', null, 'the error');
  // Typed a key at a time, "5" and "5.2" were rooms too: their draws end first.
  await waitFor(() => !roomPage.drawing, null, 'the draws of the text typed on the way');
  check(/unknown unit "x"/.test(await page.$eval('output[data-for="size"]', (e) => e.textContent)),
        'a bad width shows why beside it', await page.$eval('output[data-for="size"]', (e) => e.textContent));
  check(await field('[name="size-1"]') === '6.4' && (await curves())[0] === goodCurve &&
        parseAddress(await hash()).entries.filter((e) => e.key !== 'size').map((e) => e.value).join() ===
        parseAddress(good).entries.filter((e) => e.key !== 'size').map((e) => e.value).join(),
        'the other fields, the address and the last plot are kept');
  await page.$eval('[name="size-0"]', (e) => e.select());
  await redrawn(() => page.type('[name="size-0"]', '5.2'));
  check(await hash() === good, 'corrected, the address is the room again');

  // ---- An error of the engine is shown in the live region.
  await page.$eval('#seat-list .item [data-part="0"]', (e) => e.select());
  await redrawn(() => page.type('#seat-list .item [data-part="0"]', '9'));
  const live = await page.$eval('#engine-errors', (e) => `${e.getAttribute('role')}|${e.textContent}`);
  check(/^alert\|.*seat 1 at x = 9 m is outside the room/.test(live), 'the engine\'s message is shown in the live region', live);
  await page.goto(`${origin}room.html${good}`, { waitUntil: 'load', timeout: DEADLINE_MS });
  await settled();

  // ---- An address with a part the page does not take.
  await redrawn(() => page.evaluate(() => (location.hash = '#size=4,5,2.5&seat=2,3,1&speaker=1,1,1&csv=/tmp/x&modes')));
  check(/"csv" in the address is not a setting/.test(await page.$eval('#engine-errors', (e) => e.textContent)) &&
        await field('[name="size-0"]') === '4' && await page.$eval('[name="modes"]', (e) => e.checked),
        'a part of the address the page does not take is named, the rest is taken');
  check(await hash() === '#size=4,5,2.5&speaker=1,1,1&seat=2,3,1&modes', 'the address is written again without it', await hash());
  check(await page.$$eval('#plot [data-role="Mode"]', (es) => es.length) > 0, 'modes from the address are marked on the plot');

  // A position of two lengths: the one left out is named beside its field.
  await page.evaluate(() => (location.hash = '#size=4,5,2.5&speaker=1,1,1&seat=2,3'));
  check(await became(() => document.querySelector('#seat-list .item [data-part="2"]').getAttribute('aria-invalid') === 'true' &&
                           /a length is needed/.test(document.querySelector('#seat-list .item output.error').textContent)),
        'a seat of two lengths has its missing height named beside the field');
  check(await field('#seat-list .item [data-part="0"]') === '2' && await field('#seat-list .item [data-part="1"]') === '3',
        'and keeps the two it has');

  // ---- A room file.
  const fileRoom = ['--size', "17'1\",20,9", '--units', 'ft', '--speaker', '3,2,3', '--speaker', "5'6\",2,3",
                    '--sub', '2,2,1,gain=-3,delay=2.5,invert', '--seat', '10,10,3', '--seat', '8,14,3',
                    '--absorption', 'walls=0.2,floor=carpet,front=plywood', '--band', '15..200', '--order', '30'];
  native(['room', ...fileRoom, '--save', 'listening.toml']);
  const fileInput = await page.$('#load-room');
  await redrawn(async () => {
    await fileInput.uploadFile(path.join(work, 'listening.toml'));
    await waitFor(() => roomPage.loadedFile === 'listening.toml', null, 'the room file to load');
  });
  const loaded = await hash();
  check(await field('[name="units"]') === 'ft' && await field('[name="size-0"]') === "17'1\"" &&
        await page.$$eval('#source-list .item', (es) => es.map((e) => e.dataset.kind).join()) === 'speaker,speaker,sub' &&
        await page.$$eval('#seat-list .item', (es) => es.length) === 2 && await field('[name="order"]') === '30',
        'the room file fills the fields', loaded);
  check(!sameLevels(await pageCsv(), native(['room', ...fileRoom, '--csv', '-'])) &&
        !sameLevels(native(['room', ...argsOf(loaded), '--csv', '-']), native(['room', ...fileRoom, '--csv', '-'])),
        'the loaded room\'s address computes the room of the file');
  fs.writeFileSync(path.join(work, 'broken.toml'), 'size = [4, 5\nseats = oops\n');
  await page.evaluate(() => (roomPage.loadedFile = undefined));
  await fileInput.uploadFile(path.join(work, 'broken.toml'));
  check(await became(() => /broken\.toml/.test(document.querySelector('output[data-for="file"]').textContent)),
        'a room file that is not TOML is refused with the engine\'s reason',
        await page.$eval('output[data-for="file"]', (e) => e.textContent));
  check(await hash() === loaded, 'and the room stays as it was');

  // ---- The saved room file is the native one.
  await page.evaluate(() => (roomPage.lastDownload = undefined));
  await page.click('#download-room');
  await waitFor(() => roomPage.lastDownload && roomPage.lastDownload.name === 'room.toml', null, 'the room file');
  const saved = Buffer.from(await page.evaluate(() => Array.from(roomPage.lastDownload.bytes))).toString();
  check(saved === native(['room', ...argsOf(loaded), '--save', '-']), 'the downloaded room file is what --save writes');

  // ---- A new unit keeps the room: bare numbers written again in it.
  const inFeet = await hash();
  await redrawn(() => page.select('[name="units"]', 'cm'));
  const inCentimetres = await hash();
  check(await field('#seat-list .item [data-part="0"]') === '304.8' && /units=cm/.test(inCentimetres) &&
        await field('[name="size-0"]') === "17'1\"",
        'feet to centimetres writes the bare lengths again in centimetres, a length with its own unit as typed', inCentimetres);
  check(!sameLevels(native(['room', ...argsOf(inCentimetres), '--csv', '-']), native(['room', ...argsOf(inFeet), '--csv', '-'])),
        'the room in centimetres computes the same levels');
  await redrawn(() => page.select('[name="units"]', 'ft'));

  // ---- The plot's data as a table.
  await page.click('#show-table');
  await waitFor(() => document.querySelectorAll('#table-frame tbody tr').length > 0, null, 'the table');
  const rows = await page.$$eval('#table-frame tbody tr', (es) => es.length);
  const nativeRows = native(['room', ...argsOf(loaded), '--csv', '-']).trim().split('\n').length - 1;
  check(rows * 2 === nativeRows && await page.$$eval('#table-frame thead th', (es) => es.length) === 3,
        'the table has a row for each frequency and a column for each seat');

  // ---- The search: its best placements, applied.
  const searchRoom = '#size=4,5,2.5&absorption=0.3&order=12&pair=0.8,2,1&seat=2,3,1';
  await page.goto(`${origin}room.html${searchRoom}`, { waitUntil: 'load', timeout: DEADLINE_MS });
  await settled();
  for (const [name, value] of [['front', '0.5..1'], ['apart', '1.6..2.4'], ['height', '1'], ['seat-front', '2.5..3.5'], ['step', '0.25']]) {
    await page.$eval(`[name="place-${name}"]`, (e) => (e.value = ''));
    await page.type(`[name="place-${name}"]`, value);
  }
  await page.click('#run-place');
  await waitFor(() => (roomPage.placeResults || []).length > 0, null, 'the search');
  const found = await page.evaluate(() => roomPage.placeResults);
  const nativeBest = native(['place', '--size', '4,5,2.5', '--absorption', '0.3', '--order', '12', '--front', '0.5..1',
                             '--apart', '1.6..2.4', '--height', '1', '--seat-front', '2.5..3.5', '--step', '0.25',
                             '--top', '5', '--csv', '-']).trim().split('\n').slice(1).map((l) => l.split(','));
  check(found.length === nativeBest.length &&
        found.every((p, i) => p.front === nativeBest[i][0] && p.apart === nativeBest[i][1] && p.seat === nativeBest[i][3] &&
                              Math.abs(p.score - Number(nativeBest[i][4])) < 1e-9),
        'the search lists the native search\'s best placements', JSON.stringify(found));
  check(await page.$$eval('#plan .place-result', (es) => es.length) === found.length, 'the best placements are marked on the plan');
  await redrawn(() => page.click('#place-results li:first-child button'));
  const applied = parseAddress(await hash()).entries;
  check(applied.find((e) => e.key === 'pair').value === `${nativeBest[0][0]},${nativeBest[0][1]},${nativeBest[0][2]}` &&
        applied.find((e) => e.key === 'seat').value === `2,${nativeBest[0][3]},1`,
        'applying the best moves the pair and the seat there', await hash());

  // ---- The seat map: progress, cancel, and a map.
  await page.goto(`${origin}room.html#size=5.2,6.4,2.7&absorption=floor=carpet&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&map-step=0.05`,
                  { waitUntil: 'load', timeout: DEADLINE_MS });
  await settled();
  await page.click('#run-seat-map');
  check(await became(() => !document.getElementById('job').hidden && document.getElementById('job-progress').value > 0),
        'a long seat map shows its progress');
  await page.click('#cancel-job');
  check(await became(() => document.getElementById('job').hidden &&
                           /cancelled/.test(document.querySelector('output[data-for="search"]').textContent)),
        'cancel ends it and says so');
  await page.$eval('[name="map-step"]', (e) => (e.value = ''));
  await page.type('[name="map-step"]', '0.5');
  await page.$eval('[name="order"]', (e) => (e.value = ''));
  await redrawn(() => page.type('[name="order"]', '10'));
  await page.click('#run-seat-map');
  check(await became(() => roomPage.seatMapShown && document.querySelectorAll('#plan [data-role="MapCell"]').length > 0),
        'after a cancel the seat map runs again and is drawn on the plan');
  await page.click('#back-to-plan');
  check(await page.$$eval('#plan .handle', (es) => es.length) > 0, 'back to the plan, its handles are there');

  // ---- A phone's screen.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(`${origin}room.html${start}`, { waitUntil: 'load', timeout: DEADLINE_MS });
  await settled();
  const small = await page.evaluate(() => {
    const out = [];
    const targets = document.querySelectorAll('button, select, input, summary, .handle .target, a, .button');
    for (const e of targets) {
      // A checkbox's target is its label; a file input's, the button it sits in.
      const box = (e.type === 'checkbox' || e.type === 'file' ? e.closest('label') : e).getBoundingClientRect();
      const shown = box.width > 0 && box.height > 0 && getComputedStyle(e).visibility !== 'hidden' && !e.closest('[hidden]');
      if (shown && (box.width < 34 || box.height < 34) && !(e.tagName === 'A' && e.closest('p')))
        out.push(`${e.tagName} ${e.id || e.name || e.textContent.trim().slice(0, 30)} ${box.width.toFixed(0)}x${box.height.toFixed(0)}`);
    }
    return out;
  });
  check(small.length === 0, 'on a phone every control is at least 34 CSS pixels each way', small.join('\n'));
  const stacked = await page.evaluate(() => {
    const plan = document.getElementById('plan-panel').getBoundingClientRect();
    const plot = document.getElementById('plot-panel').getBoundingClientRect();
    return plan.bottom <= plot.top && plan.width > 300 && plot.width > 300 && document.documentElement.scrollWidth <= 390;
  });
  check(stacked, 'on a phone the plan is above the plot, each as wide as the screen, nothing wider');

  check(errors.length === 0, 'no script errors on the page', errors.join('\n'));
  check(elsewhere.length === 0, 'the page fetches nothing from elsewhere', elsewhere.join('\n'));
} catch (error) {
  check(false, error.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

finish();
