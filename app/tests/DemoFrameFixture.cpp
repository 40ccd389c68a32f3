// The fixture's runs of the program and the readings the tests share.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace DemoFrameTests {

namespace {

// Drops the lines of a trace the program kept (player and entity traces:
// "frame N ...", the resident trace: "N bytes") of frames after `lastFrame`.
void CutTraceAfter(const fs::path& path, long lastFrame)
{
    std::ifstream in(path);
    if (!in)
        return;
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const char* text = line.c_str();
        if (line.rfind("frame ", 0) == 0)
            text += 6;
        if (std::strtol(text, nullptr, 10) > lastFrame)
            break;
        kept += line + "\n";
    }
    in.close();
    std::ofstream(path, std::ios::trunc) << kept;
}

} // namespace

bool LoadPicture(const std::string& path, Picture* out)
{
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded)
        return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb)
        return false;
    out->width = rgb->w;
    out->height = rgb->h;
    out->pixels.resize(size_t(rgb->w) * size_t(rgb->h));
    for (int y = 0; y < rgb->h; ++y)
        for (int x = 0; x < rgb->w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
            out->pixels[size_t(y) * size_t(rgb->w) + size_t(x)] = {p[0], p[1], p[2]};
        }
    SDL_FreeSurface(rgb);
    return true;
}

