// The page's controls: options as form controls (remembered), images picked or dropped and
// converted at once through pelmorin.convert, previews, downloads of one or all (with the
// device's decoder when the files need it).
(function () {
  'use strict';

  const storageKey = 'pelmorin.options';
  const form = document.getElementById('options');
  const picker = document.getElementById('sources');
  const list = document.getElementById('results');
  const summary = document.getElementById('summary');
  const downloadAll = document.getElementById('download-all');
  const clearAll = document.getElementById('clear-all');
  const dropZone = document.getElementById('drop-zone');
  const decoderBox = document.getElementById('decoder');
  const decoderButtons = document.getElementById('decoder-files');

  // Each image: its source and the last conversion's result.
  let items = [];
  let generation = 0;

  // The command line's options from the form's controls; each control adds its own. A disabled
  // control means nothing for the chosen format and adds nothing, whatever it holds.
  function optionArgs() {
    const value = (name) => (enabled(name) ? form.elements[name].value : '');
    const checked = (name) => enabled(name) && form.elements[name].checked;
    const args = [];
    if (value('lvgl')) args.push('--lvgl', value('lvgl'));
    if (value('format') !== '16') args.push('-f', value('format'));
    const size = value('size').trim();
    if (checked('sourcesize')) args.push('--size', 'source');
    else if (size && size.toLowerCase() !== '120x32') args.push('--size', size);
    if (checked('negate')) args.push('--negate');
    if (checked('frames')) args.push('--frames');
    if (value('compress')) args.push('--compress', value('compress'));
    if (value('order') === 'big') args.push('--big-endian');
    if (value('output') === 'c') {
      args.push('--c-array');
      const name = value('cname').trim();
      if (name) args.push('--c-name', name);
    }
    if (checked('dither')) args.push('--dither');
    if (checked('blend')) args.push('--background', value('background').replace('#', ''));
    if (value('rows') === 'top') args.push('--top-down');
    if (value('rows') === 'bottom') args.push('--bottom-up');
    if (value('rowalign') && value('rowalign') !== '1') args.push('--row-align', value('rowalign'));
    if (value('bitorder')) args.push('--bit-order', value('bitorder'));
    if (checked('pages')) args.push('--pages');
    if (checked('bgr')) args.push('--bgr');
    if (checked('nofixedbit')) args.push('--no-fixed-bit');
    if (checked('invert')) args.push('--invert');
    if (checked('round')) args.push('--round');
    if (value('rotate')) args.push('--rotate', value('rotate'));
    if (value('flip')) args.push('--flip', value('flip'));
    const extra = value('extra').trim();
    if (extra) args.push(...extra.split(/\s+/));
    return args;
  }

  // The last value given to a long option in `args`, as --name VALUE or --name=VALUE; '' for none.
  function optionValue(args, name) {
    let found = '';
    args.forEach((arg, i) => {
      if (arg === name && i + 1 < args.length) found = args[i + 1];
      else if (arg.startsWith(name + '=')) found = arg.slice(name.length + 1);
    });
    return found;
  }

  // Compressed data without LVGL (which decodes its own images) needs pelmorin_decode on the device.
  function needsDecoder(args) {
    return optionValue(args, '--compress') !== '' && optionValue(args, '--lvgl') === '';
  }

  // A radio group counts as one control: its buttons are enabled and disabled together.
  function enabled(name) {
    const control = form.elements[name];
    return !(control instanceof RadioNodeList ? control[0] : control).disabled;
  }

  function setEnabled(name, on) {
    const control = form.elements[name];
    for (const element of control instanceof RadioNodeList ? control : [control]) element.disabled = !on;
  }

  // The names listed in an attribute, as a set; none for a missing one.
  function listed(text) {
    return new Set((text || '').split(/\s+/).filter(Boolean));
  }

  // What the chosen format's pixels have (its option's data-has): words, fixed, bottom-up, alpha,
  // grey, packed, pages.
  function formatHas() {
    const option = form.elements.format.selectedOptions[0];
    return listed(option && option.dataset.has);
  }

  // The LVGL version chosen, as its option (with data-draws, data-fixes, data-swaps); null for none.
  function lvglChoice() {
    const option = form.elements.lvgl.selectedOptions[0];
    return option && option.value ? option : null;
  }

  // Under LVGL the format list offers only what the version draws; a format it does not draw gives
  // way to the first that it does, so that the page never asks for a pairing the tool refuses.
  function offerFormats(lvgl) {
    const select = form.elements.format;
    const draws = lvgl ? listed(lvgl.dataset.draws) : null;
    for (const option of select.options) option.disabled = Boolean(draws) && !draws.has(option.value);
    for (const group of select.querySelectorAll('optgroup')) {
      group.disabled = Array.from(group.children).every((option) => option.disabled);
    }
    const chosen = select.selectedOptions[0];
    if (!chosen || chosen.disabled) select.value = Array.from(select.options).find((option) => !option.disabled).value;
  }

  // The texts that differ for an LVGL image (data-lvgl), beside the page's own.
  const plainTexts = new Map(Array.from(form.querySelectorAll('[data-lvgl]'),
    (element) => [element, element.tagName === 'INPUT' ? element.placeholder : element.textContent]));

  function showLvglTexts(lvgl) {
    for (const [element, plain] of plainTexts) {
      const text = lvgl ? element.dataset.lvgl : plain;
      if (element.tagName === 'INPUT') element.placeholder = text;
      else element.textContent = text;
    }
  }

  // What names the target, given to the job apart from the words: --ext belongs to --out-dir, so
  // the command shown (one SOURCE, one TARGET) has no place for it.
  function targetExtension() {
    return form.elements.ext.value.trim();
  }

  function saveOptions() {
    const saved = {};
    for (const element of form.elements) {
      if (!element.name) continue;
      if (element.type === 'radio') {
        if (element.checked) saved[element.name] = element.value;
      } else if (element.type === 'checkbox') {
        saved[element.name] = element.checked;
      } else {
        saved[element.name] = element.value;
      }
    }
    try {
      localStorage.setItem(storageKey, JSON.stringify(saved));
    } catch (error) {
      // Storage refused (private mode, say): the options last for this visit only.
    }
  }

  function restoreOptions() {
    let saved;
    try {
      saved = JSON.parse(localStorage.getItem(storageKey) || '{}') || {};
    } catch (error) {
      saved = {};
    }
    // Earlier pages had a "top row first" box where the row order is now.
    if (saved.topdown === true && !('rows' in saved)) saved.rows = 'top';
    for (const element of form.elements) {
      if (!element.name || !(element.name in saved)) continue;
      const value = saved[element.name];
      if (element.type === 'radio') element.checked = element.value === value;
      else if (element.type === 'checkbox') element.checked = Boolean(value);
      else element.value = String(value);
      // A choice this page no longer offers falls back to the default.
      if (element.tagName === 'SELECT' && element.selectedIndex < 0) {
        element.value = Array.from(element.options).find((option) => option.defaultSelected).value;
      }
    }
  }

  // Only controls that mean something for the format are enabled (as the tool would refuse the
  // rest), and the defaults say what they are for it. An LVGL image takes the formats its version
  // draws, and its version fixes the row order, the bits and more itself (data-fixes).
  function showOptionState() {
    const lvgl = lvglChoice();
    offerFormats(lvgl);
    showLvglTexts(lvgl);
    const has = formatHas();
    const fixed = lvgl ? listed(lvgl.dataset.fixes) : new Set();
    const swaps = lvgl && 'swaps' in lvgl.dataset ? listed(lvgl.dataset.swaps) : null;
    const allow = (name, applies) => setEnabled(name, applies && !fixed.has(name));
    const pages = has.has('pages') && form.elements.pages.checked && !fixed.has('pages');
    allow('order', has.has('words') && (!swaps || swaps.has(form.elements.format.value)));
    allow('cname', form.elements.output.value === 'c');
    // An LVGL binary image holds one frame, and the page has no --out-dir for a file a frame. A
    // compressed target holds one image: all frames and compression exclude each other, the one
    // chosen disabling the other (All frames wins, should stored options have both).
    const framesFit = !lvgl || form.elements.output.value === 'c';
    const allFrames = framesFit && form.elements.frames.checked;
    const compressFits = !lvgl || 'compresses' in lvgl.dataset;
    allow('compress', compressFits && !allFrames);
    allow('frames', framesFit && !(compressFits && !allFrames && form.elements.compress.value));
    explain('compress', !compressFits ? 'LVGL 8.3 has no compressed images: choose version 9, or none.'
      : allFrames ? 'A compressed file holds one image: not with all frames.' : '');
    explain('frames', !framesFit ? "LVGL's binary image holds one frame: all frames need C source."
      : !enabled('frames') ? 'A compressed file holds one image: not with compression.' : '');
    allow('blend', !has.has('alpha'));
    allow('background', !has.has('alpha') && form.elements.blend.checked);
    allow('rows', !pages);
    allow('rowalign', true);
    allow('bitorder', has.has('packed'));
    allow('pages', has.has('pages'));
    allow('bgr', !has.has('grey'));
    allow('nofixedbit', has.has('fixed'));
    allow('invert', has.has('grey'));
    allow('size', !form.elements.sourcesize.checked);
    form.elements.rows.options[0].textContent =
      pages ? 'top page first (pages)' : lvgl ? "LVGL's: top row first"
        : has.has('bottom-up') ? "the format's: bottom row first" : "the format's: top row first";
    form.elements.bitorder.options[0].textContent =
      pages ? 'lsb (the default for pages)' : lvgl ? "msb (LVGL's)" : 'msb (the default for rows)';
    document.documentElement.style.setProperty('--zoom', form.elements.zoom.value);
    const args = optionArgs();
    document.getElementById('command').textContent =
      ['pelmorin-cli', ...args.map(quoteArg), 'SOURCE', 'TARGET'].join(' ');
    offerDecoder(needsDecoder(args));
  }

  // Says why a control is unavailable, beside it (its data-why note, which it is described by);
  // nothing while it is available.
  function explain(name, reason) {
    const note = form.querySelector('[data-why="' + name + '"]');
    note.textContent = enabled(name) ? '' : reason;
    note.hidden = !note.textContent;
  }

  // The decoder's files from the engine, asked for once.
  let decoderFiles = null;
  function decoderFilesOnce() {
    if (!decoderFiles) {
      decoderFiles = pelmorin.decoder().catch((error) => {
        decoderFiles = null; // a fresh engine may give them next time
        throw error;
      });
    }
    return decoderFiles;
  }

  // The decoder's downloads, there while the options make files that need it, gone otherwise (so
  // that Tab never meets a hidden button).
  function offerDecoder(offered) {
    decoderBox.hidden = !offered;
    if (!offered) {
      decoderButtons.replaceChildren();
      return;
    }
    if (decoderButtons.childElementCount) return;
    decoderFilesOnce().then((files) => {
      if (decoderBox.hidden || decoderButtons.childElementCount) return; // withdrawn, or offered already
      decoderButtons.replaceChildren(...files.map((file) => {
        const save = document.createElement('button');
        save.type = 'button';
        save.className = 'download';
        save.textContent = 'Download ' + file.name;
        save.addEventListener('click', () => download(file.name, file.bytes, 'text/x-c'));
        return save;
      }));
    }, () => {});
  }

  function quoteArg(arg) {
    return /^[\w@%+=:,./-]+$/.test(arg) ? arg : "'" + arg.replace(/'/g, "'\\''") + "'";
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function targetType(name) {
    return /\.c$/i.test(name) ? 'text/x-c' : 'application/octet-stream';
  }

  // Browsers play a GIF delay under 20 ms (0 or 1 hundredth of a second) as 100 ms, and so does
  // the preview, so that an animation runs here as it does in a browser.
  function shownDelay(delayMs) {
    return delayMs < 20 ? 100 : delayMs;
  }

  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

  // An animation's preview: its sprite sheet (the frames top to bottom) drawn a frame at a time
  // on a canvas, each for its delay, over and over; the first frame alone, still, for those who
  // ask for less motion. data-frame tells which frame is shown.
  function showAnimation(item, canvas) {
    const { frames, delaysMs } = item.result;
    const animation = { timer: 0 };
    item.animation = animation;
    const sheet = new Image();
    sheet.addEventListener('load', () => {
      if (item.animation !== animation) return; // replaced or removed while it loaded
      const height = sheet.naturalHeight / frames;
      canvas.width = sheet.naturalWidth;
      canvas.height = height;
      canvas.style.width = 'calc(' + sheet.naturalWidth + 'px * var(--zoom))';
      canvas.hidden = false;
      const context = canvas.getContext('2d');
      const show = (index) => {
        context.clearRect(0, 0, canvas.width, height);
        context.drawImage(sheet, 0, index * height, canvas.width, height, 0, 0, canvas.width, height);
        canvas.dataset.frame = String(index);
        if (reducedMotion.matches) return;
        animation.timer = setTimeout(() => show((index + 1) % frames), shownDelay(delaysMs[index]));
      };
      show(0);
    });
    sheet.src = item.previewUrl;
  }

  // A preview that goes away takes its animation's timer with it.
  function stopAnimation(item) {
    if (item.animation) clearTimeout(item.animation.timer);
    item.animation = null;
  }

  // What compression made of a converted image's data, e.g. "7,680 bytes → 1,234 compressed (RLE,
  // unit_bytes 2, 16 %)", the unit where the device's pelmorin_decode() needs it (LVGL knows it);
  // data that does not compress (noise) comes out larger, which is said.
  function compressionText(item) {
    const { dataBytes, blockBytes, rleUnitBytes } = item.result;
    const percent = Math.round((100 * blockBytes) / dataBytes);
    const method = optionValue(item.args, '--compress').toUpperCase();
    const unit = rleUnitBytes && needsDecoder(item.args) ? 'unit_bytes ' + rleUnitBytes + ', ' : '';
    return dataBytes.toLocaleString('en') + ' bytes → ' + blockBytes.toLocaleString('en') + ' compressed ('
      + method + ', ' + unit + (percent === 0 ? 'under 1' : percent) + ' %)'
      + (blockBytes > dataBytes ? '; larger than the data, which has too little repetition to compress (noise?)' : '');
  }

  function render(item) {
    const { element, result } = item;
    stopAnimation(item);
    element.replaceChildren();
    element.className = 'result ' + (result ? (result.status === 0 ? 'converted' : 'refused') : 'working');

    const heading = document.createElement('h3');
    heading.textContent = item.file.name;
    element.appendChild(heading);

    if (!result) {
      element.appendChild(Object.assign(document.createElement('p'), { textContent: 'Converting…' }));
      return;
    }
    if (item.previewUrl && result.frames > 1) {
      const canvas = document.createElement('canvas');
      canvas.className = 'preview';
      canvas.hidden = true; // until the sheet gives it its size
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', 'What the display shows for ' + item.file.name + ', ' + result.frames + ' frames');
      canvas.dataset.frames = String(result.frames);
      element.appendChild(canvas);
      showAnimation(item, canvas);
    } else if (item.previewUrl) {
      const image = document.createElement('img');
      image.className = 'preview';
      image.alt = 'What the display shows for ' + item.file.name;
      // Enlarged by whole pixels of the chosen zoom, whatever size the image has.
      image.addEventListener('load', () => {
        image.style.width = 'calc(' + image.naturalWidth + 'px * var(--zoom))';
      });
      image.src = item.previewUrl;
      element.appendChild(image);
    }
    const message = document.createElement('p');
    message.className = 'message';
    if (result.status === 0) {
      // A raw target is the compressed block; another file (C, LVGL) holds it among more.
      const size = result.bytes.length.toLocaleString('en') + ' bytes';
      message.textContent = result.name + ': ' + (!result.blockBytes ? size
        : result.blockBytes === result.bytes.length ? compressionText(item) : size + ', its data ' + compressionText(item))
        + (result.frames > 1 ? ', ' + result.frames + ' frames' : '');
    } else {
      message.textContent = result.message;
      message.setAttribute('role', 'alert');
    }
    element.appendChild(message);

    const actions = document.createElement('div');
    actions.className = 'actions';
    if (result.status === 0) {
      const save = document.createElement('button');
      save.type = 'button';
      save.className = 'download';
      save.textContent = 'Download ' + result.name;
      save.addEventListener('click', () => download(result.name, result.bytes, targetType(result.name)));
      actions.appendChild(save);
    }
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', 'Remove ' + item.file.name);
    remove.addEventListener('click', () => {
      items = items.filter((other) => other !== item);
      stopAnimation(item);
      if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
      element.remove();
      showSummary();
      (downloadAll.disabled ? picker : downloadAll).focus();
    });
    actions.appendChild(remove);
    element.appendChild(actions);
  }

  function showSummary() {
    const converted = items.filter((item) => item.result && item.result.status === 0).length;
    const refused = items.filter((item) => item.result && item.result.status !== 0).length;
    const working = items.length - converted - refused;
    const parts = [];
    if (converted) parts.push(converted + ' converted');
    if (refused) parts.push(refused + ' refused');
    if (working) parts.push(working + ' converting');
    summary.textContent = parts.length ? parts.join(', ') + '.' : 'No images yet.';
    downloadAll.disabled = converted === 0 || working > 0;
    clearAll.disabled = items.length === 0;
  }

  async function convertItem(item, args, extension, current) {
    let result;
    try {
      result = await pelmorin.convert(item.bytes, args, { name: item.file.name, extension, preview: true });
    } catch (error) {
      // The engine itself failed (it has no memory left, say): say so rather than wait forever.
      result = { status: 1, bytes: new Uint8Array(0), message: 'The converter failed: ' + error.message, name: '', preview: null,
        frames: 0, delaysMs: [], dataBytes: 0, blockBytes: 0, rleUnitBytes: 0 };
    }
    if (current !== generation) return; // the options changed meanwhile; a newer run follows
    item.args = args;
    if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
    item.previewUrl = result.preview ? URL.createObjectURL(new Blob([result.preview], { type: 'image/png' })) : null;
    item.result = result;
    render(item);
  }

  async function convertAll(which) {
    const current = ++generation;
    const args = optionArgs();
    const extension = targetExtension();
    for (const item of which) {
      item.result = null;
      render(item);
    }
    showSummary();
    for (const item of which) await convertItem(item, args, extension, current);
    if (current === generation) showSummary();
  }

  async function addFiles(files) {
    const added = [];
    for (const file of files) {
      const element = document.createElement('li');
      const item = { file, bytes: new Uint8Array(await file.arrayBuffer()), element, result: null, args: [], previewUrl: null, animation: null };
      list.appendChild(element);
      items.push(item);
      added.push(item);
    }
    if (added.length === 0) return;
    // A change of options reconverts everything; new images join the current run.
    const current = generation;
    const args = optionArgs();
    const extension = targetExtension();
    added.forEach(render);
    showSummary();
    for (const item of added) await convertItem(item, args, extension, current);
    if (current === generation) showSummary();
  }

  // Names in the zip are distinct: a later image with a taken name gets "-2", "-3", ...
  function uniqueName(name, taken) {
    if (!taken.has(name)) return name;
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    for (let n = 2; ; n++) {
      const candidate = stem + '-' + n + extension;
      if (!taken.has(candidate)) return candidate;
    }
  }

  // The converted targets, and the decoder once if any of them needs it, under its own names (the
  // source includes the header by name): a target that would take one gets "-2".
  downloadAll.addEventListener('click', async () => {
    const converted = items.filter((item) => item.result && item.result.status === 0);
    let decoder = [];
    if (converted.some((item) => item.result.blockBytes && needsDecoder(item.args))) {
      try {
        decoder = await decoderFilesOnce();
      } catch (error) {
        summary.textContent = 'The converter failed: ' + error.message;
        return;
      }
    }
    const taken = new Set(decoder.map((file) => file.name));
    const files = [];
    for (const item of converted) {
      const name = uniqueName(item.result.name, taken);
      taken.add(name);
      files.push({ name, bytes: item.result.bytes });
    }
    files.push(...decoder);
    if (files.length) download('pelmorin.zip', pelmorinZip.makeZip(files), 'application/zip');
  });

  clearAll.addEventListener('click', () => {
    generation++;
    for (const item of items) {
      stopAnimation(item);
      if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
    }
    items = [];
    list.replaceChildren();
    showSummary();
    picker.focus();
  });

  picker.addEventListener('change', () => {
    addFiles(Array.from(picker.files));
    picker.value = '';
  });

  form.addEventListener('submit', (event) => event.preventDefault());
  form.addEventListener('change', (event) => {
    showOptionState();
    saveOptions();
    if (event.target.name !== 'zoom') convertAll(items);
  });

  // Dropping anywhere on the page adds the files; the zone shows where it lands.
  let dragDepth = 0;
  document.addEventListener('dragenter', (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes('Files')) return;
    dragDepth++;
    dropZone.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) dropZone.classList.remove('dragging');
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    dropZone.classList.remove('dragging');
    if (event.dataTransfer && event.dataTransfer.files.length) addFiles(Array.from(event.dataTransfer.files));
  });

  // A change of mind about motion shows at once: the previews start again under the new choice.
  reducedMotion.addEventListener('change', () => {
    for (const item of items) if (item.animation) render(item);
  });

  restoreOptions();
  showOptionState();
  showSummary();
  pelmorin.ready.then(() => {
    document.documentElement.dataset.engine = 'ready';
    picker.disabled = false;
  });
})();
