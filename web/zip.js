// A zip archive of files stored as they are (no compression): the page's "download all".
(function () {
  'use strict';

  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }

  function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  // MS-DOS time and date, as zip keeps them.
  function dosDateTime(date) {
    const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    const day = ((Math.max(date.getFullYear(), 1980) - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
    return [time, day];
  }

  // files: [{name, bytes}] with distinct names. Returns the archive's bytes.
  function makeZip(files, date = new Date()) {
    if (files.length > 0xffff) throw new RangeError('zip: too many files without Zip64');
    const encoder = new TextEncoder();
    const [time, day] = dosDateTime(date);
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const file of files) {
      const name = encoder.encode(file.name);
      const crc = crc32(file.bytes);
      const size = file.bytes.length;
      if (size >= 0xffffffff || offset >= 0xffffffff) throw new RangeError('zip: too large without Zip64');
      // The local and central headers share these fields, at 4 and at 6.
      const describe = (view, at) => {
        view.setUint16(at, 10, true); // version needed: 1.0, stored
        view.setUint16(at + 2, 0x0800, true); // names in UTF-8
        view.setUint16(at + 4, 0, true); // stored
        view.setUint16(at + 6, time, true);
        view.setUint16(at + 8, day, true);
        view.setUint32(at + 10, crc, true);
        view.setUint32(at + 14, size, true);
        view.setUint32(at + 18, size, true);
        view.setUint16(at + 22, name.length, true);
      };
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      describe(local, 4);
      locals.push(new Uint8Array(local.buffer), name, file.bytes);

      const central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, 0x02014b50, true);
      central.setUint16(4, 0x031e, true); // made by: Unix, 3.0
      describe(central, 6);
      central.setUint32(38, 0o100644 * 0x10000, true); // a regular file, rw-r--r--
      central.setUint32(42, offset, true);
      centrals.push(new Uint8Array(central.buffer), name);
      offset += 30 + name.length + size;
    }
    const centralSize = centrals.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    const parts = [...locals, ...centrals, new Uint8Array(end.buffer)];
    const zip = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      zip.set(part, at);
      at += part.length;
    }
    return zip;
  }

  window.pelmorinZip = { makeZip, crc32 };
})();