void ProjectSeenFrom(const float eye[3], const float target[3], float fovDegrees, float x, float y, float z, const Picture& picture,
                     int* px, int* py)
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f)
        c /= fl;
    // right = f x up, up' = right x f
    float r[3] = {-f[2], 0, f[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    const float d[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const float cx = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
    const float cy = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    const float cz = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    const float t = std::tan(fovDegrees * 3.14159265f / 360.0f);
    const float aspect = float(picture.width) / float(picture.height);
    *px = int(std::lround((cx / (cz * t * aspect) + 1.0f) * 0.5f * float(picture.width)));
    *py = int(std::lround((1.0f - cy / (cz * t)) * 0.5f * float(picture.height)));
}

void Project(float x, float y, float z, const Picture& picture, int* px, int* py)
{
    const float eye[3] = {0, 3, 10}, origin[3] = {0, 0, 0};
    ProjectSeenFrom(eye, origin, 43.0f, x, y, z, picture, px, py);
}

Rgb MeanAround(const Picture& picture, int x, int y)
{
    Rgb sum;
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = std::clamp(x + dx, 0, picture.width - 1), py = std::clamp(y + dy, 0, picture.height - 1);
            const Rgb c = picture.At(px, py);
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

int CountPixels(const Picture& picture, int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test)
{
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, picture.height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, picture.width - 1); ++x)
            n += test(picture.At(x, y)) ? 1 : 0;
    return n;
}

void ExpectTheTrainingRoomSeenFromTheStart(const Picture& picture)
{
    ASSERT_GT(picture.width, 64);
    ASSERT_GT(picture.height, 64);

    // The rooms have no ceiling: along the top of the picture the camera
    // looks over the walls at the clear colour. It starts in the annex, 10
    // units from the doorway, beyond its blend distance of 4: the colour is
    // the annex's (0.45, 0.3, 0.15) alone, not the hall's (0.2, 0.35, 0.5),
    // the world's (0.05, 0.05, 0.1) or a mix. The training room turns HDR
    // on, and the annex's exposure makes the tone map scale the scene by
    // 1.25 (without the tone map the colour would be the annex's itself);
    // then the colour reaches the picture through the 8-bit motion-blur
    // accumulation (all of the current frame) and the colour adjustment at
    // its neutral levels, which leave it but for rounding.
    const Rgb clear = picture.At(2, 2);
    for (const auto& [x, y] : {std::pair{picture.width / 2, 2}, {picture.width - 3, 2}}) {
        const Rgb c = picture.At(x, y);
        EXPECT_EQ(c.r, clear.r);
        EXPECT_EQ(c.g, clear.g);
        EXPECT_EQ(c.b, clear.b);
    }
    const float annex[3] = {0.45f, 0.3f, 0.15f}, toneMapScale = 1.25f;
    const int got[3] = {clear.r, clear.g, clear.b};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], annex[i] * toneMapScale * 255.0f, 2.0f) << "channel " << i << " of the clear colour " << clear.r << " "
                                                    << clear.g << " " << clear.b;

    // The obelisk stands at (0, 0, -4.5), turned 45 degrees: its front edge
    // faces the camera, one side to the left of it and one to the right.
    // The sun shines from the right (along (-0.63, -0.77, -0.11)) and the
    // ceiling light hangs at (1.5, 4.5, -2.5), so the right side faces both
    // and the left side looks away.
    const float edge = -4.5f + 0.3535534f;   // the front edge's z
    int lx = 0, ly = 0, rx = 0, ry = 0;
    Project(-0.15f, 0.8f, edge - 0.15f, picture, &lx, &ly);
    Project(0.15f, 0.8f, edge - 0.15f, picture, &rx, &ry);
    ASSERT_TRUE(lx > 0 && rx < picture.width && ly > 0 && ly < picture.height);
    const Rgb left = picture.At(lx, ly), right = picture.At(rx, ry);
    const auto differs = [&clear](const Rgb& c) {
        return std::abs(c.r - clear.r) + std::abs(c.g - clear.g) + std::abs(c.b - clear.b) > 30;
    };
    EXPECT_TRUE(differs(left)) << "left side " << left.r << " " << left.g << " " << left.b;
    EXPECT_TRUE(differs(right)) << "right side " << right.r << " " << right.g << " " << right.b;
    EXPECT_GT(right.Sum(), left.Sum() + 150) << "the side facing the light is the brighter";
    EXPECT_GT(right.r, right.b + 20) << "the obelisk's warm tint under the light";

    // The obelisk's shadow: the sun's ray through the pillar's axis at
    // height 0.77 meets the floor at (-0.63, 0, -4.61), left of the obelisk.
    // The floor beside it, nearer the doorway, and on the obelisk's right,
    // is in the sun.
    struct FloorPoint {
        const char* what;
        float x, z;
    };
    const FloorPoint shadowed{"in the shadow", -0.633f, -4.61f};
    const FloorPoint lit[] = {{"in front of the shadow", -0.633f, -3.7f}, {"right of the obelisk", 0.7f, -4.3f}};
    int sx = 0, sy = 0;
    Project(shadowed.x, 0.0f, shadowed.z, picture, &sx, &sy);
    const Rgb dark = MeanAround(picture, sx, sy);
    for (const FloorPoint& p : lit) {
        int x = 0, y = 0;
        Project(p.x, 0.0f, p.z, picture, &x, &y);
        const Rgb bright = MeanAround(picture, x, y);
        EXPECT_GT(bright.Sum(), dark.Sum() * 3 / 2)
            << p.what << ": " << bright.r << " " << bright.g << " " << bright.b << "; " << shadowed.what << ": "
            << dark.r << " " << dark.g << " " << dark.b;
        EXPECT_TRUE(differs(bright)) << p.what << " shows the floor";
    }
    EXPECT_TRUE(differs(dark)) << shadowed.what << " shows the floor";
}

