// The room page: the form, the plan with its movable speakers and seats, the
// plot, the address, the downloads and the searches, all computed by the room
// engine's worker with the options of `muravel room` and `muravel place`.

import { formatAddress, parseAddress, toArgs } from './room-address.js';
import { drawOnCanvas, extentOf, normalise, shapesSvg, textsOf, toSvgDocument } from './room-drawing.js';
import { EngineWorker, LiveDrawing } from './room-engine-client.js';
import { roomFileEntries, roomFileUnknownKeys } from './room-file.js';
import { fillForm, readForm } from './room-form.js';
import { formatLength, kResolution_m, kUnits, parseLength } from './room-lengths.js';
import { kMovingOrder, nextMovingOrder } from './room-moving-order.js';

const kDefaultAddress = '#size=5.2,6.4,2.7&absorption=floor=carpet&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1';
const kSeatColours = ['#0072B2', '#D55E00', '#009E73', '#CC79A7', '#E69F00', '#56B4E9', '#000000', '#F0E442'];
const kHandleCssPx = 36;  // a handle's size on the screen, at least a finger's 9 mm

const $ = (selector) => document.querySelector(selector);
const form = $('#room');
const planSvg = $('#plan'), plotSvg = $('#plot');
const svgNs = 'http://www.w3.org/2000/svg';

// What the tests and the figures script read.
const page = { draws: 0, drawnArgs: null, drawing: false, lastDraw: null, moving: false, errors: [] };
window.roomPage = page;

let entries = [];            // the room as the address says it
let fieldErrors = [];
let plot = null, plan = null, view = null, side = null;  // the last pictures and the plan's mapping
let showingMap = null;       // the seat map's drawing and view while it is shown
let placeResults = [];
let moving = false;          // a drag or a held arrow key
let movingOrderNow = kMovingOrder;  // as this processor allows

// ---- The engine.
const live = new EngineWorker();
const jobs = new EngineWorker('room-worker.js', { now: false });
const drawing = new LiveDrawing(live, drawn, drawFailed);

function roomArgs({ order } = {}) {
  const args = toArgs(entries.filter((e) => !(order !== undefined && e.key === 'order')));
  if (order !== undefined) args.push('--order', String(order));
  return args;
}

// The pictures' size in the engine's units: the plot's size on the screen,
// so that its type reads at the size the layout means it to, up to the
// program's own 1600 x 1000. On a phone's screen the plot is narrow and
// taller than wide, its legend under the frame (the engine keeps the plan at
// the least size its labels fit, and the page scales it into its panel).
function pictureSize() {
  const width = Math.round(Math.min(1600, Math.max(320, plotSvg.parentElement.clientWidth)));
  return `${width}x${Math.round(width * (width < 720 ? 1.1 : 0.625))}`;
}

// The order while moving: the low one, or the room's own where it is lower.
function movingOrder() {
  const fixed = entries.filter((e) => e.key === 'order' && e.value !== 'auto').map((e) => Number(e.value)).pop();
  return fixed !== undefined && fixed < movingOrderNow ? fixed : movingOrderNow;
}

// After a draw while moving: the engine's time for it sets the next order
// (the engine computes the next draw while the page shows this one, so the
// page's own time does not add to it, and a lower order would not shorten
// it). An answer to an order asked for before the last change is passed over.
function fitMovingOrder(order, took_ms) {
  if (order === movingOrderNow) movingOrderNow = nextMovingOrder(order, took_ms);
}

function redraw() {
  if (fieldErrors.length) return;
  const args = [...roomArgs(moving ? { order: movingOrder() } : {}), '--plot-size', pictureSize()];
  page.drawing = true;
  drawing.request(args, { moving });
}

function drawn(answer, args, tag) {
  page.draws++;
  const startedAt = performance.now();
  if (answer.exitCode !== 0) {
    showEngineError(answer.stderr || `the engine ended with code ${answer.exitCode}`);
  } else {
    showEngineError('');
    try {
      plot = normalise(answer.plot);
      plan = normalise(answer.plan);
      view = answer.view ?? null;
      showPlot(tag.moving, answer);
      showPlanSoon();
      // From the start of loading to the first plot, for the figures.
      if (page.firstPlotAt === undefined) page.firstPlotAt = performance.now();
    } catch (error) {
      showEngineError(`the engine's picture could not be drawn: ${error.message}`);
    }
  }
  page.drawnArgs = args;
  // How long the engine took to answer and the page to show it, for the figures.
  page.lastDraw = { exitCode: answer.exitCode, stderr: answer.stderr, moving: tag.moving, answer_ms: drawing.lastAnswer_ms,
                    shown_ms: performance.now() - startedAt };
  if (tag.moving && answer.exitCode === 0) fitMovingOrder(answer.order, answer.engine_ms ?? page.lastDraw.answer_ms);
  page.drawing = !drawing.idle;
}

function drawFailed(error) {
  page.draws++;
  page.drawing = !drawing.idle;
  if (error.cancelled) return;
  showEngineError(error.message);
  if (!plot) $('#order-drawn').textContent = 'Nothing drawn: the engine did not answer';
}

