// The MZ headers against the link, for every program of the build's record
// (BUILD-DOS/programs.lst, what add_program recorded): the minimum extra memory is
// exactly the uninitialised data and the program's stack, the maximum adds the heap
// paragraphs it asks for (both from its own ProgramLoad, read out of its image); the
// stack pointer starts at the top of the block.
//   node header.js BUILD-DOS
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const build = process.argv[2];
const programs = fs.readFileSync(path.join(build, 'programs.lst'), 'latin1')
  .split('\n').filter(Boolean).map((line) => {
    const [name, exe] = line.split(' ');
    return { exe, elf: `${name}.elf` };
  });
let failed = false;
for (const p of programs) {
  const exe = fs.readFileSync(path.join(build, 'bin', p.exe));
  const h = (i) => exe.readUInt16LE(i);
  const elf = path.join(build, 'common', 'dos', p.elf);
  // ProgramLoad { StackBytes, HeapParagraphs }: the image is linked at offset 0, so the
  // symbol's address is its offset behind the 32-byte header.
  const load = /^([0-9a-f]+) \S ProgramLoad$/m.exec(execFileSync('nm', [elf], { encoding: 'utf8' }));
  const at = 32 + parseInt(load[1], 16);
  p.stack = exe.readUInt16LE(at);
  p.heap = exe.readUInt16LE(at + 2);
  // The end of the uninitialised data, from the ELF's section table.
  const sections = execFileSync('objdump', ['-h', elf], { encoding: 'utf8' });
  const bss = /\.bss\s+([0-9a-f]+)\s+([0-9a-f]+)/.exec(sections);
  const dataEnd = Math.ceil((parseInt(bss[1], 16) + parseInt(bss[2], 16)) / 16) * 16;
  const image = exe.length - 32;
  const fileBytes = (h(4) - (h(2) ? 1 : 0)) * 512 + h(2);
  const min = h(10);
  const max = h(12);
  const checks = [
    ['signature MZ', h(0) === 0x5a4d],
    ['file size in the header', fileBytes === exe.length],
    ['no relocations, 2 header paragraphs', h(6) === 0 && h(8) === 2],
    ['minimum covers the uninitialised data and the stack', image + min * 16 === dataEnd + p.stack],
    [p.heap ? `maximum = minimum + ${p.heap.toString(16).toUpperCase()}h` : 'maximum = minimum',
      max === Math.min(min + p.heap, 0xffff)],
    ['SS:SP at the top of the block', h(14) === 0 && h(16) === (image + min * 16) % 0x10000],
    ['CS = 0, entry inside the image', h(22) === 0 && h(20) < image],
  ];
  for (const [what, ok] of checks) {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${p.exe}: ${what}`);
    failed = failed || !ok;
  }
  console.log(`     ${p.exe}: ${exe.length} bytes, image ${image}, stack ${p.stack}, extra ${min}..${max} paragraphs, SP ${h(16).toString(16)}h`);
}
process.exit(failed ? 1 : 0);
