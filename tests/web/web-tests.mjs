// The web page's tests in headless chromium: every fixture through pelmorin.convert and through
// the form (file input, downloads, zip) gives pelmorin-cli's bytes, status and message, its
// targets named as pelmorin-cli --out-dir names them; animated GIFs convert with --frames and
// their previews play; compressed targets, their sizes and the device's decoder are the tool's;
// options are remembered; controls are labelled and readable in both colour schemes; the licences
// of what the page holds are in it; nothing is fetched.
//
//   node web-tests.mjs PAGE.html PELMORIN_CLI VALID_DIR HOSTILE_DIR WORK_DIR
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, pageUrl, watchRequests } from './browser.mjs';

const [pageFile, cli, validDir, hostileDir, work] = process.argv.slice(2);
if (!work) {
  console.error('usage: node web-tests.mjs PAGE.html PELMORIN_CLI VALID_DIR HOSTILE_DIR WORK_DIR');
  process.exit(2);
}

let checks = 0;
const failures = [];
function check(ok, what) {
  checks++;
  if (!ok) {
    failures.push(what);
    if (failures.length <= 40) console.log('FAIL ' + what);
  }
}

const same = (a, b) => a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// pelmorin-cli on a source file, run in the source's folder as the page runs it in its own (so a
// message names the source by its file name): status, target bytes (null when none), stderr
// without its last line break, as the page shows a message.
function runCli(args, source, target, preview, env = process.env) {
  target = path.resolve(target);
  rmSync(target, { force: true });
  if (preview) rmSync(preview, { force: true });
  const extra = preview ? ['--preview', path.resolve(preview), '--preview-scale', '1'] : [];
  // A file named like an option or standard input ("-") is given as ./NAME, as a person would.
  const name = path.basename(source).startsWith('-') ? './' + path.basename(source) : path.basename(source);
  const run = spawnSync(cli, [...args, ...extra, name, target], { encoding: 'buffer', env, cwd: path.dirname(path.resolve(source)) });
  return {
    status: run.status,
    bytes: existsSync(target) ? readFileSync(target) : null,
    message: run.stderr.toString('utf8').replace(/\n+$/, ''),
    preview: preview && existsSync(preview) ? readFileSync(preview) : null,
  };
}