// The live region says what is wrong with the address as it was loaded and
// what the engine last refused, each kept until it changes.
let addressError = '', engineError = '';
function showErrors() {
  const box = $('#engine-errors');
  const text = [addressError, engineError].filter((t) => t).join('\n');
  if (box.textContent !== text) box.textContent = text;
}
function showEngineError(text) {
  engineError = text.trim();
  if (engineError) page.errors.push(engineError);
  showErrors();
}

// ---- The plot.
function showPlot(whileMoving, answer) {
  plotSvg.setAttribute('viewBox', `0 0 ${plot.width} ${plot.height}`);
  plotSvg.innerHTML = `<rect width="${plot.width}" height="${plot.height}" fill="${plot.background}"/>` + shapesSvg(plot);
  const title = textsOf(plot, 'Title').join(' ');
  // The engine says the order it drew and how it was chosen; the plot's
  // title says it too.
  const match = /order (\d+)( \([a-z ]+\))?/i.exec(answer.orderText ?? title);
  const number = answer.order ?? (match ? Number(match[1]) : null);
  const order = answer.orderText ?? (match ? match[0] : 'the order of the title');
  const automatic = entries.every((e) => e.key !== 'order' || e.value === 'auto');
  $('#order-drawn').textContent = whileMoving && automatic
    ? `Drawn with ${order} while moving; the automatic order follows when it stops`
    : `Drawn with ${order}`;
  $('#order-drawn').dataset.order = number === null ? '' : String(number);
  plotSvg.setAttribute('aria-label', `The response plot: ${title}`);
}

// ---- The plan and its handles.

// Every source and seat the form has, with its place in metres: the rows
// whose three parts read, for the handles.
function positions() {
  const unit = form.elements.units.value || 'm';
  const len = (text) => {
    try {
      return parseLength(text.trim(), unit);
    } catch {
      return NaN;
    }
  };
  const room = [0, 1, 2].map((i) => len(form.elements[`size-${i}`].value));
  const items = [];
  const rows = [...form.querySelectorAll('#source-list > .item, #seat-list > .item')];
  let seatIndex = 0;
  for (const row of rows) {
    const kind = row.dataset.kind;
    const v = [0, 1, 2].map((i) => len(row.querySelector(`[data-part="${i}"]`).value));
    if (kind === 'seat') seatIndex++;
    if (v.some((x) => !Number.isFinite(x))) continue;
    if (kind === 'pair') {
      items.push({ row, kind, side: -1, x: room[0] / 2 - v[1] / 2, y: v[0], z: v[2] });
      items.push({ row, kind, side: 1, x: room[0] / 2 + v[1] / 2, y: v[0], z: v[2] });
    } else {
      items.push({ row, kind, x: v[0], y: v[1], z: v[2], seat: kind === 'seat' ? seatIndex : 0 });
    }
  }
  return { room, unit, items };
}

// A plan of the page's own, until the engine draws one: the room from
// above and from behind, to scale.
function ownPlan(room) {
  const [X, Y, Z] = room;
  const width = 1600, height = 1000, margin = 80, gap = 120;
  const scale = Math.min((width - 2 * margin - gap) / (X + X), (height - 2 * margin) / Math.max(Y, Z));
  const v = { left: margin, top: margin, scale };
  const rect = (x, y, w, h) => ({ kind: 'path', role: 'Wall', closed: true, stroked: true, filled: false,
                                  points: [{ x, y }, { x: x + w, y }, { x: x + w, y: y + h }, { x, y: y + h }],
                                  pen: { colour: '#333', width: 4, dashes: [] } });
  const sideLeft = margin + X * scale + gap;
  return { drawing: { width, height, background: '#fff',
                      shapes: [rect(margin, margin, X * scale, Y * scale), rect(sideLeft, margin, X * scale, Z * scale)] },
           view: v, side: { left: sideLeft, top: margin, scale } };
}

// The view from behind in the engine's plan: the wall rectangle as wide as
// the room and as high, right of the view from above.
function sideViewOf(d, v, room) {
  const [X, , Z] = room;
  const w = X * v.scale, h = Z * v.scale, tolerance = Math.max(1, 0.01 * v.scale);
  for (const s of d.shapes) {
    if (s.kind !== 'path' || s.role !== 'Wall' || !s.closed || s.points.length !== 4) continue;
    const xs = s.points.map((p) => p.x), ys = s.points.map((p) => p.y);
    const left = Math.min(...xs), top = Math.min(...ys);
    if (Math.abs(Math.max(...xs) - left - w) < tolerance && Math.abs(Math.max(...ys) - top - h) < tolerance &&
        left > v.left + w - tolerance)
      return { left, top, scale: v.scale };
  }
  return null;
}

function inside(p, box) {
  return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
}
function centreOf(s) {
  if (s.kind === 'circle') return s.centre;
  if (s.kind === 'text') return s.at;
  const n = s.points.length || 1;
  return { x: s.points.reduce((a, p) => a + p.x, 0) / n, y: s.points.reduce((a, p) => a + p.y, 0) / n };
}

// The plan's layers (its picture and its handles) and its width on the
// screen, kept so that drawing it again does not wait for a layout.
const planLayers = { picture: null, handles: null, markup: null, handleKey: null };
let planWidth_px = 0;

