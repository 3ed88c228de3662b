// The panel, drawn from the board's own description and state (docs/web-protocol.md).
"use strict";
(() => {
  const params = new URLSearchParams(location.search);
  const zoom = Math.max(0.25, Math.min(16, parseFloat(params.get("zoom") || "1") || 1));
  const part = params.get("part") || "all";
  if (params.get("bg") === "transparent") document.body.classList.add("transparent");
  const canvas = document.getElementById("board");
  const status = document.getElementById("status");
  let board = null;
  let state = null;

  function draw() {
    if (!board || !state) return;
    const dpr = window.devicePixelRatio || 1;
    const [w, h] = board.size;
    canvas.width = Math.round(w * zoom * dpr);
    canvas.height = Math.round(h * zoom * dpr);
    canvas.style.width = `${w * zoom}px`;
    canvas.style.height = `${h * zoom}px`;
    const g = canvas.getContext("2d");
    g.setTransform(zoom * dpr, 0, 0, zoom * dpr, 0, 0);
    g.clearRect(0, 0, w, h);
    const c = board.colours;
    if (part === "all" || part === "cells") {
      board.cells.forEach((rect, i) => drawCell(g, rect, state.cleared ? "" : state.cells[i] || ""));
    }
    if (part === "all" || part === "strip") drawStrip(g, board.strip, state.cleared ? "" : state.strip);
    canvas.dataset.seq = String(state.seq);
  }

  function drawSegments(g, x, y, mask, colour) {
    g.fillStyle = colour;
    board.segments.forEach((points, s) => {
      if (!(mask & (1 << s))) return;
      g.beginPath();
      points.forEach(([px, py], k) => (k ? g.lineTo(x + px, y + py) : g.moveTo(x + px, y + py)));
      g.closePath();
      g.fill();
    });
  }

  function drawCell(g, [x, y, w, h], text) {
    const c = board.colours;
    g.fillStyle = c.back;
    g.fillRect(x, y, w, h);
    const advance = w / board.keta;
    for (let k = 0; k < board.keta; k++) drawSegments(g, x + k * advance, y, board.masks["8"], c.unlit);
    const shown = state.lampTest ? "8".repeat(board.keta) : text.slice(-board.keta);
    const first = board.keta - shown.length;  // right-aligned, as on the panel
    [...shown].forEach((ch, k) => drawSegments(g, x + (first + k) * advance, y, board.masks[ch] || 0, c.lit));
  }

  function drawStrip(g, [x, y, w, h], name) {
    const c = board.colours;
    g.fillStyle = c.stripBack;
    g.fillRect(x, y, w, h);
    if (!name) return;
    g.fillStyle = c.stripFore;
    g.font = `${Math.floor(w * 0.8)}px sans-serif`;
    g.textAlign = "center";
    g.textBaseline = "top";
    const step = Math.floor(w * 0.85);
    [...name].slice(0, Math.floor(h / step)).forEach((ch, k) => g.fillText(ch, x + w / 2, y + 2 + k * step));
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
      if (m.type === "hello") board = m.board;
      else if (m.type === "state") state = m;
      else if (m.type === "change" && state) Object.assign(state, m);
      status.textContent = "";
      draw();
    };
    // The board restarted or the network dropped: try again, quietly.
    ws.onclose = () => {
      status.textContent = "接続を待っています…";
      setTimeout(connect, 1000);
    };
  }
  connect();
})();
