// The DOS end-to-end tests: every scenario of tests/scenarios (and the DOS-only ones of
// tests/dos/scenarios) run through KEEPUP.EXE or REDATER.EXE under DOSBox-X, under
// Debian's DOSBox 0.74 (which cover each other's gaps) and on FreeDOS, a real kernel,
// booted under QEMU.
//
//   node e2e.js --bin BUILD-DOS/bin [--emulator dosbox-x|dosbox|freedos]... [--host BUILD/bin] [--jobs N] [--list] [NAME...]
//
// Without names it runs every scenario that is not marked "only: host", on every
// target (DOSBox-X first) unless --emulator picks some. Prints one line per scenario
// and the differences of each failure; the exit code is 1 on any failure.
// --host names the host build whose runs of the realistic tree (realistic.js) the DOS
// runs must match (default build/bin; without it those scenarios are skipped).
// DOS_KEEP=1 keeps each scenario's images and records; DOS_SHOW=1 prints its output.
// Required as a module (bench/dos.js) it runs nothing and lends runScenario.
'use strict';
const fs = require('fs');
const path = require('path');
const scenarios = require('./scenario');
const dos = require('./dosrun');
const realistic = require('./realistic');

const { execFileSync } = require('child_process');

const sharedDir = path.join(__dirname, '..', 'scenarios');
const ownDir = path.join(__dirname, 'scenarios');

// What each target can show, in one place:
//   stamps    INT 21h 5701h sets a file's stamp; without it the "stamp:" checks are
//             left out (every other file is still held to its old stamp)
//   ways      how the program's standard output is taken, each a run of its own:
//             "file" redirected to E:\OUT.TXT (exact bytes), "console" cut out of the
//             console (exact; on DOSBox-X for ASCII only). Scenarios with
//             "stdout-room:" need a file, those with a critical error on handle 1 the
//             console
//   fullDisk  a write on a full disk stores what fits and says so ("disk-free:")
//   fullOutput "stdout-room:" fills the output file's disk up to the room (else the
//             runner's hook stores no more than the room)
//   screen    a further way, taken only by scenarios that ask for it ("way: screen"):
//             standard output on the real console, the screen, which no file shows
//   keyboard  Ctrl-C can be typed on the console at a moment the runner signals
//             ("key-break:"): on the keyboard, or into COM1 when that is the console
//   protect   the scenario's tree can lie on a write-protected disk ("protected:")
//   bareNames a search gives a name without extension as DOS does ("README", not
//             "README."); without it, scenarios with such a file are left out
//   disks     what drives D: and E: (those the target writes besides C:) are made
//             as: "floppy" (FAT12) or "hdd" (FAT16, as C: always is)
//   gaps      scenarios skipped there, with the reason; the host build proves them
//   cpus      the processors below the 386 it can emulate ("cpu:" scenarios need one)
//   session   runs one command there and hands back its output (below)
//   command   the program it needs on the PATH, if any: a failure when missing
//   absent    what a clone may lack (a file from outside the repository): then the
//             target is skipped with one line saying what to provide, or null
const emulators = {
  'dosbox-x': {
    title: 'DOSBox-X (npm emulators)',
    stamps: true,
    // A redirected program's end crashes this build (see ../shared/DOS-NOTES.md beside
    // the repository).
    ways: ['console'],
    fullDisk: true,
    bareNames: true,
    disks: 'floppy',
    cpus: ['8086', '286'],
    gaps: {
      keepup_read_only_list_file: 'DOSBox-X truncates a read-only file on create (3Ch)',
      redater_read_only_file_skipped_and_not_counted: 'DOSBox-X opens a read-only file for writing (3D02h)',
    },
    session: sessionDosboxX,
  },
  dosbox: {
    title: "Debian's DOSBox 0.74",
    // 5701h answers success and changes nothing.
    stamps: false,
    ways: ['file'],
    // On a full FAT image it reports every write as complete and writes past the end.
    fullDisk: false,
    // Its FAT driver puts a dot after every file name without extension.
    bareNames: false,
    // Its FAT12 driver corrupts the allocation table when it writes files. (D: and E:
    // are host folders while it runs: see sessionDosbox.)
    disks: 'hdd',
    gaps: {
      keepup_read_only_list_file: 'DOSBox truncates a read-only file on create (3Ch)',
      redater_read_only_file_skipped_and_not_counted: 'DOSBox opens a read-only file for writing (3D02h)',
      walk_redater_opens_a_long_path_whole: 'DOSBox opens no path longer than 79 characters (3D02h)',
    },
    session: sessionDosbox,
    command: 'dosbox',
  },
  // A real kernel and shell booted from a floppy: everything a user's DOS does.
  freedos: {
    title: 'FreeDOS under QEMU',
    stamps: true,
    ways: ['file', 'console'],
    fullDisk: true,
    fullOutput: true,
    protect: true,
    screen: true,
    keyboard: true,
    bareNames: true,
    // The BIOS sees hard disks only; they become C:, D:, E: in order.
    disks: 'hdd',
    gaps: {},
    session: sessionFreedos,
    command: 'qemu-system-i386',
    absent: () => (fs.existsSync(dos.freedosFloppy) ? null
      : `no FreeDOS boot floppy ${dos.freedosFloppy}: set FREEDOS_FLOPPY to a 1.44 MB FreeDOS boot floppy image (kernel and COMMAND.COM, CONFIG.SYS with SWITCHES=/N)`),
  },
};

