// The engine's pictures (the plot, the plan, the seat map) as the program
// lays them out: a width by a height in the picture's own units, y downward,
// and shapes drawn in order, each a path, a circle or a line of text tagged
// with its role. This draws one into SVG text or onto a canvas, so the page
// shows, and downloads, the very picture `--plot` or `--plan` makes.

const kRoles = ['Decoration', 'Frame', 'Grid', 'Curve', 'TickLabel', 'AxisTitle', 'Title', 'Legend', 'Mode', 'Wall',
                'Source', 'Seat', 'Dimension', 'MapCell', 'ColourScale'];
const kHAlign = ['left', 'centre', 'right'];
const kVAlign = ['top', 'middle', 'bottom'];

// The font's ascent and descent as parts of its size (DejaVu Sans, which the
// program's own pictures use): a text's box is aligned on its point, as the
// program aligns it, whatever the browser's baselines.
const kAscent = 0.928, kDescent = 0.236;
export const kFontFamily = '"DejaVu Sans", Verdana, sans-serif';

function colourOf(c, fallback = 'rgb(0,0,0)') {
  if (c === undefined || c === null) return fallback;
  if (typeof c === 'string') return c;
  let r, g, b, a;
  if (Array.isArray(c)) [r, g, b, a = 1] = c;
  else ({ r, g, b } = c), (a = c.alpha ?? c.a ?? 1);
  const k = Math.max(r, g, b) > 1 ? 1 : 255;
  return `rgba(${Math.round(r * k)},${Math.round(g * k)},${Math.round(b * k)},${+a.toFixed(4)})`;
}

const pointOf = (p) => (Array.isArray(p) ? { x: p[0], y: p[1] } : { x: p.x, y: p.y });

function nameOf(value, names) {
  if (typeof value === 'number') return names[value] ?? names[0];
  const lower = String(value ?? names[0]).toLowerCase();
  return lower === 'center' ? 'centre' : lower;
}

function penOf(pen = {}) {
  return { colour: colourOf(pen.colour ?? pen.color), width: pen.width ?? 1, dashes: pen.dashes ?? [] };
}

// One shape as plain values, whether the engine nests its body (path,
// circle, text) or writes its fields beside the kind.
function shapeOf(s) {
  const kind = String(s.kind ?? s.type ?? '').toLowerCase();
  const role = typeof s.role === 'number' ? kRoles[s.role] : s.role;
  if (kind === 'circle') {
    const c = s.circle ?? s;
    return { kind, role, centre: pointOf(c.centre ?? c.center), radius: c.radius, stroked: c.stroked ?? true,
             pen: penOf(c.pen), filled: c.filled ?? false, fill: colourOf(c.fill) };
  }
  if (kind === 'text') {
    const t = typeof s.text === 'object' && s.text !== null ? s.text : s;
    return { kind, role, at: pointOf(t.at), text: String(t.text ?? ''), size: t.size ?? 12, bold: !!t.bold,
             colour: colourOf(t.colour ?? t.color), hAlign: nameOf(t.hAlign ?? t.halign, kHAlign),
             vAlign: nameOf(t.vAlign ?? t.valign, kVAlign), angle: t.angle_deg ?? t.angle ?? 0 };
  }
  const p = s.path ?? s;
  return { kind: 'path', role, points: (p.points ?? []).map(pointOf), closed: !!p.closed, stroked: p.stroked ?? true,
           pen: penOf(p.pen), filled: !!p.filled, fill: colourOf(p.fill) };
}

// The drawing as plain values: {width, height, background, shapes}.
export function normalise(drawing) {
  if (!drawing || typeof drawing !== 'object') throw new Error('the engine sent no picture');
  const shapes = (drawing.shapes ?? []).map(shapeOf);
  return { width: drawing.width, height: drawing.height, background: colourOf(drawing.background, '#fff'), shapes };
}

// Where a text's baseline lies below its point, by its vertical alignment.
function baselineShift(shape) {
  if (shape.vAlign === 'top') return kAscent * shape.size;
  if (shape.vAlign === 'middle') return (kAscent - (kAscent + kDescent) / 2) * shape.size;
  return -kDescent * shape.size;
}

const escape = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const n = (x) => +x.toFixed(3);

function svgStroke(stroked, pen) {
  if (!stroked) return ' stroke="none"';
  let out = ` stroke="${pen.colour}" stroke-width="${n(pen.width)}" stroke-linejoin="round" stroke-linecap="butt"`;
  if (pen.dashes.length) out += ` stroke-dasharray="${pen.dashes.map(n).join(' ')}"`;
  return out;
}

