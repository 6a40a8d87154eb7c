// The rules a link's pages keep, and the streams its first pages start. A link is a group of
// first (BOS) pages, each starting a stream, and the pages after them; a BOS page of a stream
// the link did not start begins the next link.
#pragma once

#include <ogg/ogg.h>

#include <vector>

namespace audio {

class LinkPageRules {
public:
    // Takes the link's next page; false where it breaks a rule:
    // - a page of another version than 0: libogg's page search takes it, but its stream takes
    //   no packet from it, so the library's seek to it finds none;
    // - a BOS page of a stream the link's first pages started already: the library takes a
    //   second BOS page of its Vorbis stream there as that stream's next page, and the BOS
    //   pages after it as the next link's, whose headers the check would not have read.
    bool Take(const ogg_page& page);

    // Whether the link's first pages are still coming (a BOS page now is one of them).
    bool InFirstPages() const { return first_pages_; }
    // Whether one of the link's first pages started the stream `serial`.
    bool Names(int serial) const;
    // Whether the link's first pages started one stream only.
    bool OneStream() const { return serials_.size() == 1; }

private:
    std::vector<int> serials_;  // sorted
    bool first_pages_ = true;
};

}  // namespace audio
