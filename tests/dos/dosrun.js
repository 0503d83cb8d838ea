// One run on DOS: drive C: as a partitioned FAT16 image that holds the scenario's tree,
// drive D: with our programs, the job for RUN.EXE and the records of the stand-in PKZIP
// (and, where the output is redirected to a file, drive E: for it). DOSBox-X (the npm
// package "emulators") mounts D: as a floppy image, Debian's DOSBox 0.74 as a host
// folder, FreeDOS booted by QEMU as a hard-disk image; the images are read back with
// mtools.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile, execFileSync, spawn } = require('child_process');

const dist = path.join(__dirname, 'node_modules', 'emulators', 'dist') + path.sep;
let emulators = null;

function emulator() {
  if (!emulators) {
    require(dist + 'emulators.js');
    emulators = globalThis.emulators;
    emulators.pathPrefix = dist;
  }
  return emulators;
}

// mtools on an image; stamps are taken and given in UTC on the host side.
function mtools(tool, args) {
  return execFileSync(tool, args, {
    env: { ...process.env, TZ: 'UTC', MTOOLS_SKIP_CHECK: '1', MTOOLS_NO_VFAT: '1' },
    encoding: 'latin1',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

// Hard-disk geometry of drive C:; the one partition starts at the second track.
const Heads = 16;
const Sectors = 63;

function chs(lba) {
  const c = Math.floor(lba / (Heads * Sectors));
  const h = Math.floor(lba / Sectors) % Heads;
  const s = (lba % Sectors) + 1;
  return [h, ((c >> 2) & 0xc0) | s, c & 0xff];
}

// A disk of at least kb kilobytes with one FAT16 partition; returns the mtools image
// name (image@@offset).
function makeHardDisk(file, kb) {
  const cylinders = Math.max(20, Math.ceil((kb * 2) / (Heads * Sectors)) + 1);
  const total = cylinders * Heads * Sectors;
  const mbr = Buffer.alloc(512);
  const entry = Buffer.alloc(16);
  Buffer.from([0, ...chs(Sectors), 6, ...chs(total - 1)]).copy(entry);
  entry.writeUInt32LE(Sectors, 8);
  entry.writeUInt32LE(total - Sectors, 12);
  entry.copy(mbr, 0x1be);
  mbr[510] = 0x55;
  mbr[511] = 0xaa;
  const fd = fs.openSync(file, 'w');
  fs.writeSync(fd, mbr, 0, 512, 0);
  fs.ftruncateSync(fd, total * 512);
  fs.closeSync(fd);
  execFileSync('mkfs.fat', ['-F', '16', '-g', `${Heads}/${Sectors}`, '-h', String(Sectors),
    '--offset', String(Sectors), file, String(Math.floor((total - Sectors) / 2))], { stdio: 'ignore' });
  const wrong = geometryFault(file);
  if (wrong) throw new Error(`${file}: ${wrong}`);
  return partition(file);
}

// The mtools name of a hard-disk image's partition.
function partition(file) {
  return `${file}@@${Sectors * 512}`;
}

// A real DOS addresses a partition with its boot sector's sectors per track and heads;
// when they differ from the partition table's, every access fails and DOS waits at
// Abort/Retry. What differs, or null.
function geometryFault(file) {
  const fd = fs.openSync(file, 'r');
  const mbr = Buffer.alloc(512);
  fs.readSync(fd, mbr, 0, 512, 0);
  const entry = mbr.subarray(0x1be, 0x1ce);
  const start = entry.readUInt32LE(8);
  const boot = Buffer.alloc(512);
  fs.readSync(fd, boot, 0, 512, start * 512);
  fs.closeSync(fd);
  // The table's figures from the last sector's CHS address (cylinder end on the last head
  // and sector of that cylinder, as makeHardDisk writes it).
  const heads = entry[5] + 1;
  const sectors = entry[6] & 0x3f;
  const got = { sectors: boot.readUInt16LE(24), heads: boot.readUInt16LE(26), hidden: boot.readUInt32LE(28) };
  const faults = [];
  if (got.sectors !== sectors) faults.push(`boot sector ${got.sectors} sectors per track, partition table ${sectors}`);
  if (got.heads !== heads) faults.push(`boot sector ${got.heads} heads, partition table ${heads}`);
  if (got.hidden !== start) faults.push(`boot sector ${got.hidden} hidden sectors, partition starts at ${start}`);
  return faults.length ? faults.join('; ') : null;
}

function makeFloppy(file) {
  execFileSync('mkfs.fat', ['-C', file, '1440'], { stdio: 'ignore' });
  return file;
}

function dosPath(p) {
  return '::' + p.replace(/\\/g, '/');
}

function utc(stamp) {
  const [y, mo, d, h, mi, s] = stamp;
  return new Date(Date.UTC(y, mo - 1, d, h, mi, s));
}

// Copies a host file onto an image with the given stamp and attributes.
function put(image, host, target, stamp, attrs) {
  const t = utc(stamp);
  fs.utimesSync(host, t, t);
  mtools('mcopy', ['-m', '-o', '-i', image, host, dosPath(target)]);
  setAttrs(image, target, attrs);
}

function setAttrs(image, target, attrs) {
  const flags = [...(attrs || '')].map((a) => '+' + a);
  if (flags.length) mtools('mattrib', ['-i', image, ...flags, dosPath(target)]);
}

function mkdir(image, target, attrs) {
  mtools('mmd', ['-i', image, dosPath(target)]);
  setAttrs(image, target, attrs);
}

// Every file of an image copied out to a host folder, with stamps; returns a map from
// upper-case DOS path to { host, size, mtime }.
function readTree(image, into) {
  fs.mkdirSync(into, { recursive: true });
  if (/^No files/m.test(mtools('mdir', ['-a', '-i', image, '::']))) return new Map();
  mtools('mcopy', ['-s', '-m', '-n', '-i', image, '::*', into]);
  const found = new Map();
  const walk = (hostDir, dos) => {
    for (const name of fs.readdirSync(hostDir)) {
      const host = path.join(hostDir, name);
      const st = fs.statSync(host);
      const dp = `${dos}\\${name.toUpperCase()}`;
      if (st.isDirectory()) walk(host, dp);
      else found.set(dp, { host, size: st.size, mtime: st.mtime });
    }
  };
  walk(into, '');
  return found;
}

// Free bytes on an image, from mdir's last line.
function freeBytes(image) {
  const text = mtools('mdir', ['-i', image, '::']);
  const m = /([\d ]+) bytes free/.exec(text);
  return m ? Number(m[1].replace(/ /g, '')) : 0;
}

// DOSBox-X: runs the autoexec lines on the two images (on the processor type cpu, if
// given) and returns the console text between the markers; the images are read back in place. The emulator's exit event
// cannot be relied on, so the end marker ends the session.
// A session that ran out of its time is run once more: the images are only read back
// from a session that ended, so the second starts from the same ones. On a loaded
// machine the emulator has stalled for a minute, once before the autoexec and once
// after a program's first line (about one session in a thousand); the emulator is
// deterministic, so a program that really hangs times out twice and still fails.
async function sessionX(cImage, dImage, lines, timeoutMs, cpu = null) {
  try {
    return await sessionXOnce(cImage, dImage, lines, timeoutMs, cpu);
  } catch (e) {
    if (!e.timedOut) throw e;
    return sessionXOnce(cImage, dImage, lines, timeoutMs, cpu);
  }
}

async function sessionXOnce(cImage, dImage, lines, timeoutMs, cpu) {
  const conf = [
    '[sdl]', 'autolock=false', '[cpu]', 'cycles=max', ...(cpu ? [`cputype=${cpu}`] : []), '[dosbox]', 'memsize=16',
    '[autoexec]', '@echo off',
    'imgmount c C.IMG -t hdd -fs fat', 'imgmount d D.IMG -t floppy',
    'echo @@BEGIN', ...lines, 'echo @@END', '',
  ].join('\r\n');
  const ci = await emulator().dosboxXNode([
    { path: 'C.IMG', contents: fs.readFileSync(cImage) },
    { path: 'D.IMG', contents: fs.readFileSync(dImage) },
    { dosboxConf: conf, jsdosConf: { version: '8' } },
  ]);
  let out = '';
  const begin = '@@BEGIN\r\n';
  const end = '@@END\r\n';
  const text = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      const e = new Error(`DOS session timed out; console: ${JSON.stringify(out.slice(-600))}`);
      e.timedOut = true;
      ci.exit().catch(() => {});
      reject(e);
    }, timeoutMs);
    ci.events().onStdout((m) => {
      out += m;
      const b = out.indexOf(begin);
      const e = b < 0 ? -1 : out.indexOf(end, b + begin.length);
      if (e >= 0) {
        clearTimeout(timer);
        resolve(out.slice(b + begin.length, e));
      }
    });
  });
  fs.writeFileSync(cImage, await ci.fsReadFile('C.IMG'));
  fs.writeFileSync(dImage, await ci.fsReadFile('D.IMG'));
  ci.exit().catch(() => {});
  return text;
}

