// The viewer of `pixtrel-replay view` tested as a person uses it, in headless
// Chromium (Debian's chromium) driven by puppeteer-core (pinned in
// package-lock.json, installed by tools/setup.sh):
//
//   node viewer-test.mjs PIXTREL_REPLAY TRACE [SCREENSHOT.png]
//
// First the server's refusals, over plain HTTP: a foreign Host header, a path
// outside its routes, frames, lines and pixels out of range, each a 4xx, and
// the server still serving after them.  Then the page: the film strip holds
// the trace's presented frames (as `pixtrel-replay info` counts them); a
// click on the pixel at the left edge of WIN0 shows a story whose colour is
// that pixel of the picture on the page, and is `explain`'s for it; the
// arrow keys move the line and the register table follows (VCOUNT reads the
// line), and the frame; the findings timeline marks the frames with findings
// and a frame shown lists its own.  Where Chromium cannot run, it says so and passes
// with the rest checked.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [tool, trace, screenshot] = process.argv.slice(2);
if (!tool || !trace) {
  console.error('usage: node viewer-test.mjs PIXTREL_REPLAY TRACE [SCREENSHOT.png]');
  process.exit(2);
}

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  if (!ok) failures += 1;
}

// GET with a Host header of our choosing.
function get(port, route, host = `127.0.0.1:${port}`, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: route, method, headers: { Host: host } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

// The server, and the port it prints.
function startServer() {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const server = spawn(tool, ['view', trace], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/at http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ server, port: Number(m[1]), started });
    });
    server.on('exit', (code) => reject(new Error(`view ended with status ${code} before serving: ${out}`)));
  });
}

async function refusals(port) {
  const foreign = await get(port, '/api/trace', `evil.example:${port}`);
  check(foreign.status === 403, 'a foreign Host header is refused with 403', String(foreign.status));
  const otherPort = await get(port, '/', `127.0.0.1:${port + 1}`);
  check(otherPort.status === 403, 'the loopback address with another port is refused', String(otherPort.status));
  for (const route of ['/etc/passwd', '/../README.md', '/api/frames/0/../../trace', '/viewer.js.map', '/api']) {
    const r = await get(port, route);
    check(r.status >= 400 && r.status < 500, `a path outside the routes (${route}) gets a 4xx`, String(r.status));
  }
  for (const route of ['/api/frames/999999/picture', '/api/frames/abc/picture', '/api/frames/0/lines/160',
                       '/api/frames/0/pixels/240/0', '/api/frames/0/pixels/0/160', '/api/frames/99999999999999/thumbnail']) {
    const r = await get(port, route);
    check(r.status >= 400 && r.status < 500, `out of range or malformed (${route}) gets a 4xx`, String(r.status));
  }
  const post = await get(port, '/api/trace', `127.0.0.1:${port}`, 'POST');
  check(post.status >= 400 && post.status < 500, 'a POST gets a 4xx', String(post.status));
  const still = await get(port, '/api/trace');
  check(still.status === 200, 'the server still serves after the refusals', String(still.status));
  return JSON.parse(still.body.toString());
}

// Chromium as Debian ships it, or null with the reason it cannot run here.
async function launchBrowser() {
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (e) {
    return { why: 'puppeteer-core is not installed (make setup installs it into tools/browser-test)' };
  }
  // PIXTREL_CHROMIUM names another browser binary (or a missing one, to see
  // the test pass without it).
  const chromium = [process.env.PIXTREL_CHROMIUM || '/usr/bin/chromium', '/usr/bin/chromium-browser']
    .slice(0, process.env.PIXTREL_CHROMIUM ? 1 : 2).find((p) => fs.existsSync(p));
  if (!chromium) return { why: 'no chromium (Debian package chromium; make setup installs it)' };
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pixtrel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  try {
    const browser = await puppeteer.launch({ executablePath: chromium, headless: false, args, userDataDir: profile,
                                             timeout: 30000 });
    return { browser, profile };
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    return { why: `chromium did not start: ${String(e.message).split('\n')[0]}` };
  }
}

