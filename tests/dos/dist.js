// The DOS distribution archive (build-dos/dist/KEEPUP<n>.ZIP), checked as a DOS user
// meets it: every recorded program in it, 8.3 names, documentation as ASCII with CR LF, the same bytes when made again
// from copies of its sources in another time zone and umask, and both programs run
// from it after it is unpacked onto a FAT disk under Debian's DOSBox.
//   node dist.js BUILD-DOS
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const dos = require('./dosrun');

const build = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build-dos'));
const problems = [];
const check = (ok, what) => { if (!ok) problems.push(what); };

function theArchive() {
  const dir = path.join(build, 'dist');
  const zips = fs.existsSync(dir) ? fs.readdirSync(dir).filter((n) => /^KEEPUP\d+\.ZIP$/.test(n)) : [];
  if (zips.length !== 1) throw new Error(`expected one KEEPUP<n>.ZIP in ${dir}, found ${zips.join(', ') || 'none'}`);
  return path.join(dir, zips[0]);
}

// The manifest: NAME KIND SOURCE per line, in the archive's order.
function manifest() {
  return fs.readFileSync(path.join(build, 'package', 'dos', 'dist.lst'), 'latin1')
    .split('\n').filter(Boolean).map((line) => {
      const [name, kind, ...source] = line.split(' ');
      return { name, kind, source: source.join(' ') };
    });
}

// The programs of the build's record (programs.lst, what add_program recorded), by
// their DOS file names.
function recordedPrograms() {
  return fs.readFileSync(path.join(build, 'programs.lst'), 'latin1')
    .split('\n').filter(Boolean).map((line) => line.split(' ')[1]);
}

function checkEntries(zip, entries, unpacked) {
  const names = execFileSync('unzip', ['-Z1', zip], { encoding: 'latin1' }).split('\n').filter(Boolean);
  check(JSON.stringify(names) === JSON.stringify(entries.map((e) => e.name)),
    `entries ${names.join(' ')} are not the manifest's, in its order`);
  for (const exe of recordedPrograms()) {
    check(entries.some((e) => e.name === exe && e.kind === 'binary' && e.source === path.join(build, 'bin', exe)),
      `the recorded program ${exe} is not shipped as bin/${exe}`);
  }
  for (const e of entries) {
    check(/^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$/.test(e.name), `${e.name} is no 8.3 name`);
    const bytes = fs.readFileSync(path.join(unpacked, e.name));
    if (e.kind !== 'text') {
      check(bytes.equals(fs.readFileSync(e.source)), `${e.name} differs from ${e.source}`);
      continue;
    }
    const text = bytes.toString('latin1');
    check(/^[\t\r\n\x20-\x7e]*$/.test(text), `${e.name} is not plain ASCII`);
    check(text.endsWith('\r\n') && !/[^\r]\n|\r[^\n]/.test(text), `${e.name} does not end every line with CR LF`);
  }
}

// Made again from copies with other stamps and modes, under another time zone and
// umask: the same bytes.
function checkReproducible(zip, entries, scratch) {
  const copies = path.join(scratch, 'copies');
  fs.mkdirSync(copies);
  const lines = entries.map((e, i) => {
    const copy = path.join(copies, `${i} ${path.basename(e.source)}`);
    fs.copyFileSync(e.source, copy);
    fs.chmodSync(copy, 0o600);
    fs.utimesSync(copy, new Date('2001-02-03T04:05:06Z'), new Date('2001-02-03T04:05:06Z'));
    return `${e.name} ${e.kind} ${copy}`;
  });
  const list = path.join(scratch, 'again.lst');
  fs.writeFileSync(list, lines.join('\n') + '\n');
  const again = path.join(scratch, 'AGAIN.ZIP');
  const stamp = execFileSync('unzip', ['-Z', '-T', zip], { encoding: 'latin1' })
    .split('\n').find((l) => l.includes(entries[0].name)).split(/\s+/)[6];
  const at = `${stamp.slice(0, 4)}-${stamp.slice(4, 6)}-${stamp.slice(6, 8)} ` +
    `${stamp.slice(9, 11)}:${stamp.slice(11, 13)}:${stamp.slice(13, 15)}`;
  execFileSync('sh', ['-c', 'umask 077 && exec "$@"', 'sh',
    path.join(build, 'package', 'dos', 'mkzip'), again, at, list],
  { env: { ...process.env, TZ: 'Pacific/Chatham' }, stdio: 'inherit' });
  check(fs.readFileSync(again).equals(fs.readFileSync(zip)), 'the archive made again differs');
}