// Debian's DOSBox, headless: SDL's dummy drivers need no display and no sound device.
// The images are mounted in place (FAT hard disk, floppies) and the session ends with
// the autoexec's "exit"; its own messages go to its log, the programs' output to the
// files the lines redirect it to.
function sessionDosbox(dir, drives, lines, timeoutMs) {
  const conf = [
    '[sdl]', 'autolock=false', '[cpu]', 'cycles=max', '[mixer]', 'nosound=true',
    '[dosbox]', 'memsize=16', '[autoexec]', '@echo off',
    ...drives.map(([letter, file, type]) => (type === 'dir' ? `mount ${letter} ${file}`
      : `imgmount ${letter} ${file} -t ${type}${type === 'hdd' ? ' -fs fat' : ''}`)),
    ...lines, 'exit', '',
  ].join('\r\n');
  const confFile = path.join(dir, 'dosbox.conf');
  fs.writeFileSync(confFile, conf, 'latin1');
  const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };
  return new Promise((resolve, reject) => {
    execFile('dosbox', ['-conf', confFile, '-noconsole', '-exit'],
      { cwd: dir, env, timeout: timeoutMs, encoding: 'latin1', maxBuffer: 1 << 22 },
      (e, stdout, stderr) => {
        if (e) reject(new Error(`DOSBox failed (${e.signal || e.code}): ${stdout}${stderr}`));
        else resolve(stdout);
      });
  });
}

