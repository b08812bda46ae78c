// The program's calls into the page (page.js sets Module.page before the
// program starts): the screen, the keys, inflate and the music player.
mergeInto(LibraryManager.library, {
  q9web_present: function (cells, count) {
    Module.page.present(HEAPU16.subarray(cells >> 1, (cells >> 1) + 2 * count));
  },
  q9web_show_picture: function (shown) {
    Module.page.showPicture(shown);
  },
  q9web_started: function () {
    return Module.page.started();
  },
  q9web_take_keys: function (buffer, room) {
    const keys = Module.page.takeKeys(room);
    HEAPU8.set(keys, buffer);
    return keys.length;
  },
  // -1: not a whole zlib stream; -2: more than room bytes.
  q9web_inflate: function (packed, packedSize, out, room) {
    let plain;
    try {
      plain = Module.page.inflate(HEAPU8.subarray(packed, packed + packedSize));
    } catch (e) {
      return -1;
    }
    if (!plain) return -1;
    if (plain.length > room) return -2;
    HEAPU8.set(plain, out);
    return plain.length;
  },
  q9web_audio_open: function (rate) {
    return Module.page.audio.open(rate);
  },
  q9web_audio_ready: function () {
    return Module.page.audio.ready;
  },
  q9web_audio_close: function () {
    Module.page.audio.close();
  },
  q9web_audio_load: function (module, length) {
    return Module.page.audio.load(HEAPU8.slice(module, module + length).buffer);
  },
  q9web_audio_play: function (restart) {
    Module.page.audio.play(restart);
  },
  q9web_audio_stop: function () {
    Module.page.audio.stop();
  },
});