// Why a scenario cannot run on an emulator, or null.
function gap(emu, s, way) {
  if (s.missing) return s.missing;
  if (emu.gaps[s.name]) return emu.gaps[s.name];
  if (s.cpu !== null && !(emu.cpus || []).includes(s.cpu)) return `offers no ${s.cpu} processor`;
  if (s.protect && !emu.protect) return 'cannot attach a write-protected disk';
  if (s.fault && s.fault.kind === 'key' && !emu.keyboard) return 'cannot press Ctrl-C on the keyboard at a chosen moment';
  if (s.way !== null && s.way !== way) return `runs with its output ${{ file: 'in a file', console: 'on the console', screen: 'on the screen' }[s.way]} only`;
  if (s.stdoutRoom !== null && way !== 'file') return 'needs standard output redirected to a file';
  if (way === 'file' && s.fault && s.fault.kind === 'critical' && s.fault.words[2] === '1') return 'needs standard output on the console';
  if (!emu.fullDisk && s.diskFree !== null) return 'a write on a full disk is not reported';
  if (!emu.bareNames && s.files.some((f) => !f.path.slice(f.path.lastIndexOf('\\')).includes('.'))) return 'a search names a file without extension with a trailing dot';
  return null;
}

function contentOf(size) {
  const digits = Buffer.from('0123456789');
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) b[i] = digits[i % 10];
  return b;
}

// ---- Expected console text ---------------------------------------------------------