// The same conversion in the page. Bytes travel as base64 both ways.
async function pageConvert(page, bytes, args, options) {
  const result = await page.evaluate(async (b64, args, options) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const toBase64 = (array) => {
      let text = '';
      for (let i = 0; i < array.length; i += 0x8000) text += String.fromCharCode(...array.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const r = await pelmorin.convert(bytes, args, options);
    return { status: r.status, bytes: toBase64(r.bytes), message: r.message, name: r.name, preview: r.preview ? toBase64(r.preview) : null,
      frames: r.frames, delaysMs: r.delaysMs, dataBytes: r.dataBytes, blockBytes: r.blockBytes, rleUnitBytes: r.rleUnitBytes };
  }, Buffer.from(bytes).toString('base64'), args, options);
  result.bytes = Buffer.from(result.bytes, 'base64');
  if (result.preview) result.preview = Buffer.from(result.preview, 'base64');
  return result;
}

// The target name the page gives, as a batch names it: the extension replaced by .raw, .c or (a
// binary LVGL image) .bin, or by the extension field's (without its dot).
function targetName(source, args, field = '') {
  const extension = field.replace(/^\./, '') || (args.includes('--c-array') ? 'c' : args.includes('--lvgl') ? 'bin' : 'raw');
  const dot = source.lastIndexOf('.');
  if (dot <= 0 || dot === source.length - 1) return source.replace(/\.$/, '') + '.' + extension;
  return source.slice(dot + 1).toLowerCase() === extension ? source : source.slice(0, dot + 1) + extension;
}

function compare(label, cliResult, pageResult) {
  check(pageResult.status === cliResult.status, `${label}: status ${pageResult.status}, pelmorin-cli ${cliResult.status}`);
  check(pageResult.message === cliResult.message, `${label}: message ${JSON.stringify(pageResult.message)}, pelmorin-cli ${JSON.stringify(cliResult.message)}`);
  const expected = cliResult.status === 0 ? cliResult.bytes : null;
  if (expected) check(same(pageResult.bytes, expected), `${label}: ${pageResult.bytes.length} bytes differ from pelmorin-cli's ${expected.length}`);
  else check(pageResult.bytes.length === 0 || cliResult.bytes, `${label}: refused, yet the page gave ${pageResult.bytes.length} bytes`);
}

const optionSets = [
  [],
  ['-f', '18'],
  ['--big-endian'],
  ['-f', '18', '--big-endian'],
  ['--c-array'],
  ['-f', '18', '--c-array', '--big-endian', '--c-name', 'splash_screen'],
  ['--dither'],
  ['--background', 'ff8000'],
  ['--size', '60x16'],
  ['--top-down', '--bgr', '--rotate', '90'],
  ['-f', '18', '--no-fixed-bit', '--round', '--flip', 'horizontal', '--dither', '--big-endian'],
  ['--frames', '--c-array'],
  ['--size', 'source', '--negate'],
];

async function testApi(page) {
  const out = path.join(work, 'api');
  mkdirSync(out, { recursive: true });
  const valid = readdirSync(validDir).sort();
  check(valid.length >= 8, `only ${valid.length} valid fixtures in ${validDir}`);
  let converted = 0;
  for (const name of valid) {
    const source = path.join(validDir, name);
    const bytes = readFileSync(source);
    for (const args of optionSets) {
      const target = path.join(out, targetName(name, args));
      const expected = runCli(args, source, target);
      const result = await pageConvert(page, bytes, args, { name });
      compare(`${name} ${args.join(' ') || '(no options)'}`, expected, result);
      if (expected.status === 0) {
        converted++;
        check(result.name === path.basename(target), `${name}: target named ${result.name}, expected ${path.basename(target)}`);
      }
    }
    // The preview the page shows is pelmorin-cli's preview, and asking for it changes no byte.
    const target = path.join(out, targetName(name, []));
    const expected = runCli([], source, target, path.join(out, 'preview.png'));
    const result = await pageConvert(page, bytes, [], { name, preview: true });
    compare(`${name} with preview`, expected, result);
    if (expected.preview) check(result.preview && same(result.preview, expected.preview), `${name}: preview differs from pelmorin-cli's`);
  }
  check(converted >= valid.length, `only ${converted} conversions succeeded`);
  console.log(`api: ${valid.length} valid sources x ${optionSets.length + 1} option sets, ${converted} converted`);

  // A raw file read back (--from-raw) into a C array, and usage errors word for word.
  const first = path.join(validDir, valid[0]);
  const raw = path.join(out, 'back.raw');
  runCli(['-f', '18'], first, raw);
  const rawArgs = ['--from-raw', '-f', '18', '--c-array'];
  compare('--from-raw', runCli(rawArgs, raw, path.join(out, 'back.c')), await pageConvert(page, readFileSync(raw), rawArgs, { name: 'back.raw' }));
  for (const args of [['-f', '17'], ['--bogus'], ['--c-array', '--c-name', '9lives'], ['--size', '0x32'], ['--preview-scale', '3']]) {
    const expected = runCli(args, first, path.join(out, targetName(valid[0], args)));
    check(expected.status === 2, `pelmorin-cli ${args.join(' ')}: a usage error expected, got ${expected.status}`);
    compare(`usage ${args.join(' ')}`, expected, await pageConvert(page, readFileSync(first), args, { name: valid[0] }));
  }
  const version = await pageConvert(page, Buffer.alloc(0), ['--version'], {});
  check(version.status === 0 && version.message === 'Pelmorin Version 1.0', `--version: ${JSON.stringify(version.message)}`);
  // The help is the tool's own text; a preview sent to "-" has nowhere to go and is no message.
  const help = await pageConvert(page, Buffer.alloc(0), ['--help'], {});
  const cliHelp = spawnSync(cli, ['--help'], { encoding: 'utf8' }).stdout.replace(/\n+$/, '');
  check(help.status === 0 && help.message === cliHelp && cliHelp.includes('--c-array'), `--help: ${JSON.stringify(help.message.slice(0, 120))}`);
  const toStdout = await pageConvert(page, readFileSync(first), ['--preview', '-'], { name: valid[0] });
  check(toStdout.status === 0 && toStdout.message === '' && toStdout.bytes.length > 0, `--preview -: ${toStdout.status} ${JSON.stringify(toStdout.message.slice(0, 80))}`);
  const badCall = await page.evaluate(() => pelmorin.convert('not bytes', []).then(() => 'resolved', (error) => error.name));
  check(badCall === 'TypeError', `convert with a string instead of bytes: ${badCall}`);
}

// The formats pelmorin-cli --help lists, in its order: the page is held to the tool's own list.
function cliFormats() {
  const help = spawnSync(cli, ['--help'], { encoding: 'utf8' }).stdout;
  const start = help.indexOf('-f, --format');
  const block = help.slice(start, help.indexOf('e.g.', start));
  return Array.from(block.matchAll(/^ {10}(\w+) {2,}\S/gm), (match) => match[1]);
}

// Sources that hold what the formats differ on, and the option sets each goes through: a PNG
// with alpha through every set, then only the sets the tool took for it: a 5 x 3 picture whose
// rows and pages end inside a byte, and GIF transparency, tRNS and grey with alpha through two.
const formatSources = [
  ['png-rgba8.png', [], 'all'],
  ['small-5x3.png', ['--size', '5x3'], 'taken'],
  ['gif-transparent.gif', [], 'two'],
  ['png-palette8-trns.png', [], 'two'],
  ['png-greyalpha8.png', [], 'two'],
];

// Tried with every format: the layouts all take, then options that mean something for some
// formats only, where the page gives the tool's bytes or its very usage error.
const formatOptionSets = [
  [],
  ['--c-array'],
  ['--row-align', '4', '--bottom-up'],
  ['--top-down', '--rotate', '90', '--row-align', '256', '--c-array'],
  ['--dither', '--round', '--flip', 'horizontal'],
  ['--big-endian'],
  ['--bgr', '--big-endian', '--c-array'],
  ['--no-fixed-bit'],
  ['--background', 'ff8000'],
  ['--bit-order', 'lsb'],
  ['--bit-order', 'msb', '--row-align', '2', '--bottom-up'],
  ['--pages'],
  ['--pages', '--bit-order', 'msb', '--row-align', '4', '--c-array'],
  ['--pages', '--bottom-up'],
  ['--invert'],
  ['--invert', '--bit-order', 'lsb', '--dither', '--c-array'],
  // LVGL images: binary files and C sources of the formats each version draws, and its refusals.
  ['--lvgl', '9'],
  ['--lvgl', '8', '--c-array'],
  ['--lvgl', '9', '--row-align', '64', '--c-array', '--c-name', 'splash', '--dither'],
  ['--lvgl', '8', '--big-endian', '--round'],
  ['--lvgl', '9', '--bottom-up'],
  ['--lvgl', '8', '--row-align', '4'],
];

// Every format through pelmorin.convert: bytes, previews (RGBA for alpha), messages and statuses
// as pelmorin-cli gives them; raw files of each read back (--from-raw) into C arrays and previews.
async function testFormats(page) {
  const out = path.join(work, 'formats');
  mkdirSync(out, { recursive: true });
  const formats = cliFormats();
  check(formats.length >= 14 && ['16', '18', 'rgb565', 'argb8888', 'mono', 'gray8'].every((f) => formats.includes(f)),
    `pelmorin-cli --help lists the formats ${JSON.stringify(formats)}`);
  const offered = await page.$$eval('select[name=format] option', (options) => options.map((option) => option.value));
  check(JSON.stringify(offered) === JSON.stringify(formats), `the page offers the formats ${JSON.stringify(offered)}, pelmorin-cli ${JSON.stringify(formats)}`);

  const accepted = new Map(); // format -> its option sets the tool took
  let converted = 0;
  let refused = 0;
  for (const [name, sourceArgs, which] of formatSources) {
    const source = path.join(validDir, name);
    check(existsSync(source), `fixture ${name} is missing from ${validDir}`);
    if (!existsSync(source)) continue;
    const bytes = readFileSync(source);
    for (const format of formats) {
      const taken = Array.from(accepted.get(format) || []);
      const sets = which === 'all' ? formatOptionSets
        : which === 'taken' ? taken
          : taken.filter((set) => set.length === 0 || set.includes('--dither')).slice(0, 2); // plain, dithered
      for (const set of sets) {
        const args = ['-f', format, ...sourceArgs, ...set];
        const label = `${name} ${args.join(' ')}`;
        const expected = runCli(args, source, path.join(out, targetName(name, args)), path.join(out, 'preview.png'));
        const result = await pageConvert(page, bytes, args, { name, preview: true });
        compare(label, expected, result);
        if (expected.status === 0) {
          converted++;
          check(result.preview && expected.preview && same(result.preview, expected.preview), `${label}: preview differs from pelmorin-cli's`);
          if (!accepted.has(format)) accepted.set(format, new Set());
          accepted.get(format).add(set);
        } else {
          refused++;
          check(expected.status === 2, `${label}: pelmorin-cli refused it with status ${expected.status} ${JSON.stringify(expected.message)}`);
        }
      }
    }
  }
  // Each format converts with its own options and refuses the others'.
  for (const format of formats) {
    const taken = accepted.get(format) || new Set();
    check(taken.size >= 6 && taken.size < formatOptionSets.length, `-f ${format}: pelmorin-cli took ${taken.size} of ${formatOptionSets.length} option sets`);
  }
  check(['--bit-order', '--pages', '--invert'].every((option) => formats.some((format) =>
    Array.from(accepted.get(format) || []).some((set) => set.includes(option)))), 'no format took --bit-order, --pages or --invert');

  // Raw files read back in the layout they were written in.
  const [first, firstArgs] = formatSources[0];
  let readBack = 0;
  for (const format of formats) {
    for (const set of accepted.get(format) || []) {
      if (set.some((word) => ['--c-array', '--dither', '--background', '--rotate', '--flip', '--round', '--lvgl'].includes(word))) continue;
      const raw = path.join(out, 'back', format + '-' + set.join('') + '.raw');
      mkdirSync(path.dirname(raw), { recursive: true });
      const written = runCli(['-f', format, ...firstArgs, ...set], path.join(validDir, first), raw);
      if (written.status !== 0) continue;
      const args = ['--from-raw', '-f', format, ...set, '--c-array'];
      const label = `--from-raw ${format} ${set.join(' ')}`;
      const expected = runCli(args, raw, path.join(out, targetName(path.basename(raw), args)), path.join(out, 'back.png'));
      const result = await pageConvert(page, readFileSync(raw), args, { name: path.basename(raw), preview: true });
      compare(label, expected, result);
      check(expected.status === 0 && result.preview && same(result.preview, expected.preview), `${label}: ${expected.status} ${JSON.stringify(expected.message)}, or the preview differs`);
      readBack++;
    }
  }
  check(readBack >= formats.length * 2, `only ${readBack} raw files read back`);
  console.log(`formats: ${formats.length} formats, ${formatOptionSets.length} option sets over ${formatSources.length} sources: ${converted} converted, ${refused} refused; ${readBack} raw files read back`);
}

// pelmorin-cli --out-dir DIR [--ext EXT] ARGS SOURCE: status, message, and the files it left in DIR.
function runBatch(args, source, dir, extension) {
  rmSync(dir, { recursive: true, force: true });
  const run = spawnSync(cli, ['--out-dir', dir, ...(extension ? ['--ext', extension] : []), ...args, source], { encoding: 'buffer' });
  return {
    status: run.status,
    message: run.stderr.toString('utf8').replace(/\n+$/, ''),
    files: existsSync(dir) ? readdirSync(dir) : [],
  };
}

// The names of the page's targets, as a person sees them and as the tool's batch gives them:
// raw files .raw and C sources .c unless the extension field says otherwise; an extension --ext
// refuses is refused with the tool's own usage error.
async function testNaming(page) {
  const out = path.join(work, 'naming');
  const png = readdirSync(validDir).sort().find((name) => name.toLowerCase().endsWith('.png'));
  const bytes = readFileSync(path.join(validDir, png));
  // source name, options, extension field, the target's name
  const cases = [
    ['sunrise.png', [], '', 'sunrise.raw'],
    ['sunrise.png', ['-f', '18', '--big-endian'], '', 'sunrise.raw'],
    ['sunrise.png', ['--c-array'], '', 'sunrise.c'],
    ['Photo.JPEG', [], '', 'Photo.raw'],
    ['logo', [], '', 'logo.raw'],
    ['v1.2.gif', [], '', 'v1.2.raw'],
    ['old.RAW', [], '', 'old.RAW'],
    ['sunrise.png', [], 'bin', 'sunrise.bin'],
    ['sunrise.png', [], '.bin', 'sunrise.bin'],
    ['sunrise.png', ['--c-array'], 'inc', 'sunrise.inc'],
    ['sunrise.png', ['--c-array'], '.h', 'sunrise.h'],
    ['frame.BIN', [], 'bin', 'frame.BIN'],
    // LVGL's binary images are .bin, their C sources .c.
    ['sunrise.png', ['--lvgl', '9', '-f', 'rgb565'], '', 'sunrise.bin'],
    ['sunrise.png', ['--lvgl', '8', '-f', 'mono', '--c-array'], '', 'sunrise.c'],
    ['sunrise.png', ['--lvgl', '9', '-f', 'gray8'], 'raw', 'sunrise.raw'],
    ['logo.bin', ['--lvgl', '8', '-f', 'argb8888'], '', 'logo.bin'],
    // Names the tool would take for standard input or an option, were they passed bare.
    ['-', [], '', '-.raw'],
    ['-V', ['--c-array'], '', '-V.c'],
  ];
  for (const [index, [name, args, extension, expected]] of cases.entries()) {
    const label = `naming ${name} ${args.join(' ')} extension ${JSON.stringify(extension)}`;
    const source = path.join(out, 'sources', String(index), name);
    mkdirSync(path.dirname(source), { recursive: true });
    writeFileSync(source, bytes);
    const result = await pageConvert(page, bytes, args, { name, extension });
    check(result.status === 0 && result.name === expected, `${label}: ${result.status} ${JSON.stringify(result.message)}, named ${result.name}, expected ${expected}`);
    const dir = path.join(out, 'batch', String(index));
    const batch = runBatch(args, source, dir, extension);
    check(batch.status === 0 && JSON.stringify(batch.files) === JSON.stringify([expected]), `${label}: pelmorin-cli --out-dir wrote ${JSON.stringify(batch.files)} (${batch.status} ${batch.message})`);
    if (batch.files.length === 1) check(same(result.bytes, readFileSync(path.join(dir, batch.files[0]))), `${label}: the page's bytes differ from the batch's`);
  }

  const source = path.join(out, 'sources', png);
  writeFileSync(source, bytes);
  const refused = ['.', '..', 'tar.gz', '.raw.', 'a/b', 'a\\b', 'c:', '/'];
  for (const extension of refused) {
    const expected = runBatch([], source, path.join(out, 'refused'), extension);
    check(expected.status === 2 && expected.message.startsWith('pelmorin-cli: --ext ') && expected.files.length === 0,
      `pelmorin-cli --ext ${JSON.stringify(extension)}: a usage error expected, got ${expected.status} ${JSON.stringify(expected.message.slice(0, 80))}`);
    const result = await pageConvert(page, bytes, [], { name: png, extension });
    compare(`extension ${JSON.stringify(extension)}`, expected, result);
    check(result.bytes.length === 0 && result.name === '', `extension ${JSON.stringify(extension)}: refused, yet a target ${result.name}`);
  }
  // The help and the version name no target, so the field does not stand in their way.
  const version = await pageConvert(page, Buffer.alloc(0), ['--version'], { extension: 'a/b' });
  check(version.status === 0 && version.message === 'Pelmorin Version 1.0', `--version with a refused extension: ${version.status} ${JSON.stringify(version.message.slice(0, 80))}`);
  const badExtension = await page.evaluate(() => pelmorin.convert(new Uint8Array(1), [], { extension: 7 }).then(() => 'resolved', (error) => error.name));
  check(badExtension === 'TypeError', `convert with a number for the extension: ${badExtension}`);
  console.log(`naming: ${cases.length} names as pelmorin-cli --out-dir gives them, ${refused.length} extensions refused`);
}

// Sources named as the page's job names its own folders and files, or as standard input: each
// converts, with pelmorin-cli's target, preview and message for a file of that name, and one that
// is no image is refused naming it.
async function testJobNames(page) {
  const out = path.join(work, 'job-names');
  const png = readdirSync(validDir).sort().find((name) => name.toLowerCase().endsWith('.png'));
  const image = readFileSync(path.join(validDir, png));
  const notAnImage = Buffer.from('not an image\n');
  const names = ['out', 'preview.png', 'in', '-'];
  let index = 0;
  for (const name of names) {
    for (const [bytes, args] of [[image, []], [image, ['-f', '18', '--c-array']], [notAnImage, []]]) {
      const label = `source named ${name} ${args.join(' ') || '(no options)'}${bytes === notAnImage ? ', no image' : ''}`;
      const folder = path.join(out, String(index++));
      mkdirSync(path.join(folder, 'source'), { recursive: true });
      const source = path.join(folder, 'source', name);
      writeFileSync(source, bytes);
      const expected = runCli(args, source, path.join(folder, targetName(name, args)), path.join(folder, 'preview.png'));
      check(expected.status === (bytes === image ? 0 : 1), `${label}: pelmorin-cli gives status ${expected.status} ${JSON.stringify(expected.message)}`);
      // A job that cannot store its source throws; say so and go on with the next name.
      const result = await pageConvert(page, bytes, args, { name, preview: true })
        .catch((error) => ({ status: 'thrown', message: String(error), bytes: Buffer.alloc(0), name: '', preview: null }));
      compare(label, expected, result);
      if (expected.status === 0) {
        check(result.name === targetName(name, args), `${label}: target named ${result.name}`);
        check(result.preview && same(result.preview, expected.preview), `${label}: preview differs from pelmorin-cli's`);
      } else {
        check(expected.message.includes(name + ':'), `${label}: pelmorin-cli's message ${JSON.stringify(expected.message)} does not name the source`);
      }
    }
  }
  console.log(`job names: sources named ${names.join(' ')} converted and refused as pelmorin-cli does`);
}

// Every file of the hostile corpus up to 1 MB: the page answers as pelmorin-cli does.
async function testHostile(page) {
  const out = path.join(work, 'hostile');
  mkdirSync(out, { recursive: true });
  const lines = readFileSync(path.join(hostileDir, 'manifest.tsv'), 'utf8').split('\n').filter(Boolean);
  let compared = 0;
  let refused = 0;
  let skipped = 0;
  const simdOnly = [];
  for (const line of lines) {
    const name = line.split('\t')[0];
    const source = path.join(hostileDir, name);
    if (statSync(source).size > 1 << 20) {
      skipped++;
      continue;
    }
    let expected = runCli([], source, path.join(out, 'target.raw'));
    const result = await pageConvert(page, readFileSync(source), [], { name });
    // Damaged JPEG data can hold coefficients out of any real range, where libjpeg-turbo's SIMD
    // code (in the native build) and its C code (in WebAssembly) round differently. The native
    // tool with its SIMD turned off must then give the page's bytes.
    if (expected.status === 0 && result.status === 0 && !same(expected.bytes, result.bytes)) {
      expected = runCli([], source, path.join(out, 'target.raw'), null, { ...process.env, JSIMD_FORCENONE: '1' });
      simdOnly.push(name);
    }
    compare(`hostile ${name}`, expected, result);
    compared++;
    if (expected.status !== 0) refused++;
  }
  check(refused > 100, `only ${refused} refusals among the hostile files`);
  console.log(`hostile: ${compared} files compared (${refused} refused), ${skipped} over 1 MB left to the native tests`);
  if (simdOnly.length) console.log(`hostile: compared with libjpeg-turbo's SIMD off (damaged JPEG data): ${simdOnly.join(' ')}`);
}

function parseZip(zipFile, dir) {
  // Python's zipfile reads it independently of the page's writer, CRCs checked.
  const run = spawnSync('python3', ['-c', `
import sys, zipfile, json
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    z.extractall(sys.argv[2])
    print(json.dumps({"bad": bad, "names": z.namelist(), "stored": all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist())}))
`, zipFile, dir], { encoding: 'utf8' });
  if (run.status !== 0) return { error: run.stderr };
  return JSON.parse(run.stdout);
}

// Whether an RLE block decodes to `data` over units of `unit` bytes, by LVGL's rules as the tests'
// own reference decoder has them (not the tool's decoder).
function lvglRleDecodes(block, unit, data) {
  const [blockFile, dataFile] = ['rle-block', 'rle-data'].map((name) => path.join(work, name));
  writeFileSync(blockFile, block);
  writeFileSync(dataFile, data);
  const run = spawnSync('python3', ['-c', `
import struct, sys
sys.path.insert(0, sys.argv[1])
from lvgl_rle import rle_decode
block, data = open(sys.argv[2], 'rb').read(), open(sys.argv[3], 'rb').read()
method, compressed, size = struct.unpack_from('<3I', block)
sys.exit(method != 1 or size != len(data) or rle_decode(block[12:12 + compressed], int(sys.argv[4]), size) != data)
`, fileURLToPath(new URL('../compress', import.meta.url)), blockFile, dataFile, String(unit)]);
  return run.status === 0;
}

async function waitForFile(file, timeout = 10000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    if (existsSync(file) && statSync(file).size > 0) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

// Types into the extension field as a person does; leaving the field applies it.
async function setExtension(page, text) {
  await page.click('input[name=ext]', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (text) await page.type('input[name=ext]', text);
  await page.keyboard.press('Tab');
}

async function waitForResults(page, count) {
  await page.waitForFunction((count) => {
    const results = document.querySelectorAll('#results > li');
    return results.length === count && Array.from(results).every((li) => !li.classList.contains('working'));
  }, { timeout: 30000 }, count);
}

// Whether the preview an image shows has the pixels of pelmorin-cli's PNG, alpha included: both
// decoded by the browser and read back from a canvas.
async function shownPreview(item, png) {
  return item.$eval('img.preview', async (img, b64) => {
    if (!img.complete || !img.naturalWidth) return 'is missing';
    const pixels = (source, width, height) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      context.drawImage(source, 0, 0);
      return context.getImageData(0, 0, width, height).data;
    };
    const expected = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' }));
    if (img.naturalWidth !== expected.width || img.naturalHeight !== expected.height) {
      return `is ${img.naturalWidth}x${img.naturalHeight}, pelmorin-cli's ${expected.width}x${expected.height}`;
    }
    const a = pixels(img, expected.width, expected.height);
    const b = pixels(expected, expected.width, expected.height);
    const differ = a.findIndex((value, index) => value !== b[index]);
    return differ < 0 ? 'same' : `differs from pelmorin-cli's at byte ${differ} of its RGBA pixels`;
  }, png ? png.toString('base64') : '').catch((error) => 'is missing: ' + error.message);
}

// The form: options as a person sets them, images through the file input, each download and the
// zip compared with pelmorin-cli's files; a refusal shows the tool's message.
async function testForm(page, browser) {
  const downloads = path.join(work, 'downloads');
  rmSync(downloads, { recursive: true, force: true });
  mkdirSync(downloads, { recursive: true });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  const valid = readdirSync(validDir).sort();
  // One of each format by its signature, a wrong size and an unknown file.
  const pick = ['png', 'gif', 'jpg', 'bmp'].map((kind) => valid.find((name) => name.toLowerCase().endsWith('.' + kind))).filter(Boolean);
  // and one with alpha, for the formats that keep it.
  check(valid.includes('png-rgba8.png'), `fixture png-rgba8.png is missing from ${validDir}`);
  if (valid.includes('png-rgba8.png')) pick.push('png-rgba8.png');
  const samples = path.join(work, 'samples');
  mkdirSync(samples, { recursive: true });
  mkdirSync(path.join(work, 'form'), { recursive: true });
  const sources = pick.map((name) => path.join(validDir, name));
  const notAnImage = path.join(samples, 'notes.txt');
  writeFileSync(notAnImage, 'not an image\n');
  sources.push(notAnImage);

  // Each scenario goes on from the one before. The first three are zipped as well; the formats'
  // own scenarios say which words the command is to have, the choices before that the format has
  // no use for (byte order, blue first, the row order under pages...) disabled and left out.
  for (const { label, set, zipped = false, words } of [
    { label: 'defaults', set: async () => {}, zipped: true },
    { label: '18-bit C source, high byte first', zipped: true, set: async () => {
      await page.select('select[name=format]', '18');
      await page.click('input[name=order][value=big]');
      await page.click('input[name=output][value=c]');
    } },
    { label: 'a panel mounted turned, blue first, sources named .inc', zipped: true, set: async () => {
      await page.click('input[name=bgr]');
      await page.select('select[name=rows]', 'top');
      await page.select('select[name=rotate]', '270');
      await page.select('select[name=flip]', 'vertical');
      await setExtension(page, '.inc');
    } },
    { label: 'mono pages, top pixel in bit 7, inverted, rows of 4 bytes', set: async () => {
      await page.select('select[name=format]', 'mono');
      await page.click('input[name=pages]');
      await page.select('select[name=bitorder]', 'msb');
      await page.click('input[name=invert]');
      await page.select('select[name=rowalign]', '4');
    }, words: '-f mono --c-array --pages --bit-order msb --invert --row-align 4 --rotate 270 --flip vertical' },
    { label: 'gray4 raw, first pixel in the low bits, bottom row first, over orange', set: async () => {
      await page.select('select[name=format]', 'gray4');
      await page.select('select[name=bitorder]', 'lsb');
      await page.select('select[name=rows]', 'bottom');
      await page.click('input[name=output][value=raw]');
      await page.click('input[name=blend]');
      await page.$eval('input[name=background]', (input) => {
        input.value = '#ff8000';
        input.dispatchEvent(new Event('change', { bubbles: true }));
      });
    }, words: '-f gray4 --background ff8000 --bottom-up --bit-order lsb --invert --row-align 4 --rotate 270 --flip vertical' },
    { label: 'argb8888 with its alpha', set: async () => {
      await page.select('select[name=format]', 'argb8888');
    }, words: '-f argb8888 --big-endian --bgr --bottom-up --row-align 4 --rotate 270 --flip vertical' },
  ]) {
    await page.click('#clear-all').catch(() => {});
    await set();
    // The command shown is one pelmorin-cli runs as it stands: the extension has no place in it.
    const args = await page.evaluate(() => document.getElementById('command').textContent.split(' ').slice(1, -2));
    // The same options in any order: an option's value follows it.
    const options = (list) => list.reduce((all, word) => (word.startsWith('-') ? all.push(word) : (all[all.length - 1] += ' ' + word), all), []).sort();
    if (words) check(JSON.stringify(options(args)) === JSON.stringify(options(words.split(' '))), `form ${label}: the command reads ${args.join(' ')}, expected ${words}`);
    const extension = await page.$eval('input[name=ext]', (input) => input.value.trim());
    const input = await page.$('#sources');
    await input.uploadFile(...sources);
    await waitForResults(page, sources.length);

    const items = await page.$$('#results > li');
    const zipFiles = [];
    for (let i = 0; i < sources.length; i++) {
      const source = sources[i];
      const name = path.basename(source);
      const target = path.join(work, 'form', targetName(name, args, extension));
      const expected = runCli(args, source, target, path.join(work, 'form', 'preview.png'));
      const shown = await items[i].$eval('.message', (p) => p.textContent);
      if (expected.status !== 0) {
        check(shown === expected.message, `form ${label} ${name}: shows ${JSON.stringify(shown)}, pelmorin-cli ${JSON.stringify(expected.message)}`);
        check(!(await items[i].$('button.download')), `form ${label} ${name}: a refused image offers a download`);
        continue;
      }
      const button = await items[i].$('button.download');
      check(Boolean(button), `form ${label} ${name}: no download button`);
      if (!button) continue;
      const saved = path.join(downloads, targetName(name, args, extension));
      rmSync(saved, { force: true });
      await button.press('Enter'); // the keyboard works it as well as the mouse
      const arrived = await waitForFile(saved);
      check(arrived, `form ${label} ${name}: download ${path.basename(saved)} did not arrive`);
      if (arrived) check(same(readFileSync(saved), expected.bytes), `form ${label} ${name}: downloaded bytes differ from pelmorin-cli's`);
      const preview = await shownPreview(items[i], expected.preview);
      check(preview === 'same', `form ${label} ${name}: the preview shown ${preview}`);
      zipFiles.push({ name: path.basename(saved), bytes: expected.bytes });
    }

    const zip = path.join(downloads, 'pelmorin.zip');
    rmSync(zip, { force: true });
    if (zipped) await page.click('#download-all');
    const arrived = zipped && await waitForFile(zip);
    check(arrived || !zipped, `form ${label}: the zip did not arrive`);
    if (arrived) {
      const unpacked = path.join(work, 'unzipped-' + zipFiles.length + '-' + label.length);
      rmSync(unpacked, { recursive: true, force: true });
      const listing = parseZip(zip, unpacked);
      check(!listing.error && listing.bad === null && listing.stored, `form ${label}: zip unreadable or damaged ${JSON.stringify(listing)}`);
      check(JSON.stringify(listing.names) === JSON.stringify(zipFiles.map((f) => f.name)), `form ${label}: zip holds ${JSON.stringify(listing.names)}`);
      for (const file of zipFiles) {
        const unpackedFile = path.join(unpacked, file.name);
        check(existsSync(unpackedFile) && same(readFileSync(unpackedFile), file.bytes), `form ${label}: ${file.name} in the zip differs from pelmorin-cli's`);
      }
    }
    console.log(`form ${label}: ${sources.length} images, ${zipFiles.length} downloaded${zipped ? ' and zipped' : ''}`);
  }

  // An extension --ext refuses: each image shows the tool's usage error, as for other options.
  await page.click('#clear-all');
  await setExtension(page, 'a/b');
  await (await page.$('#sources')).uploadFile(sources[0]);
  await waitForResults(page, 1);
  const refusal = runBatch([], sources[0], path.join(work, 'form-refused'), 'a/b');
  const shown = await page.$eval('#results > li .message', (p) => p.textContent);
  check(refusal.status === 2 && shown === refusal.message, `form extension a/b: shows ${JSON.stringify(shown)}, pelmorin-cli --ext ${JSON.stringify(refusal.message)}`);
  check(!(await page.$('#results > li button.download')), 'form extension a/b: a refused image offers a download');
  await setExtension(page, '.inc');

  // Two images of one name: the zip keeps both under distinct names.
  await page.click('#clear-all');
  const twin = path.join(samples, 'twin');
  mkdirSync(twin, { recursive: true });
  writeFileSync(path.join(twin, path.basename(sources[0])), readFileSync(sources[0]));
  await (await page.$('#sources')).uploadFile(sources[0]);
  await (await page.$('#sources')).uploadFile(path.join(twin, path.basename(sources[0])));
  await waitForResults(page, 2);
  const zip = path.join(downloads, 'pelmorin.zip');
  rmSync(zip, { force: true });
  await page.click('#download-all');
  if (await waitForFile(zip)) {
    const listing = parseZip(zip, path.join(work, 'unzipped-twins'));
    check(listing.names && listing.names.length === 2 && listing.names[0] !== listing.names[1], `zip of two same-named images: ${JSON.stringify(listing.names)}`);
  } else {
    check(false, 'zip of two same-named images did not arrive');
  }
}

// Sets the form's controls as a person's choices do, each followed by the change event it sends;
// with onlyEnabled, a disabled control is left as it is, as a person must. Runs in the page.
function setControlsInPage(settings, onlyEnabled) {
  const form = document.getElementById('options');
  for (const [name, value] of settings) {
    const control = form.elements[name];
    const elements = control instanceof RadioNodeList ? Array.from(control) : [control];
    if (onlyEnabled && elements[0].disabled) continue;
    let target = elements[0];
    if (control instanceof RadioNodeList) {
      target = elements.find((element) => element.value === value);
      target.checked = true;
    } else if (control.type === 'checkbox') {
      control.checked = value;
    } else {
      control.value = value;
    }
    target.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

async function setControls(page, settings, onlyEnabled = false) {
  await page.evaluate(`(${setControlsInPage})(${JSON.stringify(settings)}, ${onlyEnabled})`);
}

// For one LVGL choice and format, each setting on its own from the defaults: whether its control
// was disabled and the command shown once it was set (as far as the control lets it); then every
// setting at once, each where its control is enabled. Also the formats the list lets one choose.
// Runs in the page.
function probeControlsInPage(lvgl, format, settings) {
  const form = document.getElementById('options');
  const shown = () => document.getElementById('command').textContent.split(' ').slice(1, -2);
  const reset = () => {
    form.reset();
    setControlsInPage([['lvgl', lvgl], ['format', format]], false);
  };
  reset();
  const offered = Array.from(form.elements.format.options).filter((option) => !option.disabled).map((option) => option.value);
  const single = settings.map(([name, value]) => {
    reset();
    const control = form.elements[name];
    const disabled = (control instanceof RadioNodeList ? control[0] : control).disabled;
    setControlsInPage([[name, value]], false);
    return { disabled, shown: shown() };
  });
  reset();
  setControlsInPage(settings, true);
  const all = shown();
  form.reset();
  setControlsInPage([['lvgl', '']], false);
  return { offered, single, all };
}

// The controls a format decides on, each with a value other than its default and the words the
// page is to send for it.
const formatControls = [
  ['order', 'big', ['--big-endian']],
  ['output', 'c', ['--c-array']],
  ['dither', true, ['--dither']],
  ['blend', true, ['--background', '000000']],
  ['rows', 'top', ['--top-down']],
  ['rows', 'bottom', ['--bottom-up']],
  ['rowalign', '4', ['--row-align', '4']],
  ['bitorder', 'msb', ['--bit-order', 'msb']],
  ['bitorder', 'lsb', ['--bit-order', 'lsb']],
  ['pages', true, ['--pages']],
  ['bgr', true, ['--bgr']],
  ['nofixedbit', true, ['--no-fixed-bit']],
  ['invert', true, ['--invert']],
  ['negate', true, ['--negate']],
  ['sourcesize', true, ['--size', 'source']],
  ['round', true, ['--round']],
  ['frames', true, ['--frames']],
  ['compress', 'lz4', ['--compress', 'lz4']],
];

// For every format, a control is enabled exactly when pelmorin-cli takes its option with that
// format, and it then adds its words to the command; a disabled one adds nothing, whatever it
// holds. With every enabled control set at once the command converts, as the page converts it.
// Under each LVGL version the format list offers exactly the formats pelmorin-cli takes with it,
// and so do the controls; one that LVGL fixes itself may be disabled where the tool would take
// its words only when they change no byte.
async function testFormatControls(page) {
  const out = path.join(work, 'controls');
  mkdirSync(out, { recursive: true });
  const name = readdirSync(validDir).sort().find((file) => file.toLowerCase().endsWith('.png'));
  const source = path.join(validDir, name);
  const bytes = readFileSync(source);
  const formats = cliFormats();
  const drawn = lvglFormats(source, out);
  let probed = 0;
  for (const lvgl of ['', '8', '9']) {
    const lvglArgs = lvgl ? ['--lvgl', lvgl] : [];
    for (const format of lvgl ? drawn[lvgl] : formats) {
      const formatArgs = [...lvglArgs, ...(format === '16' ? [] : ['-f', format])];
      const settings = formatControls.map(([control, value]) => [control, value]);
      const probe = await page.evaluate(`(() => {
        const setControlsInPage = ${setControlsInPage};
        return (${probeControlsInPage})(${JSON.stringify(lvgl)}, ${JSON.stringify(format)}, ${JSON.stringify(settings)});
      })()`);
      const wantedList = lvgl ? drawn[lvgl] : formats;
      check(JSON.stringify(probe.offered) === JSON.stringify(wantedList),
        `${formatArgs.join(' ') || '-f 16'}: the page offers the formats ${JSON.stringify(probe.offered)}, pelmorin-cli takes ${JSON.stringify(wantedList)}`);
      const plain = lvgl ? runCli(formatArgs, source, path.join(out, targetName(name, formatArgs))).bytes : null;
      for (const [index, [control, value, words]] of formatControls.entries()) {
        const { disabled, shown } = probe.single[index];
        const args = [...formatArgs, ...words];
        const taken = runCli(args, source, path.join(out, targetName(name, args)));
        const label = `${formatArgs.join(' ') || '-f 16'}, ${control} ${value}`;
        check(taken.status === 0 || taken.status === 2, `${label}: pelmorin-cli ${words.join(' ')} gives status ${taken.status}`);
        if (lvgl && disabled && taken.status === 0) {
          check(plain && taken.bytes && same(plain, taken.bytes), `${label}: disabled, yet pelmorin-cli writes other bytes with ${words.join(' ')}`);
        } else {
          check(disabled === (taken.status === 2), `${label}: the control is ${disabled ? 'disabled' : 'enabled'}, yet pelmorin-cli ${taken.status === 2 ? 'refuses' : 'takes'} ${words.join(' ')}`);
        }
        const wanted = [...formatArgs, ...(disabled ? [] : words)];
        check(JSON.stringify(shown) === JSON.stringify(wanted), `${label}: the command reads ${JSON.stringify(shown)}, expected ${JSON.stringify(wanted)}`);
      }

      const args = probe.all;
      const label = `${formatArgs.join(' ') || '-f 16'} with every control it allows`;
      const expected = runCli(args, source, path.join(out, targetName(name, args)), path.join(out, 'preview.png'));
      check(expected.status === 0, `${label}: pelmorin-cli ${args.join(' ')} gives ${expected.status} ${JSON.stringify(expected.message)}`);
      const result = await pageConvert(page, bytes, args, { name, preview: true });
      compare(label, expected, result);
      if (expected.preview) check(result.preview && same(result.preview, expected.preview), `${label}: preview differs from pelmorin-cli's`);
      probed++;
    }
  }
  console.log(`controls: ${formatControls.length} settings with each of ${probed} formats (${formats.length} plain, ${drawn['8'].length} for LVGL 8.3, ${drawn['9'].length} for LVGL 9), enabled as pelmorin-cli takes them`);
}

// The formats pelmorin-cli takes with --lvgl 8 and --lvgl 9, in --help's order: it converts
// them and refuses the others with a usage error.
function lvglFormats(source, out) {
  const drawn = {};
  for (const version of ['8', '9']) {
    drawn[version] = [];
    for (const format of cliFormats()) {
      const args = ['--lvgl', version, '-f', format];
      const status = runCli(args, source, path.join(out, targetName(path.basename(source), args))).status;
      check(status === 0 || status === 2, `pelmorin-cli ${args.join(' ')} gives status ${status}`);
      if (status === 0) drawn[version].push(format);
    }
  }
  // The versions draw different formats (8.3 has no rgb888, 9 no argb8565), or the lists test little.
  check(drawn['8'].includes('argb8565') && !drawn['8'].includes('rgb888') && drawn['9'].includes('rgb888')
    && !drawn['9'].includes('argb8565') && drawn['9'].includes('mono'), `pelmorin-cli's LVGL formats ${JSON.stringify(drawn)}`);
  return drawn;
}

// The form's state: each control's value (a radio group's choice, a checkbox's tick).
const formState = (page) => page.evaluate(() => {
  const state = {};
  for (const element of document.getElementById('options').elements) {
    if (!element.name) continue;
    if (element.type === 'radio') {
      if (element.checked) state[element.name] = element.value;
    } else {
      state[element.name] = element.type === 'checkbox' ? element.checked : element.value;
    }
  }
  return state;
});

// Tab from the top of the page: the controls in the order it reaches them, by id or name, up to
// where it starts over.
async function tabStops(page) {
  await page.click('h1'); // Tab goes on from the last place clicked
  const stops = [];
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.name));
    if (stop && stop === stops[0]) break;
    if (stop && stop !== stops[stops.length - 1]) stops.push(stop);
  }
  return stops;
}

// The options survive a reload; every control has a name a screen reader says; Tab reaches every
// enabled control in the page's order; text is readable.
async function testPageQualities(page) {
  const before = await formState(page);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.engine === 'ready');
  const after = await formState(page);
  check(JSON.stringify(after) === JSON.stringify(before), `options not remembered: ${JSON.stringify(before)} came back as ${JSON.stringify(after)}`);
  // The form's scenarios left these far from their defaults.
  check(before.format === 'argb8888' && before.order === 'big' && before.ext === '.inc' && before.rows === 'bottom'
    && before.rowalign === '4' && before.bitorder === 'lsb' && before.pages && before.invert && before.background === '#ff8000',
  `the form's scenarios left ${JSON.stringify(before)}`);

  const unlabelled = await page.evaluate(() => Array.from(document.querySelectorAll('input, select, button, textarea'))
    .filter((element) => !(element.labels && element.labels.length) && !element.getAttribute('aria-label') && !element.textContent.trim())
    .map((element) => element.outerHTML.slice(0, 80)));
  check(unlabelled.length === 0, `controls without a label: ${unlabelled.join(', ')}`);

  // In a colour and a grey format between them every control is enabled once.
  const reached = new Set();
  for (const format of ['18', 'mono']) {
    await setControls(page, [['format', format], ['output', 'c'], ['blend', true]]);
    const order = await page.evaluate(() => {
      const stops = [];
      for (const element of document.querySelectorAll('input, select, button, textarea, a[href]')) {
        const stop = element.id || element.name;
        if (!element.disabled && stop && stop !== stops[stops.length - 1]) stops.push(stop);
      }
      return stops;
    });
    const stops = await tabStops(page);
    check(JSON.stringify(stops) === JSON.stringify(order), `-f ${format}: Tab goes ${stops.join(' ')}, the enabled controls are ${order.join(' ')}`);
    stops.forEach((stop) => reached.add(stop));
  }
  const names = await page.evaluate(() => Array.from(document.getElementById('options').elements, (element) => element.name).filter(Boolean));
  for (const name of ['sources', ...names]) check(reached.has(name), `Tab never reaches ${name}`);

  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const ratios = await page.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
      const luminance = ([r, g, b]) => {
        const f = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
      };
      const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
      const background = (element) => {
        for (let e = element; e; e = e.parentElement) {
          const colour = getComputedStyle(e).backgroundColor;
          if (!/rgba\(.*, 0\)$/.test(colour) && colour !== 'transparent') return rgb(colour);
        }
        return rgb(getComputedStyle(document.body).backgroundColor);
      };
      return Array.from(document.querySelectorAll('h1, p, label, legend, button, select:enabled, .message'))
        .map((element) => ({ what: element.tagName + '.' + element.className, ratio: ratio(rgb(getComputedStyle(element).color), background(element)) }));
    });
    const poor = ratios.filter((r) => r.ratio < 4.5);
    check(ratios.length > 10 && poor.length === 0, `${scheme} scheme: text below 4.5:1 contrast: ${JSON.stringify(poor.slice(0, 5))}`);
  }
  await page.emulateMediaFeatures([]);

  // Options an earlier page stored: its "top row first" box becomes the row order, and a format
  // the list does not have falls back to the default.
  await page.evaluate(() => localStorage.setItem('pelmorin.options', JSON.stringify({ format: '17', topdown: true, order: 'big' })));
  await page.reload({ waitUntil: 'load' });
  const restored = await formState(page);
  const command = await page.$eval('#command', (code) => code.textContent);
  check(restored.format === '16' && restored.rows === 'top' && command === 'pelmorin-cli --big-endian --top-down SOURCE TARGET',
    `an earlier page's options came back as ${JSON.stringify(restored)}, ${command}`);
}

