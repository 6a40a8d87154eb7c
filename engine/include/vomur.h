// Vomur's public entry header, the only header a game includes: the entries (prefix Api)
// and the names of the key codes. Initialise, terminate and message processing run under
// the engine's lock; the rest pass arguments and results straight to the engine.
#pragma once

#include <cstdint>

// Text passed to and drawn or logged by the engine is CP932 (Shift-JIS).
// Results: 0 success, -1 failure, unless an entry says otherwise. Handles are above 0.

// ---- library life cycle and messages -----------------------------------------------
// 0 ok (or already running), -1 failure (a second running copy, no window, no input...).
int ApiInitializeLibrary();
// Ends everything the engine made; 0, also when it is not running.
int ApiTerminateLibrary();
// Once per frame: 0 go on, -1 the program is to end (its window was closed).
int ApiProcessWindowMessages();

// ---- settings made before initialisation --------------------------------------------
// Non-zero: window mode; 0: full screen. 0; made while running, the screen changes at once:
// 0, -2 (fell back to 640 x 480 x 16) or -1, and every graph loaded before the change is
// deleted (drawing it gives -1): the game loads its pictures again.
int ApiChangeWindowMode(int window_mode);
// The window's title; up to 255 bytes are kept, a two-byte character is never cut. Null or
// "" (or never calling it) gives the title "Vomur" at the start; given while running, they
// leave the title empty. 0.
int ApiSetWindowTitleText(const char* text);
// Non-zero: write Log.txt (the default); 0: no log file. 0.
int ApiSetLogFileOutput(int write_file);

