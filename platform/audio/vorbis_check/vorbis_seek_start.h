// Where the library's seek into a link may start. The seek searches the link's data pages
// for the one before its target; where no packet comes out of that page on its own (it has a
// granule position but ends no packet of its own, only the one it continues), it looks back,
// as far as the link's first data page, for a page of the stream with a granule position of
// 0 or more or that starts a packet, and with none it goes on from a packet it never read
// (and can loop for ever). A link is refused where such a page comes before any page the
// look back would stop at.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>

namespace audio {

// Whether a packet ends on the page past the one it continues, if it continues one (which
// ends at its first lacing value below 255): libogg drops the continued packet's end when the
// page is the first it takes after a reset.
bool EndsAPacketOfItsOwn(const ogg_page& page);

class SeekStartingPoint {
public:
    // Whether the page now taken is one of the link's data, where the seek searches: after the
    // page its setup header ends on, or, where that is the stream's first page, after the page
    // that follows it (the library's reading of the headers takes in the first page after the
    // BOS pages, or the stream's next page).
    bool InData() const { return data_ == Data::kNow; }
    // Follows the link's pages (each, after InData is asked of it), its Vorbis stream being
    // `vorbis_serial`.
    void PageTaken(const ogg_page& page, int vorbis_serial);
    // The setup header ended on the page now taken, a BOS page where `on_first_page`.
    void HeadersEnded(bool on_first_page) { data_ = on_first_page ? Data::kAfterThePageAfterTheFirst : Data::kNow; }

    // A data page of the link's Vorbis stream, with its granule position; false where the seek
    // to it could find no page to start from.
    bool TakeDataPage(const ogg_page& page, std::int64_t granule);

private:
    enum class Data { kNotYet, kAfterThePageAfterTheFirst, kNow };
    Data data_ = Data::kNotYet;
    bool restartable_ = false;  // a data page has a granule position of 0 or more, or starts a packet
};

}  // namespace audio