// The words of the command the page shows, without pelmorin-cli, SOURCE and TARGET.
const shownWords = (page) => page.$eval('#command', (code) => code.textContent.split(' ').slice(1, -2));

// LVGL images through the form. Choosing a version restricts the format list to what it draws
// (a format it does not draw gives way) and disables the controls it fixes; choices it refuses are
// left out of the command and come back when LVGL is left; the downloads are pelmorin-cli's files,
// whose headers are checked against LVGL's layouts: 9's 12 bytes, 8.3's header word. Stored
// options keep to the same rules.
async function testLvglForm(page) {
  const downloads = path.join(work, 'downloads');
  const out = path.join(work, 'lvgl-form');
  mkdirSync(out, { recursive: true });
  const valid = readdirSync(validDir).sort();
  const sources = ['png-rgba8.png', valid.find((name) => name.toLowerCase().endsWith('.gif'))]
    .filter((name) => name && valid.includes(name)).map((name) => path.join(validDir, name));
  check(sources.length === 2, `the LVGL form test found ${sources.length} of its 2 sources`);
  const drawn = lvglFormats(sources[0], out);
  const offered = () => page.$$eval('select[name=format] option', (options) => options.filter((option) => !option.disabled).map((option) => option.value));
  const disabledControls = () => page.evaluate(() => {
    const form = document.getElementById('options');
    const names = [...new Set(Array.from(form.elements, (element) => element.name).filter(Boolean))];
    return names.filter((name) => {
      const control = form.elements[name];
      return (control instanceof RadioNodeList ? control[0] : control).disabled;
    });
  });
  // Picks the sources, downloads each image's file and compares it with pelmorin-cli's.
  const convertAndDownload = async (label, check12) => {
    await page.click('#clear-all').catch(() => {});
    const args = await shownWords(page);
    await (await page.$('#sources')).uploadFile(...sources);
    await waitForResults(page, sources.length);
    const items = await page.$$('#results > li');
    for (const [i, source] of sources.entries()) {
      const name = targetName(path.basename(source), args);
      const expected = runCli(args, source, path.join(out, name), path.join(out, 'preview.png'));
      check(expected.status === 0, `${label} ${path.basename(source)}: pelmorin-cli ${args.join(' ')} gives ${expected.status} ${JSON.stringify(expected.message)}`);
      const button = await items[i].$('button.download');
      const shown = await items[i].$eval('.message', (p) => p.textContent);
      check(Boolean(button) && shown.startsWith(name + ': '), `${label} ${path.basename(source)}: shows ${JSON.stringify(shown)}, expected a download of ${name}`);
      if (!button || expected.status !== 0) continue;
      const saved = path.join(downloads, name);
      rmSync(saved, { force: true });
      await button.click();
      if (!(await waitForFile(saved))) {
        check(false, `${label} ${path.basename(source)}: download ${name} did not arrive`);
        continue;
      }
      const bytes = readFileSync(saved);
      check(same(bytes, expected.bytes), `${label} ${path.basename(source)}: ${name} differs from pelmorin-cli's`);
      check12(bytes, `${label} ${path.basename(source)}`);
      const preview = await shownPreview(items[i], expected.preview);
      check(preview === 'same', `${label} ${path.basename(source)}: the preview shown ${preview}`);
    }
  };

  await page.click('#clear-all').catch(() => {});
  await setExtension(page, '');
  // Every choice LVGL refuses, made before it is chosen: none of them reaches the command.
  await setControls(page, [['lvgl', ''], ['format', 'mono'], ['output', 'raw'], ['order', 'big'], ['rows', 'bottom'],
    ['rowalign', '4'], ['bitorder', 'lsb'], ['pages', true], ['invert', true], ['bgr', true]]);
  const before = await shownWords(page);
  check(['--pages', '--invert', '--bit-order', '--row-align'].every((word) => before.includes(word)), `mono with pages and more: the command reads ${before.join(' ')}`);
  for (const [version, words, fixed] of [
    ['8', ['--lvgl', '8', '-f', 'mono'], ['rows', 'rowalign', 'bitorder', 'pages', 'invert', 'bgr']],
    ['9', ['--lvgl', '9', '-f', 'mono', '--row-align', '4'], ['rows', 'bitorder', 'pages', 'invert', 'bgr']],
  ]) {
    await page.select('select[name=lvgl]', version);
    const args = await shownWords(page);
    check(JSON.stringify(args) === JSON.stringify(words), `LVGL ${version} after mono's choices: the command reads ${args.join(' ')}, expected ${words.join(' ')}`);
    const taken = runCli(args, sources[0], path.join(out, targetName(path.basename(sources[0]), args)));
    check(taken.status === 0, `LVGL ${version} after mono's choices: pelmorin-cli ${args.join(' ')} gives ${taken.status} ${JSON.stringify(taken.message)}`);
    const disabled = await disabledControls();
    check(fixed.every((name) => disabled.includes(name)) && !disabled.includes('lvgl') && !disabled.includes('format'),
      `LVGL ${version}: disabled ${JSON.stringify(disabled)}, expected among them ${JSON.stringify(fixed)}`);
    check(JSON.stringify(await offered()) === JSON.stringify(drawn[version]), `LVGL ${version}: the page offers ${JSON.stringify(await offered())}, pelmorin-cli takes ${JSON.stringify(drawn[version])}`);
  }
  await page.select('select[name=lvgl]', '');
  const after = await shownWords(page);
  check(JSON.stringify(after) === JSON.stringify(before), `leaving LVGL: the command reads ${after.join(' ')}, before ${before.join(' ')}`);

  // 9 with the dialog's format: it gives way to rgb565, whose binary image has the 12-byte header.
  await setControls(page, [['format', '16'], ['rowalign', '1']]);
  await page.select('select[name=lvgl]', '9');
  const format9 = await page.$eval('select[name=format]', (select) => select.value);
  check(format9 === 'rgb565', `LVGL 9 with the format 16: the format became ${format9}, expected rgb565`);
  const disabled9 = await disabledControls();
  check(['order', 'rows', 'bitorder', 'pages', 'invert', 'bgr'].every((name) => disabled9.includes(name)) && !disabled9.includes('rowalign'),
    `LVGL 9 rgb565: disabled ${JSON.stringify(disabled9)}`);
  const words9 = await shownWords(page);
  check(JSON.stringify(words9) === JSON.stringify(['--lvgl', '9', '-f', 'rgb565']), `LVGL 9 rgb565: the command reads ${words9.join(' ')}`);
  const [w, h] = [120, 32];
  const le16 = (value) => [value & 0xff, value >> 8];
  await convertAndDownload('LVGL 9 rgb565', (bytes, label) => {
    // magic 0x19, RGB565 0x12, flags 0, w, h, stride (2 bytes a pixel), reserved 0
    const header = [0x19, 0x12, ...le16(0), ...le16(w), ...le16(h), ...le16(w * 2), ...le16(0)];
    check(same(bytes.subarray(0, 12), header) && bytes.length === 12 + w * 2 * h,
      `${label}: header ${bytes.subarray(0, 12).toString('hex')} (${bytes.length} bytes), expected ${Buffer.from(header).toString('hex')} and ${12 + w * 2 * h}`);
  });

  // 8.3: its own formats; argb8565 swaps its 565 word (LV_COLOR_16_SWAP) while argb8888 cannot.
  await page.select('select[name=lvgl]', '8');
  await page.select('select[name=format]', 'argb8565');
  await page.click('input[name=order][value=big]');
  await page.click('input[name=output][value=c]');
  const words8 = await shownWords(page);
  check(JSON.stringify(words8) === JSON.stringify(['--lvgl', '8', '-f', 'argb8565', '--big-endian', '--c-array']), `LVGL 8 argb8565 high byte first, C: the command reads ${words8.join(' ')}`);
  await convertAndDownload('LVGL 8 argb8565 C source', (bytes, label) => {
    const text = bytes.toString('utf8');
    check(/const lv_img_dsc_t \w+ = \{\s*\{LV_IMG_CF_TRUE_COLOR_ALPHA, 0, 0, 120, 32\}/.test(text), `${label}: no 8.3 descriptor of TRUE_COLOR_ALPHA, 120 x 32 in ${JSON.stringify(text.slice(-300))}`);
    // high byte first is 8.3's swapped 16-bit colour, which the source insists on
    check(text.includes('converted for LV_COLOR_16_SWAP 1'), `${label}: the source does not ask for LV_COLOR_16_SWAP 1`);
  });
  await page.click('input[name=output][value=raw]');
  await convertAndDownload('LVGL 8 argb8565', (bytes, label) => {
    // TRUE_COLOR_ALPHA (5) in bits 0-4, w in bits 10-20, h in bits 21-31; three bytes a pixel
    const word = bytes.length >= 4 ? bytes.readUInt32LE(0) : -1;
    check(word === (5 | (w << 10) | (h << 21)) >>> 0 && bytes.length === 4 + 3 * w * h, `${label}: header word ${word.toString(16)} (${bytes.length} bytes)`);
  });
  await page.select('select[name=format]', 'argb8888');
  const words8888 = await shownWords(page);
  check(JSON.stringify(words8888) === JSON.stringify(['--lvgl', '8', '-f', 'argb8888']) && (await disabledControls()).includes('order'),
    `LVGL 8 argb8888 after a big-endian argb8565: the command reads ${words8888.join(' ')}`);

  // Stored options: a format the version does not draw gives way; a version the page lacks is none.
  for (const [stored, wanted] of [
    [{ lvgl: '9', format: '18', pages: true, order: 'big', rows: 'bottom' }, 'pelmorin-cli --lvgl 9 -f rgb565 SOURCE TARGET'],
    [{ lvgl: '7', format: 'rgb888' }, 'pelmorin-cli -f rgb888 SOURCE TARGET'],
  ]) {
    await page.evaluate((saved) => localStorage.setItem('pelmorin.options', saved), JSON.stringify(stored));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.engine === 'ready');
    const command = await page.$eval('#command', (code) => code.textContent);
    check(command === wanted, `stored options ${JSON.stringify(stored)}: the command reads ${command}, expected ${wanted}`);
  }
  await page.evaluate(() => localStorage.removeItem('pelmorin.options'));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.engine === 'ready');
  console.log(`LVGL form: choices left out and restored, 9 and 8.3 downloads of ${sources.length} images as pelmorin-cli writes them, stored options`);
}

