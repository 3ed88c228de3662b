// The console's commands, enabled exactly as the board says it would take them.
"use strict";
(() => {
  let state = null;
  let ws = null;
  let nextId = 1;
  const $ = (id) => document.getElementById(id);
  const buttons = [...document.querySelectorAll("button[data-cmd]")];

  function show() {
    if (!state) return;
    $("stop").textContent = state.strip || "—";
    $("pos").textContent = state.count ? `${state.position}/${state.count}` : "";
    $("route").textContent = state.entry.route || "　";
    $("section").textContent = state.entry.section || "　";
    $("timetable").textContent = (state.timetable && state.timetable.status) || "";
    for (const b of buttons) {
      b.disabled = !(state.can && state.can[b.dataset.cmd]);
      if (b.dataset.toggle) b.setAttribute("aria-pressed", String(!!state[b.dataset.toggle]));
      if (b.dataset.index !== undefined) b.setAttribute("aria-pressed", String(state.backlight === Number(b.dataset.index)));
    }
  }

  for (const b of buttons) {
    b.addEventListener("click", () => {
      if (!ws || ws.readyState !== WebSocket.OPEN) return;
      const m = { v: 1, id: nextId++, cmd: b.dataset.cmd };
      if (b.dataset.key !== undefined) m.key = b.dataset.key;
      if (b.dataset.index !== undefined) m.index = Number(b.dataset.index);
      if (b.dataset.toggle) m.on = !(state && state[b.dataset.toggle]);
      ws.send(JSON.stringify(m));
    });
  }

  function connect() {
    const url = new URL("/ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    ws = new WebSocket(url);
    ws.onmessage = (e) => {
      let m;
      try { m = JSON.parse(e.data); } catch { return; }
      if (m.v !== 1) return;
      if (m.type === "state") state = m;
      else if (m.type === "change" && state) Object.assign(state, m);
      else if (m.type === "answer") $("answer").textContent = m.ok ? "" : m.why || "";
      else if (m.type === "hello" && !m.control) $("answer").textContent = "この端末は操作できません（ペアリングをやり直してください）";
      show();
    };
    ws.onclose = () => {
      $("answer").textContent = "接続を待っています…";
      setTimeout(connect, 1000);
    };
  }
  connect();
})();