// Where the run-failure report must point: the return address of the nth call of a line
// ender (WriteLn) in the function, from the program's ELF, as "0000:XXXX" (code, data
// and stack share one segment, which the report counts from the load image).
function reportLocation(bin, program, at) {
  const elf = path.join(bin, '..', 'common', 'dos', `${program}.elf`);
  const code = execFileSync('objdump', ['-d', '-C', '-mi386', '-Mdata16,addr16', elf], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const start = Math.max(code.indexOf(`<${at.fn}(`), code.indexOf(`<${at.fn}>:`));
  if (start < 0) throw new Error(`${at.fn} not found in ${elf}`);
  const body = code.slice(start, code.indexOf('\n\n', start));
  const lines = body.split('\n');
  let seen = 0;
  for (let i = 0; i < lines.length - 1; ++i) {
    if (/\bcalll\s+[0-9a-f]+ <WriteLn\(/.test(lines[i]) && ++seen === at.n) {
      const next = /^\s*([0-9a-f]+):/.exec(lines[i + 1]);
      return `0000:${next[1].toUpperCase().padStart(4, '0')}`;
    }
  }
  throw new Error(`${at.fn} has no call ${at.n} of WriteLn`);
}

// The engine has expanded the rest; where a run-failure report points, the lines of
// the directories made by "dirs:" and a last line cut short ("@cut" at its end: the
// output stops there, with no line end) are this runner's.
function expectedStdout(s, where) {
  const lines = [];
  for (const line of s.stdout) {
    if (line === '@dir-lines') lines.push(...s.dirs.map((d) => `<<< DIR >>>  C:${d.path}`));
    else lines.push(line.split('@where').join(where));
  }
  const text = lines.map((l) => l + '\r\n').join('');
  return text.endsWith('@cut\r\n') ? text.slice(0, -'@cut\r\n'.length) : text;
}

// ---- The C: tree -----------------------------------------------------------------

// Every entry of the scenario as a tree, so that each directory's entries are made in
// byte order of their names: the order in which the host lists them.
function tree(s, pkzipBin) {
  const root = { kind: 'dir', children: new Map(), attrs: '' };
  const at = (p, make) => {
    const parts = p.split('\\').filter(Boolean);
    let node = root;
    parts.forEach((part, i) => {
      const last = i === parts.length - 1;
      if (!node.children.has(part)) {
        node.children.set(part, last ? make() : { kind: 'dir', children: new Map(), attrs: '' });
      } else if (last) {
        Object.assign(node.children.get(part), make());
      }
      node = node.children.get(part);
    });
  };
  for (const d of s.dirs) at(d.path, () => ({ kind: 'dir', children: new Map(), attrs: d.attrs }));
  for (const f of s.files) at(f.path, () => ({ kind: 'file', data: contentOf(f.size), stamp: f.stamp, attrs: f.attrs }));
  for (const p of s.pkzips) at(p.path, () => ({ kind: 'file', data: pkzipBin, stamp: [1980, 1, 1, 0, 0, 0], attrs: '' }));
  return root;
}

function fill(image, node, dosDir, scratch) {
  const names = [...node.children.keys()].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const later = [];
  const target = (p) => '::' + (p.replace(/\\/g, '/') || '/');
  // Each run of files between two directories goes in with one mcopy, in order.
  let batch = [];
  const flush = () => {
    if (batch.length === 0) return;
    dos.mtools('mcopy', ['-m', '-o', '-i', image, ...batch.map((b) => b.host), target(dosDir)]);
    for (const b of batch) if (b.attrs) dos.mtools('mattrib', ['-i', image, ...[...b.attrs].map((a) => '+' + a), target(b.p)]);
    batch = [];
  };
  const folder = fs.mkdtempSync(path.join(scratch, 'put-'));
  for (const name of names) {
    const child = node.children.get(name);
    const p = `${dosDir}\\${name}`;
    if (child.kind === 'dir') {
      flush();
      dos.mtools('mmd', ['-i', image, target(p)]);
      later.push([child, p]);
    } else {
      const host = path.join(folder, name);
      fs.writeFileSync(host, child.data);
      fs.utimesSync(host, dos.utc(child.stamp), dos.utc(child.stamp));
      batch.push({ host, p, attrs: child.attrs });
    }
  }
  flush();
  fs.rmSync(folder, { recursive: true, force: true });
  for (const [child, p] of later) fill(image, child, p, scratch);
  // Attributes last: a read-only directory still takes its entries above.
  for (const [child, p] of later) {
    const flags = [...child.attrs].map((a) => '+' + a);
    if (flags.length) dos.mtools('mattrib', ['-i', image, ...flags, target(p)]);
  }
}

// Fills a disk until only bytes are free (rounded down to whole clusters by FAT).
function leaveFree(image, bytes, scratch) {
  const free = dos.freeBytes(image);
  if (free <= bytes) return;
  const host = path.join(scratch, 'filler');
  fs.writeFileSync(host, Buffer.alloc(free - bytes));
  dos.put(image, host, '\\FILLER.BIN', [1980, 1, 1, 0, 0, 0], '');
}

// The bytes the tree takes on disk, each file and directory in whole clusters of 2 KB.
function totalBytes(s) {
  return s.files.reduce((n, f) => n + Math.ceil(f.size / 2048) * 2048, 0) + s.dirs.length * 2048 +
    s.pkzips.length * 8192;
}

// ---- What the runner saw ------------------------------------------------------------

// Every program puts back the Ctrl-C and critical-error entries before it ends. After a
// Ctrl-C it prints nothing more, puts them back itself and ends with 255; an INT 24h
// handler answers as the scenario says (fail unless told) and keeps the registers.
function faultProblems(s, got, way) {
  const problems = [];
  if (got.ended !== '0') problems.push(`the program did not end by itself: DOS ended it (4Dh says ${got.ended})`);
  if (got.vectors !== 'kept') problems.push(`INT 23h/24h at the program's exit: ${got.vectors}`);
  const after = (got.after || '').trim().split(/\s+/).filter(Boolean).map((c) => {
    const [ax, bx] = c.split('/').map((x) => parseInt(x, 16));
    return { ah: ax >> 8, al: ax & 0xff, bx, text: c };
  });
  // A Ctrl-C typed on the keyboard that DOS never looked for stays in its buffer (scan
  // code 2Eh, character 03h); one DOS took from there is gone, and one typed into COM1
  // never was there.
  const unseen = s.fault && s.fault.kind === 'key' && s.exit !== 255;
  const keyLeft = unseen && way === 'file' ? '2E03' : '0000';
  if (s.fault && s.fault.kind === 'key' && got.typed !== 'yes') problems.push('the typed Ctrl-C never reached the machine');
  if (s.fault && s.fault.kind === 'key' && got.key !== keyLeft) {
    problems.push(`key left in the keyboard buffer at the exit: want ${keyLeft}, got ${got.key}`);
  }
  if (s.fault && (s.fault.kind === 'break' || (s.fault.kind === 'key' && !unseen))) {
    // Output to a file: closing it writes out the buffered rest once (the output file
    // shows that nothing new came); the console has nothing buffered at a line end.
    // (A key's trace starts at the signal, before the Ctrl-C: the output shows it.)
    const writes = after.filter((c) => c.ah === 0x40 && (c.bx === 1 || c.bx === 2));
    if (s.fault.kind === 'break' && writes.length > (way === 'file' ? 1 : 0)) problems.push(`console writes after the Ctrl-C: ${writes.map((c) => c.text).join(' ')}`);
    for (const v of [0x23, 0x24]) {
      if (!after.some((c) => c.ah === 0x25 && c.al === v)) problems.push(`INT ${v.toString(16)}h not put back after the Ctrl-C: ${got.after}`);
    }
    const last = after[after.length - 1];
    if (!last || last.ah !== 0x4c || last.al !== 0xff) problems.push(`the run did not end with 4CFFh after the Ctrl-C: ${got.after}`);
  }
  if (s.fault && s.fault.kind === 'critical') {
    const [answer, kept] = (got.answer || '').split(' ');
    const want = s.answer === null ? 3 : s.answer;
    if (answer !== String(want)) problems.push(`INT 24h answer: want ${want}, got ${answer}`);
    if (kept !== 'kept=yes') problems.push('the INT 24h handler changed SS, SP, DS, ES, BX, CX or DX');
  }
  return problems;
}

// The screen after a Ctrl-C typed on the keyboard: its rows are whole lines of the
// run's output up to somewhere in the walk, then the start of the next line, if DOS
// showed any of it, and the "^C" DOS echoes, then nothing: the line DOS was writing
// never comes again after the ^C. With BREAK ON DOS sees the key as the next call
// begins; with BREAK OFF only in the next write to the console, where FreeDOS looks
// between characters.
function screenProblems(s, want, screen) {
  const rows = screen.replace(/(\r\n)+$/, '').split('\r\n');
  const at = rows.length - 1;
  if (at < 1 || !rows[at].endsWith('^C')) return [`the screen does not end with the ^C:\n${screen}`];
  const shown = rows.slice(0, at).join('\r\n') + '\r\n' + rows[at].slice(0, -2).trimEnd();
  const from = want.indexOf(`\n${shown}`);
  if (from < 0) return [`the screen shows no part of the whole output:\n${screen}`];
  if (from + 1 + shown.length > want.indexOf('\r\n\r\nDone with') + 2) return ['the Ctrl-C came after the walk: the screen shows its end'];
  return [];
}

// ---- One scenario ------------------------------------------------------------------

// The block DOS loads a program into, from its header: prefix, image and minimum extra
// allocation, the image in whole 512-byte pages as both DOSBoxes count it (so at most 31
// paragraphs more than MS-DOS would give).
function loadBlock(exe) {
  const h = fs.readFileSync(exe).subarray(0, 32);
  return 16 + Math.ceil((h.readUInt16LE(4) * 512 - h.readUInt16LE(8) * 16) / 16) + h.readUInt16LE(10);
}

function diffText(want, got) {
  const w = want.split('\r\n');
  const g = got.split('\r\n');
  const out = [];
  for (let i = 0; i < Math.max(w.length, g.length); ++i) {
    if (w[i] !== g[i]) {
      out.push(`  line ${i + 1}: want ${JSON.stringify(w[i])}`);
      out.push(`  ${' '.repeat(String(i + 1).length + 6)}got  ${JSON.stringify(g[i])}`);
      if (out.length > 12) break;
    }
  }
  return out.join('\n');
}

const sameStamp = (mtime, stamp) => Math.abs(mtime.getTime() - dos.utc(stamp).getTime()) < 1000;
const show = (d) => d.toISOString().replace('T', ' ').slice(0, 19);

// Each target's session: runs the command with C: and D: of the scratch folder and
// hands back its output, taken the way asked, or { problem } when there is none. The
// options are what the target's capabilities allow: on DOSBox-X the command may be a
// list of lines and cpu a processor type; on FreeDOS, protect puts B: (b.img) in
// write-protected, stdoutFree leaves that many bytes free for the output file and key
// (ON or OFF, the BREAK state) has Ctrl-C pressed when the runner signals.
function sessionDosboxX(way, scratch, command, { cpu }) {
  return dos.sessionX(path.join(scratch, 'c.img'), path.join(scratch, 'd.img'), [command].flat(), 60000, cpu);
}

// DOSBox 0.74 misreads a directory past its first cluster when a second FAT16 image of
// the same layout is mounted: D: and E: are host folders, D:'s files taken out of its
// image before the run and put back after it.
async function sessionDosbox(way, scratch, command) {
  const d = dos.partition(path.join(scratch, 'd.img'));
  const dDir = path.join(scratch, 'd-mount');
  const eDir = path.join(scratch, 'e-mount');
  fs.mkdirSync(eDir);
  dos.readTree(d, dDir);
  const log = await dos.sessionDosbox(scratch, [['c', 'c.img', 'hdd'], ['d', dDir, 'dir'], ['e', eDir, 'dir']],
    [`${command} > E:\\OUT.TXT`], 30000);
  dos.mtools('mcopy', ['-o', '-i', d, ...fs.readdirSync(dDir).map((f) => path.join(dDir, f)), '::']);
  const out = path.join(eDir, 'OUT.TXT');
  return fs.existsSync(out) ? fs.readFileSync(out, 'latin1') : { problem: `no output file E:\\OUT.TXT; DOSBox said:\n${log}` };
}

async function sessionFreedos(way, scratch, command, { protect, stdoutFree, key }) {
  const disks = [path.join(scratch, 'c.img'), path.join(scratch, 'd.img')];
  const floppyB = protect ? path.join(scratch, 'b.img') : null;
  // Ctrl-C comes from the console device: the keyboard, or with CTTY COM1 the byte
  // 03h that a terminal on COM1 sends.
  const onSignal = !key ? null : way === 'console' ? { to: 'serial', send: '\x03' } : { to: 'monitor', send: 'sendkey ctrl-c\n' };
  const run = key ? [`BREAK ${key}`, command] : [command];
  if (way === 'file') {
    const eFile = path.join(scratch, 'e.img');
    const e = dos.makeHardDisk(eFile, 4096);
    if (stdoutFree !== null) leaveFree(e, stdoutFree, scratch);
    run[run.length - 1] += ' > E:\\OUT.TXT';
    await dos.sessionQemu(scratch, [...disks, eFile], run, 60000, { floppyB, onSignal });
    return readOutput(e, scratch) ?? { problem: 'no output file E:\\OUT.TXT' };
  }
  if (way === 'screen') {
    // The screen is the VGA text buffer, read through the monitor once the shell
    // signals on COM2 after the run, while PAUSE holds the machine.
    const record = path.join(scratch, 'monitor.txt');
    const screen = { ...onSignal, then: 'xp /2000hx 0xb8000\nsendkey ret\n', record };
    await dos.sessionQemu(scratch, disks, [...run, 'ECHO @@SHOT>COM2', 'PAUSE>NUL'], 60000, { floppyB, onSignal: screen });
    return screenText(fs.readFileSync(record, 'latin1'));
  }
  // The console on COM1, between two markers: FreeCOM starts the new console with a
  // line end of its own.
  const serial = path.join(scratch, 'com1.txt');
  await dos.sessionQemu(scratch, disks, ['CTTY COM1', 'ECHO @@BEGIN', ...run, 'ECHO @@END', 'CTTY CON'], 60000, { serial, floppyB, onSignal });
  const text = fs.readFileSync(serial, 'latin1');
  const m = /@@BEGIN\r\n([^]*)@@END\r\n/.exec(text);
  return m ? m[1] : { problem: `no console markers on COM1: ${JSON.stringify(text.slice(-600))}` };
}

// The 80 x 25 text screen from the monitor's dump of its cells (character, attribute),
// each row without its trailing blanks.
function screenText(dump) {
  const cells = [...dump.matchAll(/^[0-9a-f]+:((?: 0x[0-9a-f]{4})+)/gm)].flatMap((m) => m[1].trim().split(' '));
  const chars = String.fromCharCode(...cells.map((c) => parseInt(c, 16) & 0xff));
  return Array.from({ length: chars.length / 80 }, (_, r) => chars.slice(r * 80, r * 80 + 80).trimEnd()).join('\r\n');
}

function readOutput(image, scratch) {
  const out = dos.readTree(image, path.join(scratch, 'e')).get('\\OUT.TXT');
  return out ? fs.readFileSync(out.host, 'latin1') : null;
}

// seen, when given, receives what the run showed: the console (stdout), the exit code
// and, when the stand-in PKZIP ran under KEEPUP, its memory record in paragraphs
// (memory: { largest, kept, block }).
async function runScenario(s, bin, facts, emu, seen = null, way = emu.ways[0]) {
  const problems = [...s.errors];
  if (problems.length) return problems;
  const scratch = dos.tempDir(`dos-${s.name}-`);
  try {
    const cFile = path.join(scratch, 'c.img');
    const dFile = path.join(scratch, 'd.img');
    const c = dos.makeHardDisk(cFile, Math.max(4096, Math.ceil(totalBytes(s) / 1024 * 1.1) + 1024));
    const disk = (file) => (emu.disks === 'hdd' ? dos.makeHardDisk(file, 4096) : dos.makeFloppy(file));
    const d = disk(dFile);
    // The scenario's tree: on C:, or on a write-protected floppy in B:.
    const drive = s.protect ? 'B' : 'C';
    const home = s.protect ? dos.makeFloppy(path.join(scratch, 'b.img')) : c;
    fill(home, tree(s, fs.readFileSync(path.join(bin, 'PKZIP.EXE'))), '', scratch);
    if (s.diskFree !== null) leaveFree(home, s.diskFree, scratch);

    const exe = s.exe;
    const [y, mo, da, h, mi, se] = s.clock;
    const job = [`D:\\${exe}`, s.args === '' ? '' : ` ${s.args}`, `${drive}:${s.cwd}`,
      `${y} ${mo} ${da} ${h} ${mi} ${se}`, s.heap === null ? '-' : String(s.heap), ...s.env];
    const jobFile = path.join(scratch, 'JOB.TXT');
    fs.writeFileSync(jobFile, job.join('\r\n') + '\r\n', 'latin1');
    // The stand-in PKZIP finds its own path, on the scenario's drive, in these lists.
    const pkzipList = (file, pkzips, number) => fs.writeFileSync(path.join(scratch, file),
      pkzips.map((p) => `${number(p)} ${drive}:${p.path}`).join('\r\n') + '\r\n', 'latin1');
    pkzipList('PKEXIT.TXT', s.pkzips, (p) => p.exit);
    pkzipList('PKTALK.TXT', s.pkzips.filter((p) => p.talks), () => 0);
    for (const f of [exe, 'RUN.EXE']) dos.mtools('mcopy', ['-i', d, path.join(bin, f), `::${f}`]);
    for (const f of ['JOB.TXT', 'PKEXIT.TXT', 'PKTALK.TXT']) dos.mtools('mcopy', ['-i', d, path.join(scratch, f), `::${f}`]);

    // Where the target has real full disks, standard output goes to one.
    const realRoom = s.stdoutRoom !== null && emu.fullOutput;
    const fault = s.fault && !(realRoom && s.fault.kind === 'room') ? ` ${s.fault.words.join(' ')}` : '';
    // The runner needs a 386 itself: on an older processor the shell runs the program
    // and echoes its exit code after its output (exact below 15: a longer autoexec
    // crashes DOSBox-X).
    const command = s.cpu === null ? `D:\\RUN.EXE D:\\JOB.TXT D:\\RESULT.TXT${fault}`
      : ['C:', `CD ${s.cwd}`, `D:\\${exe}${s.args === '' ? '' : ` ${s.args}`}`,
        ...Array.from({ length: 15 }, (_, n) => `IF ERRORLEVEL ${n} IF NOT ERRORLEVEL ${n + 1} ECHO @@EXIT ${n}`),
        'IF ERRORLEVEL 15 ECHO @@EXIT 15+'];
    // The output as the program wrote it.
    let stdout = await emu.session(way, scratch, command,
      { cpu: s.cpu, protect: s.protect, stdoutFree: realRoom ? s.stdoutRoom : null, key: s.fault && s.fault.kind === 'key' ? s.fault.state : null });
    if (typeof stdout !== 'string') {
      problems.push(stdout.problem);
      return problems;
    }

    if (process.env.DOS_SHOW) console.log(stdout);
    const cTree = dos.readTree(home, path.join(scratch, 'c'));
    const dTree = dos.readTree(d, path.join(scratch, 'd'));
    const record = (name) => (dTree.has(`\\${name}`) ? fs.readFileSync(dTree.get(`\\${name}`).host, 'latin1') : null);

    let exit;
    if (s.cpu === null) {
      const result = record('RESULT.TXT');
      if (result === null) {
        problems.push(`the runner recorded no exit code; console:\n${stdout}`);
        return problems;
      }
      const [exitLine, ...recorded] = result.trim().split(/\r?\n/);
      const got = Object.fromEntries(recorded.map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
      exit = Number(exitLine);
      problems.push(...faultProblems(s, got, way));
    } else {
      const m = /@@EXIT (\d+\+?)\r\n$/.exec(stdout);
      exit = m ? (m[1].endsWith('+') ? m[1] : Number(m[1])) : null;
      stdout = m ? stdout.slice(0, m.index) : stdout;
    }
    if (seen) Object.assign(seen, { stdout, exit });
    if (s.exit !== null && exit !== s.exit) problems.push(`exit code: want ${s.exit}, got ${exit}`);
    if (s.stdout !== null || s.stdoutText !== null) {
      let want = s.stdoutText ?? expectedStdout(s, s.reportAt ? reportLocation(bin, s.program, s.reportAt) : '@where');
      if (s.stdoutRoom !== null) {
        // What reached the disk before it was full; the rest of the block is the
        // run's output as far as it went, for the reader.
        if (want.length <= s.stdoutRoom) problems.push(`the output (${want.length} bytes) fits in the room of ${s.stdoutRoom}`);
        want = want.slice(0, s.stdoutRoom);
      }
      if (way === 'screen') {
        problems.push(...screenProblems(s, want, stdout));
      } else if (s.fault && s.fault.kind === 'key' && s.exit === 255) {
        // Cut off by the key somewhere during the walk: a part of the whole output
        // that does not reach the walk's end.
        const walkEnd = want.indexOf('\r\n\r\nDone with');
        if (!want.startsWith(stdout)) problems.push(`stdout is no part of the whole output:\n${diffText(want, stdout)}`);
        else if (stdout.length > walkEnd) problems.push('the Ctrl-C came after the walk: stdout reaches its end');
      } else if (stdout !== want) {
        problems.push(`stdout differs:\n${diffText(want, stdout)}`);
      }
    }

    // The host runner's CheckRun (tests/e2e/runner.h) makes the same checks of the
    // tree on a live host directory; this one reads the FAT image back and leaves out
    // what the target cannot show. A check the format gains goes into both.
    const up = (p) => p.toUpperCase();
    const named = new Set([...s.absent, ...s.contents.map((x) => x.path)].map(up));
    const stamped = new Map(s.stamps.map((x) => [up(x.path), x.stamp]));
    for (const f of s.files) {
      const got = cTree.get(up(f.path));
      if (named.has(up(f.path))) continue;
      if (!got) { problems.push(`${f.path} is gone`); continue; }
      if (!fs.readFileSync(got.host).equals(contentOf(f.size))) problems.push(`${f.path}: size or contents changed`);
      if (!stamped.has(up(f.path)) && !sameStamp(got.mtime, f.stamp)) problems.push(`${f.path}: stamp changed to ${show(got.mtime)}`);
    }
    for (const [p, stamp] of emu.stamps ? stamped : []) {
      const got = cTree.get(p);
      if (!got) problems.push(`${p}: missing, want stamp ${stamp}`);
      else if (!sameStamp(got.mtime, stamp)) problems.push(`${p}: stamp ${show(got.mtime)}, want ${show(dos.utc(stamp))}`);
    }
    for (const p of s.absent) if (cTree.has(up(p))) problems.push(`${p} should not exist`);
    for (const c2 of s.contents) {
      const got = cTree.get(up(c2.path));
      const want = c2.lines.map((l) => l + '\r\n').join('');
      if (!got) problems.push(`${c2.path}: missing`);
      else if (fs.readFileSync(got.host, 'latin1') !== want) problems.push(`${c2.path} differs:\n${diffText(want, fs.readFileSync(got.host, 'latin1'))}`);
    }

    const ran = record('PKRAN.TXT');
    if (s.pkzipRan !== null) {
      if (s.pkzipRan === 'none' && ran !== null) problems.push(`a stand-in ran: ${ran}`);
      if (s.pkzipRan !== 'none' && (ran === null || up(ran) !== up(`${drive}:${s.pkzipRan}`))) problems.push(`stand-in run: want ${drive}:${s.pkzipRan}, got ${ran}`);
    }
    if (s.pkzipTail !== null) {
      const tail = record('PKTAIL.TXT');
      if (tail !== s.pkzipTail) problems.push(`PKZIP command tail: want ${JSON.stringify(s.pkzipTail)}, got ${JSON.stringify(tail)}`);
    }
    if (s.pkzipList !== null) {
      const list = record('PKLIST.TXT');
      const want = s.pkzipList.map((l) => l + '\r\n').join('');
      if (list !== want) problems.push(`list file as PKZIP saw it: want ${JSON.stringify(want)}, got ${JSON.stringify(list)}`);
    }
    // While PKZIP runs, KEEPUP keeps no more than the block it was loaded into.
    const memory = record('PKMEM.TXT');
    if (memory !== null) {
      const [largest, kept] = memory.trim().split(' ').map(Number);
      const block = loadBlock(path.join(bin, exe));
      const who = s.program.toUpperCase();
      if (seen) seen.memory = { largest, kept, block };
      facts.push(`${s.name}: ${who} kept ${kept} paragraphs (load block ${block}), PKZIP found ${largest} free`);
      if (kept > block) problems.push(`${who} kept ${kept} paragraphs while PKZIP ran; its load block is ${block}`);
    }
    return problems;
  } finally {
    if (!process.env.DOS_KEEP) fs.rmSync(scratch, { recursive: true, force: true });
    else console.log(`  kept ${scratch}`);
  }
}

async function runOn(key, chosen, bin, jobs) {
  const emu = emulators[key];
  console.log(`---- ${emu.title}`);
  if (emu.command) {
    try {
      execFileSync('sh', ['-c', `command -v ${emu.command}`], { stdio: 'ignore' });
    } catch (e) {
      const summary = `${key}: ${emu.command} is not installed`;
      console.log(`FAIL ${summary}`);
      return { failed: 1, summary };
    }
  }
  const absent = emu.absent && emu.absent();
  if (absent) {
    const summary = `${key}: skipped: ${absent}`;
    console.log(summary);
    return { failed: 0, summary };
  }
  // One run per scenario and way of taking the output.
  const runs = chosen.flatMap((s) => (s.way === 'screen' && emu.screen ? ['screen'] : emu.ways).map((way) => ({ s, way })));
  const label = (way) => (emu.ways.length > 1 || way === 'screen' ? `${key}/${way}` : key);
  let failed = 0;
  let skipped = 0;
  let next = 0;
  const facts = [];
  const worker = async () => {
    while (next < runs.length) {
      const { s, way } = runs[next++];
      const why = gap(emu, s, way);
      if (why) {
        ++skipped;
        console.log(`skip ${label(way)}: ${s.name}: ${why}`);
        continue;
      }
      let problems;
      try {
        problems = await runScenario(s, bin, facts, emu, null, way);
      } catch (e) {
        problems = [String(e && e.stack || e)];
      }
      if (problems.length) {
        ++failed;
        console.log(`FAIL ${label(way)}: ${s.name} (${s.source})\n${problems.join('\n')}`);
      } else {
        console.log(`ok   ${label(way)}: ${s.name}`);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  for (const f of facts) console.log(`note ${key}: ${f}`);
  const summary = `${key}: ${runs.length - failed - skipped} of ${runs.length} runs passed, ${skipped} skipped`;
  console.log(summary);
  return { failed, summary };
}

// The scenario files, then the realistic tree held to the host build in hostBin; the
// scenario engine is the one built with the DOS executables in bin.
function loadScenarios(bin, hostBin = path.join(__dirname, '..', '..', 'build', 'bin')) {
  const tool = scenarios.toolIn(bin);
  const blank = (name, source, program) => scenarios.newScenario(name, source, program, tool);
  return [...scenarios.load([sharedDir, ownDir], tool), ...realistic.scenarios(hostBin, contentOf, blank)];
}

async function main() {
  const args = process.argv.slice(2);
  let bin = null;
  let hostBin;
  let jobs = 4;
  let list = false;
  const names = [];
  const picked = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--bin') bin = args[++i];
    else if (args[i] === '--host') hostBin = args[++i];
    else if (args[i] === '--jobs') jobs = Number(args[++i]);
    else if (args[i] === '--list') list = true;
    else if (args[i] === '--emulator') picked.push(args[++i]);
    else names.push(args[i]);
  }
  const all = loadScenarios(bin || path.join(__dirname, '..', '..', 'build-dos', 'bin'), hostBin)
    .filter((s) => s.only !== 'host');
  if (list) {
    for (const s of all) console.log(s.name);
    return 0;
  }
  const usage = 'usage: node e2e.js --bin BUILD-DOS/bin [--emulator dosbox-x|dosbox|freedos]... [--host BUILD/bin] [--jobs N] [NAME...]';
  if (!bin) throw new Error(usage);
  for (const key of picked) if (!emulators[key]) throw new Error(`unknown emulator ${key}; ${usage}`);
  const chosen = names.length ? all.filter((s) => names.includes(s.name)) : all;
  if (names.length && chosen.length !== names.length) throw new Error(`unknown scenario among ${names.join(' ')}`);

  const results = [];
  for (const key of picked.length ? picked : Object.keys(emulators)) results.push(await runOn(key, chosen, bin, jobs));
  if (results.length > 1) for (const r of results) console.log(r.summary);
  return results.some((r) => r.failed) ? 1 : 0;
}

if (require.main === module) {
  main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(2); });
}

module.exports = { emulators, runScenario, loadScenarios };
