// The trace viewer's page: the film strip of the presented frames, the
// chosen frame large, the LCD registers of the chosen line, the findings on
// the frame timeline, and a pixel's story on a click.  Everything comes from
// the server's routes (replay/view_server.cpp); nothing is fetched from
// elsewhere.

const state = { trace: null, presented: [], frame: -1, line: 0, pixel: null, scale: 2 };
const $ = (id) => document.getElementById(id);

async function json(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`${url}: ${r.status} ${await r.text()}`);
  return r.json();
}

async function rgb555(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return new Uint16Array(await r.arrayBuffer());
}

// RGB555 pixels into a canvas of the given size.
function paint(canvas, pixels, width, height) {
  const ctx = canvas.getContext('2d');
  const image = ctx.createImageData(width, height);
  for (let k = 0; k < width * height; ++k) {
    const p = pixels[k];
    image.data[4 * k] = (p & 31) << 3;
    image.data[4 * k + 1] = ((p >> 5) & 31) << 3;
    image.data[4 * k + 2] = ((p >> 10) & 31) << 3;
    image.data[4 * k + 3] = 255;
  }
  ctx.putImageData(image, 0, 0);
}

function cssColour(hex) {
  const p = parseInt(hex, 16);
  return `rgb(${(p & 31) << 3}, ${((p >> 5) & 31) << 3}, ${((p >> 10) & 31) << 3})`;
}

// ----------------------------------------------------------- film strip

function buildStrip() {
  const strip = $('strip');
  const observer = new IntersectionObserver((entries) => {
    for (const e of entries) {
      if (!e.isIntersecting) continue;
      const canvas = e.target;
      observer.unobserve(canvas);
      rgb555(`/api/frames/${canvas.dataset.frame}/thumbnail`).then((px) => paint(canvas, px, 60, 40)).catch(() => {});
    }
  }, { root: strip });
  for (const frame of state.presented) {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.frame = frame;
    button.title = `frame ${frame}`;
    const canvas = document.createElement('canvas');
    canvas.width = 60;
    canvas.height = 40;
    canvas.dataset.frame = frame;
    button.append(canvas, document.createTextNode(String(frame)));
    button.addEventListener('click', () => showFrame(frame));
    li.append(button);
    strip.append(li);
    observer.observe(canvas);
  }
}

function buildTimeline() {
  const timeline = $('timeline');
  for (const f of state.trace.frames) {
    const li = document.createElement('li');
    li.dataset.frame = f.frame;
    if (f.findings.length) {
      li.className = 'finding';
      li.title = `frame ${f.frame}: ` + f.findings.map((x) => x.id).join(', ');
    }
    timeline.append(li);
  }
}

function showFindings() {
  const list = $('findings');
  list.textContent = '';
  const f = state.trace.frames.find((x) => x.frame === state.frame);
  for (const li of $('timeline').children) li.classList.toggle('current', Number(li.dataset.frame) === state.frame);
  if (!f || !f.findings.length) {
    const li = document.createElement('li');
    li.textContent = 'No findings in this frame.';
    list.append(li);
    return;
  }
  for (const x of f.findings) {
    const li = document.createElement('li');
    li.textContent = `${x.id} (#${x.number}): ${x.fix}`;
    list.append(li);
  }
}

// -------------------------------------------------------------- frame

