// The reader chain and the image loaders: rewinds and clears before each reader, opens
// files through the file-access table or memory blocks as memory streams, mirrors, makes
// DIBs, and finds the "_a" alpha picture. Relies on the file layer and the readers.
#include "engine/graphics/images/image_loader.h"

#include <cstring>

#include "engine/core/core.h"
#include "engine/file/file.h"

GraphImageReader g_user_image_readers[kUserImageReaderSlots] = {};
int g_user_image_reader_count = 0;

const GraphImageReader kBuiltInImageReaders[7] = {
    ReadBmpImage, LoadJpegImage, LoadPngImage, ReadBgraImage, ReadTgaImage, ReadDdsImage, nullptr,
};

namespace {

constexpr int kAlphaNameBytes = 260;

// The size check of the chain's read in progress (null: none), and whether it refused the
// picture a reader found. The readers keep the chain's plain signature, so the check is
// reached through here, for the length of one ReadGraphImage.
struct SizeCheckInForce {
    const ImageSizeCheck* check;
    bool refused;
};
SizeCheckInForce g_size_check = {nullptr, false};

bool TryReader(GraphImageReader reader, const StreamDescriptor* stream, GraphImage* image) {
    stream->functions.seek(stream->handle, 0, kSeekSet);
    std::memset(image, 0, sizeof *image);
    return reader(stream, image) == 0;
}

int ReadWithReaders(const StreamDescriptor* stream, GraphImage* image) {
    for (int i = 0; i < g_user_image_reader_count && i < kUserImageReaderSlots; ++i) {
        if (g_user_image_readers[i] != nullptr && TryReader(g_user_image_readers[i], stream, image)) return 0;
    }
    for (const GraphImageReader* reader = kBuiltInImageReaders; *reader != nullptr; ++reader) {
        if (TryReader(*reader, stream, image)) return 0;
        if (g_size_check.refused) return kPictureRefusedForSize;
    }
    return -1;
}

// Where a picture is read from: a file, or a memory block.
struct PictureSource {
    const char* file_name;
    const void* data;
    std::uint32_t data_size;
    int from_memory;
};

struct PictureSize {
    int width, height;
};

// The size check that reads a picture's header and no more: it takes down the size the
// header states and refuses the picture, so nothing of its size is decoded.
bool TakesDownSize(const void* context, int width, int height, const ColorFormat*, bool) {
    *static_cast<PictureSize*>(const_cast<void*>(context)) = {width, height};
    return true;
}

// True, with the log's line, when a picture and its alpha picture differ in size.
bool PairSizesDiffer(PictureSize picture, PictureSize alpha) {
    if (picture.width == alpha.width && picture.height == alpha.height) return false;
    WriteLogFormat("アルファ画像の大きさ%dx%dが画像の大きさ%dx%dと異なります", alpha.width, alpha.height,
                   picture.width, picture.height);
    return true;
}

// The check on either picture of a pair: its size must be the size the other's header
// stated; then the main picture is asked the caller's check (null: none) with its alpha
// picture counted. `sizes_differ` tells a refusal for the pair's sizes from a refusal by the
// picture's reader for a cause of its own.
struct PairCheck {
    PictureSize other;
    bool reading_alpha;
    const ImageSizeCheck* graph_check;
    mutable bool sizes_differ = false;
};

bool RefusesPictureOfPair(const void* context, int width, int height, const ColorFormat* format, bool) {
    const auto* pair = static_cast<const PairCheck*>(context);
    const PictureSize read = {width, height};
    if (pair->reading_alpha ? PairSizesDiffer(pair->other, read) : PairSizesDiffer(read, pair->other)) {
        pair->sizes_differ = true;
        return true;
    }
    const ImageSizeCheck* graph = pair->graph_check;
    return graph != nullptr && graph->refuses(graph->context, width, height, format, true);
}

int LoadPicture(const PictureSource& source, int mirror, GraphImage* image, const ImageSizeCheck* size_check) {
    return LoadGraphImage(source.file_name, source.data, source.data_size, source.from_memory, 0, mirror, image,
                          nullptr, nullptr, size_check);
}

// The size a picture's header states: false when no reader takes the picture. A reader
// that does not ask the size check (a user's) decodes the picture; its size is taken and
// the picture let go.
bool ReadPictureSize(const PictureSource& source, PictureSize* size) {
    const ImageSizeCheck check = {TakesDownSize, size};
    GraphImage whole{};
    const int read = LoadPicture(source, 0, &whole, &check);
    if (read == 0) {
        *size = {whole.width, whole.height};
        FreeGraphImage(&whole);
        return true;
    }
    return read == kPictureRefusedForSize;
}

}  // namespace

bool PictureRefusedForSize(int width, int height, const ColorFormat* format) {
    const ImageSizeCheck* check = g_size_check.check;
    if (check == nullptr || !check->refuses(check->context, width, height, format, false)) return false;
    g_size_check.refused = true;
    return true;
}

void RefusePictureFound() { g_size_check.refused = true; }

int ReadGraphImage(const StreamDescriptor* stream, GraphImage* image, const ImageSizeCheck* size_check) {
    const SizeCheckInForce outer = g_size_check;
    g_size_check = {size_check, false};
    const int result = ReadWithReaders(stream, image);
    g_size_check = outer;
    if (result != 0) std::memset(image, 0, sizeof *image);
    return result;
}