// While something moves, the plan is drawn once a frame however many moves
// and answers the frame brings.
let planFrame = null;
function showPlanSoon() {
  if (!moving) {
    showPlan();
    return;
  }
  if (planFrame === null) planFrame = requestAnimationFrame(() => {
    planFrame = null;
    showPlan();
  });
}

function showPlan() {
  if (planFrame !== null) {
    cancelAnimationFrame(planFrame);
    planFrame = null;
  }
  const { room, unit, items } = positions();
  let d, v, sv;
  if (showingMap && showingMap.view) {
    // The map over the floor, with the handles over it: a seat can be
    // dragged onto a good place; the speakers as they were scored.
    d = showingMap.drawing;
    v = showingMap.view;
    sv = null;
  } else if (showingMap) {
    planSvg.setAttribute('viewBox', `0 0 ${showingMap.drawing.width} ${showingMap.drawing.height}`);
    planSvg.innerHTML = `<rect width="100%" height="100%" fill="${showingMap.drawing.background}"/>` + shapesSvg(showingMap.drawing);
    return;
  } else if (plan && view && room.every(Number.isFinite)) {
    d = plan;
    v = view;
    sv = view.side ?? sideViewOf(plan, view, room);
  } else if (room.every((x) => x > 0)) {
    ({ drawing: d, view: v, side: sv } = ownPlan(room));
  } else {
    planSvg.innerHTML = '';
    return;
  }
  side = sv;
  // The engine's own symbols of what the handles show are left out: the
  // handles stand for them, and move at once.
  const pad = 0.5 * v.scale;
  const boxes = [{ x0: v.left - pad, y0: v.top - pad, x1: v.left + room[0] * v.scale + pad, y1: v.top + room[1] * v.scale + pad }];
  if (sv) boxes.push({ x0: sv.left - pad, y0: sv.top - pad, x1: sv.left + room[0] * sv.scale + pad, y1: sv.top + room[2] * sv.scale + pad });
  // (Over the seat map only the seats move: its speakers stay drawn.)
  const replaced = (role) => role === 'Seat' || (role === 'Source' && !showingMap);
  const keep = (s) => !(replaced(s.role) && boxes.some((b) => inside(centreOf(s), b)));
  // The picture's margins are left out, so the room shows as large as the
  // panel allows.
  const box = extentOf(d, 0.02 * d.width);
  const viewBox = `${box.x} ${box.y} ${box.width} ${box.height}`;
  if (planSvg.getAttribute('viewBox') !== viewBox) planSvg.setAttribute('viewBox', viewBox);
  const unitsPerPx = box.width / Math.max(1, planWidth_px || planSvg.clientWidth || box.width);
  const r = (kHandleCssPx / 2) * unitsPerPx;
  let markup = `<rect x="${box.x}" y="${box.y}" width="${box.width}" height="${box.height}" fill="${d.background}"/>` + shapesSvg(d, keep);
  markup += placeMarkers(v, room, r);
  // The picture and the handles are layers of their own: the picture is
  // written again only where it changed, and the handles, where the same
  // ones stand, are moved in place (keeping their focus), as a drag wants
  // once a frame.
  if (!planLayers.picture || planLayers.picture.parentNode !== planSvg) {
    planLayers.picture = document.createElementNS(svgNs, 'g');
    planLayers.handles = document.createElementNS(svgNs, 'g');
    planSvg.replaceChildren(planLayers.picture, planLayers.handles);
    planLayers.markup = planLayers.handleKey = null;
  }
  if (markup !== planLayers.markup) {
    planLayers.picture.innerHTML = markup;
    planLayers.markup = markup;
  }
  const places = [];
  items.forEach((item, index) => {
    if (showingMap && item.kind !== 'seat') return;
    places.push({ item, index, where: 'above', x: v.left + item.x * v.scale, y: v.top + item.y * v.scale });
    if (sv) places.push({ item, index, where: 'side', x: sv.left + item.x * sv.scale, y: sv.top + (room[2] - item.z) * sv.scale });
  });
  const handleKey = JSON.stringify([places.map((p) => [p.item.kind, p.item.side ?? 0, p.item.seat ?? 0, p.where]), r]);
  if (handleKey === planLayers.handleKey) {
    [...planLayers.handles.children].forEach((g, i) => {
      const p = places[i];
      g.setAttribute('transform', `translate(${p.x} ${p.y})`);
      const label = handleLabel(p.item, p.where, unit);
      if (g.getAttribute('aria-label') !== label) g.setAttribute('aria-label', label);
    });
  } else {
    // The handle that has the focus keeps it as the handles are made anew.
    const focused = planSvg.contains(document.activeElement) && document.activeElement.classList.contains('handle')
      ? { index: document.activeElement.dataset.index, where: document.activeElement.dataset.where } : null;
    planLayers.handles.replaceChildren(...places.map((p) => handle(p.item, p.index, p.where, p.x, p.y, r, unit)));
    planLayers.handleKey = handleKey;
    if (focused) {
      const again = planSvg.querySelector(`.handle[data-index="${focused.index}"][data-where="${focused.where}"]`);
      if (again) again.focus({ preventScroll: true });
    }
  }
  page.view = v;
  page.side = sv;
}

