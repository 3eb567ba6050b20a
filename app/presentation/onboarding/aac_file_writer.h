#pragma once
// An AAC-LC file in an m4a container, written as the audio comes: interleaved signed 16-bit PCM
// in, encoded by FFmpeg's AAC encoder at a fixed bit rate and muxed frame by frame. finish()
// encodes what is left (a short last frame included) and writes the container's index; a writer
// destroyed before finish() closes its file unfinished and frees everything it held.
//
// The encoder is the library libMirelAacWriter (codecs/), which make() loads from beside libApp
// on first use, so that the program starts without FFmpeg's libraries.

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace mirel {

class AacFileWriter {
public:
    struct Format {
        int sampleRate = 44100;
        int channels = 2;
        int bitRate = 128000;
    };

    virtual ~AacFileWriter() = default;

    // Creates `path` (replacing a file there) and writes the container's header. False, with
    // error() set, when the encoder or the file cannot be opened.
    virtual bool open(const QString &path, const Format &format) = 0;
    // Encodes the whole frames of `pcm`; a trailing partial frame is kept for the next call.
    // False, with error() set, once encoding or writing failed (the writer then takes no more).
    virtual bool write(QByteArrayView pcm) = 0;
    // Encodes the rest, writes the index and closes the file. False, with error() set, when that
    // failed or the writer was not open.
    virtual bool finish() = 0;

    // Frames (one sample per channel) taken in so far.
    virtual qint64 framesWritten() const = 0;
    virtual QString error() const = 0;

    // A new writer from the encoder library; throws std::runtime_error when it cannot be loaded.
    static std::unique_ptr<AacFileWriter> make();
};

namespace aac {
inline constexpr const char *kLibraryFileName = "libMirelAacWriter.so";
inline constexpr const char *kMakeWriterSymbol = "mirel_aac_make_writer";
using MakeWriterFunction = AacFileWriter *(*)();
} // namespace aac

} // namespace mirel