// One shape as SVG markup.
export function shapeSvg(s) {
  const role = s.role ? ` data-role="${escape(String(s.role))}"` : '';
  if (s.kind === 'circle')
    return `<circle${role} cx="${n(s.centre.x)}" cy="${n(s.centre.y)}" r="${n(s.radius)}" fill="${s.filled ? s.fill : 'none'}"` +
           `${svgStroke(s.stroked, s.pen)}/>`;
  if (s.kind === 'text') {
    const anchor = s.hAlign === 'left' ? 'start' : s.hAlign === 'right' ? 'end' : 'middle';
    const turn = s.angle ? ` rotate(${n(-s.angle)})` : '';
    return `<text${role} transform="translate(${n(s.at.x)} ${n(s.at.y)})${turn}" y="${n(baselineShift(s))}" ` +
           `font-size="${n(s.size)}"${s.bold ? ' font-weight="bold"' : ''} text-anchor="${anchor}" fill="${s.colour}">` +
           `${escape(s.text)}</text>`;
  }
  if (!s.points.length) return '';
  const d = s.points.map((p, i) => `${i ? 'L' : 'M'}${n(p.x)} ${n(p.y)}`).join('') + (s.closed ? 'Z' : '');
  return `<path${role} d="${d}" fill="${s.filled ? s.fill : 'none'}"${svgStroke(s.stroked, s.pen)}/>`;
}

// The shapes' markup, those the filter keeps.
export function shapesSvg(drawing, keep = () => true) {
  return drawing.shapes.filter(keep).map(shapeSvg).join('');
}

// A whole SVG document of the drawing, as a file to download.
export function toSvgDocument(drawing) {
  return `<?xml version="1.0" encoding="UTF-8"?>\n` +
         `<svg xmlns="http://www.w3.org/2000/svg" width="${n(drawing.width)}" height="${n(drawing.height)}" ` +
         `viewBox="0 0 ${n(drawing.width)} ${n(drawing.height)}" font-family='${kFontFamily}'>\n` +
         `<rect width="100%" height="100%" fill="${drawing.background}"/>\n${shapesSvg(drawing)}\n</svg>\n`;
}

// The drawing onto a 2-D canvas context, `scale` device pixels a unit.
export function drawOnCanvas(context, drawing, scale = 1) {
  context.save();
  context.scale(scale, scale);
  context.fillStyle = drawing.background;
  context.fillRect(0, 0, drawing.width, drawing.height);
  for (const s of drawing.shapes) {
    if (s.kind === 'text') {
      context.save();
      context.translate(s.at.x, s.at.y);
      if (s.angle) context.rotate(-s.angle * Math.PI / 180);
      context.font = `${s.bold ? 'bold ' : ''}${s.size}px ${kFontFamily}`;
      context.textAlign = s.hAlign === 'left' ? 'left' : s.hAlign === 'right' ? 'right' : 'center';
      context.textBaseline = 'alphabetic';
      context.fillStyle = s.colour;
      context.fillText(s.text, 0, baselineShift(s));
      context.restore();
      continue;
    }
    context.beginPath();
    if (s.kind === 'circle') {
      context.arc(s.centre.x, s.centre.y, s.radius, 0, 2 * Math.PI);
    } else {
      if (!s.points.length) continue;
      s.points.forEach((p, i) => (i ? context.lineTo(p.x, p.y) : context.moveTo(p.x, p.y)));
      if (s.closed) context.closePath();
    }
    if (s.filled) {
      context.fillStyle = s.fill;
      context.fill();
    }
    if (s.stroked) {
      context.strokeStyle = s.pen.colour;
      context.lineWidth = s.pen.width;
      context.lineJoin = 'round';
      context.setLineDash(s.pen.dashes);
      context.stroke();
    }
  }
  context.restore();
}

// The texts of a role, in drawing order (a title, the legend's lines).
export const textsOf = (drawing, role) => drawing.shapes.filter((s) => s.kind === 'text' && s.role === role).map((s) => s.text);

// The box the shapes cover, {x, y, width, height}, a text's by an estimate
// of its width (0.6 of its size a character), with a margin around it: a
// plan drawn as large as its panel allows.
export function extentOf(drawing, margin = 0) {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  const add = (x, y) => {
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  };
  for (const s of drawing.shapes) {
    if (s.kind === 'path') for (const p of s.points) add(p.x, p.y);
    else if (s.kind === 'circle') {
      add(s.centre.x - s.radius, s.centre.y - s.radius);
      add(s.centre.x + s.radius, s.centre.y + s.radius);
    } else {
      const reach = Math.max(s.size, 0.6 * s.size * s.text.length);
      add(s.at.x - reach, s.at.y - reach);
      add(s.at.x + reach, s.at.y + reach);
    }
  }
  if (!(x1 > x0)) return { x: 0, y: 0, width: drawing.width, height: drawing.height };
  x0 = Math.max(0, x0 - margin); y0 = Math.max(0, y0 - margin);
  x1 = Math.min(drawing.width, x1 + margin); y1 = Math.min(drawing.height, y1 + margin);
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}
