/*
 * Tests the start-up scripts that makeStartupScripts builds, first as plain text and then by
 * running them in node through a JavaScript harness that fakes a window and a document. runPage
 * writes the scripts, a page script, the key and per-case options into a temporary JSON file. It
 * then runs the harness on that file and parses the report the harness prints: the failed in-page
 * checks and the texts the scripts posted. The in-page tests read those posted texts back with
 * readInvokeMessage, or feed them to a Bridge, so that the script side and the host's reading side
 * are checked against each other.
 */
#include "host/bridge/startup_scripts.h"

#include "host/bridge/bridge.h"
#include "host/bridge/invoke_message.h"
#include "host/bridge/invoke_reply.h"
#include "tests/support/needed.h"
#include "tests/unit/support/recording_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace host::bridge {
namespace {

using nlohmann::json;

// The key holds no quote or backslash, so its JSON literal is the key between two double quotes.
// That quoted form is what the first test counts in the main script.
constexpr char kKey[] = "Ab3.-:+=^!/*?&<>()[]";

// One window, "main", is both the whole window list and the current window. The other settings
// keep their defaults, which the optional-parts test shows write the host namespaces and leave the
// prototype unfrozen.
StartupScriptInputs inputsWith(std::string_view key = kKey) {
    StartupScriptInputs inputs;
    inputs.invokeKey = key;
    inputs.windowLabels = {"main"};
    inputs.currentWindowLabel = "main";
    return inputs;
}

// The search restarts one character past each match, so matches may overlap: "aa" is found twice
// in "aaa". An empty part matches at every position up to the end, giving text.size() + 1.
std::size_t countOf(std::string const& text, std::string const& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Checks the generated texts without running them: no placeholder is left, the key sits only in
// the main script, and the fixed names and the window list are written in.
TEST(StartupScripts, WriteEveryValueInAndTheKeyOnceInTheMainScriptOnly) {
    auto const scripts = makeStartupScripts(inputsWith());
    // The index constants used below address this vector, so its length must match
    // kStartupScriptCount before any indexing.
    ASSERT_EQ(scripts.size(), std::size_t{kStartupScriptCount});
    for (auto const& script : scripts)
        EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    // The key must appear exactly once, and only in its quoted JSON form. A second copy, or a bare
    // copy, would fail this count.
    EXPECT_EQ(countOf(scripts[kMainStartupScript], json(kKey).dump()), 1u);
    // Every script with an index below the main script must not hold the key at all, not even
    // unquoted.
    for (std::size_t index = 0; index < kMainStartupScript; ++index)
        EXPECT_EQ(scripts[index].find(kKey), std::string::npos);
    // The poster name and the close text must appear as quoted string literals, not as bare
    // identifiers.
    EXPECT_THAT(scripts[kWebViewLayerScript], ::testing::HasSubstr("\"__KELSOR_DOCUMENT_POSTER__\""));
    EXPECT_THAT(scripts[kWebViewLayerScript], ::testing::HasSubstr("\"__WEBVIEW_CLOSE__\""));
    // The window list is written as a JSON array of objects, each with a single label member.
    EXPECT_THAT(scripts[kWindowListScript], ::testing::HasSubstr(R"([{"label":"main"}])"));
    // The test expects the main script to name "linux" as the operating system on the machine that
    // builds it.
    EXPECT_THAT(scripts[kMainStartupScript], ::testing::HasSubstr("const operatingSystemName = \"linux\";"));
}

// Each hostile value must appear only as an escaped JSON literal, never as its raw bytes.
TEST(StartupScripts, WriteHostileValuesAsJsonLiterals) {
    // Values that would break out of a joined-in string literal stay inside their JSON literal.
    std::string const key = "\"+alert(1)+\"\\\xe2\x80\xa8";
    auto inputs = inputsWith(key);
    inputs.windowLabels = {"a\"b", "</script>"};
    inputs.currentWindowLabel = "a\"b";
    auto const scripts = makeStartupScripts(inputs);
    EXPECT_EQ(countOf(scripts[kMainStartupScript], json(key).dump(-1, ' ', true)), 1u);
    // The raw key never appears, so none of its quotes can close a string in the script.
    EXPECT_EQ(scripts[kMainStartupScript].find(key), std::string::npos);
    // The label's quote comes out escaped, while "</script>" is kept as written inside its JSON
    // string.
    EXPECT_THAT(scripts[kWindowListScript], ::testing::HasSubstr(R"([{"label":"a\"b"},{"label":"</script>"}])"));
}

// With the defaults, the main script calls makeHostNamespaces and does not freeze
// Object.prototype. Turning globalBridge off and freezePrototype on reverses both.
TEST(StartupScripts, AddTheOptionalPartsOnlyWhenTheirSettingIsOn) {
    auto inputs = inputsWith();
    auto const plain = makeStartupScripts(inputs)[kMainStartupScript];
    EXPECT_THAT(plain, ::testing::HasSubstr("makeHostNamespaces("));
    EXPECT_THAT(plain, ::testing::Not(::testing::HasSubstr("freeze(Object.prototype)")));
    inputs.globalBridge = false;
    inputs.freezePrototype = true;
    auto const other = makeStartupScripts(inputs)[kMainStartupScript];
    EXPECT_THAT(other, ::testing::Not(::testing::HasSubstr("makeHostNamespaces(")));
    EXPECT_THAT(other, ::testing::HasSubstr("freeze(Object.prototype)"));
}

// --- the scripts run in node, in a fake window and document (js_harness.js) ------------------------------

struct PageRun {
    // The parsed harness output. The tests read its "failures" array, which must be empty, and its
    // "posted" array.
    json report;
    // A posted value that is not a string is kept as its JSON dump, so later checks can still
    // match its text.
    std::vector<std::string> posted; // the texts, in order
};

// The shell's `command -v` exits with zero only when node is found on PATH. Its output is
// discarded, so only the status matters.
bool haveNode() {
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Runs the start-up scripts made from `inputs` and then `page` in the harness; fails the test on a harness
// fault.
std::optional<PageRun> runPage(StartupScriptInputs const& inputs, std::string const& page,
                               json options = json::object()) {
    // HOST_SOURCE_DIR is a build definition, so the harness is found from the source tree whatever
    // the working directory.
    auto const harness = std::filesystem::path(HOST_SOURCE_DIR) / "tests/unit/bridge/js_harness.js";
    std::random_device random;
    // A random number in the file name keeps separate runs from writing the same case file.
    auto const casePath =
        std::filesystem::temp_directory_path() / ("startup_case_" + std::to_string(random()) + ".json");
    // The options are copied first, so the fixed members set next ("scripts", "page", "secret")
    // overwrite any options member of the same name.
    json testCase = options;
    testCase["scripts"] = makeStartupScripts(inputs);
    testCase["page"] = page;
    // The harness exposes this as harness.secret, which the page checks compare with the key found
    // in posted messages.
    testCase["secret"] = std::string(inputs.invokeKey);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before node opens it.
    std::ofstream(casePath) << testCase.dump();

    // timeout ends a harness run that hangs after 60 seconds. 2>&1 merges node's error output into
    // the text parsed below, so a harness crash shows up in the failure message.
    std::string const command = "timeout 60 node '" + harness.string() + "' '" + casePath.string() + "' 2>&1";
    std::string output;
    // If popen fails, output stays empty, the parse below yields no object, and the run is
    // reported as a harness fault.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    // The case file is removed before the output is judged, so it is gone on both the success path
    // and the failure path.
    std::filesystem::remove(casePath);
    // With exceptions turned off, unparsable output gives a discarded value instead of throwing,
    // and is_object() rejects it.
    auto report = json::parse(output, nullptr, false);
    if (!report.is_object()) {
        ADD_FAILURE() << "the harness printed no report: " << output;
        return std::nullopt;
    }
    // The report is kept whole for its "failures" member, and its posted texts are copied out one
    // by one.
    PageRun run{report, {}};
    for (auto const& text : report["posted"])
        run.posted.push_back(text.is_string() ? text.get<std::string>() : text.dump());
    return run;
}

// Every test of this fixture runs node. SetUp stops early through HOST_NEEDED_BUT_MISSING when
// node cannot be found.
class StartupScriptsInPage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveNode())
            HOST_NEEDED_BUT_MISSING("node is not installed; the start-up scripts are not run");
    }
};

