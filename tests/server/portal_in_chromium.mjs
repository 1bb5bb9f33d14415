// The parents' portal in headless Chromium, driven over the DevTools protocol on a pipe (no
// packages needed): register, confirm by the mailed link, sign in, add a child, see their
// progress as a table and bars, export it, rename, delete. Starts its own lumipage-server.
//   node portal_in_chromium.mjs SERVER_BINARY [SCREENSHOT.png]
// Exits 77 (skipped) when Chromium is not installed.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [serverBinary, screenshotPath] = process.argv.slice(2);
const chromium = ["/usr/bin/chromium", "/usr/bin/chromium-browser"].find(existsSync);
if (!chromium) {
  console.log("skipped: Chromium is not installed (scripts/setup installs Debian's chromium)");
  process.exit(77);
}
const work = mkdtempSync(join(tmpdir(), "lumipage-portal-"));
const children = [];
let failures = 0;
const check = (ok, what) => {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
};
async function finish(code) {
  // Chromium's helpers write into the profile until the browser has closed them.
  if (typeof send === "function") await Promise.race([send("Browser.close").catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
  await Promise.all(children.map((child) => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.on("exit", resolve);
    child.kill(child === server ? "SIGTERM" : "SIGKILL");
  })));
  try {
    rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    console.log("note: could not remove " + work + ": " + error.message);
  }
  process.exit(code);
}
const deadline = setTimeout(() => {
  console.log("FAIL the portal run took longer than 90 s");
  finish(1);
}, 90000);

// The server, on a free loopback port.
var server = spawn(serverBinary, ["--store", "sqlite:" + join(work, "s.sqlite"), "--listen", "127.0.0.1:0", "--password-cost", "minimum",
  "--mail-outbox", join(work, "outbox"), "--access-log", join(work, "access.log")], { stdio: ["ignore", "pipe", "inherit"] });
children.push(server);
const url = await new Promise((resolve, reject) => {
  let seen = "";
  server.stdout.on("data", (data) => {
    seen += data;
    const found = seen.match(/listening on (http\S+)/);
    if (found) resolve(found[1]);
  });
  server.on("exit", () => reject(new Error("the server ended: " + seen)));
});

// Chromium, speaking the DevTools protocol on fds 3 (to it) and 4 (from it), NUL between messages.
const browser = spawn(chromium, ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--remote-debugging-pipe",
  "--user-data-dir=" + join(work, "profile"), "--window-size=1100,900", "about:blank"], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
children.push(browser);
const waiting = new Map();
const listeners = [];
let nextId = 1;
let buffered = "";
browser.stdio[4].on("data", (data) => {
  buffered += data;
  let end;
  while ((end = buffered.indexOf("\0")) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
    } else if (message.method) {
      for (const listen of listeners) listen(message);
    }
  }
});
var send = function (method, params = {}, sessionId) {
  const id = nextId++;
  browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
};