// A length for reading: the unit's name after a bare number.
function shown(metres, unit) {
  const text = formatLength(metres, unit);
  return unit === 'ft' ? text : `${text} ${unit}`;
}

function describe(item, unit) {
  const name = item.kind === 'pair' ? `the pair's ${item.side < 0 ? 'left' : 'right'} speaker`
             : item.kind === 'speaker' ? 'a speaker' : item.kind === 'sub' ? 'a subwoofer' : `seat ${item.seat}`;
  return `${name} at ${shown(item.x, unit)} from the left wall, ${shown(item.y, unit)} from the front wall, ` +
         `${shown(item.z, unit)} high`;
}

function handleLabel(item, where, unit) {
  return `${where === 'side' ? 'Height of ' : ''}${describe(item, unit)}; arrow keys move it`;
}

function handle(item, index, where, cx, cy, r, unit) {
  const g = document.createElementNS(svgNs, 'g');
  g.setAttribute('class', `handle ${item.kind}`);
  g.setAttribute('tabindex', '0');
  g.setAttribute('role', 'button');
  g.setAttribute('aria-roledescription', 'movable');
  g.setAttribute('aria-label', handleLabel(item, where, unit));
  g.dataset.index = index;
  g.dataset.where = where;
  g.dataset.kind = item.kind;
  if (item.seat) g.dataset.seat = item.seat;
  if (item.side) g.dataset.side = item.side;
  g.setAttribute('transform', `translate(${cx} ${cy})`);
  let body;
  if (item.kind === 'seat') {
    body = `<circle r="${r * 0.62}" fill="${kSeatColours[(item.seat - 1) % 8]}" stroke="#fff" stroke-width="${r * 0.1}"/>` +
           `<text y="${r * 0.22}" font-size="${r * 0.62}" text-anchor="middle" fill="#fff" font-weight="bold">${item.seat}</text>`;
  } else {
    const s = r * 0.6;
    body = `<rect x="${-s}" y="${-s}" width="${2 * s}" height="${2 * s}" rx="${s * 0.2}" fill="#2b2b2b" stroke="#fff" stroke-width="${r * 0.1}"/>`;
    if (item.kind === 'sub') body += `<text y="${r * 0.22}" font-size="${r * 0.62}" text-anchor="middle" fill="#fff" font-weight="bold">S</text>`;
  }
  // The target is the whole circle around the symbol.
  g.innerHTML = `<circle class="target" r="${r}" fill="transparent"/><circle class="focus" r="${r}" fill="none"/>` + body;
  return g;
}

// ---- Moving: pointer and keys.
let drag = null;

function itemOf(g) {
  return positions().items[Number(g.dataset.index)];
}

// Writes a moved item's place into its row, in the room's unit, each length
// on the unit's grid and kept a grid step inside the walls.
function moveItem(item, x, y, z) {
  const { room, unit } = positions();
  const step = kResolution_m[unit];
  const clamp = (v, hi) => Math.min(hi - step, Math.max(step, Math.round(v / step) * step));
  x = clamp(x, room[0]);
  y = clamp(y, room[1]);
  z = clamp(z, room[2]);
  const part = (i) => item.row.querySelector(`[data-part="${i}"]`);
  if (item.kind === 'pair') {
    const apart = Math.max(2 * step, 2 * Math.abs(x - room[0] / 2));
    part(0).value = formatLength(y, unit);
    part(1).value = formatLength(Math.min(apart, room[0] - 2 * step), unit);
    part(2).value = formatLength(z, unit);
  } else {
    part(0).value = formatLength(x, unit);
    part(1).value = formatLength(y, unit);
    part(2).value = formatLength(z, unit);
  }
  $('#position').textContent = describe({ ...item, x, y, z }, unit);
  changed();
}

function roomPoint(event, where) {
  const m = planSvg.getScreenCTM().inverse();
  const p = new DOMPoint(event.clientX, event.clientY).matrixTransform(m);
  const { room } = positions();
  if (where === 'side') return { x: (p.x - side.left) / side.scale, z: room[2] - (p.y - side.top) / side.scale };
  return { x: (p.x - page.view.left) / page.view.scale, y: (p.y - page.view.top) / page.view.scale };
}

planSvg.addEventListener('pointerdown', (event) => {
  const g = event.target.closest('.handle');
  if (!g || event.button > 0) return;
  event.preventDefault();
  const item = itemOf(g);
  if (!item) return;
  const at = roomPoint(event, g.dataset.where);
  drag = { index: Number(g.dataset.index), where: g.dataset.where, pointer: event.pointerId,
           dx: (at.x ?? 0) - item.x, dy: g.dataset.where === 'side' ? at.z - item.z : at.y - item.y };
  try {
    planSvg.setPointerCapture(event.pointerId);
  } catch {
    // A pointer the browser no longer has: the drag follows it while it is over the plan.
  }
  g.focus({ preventScroll: true });
  startMoving();
});

planSvg.addEventListener('pointermove', (event) => {
  if (!drag || event.pointerId !== drag.pointer) return;
  const item = positions().items[drag.index];
  if (!item) return;
  const at = roomPoint(event, drag.where);
  if (drag.where === 'side') moveItem(item, item.x, item.y, at.z - drag.dy);
  else moveItem(item, at.x - drag.dx, at.y - drag.dy, item.z);
});

