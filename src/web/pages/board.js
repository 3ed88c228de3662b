// The panel, drawn from the board's own description and state (docs/web-protocol.md): the face
// picture, the fifty cells from the board's segment shapes, the strip from its own dots, and the
// strip's roll followed on the page's clock from where the board said it stood.
"use strict";
(() => {
  const params = new URLSearchParams(location.search);
  const zoom = Math.max(0.25, Math.min(16, parseFloat(params.get("zoom") || "1") || 1));
  const part = ["strip", "cells", "all"].includes(params.get("part")) ? params.get("part") : "all";
  const transparent = params.get("bg") === "transparent";
  if (transparent) document.documentElement.classList.add("transparent");
  const canvas = document.getElementById("board");
  const status = document.getElementById("status");
  let board = null;
  let state = null;
  let dots = null;        // the strip's lit pixels, unpacked: Uint8Array of w * h
  let rollAnchor = 0;     // performance.now() when the roll's `at` was true
  let rollTimer = 0;
  let face = null;        // the face picture loaded for `faceKey`
  let faceKey = null;
  let faceWanted = null;

  // The panel's roll: a pause of `wait` passes, then `speed` / 200 pixels a pass until the strip
  // and the frame have passed, then back to the start; the panel shows it at whole dots, `step`
  // dots a frame.
  const reach = 1e-6;  // a dot counts as reached a hair before it, as on the panel

  // The passes a rising roll moves before it starts again: the first pass at which the strip has
  // gone the whole way (compared in single precision, as the panel does).
  function rollRun(roll) {
    const step = roll.speed / 200;
    const f = Math.fround(-roll.frameHeight);
    let run = Math.max(1, Math.ceil((roll.stripHeight + roll.frameHeight) / step - 1e-9));
    while (run > 1 && f >= Math.fround((run - 1) * -step + roll.stripHeight)) run--;
    while (!(f >= Math.fround(run * -step + roll.stripHeight))) run++;
    return run;
  }

  // The dots the strip shows moved up after `passes` from the run's start.
  function rollShown(roll, passes, run = roll && roll.speed > 0 ? rollRun(roll) : 0) {
    if (!roll) return 0;
    const step = roll.speed / 200;
    if (step > 0) {
      const t = ((passes % (roll.wait + run)) + roll.wait + run) % (roll.wait + run);
      if (t < roll.wait) return 0;
      const moved = Math.floor(((t - roll.wait) * step + reach) / roll.pitch);
      return Math.floor(moved / roll.step) * roll.step;
    }
    // A speed that does not move up never ends its run.
    const k = Math.max(0, passes - roll.wait);
    return Math.floor((k * step + reach) / roll.pitch);
  }

  // Every place the shown strip takes over one run of a rising roll, as [passes from the run's
  // start, dots], each found by halving on the roll's own arithmetic: never a second formula.
  function rollChanges(roll, period) {
    const run = period - roll.wait;
    const shown = (passes) => rollShown(roll, passes, run);
    const out = [[0, shown(0)]];
    const last = period - 1e-7;
    while (out.length < 100000) {
      let [lo, at] = out[out.length - 1];
      // Within a run the shown dots only grow: nothing changes if the run ends where it was.
      if (shown(last) === at) break;
      let hi = last;
      while (hi - lo > 1e-7 * Math.max(1, hi)) {
        const mid = (lo + hi) / 2;
        if (shown(mid) === at) lo = mid; else hi = mid;
      }
      out.push([hi, shown(hi)]);
    }
    return out;
  }

  function rollPasses(now) {
    return state.roll.at + (now - rollAnchor) * state.roll.passesPerMs;
  }

  // The part of the board the page shows, in 1x pixels.
  function area() {
    const [w, h] = board.size;
    if (part === "strip") return board.strip;
    if (part === "cells") {
      const xs = board.cells.map((r) => r[0]), ys = board.cells.map((r) => r[1]);
      const x = Math.min(...xs), y = Math.min(...ys);
      return [x, y, Math.max(...board.cells.map((r) => r[0] + r[2])) - x, Math.max(...board.cells.map((r) => r[1] + r[3])) - y];
    }
    return [0, 0, w, h];
  }

  // A length or place of the 1x layout in device pixels, rounded as the panel rounds its parts.
  const scale = () => zoom * (window.devicePixelRatio || 1);
  const px = (v) => Math.round(v * scale());

  function sizeCanvas() {
    const [, , w, h] = area();
    const dpr = window.devicePixelRatio || 1;
    if (canvas.width !== px(w) || canvas.height !== px(h)) {
      canvas.width = px(w);
      canvas.height = px(h);
    }
    // Written only when it changes: every write asks the page for a new style.
    const cssWidth = `${px(w) / dpr}px`, cssHeight = `${px(h) / dpr}px`;
    if (canvas.style.width !== cssWidth) canvas.style.width = cssWidth;
    if (canvas.style.height !== cssHeight) canvas.style.height = cssHeight;
  }

  function look() { return state.look || board.colours; }

  // What stays from one state to the next (the face, the labels, the cells' backs with their
  // unlit segments) is drawn once into a picture of its own; a state then draws only the cells
  // that changed, over their part of that picture.
  let background = null;
  let backgroundKey = null;
  let backgrounds = 0;  // pictures made so far, so the strip's frame knows when it was painted over
  let drawnCells = [];

  function buildBackground(key) {
    background = background || document.createElement("canvas");
    background.width = canvas.width;
    background.height = canvas.height;
    const g = background.getContext("2d");
    const [ax, ay] = area();
    g.setTransform(1, 0, 0, 1, -px(ax), -px(ay));
    if (part === "all" && !transparent) {
      // A smaller picture leaves the rest grey, as on the panel.
      g.fillStyle = "#808080";
      g.fillRect(0, 0, px(board.size[0]), px(board.size[1]));
      if (face) {
        g.imageSmoothingEnabled = true;
        g.drawImage(face, 0, 0, px(face.naturalWidth / faceZoom()), px(face.naturalHeight / faceZoom()));
      }
    }
    if (part !== "strip") board.cells.forEach((rect) => drawCellBack(g, rect));
    if (part === "all" && state.labels && board.labels) drawLabels(g);
    backgroundKey = key;
    ++backgrounds;
  }

  function shownIn(i) {
    if (state.lampTest) return "8".repeat(board.keta);
    return state.cleared ? "" : (state.cells[i] || "").slice(-board.keta);
  }

  function draw() {
    if (!board || !state) return;
    sizeCanvas();
    const g = canvas.getContext("2d");
    const [ax, ay] = area();
    // The look and the labels come as new objects only when the board changed them: compared as
    // they are, not written out, at each state.
    const key = [canvas.width, canvas.height, scale(), faceKey, look(), part === "all" ? state.labels : null];
    const full = !backgroundKey || key.some((v, i) => v !== backgroundKey[i]);
    if (full) {
      buildBackground(key);
      drawnCells = [];
      frameDrawn = "";
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, canvas.width, canvas.height);
      g.drawImage(background, 0, 0);
    }
    g.setTransform(1, 0, 0, 1, -px(ax), -px(ay));
    if (part !== "strip") {
      board.cells.forEach(([x, y, w, h], i) => {
        const shown = shownIn(i);
        if (drawnCells[i] === shown) return;
        if (!full) g.drawImage(background, px(x) - px(ax), px(y) - px(ay), px(w), px(h), px(x), px(y), px(w), px(h));
        drawLit(g, [x, y, w, h], shown);
        drawnCells[i] = shown;
      });
    }
    if (part !== "cells") drawStrip(g);
    painted();
  }

  function drawSegments(g, x, y, mask, colour) {
    g.fillStyle = colour;
    board.segments.forEach((points, s) => {
      if (!(mask & (1 << s))) return;
      g.beginPath();
      points.forEach(([sx, sy], k) => (k ? g.lineTo(x + sx, y + sy) : g.moveTo(x + sx, y + sy)));
      g.closePath();
      g.fill();
    });
  }

  // A cell's back with the unlit segments of every digit, as a real board shows them.
  function drawCellBack(g, [x, y, w, h]) {
    const c = look();
    const s = scale();
    g.fillStyle = c.back;
    g.fillRect(px(x), px(y), px(w), px(h));
    g.save();
    g.translate(px(x), px(y));
    g.scale(s, s);
    const advance = w / board.keta;
    for (let k = 0; k < board.keta; k++) drawSegments(g, k * advance, 0, board.masks["8"], look().unlit);
    g.restore();
  }

  // The lit segments of the text a cell shows, right-aligned as on the panel.
  function drawLit(g, [x, y, w], shown) {
    const s = scale();
    g.save();
    g.translate(px(x), px(y));
    g.scale(s, s);
    const advance = w / board.keta;
    const first = board.keta - shown.length;
    [...shown].forEach((ch, k) => drawSegments(g, (first + k) * advance, 0, board.masks[ch] || 0, look().lit));
    g.restore();
  }

  // The ticket-number labels over the face, centred in their places in the labels' face.
  function drawLabels(g) {
    const c = look();
    const f = c.labelFont || { family: "sans-serif", px: 13, bold: false };
    g.fillStyle = c.label || "#000";
    g.font = `${f.bold ? "bold " : ""}${Math.max(1, Math.round(f.px * scale()))}px "${f.family}", sans-serif`;
    g.textAlign = "center";
    g.textBaseline = "middle";
    board.labels.forEach(([x, y, w, h], i) => {
      const text = state.labels[i];
      if (text) g.fillText(text, px(x) + px(w) / 2, px(y) + px(h) / 2);
    });
  }

  // The strip as the panel composes it: the frame in the strip's background, and inside its
  // border every lit pixel of the dot strip as a square of whole device pixels. The dots are
  // drawn once a name into a layer of their own that the roll only moves, by whole dots: a
  // rolling name costs the page a move of that layer, not a drawing, each step.
  const stripBox = document.createElement("div");
  const dotLayer = document.createElement("canvas");
  stripBox.id = "strip";
  stripBox.hidden = true;
  stripBox.appendChild(dotLayer);
  document.body.appendChild(stripBox);
  let layerFor = null;  // the dots and scale the layer holds
  let stripPlace = "";  // where the strip's box was last put
  let frameDrawn = "";  // the strip's frame the board's picture holds

  function drawStrip(g) {
    const [sx, sy, sw, sh] = board.strip;
    const d = state.dots;
    g.save();
    g.beginPath();
    g.rect(px(sx), px(sy), px(sw), px(sh));
    g.clip();
    g.fillStyle = d ? d.back : look().stripBack;
    if (!d) {
      // A board that sends no dots: the strip's background, the best a page can do.
      g.fillRect(px(sx), px(sy), px(sw), px(sh));
      g.restore();
      frameDrawn = "";
      stripBox.hidden = true;
      stopRoll();
      return;
    }
    const s = scale();
    const [fw, fh] = d.frame;
    const [ax, ay] = area();
    const ox = px(sx), oy = px(sy), b = Math.round(d.border * s);
    // The frame is the same from name to name: drawn again only when it is not what is there.
    const frameKey = [ox, oy, fw, fh, s, d.back, backgrounds].join(" ");
    if (frameKey !== frameDrawn) {
      g.fillRect(ox, oy, Math.round(fw * s), Math.round(fh * s));
      frameDrawn = frameKey;
    }
    g.restore();
    // The frame's inside, within the strip's place, in device pixels of the page's area.
    const x0 = ox + b, y0 = oy + b;
    const x1 = Math.min(ox + Math.round(fw * s) - b, ox + px(sw)), y1 = Math.min(oy + Math.round(fh * s) - b, oy + px(sh));
    const dpr = window.devicePixelRatio || 1;
    // Written only when it moves: a written place costs the page a new layout, however alike.
    const place = [`${(x0 - px(ax)) / dpr}px`, `${(y0 - px(ay)) / dpr}px`,
      `${Math.max(0, x1 - x0) / dpr}px`, `${Math.max(0, y1 - y0) / dpr}px`].join(" ");
    if (place !== stripPlace) {
      const [left, top, width, height] = place.split(" ");
      Object.assign(stripBox.style, { left, top, width, height });
      stripPlace = place;
    }
    stripBox.hidden = state.cleared || !dots;
    if (stripBox.hidden) {
      stopRoll();
      return;
    }
    if (layerFor !== dots || layerFor.scale !== s || layerFor.fore !== d.fore) {
      const [w, h] = d.size;
      const dot = Math.max(1, Math.round(s));
      // The layer only grows: a new size is a new picture for the browser to make, and what lies
      // past the name is clear and outside the strip's box.
      const lw = Math.max(Math.round(w * s) + dot, layerFor && layerFor.scale === s ? dotLayer.width : 0);
      const lh = Math.max(Math.round(h * s) + dot, layerFor && layerFor.scale === s ? dotLayer.height : 0);
      if (dotLayer.width !== lw || dotLayer.height !== lh) {
        dotLayer.width = lw;
        dotLayer.height = lh;
        dotLayer.style.width = `${lw / dpr}px`;
        dotLayer.style.height = `${lh / dpr}px`;
      }
      const l = dotLayer.getContext("2d");
      if (Number.isInteger(s) && /^#[0-9a-f]{6}$/i.test(d.fore)) {
        // At a whole scale every dot is an s-by-s square on the grid: written as pixels in one
        // go rather than drawn one square at a time.
        const image = l.createImageData(lw, lh);
        const px32 = new Uint32Array(image.data.buffer);
        const n = parseInt(d.fore.slice(1), 16);
        const rgba = new Uint8Array([n >> 16, (n >> 8) & 255, n & 255, 255]);
        const colour = new Uint32Array(rgba.buffer)[0];
        for (let v = 0; v < h; v++)
          for (let u = 0; u < w; u++) {
            if (!dots[v * w + u]) continue;
            for (let y = v * s; y < v * s + s; y++) px32.fill(colour, y * lw + u * s, y * lw + u * s + s);
          }
        l.putImageData(image, 0, 0);
      } else {
        l.clearRect(0, 0, dotLayer.width, dotLayer.height);
        l.fillStyle = d.fore;
        for (let v = 0; v < h; v++)
          for (let u = 0; u < w; u++) if (dots[v * w + u]) l.fillRect(Math.round(u * s), Math.round(v * s), dot, dot);
      }
      layerFor = dots;
      layerFor.scale = s;
      layerFor.fore = d.fore;
    }
    moveDots();
  }

  // A rising roll's move is handed to the browser as an animation of the layer's place, stepping
  // from whole dot to whole dot at the passes the roll changes, timed on the document's clock
  // from where the board said it stood: the compositor moves the layer and the page's script and
  // layout have nothing to do while it rolls. The pause before each move has nothing to animate
  // and costs one timer. A roll that does not rise has no end to animate towards and is moved by
  // a timer at each change instead.
  let rollAnimation = null;
  let rollCycle = null;  // the rising roll being shown: its run, its changes, when a run starts

  const dotsTop = (shown) => `translateY(${Math.round(-shown * (state.roll ? state.roll.pitch : 2) * scale()) / (window.devicePixelRatio || 1)}px)`;

  function stopRoll() {
    clearTimeout(rollTimer);
    rollTimer = 0;
    if (rollAnimation) rollAnimation.cancel();
    rollAnimation = null;
    rollCycle = null;
  }

  function moveDots() {
    const roll = state.roll;
    if (!roll || state.cleared || part === "cells") {
      stopRoll();
      dotLayer.style.transform = dotsTop(0);
      return;
    }
    const s = scale();
    if (rollCycle && rollCycle.roll === roll && rollCycle.anchor === rollAnchor && rollCycle.scale === s) return;
    stopRoll();
    if (roll.speed > 0 && typeof dotLayer.animate === "function") {
      const period = roll.wait + rollRun(roll);
      const changes = rollChanges(roll, period);
      const from = changes.filter(([passes]) => passes <= roll.wait).pop();
      const frames = [{ offset: 0, transform: dotsTop(from[1]), easing: "steps(1, jump-end)" }];
      for (const [passes, shown] of changes)
        if (passes > roll.wait)
          frames.push({ offset: (passes - roll.wait) / (period - roll.wait), transform: dotsTop(shown), easing: "steps(1, jump-end)" });
      frames.push({ offset: 1, transform: frames[frames.length - 1].transform });
      const into = ((roll.at % period) + period) % period;
      rollCycle = {
        roll, anchor: rollAnchor, scale: s, frames,
        periodMs: period / roll.passesPerMs, waitMs: roll.wait / roll.passesPerMs,
        startMs: rollAnchor - into / roll.passesPerMs,  // a run's start on the document's clock
      };
      // Between moves the layer stands where a run starts.
      dotLayer.style.transform = dotsTop(0);
      nextMove();
      return;
    }
    dotLayer.style.transform = dotsTop(rollShown(roll, rollPasses(performance.now())));
    scheduleRoll();
  }

  // The move of the run the clock is in, once its pause is over; then the next run's.
  function nextMove() {
    const c = rollCycle;
    const now = performance.now();
    const start = c.startMs + Math.floor((now - c.startMs) / c.periodMs) * c.periodMs;
    const moveAt = start + c.waitMs;
    if (now < moveAt) {
      rollTimer = setTimeout(nextMove, Math.max(1, moveAt - now));
      return;
    }
    if (rollAnimation) rollAnimation.cancel();
    rollAnimation = dotLayer.animate(c.frames, { duration: c.periodMs - c.waitMs, iterations: 1 });
    rollAnimation.startTime = moveAt;
    rollTimer = setTimeout(nextMove, Math.max(1, start + c.periodMs - now));
  }

  // The next time a strip that does not rise moves: a timer for then.
  function scheduleRoll() {
    clearTimeout(rollTimer);
    rollTimer = 0;
    const roll = state && state.roll;
    if (!roll || state.cleared || part === "cells") return;
    const now = performance.now();
    const at = rollShown(roll, rollPasses(now));
    // Found by halving the wait: the roll's own arithmetic decides, never a second formula.
    let lo = 0, hi = 1;
    while (hi < 60000 && rollShown(roll, rollPasses(now + hi)) === at) { lo = hi; hi *= 2; }
    while (hi - lo > 1) {
      const mid = (lo + hi) / 2;
      if (rollShown(roll, rollPasses(now + mid)) === at) lo = mid; else hi = mid;
    }
    rollTimer = setTimeout(moveDots, Math.max(1, hi));
  }

  // The dots the strip shows moved up now.
  function shownNow() {
    if (!state || !state.roll || state.cleared || part === "cells") return 0;
    return rollShown(state.roll, rollPasses(performance.now()));
  }

  // A test or a measurement may listen for each state as it reaches the screen.
  function painted() {
    const seq = state.seq;
    canvas.dataset.seq = String(seq);
    if (typeof window.k31Painted !== "function") return;
    requestAnimationFrame(() => window.k31Painted(JSON.stringify({ seq, t: Date.now(), shown: shownNow(), face: faceKey })));
  }

  function faceZoom() { return Math.min(6, Math.max(1, scale())); }

  function loadFace() {
    if (part !== "all" || transparent || !state.face || state.face === faceWanted) return;
    faceWanted = state.face;
    const url = new URL("/face.png", location.href);
    url.searchParams.set("zoom", String(faceZoom()));
    url.searchParams.set("k", state.face);
    if (params.get("view")) url.searchParams.set("view", params.get("view"));
    const img = new Image();
    img.onload = () => {
      if (faceWanted !== img.dataset.key) return;  // a newer face was asked for meanwhile
      face = img;
      faceKey = img.dataset.key;
      draw();
    };
    img.onerror = () => { if (faceWanted === img.dataset.key) faceWanted = null; };
    img.dataset.key = state.face;
    img.src = url.href;
  }

  function unpack(d) {
    if (!d || typeof d.bits !== "string") return null;
    const [w, h] = d.size;
    const raw = atob(d.bits);
    const out = new Uint8Array(w * h);
    const bytes = Math.min(raw.length, (w * h + 7) >> 3);
    for (let i = 0; i < bytes; i++) {
      const byte = raw.charCodeAt(i);
      if (!byte) continue;
      for (let k = 0, n = i << 3; k < 8 && n < w * h; k++, n++) out[n] = (byte >> (7 - k)) & 1;
    }
    return out;
  }

  function apply(m) {
    if (m.type === "hello") board = m.board;
    else if (m.type === "state") state = m;
    else if (m.type === "change" && state) Object.assign(state, m);
    else return;
    if (m.dots) dots = unpack(m.dots);
    if ("roll" in m) rollAnchor = performance.now();
    if (state) loadFace();
    status.textContent = "";
    draw();
  }

  function connect() {
    const url = new URL("/ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    if (params.get("view")) url.searchParams.set("view", params.get("view"));
    const ws = new WebSocket(url);
    ws.onmessage = (e) => {
      let m;
      try { m = JSON.parse(e.data); } catch { return; }
      if (m.v !== 1) return;
      apply(m);
    };
    // The board restarted or the network dropped: try again, quietly.
    ws.onclose = () => {
      status.textContent = "接続を待っています…";
      stopRoll();
      faceWanted = null;
      setTimeout(connect, 1000);
    };
  }
  // For tests of the roll's arithmetic against the panel's own.
  window.k31RollShown = rollShown;
  window.k31Shown = shownNow;
  connect();
})();