namespace {

// The game's first start chooses its detail from the machine: low detail
// (no shadows) on three processors or fewer, so on a 2-core machine the
// pictures lost their shadows and the rows that look for them failed. Every
// run gets the full detail the pictures are made for: "LowDetail" "0" goes
// into the run's preferences unless a test's own preferences give it.
void KeepFullDetail(const fs::path& user)
{
    const fs::path prefs = user / "Preferences" / "com.tessary.quorvaneovertide.plist";
    std::string text;
    if (std::ifstream file(prefs); file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (text.find("<key>LowDetail</key>") != std::string::npos)
        return;
    const std::string entry = "<key>LowDetail</key><string>0</string>";
    if (const size_t dict = text.find("<dict>"); dict != std::string::npos)
        text.insert(dict + 6, entry);
    else
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entry + "</dict></plist>\n";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << text;
}

} // namespace

void DemoFrame::SetUp()
{
    root = fs::temp_directory_path() / ("qo-demo-frame-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "user");
}

void DemoFrame::TearDown()
{
    fs::remove_all(root);
}

bool DemoFrame::RunUntilSnapshotOf(const fs::path& snapshot, const fs::path& last, const std::string& frames,
                                   const std::string& option, const std::vector<std::string>& more)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(option + "=" + snapshot.string());
    env.push_back(option + "_FRAME=" + frames);
    // Every run counts its real steps by frames, so its input script's
    // holds and taps last the same on a loaded machine as on an idle one.
    env.push_back("QO_FRAME_CLOCK=1");
    // A run given a home of its own (HOME=...) sees only its own user
    // folders: none of the XDG folders it would inherit.
    const bool ownHome = std::any_of(more.begin(), more.end(), [](const std::string& s) { return s.rfind("HOME=", 0) == 0; });
    if (ownHome)
        env.erase(std::remove_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("XDG_", 0) == 0; }), env.end());
    bool ownFolderRoot = false;
    for (const std::string& setting : more) {
        // OpenAL Soft's settings replace the suite's (its null output), a
        // run's own QO_NO_DRAW the one it would inherit, and its home, XDG
        // folders and folder root (QEL_FOLDER_ROOT= for none: the desktop's
        // folders under its home) the run's.
        ownFolderRoot = ownFolderRoot || setting.rfind("QEL_FOLDER_ROOT=", 0) == 0;
        if (setting.rfind("ALSOFT_", 0) == 0 || setting.rfind("QO_NO_DRAW=", 0) == 0 || setting.rfind("HOME=", 0) == 0 ||
            setting.rfind("XDG_", 0) == 0 || setting.rfind("QEL_FOLDER_ROOT=", 0) == 0) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                      env.end());
            env.push_back(setting);
            continue;
        }
        env.push_back(setting.rfind("QO_", 0) == 0 || setting.rfind("QEL_", 0) == 0 ? setting : option + "_" + setting);
    }
    if (!ownFolderRoot)
        env.push_back("QEL_FOLDER_ROOT=" + (root / "user").string());
    const auto named = [&env](const std::string& prefix) {
        return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    // A run draws only the world frames it saves: the others run as ever
    // (the same game time, input, simulation, traces and reports), unpaced,
    // and the software rasteriser, most of a run's cost, draws none of them.
    // A run whose check needs the frames between drawn (a picture the game
    // itself takes of one) says "QO_NO_DRAW=0". A run that records the
    // sound's output keeps the wall clock's pace, which unpaced frames would
    // outrun: its frames wait for the frame rate's tick, drawn or not.
    if (!named("QO_NO_DRAW="))
        env.push_back(named("ALSOFT_DRIVERS=wave") ? "QO_NO_DRAW=paced" : "QO_NO_DRAW=1");
    // The global generator restarts at its start-up seed as the world
    // fills, and the loading screen's hints draw from their own, so a
    // run's draws do not depend on how long the load took.
    if (!named("QO_RANDOM_SEED="))
        env.push_back("QO_RANDOM_SEED=" + std::to_string(VintraMath::kRandomSeedStart));
    KeepFullDetail(root / "user");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = appProgram, flag = "-nolevelselect";
    char* argv[] = {program.data(), flag.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errorsPath = (root / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    bool exited = false;
    while (!fs::exists(last) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool gaveUp = !exited && !fs::exists(last);
    if (!exited) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    std::ifstream file(errorsPath);
    errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::fputs(errors.c_str(), stderr);
    // How a run that did not save its last picture ended: a crash says
    // nothing on the program's own standard error.
    if (gaveUp)
        std::fprintf(stderr, "the program had not saved %s after %lld s\n", last.c_str(), (long long)patience.count());
    else if (exited && !fs::exists(last) && WIFSIGNALED(status))
        std::fprintf(stderr, "the program was ended by signal %d (%s) before it saved %s\n", WTERMSIG(status),
                     strsignal(WTERMSIG(status)), last.c_str());
    else if (exited && !fs::exists(last))
        std::fprintf(stderr, "the program exited with status %d before it saved %s\n", WEXITSTATUS(status), last.c_str());
    // The run ends with its last world picture: the frames the program ran
    // on until it quit (unpaced, as many as it could in that time) are left
    // out of what it wrote and of the traces it kept, so no check reads a
    // number of frames that depends on how fast the machine ran.
    const std::string saved = " saved as " + last.string() + "\n";
    const size_t at = errors.find(saved);
    const size_t line = at == std::string::npos ? at : errors.rfind('\n', at) + 1;   // npos + 1 is 0
    long lastFrame = 0;
    if (at != std::string::npos && std::sscanf(errors.c_str() + line, "frame snapshot: world frame %ld", &lastFrame) == 1) {
        errors.resize(at + saved.size());
        for (const std::string& setting : more)
            for (const char* trace : {"QO_PLAYER_TRACE=", "QO_ENTITY_TRACE=", "QO_RESIDENT_TRACE="})
                if (setting.rfind(trace, 0) == 0)
                    CutTraceAfter(setting.substr(std::strlen(trace)), lastFrame);
    }
    return fs::exists(last);
}

DemoFrame::TracedRun DemoFrame::RunTraced(const std::string& name, int frame, const std::string& demoOnly,
                                          const std::string& entity, const std::string& script)
{
    TracedRun run;
    run.picture = root / (name + ".bmp");
    run.trace = root / (name + "-trace.txt");
    run.entities = root / (name + "-entities.txt");
    for (const fs::path& old : {run.picture, run.trace, run.entities})
        fs::remove(old);
    std::vector<std::string> settings = {"QO_NO_DRAW=1", "QO_DEMO_ONLY=" + demoOnly, "CUES=1", "EFFECTS=1",
                                         "QO_FRAME_SNAPSHOT_ENTITY=" + entity, "QO_PLAYER_TRACE=" + run.trace.string(),
                                         "QO_ENTITY_TRACE=" + run.entities.string()};
    if (!script.empty())
        settings.push_back("QO_INPUT_SCRIPT=" + script);
    run.saved = RunUntilSnapshotOf(run.picture, run.picture, std::to_string(frame), "QO_FRAME_SNAPSHOT", settings);
    return run;
}

float DemoFrame::EntityValue(const std::string& name, const std::string& what) const
{
    const size_t line = errors.find("snapshot: entity " + name + " at ");
    const size_t end = line == std::string::npos ? line : errors.find('\n', line);
    const size_t at = line == std::string::npos ? line : errors.find(", " + what + " ", line);
    float value = NAN;
    if (at != std::string::npos && at < end)
        std::sscanf(errors.c_str() + at + what.size() + 3, "%f", &value);
    return value;
}

bool DemoFrame::EntityAt(const std::string& name, float* x, float* y, float* z, float* seconds) const
{
    const std::string prefix = "snapshot: entity " + name + " at ";
    const size_t line = errors.find(prefix);
    return line != std::string::npos &&
           std::sscanf(errors.c_str() + line + prefix.size(), "%f %f %f after %f s", x, y, z, seconds) == 4;
}

std::string WrittenWith(const std::string& text, const fs::path& picture)
{
    // Each save ends with "frame snapshot: world frame N saved as <file>".
    const std::string saved = " saved as ";
    const size_t own = text.find(saved + picture.string() + "\n");
    if (own == std::string::npos)
        return std::string();
    const size_t previous = text.rfind(saved, own - 1);
    const size_t from = previous == std::string::npos ? 0 : text.find('\n', previous) + 1;
    return text.substr(from, own - from);
}

std::vector<TraceLine> ReadTrace(const fs::path& path)
{
    std::vector<TraceLine> lines(1);
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        TraceLine t;
        int frame = 0;
        if (std::sscanf(text.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d", &frame, &t.x,
                        &t.y, &t.z, &t.fx, &t.fz, &t.ex, &t.ey, &t.ez, &t.tx, &t.ty, &t.tz, &t.mode) != 13 ||
            frame != int(lines.size()))
            break;
        if (const size_t at = text.find(" view "); at != std::string::npos)
            std::sscanf(text.c_str() + at, " view %f %f %f", &t.vx, &t.vy, &t.vz);
        if (const size_t at = text.find(" energy "); at != std::string::npos)
            t.energy = std::strtof(text.c_str() + at + 8, nullptr);
        if (const size_t at = text.find(" health "); at != std::string::npos)
            t.health = std::strtof(text.c_str() + at + 8, nullptr);
        if (const size_t at = text.find(" state "); at != std::string::npos)
            t.state = uint32_t(std::strtoul(text.c_str() + at + 7, nullptr, 16));
        lines.push_back(t);
    }
    return lines;
}

std::map<int, TraceLine> ReadPlayerPlaces(const fs::path& path)
{
    std::map<int, TraceLine> places;
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        TraceLine t;
        int frame = 0;
        if (std::sscanf(text.c_str(), "frame %d player %f %f %f", &frame, &t.x, &t.y, &t.z) == 4)
            places[frame] = t;
    }
    return places;
}

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::map<int, std::string> ByFrame(const std::vector<std::string>& lines)
{
    std::map<int, std::string> frames;
    for (const std::string& line : lines) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "frame %d", &frame) == 1)
            frames[frame] += line + "\n";
    }
    return frames;
}

