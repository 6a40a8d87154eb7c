// The JPEG reader of the chain: the platform's libjpeg decoder fed from the stream, the
// result a grey or R8G8B8 picture (rows not padded) in a tracked block. A file of more scans
// than the decoder reads is refused with a line in the log, and ends the chain's read.
#include "engine/core/core.h"
#include "engine/graphics/images/codec_reader.h"
#include "engine/graphics/images/image_readers.h"

int LoadJpegImage(const StreamDescriptor* stream, GraphImage* image) {
    const ImageCodecStream source = MakeImageCodecStream(stream);
    if (source.end < 0) return -1;
    DecodedImage decoded;
    const int result = DecodeJpegImage(&source, GetTrackedCodecMemory(), &decoded);
    if (result == kJpegTooManyScans) {
        WriteLogFormat("JPEG画像のスキャンの数が上限の%dを超えるため読み込みません", kJpegMaxScans);
        RefusePictureFound();
        return -1;
    }
    if (result != 0) return -1;
    StoreDecodedImage(&decoded, image);
    return 0;
}
