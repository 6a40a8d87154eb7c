// A link's three header packets, put together from the walked pages' bytes and read as the
// library will read them. The identification and setup headers are kept whole until they are
// read; the comment header is read from its bytes as they come (VorbisCommentReading) and
// never held, and the library's reader is given an empty one in its place.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/vorbis_check/vorbis_audio_packets.h"
#include "platform/audio/vorbis_check/vorbis_comment_reading.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_setup_header_check.h"

namespace audio {

// How a link's header packets are read: each by libvorbis's header reader as they come, as
// the library will read them, or only by the check's own reading of the setup header (on a
// stream the library takes as one link, whose open reads the headers itself: it fails on an
// identification or comment header it refuses having taken no more than was counted).
enum class HeaderReading { kByTheLibrarysReader, kLeftToTheLibrarysOpen };

class HeaderPackets {
public:
    // `checked`: the identification and setup headers (each pair keyed as the .cpp says) of
    // the stream's links whose headers passed, the last few distinct pairs (the setup's
    // reading depends on those two packets alone), or null where no pair is looked up.
    HeaderPackets(RecentPackets* checked, HeaderReading reading);

    // The next `size` bytes of header packet `packet` (0 identification, 1 comment, 2 setup).
    void Bytes(std::uint64_t packet, const unsigned char* bytes, std::uint64_t size);
    // The packets' bytes begin again: the page they came from starts no Vorbis stream.
    void StartOver();
    // Whether the bytes of the identification header begin as a Vorbis one.
    bool IdentificationBegins() const;

    // Reads each header packet not read yet of the `ended` first packets of the stream, in
    // turn; false where one is refused: an identification header the library's reader refuses
    // (where the headers are read), a comment header it refuses (likewise), a setup header
    // that is not a Vorbis one, or whose check fails (SetupDecodable), or that the library's
    // reader refuses.
    bool ReadEnded(std::uint64_t ended);

    // The header packets read.
    int Read() const { return read_; }
    // Whether the three were read. Where they are read by the library's reader, the pair of
    // identification and setup headers is then known to the stream's later links.
    bool Decodable();

    // What the reading of the setup header found (none where it was not read).
    const SetupFacts& Setup() const { return setup_; }
    // The stream's shape, from the identification header.
    const VorbisStreamShape& Shape() const { return shape_; }
    // The heap the library takes for the comment header, counted so far, and the bytes its
    // lengths say it holds at least (VorbisCommentReading).
    std::uint64_t CommentMemory() const { return comment_.Memory(); }
    std::uint64_t CommentDeclared() const { return comment_.Declared(); }

private:
    bool ReadIdentification();
    bool ReadComment();
    bool ReadSetup();
    // The library's reader, where the headers are read by it.
    bool LibraryReads(const unsigned char* bytes, std::size_t size, int index);

    // libvorbis's header reader and what it fills, where the headers are read by it.
    class LibraryReader {
    public:
        LibraryReader();
        ~LibraryReader();
        LibraryReader(const LibraryReader&) = delete;
        LibraryReader& operator=(const LibraryReader&) = delete;
        bool Read(ogg_packet* packet) { return vorbis_synthesis_headerin(&info_, &comment_, packet) == 0; }

    private:
        vorbis_info info_;
        vorbis_comment comment_;
    };

    RecentPackets* checked_;
    std::optional<LibraryReader> library_;
    int read_ = 0;
    // The packets' bytes, as they come.
    std::vector<unsigned char> identification_;
    VorbisCommentReading comment_;
    std::vector<unsigned char> setup_packet_;  // until it is read
    VorbisStreamShape shape_;
    bool identified_ = false;  // the check's reading takes the identification header
    SetupFacts setup_;
    std::vector<unsigned char> pair_;  // the identification header's length and bytes, then the setup header
    bool known_ = false;               // the pair was checked before
};

}  // namespace audio