EntityTrace ReadEntityTrace(const fs::path& path)
{
    EntityTrace trace;
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        int frame = 0;
        char name[64] = {};
        if (std::sscanf(text.c_str(), "frame %d entity %63s", &frame, name) == 2)
            trace[name][frame] = text.substr(text.find("entity "));
    }
    return trace;
}

float ReportValue(const std::string& report, const std::string& what)
{
    const size_t at = report.find(", " + what + " ");
    return at == std::string::npos ? NAN : std::strtof(report.c_str() + at + what.size() + 3, nullptr);
}

uint32_t ReportState(const std::string& report)
{
    const size_t at = report.find(", move state 0x");
    return at == std::string::npos ? 0u : uint32_t(std::strtoul(report.c_str() + at + 15, nullptr, 16));
}

bool ReportPlace(const std::string& report, float* x, float* y, float* z)
{
    const size_t at = report.find(" at ");
    return at != std::string::npos && std::sscanf(report.c_str() + at + 4, "%f %f %f", x, y, z) == 3;
}

std::map<int, Place> PlacesOf(const std::map<int, std::string>& reports)
{
    std::map<int, Place> out;
    for (const auto& [frame, report] : reports) {
        Place p;
        if (ReportPlace(report, &p.x, &p.y, &p.z))
            out[frame] = p;
    }
    return out;
}

