// The two climate charts as SVG, drawn from what the module decides they
// show (the chart data of the PNGs): every value, range, mark and period
// comes from there; this file only lays them out.
"use strict";

const OrvalisCharts = (function () {
  const NS = "http://www.w3.org/2000/svg";
  const W = 560, H = 400;

  function el(name, attrs, text) {
    const e = document.createElementNS(NS, name);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function svgRoot(title) {
    const svg = el("svg", { xmlns: NS, viewBox: `0 0 ${W} ${H}`, role: "img", "font-family": "sans-serif",
      "font-size": 12 });
    svg.appendChild(el("title", {}, title));
    svg.appendChild(el("rect", { x: 0, y: 0, width: W, height: H, fill: "#ffffff" }));
    return svg;
  }

  const fmt = (v) => String(Math.round(v * 100) / 100);

  // The classic chart: precipitation bars (cm, left) and the three
  // temperature lines (degrees C, right) on the one shared range.
  function classic(d) {
    const svg = svgRoot(`Climate chart of ${d.title}`);
    const left = 60, right = W - 60, top = 40, bottom = H - 40;
    const x = (i) => left + ((i - 0.5) / 12) * (right - left);  // i = 1..12
    const y = (g) => bottom - ((g - d.graphMin) / (d.graphMax - d.graphMin)) * (bottom - top);
    svg.appendChild(el("text", { x: W / 2, y: 24, "text-anchor": "middle", "font-size": 15, "font-weight": "bold" },
      d.title));
    const clip = el("clipPath", { id: "classic-plot" });
    clip.appendChild(el("rect", { x: left, y: top, width: right - left, height: bottom - top }));
    svg.appendChild(clip);
    d.precipMarks.forEach((cm, i) => {
      const g = d.precipScale * cm + d.precipOffset;
      svg.appendChild(el("line", { x1: left, x2: right, y1: y(g), y2: y(g), stroke: "#dddddd" }));
      svg.appendChild(el("text", { x: left - 6, y: y(g) + 4, "text-anchor": "end" }, fmt(cm)));
      svg.appendChild(el("text", { x: right + 6, y: y(g) + 4 }, fmt(d.tempMarks[i])));
    });
    svg.appendChild(el("text", { x: 14, y: H / 2, transform: `rotate(-90 14 ${H / 2})`, "text-anchor": "middle" },
      "Precipitation (cm)"));
    svg.appendChild(el("text", { x: W - 10, y: H / 2, transform: `rotate(90 ${W - 10} ${H / 2})`,
      "text-anchor": "middle" }, "Temperature (\u00b0C)"));
    d.months.forEach((m, i) => svg.appendChild(el("text", { x: x(i + 1), y: bottom + 18, "text-anchor": "middle" }, m)));
    const plot = el("g", { "clip-path": "url(#classic-plot)" });
    const barWidth = ((right - left) / 12) * 0.7;
    for (const s of d.series) {
      if (s.points.length === 0) continue;
      if (s.bars) {
        s.points.forEach((p, i) => {
          const g = d.precipScale * s.values[i] + d.precipOffset;
          plot.appendChild(el("rect", { x: x(p.x) - barWidth / 2, y: y(g), width: barWidth, height: y(d.graphMin) - y(g),
            fill: s.colour, stroke: "#008b8b" }));
        });
      } else {
        const pts = s.points.map((p) => `${x(p.x).toFixed(1)},${y(p.y).toFixed(1)}`).join(" ");
        plot.appendChild(el("polyline", { points: pts, fill: "none", stroke: s.colour, "stroke-width": s.lineWidth }));
      }
    }
    svg.appendChild(plot);
    svg.appendChild(el("rect", { x: left, y: top, width: right - left, height: bottom - top, fill: "none",
      stroke: "#333333" }));
    // A legend, so that the colours need no guessing.
    d.series.forEach((s, i) => {
      const lx = 10 + (i * (W - 20)) / d.series.length;
      svg.appendChild(el("rect", { x: lx, y: H - 14, width: 10, height: 10, fill: s.colour }));
      svg.appendChild(el("text", { x: lx + 14, y: H - 5, "font-size": 10 }, s.title));
    });
    return svg;
  }

  // The value of a curve through (i + 0.5, v[i]) at position t.
  function at(v, t) {
    const u = Math.min(Math.max(t - 0.5, 0), 11);
    const i = Math.min(Math.floor(u), 10);
    return v[i] + (v[i + 1] - v[i]) * (u - i);
  }

  // The Walter-Lieth diagram: temperature (red) and precipitation (blue)
  // on the 10 degrees C = 20 mm scale, arid periods dotted, humid ones
  // hatched, above 100 mm filled, probable frost under the axis.
  function walterLieth(d) {
    const svg = svgRoot(`Walter-Lieth climate diagram of ${d.name}`);
    const left = 60, right = W - 70, top = 50, bottom = H - 50;
    const lo = d.tempLo, hi = Math.max(d.tempHi, ...d.precipHeight.filter(() => d.hasPrecip));
    const x = (t) => left + (t / 12) * (right - left);
    const y = (h) => bottom - ((Math.min(Math.max(h, lo), hi) - lo) / (hi - lo)) * (bottom - top);
    svg.appendChild(el("text", { x: left, y: 22, "font-size": 14, "font-weight": "bold" }, d.header));
    svg.appendChild(el("text", { x: right, y: 22, "text-anchor": "end", "font-size": 13 }, d.annual));
    for (const t of d.tempTicks) {
      svg.appendChild(el("line", { x1: left - 4, x2: left, y1: y(t), y2: y(t), stroke: "#b00000" }));
      svg.appendChild(el("text", { x: left - 7, y: y(t) + 4, "text-anchor": "end", fill: "#b00000" }, fmt(t)));
    }
    if (d.hasPrecip)
      for (const p of d.precipTicks) {
        if (p.height > hi) continue;
        svg.appendChild(el("line", { x1: right, x2: right + 4, y1: y(p.height), y2: y(p.height), stroke: "#0000b0" }));
        svg.appendChild(el("text", { x: right + 7, y: y(p.height) + 4, fill: "#0000b0" }, fmt(p.mm)));
      }
    svg.appendChild(el("text", { x: 16, y: (top + bottom) / 2, transform: `rotate(-90 16 ${(top + bottom) / 2})`,
      "text-anchor": "middle", fill: "#b00000" }, "\u00b0C"));
    svg.appendChild(el("text", { x: W - 14, y: (top + bottom) / 2, transform: `rotate(90 ${W - 14} ${(top + bottom) / 2})`,
      "text-anchor": "middle", fill: "#0000b0" }, "mm"));
    const defs = el("defs");
    const dots = el("pattern", { id: "wl-arid", width: 6, height: 6, patternUnits: "userSpaceOnUse" });
    dots.appendChild(el("circle", { cx: 3, cy: 3, r: 1.2, fill: "#c00000" }));
    const hatch = el("pattern", { id: "wl-humid", width: 5, height: 5, patternUnits: "userSpaceOnUse" });
    hatch.appendChild(el("line", { x1: 2.5, y1: 0, x2: 2.5, y2: 5, stroke: "#0000c0", "stroke-width": 1 }));
    defs.append(dots, hatch);
    svg.appendChild(defs);
    const samples = (from, to) => {
      const ts = [];
      for (let t = from; t < to; t += 0.05) ts.push(t);
      ts.push(to);
      return ts;
    };
    const path = (upper, lower, ts) =>
      ts.map((t) => `${x(t).toFixed(1)},${y(upper(t)).toFixed(1)}`).concat(
        ts.slice().reverse().map((t) => `${x(t).toFixed(1)},${y(lower(t)).toFixed(1)}`)).join(" ");
    if (d.hasPrecip) {
      const temp = (t) => at(d.temp, t), precip = (t) => at(d.precipHeight, t);
      for (const p of d.periods) {
        const ts = samples(p.from, p.to);
        svg.appendChild(el("polygon", p.arid
          ? { points: path(temp, precip, ts), fill: "url(#wl-arid)" }
          : { points: path((t) => Math.min(precip(t), d.compressedAboveHeight), temp, ts), fill: "url(#wl-humid)" }));
      }
      const ts = samples(0.5, 11.5);
      const above = (t) => Math.max(precip(t), d.compressedAboveHeight);
      svg.appendChild(el("polygon", { points: path(above, () => d.compressedAboveHeight, ts), fill: "#0000c0" }));
      svg.appendChild(el("polyline", { points: ts.map((t) => `${x(t).toFixed(1)},${y(precip(t)).toFixed(1)}`).join(" "),
        fill: "none", stroke: "#0000c0", "stroke-width": 2 }));
    }
    svg.appendChild(el("polyline", { points: d.temp.map((v, i) => `${x(i + 0.5).toFixed(1)},${y(v).toFixed(1)}`).join(" "),
      fill: "none", stroke: "#c00000", "stroke-width": 2 }));
    const zero = y(0);
    svg.appendChild(el("line", { x1: left, x2: right, y1: zero, y2: zero, stroke: "#333333" }));
    svg.appendChild(el("rect", { x: left, y: top, width: right - left, height: bottom - top, fill: "none",
      stroke: "#333333" }));
    const initials = ["J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"];
    d.months.forEach((m, i) => {
      if (d.probableFrost[i])
        svg.appendChild(el("rect", { x: x(i) + 1, y: bottom + 2, width: x(1) - x(0) - 2, height: 8, fill: "#4f6fd0" }));
      svg.appendChild(el("text", { x: x(i + 0.5), y: bottom + 26, "text-anchor": "middle" }, initials[m - 1]));
    });
    svg.appendChild(el("text", { x: left, y: H - 6, "font-size": 11 },
      "Dotted: arid; hatched: humid; filled: above 100 mm (scale / 10); bars: frost likely"));
    return svg;
  }

  return { classic, walterLieth };
})();
