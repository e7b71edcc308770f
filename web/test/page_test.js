// The page in headless Chromium against the command line: every bundled
// example's report byte for byte with orvalis-cli run, its classes with
// orvalis-cli table, the command line's messages beside the fields that
// caused them, nothing shown from a table that is partly wrong, a phone's
// width, labels on every field, and the screenshot for README. Prints how
// long a site takes in the browser; asserts no time.
//
//   node page_test.js PAGE_DIR ORVALIS_CLI EXAMPLES_DIR OUT_DIR
// CHROMIUM names the browser (default /usr/bin/chromium).
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const [pageDir, cli, examplesDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const REPORT_MODELS = ["budyko", "holdridge", "koeppen", "lieth-whittaker", "thornthwaite", "woodward"];

let failures = 0;
async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures++;
    console.log(`not ok - ${name}\n  ${String(e.stack || e).replace(/\n/g, "\n  ")}`);
  }
}

// Where two texts first differ, by line, for a message.
function firstDifference(a, b) {
  const la = a.split("\n"), lb = b.split("\n");
  for (let i = 0; i < Math.max(la.length, lb.length); i++)
    if (la[i] !== lb[i]) return `line ${i + 1}:\n    page: ${JSON.stringify(la[i])}\n    cli:  ${JSON.stringify(lb[i])}`;
  return "none by line (line ends?)";
}

function cliRun(args, cwd) {
  return spawnSync(cli, args, { cwd, encoding: "buffer" });
}

// The examples as the page bundles them: file, cloudiness, text.
function bundledExamples() {
  const code = fs.readFileSync(path.join(pageDir, "examples.js"), "utf8");
  const window = {};
  new Function("window", code)(window);
  return window.ORVALIS_EXAMPLES;
}

// A site table of the examples, one row each, as orvalis-cli table reads
// it: a series that its input data file marks as not provided is left
// empty.
function examplesTable(examples) {
  const keys = ["mt", "mxt", "mnt", "mpr", "mr", "mrh"];
  const header = ["name", "lat", "lon", "elev", "cloud"];
  for (const k of keys) for (let m = 1; m <= 12; m++) header.push(`${k}${m}`);
  const rows = [header.join(",")];
  for (const ex of examples) {
    const lines = ex.text.split(/\r?\n/);
    const numbers = lines.slice(1).join(" ").trim().split(/\s+/);
    assert.equal(numbers.length, 79, `${ex.file}: 79 numbers`);
    const flags = numbers.slice(75).map((f) => Number(f) === 1);
    const notProvided = [false, flags[0], flags[0], flags[1], flags[2], flags[3]];
    const row = [`"${lines[0].replace(/"/g, '""')}"`, ...numbers.slice(0, 3), ex.cloud];
    keys.forEach((_, k) => {
      for (let m = 0; m < 12; m++) row.push(notProvided[k] ? "" : numbers[3 + 12 * k + m]);
    });
    rows.push(row.join(","));
  }
  return rows.join("\r\n") + "\r\n";
}

// The cells of a simple CSV line (quotes around cells that hold commas).
function csvCells(line) {
  const cells = [];
  let cell = "", quoted = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') cell += '"', i++;
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") cells.push(cell), (cell = "");
    else cell += c;
  }
  cells.push(cell);
  return cells;
}

async function openPage(browser, width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
  await page.waitForSelector("body[data-ready=true]", { timeout: 30000 });
  page.scriptErrors = errors;
  return page;
}

// The report the page offers for download, as bytes.
async function downloadedReport(page) {
  const base64 = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById("save-report").href)).arrayBuffer());
    let s = "";
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  });
  return Buffer.from(base64, "base64");
}

