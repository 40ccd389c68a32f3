// The program itself on demo/, without a display: what is heard, captured
// through OpenAL Soft's wave-file output: the obelisk's hum, the pillar's
// fracture, the doorway's chime, and the mixer presets of the annex and
// their reverb.
#include "app/tests/DemoFrameFixture.h"
#include "tests/support/AudioCapture.h"

namespace {

using namespace DemoFrameTests;

// The obelisk hums through the real path: the level's bank, its cue and a
// source voice on OpenAL Soft, here its wave-file output (which the loading
// movie's 440 Hz tone shares before it). The last two seconds before the run
// ends (3 s into the level) hold the tone that tools/audiowrite writes for
// the obelisk, 220 Hz, alone for at least 0.4 s: the room's other sounds
// come and go over it, and where they fall in the capture depends on how
// fast the frames were drawn. With
// the audio off the world runs as long, and no part of the capture (if the
// movie's sound made one) holds that tone.
TEST_F(DemoFrame, TheObeliskHumIsHeardAtItsToneOnceTheLevelIsInAndNotWithTheAudioOff)
{
    for (const bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "audio on" : "audio off");
        const fs::path capture = root / "capture.wav", conf = root / "alsoft.conf";
        fs::remove(capture);
        std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
        const fs::path snapshot = root / "frame.bmp";
        fs::remove(snapshot);
        std::vector<std::string> settings = {"NOPLAYER=1", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()};
        if (!audio)
            settings.push_back("QO_NO_AUDIO=1");
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 90, "QO_FRAME_SNAPSHOT", settings)) << "the program saved no frame";
        AudioCapture::Capture heard;
        if (audio) {
            ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
            ASSERT_GT(heard.rate, 0u);
            const double seconds = double(heard.first.size()) / heard.rate;
            ASSERT_GT(seconds, 2.5);
            double nearest = 0.0;   // the window's tone nearest the hum's, for the message
            bool hum = false;
            for (double from = seconds - 2.0; from + 0.4 <= seconds - 0.2 && !hum; from += 0.1) {
                const double tone = AudioCapture::Frequency(heard, from, 0.4);
                if (std::fabs(tone - 220.0) < std::fabs(nearest - 220.0))
                    nearest = tone;
                hum = AudioCapture::Rms(heard, from, 0.4) > 0.001f && std::fabs(tone - 220.0) < 220.0 * 0.02;
            }
            EXPECT_TRUE(hum) << "no 0.4 s of the last 2 s holds the hum's tone alone; nearest " << nearest << " Hz";
            continue;
        }
        if (!fs::exists(capture) || !AudioCapture::ReadCapture(capture.string(), &heard) || heard.rate == 0)
            continue;   // nothing opened the output at all
        const double seconds = double(heard.first.size()) / heard.rate;
        for (double from = 0.0; from + 0.2 <= seconds; from += 0.1) {
            const bool hum = AudioCapture::Rms(heard, from, 0.2) > 0.001f &&
                             std::fabs(AudioCapture::Frequency(heard, from, 0.2) - 220.0) < 220.0 * 0.02;
            EXPECT_FALSE(hum) << "the hum's tone at " << from << " s";
        }
    }
}

// The pillar's fracture at 2.2 s (the world's script strikes it) asks the
// level's destruction sound table for a sound: its crack (990 Hz) or
// crumble (770 Hz) cue starts at the pillar within half a second of the
// strike, as the audio system's cue hooks record it (QO_FRAME_SNAPSHOT_CUES),
// and its tone is in what the program plays.
TEST_F(DemoFrame, ThePillarsFractureStartsItsSoundAtThePillarWithinHalfASecondOfTheStrike)
{
    const fs::path capture = root / "fracture.wav", conf = root / "alsoft.conf", snapshot = root / "fracture.bmp";
    fs::remove(capture);
    std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                 {"TIME=3", "NOPLAYER=1", "NOFADE=1", "CUES=1", "ALSOFT_DRIVERS=wave",
                                  "ALSOFT_CONF=" + conf.string()}))
        << "the program saved no frame";
    struct Cue {
        const char* name;
        double hz;
    };
    constexpr double kStrike = 2.2;
    double hz = 0.0;
    for (size_t at = errors.find("snapshot: cue "); at != std::string::npos; at = errors.find("snapshot: cue ", at + 1)) {
        const std::string line = errors.substr(at, errors.find('\n', at) - at);
        for (const Cue& cue : {Cue{"Shared/Sounds/pillar_crack.cue.xml", 990.0}, Cue{"Shared/Sounds/pillar_crumble.cue.xml", 770.0}}) {
            const std::string head = std::string("snapshot: cue ") + cue.name + " started at ";
            float x = 0, y = 0, z = 0, seconds = 0;
            if (line.rfind(head, 0) != 0 ||
                std::sscanf(line.c_str() + head.size(), "%f %f %f after %f s", &x, &y, &z, &seconds) != 4)
                continue;
            SCOPED_TRACE(line);
            EXPECT_NEAR(x, -1.55f, 0.5f);
            EXPECT_NEAR(z, -9.0f, 0.5f);
            EXPECT_GE(seconds, kStrike - 0.05);
            EXPECT_LE(seconds, kStrike + 0.5);
            if (hz == 0.0)
                hz = cue.hz;
        }
    }
    ASSERT_NE(hz, 0.0) << "no fracture cue started:\n" << errors;
    AudioCapture::Capture heard;
    ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
    ASSERT_GT(heard.rate, 0u);
    float loudest = 0.0f;
    for (double t = 0.0; t + 0.1 <= double(heard.first.size()) / heard.rate; t += 0.05)
        loudest = std::max(loudest, AudioCapture::ToneLevel(heard, t, 0.1, hz));
    EXPECT_GT(loudest, 0.005f) << "the fracture's " << hz << " Hz tone";
}