int FirstFrameWhere(const std::map<int, std::string>& reports, int from, const std::function<bool(const std::string&)>& test)
{
    for (auto it = reports.lower_bound(from); it != reports.end(); ++it)
        if (test(it->second))
            return it->first;
    return 0;
}

std::vector<std::string> DemoFrame::SoundCaptureSettings(const std::string& name) const
{
    const fs::path capture = root / (name + ".wav"), conf = root / (name + ".conf");
    fs::remove(capture);
    std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
    return {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()};
}

AudioCapture::Capture DemoFrame::RunCapturingSound(const std::string& name, int frame, const std::vector<std::string>& more)
{
    const fs::path capture = root / (name + ".wav"), snapshot = root / (name + ".bmp");
    std::vector<std::string> settings = more;
    for (const std::string& setting : SoundCaptureSettings(name))
        settings.push_back(setting);
    AudioCapture::Capture heard;
    if (!RunUntilSnapshotOf(snapshot, snapshot, std::to_string(frame), "QO_FRAME_SNAPSHOT", settings) ||
        !AudioCapture::ReadCapture(capture.string(), &heard))
        return {};
    return heard;
}

float LoudestTone(const AudioCapture::Capture& heard, double hz, double from, double to, double* when)
{
    float loudest = 0.0f;
    for (double at = std::max(0.0, from); at + 0.1 <= to; at += 0.05)
        if (const float level = AudioCapture::ToneLevel(heard, at, 0.1, hz); level > loudest) {
            loudest = level;
            if (when)
                *when = at;
        }
    return loudest;
}

