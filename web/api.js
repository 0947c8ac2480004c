// pelmorin.convert(bytes, args): one pelmorin-cli conversion in the page, for its controls,
// scripts and tests alike.
(function () {
  'use strict';

  const encoder = new TextEncoder();
  // The engine starts at once; every call waits for it.
  function start() {
    return createPelmorinEngine({ print() {}, printErr() {} });
  }
  let engineReady = start();
  const ready = engineReady.then(() => {
    performance.mark('pelmorin-ready');
    return true;
  });

  function allocString(engine, bytes) {
    const pointer = engine._malloc(bytes.length + 1);
    engine.HEAPU8.set(bytes, pointer);
    engine.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  function readFile(engine, path) {
    try {
      const bytes = engine.FS.readFile(path);
      engine.FS.unlink(path);
      return bytes;
    } catch (error) {
      return null; // not written by this job
    }
  }

  // Runs the job; nothing in here waits, so one job's files never meet another's. The engine
  // says where the source goes, whatever its name.
  function run(engine, bytes, args, name, extension, preview) {
    const block = encoder.encode(args.map((arg) => arg + '\0').join(''));
    const pointers = [
      allocString(engine, encoder.encode(name)),
      allocString(engine, encoder.encode(extension)),
      allocString(engine, block),
    ];
    let source = '';
    let status;
    try {
      source = engine.UTF8ToString(engine._pelmorin_source_path(pointers[0]));
      engine.FS.writeFile(source, bytes);
      status = engine._pelmorin_run(pointers[0], pointers[1], pointers[2], block.length, preview ? 1 : 0);
    } finally {
      pointers.forEach((pointer) => engine._free(pointer));
      if (source) try { engine.FS.unlink(source); } catch (error) { /* already gone */ }
    }
    const message = engine.UTF8ToString(engine._pelmorin_message());
    const targetPath = engine.UTF8ToString(engine._pelmorin_target_path());
    const previewPath = engine.UTF8ToString(engine._pelmorin_preview_path());
    const target = targetPath ? readFile(engine, targetPath) : null;
    return {
      status,
      bytes: target || new Uint8Array(0),
      message,
      name: targetPath.replace(/^.*\//, ''),
      preview: previewPath ? readFile(engine, previewPath) : null,
    };
  }

  // bytes: a Uint8Array of the source file; args: pelmorin-cli option strings such as
  // ["-f", "18", "--big-endian"]; options.name: the source's file name (it names the target as
  // `pelmorin-cli --out-dir` would, and a C array's comment); options.extension: the target's
  // extension, as `--ext` gives it to `--out-dir` (default raw, c for a C array);
  // options.preview: also make the preview PNG (one pixel per pixel). Resolves to
  // {status, bytes, message, name, preview}.
  async function convert(bytes, args = [], options = {}) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError('pelmorin.convert: bytes must be a Uint8Array');
    if (!Array.isArray(args) || !args.every((arg) => typeof arg === 'string' && !arg.includes('\0'))) {
      throw new TypeError('pelmorin.convert: args must be an array of option strings');
    }
    const extension = options.extension === undefined ? '' : options.extension;
    if (typeof extension !== 'string' || extension.includes('\0')) {
      throw new TypeError('pelmorin.convert: options.extension must be a string');
    }
    const engine = await engineReady;
    try {
      return run(engine, bytes, args, String(options.name || 'image'), extension, Boolean(options.preview));
    } catch (error) {
      // An engine that aborted cannot run again: the next call gets a fresh one.
      engineReady = start();
      throw error;
    }
  }

  window.pelmorin = { convert, ready };
})();