// A GIF89a with a global table of 4 colours, written as the frames' tests need it: each frame a
// rectangle of palette indices with its delay (hundredths of a second), disposal and transparent
// index. The LZW data is literal codes only, 8 bits each (minimum code size 7) with a clear code
// before every 100, so the code size never grows: any decoder reads it, if nothing is compressed.
function gifFile(width, height, palette, frames) {
  const bytes = [...Buffer.from('GIF89a')];
  const word = (value) => bytes.push(value & 0xff, value >> 8);
  word(width);
  word(height);
  bytes.push(0xf1, 0, 0); // a global table of 4 entries of 8-bit colour, background 0
  for (let i = 0; i < 4; i++) bytes.push(...(palette[i] || [0, 0, 0]));
  bytes.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0); // loop for ever
  for (const { x, y, w, h, delay, disposal, transparent, pixel } of frames) {
    bytes.push(0x21, 0xf9, 4, (disposal << 2) | (transparent === undefined ? 0 : 1));
    word(delay);
    bytes.push(transparent || 0, 0, 0x2c);
    [x, y, w, h].forEach(word);
    bytes.push(0, 7);
    const codes = [];
    for (let i = 0; i < w * h; i++) {
      if (i % 100 === 0) codes.push(0x80);
      codes.push(pixel(x + (i % w), y + Math.floor(i / w)));
    }
    codes.push(0x81);
    for (let i = 0; i < codes.length; i += 255) bytes.push(Math.min(255, codes.length - i), ...codes.slice(i, i + 255));
    bytes.push(0);
  }
  bytes.push(0x3b);
  return Buffer.from(bytes);
}