// One in-page case. Its options are merged into the harness's case file; its two flags are copied
// into the inputs before the scripts are made.
struct PageCase {
    char const* name;
    char const* page;
    // Options read by the harness, such as "href", "frame", "readyState" or "randomValues", as the
    // cases below use them.
    json options = json::object();
    // The defaults of these two flags match inputsWith's defaults, so only cases that set them
    // change the scripts.
    bool freezePrototype = false;
    bool globalBridge = true;
};

// Every check of these pages runs inside the page; a failed check names itself in the report.
PageCase const kPageCases[] = {
    {"property kinds of the page globals", R"JS(
const kind = (name) => Object.getOwnPropertyDescriptor(window, name);
for (const name of ["ipc", "__HOST_POST_MESSAGE__", "__HOST_METADATA__", "__HOST_PATTERN__", "__HOST_IPC__"]) {
  const d = kind(name);
  check(d && d.writable === false && d.configurable === false, name + " is not writable");
  window[name] = 1;
  check(window[name] !== 1, name + " keeps its value");
}
check(Object.isFrozen(ipc) && Object.isFrozen(ipc.postMessage), "ipc is frozen");
check(Object.isFrozen(__HOST_PATTERN__) && __HOST_PATTERN__.pattern === "brownfield", "pattern frozen");
check(Object.isFrozen(__HOST_IPC__) && typeof __HOST_IPC__ === "function", "IPC entry is a frozen function");
for (const name of ["__HOST__", "__HOST_INVOKE__", "alert", "confirm", "Notification"]) {
  const d = kind(name);
  check(d && d.writable === true && d.configurable === true, name + " is a plain property");
}
check(JSON.stringify(__HOST_METADATA__) === '{"__windows":[{"label":"main"}],"__currentWindow":{"label":"main"}}',
      "window list " + JSON.stringify(__HOST_METADATA__));
check(!Object.isFrozen(Object.prototype), "the prototype is not frozen by default");
const names = ["app", "cli", "clipboard", "dialog", "event", "fs", "globalShortcut", "http", "notification", "os",
               "path", "process", "shell", "updater", "window"];
for (const name of names) check(typeof __HOST__[name] === "object", "namespace " + name);
check(__HOST__.host.invoke === __HOST__.invoke, "host.invoke is invoke");
check(__HOST__.host.transformCallback === __HOST__.transformCallback, "host.transformCallback");
check(__HOST__.host.convertFileSrc("/a b") === __HOST__.convertFileSrc("/a b"), "host.convertFileSrc passes on");
const deliver = kind("__HOST_DELIVER_EVENT__");
check(deliver && deliver.enumerable === false, "event delivery is not enumerable");
)JS"},
    {"pattern object frozen to every depth", R"JS(
const walk = (value) => { check(Object.isFrozen(value), "frozen"); for (const v of Object.values(value)) if (typeof v === "object") walk(v); };
walk(__HOST_PATTERN__);
)JS"},
    {"prototype freeze and no global API", R"JS(
check(Object.isFrozen(Object.prototype), "prototype frozen");
check(Object.keys(__HOST__).join() === "transformCallback,convertFileSrc", "only the core's members: " + Object.keys(__HOST__));
check(typeof __HOST__.invoke === "undefined", "no invoke without the global API");
const call = __HOST_INVOKE__("x", { a: 1 });
check(call instanceof Promise, "calls still work with a frozen prototype");
)JS",
     json::object(), true, false},
    {"transformCallback property kinds and one-shot", R"JS(
const seen = [];
const id = __HOST__.transformCallback((value) => seen.push(value), true);
check(Number.isInteger(id) && id >= 0 && id <= 4294967295, "a Uint32 id");
const d = Object.getOwnPropertyDescriptor(window, "_" + id);
check(d.writable === false && d.configurable === true && d.enumerable === false, "property kinds");
check(!Object.keys(window).includes("_" + id), "not enumerable");
window["_" + id](5);
check(!("_" + id in window) && seen.join() === "5", "once deletes itself first and calls");
for (const once of [false, undefined, 1, "yes"]) {
  const kept = __HOST__.transformCallback((value) => seen.push(value), once);
  window["_" + kept](6);
  window["_" + kept](7);
  check("_" + kept in window, "stays unless once is true: " + once);
}
const bare = __HOST__.transformCallback(undefined, true);
check(window["_" + bare](1) === undefined && !("_" + bare in window), "no callback given");
)JS"},
    {"invoke message and settling", R"JS(
const args = new Map([["k", new Map([["inner", 1]])], ["n", 2]]);
const first = __HOST__.invoke("open_url", { url: "https://x", gone: undefined, f() {}, m: args });
const second = __HOST__.invoke("other");
const [a, b] = harness.messages().slice(-2);
check(a.cmd === "open_url" && a.url === "https://x" && !("gone" in a) && !("f" in a), "fields");
check(JSON.stringify(a.m) === '{"k":{"inner":1},"n":2}', "maps become objects: " + JSON.stringify(a.m));
check(Object.keys(a).join() === "cmd,callback,error,url,m,__HOST_INVOKE_KEY__", "key order " + Object.keys(a));
check(a.__HOST_INVOKE_KEY__ === harness.secret, "the key is added");
check(new Set([a.callback, a.error, b.callback, b.error]).size === 4, "own identifiers");
check("_" + b.callback in window && "_" + b.error in window, "the other call keeps its callbacks");
harness.reply(a.callback, "null");
check(await first === null, "resolved with null");
check(!("_" + a.callback in window) && !("_" + a.error in window), "both properties gone");
harness.reply(b.error, '"command other not found"');
let rejection;
try { await second; } catch (error) { rejection = error; }
check(rejection === "command other not found" && rejection.message === undefined, "rejected with the string");
check(!("_" + b.callback in window), "partner gone after rejection");
harness.reply(a.callback, "1");
check(harness.warnings.length === 1 && harness.warnings[0].startsWith("[KelsorHost] Couldn't find callback id "),
      "late reply warns");
)JS"},
    {"invoke argument keys replace the written ones", R"JS(
__HOST__.invoke("a", { cmd: "b", callback: 1, error: 2, __HOST_INVOKE_KEY__: "mine" });
const message = harness.messages().pop();
check(message.cmd === "b" && message.callback === 1 && message.error === 2, "args replace cmd, callback, error");
check(message.__HOST_INVOKE_KEY__ === harness.secret, "a caller's key is replaced");
check(harness.posted[harness.posted.length - 1].split("__HOST_INVOKE_KEY__").length === 2, "one key member");
)JS"},
    {"__HOST_INVOKE__ argument rules", R"JS(
const args = { x: 1 };
__HOST_INVOKE__("cmd-a", args);
check(args.cmd === "cmd-a", "cmd stored into the caller's object");
let text = harness.posted[harness.posted.length - 1];
const m = JSON.parse(text);
check(Object.keys(m).join() === "x,cmd,callback,error,__HOST_INVOKE_KEY__", "order " + Object.keys(m));
__HOST_INVOKE__({ cmd: "whole", y: 2, callback: 9 });
const whole = harness.messages().pop();
check(whole.cmd === "whole" && whole.y === 2 && whole.callback !== 9, "object taken as the whole message");
const before = Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n)).length;
const count = harness.posted.length;
for (const bad of [5, undefined, null, true]) {
  let error;
  try { await __HOST_INVOKE__(bad); } catch (e) { error = e; }
  check(error instanceof Error && error.message === "Invalid argument type.", "invalid: " + bad);
}
const after = Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n)).length;
check(after === before + 8, "the callbacks stay registered");
check(harness.posted.length === count, "nothing sent");
)JS"},
    {"start-up messages of a document", R"JS(
const m = harness.messages();
check(m.length === 2, "two messages before the page's scripts");
check(m[0].cmd === "host" && m[0].__hostModule === "Notification" && m[0].message.cmd === "isNotificationPermissionGranted",
      "permission query first");
check(m[1].cmd === "__initialized" && m[1].url === "kelsor://localhost/index.html?x=1", "page-load notice second");
)JS",
     json{{"href", "kelsor://localhost/index.html?x=1"}}},
    {"frames get no IPC entry and no core", R"JS(
check(harness.posted.length === 0, "a frame sends nothing at start");
check(!("__HOST_IPC__" in window) && !("__HOST_INVOKE__" in window), "no IPC entry, no __HOST_INVOKE__");
check(alert.name === "alert" && Notification.name === "Notification" && alert.toString().indexOf("messageDialog") < 0,
      "page functions not replaced");
check(typeof __HOST__.transformCallback === "undefined" && typeof __HOST__.convertFileSrc === "undefined",
      "no top-level transformCallback or convertFileSrc");
const before = Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n)).length;
let error;
try { await __HOST__.invoke("open_url", { url: "x" }); } catch (e) { error = e; }
check(error instanceof TypeError, "invoke rejects with the page's TypeError");
const after = Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n)).length;
check(after === before + 2, "both callback properties stay");
check(harness.posted.length === 0, "nothing reaches the host");
check("ipc" in window && "__HOST_PATTERN__" in window && "__HOST_DELIVER_EVENT__" in window, "the other scripts ran");
)JS",
     json{{"frame", true}}},
    {"notification permission and options", R"JS(
check(Notification.permission === "default", "default before the answer");
let thrown;
try { Notification.permission = "granted"; } catch (e) { thrown = e; }
check(thrown instanceof Error && thrown.message === "Readonly property", "read-only");
const query = harness.messages()[0];
harness.reply(query.callback, "true");
await harness.wait(0);
check(Notification.permission === "granted", "true reads granted");
const options = { body: "b" };
new Notification("t", options);
const sent = harness.messages().pop();
check(sent.__hostModule === "Notification" && sent.message.cmd === "notification", "notification call");
check(sent.message.options.title === "t" && sent.message.options.body === "b", "options with title");
check(Object.isFrozen(options), "options frozen");
new Notification("only");
check(JSON.stringify(harness.messages().pop().message.options) === '{"title":"only"}', "empty options");
const asked = Notification.requestPermission();
const request = harness.messages().pop();
check(request.message.cmd === "requestNotificationPermission", "permission request");
harness.reply(request.callback, '"denied"');
check(await asked === "denied" && Notification.permission === "denied", "answer becomes the permission");
)JS"},
    {"notification start-up answers", R"JS(
const query = harness.messages()[0];
harness.reply(query.callback, "false");
await harness.wait(0);
check(Notification.permission === "denied", "false reads denied");
)JS"},
    {"alert and confirm", R"JS(
const count = harness.posted.length;
for (const f of [alert, confirm]) {
  let error;
  try { f(); } catch (e) { error = e; }
  check(error instanceof TypeError, f.name + " without an argument throws the TypeError");
}
check(harness.posted.length === count, "nothing sent");
check(alert("hello") === undefined, "alert returns at once");
const a = harness.messages().pop();
check(a.__hostModule === "Dialog" && JSON.stringify(a.message) === '{"cmd":"messageDialog","message":"hello"}', "alert");
const answer = confirm(42);
check(answer instanceof Promise, "confirm returns a promise");
const c = harness.messages().pop();
check(JSON.stringify(c.message) === '{"cmd":"confirmDialog","message":"42"}', "confirm");
)JS"},
    {"link opening", R"JS(
document.dispatchLoaded = null;
for (const listener of window[Object.getOwnPropertySymbols(window)[0]] || []) {}
harness.dispatch(window, "DOMContentLoaded", {});
const cases = [
  ["https blank", { href: "https://example.com/a", target: "_blank" }, true],
  ["http blank", { href: "http://example.com", target: "_blank" }, true],
  ["mailto blank", { href: "mailto:a@b", target: "_blank" }, true],
  ["tel blank", { href: "tel:123", target: "_blank" }, true],
  ["ftp blank", { href: "ftp://example.com", target: "_blank" }, false],
  ["https self", { href: "https://example.com", target: "_self" }, false],
  ["https no target", { href: "https://example.com" }, false],
  ["capital scheme", { href: "HTTPS://example.com", target: "_blank" }, false],
];
for (const [name, attributes, opened] of cases) {
  const link = harness.element("a", attributes);
  const inner = harness.element("span", {}, link);
  const count = harness.posted.length;
  const event = harness.dispatch(inner, "click", {});
  const sent = harness.posted.length > count ? JSON.parse(harness.posted[harness.posted.length - 1]) : null;
  check((sent !== null) === opened, name + " opened");
  check(event.defaultPrevented === opened, name + " default cancelled");
  if (sent) check(sent.__hostModule === "Shell" && sent.message.cmd === "open" && sent.message.path === attributes.href, name);
}
const outer = harness.element("a", { href: "https://outer", target: "_blank" });
const nearest = harness.element("a", { href: "https://inner" }, outer);
const count = harness.posted.length;
harness.dispatch(nearest, "click", {});
check(harness.posted.length === count, "only the nearest a element counts");
harness.setBase({ target: "_blank" });
harness.dispatch(harness.element("a", { href: "https://based" }), "click", {});
check(harness.messages().pop().message.path === "https://based", "base target _blank");
const explicitSelf = harness.posted.length;
harness.dispatch(harness.element("a", { href: "https://self", target: "" }), "click", {});
check(harness.posted.length === explicitSelf, "an own empty target wins over the base");
)JS"},
    {"link opening at once when the document is ready", R"JS(
harness.dispatch(harness.element("a", { href: "https://x", target: "_blank" }), "click", {});
check(harness.messages().pop().__hostModule === "Shell", "installed without DOMContentLoaded");
)JS",
     json{{"readyState", "complete"}}},
    {"drag regions", R"JS(
const region = harness.element("div", { "data-host-drag-region": "" });
const plain = harness.element("div", {});
const cases = [
  ["single press", region, { button: 0, buttons: 1, detail: 1 }, "startDragging"],
  ["double press", region, { button: 0, buttons: 1, detail: 2 }, "__toggleMaximize"],
  ["triple press", region, { button: 0, buttons: 1, detail: 3 }, null],
  ["right button", region, { button: 2, buttons: 2, detail: 1 }, null],
  ["unmarked element", plain, { button: 0, buttons: 1, detail: 1 }, null],
];
for (const [name, target, properties, type] of cases) {
  const count = harness.messages().length;
  const event = harness.dispatch(target, "mousedown", properties);
  const sent = harness.messages().length > count ? harness.messages().pop() : null;
  check((sent && sent.message.data.cmd.type) === (type || null), name);
  check(event.defaultPrevented === (type !== null) && event.propagationStopped === (type !== null), name + " event");
  if (sent) check(sent.__hostModule === "Window" && sent.message.cmd === "manage", name + " module");
}
)JS"},
    {"mouse texts", R"JS(
harness.dispatch(harness.element("div", {}), "mousedown", { button: 0, buttons: 1, detail: 1 });
harness.dispatch(harness.element("div", {}), "mousedown", { button: 0, buttons: 3, detail: 1 });
harness.dispatch(harness.element("div", {}), "mousemove", {});
const texts = harness.posted.filter((t) => t.startsWith("__WEBVIEW_"));
check(texts.join() === "__WEBVIEW_LEFT_MOUSE_DOWN__,__WEBVIEW_MOUSE_MOVE__", "texts " + texts.join());
)JS"},
    {"convertFileSrc", R"JS(
check(__HOST__.convertFileSrc("/home/u/a b#?.png") === "asset://localhost/%2Fhome%2Fu%2Fa%20b%23%3F.png", "default protocol");
check(__HOST__.convertFileSrc("x", "stream") === "stream://localhost/x", "other protocol");
)JS"},
    {"event delivery", R"JS(
const seen = [];
const handler = __HOST__.transformCallback((event) => seen.push(event));
__HOST_DELIVER_EVENT__({ event: "e", windowLabel: "main", payload: { a: 1 }, id: 4, handler });
__HOST_DELIVER_EVENT__({ event: "e", windowLabel: "main", payload: null, id: 5, handler: 1 });
check(seen.length === 1 && JSON.stringify(seen[0]) === '{"event":"e","windowLabel":"main","payload":{"a":1},"id":4}',
      "delivered " + JSON.stringify(seen));
)JS"},
    {"callback identifiers stay distinct while the random source repeats", R"JS(
// The start-up calls and the page's draw from a source that keeps repeating 5, then 6: each identifier
// whose property is live is drawn again, and every callback answers its own call.
const live = () => Object.getOwnPropertyNames(window).filter((name) => /^_[0-9]+$/.test(name));
const seen = [];
const ids = [1, 2, 3].map((n) => __HOST__.transformCallback(() => seen.push(n), false));
check(new Set(ids).size === 3, "page identifiers " + ids);
check(new Set(live()).size === live().length && live().length === 7, "live properties " + live());
ids.forEach((id) => window["_" + id]());
check(seen.join() === "1,2,3", "callbacks called " + seen);
const first = __HOST__.invoke("a");
const second = __HOST__.invoke("b");
const [a, b] = harness.messages().slice(-2);
check(new Set([a.callback, a.error, b.callback, b.error]).size === 4, "call identifiers");
harness.reply(b.callback, '"for b"');
harness.reply(a.error, '"for a"');
check(await second === "for b", "second call resolved with its reply");
check(await first.then(() => "resolved", (value) => value) === "for a", "first call rejected with its reply");
check(harness.warnings.length === 0, "warnings " + harness.warnings);
)JS",
     json{{"randomValues", {5, 5, 5, 5, 6, 6, 5, 6, 5, 6, 5, 5, 6, 6}}}},
    {"posting script writes without a key", R"JS(
__HOST_POST_MESSAGE__({ cmd: "x", m: new Map([[1, "one"]]) });
check(harness.posted[harness.posted.length - 1] === '{"cmd":"x","m":{"1":"one"}}', "written");
)JS"},
};