function endDrag(event) {
  if (!drag || event.pointerId !== drag.pointer) return;
  const where = drag.where, index = drag.index;
  drag = null;
  stopMoving();
  const g = planSvg.querySelector(`.handle[data-index="${index}"][data-where="${where}"]`);
  if (g) g.focus({ preventScroll: true });
}
planSvg.addEventListener('pointerup', endDrag);
planSvg.addEventListener('pointercancel', endDrag);

function keyStep() {
  const unit = form.elements.units.value || 'm';
  const input = $('#step');
  const error = document.querySelector('output[data-for="step"]');
  try {
    const step = parseLength(input.value.trim(), unit);
    if (!(step > 0)) throw new Error(`"${input.value}" is not a positive length`);
    error.textContent = '';
    input.removeAttribute('aria-invalid');
    return step;
  } catch (e) {
    error.textContent = e.message;
    input.setAttribute('aria-invalid', 'true');
    return null;
  }
}

const kArrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
planSvg.addEventListener('keydown', (event) => {
  const g = event.target.closest('.handle');
  const d = kArrows[event.key];
  if (!g || !d) return;
  event.preventDefault();
  const step = keyStep();
  const item = itemOf(g);
  if (!step || !item) return;
  if (!moving) startMoving();
  if (g.dataset.where === 'side') moveItem(item, item.x + d[0] * step, item.y, item.z - d[1] * step);
  else moveItem(item, item.x + d[0] * step, item.y + d[1] * step, item.z);
});
planSvg.addEventListener('keyup', (event) => {
  if (kArrows[event.key] && moving && !drag) stopMoving();
});
// Focus leaving the handles ends a move by the keys (a handle drawn again
// takes the focus back at once).
planSvg.addEventListener('focusout', () => {
  setTimeout(() => {
    const still = planSvg.contains(document.activeElement) && document.activeElement.classList.contains('handle');
    if (moving && !drag && !still) stopMoving();
  }, 0);
});
$('#step').addEventListener('input', keyStep);

function startMoving() {
  moving = page.moving = true;
}
function stopMoving() {
  moving = page.moving = false;
  if (planFrame !== null) showPlan();
  redraw();
}

// ---- The seat map and the search's results on the plan.
function placeMarkers(v, room, r) {
  return placeResults.map((p, i) => {
    const x = room[0] / 2, left = x - p.apart_m / 2, right = x + p.apart_m / 2;
    const a = (px, py) => `${v.left + px * v.scale} ${v.top + py * v.scale}`;
    return `<g class="place-result" data-rank="${i + 1}" role="button" tabindex="0" aria-label="Apply placement ${i + 1}">` +
           `<title>Placement ${i + 1}: choose it to apply it</title>` +
           [left, right].map((sx) => `<circle cx="${a(sx, p.front_m).split(' ')[0]}" cy="${a(sx, p.front_m).split(' ')[1]}" r="${r * 0.5}" fill="none" stroke="#E69F00" stroke-width="${r * 0.15}" stroke-dasharray="${r * 0.3}"/>`).join('') +
           `<circle cx="${v.left + x * v.scale}" cy="${v.top + p.seat_m * v.scale}" r="${r * 0.5}" fill="none" stroke="#E69F00" stroke-width="${r * 0.15}" stroke-dasharray="${r * 0.3}"/>` +
           `<text x="${v.left + x * v.scale + r * 0.7}" y="${v.top + p.seat_m * v.scale}" font-size="${r * 0.8}" fill="#a86f00">${i + 1}</text></g>`;
  }).join('');
}

// ---- The form, the address.
function makeRow(kind) {
  const row = document.createElement('div');
  row.className = 'item';
  row.dataset.kind = kind;
  const names = kind === 'pair' ? ['From the front wall', 'Apart', 'Height'] : ['From the left wall (x)', 'From the front wall (y)', 'Height (z)'];
  const title = { pair: 'A stereo pair on the centre line', speaker: 'A speaker', sub: 'A subwoofer', seat: 'A seat' }[kind];
  let html = `<span class="item-title">${title}</span>` +
             names.map((n, i) => `<label>${n} <input data-part="${i}" inputmode="decimal"></label>`).join('');
  if (kind === 'sub')
    html += '<label>Gain, dB <input data-part="gain" inputmode="decimal" placeholder="0"></label>' +
            '<label>Delay, ms <input data-part="delay" inputmode="decimal" placeholder="0"></label>' +
            '<label class="check"><input type="checkbox" data-part="invert"> Inverted</label>';
  html += `<button type="button" class="remove">Remove</button><output class="error"></output>`;
  row.innerHTML = html;
  row.querySelector('.remove').setAttribute('aria-label', `Remove ${title.toLowerCase()}`);
  return row;
}

function numberRows() {
  let speakers = 0, subs = 0, seats = 0;
  for (const row of form.querySelectorAll('.item')) {
    const title = row.querySelector('.item-title');
    if (row.dataset.kind === 'speaker') title.textContent = `Speaker ${++speakers}`;
    if (row.dataset.kind === 'sub') title.textContent = `Subwoofer ${++subs}`;
    if (row.dataset.kind === 'seat') title.textContent = `Seat ${++seats}`;
  }
  $('#add-pair').disabled = !!form.querySelector('.item[data-kind="pair"]');
}

