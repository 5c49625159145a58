// Boots DOSBox-X (the wasm build of the npm package "emulators", under Node)
// once, on the files of a host folder, and writes the guest's files back.
//
//   node boot.js ROOT CONF TIMEOUT_SECONDS
//
// CONF is the machine (a dosbox.conf); every file under ROOT but the
// configurations and logs at its top is placed in
// the emulator's file system at the same relative path, where the
// configuration's [autoexec] mounts folders of it ("mount c c0") or images
// ("imgmount c c0.img -t floppy"). The guest tells us how far it got with
// lines of its shell's output:
//   ZELKA-DOSBOXX-END       the command list is done
//   ZELKA-DOSBOXX-REBOOTED  the guest started over and ran its autoexec again
// Then every file of the emulator's file system goes back under ROOT, the
// shell's output into ROOT/shell.log, and one line on standard output says
// how it ended: "end", "rebooted", "panic: ...", "timeout", "error: ...".
// Exit status 0 for "end" and "rebooted", 1 otherwise.
//
// ZELKA_DOSBOXX_MODULES names the folder that holds node_modules/emulators.
"use strict";
const fs = require("fs");
const path = require("path");

const END = "ZELKA-DOSBOXX-END";
const REBOOTED = "ZELKA-DOSBOXX-REBOOTED";

function listTree(root, dir, out) {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
        const rel = dir ? dir + "/" + entry.name : entry.name;
        if (entry.isDirectory()) {
            out.dirs.push(rel);
            listTree(root, rel, out);
        } else if (dir || !/\.(conf|log)$/.test(rel)) {
            out.files.push(rel);
        }
    }
    return out;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// The tree as a zip archive of stored entries: the emulator unpacks a zip
// with its directories, empty ones too, where single files would come
// without them.
function zipTree(root) {
    const tree = listTree(root, "", { dirs: [], files: [] });
    const entries = [
        ...tree.dirs.map((d) => [d + "/", Buffer.alloc(0)]),
        ...tree.files.map((f) => [f, fs.readFileSync(path.join(root, f))]),
    ];
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const [name, data] of entries) {
        const nameBytes = Buffer.from(name, "latin1");
        const crc = crc32(data);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(data.length, 18);
        local.writeUInt32LE(data.length, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        const central = Buffer.alloc(46);
        central.writeUInt32LE(0x02014b50, 0);
        central.writeUInt16LE(20, 4);
        central.writeUInt16LE(20, 6);
        central.writeUInt32LE(crc, 16);
        central.writeUInt32LE(data.length, 20);
        central.writeUInt32LE(data.length, 24);
        central.writeUInt16LE(nameBytes.length, 28);
        central.writeUInt32LE(name.endsWith("/") ? 0x10 : 0, 38);
        central.writeUInt32LE(offset, 42);
        locals.push(local, nameBytes, data);
        centrals.push(central, nameBytes);
        offset += local.length + nameBytes.length + data.length;
    }
    const centralSize = centrals.reduce((n, b) => n + b.length, 0);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(centralSize, 12);
    end.writeUInt32LE(offset, 16);
    return ownBytes(Buffer.concat([...locals, ...centrals, end]));
}

// The emulator takes a Uint8Array's whole buffer: a Buffer from the shared
// pool would bring its neighbours along, so every file gets its own copy.
function ownBytes(buffer) {
    const bytes = new Uint8Array(buffer.length);
    bytes.set(buffer);
    return bytes;
}

async function collect(ci, node, dir, out) {
    for (const child of node.nodes || []) {
        const rel = dir ? dir + "/" + child.name : child.name;
        if (rel === ".jsdos") continue;
        if (child.nodes !== null) {
            out.dirs.push(rel);
            await collect(ci, child, rel, out);
        } else {
            out.files.push([rel, await ci.fsReadFile(rel)]);
        }
    }
    return out;
}

// One boot of the machine conf on the files under root; resolves to the verdict.
async function boot(root, conf, timeoutMs) {
    const modules = process.env.ZELKA_DOSBOXX_MODULES;
    if (!modules) throw new Error("ZELKA_DOSBOXX_MODULES is not set");
    const dist = path.join(modules, "node_modules", "emulators", "dist");
    require(path.join(dist, "emulators.js"));
    const emulators = globalThis.emulators;
    emulators.pathPrefix = dist + "/";

    const init = [zipTree(root), { dosboxConf: conf, jsdosConf: { version: "8" } }];

    // The shell's output goes to the file as it comes: a crash of the wasm
    // code ends the process at once, and the file shows how far it got.
    const shellLog = path.join(root, "shell.log");
    fs.writeFileSync(shellLog, "");
    let shell = "";
    let panic = "";
    let settle;
    const settled = new Promise((resolve) => (settle = resolve));
    const ci = await emulators.dosboxXNode(init);
    ci.events().onStdout((text) => {
        shell += text;
        fs.appendFileSync(shellLog, text);
        if (shell.includes(REBOOTED)) settle("rebooted");
        else if (shell.includes(END)) settle("end");
    });
    ci.events().onMessage((type, ...args) => {
        const text = args.join(" ");
        if (type === "error" && text.startsWith("[panic]")) {
            panic = text;
            settle("panic: " + text);
        }
    });
    ci.events().onExit(() => settle("error: the emulator exited"));
    const timer = setTimeout(() => settle("timeout"), timeoutMs);
    let verdict = await settled;
    clearTimeout(timer);
    if (panic) fs.appendFileSync(shellLog, "\n" + panic + "\n");
    if (!verdict.startsWith("panic")) {
        ci.pause();
        const got = await collect(ci, await ci.fsTree(), "", { dirs: [], files: [] });
        for (const d of got.dirs) fs.mkdirSync(path.join(root, d), { recursive: true });
        for (const [rel, bytes] of got.files) fs.writeFileSync(path.join(root, rel), bytes);
        // What the guest deleted goes on the host as well.
        const kept = new Set(got.files.map(([rel]) => rel));
        for (const rel of listTree(root, "", { dirs: [], files: [] }).files)
            if (!kept.has(rel)) fs.unlinkSync(path.join(root, rel));
    }
    return verdict;
}

module.exports = { boot, END, REBOOTED };

if (require.main === module) {
    const [root, conf, timeoutArg] = process.argv.slice(2);
    if (!root || !conf) {
        process.stdout.write("error: usage: node boot.js ROOT CONF TIMEOUT_SECONDS\n");
        process.exit(1);
    }
    boot(root, fs.readFileSync(conf, "latin1"), Number(timeoutArg || 60) * 1000)
        .then((verdict) => {
            process.stdout.write(verdict + "\n");
            process.exit(verdict === "end" || verdict === "rebooted" ? 0 : 1);
        })
        .catch((err) => {
            process.stdout.write("error: " + (err && err.message ? err.message : String(err)) + "\n");
            process.exit(1);
        });
}