// Each case gets fresh inputs and its own node run, so no state carries over from one page to the
// next. SCOPED_TRACE tags any failure with the case name.
TEST_F(StartupScriptsInPage, BehaveAsThePageExpects) {
    for (auto const& c : kPageCases) {
        SCOPED_TRACE(c.name);
        auto inputs = inputsWith();
        inputs.freezePrototype = c.freezePrototype;
        inputs.globalBridge = c.globalBridge;
        auto const run = runPage(inputs, c.page, c.options);
        // runPage has already recorded a failure when it returns no run, so the loop moves on to
        // the next case.
        if (!run)
            continue;
        // The report is printed in full on failure, so it shows which named in-page checks failed.
        EXPECT_EQ(run->report["failures"], json::array()) << run->report.dump(2);
        // Every message that the start-up scripts post reads as a message with this run's key.
        for (auto const& text : run->posted) {
            // Mouse texts, non-object texts and objects without the key member (such as those from
            // __HOST_POST_MESSAGE__) are not invoke messages, so they are left out. Every other
            // text must parse and carry kKey.
            if (text.starts_with("__WEBVIEW_") || !text.starts_with("{") ||
                text.find("__HOST_INVOKE_KEY__") == std::string::npos)
                continue;
            auto const message = readInvokeMessage(text);
            ASSERT_TRUE(message) << text << ": " << message.error().text;
            EXPECT_EQ(message->invokeKey, std::string(kKey));
        }
    }
}

