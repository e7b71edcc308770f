// The page: the fields and the month table in, the module's results out.
// The page reads and checks no number itself: the fields are written as an
// input data file and the module reads it as orvalis-cli run does, so that
// every message is the command line's; the page only places it beside the
// field it names.
"use strict";

(function () {
  const SERIES = [
    { key: "mt", label: "Mean daily temperature (\u00b0C)" },
    { key: "mxt", label: "Absolute maximum temperature (\u00b0C)" },
    { key: "mnt", label: "Absolute minimum temperature (\u00b0C)" },
    { key: "mpr", label: "Precipitation (mm)" },
    { key: "mr", label: "Mean daily radiation (ly/day)" },
    { key: "mrh", label: "Relative humidity (%)" },
  ];
  const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  const MODEL_TITLES = {
    budyko: "Budyko",
    holdridge: "Holdridge",
    koeppen: "K\u00f6ppen",
    "lieth-whittaker": "Lieth-Whittaker",
    thornthwaite: "Thornthwaite (with BIOME, ecosieve, Mather-Yoshioka, Stephenson)",
    woodward: "Woodward",
    "koeppen-geiger": "K\u00f6ppen-Geiger (Peel et al. 2007)",
    "koeppen-geiger-beck2018": "K\u00f6ppen-Geiger, arid border of Beck et al. (2018)",
  };
  const SITE_FIELDS = ["lat", "lon", "elev"];
  const MISSING = "-999.9";

  const $ = (id) => document.getElementById(id);
  let orvalis = null;
  let reportUrl = null;

  function cell(series, month) {
    return $(`m-${series}-${month}`);
  }

  // The month table: a row per series, a labelled field per month.
  function buildTable() {
    const headRow = $("months").tHead.rows[0];
    for (const m of MONTHS) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = m;
      headRow.appendChild(th);
    }
    const body = $("months").tBodies[0];
    SERIES.forEach((s, k) => {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      th.id = `series-${k}`;
      th.textContent = s.label;
      tr.appendChild(th);
      MONTHS.forEach((m, i) => {
        const td = document.createElement("td");
        const input = document.createElement("input");
        input.id = `m-${k}-${i}`;
        input.inputMode = "decimal";
        input.autocomplete = "off";
        input.setAttribute("aria-label", `${s.label}, ${m}`);
        input.addEventListener("paste", (e) => pasteIntoCell(e, k, i));
        td.appendChild(input);
        tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }

  function buildModels() {
    const box = $("models");
    for (const entry of orvalis.modelEntries()) {
      const label = document.createElement("label");
      const input = document.createElement("input");
      input.type = "checkbox";
      input.name = "model";
      input.value = entry.key;
      input.checked = entry.inReport;
      label.appendChild(input);
      label.append(` ${MODEL_TITLES[entry.key] || entry.key}`);
      label.title = `Needs ${entry.needs}`;
      box.appendChild(label);
    }
  }

  // ---- errors beside their fields

  function clearErrors() {
    for (const e of document.querySelectorAll(".error")) e.textContent = "";
    for (const e of document.querySelectorAll("[aria-invalid]")) {
      e.removeAttribute("aria-invalid");
      e.removeAttribute("aria-errormessage");
    }
  }

  // Shows message beside input (or in the table's error line for a cell),
  // marks the field and moves the focus there.
  function showError(input, message) {
    let where = $(`${input.id}-error`);
    if (!where) where = input.closest("#months") ? $("months-error") : $("open-error");
    where.textContent = message;
    input.setAttribute("aria-invalid", "true");
    input.setAttribute("aria-errormessage", where.id);
    input.focus();
  }

  function hideResults() {
    $("results").hidden = true;
  }

  // ---- the fields as an input data file, and back

  function token(input) {
    return input.value.trim();
  }

  // Every field holds one token: a number as typed, which the module reads.
  // Empty fields and fields of several words are refused here, since a file
  // of them would shift every number after them.
  function checkTokens() {
    const inputs = SITE_FIELDS.map((f) => $(f));
    for (let k = 0; k < SERIES.length; k++) for (let m = 0; m < 12; m++) inputs.push(cell(k, m));
    for (const input of inputs) {
      const t = token(input);
      if (t === "") return showError(input, `empty: give a number (${MISSING} marks a month without data)`), false;
      if (/\s/.test(t)) return showError(input, `"${t}" is more than one number`), false;
    }
    if (/[\r\n]/.test($("name").value)) return showError($("name"), "the site name is one line"), false;
    return true;
  }

  // The nine lines of an input data file: the name, the position, the six
  // series, the four flags. Each line holds one row of the form, so that a
  // message's line leads back to its field.
  function dataFileText() {
    const lines = [$("name").value, SITE_FIELDS.map((f) => token($(f))).join(" ")];
    for (let k = 0; k < SERIES.length; k++) {
      const row = [];
      for (let m = 0; m < 12; m++) row.push(token(cell(k, m)));
      lines.push(row.join(" "));
    }
    lines.push([0, 1, 2, 3].map((f) => ($(`flag${f}`).checked ? "1" : "0")).join(" "));
    return lines.join("\r\n") + "\r\n";
  }

  // The field a message of the module names: 'site.dat, line 4: "abc" is
  // ...' is the first field of line 4 that holds "abc".
  function fieldOfMessage(result) {
    if (result.field === "cloud") return $("cloud");
    const series = /^series(\d)$/.exec(result.field);
    if (series) return cell(Number(series[1]), 0);
    const at = /, line (\d+): "((?:[^"\\]|\\.)*)"/.exec(result.error);
    if (!at) return null;
    const line = Number(at[1]);
    const inputs = line === 2 ? SITE_FIELDS.map((f) => $(f)) : line >= 3 && line <= 8
      ? MONTHS.map((_, m) => cell(line - 3, m)) : [];
    return inputs.find((input) => token(input) === at[2]) || inputs[0] || null;
  }

  function fillFields(fileName, site) {
    $("name").value = site.name;
    for (const f of SITE_FIELDS) $(f).value = site[f];
    site.series.forEach((values, k) => values.forEach((v, m) => (cell(k, m).value = v)));
    site.notProvided.forEach((on, f) => ($(`flag${f}`).checked = on));
    $("filename").value = fileName;
  }

  // ---- opening files and examples

  // A file's text: UTF-8 when it is valid UTF-8, else Windows-1252, the code
  // page in which Windows desktops write such files.
  async function fileText(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (e) {
      return new TextDecoder("windows-1252").decode(bytes);
    }
  }

  function openText(fileName, text, cloud) {
    clearErrors();
    hideResults();
    const isTable = /\.csv$/i.test(fileName);
    if (cloud !== undefined) $("cloud").value = cloud;
    const r = isTable ? orvalis.readTableRow(fileName, text, Number($("cloud").value) || 0.5)
      : orvalis.readSite(fileName, text);
    if (!r.ok) {
      $("open-error").textContent = r.error;
      return false;
    }
    fillFields(isTable ? r.fileName.replace(/\.csv$/i, ".dat") : r.fileName, r.site);
    if (isTable) $("cloud").value = r.site.cloud;
    return true;
  }

  async function openFile(file) {
    if (file) openText(file.name, await fileText(file));
  }

  function setUpOpening() {
    const select = $("example");
    for (const ex of window.ORVALIS_EXAMPLES || []) {
      const option = document.createElement("option");
      option.value = ex.file;
      option.textContent = ex.text.split(/\r?\n/)[0];
      select.appendChild(option);
    }
    select.addEventListener("change", () => {
      const ex = (window.ORVALIS_EXAMPLES || []).find((e) => e.file === select.value);
      if (ex && openText(ex.file, ex.text, ex.cloud)) run();
    });
    const drop = $("drop");
    drop.addEventListener("click", () => $("file").click());
    drop.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        $("file").click();
      }
    });
    $("file").addEventListener("change", () => openFile($("file").files[0]));
    for (const type of ["dragenter", "dragover"])
      drop.addEventListener(type, (e) => {
        e.preventDefault();
        drop.classList.add("over");
      });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", (e) => {
      e.preventDefault();
      drop.classList.remove("over");
      openFile(e.dataTransfer.files[0]);
    });
  }

  // ---- pasting from a spreadsheet

  // Rows of cells: lines split at tabs, or at commas when a line has no tab.
  function pastedRows(text) {
    return text
      .replace(/\r\n?/g, "\n")
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => (line.includes("\t") ? line.split("\t") : line.split(",")).map((c) => c.trim()));
  }

  // A block pasted into a cell fills the table from that cell, as in a
  // spreadsheet: its rows go down the series, its cells along the months.
  function pasteIntoCell(event, k0, m0) {
    const text = event.clipboardData.getData("text/plain");
    if (!/[\t,\n]/.test(text.trim())) return;  // one value: the field takes it
    event.preventDefault();
    clearErrors();
    hideResults();
    const rows = pastedRows(text);
    if (k0 + rows.length > SERIES.length || rows.some((r) => m0 + r.length > 12)) {
      showError(cell(k0, m0), `the pasted block of ${rows.length} row(s) and up to ` +
        `${Math.max(...rows.map((r) => r.length))} column(s) does not fit the table from here`);
      return;
    }
    rows.forEach((r, i) => r.forEach((v, j) => (cell(k0 + i, m0 + j).value = v)));
  }

  // The box: rows of twelve months, or twelve rows of one value per series.
  function pasteTable() {
    clearErrors();
    hideResults();
    const rows = pastedRows($("paste").value);
    let series;
    if (rows.length >= 1 && rows.length <= SERIES.length && rows.every((r) => r.length === 12)) {
      series = rows;
    } else if (rows.length === 12 && rows.every((r) => r.length === rows[0].length && r.length <= SERIES.length)) {
      series = rows[0].map((_, k) => rows.map((r) => r[k]));
    } else {
      const widths = [...new Set(rows.map((r) => r.length))].join(", ");
      showError($("paste"), rows.length === 0 ? "nothing to paste" :
        `${rows.length} row(s) of ${widths} value(s): give up to six rows of twelve months, or twelve rows ` +
        "of up to six values (one column per series)");
      return;
    }
    series.forEach((values, k) => values.forEach((v, m) => (cell(k, m).value = v)));
  }

  // ---- running

  function tickedModels() {
    return [...document.querySelectorAll("input[name=model]:checked")].map((i) => i.value);
  }

  function showSummary(rows) {
    const body = $("summary").tBodies[0];
    body.textContent = "";
    for (const r of rows) {
      const tr = document.createElement("tr");
      for (const text of [r.model, r.result, r.keyNumber, r.margin]) {
        const td = document.createElement("td");
        td.textContent = text;
        tr.appendChild(td);
      }
      tr.firstChild.outerHTML = `<th scope="row"></th>`;
      tr.firstChild.textContent = r.model;
      body.appendChild(tr);
    }
  }

  function run() {
    clearErrors();
    hideResults();
    if (!checkTokens()) return null;
    const fileName = $("filename").value.trim() || "site.dat";
    const started = performance.now();
    const r = orvalis.runSite(fileName, dataFileText(), $("cloud").value.trim(), tickedModels(), $("margins").checked);
    const took = performance.now() - started;
    if (!r.ok) {
      const input = fieldOfMessage(r);
      if (input) showError(input, r.error);
      else $("months-error").textContent = r.error;
      $("status").textContent = "Not run: see the message above.";
      return r;
    }
    showSummary(r.summary);
    $("walter-lieth").replaceChildren(OrvalisCharts.walterLieth(r.walterLieth));
    $("classic").replaceChildren(OrvalisCharts.classic(r.chart));
    $("report").textContent = r.report;
    if (reportUrl) URL.revokeObjectURL(reportUrl);
    reportUrl = URL.createObjectURL(new Blob([r.report], { type: "text/plain" }));
    const link = $("save-report");
    link.href = reportUrl;
    link.download = fileName.replace(/\.[^.]*$/, "") + ".out";
    $("results").hidden = false;
    $("status").textContent = `Run in ${took.toFixed(1)} ms.`;
    window.orvalisLast = r;
    return r;
  }

  function saveSvg(container, name) {
    const svg = container.querySelector("svg");
    if (!svg) return;
    const text = '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(svg);
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([text], { type: "image/svg+xml" }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  function baseName() {
    return ($("filename").value.trim() || "site.dat").replace(/\.[^.]*$/, "");
  }

  OrvalisModule().then((module) => {
    orvalis = module;
    $("version").textContent = module.version();
    buildTable();
    buildModels();
    setUpOpening();
    $("paste-fill").addEventListener("click", pasteTable);
    $("site-form").addEventListener("submit", (e) => {
      e.preventDefault();
      run();
    });
    $("save-wl").addEventListener("click", () => saveSvg($("walter-lieth"), `${baseName()}-walter-lieth.svg`));
    $("save-classic").addEventListener("click", () => saveSvg($("classic"), `${baseName()}-climate-chart.svg`));
    // For the tests: the same run as the Run button.
    window.orvalisModule = module;
    window.orvalisDataFile = () => ({ name: $("filename").value.trim() || "site.dat", text: dataFileText() });
    document.body.dataset.ready = "true";
  });
})();