// ---- text ---------------------------------------------------------------------------
// The default font (16 pixels, no edge), text top-left at (x, y), in a colour of
// ApiMakeColorValue. While the engine runs, a null or empty text draws nothing and gives 0;
// before the start and after the end every text draw gives -1.
// The default font has no edge: `edge_color` is not used, 0 and any other value draw alike.
int ApiDrawStringWithDefaultFont(int x, int y, const char* text, std::uint32_t color, std::uint32_t edge_color);
// printf-style text drawn as ApiDrawStringWithDefaultFont draws it; longer than 1,023 bytes
// is cut. -1 for a null format, nothing drawn.
int ApiDrawTextFormatted(int x, int y, std::uint32_t color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// printf-style text added to the on-screen log, drawn over each frame at the flip; longer
// than 1,023 bytes is cut. A line feed starts a new line, a tab becomes 4 spaces, and '?',
// BEL, BS, VT, FF and CR are dropped. 0 (also when the log cannot start), -1 for a null format.
int ApiScreenLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- drawing ------------------------------------------------------------------------
// Draw targets: -4 front buffer (shown at once), -2 back buffer (shown by ApiFlipScreen),
// or a graph handle. 0; -1 (not running, no such graph) with the target kept. With the
// 3-D renderer a graph loaded with `no_texture` 0 is a texture that cannot be drawn into:
// it is refused, -1 with a line in the log and the target kept. A graph loaded with
// `no_texture` non-zero is a draw target with either renderer; with the 3-D renderer
// boxes and text drawn into one held in software (a picture with alpha, or larger than
// the screen) are drawn by the software path.
int ApiChooseDrawTarget(int target);
// Fills the draw target with black. 0 or -1.
int ApiClearDrawTarget();
// Shows the back buffer, waiting for the engine's 60 Hz vertical blank. 0, -1 when not
// running.
int ApiFlipScreen();
// A colour in the screen's pixel format from 0-255 red, green and blue, for every colour
// argument below; call it after ApiInitializeLibrary.
std::uint32_t ApiMakeColorValue(int red, int green, int blue);
// A graph handle for a BMP, PNG, JPEG, TGA or DDS file. A JPEG file is read in at most 100
// scans, each a pass over the whole picture; encoders write far fewer (libjpeg's progressive
// files 6 for grey and 10 for colour, its tools' scan scripts at most 100). One of more
// (progressive, or with its components in scans of their own) is refused as its 101st scan
// begins, with one line in the log: -1, not opened as a movie; as an "_a" alpha picture the
// graph is made without the alpha, and a graph restored from it keeps its pixels.
// A file that is none of these is opened as a movie and gives a graph of its first frame
// (no entry here plays it): an Ogg Theora file, or a file of another container with a video
// stream that the installed FFmpeg libraries decode (MPEG, AVI, QuickTime, MP4, WebM...). -1 (logged) for a missing file or
// one that is neither, and for a picture whose graph is too large to make. Each block a
// graph's surface holds is limited to 256 MiB: its pixels, at the graph's depth (a software
// graph's rows padded to a multiple of 16 bytes), and, for a software graph, its alpha plane
// (as large as the pixels) and its run table (width + 5 bytes a row). At 32 bits a pixel,
// 8,192 x 8,192 loads, with alpha too (pixels and alpha plane 256 MiB each), while
// 8,192 x 8,193 and 9,400 x 9,400 do not, nor does a 16,384 x 16,384 grey or palette
// picture (its run table passes the limit). A graph's side is at most 65,535 pixels. With
// the 3-D renderer in use, a texture graph is kept in at most 64 texture pieces, each side
// at most the screen's width rounded up to a power of two (1,024 on a 640-pixel screen:
// there 8,192 x 8,192 loads and 8,193 x 8,193 does not), and its picture is held to 256 MiB
// as decoded; a graph in a DirectDraw surface (`no_texture` non-zero) is held to the
// display's side of 16,384 pixels too. A picture with an alpha picture beside it (its name
// with "_a" before the extension) is counted with the alpha it gets; an alpha picture of
// another size gives -1 (logged) and neither picture is decoded. Such a picture is refused
// from the sizes the headers state, before it is decoded, with one line in the log that says
// which limit, and is not opened as a movie; a graph's file read again when graphs are
// restored is held to the same. `no_texture` 0: the graph is a texture while the 3-D
// renderer is in use; non-zero: always drawn in software.
int ApiLoadImageAsGraph(const char* file_name, int no_texture);
// Cuts a picture into `total_count` pieces of piece_width x piece_height, `count_across`
// to a row and `count_down` rows, and writes their graph handles to `handles` (room for
// total_count) row by row, left to right. A piece running over the picture's edge is cut.
// 0 when done, also for a total below 1 (nothing written) and for a sheet of fewer pieces
// than the total (the count_across x count_down pieces made are written, the rest left).
// -1 when the engine is not running, the file does not load, a piece would start outside
// the picture, or, with a total of 1 or more, `handles` is null or a piece size,
// count_across or count_down is below 1; then no handle in `handles` is valid. The whole
// picture is made one graph first, held to ApiLoadImageAsGraph's limit and refused (logged)
// as it refuses a picture: a 9,400 x 9,400 sheet gives -1 even cut into four 4,700 x 4,700
// pieces.
int ApiLoadImageAsDivGraphs(const char* file_name, int total_count, int count_across, int count_down,
                            int piece_width, int piece_height, int* handles, int no_texture);
// Draws a graph with its top-left at (x, y). `transparent` non-zero: pixels of the key
// colour (black) and the picture's transparent pixels are skipped, in palette and grey
// pictures too, drawn whole or cut at the edge; 0: every pixel of the graph is drawn,
// opaque. 0, -1 for a handle that is not a live graph.
int ApiDrawGraphAtPoint(int x, int y, int graph, int transparent);
// A box from (x1, y1) up to (x2, y2), which is outside it: the pixels x1 to x2 - 1 and
// y1 to y2 - 1. `fill` non-zero: filled; 0: a one-pixel outline along x1, x2 - 1, y1 and
// y2 - 1, each pixel drawn once. Corners in either order, filled or not: they are put in
// order first, so (100, 50, 10, 10) outlines x 10 and 99 from y 10 to 49. A box one pixel
// wide or high is outlined as that one column or row, (5, 5, 6, 6) as the pixel (5, 5); a
// box of no width or height draws nothing. 0 or -1.
int ApiDrawRectangle(int x1, int y1, int x2, int y2, std::uint32_t color, int fill);

// ---- input, time, random numbers --------------------------------------------------------
// Fills 256 bytes, one per key code (kApiKey... below): 1 down, 0 up. 0; -1 for null.
// Read keys while the engine runs. A call that only starts input gives 0 and leaves the
// bytes as they were: the first read after the display was rebuilt, and the first read of
// keys or pads before ApiInitializeLibrary. Until the start, input started that early reads
// the window system's key states, which have no arrow, keypad (but Enter, which reads as
// Return and the other way round), ^, Japanese input, Windows, menu, Print Screen or F13 to
// F15 key; the start starts input again, and the engine reads every key. After
// ApiTerminateLibrary, until a start, a read starts nothing and reads nothing: it gives 0
// and leaves the bytes as they were.
int ApiReadAllKeyStates(char* key_states);
// Joypad `pad` (1 to 8): bit 0 down, 1 left, 2 right, 3 up, bits 4 to 27 buttons 0 to 23;
// 0 for a pad that is absent. ORed with 0x1000, the keys the key map gives that pad are
// added; by default only pad 1 has keys (arrows and keypad 2, 4, 6, 8 the directions; Z, X,
// C, A, S, D, Q, W, Escape, Space buttons 0 to 9), and a bare 0x1000 gives pad 1's keys
// without reading a joypad. Before the start and after the end as ApiReadAllKeyStates: the
// call that only starts input gives 0, and after the end, until a start, every call gives 0.
int ApiReadPadStateMask(int pad);
// Uniform integer from 0 to n inclusive, for n of 0 or more.
int ApiGetRandomInt(int n);
// Milliseconds of the system's monotonic clock, counted from an arbitrary start (not the
// time of day); wraps after 2^32.
std::uint32_t ApiGetMillisecondTime();

// ---- the game's start-up question and frame pacing ------------------------------------
// A message box with no owner: CP932 text and caption (null counts as empty), the box
// type's buttons (low four bits: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel,
// 4 Yes No, 5 Retry Cancel) and icon; answers the button pressed (1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 5 Ignore, 6 Yes, 7 No). Where no display answers (also with SDL_VIDEODRIVER=dummy,
// or when the box cannot be shown) no box is shown: the answer is No when the box has a No
// button, else Cancel when it has one, else its first button, and the line
// "[message box] <caption>: <text> (answered <answer>)" goes to standard error in the
// terminal's character set. VOMUR_MESSAGE_BOX_ANSWER=1 to 7 answers every box so, unshown
// and without the line.
int ApiShowMessageBox(const char* text, const char* caption, unsigned type);
// Waits at least `milliseconds` (0 yields the processor). 0.
int ApiSleepMilliseconds(std::uint32_t milliseconds);

// ---- sound ----------------------------------------------------------------------------
// Sound entries give -1 while the engine is not running or has no sound device; the load
// says below what it gives without a device.
// A sound handle for a WAV, MP3 or Ogg Vorbis file, decoded whole; -1 (logged) when the
// file is missing or damaged. A WAV file loads as 8- or 16-bit PCM, IMA ADPCM, Microsoft
// ADPCM, A-law, mu-law or MPEG layer 3, mono or stereo, at 100 to 200,000 samples a second;
// any other encoding (24- or 32-bit PCM, floating point, the extensible format) gives -1
// (logged) as a damaged file does. An Ogg Vorbis file too loads mono or stereo only (in the
// format of its first link): one of 3 to 8 channels, or more, gives -1 (logged) as a
// damaged file does. With the engine running but no sound device no handle is made:
// kApiSoundFileReadableWithoutDevice for a file that would have loaded, -1 (logged) for
// one missing or damaged. An Ogg Vorbis file is refused as damaged where its headers and
// packets would make the decoder take more than 16 MiB of heap for one link, or 64 MiB for
// all the links of a chained file, besides the open file's own buffers (an encoder's take
// about 0.1 MiB a link; a comment header about twice its size, so one tag may be of up to
// about 7.7 MiB, and many small ones of less in all; an audio packet counts three times its
// size, as the decoder takes about that for a link's first one and about twice for the
// others, so one of more than about 5.1 MiB is refused), and where the decoder takes it as
// one stream (its last page is of its first stream) with another stream's first page put in
// among its audio after a page the decoder's seek reads on from (one that ends no packet of
// its own, none or only the one it continues, or one with no granule position whose last
// packet is no audio packet: of no bytes, or marked as a header), or is a chained file whose
// link ends on such a page, where the decoder's seek could follow it to take the rest of the
// file, or of the next link, into memory. Any call into the decoder (the open, a read, a seek)
// that reads more than 16 MiB of the file between two of its own seeks fails as over a
// damaged file does (-1 here).
// The load decodes on the calling thread, which needs 2 MiB of stack or more (the decoder's
// set-up may take 800 KiB of it, and the open of a chained file about 320 bytes a link, at most
// 1.7 MiB within those 64 MiB): a process's main thread has that, and so does a thread started
// with the default attributes; a thread of less may end the program. The whole sound's PCM goes
// into one sound buffer of at most 256 MiB: 25 minutes 21 seconds of 44.1 kHz stereo 16-bit (an
// MP3 or Ogg Vorbis file decodes to 16 bits), 11 minutes 39 seconds at 96 kHz. A longer file
// gives -1 (logged), with a sound device or without one; a file that states its length (a PCM
// WAV, an MP3 or Ogg Vorbis file) is refused before it is decoded, a compressed WAV as soon as
// its decode passes 256 MiB. The engine's stream sounds (the sound track of a movie) play
// longer ones; this entry never makes one.
// An MP3 file loads as MPEG-1 or MPEG-2 audio (32 to 48 kHz, 16 to 24 kHz); one of MPEG-2.5
// (8, 11.025 or 12 kHz, as encoders write low-rate voice) is not read and gives -1 (logged)
// as a damaged file does.
// `buffer_count`: how many plays of it can sound at once, 1 to 10 (more counts as 10;
// below 1 fails). `shared_stream`: pass -1; sounds loaded here are never streams, so
// the value is not used.
int ApiLoadSoundFile(const char* file_name, int buffer_count, int shared_stream);
constexpr int kApiSoundFileReadableWithoutDevice = -2;
// Plays on the sound's next buffer. `play_type`: 0 plays and returns when the sound has
// ended, 3 loops until stopped, any other value (1) plays once and returns at once.
// `from_top`: 1 from the start. 0: when that buffer is still playing nothing new starts,
// else it starts where the sound's previous play stands; other values: the same, but a
// buffer still playing is restarted there. 0, -1 for a bad handle.
int ApiPlaySoundHandle(int sound, int play_type, int from_top);
// Stops every play of the sound. 0, -1 for a bad handle.
int ApiStopSoundHandle(int sound);

// ---- key codes ----------------------------------------------------------------------------
// The bytes of ApiReadAllKeyStates, named for the keys of the 106-key Japanese keyboard;
// the values are the published DirectInput keyboard codes, which the input layer reads.
// Keypad Enter sets kApiKeyReturn's byte as well as its own.
constexpr int kApiKeyEscape = 0x01;
constexpr int kApiKey1 = 0x02, kApiKey2 = 0x03, kApiKey3 = 0x04, kApiKey4 = 0x05, kApiKey5 = 0x06;
constexpr int kApiKey6 = 0x07, kApiKey7 = 0x08, kApiKey8 = 0x09, kApiKey9 = 0x0A, kApiKey0 = 0x0B;
constexpr int kApiKeyMinus = 0x0C, kApiKeyCaret = 0x90, kApiKeyYen = 0x7D, kApiKeyBackspace = 0x0E;
constexpr int kApiKeyTab = 0x0F;
constexpr int kApiKeyQ = 0x10, kApiKeyW = 0x11, kApiKeyE = 0x12, kApiKeyR = 0x13, kApiKeyT = 0x14;
constexpr int kApiKeyY = 0x15, kApiKeyU = 0x16, kApiKeyI = 0x17, kApiKeyO = 0x18, kApiKeyP = 0x19;
constexpr int kApiKeyAt = 0x91, kApiKeyLeftBracket = 0x1A, kApiKeyReturn = 0x1C;
constexpr int kApiKeyCapsLock = 0x3A;
constexpr int kApiKeyA = 0x1E, kApiKeyS = 0x1F, kApiKeyD = 0x20, kApiKeyF = 0x21, kApiKeyG = 0x22;
constexpr int kApiKeyH = 0x23, kApiKeyJ = 0x24, kApiKeyK = 0x25, kApiKeyL = 0x26;
constexpr int kApiKeySemicolon = 0x27, kApiKeyColon = 0x92, kApiKeyRightBracket = 0x1B;
constexpr int kApiKeyLeftShift = 0x2A;
constexpr int kApiKeyZ = 0x2C, kApiKeyX = 0x2D, kApiKeyC = 0x2E, kApiKeyV = 0x2F, kApiKeyB = 0x30;
constexpr int kApiKeyN = 0x31, kApiKeyM = 0x32;
constexpr int kApiKeyComma = 0x33, kApiKeyPeriod = 0x34, kApiKeySlash = 0x35, kApiKeyBackslash = 0x2B;
constexpr int kApiKeyRightShift = 0x36;
constexpr int kApiKeyLeftControl = 0x1D, kApiKeyLeftSuper = 0xDB, kApiKeyLeftAlt = 0x38;
constexpr int kApiKeyHalfFullWidth = 0x94, kApiKeyNoConvert = 0x7B, kApiKeySpace = 0x39;
constexpr int kApiKeyConvert = 0x79, kApiKeyKana = 0x70, kApiKeyRightAlt = 0xB8;
constexpr int kApiKeyRightSuper = 0xDC, kApiKeyMenu = 0xDD, kApiKeyRightControl = 0x9D;
constexpr int kApiKeyF1 = 0x3B, kApiKeyF2 = 0x3C, kApiKeyF3 = 0x3D, kApiKeyF4 = 0x3E, kApiKeyF5 = 0x3F;
constexpr int kApiKeyF6 = 0x40, kApiKeyF7 = 0x41, kApiKeyF8 = 0x42, kApiKeyF9 = 0x43, kApiKeyF10 = 0x44;
constexpr int kApiKeyF11 = 0x57, kApiKeyF12 = 0x58, kApiKeyF13 = 0x64, kApiKeyF14 = 0x65, kApiKeyF15 = 0x66;
constexpr int kApiKeyPrintScreen = 0xB7, kApiKeyScrollLock = 0x46, kApiKeyPause = 0xC5;
constexpr int kApiKeyInsert = 0xD2, kApiKeyHome = 0xC7, kApiKeyPageUp = 0xC9;
constexpr int kApiKeyDelete = 0xD3, kApiKeyEnd = 0xCF, kApiKeyPageDown = 0xD1;
constexpr int kApiKeyUp = 0xC8, kApiKeyLeft = 0xCB, kApiKeyRight = 0xCD, kApiKeyDown = 0xD0;
constexpr int kApiKeyNumLock = 0x45, kApiKeyNumpadDivide = 0xB5, kApiKeyNumpadMultiply = 0x37;
constexpr int kApiKeyNumpadMinus = 0x4A, kApiKeyNumpadPlus = 0x4E, kApiKeyNumpadEnter = 0x9C;
constexpr int kApiKeyNumpadPeriod = 0x53, kApiKeyNumpadEquals = 0x8D;
constexpr int kApiKeyNumpad0 = 0x52, kApiKeyNumpad1 = 0x4F, kApiKeyNumpad2 = 0x50, kApiKeyNumpad3 = 0x51;
constexpr int kApiKeyNumpad4 = 0x4B, kApiKeyNumpad5 = 0x4C, kApiKeyNumpad6 = 0x4D, kApiKeyNumpad7 = 0x47;
constexpr int kApiKeyNumpad8 = 0x48, kApiKeyNumpad9 = 0x49;
