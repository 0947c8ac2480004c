// pelmorin.convert(bytes, args): one pelmorin-cli conversion in the page, for its controls,
// scripts and tests alike; pelmorin.decoder(): the device's decoder of compressed targets.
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

  // Bytes copied into the engine's memory, with a zero byte after them for those read as C strings.
  function copyIn(engine, bytes) {
    const pointer = engine._malloc(bytes.length + 1);
    engine.HEAPU8.set(bytes, pointer);
    engine.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  // A copy of `size` bytes the engine holds, or null when size is -1 (nothing written).
  function copyOut(engine, pointer, size) {
    return size < 0 ? null : engine.HEAPU8.slice(pointer, pointer + size);
  }

  // Runs the job, all of it in the engine's memory: nothing in here waits, so one job never
  // meets another's outputs.
  function run(engine, bytes, args, name, extension, preview) {
    const block = encoder.encode(args.map((arg) => arg + '\0').join(''));
    const pointers = [
      copyIn(engine, encoder.encode(name)),
      copyIn(engine, bytes),
      copyIn(engine, encoder.encode(extension)),
      copyIn(engine, block),
    ];
    let status;
    try {
      status = engine._pelmorin_run(pointers[0], pointers[1], bytes.length, pointers[2], pointers[3], block.length,
        preview ? 1 : 0);
    } finally {
      pointers.forEach((pointer) => engine._free(pointer));
    }
    const target = copyOut(engine, engine._pelmorin_target(), engine._pelmorin_target_size());
    const delaysMs = Array.from({ length: engine._pelmorin_frame_count() }, (_, i) => engine._pelmorin_frame_delay(i) >>> 0);
    return {
      status,
      bytes: target || new Uint8Array(0),
      message: engine.UTF8ToString(engine._pelmorin_message()),
      name: engine.UTF8ToString(engine._pelmorin_target_name()),
      preview: copyOut(engine, engine._pelmorin_preview(), engine._pelmorin_preview_size()),
      frames: delaysMs.length,
      delaysMs,
      dataBytes: engine._pelmorin_data_bytes(),
      blockBytes: engine._pelmorin_block_bytes(),
      rleUnitBytes: engine._pelmorin_rle_unit_bytes(),
    };
  }

  // bytes: a Uint8Array of the source file; args: pelmorin-cli option strings such as
  // ["-f", "18", "--big-endian"]; options.name: the source's file name (it names the target as
  // `pelmorin-cli --out-dir` would, and a C array's comment); options.extension: the target's
  // extension, as `--ext` gives it to `--out-dir` (default raw, c for a C array);
  // options.preview: also make the preview PNG (one pixel per pixel; with --frames the frames
  // stacked top to bottom). Resolves to {status, bytes, message, name, preview, frames, delaysMs,
  // dataBytes, blockBytes, rleUnitBytes}: frames is how many the target holds (1 for a still
  // image, 0 when nothing was converted), delaysMs each one's delay in milliseconds as the GIF
  // gives it (0 for a still image); with --compress, dataBytes is what the block decompresses to
  // (the raw file's bytes, or an LVGL image's data) and blockBytes the block's, its 12-byte header
  // included (a raw target is the block): more than dataBytes for data that does not compress.
  // Both are 0 when the target is not compressed or nothing was converted. rleUnitBytes is an RLE
  // block's unit, what pelmorin_decode() takes as unit_bytes (0 for LZ4 or no compression).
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

  // The C99 decoder a device needs for compressed targets (those without LVGL, which decodes its
  // own): resolves to [{name, bytes}], pelmorin_decode.h then pelmorin_decode.c, each file's bytes
  // exactly as pelmorin-cli --write-decoder writes it.
  async function decoder() {
    const engine = await engineReady;
    const files = [];
    for (let i = 0; ; i++) {
      const name = engine.UTF8ToString(engine._pelmorin_decoder_name(i));
      if (!name) break; // past the last file
      const text = engine._pelmorin_decoder_text(i);
      files.push({ name, bytes: engine.HEAPU8.slice(text, text + engine._pelmorin_decoder_size(i)) });
    }
    return files;
  }

  window.pelmorin = { convert, decoder, ready };
})();