// A second into the level the world's script plays the doorway chime once,
// a point cue by the doorway (a quarter second at 660 Hz, a harmonic the
// obelisk's 220 Hz hum does not hold): a run ended at 2.5 s of game time
// holds one short burst of its tone; one ended at 0.6 s (game time runs no
// faster than the clock, so it has quit well before 1 s) holds none, nor
// does a run that names another action.
TEST_F(DemoFrame, TheWorldsScriptSoundsTheDoorwayChimeOnceASecondIn)
{
    struct Run {
        const char* time;
        const char* only;
        bool chime;
    };
    for (const Run& run : {Run{"2.5", nullptr, true}, Run{"0.6", nullptr, false}, Run{"2.5", "hide", false}}) {
        SCOPED_TRACE(std::string("until ") + run.time + " s" + (run.only ? std::string(", only ") + run.only : ""));
        const fs::path capture = root / "chime.wav", conf = root / "alsoft.conf", snapshot = root / "chime.bmp";
        fs::remove(capture);
        fs::remove(snapshot);
        std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
        std::vector<std::string> settings = {std::string("TIME=") + run.time, "NOPLAYER=1", "NOFADE=1",
                                             "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()};
        if (run.only)
            settings.push_back(std::string("QO_DEMO_ONLY=") + run.only);
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", settings)) << "the program saved no frame";
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        ASSERT_GT(heard.rate, 0u);
        const double seconds = double(heard.first.size()) / heard.rate;
        // Windows of 0.1 s hold whole cycles of the hum, so none of it leaks
        // into the chime's filter.
        constexpr double kWindow = 0.1, kStep = 0.05;
        constexpr float kHeard = 0.005f;
        double chimeFrom = -1.0, chimeTo = -1.0;
        float loudest = 0.0f;
        int bursts = 0;
        bool sounding = false;
        for (double t = 0.0; t + kWindow <= seconds; t += kStep) {
            const float level = AudioCapture::ToneLevel(heard, t, kWindow, 660.0);
            loudest = std::max(loudest, level);
            const bool on = level > kHeard;
            if (on && !sounding && ++bursts == 1)
                chimeFrom = t;
            if (on)
                chimeTo = t + kWindow;
            sounding = on;
        }
        if (!run.chime) {
            EXPECT_EQ(bursts, 0) << "the chime's tone at " << chimeFrom << " s, level " << loudest;
            continue;
        }
        ASSERT_EQ(bursts, 1) << "one chime; the loudest window " << loudest;
        EXPECT_LT(chimeTo - chimeFrom, 0.6) << "a quarter-second chime heard from " << chimeFrom << " to " << chimeTo;
    }
}

// A data tree like demo/ whose global pack holds the given mixer presets,
// with a copy of the program beside it (ProgramWithDataFiles).
std::string ProgramWithMixerPresets(const fs::path& at, const std::string& presets)
{
    return ProgramWithDataFiles(at, {{fs::path("Shared") / "Sounds" / "MixerPresets.PCDX.presets.xml", presets}}, {"gp"});
}

// The doorway's plane switches the mixer: walked from the hall through the
// doorway into the annex (as in WalkingSidewaysThroughTheDoorway...), the
// player crosses it and "Annex" turns the sound effects down 20 dB. Over the
// last second of the run, standing in the annex, the obelisk's hum (its
// 220 Hz tone) is 20 ± 1 dB quieter than in the same walk on a copy of the data whose
// "Annex" leaves them at 0 dB.
TEST_F(DemoFrame, WalkingIntoTheAnnexTurnsTheObelisksHumDownByTheAnnexPreset)
{
    std::ifstream in(fs::path(QO_DEMO_DIR) / "Shared" / "Sounds" / "MixerPresets.PCDX.presets.xml");
    std::string presets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string down = "<mName>Sfx</mName><mVolume>-20</mVolume>";
    const size_t at = presets.find(down);
    ASSERT_NE(at, std::string::npos) << "the demo's Annex preset turns the effects down 20 dB";
    presets.replace(at, down.size(), "<mName>Sfx</mName><mVolume>0</mVolume>");
    const std::string variant = ProgramWithMixerPresets(root / "annex-at-0", presets);
    ASSERT_FALSE(variant.empty());

    float rms[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the demo" : "Annex at 0 dB");
        const fs::path capture = root / "capture.wav", conf = root / "alsoft.conf", trace = root / "trace.txt";
        const fs::path snapshot = root / "annex.bmp";
        fs::remove(capture);
        fs::remove(snapshot);
        std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
        appProgram = run == 0 ? QO_APP_PROGRAM : variant;
        const bool ran = RunUntilSnapshot(snapshot, 420, "QO_FRAME_SNAPSHOT",
                                          {"QO_PLAYER_TRACE=" + trace.string(),
                                           "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "60 key W down; 105 key W up; 110 key A down; 330 key A up",
                                           "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()});
        ASSERT_TRUE(ran) << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), 400u);
        EXPECT_LT(t[110].z, 0.0f) << "the walk starts in the hall";
        EXPECT_GT(t[400].z, 0.3f) << "and ends in the annex";
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        ASSERT_GT(heard.rate, 0u);
        const double seconds = double(heard.first.size()) / heard.rate;
        ASSERT_GT(seconds, 2.0);
        // The hum's own tone: the walkers' steps and the room's other sounds
        // share the window in numbers that follow the run's pace.
        rms[run] = AudioCapture::ToneLevel(heard, seconds - 1.0, 0.8, 220.0);
        ASSERT_GT(rms[run], 0.0f) << "the hum is heard";
        EXPECT_NEAR(220.0, AudioCapture::Frequency(heard, seconds - 1.0, 0.8), 220.0 * 0.02) << "at its tone";
    }
    EXPECT_NEAR(20.0 * std::log10(double(rms[0]) / double(rms[1])), -20.0, 1.0);
}

// The mixer's presets open the sound effects' send into its reverb node
// ("SendSfxToReverb" at -6 dB): the doorway chime a second in (a quarter
// second at 660 Hz) rings on through the reverb after it ends, while a run
// whose presets keep the send shut (-50 dB) hears silence at its tone once
// it has ended. The chime itself is heard alike: its straight way passes no
// reverb.
TEST_F(DemoFrame, ThePresetsReverbSendLetsTheDoorwayChimeRingOnAfterItEnds)
{
    std::ifstream in(fs::path(QO_DEMO_DIR) / "Shared" / "Sounds" / "MixerPresets.PCDX.presets.xml");
    std::string presets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = "<mName>SendSfxToReverb</mName><mVolume>-6</mVolume>";
    int opened = 0;
    for (size_t at = presets.find(open); at != std::string::npos; at = presets.find(open, at), ++opened)
        presets.replace(at, open.size(), "<mName>SendSfxToReverb</mName><mVolume>-50</mVolume>");
    ASSERT_EQ(opened, 3) << "the demo's Default, Hall and Annex presets open the reverb send";
    const std::string variant = ProgramWithMixerPresets(root / "send-shut", presets);
    ASSERT_FALSE(variant.empty());

    float chime[2] = {0, 0}, after[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the demo" : "the send shut");
        const fs::path capture = root / "echo.wav", conf = root / "alsoft.conf", snapshot = root / "echo.bmp";
        fs::remove(capture);
        fs::remove(snapshot);
        std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
        appProgram = run == 0 ? QO_APP_PROGRAM : variant;
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                     {"TIME=3", "NOPLAYER=1", "NOFADE=1", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()}))
            << "the program saved no frame";
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        ASSERT_GT(heard.rate, 0u);
        const double seconds = double(heard.first.size()) / heard.rate;
        // Windows of 50 ms hold whole cycles of the hum (11) and the chime (33).
        constexpr double kWindow = 0.05;
        double onset = -1.0;
        for (double t = 0.0; t + kWindow <= seconds && onset < 0.0; t += 0.01)
            if (AudioCapture::ToneLevel(heard, t, kWindow, 660.0) > 0.005f)
                onset = t;
        ASSERT_GE(onset, 0.0) << "the chime is heard";
        ASSERT_LT(onset + 1.0, seconds) << "the capture runs on past the chime";
        chime[run] = AudioCapture::ToneLevel(heard, onset + 0.08, 0.15, 660.0);
        after[run] = AudioCapture::ToneLevel(heard, onset + 0.4, 0.5, 660.0);
    }
    RecordProperty("chime_open", std::to_string(chime[0]));
    RecordProperty("after_open", std::to_string(after[0]));
    RecordProperty("after_shut", std::to_string(after[1]));
    EXPECT_NEAR(chime[0], chime[1], 0.3f * chime[1]) << "the chime at " << chime[0] << " and " << chime[1];
    EXPECT_LT(after[1], 0.02f * chime[1]) << "shut, the chime ends with its sound";
    EXPECT_GT(after[0], 0.01f * chime[0]) << "open, it rings on: " << after[0] << " after a chime of " << chime[0];
    EXPECT_GT(after[0], 50.0f * after[1]) << "open " << after[0] << ", shut " << after[1];
}

} // namespace