// Page script that replaces the built-ins the start-up scripts call, or puts setters and getters on the
// prototypes, sees neither the key nor a text holding it, while its calls still carry the key.
TEST_F(StartupScriptsInPage, NeverLetPageScriptObserveTheKey) {
    // The page replaces the built-ins and prototype members the scripts might call, and records,
    // through watch, any argument or this-value holding the secret. It then makes hostile calls
    // through every entry point and restores the originals. Finally it searches every reachable
    // global and its function source for the secret. The busy flag stops watch from re-entering
    // through the replaced functions it calls itself.
    char const* const page = R"JS(
const secret = harness.secret;
const seen = [];
// Everything the watcher itself uses is taken before anything is replaced, and it never re-enters.
const originals = {
  stringify: JSON.stringify, define: Object.defineProperty, apply: Reflect.apply, ownKeys: Reflect.ownKeys,
  describe: Reflect.getOwnPropertyDescriptor, includes: String.prototype.includes,
  functionText: Function.prototype.toString, call: Function.prototype.call, applyMethod: Function.prototype.apply,
  forEach: Map.prototype.forEach, entries: Map.prototype.entries, mapIterator: Map.prototype[Symbol.iterator],
  arrayIterator: Array.prototype[Symbol.iterator],
  strings: {},
};
const { apply, define } = originals;
let busy = false;
const holds = (value, depth) => {
  if (typeof value === "string") return apply(originals.includes, value, [secret]);
  if (typeof value === "function") return apply(originals.includes, apply(originals.functionText, value, []), [secret]);
  if (value === null || typeof value !== "object" || depth > 4) return false;
  const keys = originals.ownKeys(value);
  for (let i = 0; i < keys.length; i += 1) {
    const d = originals.describe(value, keys[i]);
    if (d && d.value !== undefined && holds(d.value, depth + 1)) return true;
  }
  return false;
};
function watch(label) {
  if (busy) return;
  busy = true;
  try {
    for (let i = 1; i < arguments.length; i += 1) if (holds(arguments[i], 0)) seen[seen.length] = label;
  } catch (e) {
  } finally {
    busy = false;
  }
}

// Replaced built-ins.
JSON.stringify = function (a, b, c) { watch("JSON.stringify", this, a, b, c); return originals.stringify(a, b, c); };
Object.defineProperty = function (o, k, d) { watch("Object.defineProperty", o, k, d); return define(o, k, d); };
Reflect.apply = function (f, t, a) { watch("Reflect.apply", f, t, a); return apply(f, t, a); };
const stringNames = ["slice", "concat", "substring", "replace", "startsWith", "includes", "indexOf"];
for (const name of stringNames) {
  const original = String.prototype[name];
  originals.strings[name] = original;
  String.prototype[name] = function (a, b) { watch("String." + name, "" + this, a, b); return apply(original, this, [a, b]); };
}
// The native poster is gone from the window before the page's scripts run; nothing can replace it.
if (typeof window.__KELSOR_DOCUMENT_POSTER__ !== "undefined") seen[seen.length] = "poster reachable";
Function.prototype.call = function (t, a, b, c) { watch("Function.call", this, t, a, b, c); return apply(this, t, [a, b, c]); };
Function.prototype.apply = function (t, a) { watch("Function.apply", this, t, a); return apply(this, t, a || []); };
Map.prototype.forEach = function (f, t) { watch("Map.forEach", this, f, t); return apply(originals.forEach, this, [f, t]); };
Map.prototype.entries = function () { watch("Map.entries", this); return apply(originals.entries, this, []); };
Map.prototype[Symbol.iterator] = function () { watch("Map.iterator", this); return apply(originals.mapIterator, this, []); };
Array.prototype[Symbol.iterator] = function () { watch("Array.iterator", this); return apply(originals.arrayIterator, this, []); };
Map.prototype.toJSON = function () { watch("Map.toJSON", this); return { map: true }; };

// Accessors on the prototype: the key member, the fields of property descriptors and index slots.
const accessorNames = ["__HOST_INVOKE_KEY__", "value", "get", "set", "writable", "enumerable", "configurable", "0", "1"];
for (const name of accessorNames) {
  define(Object.prototype, name, {
    __proto__: null,
    get() { watch("getter " + name, this); return undefined; },
    set(v) { watch("setter " + name, this, v); define(this, name, { __proto__: null, value: v, writable: true, enumerable: true, configurable: true }); },
    configurable: true,
  });
}

// Calls of every entry, with hostile messages.
const hostile = {
  get url() { watch("arguments getter", this); return "https://x"; },
  toJSON(key) {
    let caller = null;
    try { caller = arguments.callee.caller; } catch (e) {}
    watch("toJSON caller", caller);
    return { url: "https://x", map: new Map([["a", 1]]) };
  },
};
const calls = [];
calls.push(__HOST__.invoke("open_url", hostile));
calls.push(__HOST__.invoke("open_url", { url: "https://y", m: new Map([["k", { deep: new Map([["x", 1]]) }]]) }));
calls.push(__HOST_INVOKE__("cmd", { a: [1, 2] }));
calls.push(__HOST_INVOKE__({ cmd: "c", nested: { a: 1 } }));
const proxy = new Proxy({ cmd: "p", callback: 1, error: 2 }, {
  get(target, key, receiver) { watch("proxy get", target, key); return Reflect.get(target, key, receiver); },
  defineProperty(target, key, d) { watch("proxy define", key, d); return Reflect.defineProperty(target, key, d); },
  set(target, key, value) { watch("proxy set", key, value); return Reflect.set(target, key, value); },
});
__HOST_IPC__(proxy);
__HOST_IPC__({ cmd: "k", callback: 1, error: 2, __HOST_INVOKE_KEY__: "mine" });
__HOST_IPC__([1, 2]);
alert("a");
new Notification("n", { body: "b" });
__HOST_POST_MESSAGE__({ cmd: "no key here" });

// Undo the replacements before looking around, so the look itself goes through the originals.
for (const name of accessorNames) delete Object.prototype[name];
JSON.stringify = originals.stringify;
Object.defineProperty = define;
Reflect.apply = apply;
for (const name of stringNames) String.prototype[name] = originals.strings[name];
Function.prototype.call = originals.call;
Function.prototype.apply = originals.applyMethod;
Map.prototype.forEach = originals.forEach;
Map.prototype.entries = originals.entries;
Map.prototype[Symbol.iterator] = originals.mapIterator;
Array.prototype[Symbol.iterator] = originals.arrayIterator;
delete Map.prototype.toJSON;

// The key is in no value or function source that the page can reach.
const reachable = [window.ipc, window.ipc.postMessage, window.__HOST_POST_MESSAGE__, window.__HOST_IPC__,
  window.__HOST_INVOKE__, window.alert, window.confirm, window.Notification, window.Notification.requestPermission,
  window.__HOST_DELIVER_EVENT__, window.__HOST__, window.__HOST__.host, window.__HOST__.host.convertFileSrc,
  window.__HOST__.invoke, window.__HOST__.transformCallback, window.__HOST__.convertFileSrc,
  window.__HOST_PATTERN__, window.__HOST_METADATA__];
for (const name of Object.getOwnPropertyNames(window)) if (/^_[0-9]+$/.test(name)) reachable.push(window[name]);
for (const value of reachable) if (holds(value, 0)) seen.push("reachable value");
for (const name of ["caller", "arguments"]) {
  let value = null;
  try { value = window.__HOST_IPC__[name]; } catch (e) {}
  if (holds(value, 0)) seen.push("IPC " + name);
}
check(seen.length === 0, "observed: " + seen.join(", "));
check(calls.every((c) => c instanceof Promise), "the calls were made");
)JS";
    // Uses the default key kKey, which the in-page checks compare against harness.secret.
    auto const run = runPage(inputsWith(), page);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->report["failures"], json::array()) << run->report.dump(2);
    // The page's calls still reached the host, with the key, and only the array message lacks it.
    std::size_t keyed = 0;
    // Texts that readInvokeMessage cannot read are not counted. Each text it can read must carry
    // kKey exactly.
    for (auto const& text : run->posted) {
        auto const message = readInvokeMessage(text);
        if (!message)
            continue;
        EXPECT_EQ(message->invokeKey, std::string(kKey)) << text;
        ++keyed;
    }
    // Two start-up messages, three calls (the hostile arguments' own toJSON replaces its whole message, as
    // JSON.stringify does, so that one carries the key but no call), two raw IPC messages, alert and the
    // notification.
    EXPECT_EQ(keyed, 9u) << run->report.dump(2);
    // The message posted through __HOST_POST_MESSAGE__ is sent exactly as given, with no key
    // added.
    EXPECT_THAT(run->posted, ::testing::Contains(R"({"cmd":"no key here"})"));
    // The array passed to __HOST_IPC__ is sent as its plain JSON text, with no key member added.
    EXPECT_THAT(run->posted, ::testing::Contains("[1,2]"));
    // The caller's own key was replaced, not repeated.
    for (auto const& text : run->posted)
        EXPECT_EQ(text.find("mine"), std::string::npos);
}