// Unpacked into C:\KEEPUP1 next to a small tree; the programs run from there.
async function checkOnDos(unpacked, entries, scratch) {
  const c = dos.makeHardDisk(path.join(scratch, 'c.img'), 8192);
  const e = dos.makeHardDisk(path.join(scratch, 'e.img'), 4096);
  dos.mkdir(c, '\\KEEPUP1');
  for (const entry of entries) {
    dos.put(c, path.join(unpacked, entry.name), `\\KEEPUP1\\${entry.name}`, [2026, 12, 22, 12, 0, 0]);
  }
  dos.mkdir(c, '\\DATA');
  const data = path.join(scratch, 'data.txt');
  fs.writeFileSync(data, 'data\r\n');
  dos.put(c, data, '\\DATA\\NEW.TXT', [1995, 6, 1, 10, 0, 0]);
  dos.put(c, data, '\\DATA\\OLD.TXT', [1985, 6, 1, 10, 0, 0]);
  dos.put(c, data, '\\DATA\\NOTES.DOC', [1995, 6, 1, 10, 0, 0]);
  const log = await dos.sessionDosbox(scratch, [['c', 'c.img', 'hdd'], ['e', 'e.img', 'hdd']], [
    'C:', 'CD \\DATA',
    'C:\\KEEPUP1\\KEEPUP.EXE BACKUP /L /D=01/01/90 > E:\\KEEPUP.OUT',
    // A redirection after IF would create its file whatever the condition says.
    'IF ERRORLEVEL 1 COPY E:\\KEEPUP.OUT E:\\KEEPUP.ERR',
    'C:\\KEEPUP1\\REDATER.EXE *.TXT /L > E:\\REDATER.OUT',
    'IF ERRORLEVEL 1 COPY E:\\REDATER.OUT E:\\REDATER.ERR',
  ], 30000);
  const out = dos.readTree(e, path.join(scratch, 'e'));
  const text = (name) => (out.has(name) ? fs.readFileSync(out.get(name).host, 'latin1') : '');
  for (const program of ['KEEPUP', 'REDATER']) check(!out.has(`\\${program}.ERR`), `${program} ended with an exit code above 0`);
  const keepup = text('\\KEEPUP.OUT');
  check(/QUEUE: \S*NEW\.TXT/.test(keepup) && /QUEUE: \S*NOTES\.DOC/.test(keepup)
    && !keepup.includes('OLD.TXT') && keepup.includes('KEEPUP: Log of files only!'),
  `KEEPUP's output from the unpacked archive:\n${keepup}\nDOSBox said:\n${log}`);
  const redater = text('\\REDATER.OUT');
  check(/TO TOUCH: \S*NEW\.TXT/.test(redater) && /TO TOUCH: \S*OLD\.TXT/.test(redater)
    && !redater.includes('NOTES.DOC') && redater.includes('REDATER: Log of files only!'),
  `REDATER's output from the unpacked archive:\n${redater}\nDOSBox said:\n${log}`);
}

async function main() {
  const zip = theArchive();
  const entries = manifest();
  const scratch = dos.tempDir('dos-dist-');
  try {
    const unpacked = path.join(scratch, 'unpacked');
    execFileSync('unzip', ['-q', zip, '-d', unpacked]);
    checkEntries(zip, entries, unpacked);
    checkReproducible(zip, entries, scratch);
    await checkOnDos(unpacked, entries, scratch);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  for (const p of problems) console.log(`FAIL: ${p}`);
  console.log(`dist: ${path.basename(zip)} ${problems.length ? 'failed' : 'passed'}`);
  process.exitCode = problems.length ? 1 : 0;
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