// 120 x 32 in three frames of 0, 1 and 25 hundredths: a red and blue check (kept), a green block
// with see-through columns (cleared to the background after it), a red block with see-through
// dots, partly over the cleared place.
function animatedGif() {
  return gifFile(120, 32, [[0, 0, 0], [255, 0, 0], [0, 255, 0], [0, 0, 255]], [
    { x: 0, y: 0, w: 120, h: 32, delay: 0, disposal: 1, pixel: (x, y) => (((x >> 3) + (y >> 3)) % 2 ? 1 : 3) },
    { x: 16, y: 4, w: 40, h: 20, delay: 1, disposal: 2, transparent: 3, pixel: (x) => (x % 4 === 0 ? 3 : 2) },
    { x: 48, y: 8, w: 50, h: 16, delay: 25, disposal: 0, transparent: 3, pixel: (x, y) => ((x + y) % 5 === 0 ? 3 : 1) },
  ]);
}

// A PNG's width and height, from its header.
const pngSize = (png) => [png.readUInt32BE(16), png.readUInt32BE(20)];

// Chromium's own reading of a GIF (ImageDecoder, the decoder behind its <img>): each frame's
// delay in ms as the file gives it, and, given a sprite sheet with alpha, where the sheet's frames
// differ from the frames the browser composes (alpha alike, colours alike where opaque).
function browserGif(page, gif, sheet = null) {
  return page.evaluate(async (gifB64, sheetB64) => {
    const bytesOf = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const pixels = (source, width, height, top) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      context.drawImage(source, 0, -top);
      return context.getImageData(0, 0, width, height).data;
    };
    const decoder = new ImageDecoder({ data: bytesOf(gifB64), type: 'image/gif' });
    await decoder.tracks.ready;
    const sheetImage = sheetB64 ? await createImageBitmap(new Blob([bytesOf(sheetB64)], { type: 'image/png' })) : null;
    const delaysMs = [];
    const differences = [];
    for (let i = 0; i < decoder.tracks.selectedTrack.frameCount; i++) {
      const { image } = await decoder.decode({ frameIndex: i });
      delaysMs.push(image.duration / 1000);
      if (sheetImage) {
        const [width, height] = [image.displayWidth, image.displayHeight];
        const browser = pixels(image, width, height, 0);
        const ours = pixels(sheetImage, width, height, i * height);
        const at = browser.findIndex((value, p) => ours[p] !== value && (p % 4 === 3 || browser[p - (p % 4) + 3] !== 0));
        if (at >= 0) {
          const p = at - (at % 4);
          differences.push(`frame ${i} at ${(p / 4) % width},${Math.floor(p / 4 / width)}: ${ours.slice(p, p + 4)}, the browser's ${browser.slice(p, p + 4)}`);
        }
      }
      image.close();
    }
    decoder.close();
    return { delaysMs, differences };
  }, gif.toString('base64'), sheet ? sheet.toString('base64') : null);
}