async function showFrame(frame) {
  state.frame = frame;
  $('frame-number').textContent = frame;
  for (const b of $('strip').querySelectorAll('button')) {
    const current = Number(b.dataset.frame) === frame;
    b.setAttribute('aria-current', current ? 'true' : 'false');
    if (current) b.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
  showFindings();
  const pixels = await rgb555(`/api/frames/${frame}/picture`);
  if (state.frame !== frame) return;
  paint($('picture'), pixels, 240, 160);
  document.body.dataset.frameShown = frame;
  await showLine(state.line);
  if (state.pixel) await showPixel(state.pixel[0], state.pixel[1]);
}

function applyScale() {
  const c = $('picture');
  c.style.width = `${240 * state.scale}px`;
  c.style.height = `${160 * state.scale}px`;
  placeMarker();
}

function placeMarker() {
  const m = $('line-marker');
  m.style.top = `${state.line * state.scale}px`;
  m.style.height = `${state.scale}px`;
  const p = $('pixel-marker');
  p.hidden = !state.pixel;
  if (state.pixel) {
    p.style.left = `${state.pixel[0] * state.scale}px`;
    p.style.top = `${state.pixel[1] * state.scale}px`;
    p.style.width = p.style.height = `${state.scale}px`;
  }
}

// ------------------------------------------------------------ registers

async function showLine(line) {
  state.line = line;
  $('line-number').textContent = line;
  placeMarker();
  const frame = state.frame;
  const answer = await json(`/api/frames/${frame}/lines/${line}`);
  if (state.frame !== frame || state.line !== line) return;
  $('registers-line').textContent = line;
  const body = $('registers').tBodies[0];
  body.textContent = '';
  for (const r of answer.registers || []) {
    const tr = body.insertRow();
    tr.dataset.register = r.name;
    tr.insertCell().textContent = r.name;
    tr.insertCell().textContent = r.offset;
    tr.insertCell().textContent = r.value;
    tr.insertCell().textContent = Object.entries(r.fields).map(([k, v]) => `${k}=${v}`).join(' ');
  }
  $('registers').dataset.line = line;
}

// -------------------------------------------------------------- story

// A story value as nested lists: objects as definition lists, lists as
// ordered lists, in the order the server told them.
function render(value) {
  if (Array.isArray(value) && value.length === 0) return document.createTextNode('none');
  if (Array.isArray(value)) {
    const ol = document.createElement('ol');
    for (const v of value) {
      const li = document.createElement('li');
      li.append(render(v));
      ol.append(li);
    }
    return ol;
  }
  if (value !== null && typeof value === 'object') {
    const dl = document.createElement('dl');
    for (const [k, v] of Object.entries(value)) {
      const dt = document.createElement('dt');
      dt.textContent = k.replaceAll('_', ' ') + ':';
      const dd = document.createElement('dd');
      dd.append(render(v));
      dl.append(dt, dd);
    }
    return dl;
  }
  return document.createTextNode(value === true ? 'yes' : value === false ? 'no' : String(value));
}

async function showPixel(x, y) {
  state.pixel = [x, y];
  placeMarker();
  const frame = state.frame;
  const s = await json(`/api/frames/${frame}/pixels/${x}/${y}`);
  if (state.frame !== frame) return;
  $('pixel-at').textContent = `(${x}, ${y}) of frame ${frame}`;
  const p = $('story-colour');
  p.dataset.colour = s.colour;
  p.dataset.x = x;
  p.dataset.y = y;
  $('swatch').style.background = cssColour(s.colour);
  $('colour-text').textContent = `${s.colour} ${s.presented.rgb}` + (s.presented.agrees ? '' : ' (not the picture’s pixel!)');
  const story = $('story');
  story.textContent = '';
  story.append(render(s));
}

// -------------------------------------------------------------- keys

function step(list, current, by) {
  const k = list.indexOf(current) + by;
  return list[Math.max(0, Math.min(list.length - 1, k))];
}

document.addEventListener('keydown', (e) => {
  if (!state.trace || e.target.tagName === 'SELECT') return;
  if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
    showFrame(step(state.presented, state.frame, e.key === 'ArrowLeft' ? -1 : 1));
  } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
    showLine(Math.max(0, Math.min(159, state.line + (e.key === 'ArrowUp' ? -1 : 1))));
  } else {
    return;
  }
  e.preventDefault();
});

async function start() {
  state.trace = await json('/api/trace');
  state.presented = state.trace.frames.filter((f) => f.presented).map((f) => f.frame);
  $('trace-info').textContent = `${state.trace.trace}: ${state.trace.renderer} renderer, recorded by ` +
    `${state.trace.recorded_by}; ${state.trace.frames.length} frames, ${state.presented.length} presented`;
  buildStrip();
  buildTimeline();
  $('scale').addEventListener('change', (e) => { state.scale = Number(e.target.value); applyScale(); });
  $('picture').addEventListener('click', (e) => {
    const r = e.target.getBoundingClientRect();
    const x = Math.min(239, Math.floor((e.clientX - r.left) / state.scale));
    const y = Math.min(159, Math.floor((e.clientY - r.top) / state.scale));
    showLine(y);
    showPixel(x, y);
  });
  applyScale();
  if (state.presented.length) await showFrame(state.presented[0]);
  document.body.dataset.ready = 'true';
}

start().catch((e) => { $('trace-info').textContent = String(e); });