void ExpectTheCueHeardAboveItsQuiet(const AudioCapture::Capture& heard, const std::string& errors, const std::string& cue,
                                    double hz, const std::string& property)
{
    const std::vector<CueStart> starts = CueStarts(errors);
    ASSERT_TRUE(std::any_of(starts.begin(), starts.end(), [&](const CueStart& s) { return s.cue == cue; }))
        << cue << " starts:\n" << errors;
    ASSERT_GT(heard.rate, 0u) << "the sound was captured";
    const double seconds = double(heard.first.size()) / heard.rate;
    ASSERT_GT(seconds, 3.0);
    double when = 0.0;
    const float loudest = LoudestTone(heard, hz, 0.0, seconds, &when), quiet = LoudestTone(heard, hz, 0.0, when - 1.0);
    testing::Test::RecordProperty(property, std::to_string(loudest));
    EXPECT_GT(loudest, 0.003f) << cue << " at its loudest, " << when << " s into the capture";
    EXPECT_GT(loudest, 4.0f * quiet) << "above the " << quiet << " before it";
}

std::vector<CueStart> CueStarts(const std::string& errors)
{
    std::vector<CueStart> starts;
    const std::string head = "snapshot: cue Shared/Sounds/";
    for (size_t at = errors.find(head); at != std::string::npos; at = errors.find(head, at + 1)) {
        const std::string line = errors.substr(at + head.size(), errors.find('\n', at) - at - head.size());
        CueStart s;
        const size_t name = line.find(".cue.xml started at ");
        if (name == std::string::npos ||
            std::sscanf(line.c_str() + name + 20, "%f %f %f after %f s", &s.x, &s.y, &s.z, &s.seconds) != 4)
            continue;
        s.cue = line.substr(0, name);
        // Each picture reports the starts since the one before; a start
        // reported twice is one start.
        const bool seen = std::any_of(starts.begin(), starts.end(), [&](const CueStart& o) {
            return o.cue == s.cue && o.seconds == s.seconds && o.x == s.x && o.z == s.z;
        });
        if (!seen)
            starts.push_back(s);
    }
    return starts;
}

int StartsNear(const std::vector<CueStart>& starts, const std::string& cue, float x, float z, float near, int first, int last)
{
    return int(std::count_if(starts.begin(), starts.end(), [&](const CueStart& s) {
        return s.cue == cue && s.Frame() >= first && s.Frame() <= last && std::hypot(s.x - x, s.z - z) < near;
    }));
}

bool ReportsLyingOnTheFloor(const std::string& report)
{
    return ReportValue(report, "driven") == 1.0f && ReportValue(report, "top part") < 0.7f && ReportValue(report, "spine") < 0.5f;
}

void ExpectStandingOnTheFloor(float y, const std::string& report)
{
    EXPECT_NEAR(y, kStandingEntityHeight, 0.03f) << "standing on the floor, not above it: " << report;
}

std::string ProgramWhoseGuardDeflectsNothing(const fs::path& at)
{
    const fs::path actor = fs::path("Plenk") / "Actors" / "player.actor.xml";
    const std::string text =
        DemoFileReplacing(actor, "<Orsek_Melee_Blocking_Auto_Block_Threshold>4<", "<Orsek_Melee_Blocking_Auto_Block_Threshold>0<");
    return text.empty() ? std::string() : ProgramWithDataFiles(at, {{actor, text}}, {"trainingroom_kestrines"});
}