// --frames through pelmorin.convert: animated GIFs (the test's own, make-seeds' two frames, one
// cut short), a still picture and the options --frames refuses give pelmorin-cli's target, sprite
// sheet, message and status; frames and delaysMs are the GIF's as Chromium reads it, one frame of
// 0 ms for a still picture and none for a refusal; a sheet with alpha holds the frames Chromium
// composes; a raw target of frames reads back.
async function testFramesApi(page) {
  const out = path.join(work, 'frames');
  mkdirSync(out, { recursive: true });
  const spinner = path.join(out, 'spinner.gif');
  writeFileSync(spinner, animatedGif());
  const damaged = path.join(out, 'damaged.gif');
  writeFileSync(damaged, readFileSync(spinner).subarray(0, -60)); // ends inside the last frame
  const seed = path.join(validDir, 'gif-two-frames-no-global.gif');
  const still = path.join(validDir, 'png-rgb8.png');
  check(existsSync(seed) && existsSync(still), `fixtures ${path.basename(seed)} and ${path.basename(still)} are missing from ${validDir}`);
  const gifDelays = new Map();
  for (const gif of [spinner, seed].filter(existsSync)) gifDelays.set(gif, (await browserGif(page, readFileSync(gif))).delaysMs);
  check(JSON.stringify(gifDelays.get(spinner)) === '[0,10,250]', `Chromium reads the delays of the test's GIF as ${JSON.stringify(gifDelays.get(spinner))} ms, written as 0, 1 and 25 hundredths`);

  // source, options, what the page converts: every frame of the GIF, one still frame, nothing
  const cases = [
    [spinner, ['--frames'], 'all'],
    [spinner, ['--frames', '-f', '18', '--big-endian', '--c-array', '--c-name', 'spinner'], 'all'],
    [spinner, ['--frames', '-f', 'argb8888'], 'all'],
    [spinner, ['--frames', '-f', 'mono', '--pages', '--dither', '--c-array'], 'all'],
    [spinner, ['--frames', '-f', 'rgb888', '--background', 'ff8000', '--rotate', '90'], 'all'],
    [spinner, ['--frames', '--lvgl', '9', '-f', 'rgb565a8', '--c-array'], 'all'],
    [spinner, ['--frames', '--lvgl', '8', '-f', 'argb8565', '--c-array'], 'all'],
    [seed, ['--frames', '-f', 'gray4'], 'all'],
    [spinner, [], 'still'],
    [still, ['--frames'], 'still'],
    [damaged, ['--frames'], 'none'],
    [spinner, ['--frames', '--lvgl', '9', '-f', 'rgb565'], 'none'],
    [spinner, ['--frames', '--from-raw'], 'none'],
    [spinner, ['--frame-count', '3'], 'none'],
  ];
  for (const [source, args, made] of cases) {
    if (!existsSync(source)) continue;
    const name = path.basename(source);
    const label = `frames: ${name} ${args.join(' ') || '(no options)'}`;
    const expected = runCli(args, source, path.join(out, targetName(name, args)), path.join(out, 'sheet.png'));
    const result = await pageConvert(page, readFileSync(source), args, { name, preview: true });
    compare(label, expected, result);
    check((made === 'none') === (expected.status !== 0), `${label}: pelmorin-cli gives ${expected.status} ${JSON.stringify(expected.message)}`);
    const delays = made === 'all' ? gifDelays.get(source) : made === 'still' ? [0] : [];
    check(result.frames === delays.length && JSON.stringify(result.delaysMs) === JSON.stringify(delays),
      `${label}: ${result.frames} frames of ${JSON.stringify(result.delaysMs)} ms, expected ${JSON.stringify(delays)}`);
    if (expected.status !== 0) continue;
    check(result.preview && same(result.preview, expected.preview), `${label}: the sprite sheet differs from pelmorin-cli's`);
    const [width, height] = args.includes('--rotate') ? [32, 120] : [120, 32];
    const [sheetWidth, sheetHeight] = pngSize(expected.preview);
    check(sheetWidth === width && sheetHeight === height * delays.length, `${label}: a sheet of ${sheetWidth}x${sheetHeight} for ${delays.length} frames`);
    if (args.includes('argb8888')) {
      const { differences } = await browserGif(page, readFileSync(source), expected.preview);
      check(differences.length === 0, `${label}: the sheet's frames differ from Chromium's: ${differences.join('; ')}`);
    }
  }

  // A raw target of frames read back: each frame has no delay of its own.
  const raw = path.join(out, 'spinner.raw');
  runCli(['--frames'], spinner, raw);
  for (const [args, delays] of [
    [['--frames', '--from-raw', '--frame-count', '3', '--c-array'], [0, 0, 0]],
    [['--frames', '--from-raw', '--frame-count', '2'], []],
  ]) {
    const label = `frames: spinner.raw ${args.join(' ')}`;
    mkdirSync(path.join(out, 'back'), { recursive: true });
    const expected = runCli(args, raw, path.join(out, 'back', targetName('spinner.raw', args)), path.join(out, 'sheet.png'));
    const result = await pageConvert(page, readFileSync(raw), args, { name: 'spinner.raw', preview: true });
    compare(label, expected, result);
    check(expected.status === (delays.length ? 0 : 1), `${label}: pelmorin-cli gives ${expected.status} ${JSON.stringify(expected.message)}`);
    check(JSON.stringify(result.delaysMs) === JSON.stringify(delays), `${label}: delays ${JSON.stringify(result.delaysMs)}, expected ${JSON.stringify(delays)}`);
    if (expected.status === 0) check(result.preview && same(result.preview, expected.preview), `${label}: the sprite sheet differs from pelmorin-cli's`);
  }
  console.log(`frames api: ${cases.length} sources and options, 2 raw read-backs, as pelmorin-cli gives them`);
}

// Puts the page's timers and its previews' frames on record, in the page: each delay asked of
// setTimeout, the timers still to fire, and each data-frame a preview shows, in order.
function recordAnimationInPage() {
  const record = { delays: [], pending: new Set(), shown: [], setTimeout: window.setTimeout, clearTimeout: window.clearTimeout };
  window.setTimeout = (callback, delay, ...rest) => {
    const id = record.setTimeout.call(window, () => {
      record.pending.delete(id);
      callback(...rest);
    }, delay);
    record.pending.add(id);
    record.delays.push(delay);
    return id;
  };
  window.clearTimeout = (id) => {
    record.pending.delete(id);
    record.clearTimeout.call(window, id);
  };
  record.observer = new MutationObserver((changes) => {
    for (const change of changes) record.shown.push(change.target.dataset.frame);
  });
  record.observer.observe(document.getElementById('results'), { subtree: true, attributeFilter: ['data-frame'] });
  window.pelmorinAnimationRecord = record;
}

function stopRecordingInPage() {
  const record = window.pelmorinAnimationRecord;
  window.setTimeout = record.setTimeout;
  window.clearTimeout = record.clearTimeout;
  record.observer.disconnect();
  delete window.pelmorinAnimationRecord;
}

// The frame an animated preview shows (its data-frame) and whether its pixels are that frame of
// pelmorin-cli's sprite sheet, both read at one moment.
async function shownFrame(item, sheet) {
  return item.$eval('canvas.preview', async (canvas, b64) => {
    const frame = Number(canvas.dataset.frame);
    const { width, height } = canvas;
    const shown = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' }));
    if (image.width !== width || image.height % height !== 0) return { frame, verdict: `is ${width}x${height}, the sheet ${image.width}x${image.height}` };
    const reference = document.createElement('canvas');
    reference.width = width;
    reference.height = height;
    const context = reference.getContext('2d');
    context.drawImage(image, 0, -frame * height);
    const wanted = context.getImageData(0, 0, width, height).data;
    const differ = shown.findIndex((value, index) => value !== wanted[index]);
    return { frame, verdict: differ < 0 ? 'same' : `differs from frame ${frame} of pelmorin-cli's sheet at byte ${differ}` };
  }, sheet.toString('base64')).catch((error) => ({ frame: NaN, verdict: 'is missing: ' + error.message }));
}

// The Frames box through the form: it is enabled exactly where pelmorin-cli takes --frames (not
// for an LVGL binary image, which holds one frame); an animated GIF downloads as pelmorin-cli
// writes it, and its preview plays: each frame of pelmorin-cli's sheet in turn, over and over,
// for its delay (under 20 ms, 100 ms as browsers play it); a still picture shows as ever. A
// preview replaced or removed stops its timer; with reduced motion the first frame stays.
async function testFramesForm(page) {
  const out = path.join(work, 'frames-form');
  const downloads = path.join(work, 'downloads');
  mkdirSync(out, { recursive: true });
  const spinner = path.join(work, 'frames', 'spinner.gif');
  const still = path.join(validDir, 'png-rgb8.png');
  await page.click('#clear-all').catch(() => {});
  await setExtension(page, '');

  for (const lvgl of ['', '8', '9']) {
    for (const output of ['raw', 'c']) {
      await setControls(page, [['lvgl', lvgl], ['output', output], ['frames', false]]);
      const words = await shownWords(page);
      const disabled = await page.$eval('input[name=frames]', (box) => box.disabled);
      const args = [...words, '--frames'];
      const taken = runCli(args, spinner, path.join(out, targetName('spinner.gif', args)));
      const label = `frames control with ${words.join(' ') || 'the defaults'}`;
      check(disabled === (taken.status === 2) && [0, 2].includes(taken.status),
        `${label}: ${disabled ? 'disabled' : 'enabled'}, yet pelmorin-cli ${args.join(' ')} gives ${taken.status} ${JSON.stringify(taken.message)}`);
      await setControls(page, [['frames', true]], true);
      const ticked = await shownWords(page);
      check(ticked.includes('--frames') === !disabled && JSON.stringify(ticked.filter((word) => word !== '--frames')) === JSON.stringify(words),
        `${label}: ticked, the command reads ${ticked.join(' ')}`);
    }
  }
  // With alpha, so that a frame shows nothing of the one before where it is see-through.
  await setControls(page, [['lvgl', ''], ['format', 'argb8888'], ['output', 'raw'], ['frames', true]]);
  const args = await shownWords(page);
  check(JSON.stringify(args) === '["-f","argb8888","--frames"]', `Frames ticked: the command reads ${args.join(' ')}`);

  // The download and the previews, the still picture's as before.
  const expected = runCli(args, spinner, path.join(out, 'spinner.raw'), path.join(out, 'sheet.png'));
  const expectedStill = runCli(args, still, path.join(out, targetName(path.basename(still), args)), path.join(out, 'still.png'));
  check(expected.status === 0 && expectedStill.status === 0, `pelmorin-cli --frames gives ${expected.status} ${expectedStill.status}`);
  await (await page.$('#sources')).uploadFile(spinner, still);
  await waitForResults(page, 2);
  let items = await page.$$('#results > li');
  const shown = await items[0].$eval('.message', (p) => p.textContent);
  const message = `spinner.raw: ${expected.bytes.length.toLocaleString('en')} bytes, 3 frames`;
  check(shown === message, `frames form: spinner.gif shows ${JSON.stringify(shown)}, expected ${JSON.stringify(message)}`);
  const saved = path.join(downloads, 'spinner.raw');
  rmSync(saved, { force: true });
  await (await items[0].$('button.download')).click();
  check(await waitForFile(saved) && same(readFileSync(saved), expected.bytes), 'frames form: spinner.raw did not arrive as pelmorin-cli writes it');
  const stillPreview = await shownPreview(items[1], expectedStill.preview);
  check(stillPreview === 'same' && !(await items[1].$('canvas')), `frames form: the still picture's preview ${stillPreview}`);
  const spoken = await items[0].$eval('canvas.preview', (canvas) => canvas.getAttribute('aria-label')).catch(() => null);
  check(spoken === 'What the display shows for spinner.gif, 3 frames', `frames form: the animation is labelled ${JSON.stringify(spoken)}`);

  // Played through twice, each frame as pelmorin-cli's sheet has it, at its delay.
  await page.click('#clear-all');
  await page.evaluate(recordAnimationInPage);
  await (await page.$('#sources')).uploadFile(spinner);
  await waitForResults(page, 1);
  items = await page.$$('#results > li');
  const frameShown = (frame) => page.waitForFunction((frame) => {
    const canvas = document.querySelector('#results canvas.preview');
    return canvas && canvas.dataset.frame === frame;
  }, { timeout: 15000 }, frame).then(() => true, () => false);
  for (const frame of ['1', '2', '0']) {
    check(await frameShown(frame), `frames form: frame ${frame} never shown`);
    const sample = await shownFrame(items[0], expected.preview);
    check(sample.verdict === 'same', `frames form: the preview at frame ${sample.frame} ${sample.verdict}`);
  }
  await page.waitForFunction(() => window.pelmorinAnimationRecord.shown.length >= 7, { timeout: 15000 }).catch(() => {});
  const played = await page.evaluate(() => ({ shown: window.pelmorinAnimationRecord.shown.slice(0, 7), delays: window.pelmorinAnimationRecord.delays.slice(0, 6) }));
  check(JSON.stringify(played.shown) === JSON.stringify(['0', '1', '2', '0', '1', '2', '0']), `frames form: the preview showed the frames ${played.shown.join(' ')}`);
  // The GIF's 0 and 10 ms play as 100 ms, as in a browser; 250 ms as it is.
  check(JSON.stringify(played.delays) === JSON.stringify([100, 100, 250, 100, 100, 250]), `frames form: the frames were shown for ${played.delays.join(' ')} ms`);

  // A timer per animation shown: none left by a preview replaced (options changed), or removed.
  const pending = () => page.evaluate(() => window.pelmorinAnimationRecord.pending.size);
  const drawn = () => page.waitForFunction(() => {
    const canvas = document.querySelector('#results canvas.preview');
    return canvas && canvas.dataset.frame !== undefined;
  }, { timeout: 15000 });
  await page.click('input[name=dither]');
  await waitForResults(page, 1);
  await drawn();
  check(await pending() === 1, `frames form: ${await pending()} timers after the preview was replaced, expected its own`);

  // Less motion asked for: the first frame, still; then playing again.
  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  const stopped = await page.waitForFunction(() => {
    const canvas = document.querySelector('#results canvas.preview');
    return canvas && canvas.dataset.frame === '0' && window.pelmorinAnimationRecord.pending.size === 0;
  }, { timeout: 15000 }).then(() => true, () => false);
  check(stopped, `frames form: with reduced motion the preview shows frame ${await page.$eval('#results canvas.preview', (c) => c.dataset.frame).catch(() => '(none)')} with ${await pending()} timers`);
  await page.emulateMediaFeatures([]);
  check(await frameShown('1'), 'frames form: without reduced motion the preview does not play again');
  items = await page.$$('#results > li');
  await (await items[0].$('button.remove')).click();
  check(await pending() === 0, `frames form: ${await pending()} timers left after the preview was removed`);
  await (await page.$('#sources')).uploadFile(spinner);
  await waitForResults(page, 1);
  await drawn();
  await page.click('#clear-all');
  check(await pending() === 0, `frames form: ${await pending()} timers left after removing all`);

  await page.evaluate(stopRecordingInPage);
  await setControls(page, [['frames', false], ['dither', false], ['format', '16']]);
  console.log('frames form: the control enabled as pelmorin-cli takes --frames, an animation downloaded and played, its timers stopped');
}

// A picture of flat bands, which both methods shrink to a fraction; a GIF written by the test.
function bandsGif() {
  return gifFile(120, 32, [[0, 0, 0], [255, 255, 255], [30, 90, 200], [240, 140, 30]], [
    { x: 0, y: 0, w: 120, h: 32, delay: 0, disposal: 0, pixel: (x, y) => (y < 8 ? 0 : y < 20 ? 2 : x < 70 ? 3 : 1) },
  ]);
}