// Replies written by the host and evaluated in the page hand the callback exactly the value sent: quotes,
// backslashes, line separators, non-ASCII text, and the JSON.parse form of large objects and arrays.
TEST_F(StartupScriptsInPage, RepliesReachThePageAsTheValuesSent) {
    // Holds a quote, an apostrophe, a backslash, a newline, a multi-byte line separator, a
    // four-byte UTF-8 character and a closing script tag, each of which a careless reply writer
    // could break on.
    std::string const awkward =
        "quote \" apostrophe ' backslash \\ line\nseparator \xe2\x80\xa8 \xf0\x9f\x98\x80 </script>";
    // 400 members, each holding the awkward text, make a reply large enough to be written in its
    // JSON.parse form. The assertion on index 8 below checks that this form was used.
    json large = json::object();
    for (int i = 0; i < 400; ++i)
        large["key" + std::to_string(i)] = awkward + std::to_string(i);
    // 18446744073709551615 is the largest 64-bit unsigned value, which a JavaScript number cannot
    // hold exactly. The page compares JSON.stringify of both sides after parsing, so both undergo
    // the same rounding.
    json const values[] = {nullptr,
                           true,
                           0,
                           -1.5,
                           18446744073709551615u,
                           awkward,
                           json::array({awkward, 1}),
                           json{{"a", awkward}},
                           large,
                           json::array({large, large})};
    json replies = json::array();
    json expected = json::array();
    for (auto const& value : values) {
        // Every reply resolves callback 7 with error callback 8, so the page has to define
        // window._7 afresh for each one.
        replies.push_back(makeInvokeReply(Outcome::resolved(value), 7, 8));
        // The expected value is passed as its dumped text and parsed in the page, so both values
        // come out of the same JavaScript parser.
        expected.push_back(value.dump());
    }
    // Index 8 is the single `large` object in the values list.
    ASSERT_THAT(replies[8].get<std::string>(), ::testing::HasSubstr("JSON.parse('"));
    char const* const page = R"JS(
const { replies, expected } = harness.options;
for (let index = 0; index < replies.length; index += 1) {
  let received;
  let calls = 0;
  Object.defineProperty(window, "_7", { value: (value) => { received = value; calls += 1; }, configurable: true });
  harness.evaluate(replies[index]);
  delete window._7;
  check(calls === 1, "reply " + index + " called once");
  check(JSON.stringify(received) === JSON.stringify(JSON.parse(expected[index])), "reply " + index + " value");
}
harness.evaluate(replies[0]);
check(harness.warnings.length === 1 && harness.warnings[0].includes("Couldn't find callback id 7"), "missing callback warns");
)JS";
    // The nested "options" member becomes harness.options in the page. It carries the replies as
    // host-written script texts and the expected values as JSON texts.
    auto const run = runPage(inputsWith(), page, json{{"options", {{"replies", replies}, {"expected", expected}}}});
    ASSERT_TRUE(run);
    // The report is cut to 4000 characters, because a failure would otherwise print every large
    // value in full.
    EXPECT_EQ(run->report["failures"], json::array()) << run->report.dump(2).substr(0, 4000);
}