// Shows each field's error beside it, clears the others.
function showFieldErrors() {
  for (const out of form.querySelectorAll('output.error')) out.textContent = '';
  for (const { field, message } of fieldErrors) {
    const holder = field.closest('.item') ?? field.closest('.row') ?? field.closest('label');
    const out = holder && holder.querySelector('output.error');
    if (out) out.textContent = (out.textContent ? out.textContent + '; ' : '') + message;
  }
  page.fieldErrors = fieldErrors.map((e) => e.message);
}

let lastHash = '';
function changed() {
  numberRows();
  const read = readForm(form);
  entries = read.entries;
  fieldErrors = read.errors;
  showFieldErrors();
  const hash = formatAddress(entries);
  if (hash !== location.hash) {
    lastHash = hash;
    history.replaceState(null, '', hash);
  }
  // The map holds for its room with its speakers; only the seats may move
  // over it.
  const withoutSeats = (list) => JSON.stringify(list.filter((e) => e.key !== 'seat'));
  if (showingMap && withoutSeats(entries) !== withoutSeats(showingMap.entries)) backToPlan();
  showPlanSoon();
  redraw();
}

function loadAddress() {
  const hash = location.hash && location.hash !== '#' ? location.hash : kDefaultAddress;
  const parsed = parseAddress(hash);
  fillForm(form, parsed.entries, makeRow);
  form.elements.units.dataset.previous = form.elements.units.value || 'm';
  $('#position').textContent = '';
  addressError = parsed.errors.join('\n');
  showErrors();
  lastHash = location.hash;
  changed();
}

// A new unit keeps the room as it is: every bare number of a length is
// written again in it (a length with its own unit stays as typed).
function convertLengths(from, to) {
  const convert = (text) => {
    const t = text.trim();
    if (!/^-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/.test(t)) return text;
    // Exact where the unit writes it so (feet and inches to the sixteenth),
    // else to twelve digits: the room moves by less than a nanometre.
    const metres = parseLength(t, from);
    const tape = formatLength(metres, to);
    if (Math.abs(parseLength(tape, to) - metres) < 1e-12) return tape;
    return String(Number((metres / kUnits[to]).toPrecision(12)));
  };
  const fields = [...form.querySelectorAll('[name^="size-"], .item [data-part="0"], .item [data-part="1"], .item [data-part="2"]'),
                  form.elements['map-step'], form.elements['min-wall'], $('#step'),
                  ...document.querySelectorAll('[name^="place-"]')];
  for (const input of fields) {
    if (!input.value.trim()) continue;
    input.value = input.value.split('..').map(convert).join('..');
  }
}
form.elements.units.dataset.previous = form.elements.units.value || 'm';
// On the select's input, before the form reads it.
form.elements.units.addEventListener('input', () => {
  const units = form.elements.units;
  if ((units.dataset.previous || 'm') === (units.value || 'm')) return;
  convertLengths(units.dataset.previous || 'm', units.value || 'm');
  units.dataset.previous = units.value || 'm';
});

form.addEventListener('input', changed);
form.addEventListener('change', changed);
form.addEventListener('submit', (event) => event.preventDefault());
form.addEventListener('click', (event) => {
  if (event.target.classList.contains('remove')) {
    event.target.closest('.item').remove();
    changed();
  }
});
for (const kind of ['pair', 'speaker', 'sub', 'seat']) {
  $(`#add-${kind}`).addEventListener('click', () => {
    const { room, unit } = positions();
    const row = makeRow(kind);
    const r = room.map((x) => (Number.isFinite(x) ? x : 3));
    const values = kind === 'pair' ? [0.2 * r[1], 0.45 * r[0], 0.4 * r[2]]
                 : kind === 'sub' ? [0.3, 0.3, 0.3] : kind === 'seat' ? [r[0] / 2, 0.6 * r[1], 0.4 * r[2]] : [r[0] / 2, 0.2 * r[1], 0.4 * r[2]];
    values.forEach((v, i) => (row.querySelector(`[data-part="${i}"]`).value = formatLength(v, unit)));
    (kind === 'seat' ? $('#seat-list') : $('#source-list')).append(row);
    changed();
    row.querySelector('input').focus();
  });
}
window.addEventListener('hashchange', () => {
  if (location.hash !== lastHash) loadAddress();
});
// The handles keep their size on the screen as the plan's is changed.
new ResizeObserver((changes) => {
  planWidth_px = changes[changes.length - 1].contentRect.width;
  showPlan();
}).observe(planSvg);

// ---- Downloads and the room file.
function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  page.lastDownload = { name, bytes: typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes };
}

function fileError(text) {
  document.querySelector('output[data-for="file"]').textContent = text;
  if (text) page.errors.push(text);
}