async function setModels(page, keys) {
  await page.evaluate((keys) => {
    for (const box of document.querySelectorAll("input[name=model]")) box.checked = keys.includes(box.value);
  }, keys);
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const examples = bundledExamples();
  assert.ok(examples.length >= 7, "the examples are bundled");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // As root in a chroot, Chromium's sandbox cannot start.
    args: ["--no-sandbox", "--disable-gpu", "--allow-file-access-from-files"],
  });
  try {
    const page = await openPage(browser, 1200, 1000);

    await check("every bundled example: the page's report is orvalis-cli run's, byte for byte", async () => {
      for (const ex of examples) {
        await page.select("#example", ex.file);
        await page.waitForFunction(() => !document.getElementById("results").hidden);
        const fromPage = await downloadedReport(page);
        const shown = await page.$eval("#report", (e) => e.textContent);
        const run = cliRun(["run", "--cloud", ex.cloud, ex.file], examplesDir);
        assert.equal(run.status, 0, `${ex.file}: orvalis-cli run: ${run.stderr}`);
        assert.ok(fromPage.equals(run.stdout), `${ex.file}: the reports differ at ${firstDifference(
          fromPage.toString("latin1"), run.stdout.toString("latin1"))}`);
        assert.equal(shown, run.stdout.toString("utf8"), `${ex.file}: the report shown is the one downloaded`);
        const summary = await page.$$eval("#summary tbody tr", (rows) => rows.length);
        assert.ok(summary > 0, `${ex.file}: the summary has rows`);
        const svgs = await page.$$eval("figure svg", (s) => s.map((e) => e.querySelectorAll("polyline").length));
        assert.deepEqual(svgs.length, 2, `${ex.file}: both charts are drawn`);
        assert.ok(svgs.every((n) => n > 0), `${ex.file}: the charts hold curves`);
      }
    });

    await check("every entry ticked: the report is orvalis-cli run --models all's", async () => {
      const ex = examples.find((e) => e.file === "vienna.dat") || examples[0];
      await setModels(page, ["all"].concat(await page.$$eval("input[name=model]", (b) => b.map((x) => x.value))));
      await page.select("#example", "");
      await page.select("#example", ex.file);
      await page.waitForFunction(() => !document.getElementById("results").hidden);
      const run = cliRun(["run", "--cloud", ex.cloud, "--models", "all", ex.file], examplesDir);
      assert.equal(run.status, 0);
      const fromPage = await downloadedReport(page);
      assert.ok(fromPage.equals(run.stdout), `the reports differ at ${firstDifference(
        fromPage.toString("latin1"), run.stdout.toString("latin1"))}`);
      assert.match(fromPage.toString("latin1"), /Koeppen-Geiger/);
    });

    await check("every bundled example: the page's classes are orvalis-cli table's", async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvalis-web-"));
      fs.writeFileSync(path.join(dir, "sites.csv"), examplesTable(examples));
      const table = cliRun(["table", "-j", "1", "sites.csv", "-o", "results.csv"], dir);
      assert.equal(table.status, 0, `orvalis-cli table: ${table.stderr}`);
      const lines = fs.readFileSync(path.join(dir, "results.csv"), "utf8").split(/\r?\n/).filter((l) => l !== "");
      const header = csvCells(lines[0]);
      const all = await page.$$eval("input[name=model]", (b) => b.map((x) => x.value));
      await setModels(page, all.filter((k) => k !== "koeppen-geiger-beck2018"));
      let compared = 0;
      for (const [i, ex] of examples.entries()) {
        const row = csvCells(lines[i + 1]);
        const classes = await page.evaluate((ex) => {
          const r = window.orvalisModule.runSite(ex.file, ex.text, ex.cloud,
            [...document.querySelectorAll("input[name=model]:checked")].map((b) => b.value), false);
          return r.ok ? r.classes : r.error;
        }, ex);
        assert.ok(Array.isArray(classes), `${ex.file}: ${classes}`);
        for (const c of classes) {
          const column = header.indexOf(c.name);
          assert.ok(column >= 0, `the table has a column ${c.name}`);
          assert.equal(c.text, row[column], `${ex.file}: ${c.name}`);
          compared++;
        }
      }
      assert.ok(compared >= examples.length * 5, `${compared} classes compared`);
      fs.rmSync(dir, { recursive: true });
    });

    await check("a malformed month: the command line's message beside its cell, nothing shown", async () => {
      await setModels(page, REPORT_MODELS);
      await page.select("#example", "");
      await page.select("#example", "vienna.dat");
      await page.waitForFunction(() => !document.getElementById("results").hidden);
      // A table pasted with one bad cell: the precipitation of May.
      const rows = [];
      for (let k = 0; k < 6; k++) {
        const row = [];
        for (let m = 0; m < 12; m++) row.push(await page.$eval(`#m-${k}-${m}`, (e) => e.value));
        rows.push(row);
      }
      rows[3][4] = "6l.8";
      await page.click("details summary");
      await page.$eval("#paste", (e, text) => (e.value = text), rows.map((r) => r.join("\t")).join("\n"));
      await page.click("#paste-fill");
      await page.click("#run");
      assert.equal(await page.$eval("#results", (e) => e.hidden), true, "no results from a partly valid table");
      const invalid = await page.$$eval("[aria-invalid=true]", (e) => e.map((x) => x.id));
      assert.deepEqual(invalid, ["m-3-4"], "the cell of May's precipitation is marked");
      const message = await page.$eval("#months-error", (e) => e.textContent);
      const file = await page.evaluate(() => {
        const f = window.orvalisDataFile();
        return { name: f.name, text: f.text };
      });
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvalis-web-"));
      fs.writeFileSync(path.join(dir, file.name), file.text, "latin1");
      const run = cliRun(["run", file.name], dir);
      fs.rmSync(dir, { recursive: true });
      assert.equal(run.status, 1);
      assert.equal(`orvalis-cli: error: ${message}\n`, run.stderr.toString("utf8"));
      assert.match(message, /"6l\.8" is not a number .*precipitation of May/);
    });

    await check("out of range and a pasted block of the wrong shape: messages beside their fields", async () => {
      await page.select("#example", "");
      await page.select("#example", "cairo.dat");
      await page.waitForFunction(() => !document.getElementById("results").hidden);
      await page.$eval("#lat", (e) => (e.value = "95"));
      await page.click("#run");
      assert.equal(await page.$eval("#results", (e) => e.hidden), true);
      const latMessage = await page.$eval("#lat-error", (e) => e.textContent);
      assert.match(latMessage, /^cairo\.dat, line 2: "95" is out of range for the latitude/);
      await page.$eval("#lat", (e) => (e.value = "30.1"));
      await page.$eval("#cloud", (e) => (e.value = "0,5"));
      await page.click("#run");
      assert.equal(await page.$eval("#cloud-error", (e) => e.textContent),
        '"0,5" is not a number (write it with a point: 0.5)');
      await page.$eval("#cloud", (e) => (e.value = "0.1"));
      await page.$eval("#paste", (e) => (e.value = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\n"));
      await page.click("#paste-fill");
      assert.match(await page.$eval("#paste-error", (e) => e.textContent), /1 row\(s\) of 11 value\(s\)/);
      // Twelve rows of two columns: the mean temperature and its maxima.
      const columns = Array.from({ length: 12 }, (_, m) => `${m + 10},${m + 30}`).join("\n");
      await page.$eval("#paste", (e, t) => (e.value = t), columns);
      await page.click("#paste-fill");
      assert.equal(await page.$eval("#m-0-11", (e) => e.value), "21");
      assert.equal(await page.$eval("#m-1-0", (e) => e.value), "30");
      await page.click("#run");
      assert.equal(await page.$eval("#results", (e) => e.hidden), false);
    });

    await check("a dropped input data file and a one-row site table fill the fields", async () => {
      const vienna = examples.find((e) => e.file === "vienna.dat");
      const input = await page.$("#file");
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvalis-web-"));
      fs.writeFileSync(path.join(dir, "vienna.dat"), vienna.text, "latin1");
      await input.uploadFile(path.join(dir, "vienna.dat"));
      await page.waitForFunction(() => document.getElementById("filename").value === "vienna.dat");
      assert.equal(await page.$eval("#name", (e) => e.value), "Vienna Hohe Warte, Austria");
      const table = examplesTable([vienna]);
      fs.writeFileSync(path.join(dir, "one.csv"), table);
      await input.uploadFile(path.join(dir, "one.csv"));
      await page.waitForFunction(() => document.getElementById("filename").value === "one.dat");
      assert.equal(await page.$eval("#m-0-6", (e) => e.value), "20.2");
      fs.writeFileSync(path.join(dir, "two.csv"), table + table.split("\r\n")[1] + "\r\n");
      await input.uploadFile(path.join(dir, "two.csv"));
      await page.waitForFunction(() => document.getElementById("open-error").textContent !== "");
      assert.match(await page.$eval("#open-error", (e) => e.textContent), /more than one row/);
      fs.rmSync(dir, { recursive: true });
    });

    await check("every field has a label and no script failed", async () => {
      const unlabelled = await page.$$eval("input:not([type=file]), select, textarea", (all) =>
        all.filter((e) => e.labels.length === 0 && !e.getAttribute("aria-label")).map((e) => e.id || e.outerHTML));
      assert.deepEqual(unlabelled, []);
      assert.deepEqual(page.scriptErrors, []);
    });

    await check("on a phone's width the page does not scroll sideways", async () => {
      const phone = await openPage(browser, 375, 800);
      await phone.select("#example", "manaus.dat");
      await phone.waitForFunction(() => !document.getElementById("results").hidden);
      const width = await phone.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= 375, `the page is ${width} px wide`);
      await phone.close();
    });

    await check("the time a site takes in the browser (printed, not asserted)", async () => {
      const ex = examples.find((e) => e.file === "vienna.dat");
      const times = await page.evaluate((ex, models) => {
        const m = window.orvalisModule;
        const time = (margins, n) => {
          m.runSite(ex.file, ex.text, ex.cloud, models, margins);
          const t0 = performance.now();
          for (let i = 0; i < n; i++) m.runSite(ex.file, ex.text, ex.cloud, models, margins);
          return (performance.now() - t0) / n;
        };
        return { plain: time(false, 300), margins: time(true, 50) };
      }, ex, REPORT_MODELS);
      console.log(`# one site in the browser (read, models, report, summary, chart data): ${times.plain.toFixed(2)} ms; ` +
        `with the class margins: ${times.margins.toFixed(2)} ms`);
      assert.ok(times.plain > 0);
    });

    await check("the screenshot for README", async () => {
      await page.setViewport({ width: 1100, height: 2000 });
      await page.$eval("#paste", (e) => (e.value = ""));
      await page.$eval("details", (e) => (e.open = false));
      await setModels(page, REPORT_MODELS.concat(["koeppen-geiger"]));
      await page.select("#example", "");
      await page.select("#example", "vienna.dat");
      await page.waitForFunction(() => !document.getElementById("results").hidden);
      await page.evaluate(() => document.getElementById("months-heading").scrollIntoView());
      const file = path.join(outDir, "web-page.png");
      await page.screenshot({ path: file });
      assert.ok(fs.statSync(file).size > 10000);
      console.log(`# screenshot: ${file}`);
    });
  } finally {
    await browser.close();
  }
  const sizes = ["orvalis.js", "index.html", "page.js", "page.css", "charts.js", "examples.js"]
    .map((f) => fs.statSync(path.join(pageDir, f)).size);
  const total = sizes.reduce((a, b) => a + b, 0);
  console.log(`# the page and its module: ${total} bytes (module ${sizes[0]})`);
  if (total >= 2 * 1024 * 1024) {
    console.log("not ok - the page and its module weigh 2 MB or more");
    failures++;
  }
  if (failures > 0) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
