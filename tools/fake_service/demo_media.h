#pragma once
// Recordings for the demo: a few seconds of tone as a WAV file, served with byte ranges (a
// player streaming over HTTP asks for parts of the file).

#include "fake_service.h"

namespace mirel::fake {

// 16-bit mono PCM at 16 kHz: `seconds` of a 440 Hz tone at half volume.
QByteArray demoToneWav(int seconds = 3);

// The answer to a GET of `bytes` with the request's Range header (empty: the whole file):
// 200 with Accept-Ranges; 206 with Content-Range for "bytes=a-b", "bytes=a-" or "bytes=-n";
// 416 with "Content-Range: bytes */<size>" when the range lies outside the file or does not
// parse.
Answer rangeAnswer(const QByteArray &bytes, const QByteArray &rangeHeader, const QByteArray &contentType);

} // namespace mirel::fake