// FreeDOS under QEMU: the boot floppy that FREEDOS_FLOPPY names, else the one beside
// the repository (../shared/freedos).
const freedosFloppy = process.env.FREEDOS_FLOPPY ||
  path.join(__dirname, '..', '..', '..', 'shared', 'freedos', 'freedos-boot-1440k.img');

// The program that ends a run: "mov al,1; out 0F4h,al", QEMU's exit port (QEMU then
// exits with status 2 * 1 + 1 = 3, which its own errors never give); "int 20h" should
// the port be missing.
const exitProgram = Buffer.from([0xb0, 0x01, 0xe6, 0xf4, 0xcd, 0x20]);

// The watcher: argv signal file, socket, the bytes to send (hex), the file that
// receives what arrives on the socket ("" for none), the bytes to send at the second
// byte (hex, "" for none). It ends when QEMU closes the socket.
const watcherSource = `
const fs = require('fs');
const net = require('net');
const [signal, socket, hex, record, then] = process.argv.slice(1);
const out = record ? fs.openSync(record, 'w') : null;
let link = null;
let connected = false;
let sent = 0;
const watch = setInterval(() => {
  if (!link && fs.existsSync(socket)) {
    link = net.createConnection(socket);
    link.on('connect', () => { connected = true; });
    link.on('data', (b) => { if (out !== null) fs.writeSync(out, b); });
    link.on('error', () => {});
    link.on('close', () => { if (connected) process.exit(0); link = null; });
  }
  const size = connected && fs.existsSync(signal) ? fs.statSync(signal).size : 0;
  if (size <= sent) return;
  link.write(Buffer.from(sent === 0 ? hex : then, 'hex'));
  if (++sent === (then ? 2 : 1)) clearInterval(watch);
}, 2);`;