const { targetId } = await send("Target.createTarget", { url: "about:blank" });
const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
const page = (method, params) => send(method, params, sessionId);
await page("Page.enable");
let promptAnswer = "";
listeners.push((message) => {
  if (message.method === "Page.javascriptDialogOpening")
    page("Page.handleJavaScriptDialog", { accept: true, promptText: promptAnswer });
});
async function evaluate(expression) {
  const { result, exceptionDetails } = await page("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
  if (exceptionDetails) throw new Error(expression + ": " + JSON.stringify(exceptionDetails));
  return result.value;
}
async function until(expression, what) {
  for (let i = 0; i < 200; i++) {
    if (await evaluate(expression).catch(() => false)) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  check(false, what + " (waited for: " + expression + ")");
  return false;
}
async function open(address) {
  await page("Page.navigate", { url: "about:blank" });
  await page("Page.navigate", { url: address });
  await until("document.readyState === 'complete' && !!document.getElementById('message')", "the page loads");
}
const fill = (form, values) =>
  evaluate(`(() => { const f = document.getElementById(${JSON.stringify(form)});
    for (const [k, v] of Object.entries(${JSON.stringify(values)})) f.elements[k].value = v;
    f.requestSubmit(); return true; })()`);
const message = "document.getElementById('message').textContent";
// Whether a part of the page is on screen, as the person sees it (not merely not marked hidden).
const shown = (id) => `(document.getElementById('${id}').getClientRects().length > 0)`;

try {
  await open(url + "/");
  check(await evaluate(`${shown("welcome")} && !${shown("family")} && !${shown("account")}`), "a visitor sees only the sign-in and registration forms");
  await fill("register-form", { email: "parent@example.org", password: "password123" });
  await until(`${message}.toLowerCase().includes('check your mail')`, "registering asks to check the mail");

  const mails = readdirSync(join(work, "outbox")).filter((name) => name.endsWith(".eml"));
  const link = readFileSync(join(work, "outbox", mails[0]), "utf8").match(/(http\S+#verify=[A-Za-z0-9_-]+)/)[1];
  check(mails.length === 1 && link.startsWith(url), "one mail with a confirmation link to the portal");
  await open(link);
  await until(`${message}.includes('is confirmed')`, "the link confirms the address");
  check(await evaluate("location.hash === ''"), "the link's token leaves the address bar");

  await fill("sign-in-form", { email: "parent@example.org", password: "password123" });
  await until(`${shown("family")} && !${shown("welcome")}`, "signing in shows the family page instead of the forms");
  await fill("add-child-form", { nick: "Mia" });
  await until("[...document.querySelectorAll('#children li span')].some((s) => s.textContent === 'Mia')", "the child is listed");
  await until(shown("no-progress"), "a new child has no progress yet");

  // What the app writes when Mia finishes steps.
  const wrote = await evaluate(`(async () => {
    const headers = { "Authorization": "Bearer " + sessionStorage.getItem("lumipage.token"), "Content-Type": "application/json" };
    const me = await (await fetch("/api/v1/session", { headers })).json();
    const child = (await (await fetch("/api/v1/children", { headers })).json()).children[0];
    const record = JSON.stringify({ Experiments: { Moon: { TotalExperiments: 66, ExperimentViewedList: ["crater", "orbit"] },
                                                   Stars: { TotalExperiments: 100, ExperimentViewedList: ["shine"] } },
                                    TotalProgress: 42, CurrentTotalCount: 3 });
    const write = (collection, id, fields) => fetch("/api/v1/set-merge", { method: "POST", headers,
      body: JSON.stringify({ collection, id, fields: { ParentId: me.uid, ChildId: child.id, ...fields } }) });
    const a = await write("AppExpProgress", "exp1", { AppId: "SpaceBook", Experiments: record });
    const b = await write("AppProgress", "all1", { SpaceBook: 42 });
    return a.status === 200 && b.status === 200;
  })()`);
  check(wrote, "the app's progress documents are written");
  await open(url + "/");
  await until("document.querySelectorAll('#progress tr').length === 4", "the progress table has the subject and both experiments");
  const rows = await evaluate("[...document.querySelectorAll('#progress tr')].map((r) => r.textContent)");
  check(rows[1].includes("42%") && rows[2].includes("Moon") && rows[2].includes("66%") && rows[2].includes("crater, orbit"),
        "the table shows the percents and steps: " + JSON.stringify(rows));
  check(await evaluate("document.querySelectorAll('#progress .bar div')[1].style.width === '66%'"), "Moon's bar is 66% long");
  if (screenshotPath) {
    const { data } = await page("Page.captureScreenshot", { format: "png" });
    writeFileSync(screenshotPath, Buffer.from(data, "base64"));
  }

  await evaluate(`(() => { window.exported = null; URL.createObjectURL = (blob) => { blob.text().then((t) => window.exported = t); return "blob:x"; };
    document.getElementById('export-child').click(); return true; })()`);
  await until("window.exported !== null", "exporting makes a file");
  const exported = JSON.parse(await evaluate("window.exported"));
  check(exported.child.nick === "Mia" && exported.documents.some((d) => d.collection === "AppExpProgress" && d.id === "exp1") &&
        exported.documents.some((d) => d.collection === "AppProgress" && d.id === "all1"), "the export holds the child's documents");

  promptAnswer = "Mia B.";
  await evaluate("document.getElementById('rename-child').click(), true");
  await until("document.getElementById('progress-nick').textContent === 'Mia B.'", "renaming shows the new nickname");

  await evaluate("document.getElementById('remove-child').click(), true");
  await until(`${shown("no-children")} && !${shown("progress-panel")}`, "deleting leaves no child");
  const gone = await evaluate(`(async () => {
    const headers = { "Authorization": "Bearer " + sessionStorage.getItem("lumipage.token") };
    return (await fetch("/api/v1/documents/AppExpProgress/exp1", { headers })).status;
  })()`);
  check(gone === 404, "the child's progress went with them");

  await evaluate("document.getElementById('sign-out').click(), true");
  await until(`${shown("welcome")} && !${shown("family")} && sessionStorage.getItem('lumipage.token') === null`, "signing out forgets the token");
} catch (error) {
  check(false, "the run broke: " + error.message);
}
clearTimeout(deadline);
console.log(failures === 0 ? "portal in Chromium: all checks passed" : `portal in Chromium: ${failures} checks failed`);
finish(failures === 0 ? 0 : 1);