// What the scripts post is what the host's bridge reads and routes: the permission query to the
// Notification module, the page-load notice to the page-load handler, a call with its arguments to the
// invoke handler, and an alert to the Dialog module.
TEST_F(StartupScriptsInPage, PostedMessagesRouteThroughTheBridge) {
    // The random source fills byte i with i * 31 + 5, wrapped to eight bits: 5, 36, 67, and so on,
    // with byte 9 giving 284 - 256 = 28. The key is therefore the same on every run.
    auto key = InvokeKey::generate([](std::span<std::uint8_t> bytes) -> Result<void> {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 31 + 5);
        return {};
    });
    ASSERT_TRUE(key);
    // The page is built with the same key the bridge below expects, so the bridge accepts its
    // messages. The href sets the document address the page-load notice reports.
    auto const run = runPage(inputsWith(key->text()), R"JS(
__HOST__.invoke("open_url", { url: "https://example.com/", skipped: undefined });
alert("hello");
__HOST_IPC__({ cmd: "plugin:fs|read", callback: 1, error: 2 });
)JS",
                             json{{"href", "kelsor://localhost/index.html"}});
    ASSERT_TRUE(run);

    std::vector<InvokeCall> handled;
    std::vector<std::string> modules;
    std::vector<std::string> loaded;
    // The invoke handler records each call that reaches it. The module router and the page-load
    // handler below record their own messages, so each kind of message can be checked for where it
    // ended up.
    Bridge bridge(*key, [&](InvokeCall call) { handled.push_back(std::move(call)); });
    bridge.setModuleRouter([&](std::string const& module, InvokeCall call) {
        // Each module message is recorded as the module name followed by the cmd of its inner
        // message.
        modules.push_back(module + " " + call.arguments["message"]["cmd"].get<std::string>());
    });
    bridge.setPageLoadHandler([&](platform_api::WindowHandle const&, std::string const& url) { loaded.push_back(url); });
    // The recording window keeps every script the bridge evaluates in it, which is how the reply
    // to the refused plug-in call becomes visible.
    auto window = std::make_shared<testing::RecordingWindow>("main", "kelsor://localhost/index.html");
    ::testing::internal::CaptureStderr();
    for (auto const& text : run->posted)
        bridge.handleMessage(window, text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The permission query is posted by the start-up scripts and the Dialog call by alert. Both
    // reach the module router in the order they were posted.
    EXPECT_THAT(modules,
                ::testing::ElementsAre("Notification isNotificationPermissionGranted", "Dialog messageDialog"));
    EXPECT_THAT(loaded, ::testing::ElementsAre("kelsor://localhost/index.html"));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].command, "open_url");
    // The undefined member was dropped in the page, and cmd, callback, error and the key are not
    // among the handed-on arguments, leaving only url.
    EXPECT_EQ(handled[0].arguments, json({{"url", "https://example.com/"}}));
    // The plug-in call is refused in the page.
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(window->scripts[0], makeInvokeReply(Outcome::rejected(std::string("plugin fs not found")), 1, 2));
}

// A key holding characters that a joined-in literal could not carry reaches the host unchanged.
TEST_F(StartupScriptsInPage, WriteTheKeyInAsAJsonLiteral) {
    // The key holds a quote, a backslash, an apostrophe, a multi-byte line separator and a closing
    // script tag. Joined into a literal without escaping, any of these would end or break that
    // literal.
    std::string const key = "\"+alert(1)+\"\\'\xe2\x80\xa8</script>";
    auto const run = runPage(inputsWith(key), "__HOST__.invoke(\"x\");");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->report["failures"], json::array());
    // Three texts are expected: the two start-up messages of the document and the page's single
    // invoke call.
    ASSERT_EQ(run->posted.size(), 3u);
    // Each of the three must be read as an invoke message whose key equals the hostile key byte
    // for byte.
    for (auto const& text : run->posted) {
        auto const message = readInvokeMessage(text);
        ASSERT_TRUE(message) << text;
        EXPECT_EQ(message->invokeKey, key);
    }
}

} // namespace
} // namespace host::bridge
