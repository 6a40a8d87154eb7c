#include "platform/audio/vorbis_check/vorbis_header_packets.h"

namespace audio {
namespace {

// A comment header of no vendor string and no comments, for the library's reader.
constexpr unsigned char kEmptyComment[] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};

ogg_packet Packet(const unsigned char* bytes, std::size_t size, int index) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(bytes);
    packet.bytes = static_cast<long>(size);
    packet.b_o_s = index == 0 ? 1 : 0;
    packet.packetno = index;
    return packet;
}

}  // namespace

HeaderPackets::LibraryReader::LibraryReader() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
}

HeaderPackets::LibraryReader::~LibraryReader() {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
}

HeaderPackets::HeaderPackets(RecentPackets* checked, HeaderReading reading) : checked_(checked) {
    if (reading == HeaderReading::kByTheLibrarysReader) library_.emplace();
}

void HeaderPackets::Bytes(std::uint64_t packet, const unsigned char* bytes, std::uint64_t size) {
    if (packet == 0) identification_.insert(identification_.end(), bytes, bytes + size);
    if (packet == 1) comment_.Take(bytes, size);
    if (packet == 2) setup_packet_.insert(setup_packet_.end(), bytes, bytes + size);
}

void HeaderPackets::StartOver() {
    identification_.clear();
    comment_ = {};
    setup_packet_.clear();
}

bool HeaderPackets::IdentificationBegins() const {
    return IsVorbisHeader(identification_.data(), identification_.size(), 1);
}

bool HeaderPackets::ReadEnded(std::uint64_t ended) {
    for (; read_ < 3 && static_cast<std::uint64_t>(read_) < ended; ++read_) {
        const bool read = read_ == 0 ? ReadIdentification() : read_ == 1 ? ReadComment() : ReadSetup();
        if (!read) return false;
    }
    return true;
}

bool HeaderPackets::Decodable() {
    if (read_ != 3) return false;
    if (!known_ && checked_ != nullptr) checked_->Add(setup_, pair_.data(), pair_.size());
    known_ = true;
    return true;
}

bool HeaderPackets::LibraryReads(const unsigned char* bytes, std::size_t size, int index) {
    if (!library_) return true;
    ogg_packet packet = Packet(bytes, size, index);
    return library_->Read(&packet);
}

// The pair of identification and setup headers a later link is looked up by begins with the
// identification header's length (8 bytes), then its bytes: the library reads the first 30
// bytes of that header and the setup header up to its framing bit, so two links whose
// packets, run together, give the same bytes may hold different setup headers (one's setup
// header ending where the other's begins).
bool HeaderPackets::ReadIdentification() {
    identified_ = ReadVorbisIdentification(identification_.data(), static_cast<long>(identification_.size()), &shape_);
    if ((!identified_ && library_) || !LibraryReads(identification_.data(), identification_.size(), 0)) return false;
    if (checked_ != nullptr) {
        const auto length = static_cast<std::uint64_t>(identification_.size());
        pair_.clear();
        for (int i = 0; i < 8; ++i) pair_.push_back(static_cast<unsigned char>(length >> (8 * i)));
        pair_.insert(pair_.end(), identification_.begin(), identification_.end());
    }
    return true;
}

// (The comment header's reading stands for the library's; its reader is given an empty one.)
bool HeaderPackets::ReadComment() {
    if (library_ && !comment_.Readable()) return false;
    return LibraryReads(kEmptyComment, sizeof kEmptyComment, 1);
}

// A setup header whose pair was checked before in this stream is not read again.
bool HeaderPackets::ReadSetup() {
    if (checked_ != nullptr) pair_.insert(pair_.end(), setup_packet_.begin(), setup_packet_.end());
    const SetupFacts* known = checked_ != nullptr ? checked_->Find(pair_.data(), pair_.size()) : nullptr;
    known_ = known != nullptr;
    if (known_) {
        setup_ = *known;
    } else {
        if (!IsVorbisHeader(setup_packet_.data(), setup_packet_.size(), 5)) return false;
        const ogg_packet setup = Packet(setup_packet_.data(), setup_packet_.size(), 2);
        if (identified_ && !SetupDecodable(setup, shape_, &setup_)) return false;
        if (!LibraryReads(setup_packet_.data(), setup_packet_.size(), 2)) return false;
    }
    setup_packet_ = {};
    return true;
}

}  // namespace audio
