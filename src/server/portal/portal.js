// The parents' portal: plain DOM, the API's JSON, the session's token in sessionStorage (sent as
// a bearer header, never as a cookie, so another site cannot act for the parent). Everything
// the server returns is put on the page as text, never as markup.
"use strict";

const api = "/api/v1";
const state = { token: sessionStorage.getItem("lumipage.token"), children: [], selected: null };

const $ = (id) => document.getElementById(id);

function show(text, isError) {
  const message = $("message");
  message.textContent = text;
  message.className = isError ? "error" : "";
  message.hidden = !text;
}

async function call(method, path, body) {
  const headers = {};
  if (state.token) headers["Authorization"] = "Bearer " + state.token;
  if (body !== undefined) headers["Content-Type"] = "application/json";
  const response = await fetch(api + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const data = response.status === 204 ? null : await response.json().catch(() => null);
  if (response.status === 401 && path !== "/sign-in" && path !== "/password") signedOut();
  if (!response.ok) throw new Error((data && data.error) || "the server answered " + response.status);
  return data;
}

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function signedOut() {
  state.token = null;
  sessionStorage.removeItem("lumipage.token");
  $("family").hidden = true;
  $("account").hidden = true;
  $("welcome").hidden = false;
}

async function signedIn() {
  $("welcome").hidden = true;
  $("family").hidden = false;
  $("account").hidden = false;
  await loadChildren();
}

async function loadChildren() {
  const data = await call("GET", "/children");
  $("whoami").textContent = data.email;
  state.children = data.children;
  const list = $("children");
  list.replaceChildren();
  for (const child of data.children) {
    const item = element("li", undefined, child.id === state.selected ? "selected" : "");
    item.append(element("span", child.nick));
    const view = element("button", "Progress", "quiet");
    view.type = "button";
    view.addEventListener("click", () => selectChild(child.id).catch((e) => show(e.message, true)));
    item.append(view);
    list.append(item);
  }
  $("no-children").hidden = data.children.length > 0;
  if (state.selected && !data.children.some((c) => c.id === state.selected)) state.selected = null;
  if (!state.selected && data.children.length > 0) state.selected = data.children[0].id;
  if (state.selected) await selectChild(state.selected);
  else $("progress-panel").hidden = true;
}

function bar(percent) {
  const outer = element("div", undefined, "bar");
  const inner = element("div");
  inner.style.width = Math.max(0, Math.min(100, percent)) + "%";
  outer.append(inner);
  return outer;
}

async function selectChild(id) {
  state.selected = id;
  for (const item of $("children").children) item.classList.remove("selected");
  const index = state.children.findIndex((c) => c.id === id);
  if (index >= 0) $("children").children[index].classList.add("selected");
  const data = await call("GET", "/children/" + encodeURIComponent(id) + "/progress");
  $("progress-nick").textContent = data.child.nick;
  const holder = $("progress");
  holder.replaceChildren();
  for (const subject of data.subjects) {
    holder.append(element("h3", subject.app));
    const table = element("table");
    const head = element("tr");
    for (const title of ["Experiment", "Done", "", "Steps"]) head.append(element("th", title));
    table.append(head);
    const overall = element("tr", undefined, "overall");
    overall.append(element("td", "All of " + subject.app), element("td", subject.percent + "%", "percent"));
    const overallBar = element("td");
    overallBar.append(bar(subject.percent));
    overall.append(overallBar, element("td"));
    table.append(overall);
    for (const experiment of subject.experiments) {
      const row = element("tr");
      row.append(element("td", experiment.name), element("td", experiment.percent + "%", "percent"));
      const cell = element("td");
      cell.append(bar(experiment.percent));
      row.append(cell, element("td", experiment.steps.join(", "), "steps"));
      table.append(row);
    }
    holder.append(table);
  }
  $("no-progress").hidden = data.subjects.length > 0;
  $("progress-panel").hidden = false;
}

function form(id, handler) {
  $(id).addEventListener("submit", async (event) => {
    event.preventDefault();
    const values = Object.fromEntries(new FormData(event.target).entries());
    try {
      await handler(values, event.target);
    } catch (e) {
      show(e.message, true);
    }
  });
}

form("sign-in-form", async (values, target) => {
  const data = await call("POST", "/sign-in", { email: values.email, password: values.password });
  state.token = data.token;
  sessionStorage.setItem("lumipage.token", data.token);
  target.reset();
  show("");
  await signedIn();
});

form("register-form", async (values, target) => {
  const data = await call("POST", "/register", { email: values.email, password: values.password });
  target.reset();
  show(data.status[0].toUpperCase() + data.status.slice(1) + ".");
});

form("add-child-form", async (values, target) => {
  const child = await call("POST", "/children", { nick: values.nick });
  target.reset();
  state.selected = child.id;
  show(child.nick + " was added.");
  await loadChildren();
});

form("password-form", async (values, target) => {
  await call("POST", "/password", values);
  target.reset();
  show("The password was changed; other devices sign in again.");
});

$("sign-out").addEventListener("click", async () => {
  await call("POST", "/sign-out").catch(() => {});
  signedOut();
  show("Signed out.");
});

$("rename-child").addEventListener("click", async () => {
  const child = state.children.find((c) => c.id === state.selected);
  const nick = child && prompt("New nickname for " + child.nick, child.nick);
  if (!nick) return;
  try {
    await call("PATCH", "/children/" + encodeURIComponent(child.id), { nick });
    await loadChildren();
  } catch (e) {
    show(e.message, true);
  }
});

$("remove-child").addEventListener("click", async () => {
  const child = state.children.find((c) => c.id === state.selected);
  if (!child || !confirm("Delete " + child.nick + " and all their progress? This cannot be undone.")) return;
  try {
    await call("DELETE", "/children/" + encodeURIComponent(child.id));
    state.selected = null;
    show(child.nick + " and all their data were deleted.");
    await loadChildren();
  } catch (e) {
    show(e.message, true);
  }
});

$("export-child").addEventListener("click", async () => {
  try {
    const data = await call("GET", "/children/" + encodeURIComponent(state.selected) + "/export");
    const link = element("a");
    link.href = URL.createObjectURL(new Blob([JSON.stringify(data, null, 2)], { type: "application/json" }));
    link.download = "lumipage-" + data.child.nick.replace(/[^A-Za-z0-9_-]+/g, "_") + ".json";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  } catch (e) {
    show(e.message, true);
  }
});

async function start() {
  const verify = location.hash.match(/^#verify=([A-Za-z0-9_-]+)$/);
  if (verify) {
    history.replaceState(null, "", location.pathname);
    try {
      const data = await call("POST", "/verify", { token: verify[1] });
      show(data.email + " is confirmed: sign in.");
    } catch (e) {
      show(e.message, true);
    }
  }
  if (state.token) {
    try {
      await signedIn();
      return;
    } catch (e) {
      signedOut();
    }
  }
  signedOut();
}

start();
