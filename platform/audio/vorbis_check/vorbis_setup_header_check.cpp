#include "platform/audio/vorbis_check/vorbis_setup_header_check.h"

#include <cstring>
#include <mutex>

#include "platform/audio/vorbis_check/vorbis_check_bounds.h"

namespace audio {

const SetupFacts* RecentPackets::Find(const unsigned char* bytes, std::size_t size, const unsigned char* more,
                                      std::size_t more_size) const {
    for (const Held& held : held_) {
        if (held.key.size() == size + more_size && std::memcmp(held.key.data(), bytes, size) == 0 &&
            (more_size == 0 || std::memcmp(held.key.data() + size, more, more_size) == 0)) {
            return &held.facts;
        }
    }
    return nullptr;
}

void RecentPackets::Add(const SetupFacts& facts, const unsigned char* bytes, std::size_t size,
                        const unsigned char* more, std::size_t more_size) {
    Held* held;
    if (held_.size() < kHeld) {
        held = &held_.emplace_back();
    } else {
        held = &held_[next_];
        next_ = (next_ + 1) % kHeld;
    }
    held->key.assign(bytes, bytes + size);
    if (more_size != 0) held->key.insert(held->key.end(), more, more + more_size);
    held->facts = facts;
}

namespace {

// How large the setup header's codebooks may be. libvorbis's decoder set-up (at the first
// read) builds each codebook's tables with 12 bytes of stack for each used entry (held while
// that book is built), and an ordered table of code lengths holds any number of entries in a
// few bytes: a book of 8,388,607 entries (the most the library reads) takes 96 MiB of stack
// and ends the program. Ogg Vorbis is decoded only on the thread that calls the engine (a
// load, and the message processing that refills stream sounds and a movie's sound track; the
// engine's own threads read files and decode Theora, and the sound device's thread mixes
// PCM), whose stack is the process's stack limit, 8 MiB by default, or 2 MiB for a thread
// started with the default attributes where the limit is unlimited: a book of 65,536 entries
// takes at most 768 KiB of it. On the heap the header's reading keeps 1 byte for each entry
// and 8 for each value a lookup table stores; the set-up keeps 9 bytes for each used entry
// and 4 for each value it makes (dimensions for each used entry of a book with a lookup
// table), and takes 12 more for each used entry of the book it is building: 262,144 entries
// and 1,048,576 values take at most about 16 MiB of heap. libvorbis's encoder writes at most
// 6,561 entries in a book, and 19,413 entries and 85,928 values in a setup header (1 to 8
// channels, 8 to 96 kHz, every quality): the bounds are 9.99, 13.5 and 12.2 times that. They
// are the same in every build: the stack the set-up takes is the library's own. Past its
// codebooks the setup header sizes more of the set-up's heap (each residue's decode map, PCM
// buffers and block storage for each channel): the whole header is read, and what the library
// takes for it counted (vorbis_header_memory.h), for each link and for the whole file.
constexpr CodebookBounds kCodebookBounds = {kMostCodebookEntries, kMostSetupEntries, kMostSetupValues};

// SetupDecodable, with every setup header read. The library takes into its setup a codebook of
// dimension 0, by which a residue decode then divides (and, where the book has a lookup table
// of type 1, on which it can loop for ever); and where the decoder cannot be set up from the
// headers (a codebook whose used entries' code lengths make no complete prefix code), the
// first read fails but leaves a half-built setup that the next read or seek uses and crashes
// on: the reading refuses both (SetupReading::kRefused).
bool SetupHeaderDecodable(const ogg_packet& setup, const VorbisStreamShape& shape, SetupFacts* facts) {
    SetupFacts read;
    const SetupReading reading =
        ReadVorbisSetup(setup.packet, setup.bytes, shape, kCodebookBounds, &read.memory, &read.modes);
    *facts = {};
    if (reading != SetupReading::kRead || read.memory.kept + read.memory.decoding > kMostLinkHeap) return false;
    *facts = read;
    return true;
}

// The setup headers that passed, with the stream's shape they were read for, remembered for
// the whole process (the last few distinct ones, compared byte for byte): the walk over a
// setup header's codebooks is the longest part of the check of a one-link file.
class PassedSetupHeaders {
public:
    bool Find(const VorbisStreamShape& shape, const ogg_packet& setup, SetupFacts* facts) {
        const ShapeKey key = KeyOf(shape);
        const std::lock_guard<std::mutex> hold(lock_);
        const SetupFacts* found =
            headers_.Find(key.bytes, sizeof key.bytes, setup.packet, static_cast<std::size_t>(setup.bytes));
        if (found != nullptr) *facts = *found;
        return found != nullptr;
    }
    void Add(const VorbisStreamShape& shape, const ogg_packet& setup, const SetupFacts& facts) {
        if (setup.bytes > kLongestKept) return;
        const ShapeKey key = KeyOf(shape);
        const std::lock_guard<std::mutex> hold(lock_);
        headers_.Add(facts, key.bytes, sizeof key.bytes, setup.packet, static_cast<std::size_t>(setup.bytes));
    }

private:
    struct ShapeKey {
        unsigned char bytes[3 * sizeof(long)];
    };
    static ShapeKey KeyOf(const VorbisStreamShape& shape) {
        const long fields[3] = {shape.channels, shape.short_block, shape.long_block};
        ShapeKey key;
        std::memcpy(key.bytes, fields, sizeof key.bytes);
        return key;
    }
    static constexpr long kLongestKept = 65536;
    std::mutex lock_;
    RecentPackets headers_;
};

// Never destroyed: a check made while the process ends still finds it.
PassedSetupHeaders& PassedSetups() {
    static auto* const passed = new PassedSetupHeaders;
    return *passed;
}

}  // namespace

bool SetupDecodable(const ogg_packet& setup, const VorbisStreamShape& shape, SetupFacts* facts) {
    if (PassedSetups().Find(shape, setup, facts)) return true;
    if (!SetupHeaderDecodable(setup, shape, facts)) return false;
    PassedSetups().Add(shape, setup, *facts);
    return true;
}

}  // namespace audio