int LoadGraphImage(const char* file_name, const void* data, std::uint32_t data_size, int from_memory, int make_dib,
                   int mirror, GraphImage* image, BITMAPINFO** info, void** bits, const ImageSizeCheck* size_check) {
    StreamDescriptor stream{};
    FileHandle file = 0;
    if (from_memory == 0) {
        if (file_name == nullptr) return -1;
        file = FileAccessOpen(file_name, 0, 1, 0);
        if (file == 0) return -1;
        stream.functions = *GetFileStreamFunctions();
        stream.handle = file;
    } else {
        if (data == nullptr) return -1;
        stream.functions = *GetMemoryStreamFunctions();
        stream.handle = OpenMemoryStream(data, data_size);
        if (stream.handle == 0) return -1;
    }

    GraphImage loaded{};
    const int read = ReadGraphImage(&stream, &loaded, size_check);
    if (from_memory == 0) {
        FileAccessClose(file);
    } else {
        stream.functions.close(stream.handle);
    }
    if (read != 0) return read;

    // Rows are mirrored in place, whatever the pixel size (palette and grey included).
    if (mirror == 1 && MirrorGraphImage(&loaded) != 0) {
        FreeGraphImage(&loaded);
        return -1;
    }

    if (make_dib == 0) {
        *image = loaded;
        return 0;
    }
    auto* header = static_cast<BITMAPINFO*>(TrackedAlloc(kDibInfoBlockBytes, __FILE__, __LINE__));
    if (header == nullptr) {
        FreeGraphImage(&loaded);
        return -1;
    }
    void* dib_bits = nullptr;
    const int made = ConvertGraphImageToDIB(&loaded, header, &dib_bits, 0, 0);
    if (made == -1) {
        FreeGraphImage(&loaded);
        TrackedFree(header);
        return -1;
    }
    if (made == 1) FreeGraphImage(&loaded);
    *info = header;
    *bits = dib_bits;
    return 0;
}

int MakeAlphaImageFileName(const char* file_name, char* out, int capacity) {
    const auto* text = reinterpret_cast<const unsigned char*>(file_name);
    const int mode = GetEngineCharSetMode();
    std::size_t length = 0;
    std::size_t dot = static_cast<std::size_t>(-1);
    // Only a "." in the last path element starts the extension; trail bytes of two-byte
    // characters are never taken for "." or a separator.
    while (text[length] != '\0') {
        if (IsMultiByteLeadByte(text + length, mode) && text[length + 1] != '\0') {
            length += 2;
            continue;
        }
        if (text[length] == '\\' || text[length] == '/') dot = static_cast<std::size_t>(-1);
        if (text[length] == '.') dot = length;
        ++length;
    }
    const std::size_t stem = dot == static_cast<std::size_t>(-1) ? length : dot;
    if (length + 2 + 1 > static_cast<std::size_t>(capacity)) return -1;
    std::memcpy(out, file_name, stem);
    std::memcpy(out + stem, "_a", 2);
    std::memcpy(out + stem + 2, file_name + stem, length - stem + 1);
    return 0;
}

int LoadGraphImageWithAlpha(const char* file_name, const void* data, std::uint32_t data_size, int from_memory,
                            const void* alpha_data, std::uint32_t alpha_data_size, int alpha_mode, GraphImage* image,
                            GraphImage* alpha_image, int mirror, const ImageSizeCheck* size_check) {
    const PictureSource picture = {file_name, data, data_size, from_memory};
    char alpha_name[kAlphaNameBytes];
    PictureSource alpha = {};
    bool alpha_given = false;
    if (alpha_mode == 0) {
        // No file name (the main picture came from memory): there is no "_a" file.
        alpha_given = file_name != nullptr && MakeAlphaImageFileName(file_name, alpha_name, sizeof alpha_name) == 0;
        alpha = {alpha_name, nullptr, 0, 0};
    } else if (alpha_mode == 1) {
        alpha_given = alpha_data != nullptr;
        alpha = {nullptr, alpha_data, alpha_data_size, 1};
    }
    // The alpha picture's header is read first: the main picture's graph is counted with the
    // alpha it will have, and of a pair of two sizes neither picture is decoded.
    PictureSize alpha_size = {};
    if (!alpha_given || !ReadPictureSize(alpha, &alpha_size)) {
        const int loaded = LoadPicture(picture, mirror, image, size_check);
        return loaded == 0 ? 1 : loaded;
    }
    const PairCheck main_pair = {alpha_size, false, size_check};
    const ImageSizeCheck main_check = {RefusesPictureOfPair, &main_pair};
    const int loaded = LoadPicture(picture, mirror, image, &main_check);
    if (loaded != 0) return loaded;
    // A reader that does not ask the check (a user's) is held to the pair's size here.
    const PictureSize size = {image->width, image->height};
    if (PairSizesDiffer(size, alpha_size)) {
        FreeGraphImage(image);
        return kPictureRefusedForSize;
    }
    const PairCheck alpha_pair = {size, true, nullptr};
    const ImageSizeCheck alpha_check = {RefusesPictureOfPair, &alpha_pair};
    GraphImage read_alpha{};
    const int alpha_loaded = LoadPicture(alpha, mirror, &read_alpha, &alpha_check);
    if (alpha_loaded == 0 && PairSizesDiffer(size, {read_alpha.width, read_alpha.height})) {
        FreeGraphImage(&read_alpha);
        FreeGraphImage(image);
        return kPictureRefusedForSize;
    }
    if (alpha_loaded == kPictureRefusedForSize && alpha_pair.sizes_differ) {
        FreeGraphImage(image);
        return kPictureRefusedForSize;
    }
    // An alpha picture that does not read, or that its reader refuses, leaves the main picture
    // alone, as one never found.
    if (alpha_loaded != 0) return 1;
    *alpha_image = read_alpha;
    return 0;
}