async function inBrowser(browser, port, served) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const outside = [];
  page.on('request', (r) => {
    if (!r.url().startsWith(`http://127.0.0.1:${port}/`)) outside.push(r.url());
  });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });

  // The film strip: the presented frames, as the tool's info counts them.
  const info = execFileSync(tool, ['info', trace]).toString();
  const presented = Number(info.match(/presented (\d+)/)[1]);
  const strip = await page.$$eval('#strip button', (bs) => bs.map((b) => Number(b.dataset.frame)));
  const wanted = served.frames.filter((f) => f.presented).map((f) => f.frame);
  check(strip.length === presented, `the film strip has the ${presented} presented frames`, `${strip.length}`);
  check(JSON.stringify(strip) === JSON.stringify(wanted), 'the film strip lists them in order');

  // A pixel at WIN0's left edge on a line inside it.
  const first = strip[0];
  const shown = await page.$eval('body', (b) => Number(b.dataset.frameShown));
  check(shown === first, 'the first presented frame is shown', String(shown));
  let x = 120, y = 80;
  const line0 = JSON.parse((await get(port, `/api/frames/${first}/lines/0`)).body.toString());
  const reg = (name) => line0.registers.find((r) => r.name === name).fields;
  if (line0.registers && (reg('DISPCNT').win0)) {
    const win0v = reg('WIN0V');
    y = Math.min(159, Math.max(0, Math.floor((win0v.top + Math.min(win0v.bottom, 160)) / 2)));
    const line = JSON.parse((await get(port, `/api/frames/${first}/lines/${y}`)).body.toString());
    x = Math.min(239, line.registers.find((r) => r.name === 'WIN0H').fields.left);
  }
  const scale = await page.$eval('#scale', (s) => Number(s.value));
  const box = await (await page.$('#picture')).boundingBox();
  await page.mouse.click(box.x + x * scale + scale / 2, box.y + y * scale + scale / 2);
  await page.waitForFunction((x, y) => {
    const p = document.getElementById('story-colour');
    return p.dataset.x === String(x) && p.dataset.y === String(y) && p.dataset.colour;
  }, { timeout: 10000 }, x, y);
  const colour = await page.$eval('#story-colour', (p) => p.dataset.colour);
  const onCanvas = await page.$eval('#picture', (c, x, y) => Array.from(c.getContext('2d').getImageData(x, y, 1, 1).data),
                                    x, y);
  const c = parseInt(colour, 16);
  const rgb = [(c & 31) << 3, ((c >> 5) & 31) << 3, ((c >> 10) & 31) << 3];
  check(rgb.every((v, k) => v === onCanvas[k]), `the story of (${x}, ${y}) ends in that pixel's colour on the page`,
        `${colour} = ${rgb} against ${onCanvas.slice(0, 3)}`);
  const told = JSON.parse(execFileSync(tool, ['explain', trace, '--frame', String(first), '--at', `${x},${y}`, '--json']).toString());
  check(told.colour === colour, '`explain` tells the same colour for it', `${told.colour} against ${colour}`);
  const storyText = await page.$eval('#story', (s) => s.textContent);
  check(storyText.includes('layers front to back'), 'the story lists the layers front to back');
  if (told.window) {
    check(storyText.includes(`area:${told.window.area}`), `the story names the window area (${told.window.area})`);
  }

  // The arrow keys: the line, and the register table with it.
  const lineBefore = Number(await page.$eval('#line-number', (e) => e.textContent));
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  const lineAfter = lineBefore + 1;
  await page.waitForFunction((l) => document.getElementById('registers').dataset.line === String(l), { timeout: 10000 },
                             lineAfter);
  check(Number(await page.$eval('#line-number', (e) => e.textContent)) === lineAfter, 'the arrow keys move the line');
  const vcount = await page.$eval('#registers tr[data-register="VCOUNT"] td:last-child', (td) => td.textContent);
  check(vcount === `line=${lineAfter}`, 'the register table follows the line (VCOUNT reads it)', vcount);
  if (screenshot) await page.screenshot({ path: screenshot });
  if (strip.length > 1) {
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((f) => document.body.dataset.frameShown === String(f), { timeout: 10000 }, strip[1]);
    check(true, 'the right arrow shows the next presented frame');
  }
  await findingsTimeline(page, served);
  check(outside.length === 0, 'the page fetched nothing from elsewhere', outside.join(' '));
}

