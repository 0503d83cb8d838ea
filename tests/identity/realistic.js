// The host programs on the DOS suite's realistic tree (tests/dos/realistic.js), held to
// what the build gave when the host layer was split out of the POSIX back-end: each run's
// standard output and error, exit code, the list PKZIP was handed, and every file of the
// tree afterwards (name, size, stamp, contents, the archive the real archiver wrote
// included) go into one report, whose digest must stay the recorded one.
//   node realistic.js --bin DIR --standin FILE --check DIGESTS [--dump DIR]
//   node realistic.js --bin DIR --standin FILE --record DIGESTS
// A change meant to alter these bytes records the digests again, from the build before
// it and after, and says why.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const realistic = require('../dos/realistic');

const runs = [
  { name: 'keepup_list_whole_drive', program: 'keepup', args: ['LISTED', '/L', '/G', '/D01/01/90'], pkzip: 'standin' },
  { name: 'keepup_backup_standin', program: 'keepup', args: ['BACKUP', '/D01/01/05'], pkzip: 'standin' },
  { name: 'keepup_backup_archiver', program: 'keepup', args: ['BACKUP', '/G', '/D01/01/00', '-P'], pkzip: 'archiver' },
  { name: 'redater_txt_whole_drive', program: 'redater', args: ['*.TXT', '/G', '/D06/15/95', '/T12:34'] },
  { name: 'redater_dat_subdir', program: 'redater', args: ['*.DAT', '/D01/02/03', '/T12:00'], cwd: 'DATA' },
];

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

function contentOf(size) {
  const digits = Buffer.from('0123456789');
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) b[i] = digits[i % 10];
  return b;
}

const sha = (data) => crypto.createHash('sha256').update(data).digest('hex');

// Every entry below root in byte order of its path: directories, then files with size,
// a digest of the contents and, for the tree's own files, their stamp (whole seconds:
// the programs set even ones); a file a run made (the archive) is stamped with the time
// of the run.
function treeState(root, own) {
  const lines = [];
  const walk = (dir, rel) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const st = fs.lstatSync(full);
      const shown = rel ? `${rel}/${name}` : name;
      if (st.isDirectory()) {
        lines.push(`d ${shown}`);
        walk(full, shown);
      } else {
        const stamp = own.has(shown) ? ` ${Math.floor(st.mtimeMs / 1000)}` : '';
        lines.push(`f ${shown} ${st.size}${stamp} ${sha(fs.readFileSync(full))}`);
      }
    }
  };
  walk(root, '');
  return lines.join('\n');
}

function report(run, bin, standin, tree, own) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'identity-'));
  try {
    const drive = path.join(scratch, 'c');
    const records = path.join(scratch, 'records');
    fs.mkdirSync(records);
    realistic.writeHostTree(drive, tree, contentOf);
    const pkzip = path.join(drive, 'PKZIP.EXE');
    fs.copyFileSync(run.pkzip === 'archiver' ? path.join(bin, 'pkzip.exe') : standin, pkzip);
    fs.chmodSync(pkzip, 0o755);
    const start = new Date(Date.UTC(1980, 0, 1));
    fs.utimesSync(pkzip, start, start);
    const got = spawnSync(path.join(bin, run.program), run.args, {
      cwd: run.cwd ? path.join(drive, run.cwd) : drive, maxBuffer: 1 << 28,
      env: { DOSDRIVE: drive, TZ: 'UTC', PKZIP_STANDIN_DIR: records },
    });
    const listFile = path.join(records, 'list');
    const list = fs.existsSync(listFile) ? fs.readFileSync(listFile) : Buffer.from('');
    fs.rmSync(pkzip);  // the copy of this build's archiver differs between builds
    return [`exit ${got.status}`, `stdout ${got.stdout.toString('latin1')}`,
      `stderr ${got.stderr.toString('latin1')}`, `list ${list.toString('latin1')}`, treeState(drive, own)].join('\n');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

function main() {
  const bin = option('--bin');
  const standin = option('--standin');
  const record = option('--record');
  const check = option('--check');
  const dump = option('--dump');
  if (!bin || !standin || !(record || check)) {
    console.error('usage: realistic.js --bin DIR --standin FILE (--check | --record) DIGESTS [--dump DIR]');
    process.exit(2);
  }
  const tree = realistic.makeTree();
  const own = new Set(tree.files.map((f) => f.path.split('\\').filter(Boolean).join('/')));
  const digests = {};
  const reports = {};
  for (const run of runs) {
    reports[run.name] = report(run, bin, standin, tree, own);
    digests[run.name] = sha(reports[run.name]);
  }
  if (record) {
    fs.writeFileSync(record, Object.keys(digests).map((n) => `${digests[n]}  ${n}\n`).join(''));
    return;
  }
  const expected = {};
  for (const line of fs.readFileSync(check, 'utf8').split('\n').filter(Boolean)) {
    const [digest, name] = line.split(/\s+/);
    expected[name] = digest;
  }
  let failed = 0;
  for (const run of runs) {
    if (expected[run.name] === digests[run.name]) {
      console.log(`same bytes: ${run.name}`);
      continue;
    }
    ++failed;
    let where = '';
    if (dump) {
      fs.mkdirSync(dump, { recursive: true });
      where = ` (report: ${path.join(dump, run.name)})`;
      fs.writeFileSync(path.join(dump, run.name), reports[run.name]);
    }
    console.log(`CHANGED: ${run.name}: ${digests[run.name]}, recorded ${expected[run.name]}${where}`);
  }
  process.exit(failed ? 1 : 0);
}

main();
