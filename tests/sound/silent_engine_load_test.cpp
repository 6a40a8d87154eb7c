// A running engine that found no sound device makes no sound handle, but still tells a
// game whether a sound file would have loaded (-2) or is missing or damaged (-1); before
// its start and after its end every load gives -1.
#include <string>

#include "tests/sound/sound_fixture.h"
#include "tests/support/engine_session.h"

namespace sound_test {
namespace {

TEST(SilentEngineSoundLoad, TellsAGoodFileFromABadOneOnlyWhileRunning) {
    engine_test::EngineSession session;  // no audio stand-in: the dummy driver is refused
    const Bytes wav = MakeWav({}, Ramp16(441, 2));
    session.dir().WriteFile("good.wav", std::string(wav.begin(), wav.end()));
    session.dir().WriteFile("damaged.wav", std::string(wav.begin(), wav.begin() + 20));

    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), -1);
    ASSERT_EQ(ApiInitializeLibrary(), 0);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), -2);
    EXPECT_EQ(ApiLoadSoundFile("missing.wav", 1, -1), -1);
    EXPECT_EQ(ApiLoadSoundFile("damaged.wav", 1, -1), -1);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 0, -1), -1);
    ASSERT_EQ(ApiTerminateLibrary(), 0);
    EXPECT_EQ(ApiLoadSoundFile("good.wav", 1, -1), -1);
}

}  // namespace
}  // namespace sound_test