// One command of the room's own arguments writing one file; the file's bytes.
async function roomFile(extra, name) {
  if (fieldErrors.length) throw new Error('a field above is wrong: correct it first');
  const answer = await live.run('room', [...roomArgs(), ...extra]);
  if (answer.exitCode !== 0) throw new Error(answer.stderr.trim() || `the engine ended with code ${answer.exitCode}`);
  const bytes = answer.files && answer.files[name];
  if (!bytes) throw new Error(`the engine wrote no ${name}`);
  return bytes;
}

async function offer(task) {
  try {
    fileError('');
    await task();
  } catch (error) {
    fileError(error.message);
  }
}

$('#download-csv').addEventListener('click', () => offer(async () => download('room.csv', await roomFile(['--csv', 'room.csv'], 'room.csv'), 'text/csv')));
$('#download-room').addEventListener('click', () => offer(async () => download('room.toml', await roomFile(['--save', 'room.toml'], 'room.toml'), 'application/toml')));
$('#download-svg').addEventListener('click', () => offer(async () => {
  if (!plot) throw new Error('no plot is drawn yet');
  download('room-plot.svg', toSvgDocument(plot), 'image/svg+xml');
}));
$('#download-png').addEventListener('click', () => offer(async () => {
  if (!plot) throw new Error('no plot is drawn yet');
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(plot.width);
  canvas.height = Math.round(plot.height);
  drawOnCanvas(canvas.getContext('2d'), plot);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  download('room-plot.png', new Uint8Array(await blob.arrayBuffer()), 'image/png');
}));

$('#load-room').addEventListener('change', (event) => offer(async () => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file) return;
  if (file.size > 1 << 20) throw new Error(`${file.name} is larger than 1 MiB, more than a room file may be`);
  const bytes = new Uint8Array(await file.arrayBuffer());
  // The engine reads it as the command line does, with its messages, and
  // writes it again in the one form the page reads.
  const answer = await live.run('room', ['--room-file', file.name, '--save', 'checked.toml'], { files: { [file.name]: bytes } });
  if (answer.exitCode !== 0) throw new Error(answer.stderr.trim() || `the engine could not read ${file.name}`);
  const checked = new TextDecoder().decode(answer.files['checked.toml']);
  const loaded = roomFileEntries(checked);
  const unknown = roomFileUnknownKeys(checked);
  // The page's own settings of the plot and the map stay as they are.
  const kept = entries.filter((e) => ['smooth', 'modes', 'metric', 'map-step', 'min-wall'].includes(e.key));
  fillForm(form, [...loaded, ...kept], makeRow);
  form.elements.units.dataset.previous = form.elements.units.value || 'm';
  changed();
  if (unknown.length)
    fileError(`${file.name}: the page has no field for ${unknown.join(', ')}; the rest is loaded`);
  page.loadedFile = file.name;
}));

$('#show-table').addEventListener('click', () => offer(async () => {
  const frame = $('#table-frame');
  const button = $('#show-table');
  if (!frame.hidden) {
    frame.hidden = true;
    button.setAttribute('aria-expanded', 'false');
    button.textContent = 'Show the levels as a table';
    return;
  }
  const csv = new TextDecoder().decode(await roomFile(['--csv', 'table.csv'], 'table.csv'));
  const rows = csv.trim().split('\n').slice(1).map((line) => line.split(','));
  const seats = [...new Set(rows.map((r) => r[1]))];
  const byFrequency = new Map();
  for (const [f, seat, level] of rows) {
    if (!byFrequency.has(f)) byFrequency.set(f, {});
    byFrequency.get(f)[seat] = level;
  }
  const heading = csv.split('\n')[0].split(',')[2];
  let html = `<table><caption>The level at each seat (${heading === 'level_db' ? 'dB' : heading.replace(/_/g, ' ')})</caption>` +
             `<thead><tr><th scope="col">Frequency, Hz</th>${seats.map((s) => `<th scope="col">Seat ${s}, dB</th>`).join('')}</tr></thead><tbody>`;
  for (const [f, levels] of byFrequency)
    html += `<tr><th scope="row">${Number(f).toFixed(1)}</th>${seats.map((s) => `<td>${Number(levels[s]).toFixed(2)}</td>`).join('')}</tr>`;
  frame.innerHTML = html + '</tbody></table>';
  frame.hidden = false;
  button.setAttribute('aria-expanded', 'true');
  button.textContent = 'Hide the table';
}));

// ---- The seat map and the placement search, in a worker of their own.
function searchError(text) {
  document.querySelector('output[data-for="search"]').textContent = text;
  if (text) page.errors.push(text);
}

async function runJob(label, command, args) {
  if (fieldErrors.length) {
    searchError('a field above is wrong: correct it first');
    return null;
  }
  searchError('');
  $('#job').hidden = false;
  $('#job-status').textContent = `${label}: starting`;
  $('#job-progress').removeAttribute('value');
  $('#run-seat-map').disabled = $('#run-place').disabled = true;
  const started = performance.now();
  try {
    const answer = await jobs.run(command, args, {
      onProgress: ({ done, total }) => {
        $('#job-progress').max = total || 1;
        $('#job-progress').value = done;
        $('#job-status').textContent = `${label}: ${done} of ${total}`;
      },
    });
    page.lastJob = { command, seconds: (performance.now() - started) / 1000, exitCode: answer.exitCode };
    if (answer.exitCode !== 0) {
      searchError(answer.stderr.trim() || `the engine ended with code ${answer.exitCode}`);
      return null;
    }
    return answer;
  } catch (error) {
    searchError(error.cancelled ? `${label}: cancelled` : error.message);
    return null;
  } finally {
    $('#job').hidden = true;
    $('#run-seat-map').disabled = $('#run-place').disabled = false;
  }
}