std::string DemoFileReplacing(const fs::path& path, const std::string& from, const std::string& to)
{
    std::ifstream in(fs::path(QO_DEMO_DIR) / path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
        return std::string();
    return text.replace(at, from.size(), to);
}

std::string ProgramWithDataFiles(const fs::path& at, const std::map<fs::path, std::string>& files,
                                 const std::vector<std::string>& packs)
{
    const fs::path demo = QO_DEMO_DIR, data = at / "Assets";
    std::vector<fs::path> replaced;
    for (const auto& [path, text] : files)
        replaced.push_back(path);
    for (const std::string& pack : packs)
        replaced.push_back(fs::path("LevelPacks") / (pack + "_pc.lp"));
    const auto isReplaced = [&](const fs::path& name) { return std::find(replaced.begin(), replaced.end(), name) != replaced.end(); };
    const auto leadsToReplaced = [&](const fs::path& folder) {
        const std::string text = folder.generic_string() + "/";
        return std::any_of(replaced.begin(), replaced.end(), [&](const fs::path& r) { return r.generic_string().rfind(text, 0) == 0; });
    };
    // Links each entry of the folder, going into the folders on the way to the replaced files.
    const std::function<void(const fs::path&)> link = [&](const fs::path& relative) {
        fs::create_directories(data / relative);
        for (const fs::directory_entry& e : fs::directory_iterator(demo / relative)) {
            const fs::path name = relative / e.path().filename();
            if (isReplaced(name))
                continue;
            if (e.is_directory() && leadsToReplaced(name))
                link(name);
            else
                fs::create_symlink(e.path(), data / name);
        }
    };
    link(fs::path());
    for (const auto& [path, text] : files)
        std::ofstream(data / path) << text;
    for (const std::string& pack : packs) {
        const fs::path out = data / "LevelPacks" / (pack + "_pc.lp");
        const std::string command = std::string("'") + QO_LPWRITE + "' --name " + pack + " --root '" + data.string() +
                                    "' --list '" + (demo / "LevelPacks" / (pack + ".packlist")).string() + "' --out '" +
                                    out.string() + "'";
        if (std::system(command.c_str()) != 0 || !fs::exists(out))
            return std::string();
    }
    const fs::path program = QO_APP_PROGRAM;
    const fs::path contents = program.parent_path().parent_path();
    const fs::path copy = at / contents.parent_path().filename() / "Contents";
    fs::create_directories(copy / "MacOS");
    fs::create_symlink(contents / "Info.plist", copy / "Info.plist");
    fs::create_directory_symlink(contents / "Resources", copy / "Resources");
    std::error_code error;
    fs::create_hard_link(program, copy / "MacOS" / program.filename(), error);
    return error ? std::string() : (copy / "MacOS" / program.filename()).string();
}

std::string GuardShieldAndRepulse(int last, int offset)
{
    std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; 300 button down; "
                                                  "301 button up; 306 button down; 307 button up; 312 button down; "
                                                  "313 button up; 340 key A down; 385 key A up; 440 key R down";
    for (int f = 450; f + 16 < last - offset; f += 210)
        script += "; " + std::to_string(f) + " key Q down; " + std::to_string(f + 4) + " key Q up; " +
                  std::to_string(f + 12) + " key E down; " + std::to_string(f + 16) + " key E up";
    if (offset == 0)
        return script;
    // Each entry's frame moved on by the offset.
    std::string moved;
    size_t at = 0;
    while (at < script.size()) {
        const size_t end = std::min(script.find(';', at), script.size());
        std::string entry = script.substr(at, end - at);
        const size_t digit = entry.find_first_of("0123456789");
        const size_t after = entry.find(' ', digit);
        entry = entry.substr(0, digit) + std::to_string(std::stoi(entry.substr(digit, after - digit)) + offset) + entry.substr(after);
        moved += (moved.empty() ? "" : ";") + entry;
        at = end + 1;
    }
    return moved;
}

float CameraFileValue(const std::string& field)
{
    std::ifstream file(fs::path(QO_DEMO_DIR) / "Plenk/runtime/camera/qv.camera.xml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string tag = "<" + field + ">";
    const size_t at = text.find(tag);
    return at == std::string::npos ? -1.0f : std::strtof(text.c_str() + at + tag.size(), nullptr);
}

float IdealCameraDistance()
{
    return CameraFileValue("fIdealDistance");
}

} // namespace DemoFrameTests
