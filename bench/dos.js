// The DOS figures of the benchmarks, measured under DOSBox-X with the DOS suite's
// machinery (tests/dos): prints one JSON object for bench/bench.py.
//
//   node bench/dos.js BUILD-DOS/bin
//
//   memory    KEEPUP's block while PKZIP runs against its load block, and the largest
//             block PKZIP found free, in paragraphs (a suite scenario on 640 KB)
//   capacity  directories KEEPUP queued before "Out of memory!" with the runner
//             holding memory back to a few heap sizes, all nodes of one size
'use strict';
const path = require('path');
const e2e = require('../tests/dos/e2e');
const scenarios = require('../tests/dos/scenario');

const MemoryScenario = 'keepup_defaults_run_pkzip_from_path';
const Heaps = [512, 4096, 32768];
// C:\Q\Dnnnn: one length for every queued path. The start directory is searched, not
// queued, so every node on the heap is one of these.
const Parent = '\\Q';
const dirName = (i) => `D${String(i).padStart(4, '0')}`;
const PathLen = `C:${Parent}\\${dirName(0)}`.length;
const NodeBytes = PathLen + 5;  // link, length byte, path

// A log-only run in Parent with one directory more than the heap can queue.
function capacityScenario(heap, bin) {
  const lines = [`=== bench_queue_capacity_${heap}`, 'program: keepup', 'args: /L /D01/01/92',
    `cwd: ${Parent}`, `heap: ${heap}`];
  for (let i = 1; i <= Math.floor(heap / NodeBytes) + 1; ++i) lines.push(`dir: ${Parent}\\${dirName(i)}`);
  const [s] = scenarios.parse(lines.join('\n') + '\n', 'bench', scenarios.toolIn(bin));
  return s;
}

async function run(s, bin) {
  const seen = {};
  const problems = await e2e.runScenario(s, bin, [], e2e.emulators['dosbox-x'], seen);
  if (problems.length) throw new Error(`${s.name}:\n${problems.join('\n')}`);
  return seen;
}

async function main() {
  const bin = path.resolve(process.argv[2] || '');
  const memoryRun = e2e.loadScenarios(bin).find((s) => s.name === MemoryScenario);
  const [mem, ...runs] = await Promise.all([run(memoryRun, bin), ...Heaps.map((h) => run(capacityScenario(h, bin), bin))]);
  if (!mem.memory) throw new Error(`${MemoryScenario}: the stand-in PKZIP recorded no memory`);
  const capacity = runs.map((r, i) => {
    if (r.exit !== 4) throw new Error(`heap ${Heaps[i]}: exit ${r.exit}, the queue did not fill`);
    // The directory that did not fit is listed before its node is refused.
    const listed = r.stdout.split('\r\n').filter((l) => l.startsWith('<<< DIR >>>')).length;
    return { heap: Heaps[i], queued: listed - 1 };
  });
  console.log(JSON.stringify({ memory: mem.memory, nodeBytes: NodeBytes, capacity }));
}

main().catch((e) => { console.error(String(e && e.stack || e)); process.exit(1); });