// The words without the C array's (so the binary target of the same image), and without --compress.
const binaryArgs = (args) => args.filter((word, i) => word !== '--c-array' && word !== '--c-name' && args[i - 1] !== '--c-name');
const uncompressedArgs = (args) => args.filter((word, i) => word !== '--compress' && args[i - 1] !== '--compress');

// The bytes of a C source's first array, as its 0x.. initialisers give them.
function cArrayBytes(text) {
  const body = text.match(/\] = \{([^}]*)\}/);
  return body ? Buffer.from(Array.from(body[1].matchAll(/0x([0-9A-Fa-f]{2})\b/g), (m) => parseInt(m[1], 16))) : null;
}

// --compress through pelmorin.convert: targets raw, LVGL 9 and C, in several formats, with both
// methods, are pelmorin-cli's, and their previews are the uncompressed image's; dataBytes and
// blockBytes are what the block's own header says and the sizes of pelmorin-cli's files (the
// uncompressed data's, the block's), 0 when nothing is compressed; a C array holds the binary
// target's block. The combinations the tool refuses give its usage errors, --write-decoder
// included, and pelmorin.decoder() gives pelmorin-cli --write-decoder's files.
async function testCompressApi(page) {
  const out = path.join(work, 'compress');
  mkdirSync(out, { recursive: true });
  const bands = path.join(out, 'bands.gif');
  writeFileSync(bands, bandsGif());
  const noise = path.join(validDir, 'png-rgb8.png');
  const rgba = path.join(validDir, 'png-rgba8.png');
  const small = path.join(validDir, 'small-5x3.png');
  check([noise, rgba, small].every(existsSync), `fixtures png-rgb8.png, png-rgba8.png and small-5x3.png are missing from ${validDir}`);
  // source, options, what both methods make of it: under a quarter of the data (flat bands), more
  // than the data (noise, and 45 bytes that cannot pay for the header), or either
  const cases = [
    [bands, [], 'shrinks'],
    [bands, ['-f', '18', '--big-endian'], 'shrinks'],
    [bands, ['-f', 'mono', '--pages', '--dither', '--invert'], ''], // dithered into patterns
    [bands, ['-f', 'gray4', '--row-align', '4', '--bottom-up', '--c-array', '--c-name', 'bands'], 'shrinks'],
    [bands, ['--lvgl', '9', '-f', 'rgb565'], 'shrinks'],
    [bands, ['--lvgl', '9', '-f', 'gray2', '--c-array'], 'shrinks'], // an indexed image: its palette is in the block
    [noise, ['-f', 'argb8888'], 'grows'],
    [noise, ['--lvgl', '9', '-f', 'rgb888', '--c-array'], 'grows'],
    [rgba, ['--lvgl', '9', '-f', 'rgb565a8'], ''],
    [rgba, ['-f', 'rgb332', '--rotate', '90', '--c-array'], ''],
    [small, ['--size', '5x3', '-f', 'rgb666'], 'grows'],
  ];
  for (const [source, caseArgs, kind] of cases) {
    if (!existsSync(source)) continue;
    const name = path.basename(source);
    const bytes = readFileSync(source);
    const lvgl = caseArgs.includes('--lvgl');
    // The same image uncompressed, through the page as well: it has no block.
    const plain = runCli(binaryArgs(caseArgs), source, path.join(out, 'plain-' + targetName(name, binaryArgs(caseArgs))), path.join(out, 'plain.png'));
    check(plain.status === 0, `compress: ${name} ${caseArgs.join(' ')}: pelmorin-cli gives ${plain.status} ${JSON.stringify(plain.message)} uncompressed`);
    const plainPage = await pageConvert(page, bytes, caseArgs, { name });
    check(plainPage.status === 0 && plainPage.dataBytes === 0 && plainPage.blockBytes === 0 && plainPage.rleUnitBytes === 0,
      `compress: ${name} ${caseArgs.join(' ')} uncompressed: status ${plainPage.status}, dataBytes ${plainPage.dataBytes}, blockBytes ${plainPage.blockBytes}, rleUnitBytes ${plainPage.rleUnitBytes}`);
    for (const [method, number] of [['rle', 1], ['lz4', 2]]) {
      const args = ['--compress', method, ...caseArgs];
      const label = `compress: ${name} ${args.join(' ')}`;
      const expected = runCli(args, source, path.join(out, targetName(name, args)), path.join(out, 'preview.png'));
      const result = await pageConvert(page, bytes, args, { name, preview: true });
      compare(label, expected, result);
      check(expected.status === 0, `${label}: pelmorin-cli gives ${expected.status} ${JSON.stringify(expected.message)}`);
      if (expected.status !== 0 || !plain.bytes) continue;
      check(result.preview && same(result.preview, expected.preview) && same(result.preview, plain.preview),
        `${label}: the preview differs from pelmorin-cli's, or from the uncompressed image's`);
      // The binary target: the block, after the 12-byte header of an LVGL 9 image (flagged compressed).
      const binary = args.includes('--c-array')
        ? runCli(binaryArgs(args), source, path.join(out, targetName(name, binaryArgs(args)))).bytes : expected.bytes;
      const at = lvgl ? 12 : 0;
      if (!binary || binary.length < at + 12) {
        check(false, `${label}: pelmorin-cli wrote no binary target to compare with`);
        continue;
      }
      if (lvgl) check((binary.readUInt16LE(2) & 0x0008) !== 0 && (plain.bytes.readUInt16LE(2) & 0x0008) === 0, `${label}: the LVGL header's compressed flag`);
      const header = [binary.readUInt32LE(at), binary.readUInt32LE(at + 4), binary.readUInt32LE(at + 8)];
      const wanted = [number, result.blockBytes - 12, result.dataBytes];
      check(JSON.stringify(header) === JSON.stringify(wanted), `${label}: the block's header (method, compressed, decompressed) is ${header}, the page says ${wanted}`);
      check(result.dataBytes === plain.bytes.length - at && result.blockBytes === binary.length - at,
        `${label}: dataBytes ${result.dataBytes}, blockBytes ${result.blockBytes}; pelmorin-cli's files ${plain.bytes.length} uncompressed, ${binary.length} compressed`);
      // The unit pelmorin_decode() is told is the one the block decodes with.
      check(method === 'rle' ? lvglRleDecodes(binary.subarray(at), result.rleUnitBytes, plain.bytes.subarray(at)) : result.rleUnitBytes === 0,
        `${label}: rleUnitBytes ${result.rleUnitBytes} ${method === 'rle' ? 'does not decode the block' : 'for LZ4'}`);
      if (args.includes('--c-array')) {
        const array = cArrayBytes(expected.bytes.toString('utf8'));
        check(array && same(array, binary.subarray(at)), `${label}: the C array is not the binary target's block`);
        const text = expected.bytes.toString('utf8');
        const sizes = [/#define \w+(?<!_COMPRESSED)_SIZE (\d+)/, /#define \w+_COMPRESSED_SIZE (\d+)/].map((define) => (text.match(define) || [])[1]);
        if (!lvgl) check(JSON.stringify(sizes) === JSON.stringify([String(result.dataBytes), String(result.blockBytes)]), `${label}: the C source's NAME_SIZE and NAME_COMPRESSED_SIZE are ${sizes}`);
      }
      if (kind) {
        check(kind === 'shrinks' ? result.blockBytes * 4 < result.dataBytes : result.blockBytes > result.dataBytes,
          `${label}: ${result.dataBytes} bytes of data made a block of ${result.blockBytes}, expected it to ${kind === 'shrinks' ? 'shrink under a quarter' : 'grow'}`);
      }
    }
  }

  // The tool's refusals, and a source refused with compression asked for: no sizes.
  const refusals = [
    [['--compress', 'rle', '--frames'], 2],
    [['--compress', 'lz4', '--frames', '--c-array'], 2],
    [['--compress', 'rle', '--lvgl', '8', '-f', 'rgb565'], 2],
    [['--compress', 'lz4', '--lvgl', '8', '-f', 'mono', '--c-array'], 2],
    [['--compress', 'zip'], 2],
    [['--write-decoder', path.join(out, 'never')], 2],
    [['--compress', 'rle', '--size', '5x3'], 1],
  ];
  for (const [args, status] of refusals) {
    const label = `compress: ${args.join(' ')}`;
    const expected = runCli(args, bands, path.join(out, targetName('bands.gif', args)));
    check(expected.status === status, `${label}: pelmorin-cli gives ${expected.status} ${JSON.stringify(expected.message)}, expected ${status}`);
    const result = await pageConvert(page, readFileSync(bands), args, { name: 'bands.gif' });
    compare(label, expected, result);
    check(result.dataBytes === 0 && result.blockBytes === 0, `${label}: refused, yet dataBytes ${result.dataBytes}, blockBytes ${result.blockBytes}`);
  }

  // The decoder: pelmorin-cli --write-decoder's files, header first, byte for byte.
  const decoderDir = path.join(out, 'decoder');
  rmSync(decoderDir, { recursive: true, force: true });
  const written = spawnSync(cli, ['--write-decoder', decoderDir], { encoding: 'utf8' });
  const files = existsSync(decoderDir) ? readdirSync(decoderDir).sort() : [];
  check(written.status === 0 && JSON.stringify(files) === '["pelmorin_decode.c","pelmorin_decode.h"]',
    `pelmorin-cli --write-decoder gives ${written.status} ${JSON.stringify(written.stderr)} and ${JSON.stringify(files)}`);
  const decoder = await page.evaluate(async () => (await pelmorin.decoder()).map((file) => ({
    name: file.name, isBytes: file.bytes instanceof Uint8Array, bytes: btoa(String.fromCharCode(...file.bytes)) })));
  check(JSON.stringify(decoder.map((file) => file.name)) === '["pelmorin_decode.h","pelmorin_decode.c"]' && decoder.every((file) => file.isBytes),
    `pelmorin.decoder() gives ${JSON.stringify(decoder.map((file) => file.name))}`);
  for (const file of decoder) {
    const cliFile = path.join(decoderDir, file.name);
    check(existsSync(cliFile) && same(Buffer.from(file.bytes, 'base64'), readFileSync(cliFile)), `pelmorin.decoder(): ${file.name} differs from pelmorin-cli --write-decoder's`);
  }
  console.log(`compress api: ${cases.length} images x 2 methods as pelmorin-cli writes them, ${refusals.length} refusals, the decoder's ${decoder.length} files`);
}

// The Compression control through the form: enabled exactly where pelmorin-cli takes --compress
// (not under LVGL 8.3, not with All frames), saying why not when it is not, and All frames then
// disabled in turn; the decoder's downloads are offered exactly when compressed files need it
// (without LVGL). Compressed images download, preview and zip as pelmorin-cli writes them, each
// saying its sizes (and that noise came out larger); the zip holds the decoder once, under its own
// names.
async function testCompressForm(page) {
  const out = path.join(work, 'compress-form');
  const downloads = path.join(work, 'downloads');
  mkdirSync(out, { recursive: true });
  const bands = path.join(work, 'compress', 'bands.gif');
  const noise = path.join(validDir, 'png-rgb8.png');
  await page.click('#clear-all').catch(() => {});
  await setExtension(page, '');
  const state = () => page.evaluate(() => {
    const note = (id) => { const p = document.getElementById(id); return p.hidden ? '' : p.textContent; };
    return {
      compress: document.querySelector('select[name=compress]').disabled,
      frames: document.querySelector('input[name=frames]').disabled,
      compressWhy: note('compress-why'),
      framesWhy: note('frames-why'),
      offered: !document.getElementById('decoder').hidden,
      buttons: Array.from(document.querySelectorAll('#decoder button'), (button) => button.textContent),
    };
  });
  // The decoder's buttons come once the engine gives its files.
  const offerSettled = (offered) => page.waitForFunction((offered) => {
    const box = document.getElementById('decoder');
    return offered ? !box.hidden && box.querySelectorAll('button').length === 2 : box.hidden && !box.querySelector('button');
  }, { timeout: 10000 }, offered).then(() => true, () => false);
  const described = await page.$eval('select[name=compress]', (select) => select.getAttribute('aria-describedby'));
  check(described === 'compress-why', `the Compression control is described by ${JSON.stringify(described)}`);

  for (const lvgl of ['', '8', '9']) {
    for (const output of ['raw', 'c']) {
      for (const frames of [false, true]) {
        await setControls(page, [['frames', false], ['compress', ''], ['lvgl', lvgl], ['output', output]]);
        await setControls(page, [['frames', frames]], true);
        const words = await shownWords(page);
        const label = `compress control with ${words.join(' ') || 'the defaults'}`;
        const before = await state();
        const taken = runCli([...words, '--compress', 'rle'], bands, path.join(out, 'probe'));
        check([0, 2].includes(taken.status) && before.compress === (taken.status === 2),
          `${label}: ${before.compress ? 'disabled' : 'enabled'}, yet pelmorin-cli ${[...words, '--compress', 'rle'].join(' ')} gives ${taken.status} ${JSON.stringify(taken.message)}`);
        check(Boolean(before.compressWhy) === before.compress, `${label}: ${before.compress ? 'disabled' : 'enabled'}, saying why ${JSON.stringify(before.compressWhy)}`);
        check(await offerSettled(false), `${label}: the decoder is offered without compression`);
        await setControls(page, [['compress', 'rle']], true);
        const chosen = await shownWords(page);
        const compressing = !before.compress;
        const at = chosen.indexOf('--compress');
        const others = at < 0 ? chosen : [...chosen.slice(0, at), ...chosen.slice(at + 2)];
        check((at >= 0) === compressing && (at < 0 || chosen[at + 1] === 'rle') && JSON.stringify(others) === JSON.stringify(words),
          `${label}, RLE chosen: the command reads ${chosen.join(' ')}`);
        // All frames, the other way round: disabled where the tool would refuse it now.
        const after = await state();
        const withFrames = [...chosen.filter((word) => word !== '--frames'), '--frames'];
        const framesTaken = runCli(withFrames, bands, path.join(out, 'probe'));
        check([0, 2].includes(framesTaken.status) && after.frames === (framesTaken.status === 2) && Boolean(after.framesWhy) === after.frames,
          `${label}, RLE chosen: All frames ${after.frames ? 'disabled' : 'enabled'} (why: ${JSON.stringify(after.framesWhy)}), yet pelmorin-cli ${withFrames.join(' ')} gives ${framesTaken.status}`);
        const offered = compressing && !lvgl;
        check(await offerSettled(offered), `${label}, RLE chosen: the decoder is ${offered ? 'not offered' : 'offered'}`);
        if (offered) check(JSON.stringify((await state()).buttons) === '["Download pelmorin_decode.h","Download pelmorin_decode.c"]', `${label}: the decoder's buttons ${JSON.stringify((await state()).buttons)}`);
      }
    }
  }

  // Compressed raw files: their sizes said, downloads, previews and the zip with the decoder.
  const decoderDir = path.join(work, 'compress', 'decoder');
  const decoderFiles = ['pelmorin_decode.h', 'pelmorin_decode.c'].map((name) => ({ name, bytes: readFileSync(path.join(decoderDir, name)) }));
  const cname = path.join(out, 'pelmorin_decode.gif'); // its C source takes the decoder's name
  writeFileSync(cname, readFileSync(bands));
  const number = (value) => value.toLocaleString('en');
  const sizes = (plain, block, method, unit) =>
    `${number(plain)} bytes → ${number(block)} compressed (${method}, ${unit ? `unit_bytes ${unit}, ` : ''}${Math.round((100 * block) / plain)} %)`;
  for (const { label, settings, sources, zip, decoder } of [
    { label: 'RLE raw', settings: [['format', 'rgb565'], ['compress', 'rle']], sources: [bands, noise],
      zip: ['bands.raw', 'png-rgb8.raw'], decoder: true },
    { label: 'LZ4 C source', settings: [['format', 'gray4'], ['output', 'c'], ['compress', 'lz4']], sources: [bands, cname],
      zip: ['bands.c', 'pelmorin_decode-2.c'], decoder: true },
    { label: 'LVGL 9 RLE', settings: [['lvgl', '9'], ['format', 'rgb565'], ['output', 'raw'], ['compress', 'rle']], sources: [bands],
      zip: ['bands.bin'], decoder: false },
  ]) {
    await page.click('#clear-all').catch(() => {});
    await setControls(page, [['lvgl', ''], ['output', 'raw'], ['frames', false], ['compress', ''], ...settings]);
    const args = await shownWords(page);
    check(await offerSettled(decoder), `compress form ${label}: the decoder is ${decoder ? 'not offered' : 'offered'}`);
    await (await page.$('#sources')).uploadFile(...sources);
    await waitForResults(page, sources.length);
    const items = await page.$$('#results > li');
    const zipFiles = [];
    for (const [i, source] of sources.entries()) {
      const name = targetName(path.basename(source), args);
      const expected = runCli(args, source, path.join(out, name), path.join(out, 'preview.png'));
      const binary = runCli(binaryArgs(args), source, path.join(out, 'binary'));
      const plain = runCli(uncompressedArgs(binaryArgs(args)), source, path.join(out, 'plain'));
      check(expected.status === 0 && binary.status === 0 && plain.status === 0, `compress form ${label} ${path.basename(source)}: pelmorin-cli gives ${expected.status} ${JSON.stringify(expected.message)}`);
      if (expected.status !== 0 || !binary.bytes || !plain.bytes) continue;
      const at = args.includes('--lvgl') ? 12 : 0;
      const method = args[args.indexOf('--compress') + 1].toUpperCase();
      const shown = await items[i].$eval('.message', (p) => p.textContent);
      // The unit the device's decoder needs is said where the device decodes (not LVGL): it must
      // be the one the block decodes with.
      const unit = Number((/ unit_bytes (\d+),/.exec(shown) || [])[1] || 0);
      const needsUnit = method === 'RLE' && decoder;
      check(Boolean(unit) === needsUnit && (!unit || lvglRleDecodes(binary.bytes.subarray(at), unit, plain.bytes.subarray(at))),
        `compress form ${label}: ${path.basename(source)} shows ${JSON.stringify(shown)}, ${needsUnit ? 'not the unit its RLE block decodes with' : 'a unit it needs not'}`);
      const said = sizes(plain.bytes.length - at, binary.bytes.length - at, method, unit)
        + (binary.bytes.length > plain.bytes.length ? '; larger than the data, which has too little repetition to compress (noise?)' : '');
      const message = `${name}: ` + (expected.bytes.length === binary.bytes.length - at ? said : `${number(expected.bytes.length)} bytes, its data ${said}`);
      check(shown === message, `compress form ${label}: ${path.basename(source)} shows ${JSON.stringify(shown)}, expected ${JSON.stringify(message)}`);
      const saved = path.join(downloads, name);
      rmSync(saved, { force: true });
      await (await items[i].$('button.download')).click();
      check(await waitForFile(saved) && same(readFileSync(saved), expected.bytes), `compress form ${label}: ${name} did not arrive as pelmorin-cli writes it`);
      const preview = await shownPreview(items[i], expected.preview);
      check(preview === 'same', `compress form ${label} ${path.basename(source)}: the preview shown ${preview}`);
      zipFiles.push({ name: zip[i], bytes: expected.bytes });
    }
    if (decoder) {
      // Each of the decoder's files, by keyboard and by mouse.
      for (const [i, file] of decoderFiles.entries()) {
        const saved = path.join(downloads, file.name);
        rmSync(saved, { force: true });
        const button = (await page.$$('#decoder button'))[i];
        if (i === 0) await button.press('Enter');
        else await button.click();
        check(await waitForFile(saved) && same(readFileSync(saved), file.bytes), `compress form ${label}: ${file.name} did not arrive as pelmorin-cli --write-decoder writes it`);
      }
      zipFiles.push(...decoderFiles);
    }
    const zipFile = path.join(downloads, 'pelmorin.zip');
    rmSync(zipFile, { force: true });
    await page.click('#download-all');
    if (!(await waitForFile(zipFile))) {
      check(false, `compress form ${label}: the zip did not arrive`);
      continue;
    }
    const unpacked = path.join(out, 'unzipped-' + label.replace(/\W+/g, '-'));
    rmSync(unpacked, { recursive: true, force: true });
    const listing = parseZip(zipFile, unpacked);
    check(!listing.error && listing.bad === null && JSON.stringify(listing.names) === JSON.stringify(zipFiles.map((file) => file.name)),
      `compress form ${label}: the zip holds ${JSON.stringify(listing.names || listing.error)}, expected ${JSON.stringify(zipFiles.map((file) => file.name))}`);
    for (const file of zipFiles) {
      const unpackedFile = path.join(unpacked, file.name);
      check(existsSync(unpackedFile) && same(readFileSync(unpackedFile), file.bytes), `compress form ${label}: ${file.name} in the zip differs from pelmorin-cli's`);
    }
    console.log(`compress form ${label}: ${sources.length === 1 ? 'an image' : sources.length + ' images'} downloaded, previewed and zipped${decoder ? ' with the decoder' : ''}`);
  }
  await page.click('#clear-all');
  await setControls(page, [['lvgl', ''], ['compress', ''], ['output', 'raw'], ['format', '16']]);
}

// The Licences section at the page's end, folded: each library built into the page by name, with
// its licence's full text as the packages carry it, which a line of the upstream text must be in;
// opening it shows every text.
async function testLicences(page) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
  const texts = path.join(root, 'cmake/packaging/licenses');
  const expected = [
    ['Pelmorin', path.join(root, 'LICENSE'), 'Permission is hereby granted, free of charge, to any person obtaining a copy'],
    ['libpng', path.join(texts, 'libpng.txt'), 'PNG Reference Library License version 2'],
    ['zlib', path.join(texts, 'zlib.txt'), ' (C) 1995-2022 Jean-loup Gailly and Mark Adler'],
    ['libjpeg-turbo', path.join(texts, 'libjpeg-turbo.txt'), 'The Modified (3-clause) BSD License'],
    ['libjpeg-turbo', path.join(texts, 'libjpeg-turbo.txt'), 'the Independent JPEG Group".'],
    ['giflib', path.join(texts, 'giflib.txt'), 'The GIFLIB distribution is Copyright (c) 1997  Eric S. Raymond'],
    ['lz4', path.join(texts, 'lz4.txt'), 'Copyright (c) 2011-2020, Yann Collet'],
    ['Emscripten', path.join(texts, 'emscripten.txt'), 'Emscripten is available under 2 licenses, the MIT license and the'],
    ['musl', path.join(texts, 'musl.txt'), 'musl as a whole is licensed under the following standard MIT license:'],
  ];
  const section = await page.evaluate(() => {
    const details = document.getElementById('licences');
    return details && {
      tag: details.tagName,
      open: details.open,
      entries: Array.from(details.querySelectorAll('h3'), (heading) => ({
        name: heading.textContent,
        text: heading.nextElementSibling && heading.nextElementSibling.tagName === 'PRE' ? heading.nextElementSibling.textContent : null,
      })),
    };
  });
  check(section && section.tag === 'DETAILS' && !section.open, `the Licences section: ${JSON.stringify(section && { tag: section.tag, open: section.open })}`);
  if (!section) return;
  for (const [name, file, line] of expected) {
    const entry = section.entries.find((e) => e.name.split(' ')[0] === name);
    check(entry && entry.text === readFileSync(file, 'utf8') && entry.text.split('\n').includes(line),
      `Licences: ${name} ${entry ? 'shows a text other than ' + file + ' or without ' + JSON.stringify(line) : 'is missing'}`);
  }
  await page.click('#licences summary');
  const shown = await page.$$eval('#licences pre', (pres) => pres.map((pre) => pre.getBoundingClientRect().height > 0));
  check(shown.length === section.entries.length && shown.every(Boolean), `Licences opened: texts shown ${JSON.stringify(shown)}`);
  await page.click('#licences summary');
}