// Boots a copy of the floppy whose AUTOEXEC.BAT runs the lines and then the exit
// program, with drive B: empty (no medium) or the floppy floppyB in it write-protected,
// and the hard-disk images in order as C:, D:, ... (padded to an even count: SeaBIOS
// may stall on a channel with a master and no slave). COM1 goes to the file serial
// (for CTTY COM1). With onSignal COM2 is watched and, when a byte arrives there, the
// bytes onSignal.send go to QEMU's monitor (onSignal.to "monitor": say
// "sendkey ctrl-c\n") or into COM1's input (onSignal.to "serial": what a terminal on
// COM1 types): the moment comes from inside the machine, the key from outside. When
// a second byte arrives on COM2, onSignal.then (if any) goes the same way, and with
// onSignal.record what comes back from the monitor is written to that file.
// Resolves once the exit program ends the run.
function sessionQemu(dir, disks, lines, timeoutMs, { serial = null, floppyB = null, onSignal = null } = {}) {
  const boot = path.join(dir, 'boot.img');
  fs.copyFileSync(freedosFloppy, boot);
  fs.chmodSync(boot, 0o644);
  const batch = path.join(dir, 'AUTOEXEC.BAT');
  fs.writeFileSync(batch, ['@ECHO OFF', ...lines, 'A:\\QEXIT.COM', ''].join('\r\n'), 'latin1');
  const exit = path.join(dir, 'QEXIT.COM');
  fs.writeFileSync(exit, exitProgram);
  mtools('mcopy', ['-o', '-i', boot, batch, exit, '::']);
  const all = [...disks];
  if (all.length % 2) {
    const pad = path.join(dir, 'pad.img');
    fs.writeFileSync(pad, Buffer.alloc(1 << 20));
    all.push(pad);
  }
  const signal = path.join(dir, 'com2.txt');
  // Typed into COM1, COM1 is a socket that the watcher serves from the start (QEMU
  // waits for it) and whose output it writes to the file serial.
  const typed = onSignal && onSignal.to === 'serial';
  const socket = path.join(dir, typed ? 'com1.sock' : 'monitor.sock');
  const com1 = typed ? ['-chardev', `socket,id=com1,path=${socket},server=on,wait=on`, '-serial', 'chardev:com1']
    : ['-serial', serial ? `file:${serial}` : 'null'];
  const args = ['-display', 'none', '-nic', 'none', '-m', '16', '-no-reboot',
    '-device', 'isa-debug-exit,iobase=0xf4,iosize=0x04',
    '-drive', `file=${boot},format=raw,if=floppy`,
    '-drive', floppyB ? `file=${floppyB},format=raw,if=floppy,index=1,readonly=on` : 'if=floppy,index=1', '-boot', 'a',
    ...all.flatMap((f, i) => ['-drive', `file=${f},format=raw,if=ide,index=${i}`]),
    ...com1,
    ...(onSignal ? ['-serial', `file:${signal}`] : []),
    ...(onSignal && !typed ? ['-monitor', `unix:${socket},server=on,wait=off`] : ['-monitor', 'none'])];
  return new Promise((resolve, reject) => {
    // A watcher process of its own connects from the start and sends within
    // milliseconds of the signal: this process's event loop may be busy for seconds
    // with other scenarios' synchronous mtools calls.
    const watcher = onSignal && spawn(process.execPath, ['-e', watcherSource, signal, socket,
      Buffer.from(onSignal.send, 'latin1').toString('hex'), typed ? serial : onSignal.record || '',
      Buffer.from(onSignal.then || '', 'latin1').toString('hex')], { stdio: 'ignore' });
    const watched = new Promise((done) => (watcher ? watcher.on('exit', done) : done()));
    execFile('qemu-system-i386', args, { cwd: dir, timeout: timeoutMs, encoding: 'latin1' }, (e, stdout, stderr) => {
      // It ends when QEMU closes its socket, having written all COM1 gave it.
      if (watcher) setTimeout(() => watcher.kill(), 2000).unref();
      watched.then(() => {
        if (e && e.code === 3) resolve();
        else reject(new Error(`QEMU ${e && e.signal ? 'timed out' : `failed (${e ? e.code : 0})`}: ${stdout}${stderr}`));
      });
    });
  });
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

module.exports = {
  makeHardDisk, partition, makeFloppy, put, mkdir, readTree, freeBytes, sessionX, sessionDosbox, sessionQemu,
  freedosFloppy, mtools, tempDir, utc,
};
