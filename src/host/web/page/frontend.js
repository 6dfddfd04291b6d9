// The page's side of the program (linked after the generated module code, so
// it sees the module's heap and exports). It shows the PC's screen on the
// canvas, hands the keys to the program, offers the print jobs as downloads
// with a picture of the page, keeps MURAVPR.INI in the browser's storage and
// saves the graph as a PNG.
(function () {
  'use strict';

  const SETTINGS_KEY = 'muravel:MURAVPR.INI';
  const page = {};
  Module.muravelPage = page;

  let screen = null;          // what muravel_web_screen() last gave, read out
  let baseImage = null;       // the screen at the PC's resolution, cursor left out
  let pcCanvas = null;        // that picture, one canvas pixel per PC pixel
  let display = null;         // the canvas on the page
  let wakeProgram = null;     // resolves the program's key wait
  let running = false;
  let cursorOn = true;
  let shownVersion = -1;
  let shownGraphics = -1;
  let fittedRatio = 0;        // the pixel density the canvas was sized for

  // The screen struct of WebPage.cpp, 32-bit fields in order.
  function readScreen() {
    const at = _muravel_web_screen() >> 2;
    const f = (i) => HEAP32[at + i];
    const palette = [];
    for (let n = 0; n < 16; ++n) palette.push(HEAPU32[at + 12 + n]);
    return {
      version: f(0), graphics: f(1) !== 0, width: f(2), height: f(3), cellWidth: f(4), cellHeight: f(5),
      cursorVisible: f(6) !== 0, cursorRow: f(7), cursorColumn: f(8), cursorFirst: f(9), cursorLast: f(10),
      colourCount: f(11), palette, cells: f(28), glyphs: f(29), pixels: f(30),
    };
  }

  // 0xRRGGBB as the bytes of an ImageData pixel read as one little-endian word.
  const rgba = (rgb) => (0xFF000000 | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)) >>> 0;

  function render(s) {
    if (!baseImage || baseImage.width !== s.width || baseImage.height !== s.height)
      baseImage = new ImageData(s.width, s.height);
    const out = new Uint32Array(baseImage.data.buffer);
    const colours = s.palette.map(rgba);
    if (s.graphics) {
      // A two-colour mode shows 0 black and every other number white.
      const table = new Uint32Array(256);
      for (let n = 0; n < 256; ++n) table[n] = s.colourCount === 2 ? colours[n ? 1 : 0] : colours[n & 15];
      const pixels = HEAPU8.subarray(s.pixels, s.pixels + s.width * s.height);
      for (let i = 0; i < pixels.length; ++i) out[i] = table[pixels[i]];
      return;
    }
    // The attribute's low four bits colour the glyph, bits 4 to 6 the
    // background; the blink bit is not shown.
    const cw = s.cellWidth, ch = s.cellHeight, glyphs = s.glyphs >> 1;
    for (let row = 0; row < 25; ++row) {
      for (let column = 0; column < 80; ++column) {
        const cell = s.cells + 2 * (row * 80 + column);
        const code = HEAPU8[cell], attribute = HEAPU8[cell + 1];
        const fg = colours[attribute & 15], bg = colours[(attribute >> 4) & 7];
        for (let y = 0; y < ch; ++y) {
          const bits = HEAPU16[glyphs + code * ch + y];
          let o = (row * ch + y) * s.width + column * cw;
          for (let x = cw - 1; x >= 0; --x) out[o++] = (bits >> x) & 1 ? fg : bg;
        }
      }
    }
  }

  // The picture with the cursor, if it shows now, onto the PC-sized canvas,
  // then scaled onto the page's canvas without smoothing.
  function compose() {
    if (!baseImage) return;
    const context = pcCanvas.getContext('2d');
    if (pcCanvas.width !== baseImage.width || pcCanvas.height !== baseImage.height) {
      pcCanvas.width = baseImage.width;
      pcCanvas.height = baseImage.height;
    }
    context.putImageData(baseImage, 0, 0);
    const s = screen;
    if (s && !s.graphics && s.cursorVisible && cursorOn) {
      // The cursor takes the colour of its cell's foreground, as the CRT
      // controller drew it.
      const attribute = HEAPU8[s.cells + 2 * (s.cursorRow * 80 + s.cursorColumn) + 1];
      const rgb = s.palette[attribute & 15];
      context.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
      context.fillRect(s.cursorColumn * s.cellWidth, s.cursorRow * s.cellHeight + s.cursorFirst, s.cellWidth,
                       s.cursorLast - s.cursorFirst + 1);
    }
    const target = display.getContext('2d');
    target.imageSmoothingEnabled = false;
    target.drawImage(pcCanvas, 0, 0, display.width, display.height);
  }

  // The canvas takes the room it has at 4:3, its backing store in device
  // pixels so that the PC's pixels stay sharp on any display.
  function fitDisplay() {
    // As wide as its column, as high as the window leaves below the page's
    // text and above the buttons.
    const box = display.parentElement.getBoundingClientRect();
    const top = box.top + window.scrollY;
    const room = window.innerHeight - top - 56;
    const cssWidth = Math.max(320, Math.floor(Math.min(box.width, room * 4 / 3)));
    const cssHeight = Math.floor(cssWidth * 3 / 4);
    const ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    display.style.width = cssWidth + 'px';
    display.style.height = cssHeight + 'px';
    const w = Math.round(cssWidth * ratio), h = Math.round(cssHeight * ratio);
    if (display.width !== w || display.height !== h) {
      display.width = w;
      display.height = h;
    }
    compose();
  }

  page.present = function () {
    screen = readScreen();
    if (screen.version !== shownVersion || (screen.graphics ? 1 : 0) !== shownGraphics) {
      render(screen);
      shownVersion = screen.version;
      shownGraphics = screen.graphics ? 1 : 0;
    }
    cursorOn = true;
    compose();
    document.getElementById('save-png').disabled = !screen.graphics;
    if (page.menuShownAt === undefined) {
      page.menuShownAt = performance.now();
      document.body.dataset.ready = 'yes';
    }
  };

  page.keyArrived = function () {
    return new Promise((resolve) => { wakeProgram = resolve; });
  };

  function withStrings(strings, use) {
    const pointers = strings.map((text) => {
      const size = lengthBytesUTF8(text) + 1;
      const pointer = _malloc(size);
      stringToUTF8(text, pointer, size);
      return pointer;
    });
    try { return use(...pointers); } finally { pointers.forEach((p) => _free(p)); }
  }

  function modifiersOf(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
           (event.getModifierState && event.getModifierState('NumLock') ? 16 : 0);
  }

  function onKeyDown(event) {
    if (event.isComposing) return;
    if (!running) {
      if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key)) return;
      event.preventDefault();
      start();
      return;
    }
    const taken = withStrings([event.code, event.key], (code, key) => _muravel_web_key(code, key, modifiersOf(event)));
    if (!taken) return;
    event.preventDefault();
    if (wakeProgram) {
      const wake = wakeProgram;
      wakeProgram = null;
      wake();
    }
  }

  function setStatus(text) {
    document.getElementById('status').textContent = text;
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return link.href;
  }

  page.printJob = function (port, bytes, length, width, height, pixels, pages) {
    const name = 'LPT' + port + '.PRN';
    const job = HEAPU8.slice(bytes, bytes + length);
    page.lastJob = { name, bytes: job };
    download(new Blob([job], { type: 'application/octet-stream' }), name);
    const panel = document.getElementById('printout');
    panel.hidden = false;
    const again = document.getElementById('print-again');
    again.onclick = () => download(new Blob([job], { type: 'application/octet-stream' }), name);
    again.textContent = 'Save ' + name + ' again';
    const canvas = document.getElementById('page');
    if (width > 0 && height > 0) {
      canvas.width = width;
      canvas.height = height;
      const image = new ImageData(width, height);
      const out = new Uint32Array(image.data.buffer);
      const dots = HEAPU8.subarray(pixels, pixels + width * height);
      for (let i = 0; i < dots.length; ++i) out[i] = dots[i] ? 0xFF000000 : 0xFFFFFFFF;
      canvas.getContext('2d').putImageData(image, 0, 0);
      canvas.hidden = false;
    } else {
      canvas.hidden = true;
    }
    document.getElementById('printout-caption').textContent =
      name + ': ' + length.toLocaleString('en') + ' bytes' + (pages > 1 ? ', ' + pages + ' pages (the first shown)' : '') +
      (width > 0 ? '' : ', nothing to draw');
    setStatus('Printed to ' + name + ', ' + length.toLocaleString('en') + ' bytes.');
  };

  page.status = setStatus;

  page.settingsSaved = function (bytes, length) {
    let text = '';
    for (let i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
    try {
      localStorage.setItem(SETTINGS_KEY, text);
    } catch (error) {
      setStatus('The browser did not keep MURAVPR.INI: ' + error.message);
    }
  };

  function storedSettings() {
    try { return localStorage.getItem(SETTINGS_KEY); } catch (error) { return null; }
  }

  page.ended = function (code, message) {
    running = false;
    setStatus((message ? 'The program stopped: ' + message + '. ' : 'The program has ended. ') +
              'Press a key to start it again.');
    // A set-up kept in the browser that stops the program (a settings file
    // it cannot read) would stop it at every start: offer to forget it.
    document.getElementById('forget-settings').hidden = !(message && storedSettings() !== null);
  };

  function forgetSettings() {
    try { localStorage.removeItem(SETTINGS_KEY); } catch (error) { /* nothing kept to remove */ }
    _muravel_web_forget_settings();
    document.getElementById('forget-settings').hidden = true;
    display.focus({ preventScroll: true });
    start();
  }

  function loadSettings() {
    const text = storedSettings();
    if (text === null) return;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
    const pointer = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, pointer);
    _muravel_web_put_settings(pointer, bytes.length);
    _free(pointer);
  }

  function start() {
    running = true;
    setStatus('');
    document.getElementById('forget-settings').hidden = true;
    loadSettings();
    const adapter = new URLSearchParams(location.search).get('adapter') || 'vga';
    // The run goes on in the key waits; the call returns at the first one.
    withStrings([adapter], (name) => _muravel_web_run(name));
  }

  // ---- The graph as an indexed-colour PNG, palette index = colour number.

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }
  // zlib data in stored blocks, for a browser without CompressionStream.
  function zlibStored(data) {
    const blocks = Math.max(1, Math.ceil(data.length / 65535));
    const out = new Uint8Array(2 + data.length + 5 * blocks + 4);
    out[0] = 0x78; out[1] = 0x01;
    let o = 2;
    for (let b = 0; b < blocks; ++b) {
      const part = data.subarray(b * 65535, Math.min(data.length, (b + 1) * 65535));
      out[o++] = b === blocks - 1 ? 1 : 0;
      out[o++] = part.length & 0xFF; out[o++] = part.length >> 8;
      out[o++] = ~part.length & 0xFF; out[o++] = (~part.length >> 8) & 0xFF;
      out.set(part, o);
      o += part.length;
    }
    let a = 1, d = 0;
    for (let i = 0; i < data.length; ++i) { a = (a + data[i]) % 65521; d = (d + a) % 65521; }
    new DataView(out.buffer).setUint32(o, ((d << 16) | a) >>> 0);
    return out;
  }
  async function deflate(data) {
    if (typeof CompressionStream !== 'function') return zlibStored(data);
    const stream = new Blob([data]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  async function graphPng() {
    const s = readScreen();
    if (!s.graphics) return null;
    const colours = s.colourCount;
    const depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
    const rowBytes = Math.ceil(s.width * depth / 8);
    const raw = new Uint8Array((rowBytes + 1) * s.height);
    const pixels = HEAPU8.subarray(s.pixels, s.pixels + s.width * s.height);
    for (let y = 0; y < s.height; ++y) {
      const o = y * (rowBytes + 1) + 1;  // filter byte 0: none
      for (let x = 0; x < s.width; ++x) {
        const bit = x * depth;
        raw[o + (bit >> 3)] |= (pixels[y * s.width + x] & ((1 << depth) - 1)) << (8 - depth - (bit & 7));
      }
    }
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, s.width);
    view.setUint32(4, s.height);
    header[8] = depth; header[9] = 3;  // indexed colour
    const palette = new Uint8Array(3 * colours);
    for (let n = 0; n < colours; ++n) {
      palette[3 * n] = s.palette[n] >> 16; palette[3 * n + 1] = (s.palette[n] >> 8) & 0xFF; palette[3 * n + 2] = s.palette[n] & 0xFF;
    }
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, chunk('IHDR', header), chunk('PLTE', palette), chunk('IDAT', await deflate(raw)),
                     chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
  }
  page.graphPng = graphPng;

  // The picture the canvas shows, read back at the PC's resolution: the
  // middle of every PC pixel on the page's canvas, as 0xRRGGBB.
  page.shownPixels = function () {
    const s = screen;
    const w = display.width, h = display.height;
    const data = display.getContext('2d').getImageData(0, 0, w, h).data;
    const out = new Array(s.width * s.height);
    for (let y = 0; y < s.height; ++y) {
      const dy = Math.floor((y + 0.5) * h / s.height);
      for (let x = 0; x < s.width; ++x) {
        const o = 4 * (dy * w + Math.floor((x + 0.5) * w / s.width));
        out[y * s.width + x] = (data[o] << 16) | (data[o + 1] << 8) | data[o + 2];
      }
    }
    return { width: s.width, height: s.height, pixels: out };
  };
  // Where the text screen's cursor is and how large a cell is, in the PC's
  // pixels.
  page.cursor = () => screen && !screen.graphics && {
    row: screen.cursorRow, column: screen.cursorColumn, visible: screen.cursorVisible,
    cellWidth: screen.cellWidth, cellHeight: screen.cellHeight, width: screen.width, height: screen.height,
  };
  page.screenText = () => UTF8ToString(_muravel_web_screen_text());
  page.running = () => running;

  function setUp() {
    display = document.getElementById('screen');
    pcCanvas = document.createElement('canvas');
    new ResizeObserver(fitDisplay).observe(display.parentElement);
    window.addEventListener('resize', fitDisplay);

    document.addEventListener('keydown', onKeyDown);
    display.addEventListener('mousedown', () => display.focus({ preventScroll: true }));
    document.getElementById('forget-settings').addEventListener('click', forgetSettings);
    document.getElementById('save-png').addEventListener('click', async () => {
      const png = await graphPng();
      if (png) download(png, 'MURAVEL.PNG');
      display.focus({ preventScroll: true });
    });
    // The PC's cursor blinks about twice a second. A change of the display's
    // pixel density (another monitor) need not resize anything, so it is
    // looked for at the same pace.
    setInterval(() => {
      if ((window.devicePixelRatio || 1) !== fittedRatio) fitDisplay();
      if (!screen || screen.graphics || !screen.cursorVisible) return;
      cursorOn = !cursorOn;
      compose();
    }, 267);
    fitDisplay();
    display.focus({ preventScroll: true });
    start();
  }

  Module.onRuntimeInitialized = setUp;
})();