// The findings timeline: a mark for every frame of the trace, the frames with
// findings marked and naming them (as `dump` lists the findings, each before
// its frame's frame_end); a frame shown lists its findings with their IDs,
// numbers and fixes, and one without says it has none.
async function findingsTimeline(page, served) {
  const expected = new Map();
  let pending = [];
  for (const line of execFileSync(tool, ['dump', trace], { maxBuffer: 1 << 28 }).toString().split('\n')) {
    const f = line.match(/^finding id=(\S+)/);
    if (f) pending.push(f[1]);
    const e = line.match(/^frame_end frame=(\d+)/);
    if (e) {
      if (pending.length) expected.set(Number(e[1]), pending);
      pending = [];
    }
  }
  check(expected.size > 0, 'the trace holds findings to show');
  const marks = await page.$$eval('#timeline li', (ls) => ls.map((l) => ({
    frame: Number(l.dataset.frame), finding: l.classList.contains('finding'), title: l.title })));
  check(marks.length === served.frames.length, `the timeline has a mark for each of the ${served.frames.length} frames`,
        String(marks.length));
  const marked = marks.filter((m) => m.finding);
  check(JSON.stringify(marked.map((m) => m.frame)) === JSON.stringify([...expected.keys()]),
        `the timeline marks the frames with findings (${[...expected.keys()].join(', ')})`,
        marked.map((m) => m.frame).join(', '));
  for (const m of marked) {
    const names = `frame ${m.frame}: ${(expected.get(m.frame) || []).join(', ')}`;
    check(m.title === names, `frame ${m.frame}'s mark names its findings`, m.title);
  }
  const show = async (frame) => {
    await page.click(`#strip button[data-frame="${frame}"]`);
    await page.waitForFunction((f) => document.body.dataset.frameShown === String(f), { timeout: 10000 }, frame);
    return page.$$eval('#findings li', (ls) => ls.map((l) => l.textContent));
  };
  for (const [frame, ids] of expected) {
    const listed = await show(frame);
    const told = served.frames.find((f) => f.frame === frame).findings;
    const wanted = told.map((x) => `${x.id} (#${x.number}): ${x.fix}`);
    check(told.map((x) => x.id).join() === ids.join() && JSON.stringify(listed) === JSON.stringify(wanted),
          `frame ${frame} shown lists its findings (${ids.join(', ')}) with their fixes`, listed.join(' | '));
    check(told.every((x) => x.fix.length > 0 && x.fix !== 'a finding this tool does not know'),
          `frame ${frame}'s findings are ones the tool knows`);
    const current = await page.$$eval('#timeline li.current', (ls) => ls.map((l) => Number(l.dataset.frame)));
    check(JSON.stringify(current) === JSON.stringify([frame]), `the timeline marks frame ${frame} as the one shown`,
          current.join(', '));
  }
  const quiet = served.frames.find((f) => f.presented && !expected.has(f.frame));
  if (quiet) {
    const listed = await show(quiet.frame);
    check(JSON.stringify(listed) === JSON.stringify(['No findings in this frame.']),
          `frame ${quiet.frame}, without findings, says so`, listed.join(' | '));
  }
}

const { server, port, started } = await startServer();
console.log(`view ready after ${Date.now() - started} ms (the process started to the address printed) on port ${port}`);
try {
  const served = await refusals(port);
  const b = await launchBrowser();
  if (!b.browser) {
    console.log(`Chromium cannot run here: ${b.why}; the page is not tested, the server's refusals are`);
  } else {
    try {
      await inBrowser(b.browser, port, served);
    } finally {
      await b.browser.close();
      fs.rmSync(b.profile, { recursive: true, force: true });
    }
  }
} catch (e) {
  check(false, 'the test ran to its end', String(e.stack || e));
} finally {
  server.kill('SIGTERM');
}
console.log(failures === 0 ? 'viewer test passed' : `viewer test: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