$('#cancel-job').addEventListener('click', () => jobs.cancel());

$('#run-seat-map').addEventListener('click', async () => {
  const mapArgs = roomArgs(), mapEntries = entries;
  const answer = await runJob('The seat map', 'draw', [...mapArgs, '--seat-map', 'seat-map.svg', '--plot-size', pictureSize()]);
  if (!answer) return;
  if (!answer.seatMap) {
    searchError('the engine drew no seat map');
    return;
  }
  showingMap = { drawing: normalise(answer.seatMap), view: answer.seatMapView ?? null, entries: mapEntries };
  showPlan();
  $('#plan-heading').textContent = 'Every seat position scored (dark is better)';
  $('#back-to-plan').hidden = false;
  page.seatMapShown = true;
});

function backToPlan() {
  showingMap = null;
  page.seatMapShown = false;
  $('#plan-heading').textContent = 'The room from above and from behind';
  $('#back-to-plan').hidden = true;
  showPlan();
}
$('#back-to-plan').addEventListener('click', backToPlan);

$('#run-place').addEventListener('click', async () => {
  const keep = ['size', 'units', 'absorption', 'band', 'points-per-octave', 'order', 'exact', 'speed-of-sound', 'metric', 'min-wall'];
  const args = ['place', ...toArgs(entries.filter((e) => keep.includes(e.key)))].slice(1);
  for (const name of ['front', 'apart', 'height', 'seat-front', 'seat-height', 'step']) {
    const text = document.querySelector(`[name="place-${name}"]`).value.trim();
    if (text) args.push(`--${name}`, text);
  }
  args.push('--top', '5', '--csv', 'place.csv');
  const answer = await runJob('The search', 'place', args);
  if (!answer) return;
  const csv = new TextDecoder().decode(answer.files['place.csv']).trim().split('\n');
  const unit = form.elements.units.value || 'm';
  const columns = csv[0].split(',');
  const at = (name) => columns.indexOf(name);
  placeResults = csv.slice(1).map((line) => {
    const v = line.split(',');
    const len = (name) => parseLength(v[at(name)], unit);
    return { text: { front: v[at('front')], apart: v[at('apart')], height: v[at('height')], seat: v[at('seat_front')] },
             front_m: len('front'), apart_m: len('apart'), height_m: len('height'), seat_m: len('seat_front'),
             score: Number(v[at('score')]) };
  });
  const seatHeight = document.querySelector('[name="place-seat-height"]').value.trim() || formatLength(1, unit);
  const list = $('#place-results');
  list.replaceChildren(...placeResults.map((p, i) => {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `Apply: the pair ${p.text.front} from the front wall, ${p.text.apart} apart, ${p.text.height} high; ` +
                         `the seat at ${p.text.seat}; score ${p.score.toFixed(2)} dB`;
    button.addEventListener('click', () => applyPlacement(i, seatHeight));
    li.append(button);
    return li;
  }));
  page.placeResults = placeResults.map((p) => ({ ...p.text, score: p.score }));
  showPlan();
});

planSvg.addEventListener('click', (event) => {
  const g = event.target.closest('.place-result');
  if (g) applyPlacement(Number(g.dataset.rank) - 1, document.querySelector('[name="place-seat-height"]').value.trim() || '1');
});
planSvg.addEventListener('keydown', (event) => {
  const g = event.target.closest('.place-result');
  if (g && (event.key === 'Enter' || event.key === ' ')) {
    event.preventDefault();
    applyPlacement(Number(g.dataset.rank) - 1, document.querySelector('[name="place-seat-height"]').value.trim() || '1');
  }
});

// A placement the search found: the pair and the first seat where it says,
// the other speakers, subwoofers and seats kept.
function applyPlacement(index, seatHeight) {
  const p = placeResults[index];
  if (!p) return;
  const { room, unit } = positions();
  form.querySelectorAll('#source-list > .item[data-kind="speaker"]').forEach((row) => row.remove());
  let pair = form.querySelector('#source-list > .item[data-kind="pair"]');
  if (!pair) {
    pair = makeRow('pair');
    $('#source-list').prepend(pair);
  }
  [p.text.front, p.text.apart, p.text.height].forEach((t, i) => (pair.querySelector(`[data-part="${i}"]`).value = t));
  let seat = form.querySelector('#seat-list > .item');
  if (!seat) {
    seat = makeRow('seat');
    $('#seat-list').append(seat);
  }
  let height = seatHeight;
  try {
    height = formatLength(parseLength(seatHeight, unit), unit);
  } catch {
    // Kept as typed, for the engine to judge.
  }
  [formatLength(room[0] / 2, unit), p.text.seat, height].forEach((t, i) => (seat.querySelector(`[data-part="${i}"]`).value = t));
  placeResults = [];
  changed();
}

loadAddress();