// From a static web server the page works as from disk, and asks the server for nothing more.
async function testServed(browser, html) {
  const asked = [];
  const server = createServer((request, response) => {
    asked.push(request.url);
    if (request.url === '/pelmorin.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(html);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = await browser.newPage();
  try {
    const url = `http://127.0.0.1:${server.address().port}/pelmorin.html`;
    await page.goto(url, { waitUntil: 'load' });
    await page.evaluate(() => pelmorin.ready);
    const valid = readdirSync(validDir).sort();
    const source = path.join(validDir, valid[0]);
    const expected = runCli(['-f', '18'], source, path.join(work, 'served.raw'));
    compare('served page', expected, await pageConvert(page, readFileSync(source), ['-f', '18'], { name: valid[0] }));
    check(JSON.stringify(asked) === JSON.stringify(['/pelmorin.html']), `the served page asked for ${JSON.stringify(asked)}`);
  } finally {
    await page.close();
    server.close();
  }
}

const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  const requests = watchRequests(page);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(pageUrl(pageFile), { waitUntil: 'load' });
  await page.evaluate(() => pelmorin.ready);

  await testApi(page);
  await testFormats(page);
  await testNaming(page);
  await testJobNames(page);
  await testHostile(page);
  await testForm(page, browser);
  await testPageQualities(page);
  await testLvglForm(page);
  await testFormatControls(page);
  await testFramesApi(page);
  await testFramesForm(page);
  await testCompressApi(page);
  await testCompressForm(page);
  await testLicences(page);
  await testServed(browser, readFileSync(pageFile));

  const own = pageUrl(pageFile);
  const foreign = requests.filter((url) => url !== own && !url.startsWith('blob:') && !url.startsWith('data:'));
  check(requests.includes(own), 'the page load itself was not seen: the request watch is blind');
  check(foreign.length === 0, `requests beyond the page itself: ${foreign.slice(0, 5).join(' ')}`);
  check(errors.length === 0, `errors in the page: ${errors.slice(0, 5).join(' | ')}`);
} finally {
  await close();
}

console.log(`web: ${checks} checks, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
