#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/auto_player_moves.hpp"
#include "app/play_command.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "frontend/recording.hpp"
#include "frontend/screen.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/raw_image.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"
#include "temp_dir.hpp"

namespace game::app {
namespace {

using frontend::InputEvent;

constexpr int kW = 1280;
constexpr int kH = 720;

/// A player made of code: it looks at the screen's layout and the city like a person would and gives
/// only window inputs (clicks on the buttons it sees, held keys). It gets through the menus, walks to
/// his car, gets in with E, drives it over the roads to the hospital, stops, opens the pause panel with
/// Esc and closes it again; then it gets out, dies by the HUD's suicide button, taps the revive-for-coins
/// button twice, and from the hospital's door walks back to his car and gets in.
class Driver {
public:
    void operator()(engine::Engine& engine, std::vector<InputEvent>& out) {
        ++frame_;
        if (wait_ > 0) {
            --wait_;
            return;
        }
        GameManager* gm = GameManager::Instance.get();
        const auto panels = frontend::LayoutPanels(engine, kW, kH);
        // An advertisement covers the window: the player skips it on its card.
        if (auto* ads = engine.FindService<engine::AdSimulation>(); ads && ads->IsShowing()) {
            const frontend::Box skip = frontend::AdCardLayout(kW, kH).skip;
            out.push_back({InputEvent::Kind::MouseDown, "", 1, skip.x + 10, skip.y + 10});
            out.push_back({InputEvent::Kind::MouseUp, "", 1, skip.x + 10, skip.y + 10});
            ++adsSkipped;
            wait_ = 10;
            return;
        }
        if (phase_ == Phase::Menus) {
            if (gm && engine.activeScene().name() == scenes::kGameplay && !Showing(engine, "Loading") &&
                engine.timeScale() > 0.f && !AnyPanel(panels)) {
                phase_ = Phase::Walk;
                coinsAtStart = DATASAVER::instance().Coins();
                if (gm->PlayerCar) route_ = moves::RoadRoute(Where(*gm), gm->PlayerCar->transform().position());
                return;
            }
            // Whatever covers play is answered with its way forward.
            for (const char* button : {"OnClickAccept", "CloseNoAd", "OnClickPPBack", "CloseRewardPanel", "PlayMode",
                                       "CloseOfferPanel", "OnCLickMenuPlay", "Next", "OnClickResume"})
                if (Click(panels, button, out)) {
                    wait_ = 20;
                    return;
                }
            return;
        }
        if (!gm) return;
        // A side call or an offer that comes up is declined with Esc (its way out) before anything else.
        if (phase_ != Phase::Resume && phase_ != Phase::Revive && phase_ != Phase::Done && OtherPanel(panels)) {
            Keys(out, false, false, false, false);
            out.push_back({InputEvent::Kind::KeyDown, "Escape"});
            out.push_back({InputEvent::Kind::KeyUp, "Escape"});
            wait_ = 10;
            return;
        }
        switch (phase_) {
            case Phase::Walk:
                if (WalkTo(*gm, gm->PlayerCar.get(), out)) {
                    phase_ = Phase::GetIn;
                    tries_ = 0;
                }
                return;
            case Phase::GetIn:
                if (!gm->InCar) {
                    out.push_back({InputEvent::Kind::KeyDown, "E"});
                    out.push_back({InputEvent::Kind::KeyUp, "E"});
                    wait_ = 30;
                    if (++tries_ > 8) phase_ = Phase::Done;
                    return;
                }
                driveFrom_ = Where(*gm);
                {
                    // Out of the yard the way the car faces, then over the roads.
                    const glm::vec3 ahead =
                        gm->CurrentVehicle ? driveFrom_ + gm->CurrentVehicle->transform().forward() * 10.f : driveFrom_;
                    // To the hospital, where a revived player wakes up: his car waits there for him.
                    hospital_ = gm->CharacterHospitalSp ? gm->CharacterHospitalSp->transform().position() : ahead;
                    route_ = moves::RoadRoute(ahead, hospital_);
                    route_.insert(route_.begin(), ahead);
                }
                Gas(out, true);
                phase_ = Phase::Drive;
                driveFrames_ = 0;
                return;
            case Phase::Drive: {
                ++driveFrames_;
                const glm::vec3 here = Where(*gm);
                // Steered with the arrow keys towards the next turn of a route over the roads.
                while (route_.size() > 1 && moves::Flat(here, route_.front()) < 7.f) route_.erase(route_.begin());
                if (gm->CurrentVehicle && !route_.empty()) {
                    const float turn = moves::TurnTowards(here, gm->CurrentVehicle->transform().forward(), route_.front());
                    Steer(out, turn < -5.f, turn > 5.f);
                    // At a town pace, slower into the turns, read off the speedometer: off the gas above
                    // it, on again below.
                    if (auto* car = gm->CurrentVehicle->GetComponent<engine::CarController>()) {
                        const float kmh = std::fabs(car->speed());
                        const float pace = std::fabs(turn) > 25.f ? 20.f : 42.f;
                        if (kmh > pace && gas_) Gas(out, false);
                        else if (kmh < pace - 6.f && !gas_) Gas(out, true);
                    }
                }
                if (moves::Flat(here, hospital_) < kParkedFromHospital || driveFrames_ > 60 * 80) {
                    Steer(out, false, false);
                    Gas(out, false);
                    out.push_back({InputEvent::Kind::KeyDown, "Space"});
                    phase_ = Phase::Stop;
                    wait_ = 60;
                }
                return;
            }
            case Phase::Stop:
                out.push_back({InputEvent::Kind::KeyUp, "Space"});
                phase_ = Phase::Pause;
                return;
            case Phase::Pause:
                out.push_back({InputEvent::Kind::KeyDown, "Escape"});
                out.push_back({InputEvent::Kind::KeyUp, "Escape"});
                phase_ = Phase::Resume;
                tries_ = 0;
                wait_ = 20;
                return;
            case Phase::Resume:
                sawPause = sawPause || Showing(engine, "PausePanel");
                if (!sawPause && ++escapes_ < 4) {
                    phase_ = Phase::Pause;
                    return;
                }
                // The panel's own resume button, clicked where the window shows it, until it closes.
                if (Showing(engine, "PausePanel")) {
                    Click(panels, "OnClickResume", out);
                    wait_ = 20;
                    if (++tries_ < 20) return;
                }
                phase_ = Phase::GetOut;
                tries_ = 0;
                return;
            case Phase::GetOut:
                if (gm->InCar) {
                    out.push_back({InputEvent::Kind::KeyDown, "E"});
                    out.push_back({InputEvent::Kind::KeyUp, "E"});
                    wait_ = 30;
                    if (++tries_ > 8) phase_ = Phase::Done;
                    return;
                }
                phase_ = Phase::Die;
                tries_ = 0;
                wait_ = 30;
                return;
            case Phase::Die:
                if (Showing(engine, "FailPanel")) {
                    phase_ = Phase::Revive;
                    tries_ = 0;
                    return;
                }
                Click(panels, "SuicideBtn", out);
                wait_ = 30;
                if (++tries_ > 8) phase_ = Phase::Done;
                return;
            case Phase::Revive:
                // Two quick taps on the revive for coins, as an impatient player gives.
                if (Click(panels, "ReviveForCash", out)) {
                    Click(panels, "ReviveForCash", out);
                    sawRevive = true;
                    phase_ = Phase::Respawn;
                    return;
                }
                if (++tries_ > 60 * 20) phase_ = Phase::Done;
                return;
            case Phase::Respawn:
                // Back in play once the fade is over and the HUD shows again.
                if (!gm->InCar && Showing(engine, "HUDCanvas") && !Showing(engine, "FailPanel") &&
                    !gm->IsInvoking(&GameManager::OffCameraFade)) {
                    target_ = gm->PlayerCar;
                    if (!target_) {
                        phase_ = Phase::Done;
                        return;
                    }
                    route_ = moves::RoadRoute(Where(*gm), target_->transform().position());
                    phase_ = Phase::WalkAgain;
                }
                return;
            case Phase::WalkAgain:
                if (WalkTo(*gm, target_.get(), out)) {
                    phase_ = Phase::GetInAgain;
                    tries_ = 0;
                }
                return;
            case Phase::GetInAgain:
                if (!gm->InCar) {
                    out.push_back({InputEvent::Kind::KeyDown, "E"});
                    out.push_back({InputEvent::Kind::KeyUp, "E"});
                    wait_ = 30;
                    if (++tries_ > 8) phase_ = Phase::Done;
                    return;
                }
                phase_ = Phase::Done;
                return;
            case Phase::Done:
            case Phase::Menus:
                return;
        }
    }

    [[nodiscard]] bool done() const { return phase_ == Phase::Done && wait_ == 0; }

    /// He parks this close to where the hospital lets revived players out.
    static constexpr float kParkedFromHospital = 16.f;
    int coinsAtStart = 0;
    bool sawPause = false;
    bool sawRevive = false;
    int adsSkipped = 0;

private:
    enum class Phase { Menus, Walk, GetIn, Drive, Stop, Pause, Resume, GetOut, Die, Revive, Respawn, WalkAgain, GetInAgain, Done };
    int escapes_ = 0;

    static glm::vec3 Where(GameManager& gm) {
        if (gm.InCar && gm.CurrentVehicle) return gm.CurrentVehicle->transform().position();
        return gm.Character ? gm.Character->transform().position() : glm::vec3(0.f);
    }
    static bool Showing(engine::Engine& engine, const char* name) {
        engine::GameObject* o = engine.FindObject(name);
        return o && o->activeInHierarchy();
    }
    static bool AnyPanel(const std::vector<frontend::PanelView>& panels) {
        for (const auto& p : panels)
            if (!p.hud) return true;
        return false;
    }
    /// A panel up that this player did not open (a ringing call, an offer).
    static bool OtherPanel(const std::vector<frontend::PanelView>& panels) {
        for (const auto& p : panels)
            if (!p.hud && p.blocks && p.name != "PausePanel" && p.name != "FailPanel" && p.name != "RevivePanel")
                for (const frontend::Widget& w : p.widgets)
                    if (w.kind == frontend::Widget::Kind::Button && w.enabled) return true;
        return false;
    }
    static bool Click(const std::vector<frontend::PanelView>& panels, const char* name, std::vector<InputEvent>& out) {
        for (auto p = panels.rbegin(); p != panels.rend(); ++p)
            for (const frontend::Widget& w : p->widgets)
                if (w.kind == frontend::Widget::Kind::Button && w.enabled && w.object->name == name) {
                    const float x = w.box.x + w.box.w / 2, y = w.box.y + w.box.h / 2;
                    out.push_back({InputEvent::Kind::MouseDown, "", 1, x, y});
                    out.push_back({InputEvent::Kind::MouseUp, "", 1, x, y});
                    return true;
                }
        return false;
    }
    /// Walks with the keys along the route to `to`, north up, running; true once beside it (keys let go).
    bool WalkTo(GameManager& gm, engine::GameObject* to, std::vector<InputEvent>& out) {
        if (!to) return true;
        const glm::vec3 here = Where(gm);
        while (route_.size() > 1 && moves::Flat(here, route_.front()) < 2.f) route_.erase(route_.begin());
        const glm::vec3 goal = route_.size() > 1 ? route_.front() : to->transform().position();
        if (moves::Flat(here, to->transform().position()) < 3.f || ++walkFrames_ > 60 * 40) {
            Keys(out, false, false, false, false);
            Run(out, false);
            walkFrames_ = 0;
            wait_ = 20;
            return true;
        }
        const glm::vec2 d{goal.x - here.x, goal.z - here.z};
        // A diagonal when both axes are well off.
        const float slack = std::max(0.7f, 0.4f * std::max(std::abs(d.x), std::abs(d.y)));
        Keys(out, d.y > slack, d.y < -slack, d.x < -slack, d.x > slack);
        Run(out, moves::Flat(here, to->transform().position()) > 8.f);
        return false;
    }
    void Gas(std::vector<InputEvent>& out, bool on) {
        if (gas_ != on) out.push_back({on ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, "W"});
        gas_ = on;
    }
    void Run(std::vector<InputEvent>& out, bool on) {
        if (running_ != on) out.push_back({on ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, "Left Shift"});
        running_ = on;
    }
    void Steer(std::vector<InputEvent>& out, bool left, bool right) {
        const std::pair<const char*, bool> want[] = {{"Left", left}, {"Right", right}};
        for (auto [key, on] : want) {
            bool& held = arrows_[key[0] == 'L' ? 0 : 1];
            if (held != on) out.push_back({on ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, key});
            held = on;
        }
    }
    void Keys(std::vector<InputEvent>& out, bool up, bool down, bool left, bool right) {
        const std::pair<const char*, bool> want[] = {{"W", up}, {"S", down}, {"A", left}, {"D", right}};
        for (auto [key, on] : want) {
            bool& held = held_[key[0] - 'A'];
            if (held != on) out.push_back({on ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, key});
            held = on;
        }
    }

    Phase phase_ = Phase::Menus;
    int frame_ = 0;
    int wait_ = 0;
    int tries_ = 0;
    int driveFrames_ = 0;
    int walkFrames_ = 0;
    bool running_ = false;
    bool gas_ = false;
    glm::vec3 driveFrom_{0.f};
    glm::vec3 hospital_{0.f};
    std::array<bool, 26> held_{};
    std::array<bool, 2> arrows_{};
    std::vector<glm::vec3> route_;
    engine::Ref<engine::GameObject> target_;
};

/// What the game's state was as a session ended.
struct Seen {
    bool inCar = false;
    bool inHisCar = false;
    /// How far the player's own car stands from where the game parked it.
    float carMoved = 0.f;
    bool pauseOpen = true;
    int coins = 0;
    float timeScale = 0.f;
};

std::string LastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

/// Runs a command, returning its exit status and standard output.
int Shell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

/// The pixels of a PNG written by the game (8-bit RGB, rows unfiltered or "Up"-filtered).
bool ReadPng(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = engine::DecodePng(bytes);
    if (!picture) return false;
    w = picture->width;
    h = picture->height;
    rgb.clear();
    for (std::size_t i = 0; i + 3 < picture->rgba.size(); i += 4) rgb.insert(rgb.end(), &picture->rgba[i], &picture->rgba[i] + 3);
    return true;
}

/// A command started now whose output and exit status are collected later.
class Background {
public:
    explicit Background(const std::string& command) : pipe_(popen((command + " 2>&1").c_str(), "r")) {}
    ~Background() { Wait(); }
    int Wait() {
        if (!pipe_) return status_;
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe_)) output_.append(buffer.data(), n);
        const int status = pclose(pipe_);
        pipe_ = nullptr;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    [[nodiscard]] const std::string& output() const { return output_; }

private:
    FILE* pipe_ = nullptr;
    std::string output_;
    int status_ = -1;
};

/// One recorded session, made once for the suite: the code player's live game, recorded; then its
/// replay in a window (another process, with a screenshot) and headless (here), side by side.
class PlayRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<gangcity::testing::TempDir>();
        recording_ = (folder_->path() / "session.gcrec").string();
        Driver driver;
        PlayOptions options;
        options.seed = 7;
        options.recordFile = recording_;
        options.headless = true;
        options.maxFrames = 60 * 180;
        // The session ends a second after the driver is done.
        int after = -1;
        options.player = [&driver, &after](engine::Engine& engine, std::vector<InputEvent>& out) {
            driver(engine, out);
            if (driver.done() && after < 0) after = static_cast<int>(engine.frameCount()) + 60;
            return after < 0 || static_cast<int>(engine.frameCount()) < after;
        };
        std::ostringstream out, err;
        liveStatus_ = RunPlay(options, out, err);
        liveOut_ = out.str() + err.str();
        sawPause_ = driver.sawPause;
        sawRevive_ = driver.sawRevive;
        coinsAtStart_ = driver.coinsAtStart;
        if (liveStatus_ != 0) return;

        // The windowed replay (a real window on a virtual display where there is one, SDL's own off-screen
        // window otherwise) runs in another process while the headless one runs here, when a test of
        // this suite looks at it.
        shot_ = (folder_->path() / "shot.png").string();
        const std::string windowed = std::string(GANGCITY_BINARY) + " play --replay " + recording_ + " --fast --screenshot " +
                                     shot_ + " --at " + std::to_string(after - 10);
        std::unique_ptr<Background> window;
        if (Selected("AWindowedReplayEndsAsTheHeadlessOneAndItsScreenshotShowsTheCoins"))
            window = std::make_unique<Background>(HaveXvfb() ? "xvfb-run -a " + windowed : "SDL_VIDEODRIVER=offscreen " + windowed);
        seen_ = Replay(recording_, headlessOut_);
        if (window) {
            windowStatus_ = window->Wait();
            windowOut_ = window->output();
        }
    }
    static void TearDownTestSuite() { folder_.reset(); }

    /// Whether the test of this suite named `name` runs in this process.
    static bool Selected(const char* name) {
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        for (int i = 0; suite && i < suite->total_test_count(); ++i)
            if (const ::testing::TestInfo* t = suite->GetTestInfo(i); std::string(t->name()) == name) return t->should_run();
        return true;
    }

    static Seen Replay(const std::string& file, std::string& output) {
        Seen seen;
        PlayOptions options;
        options.replayFile = file;
        options.headless = true;
        options.atEnd = [&seen](engine::Engine& engine) {
            GameManager* gm = GameManager::Instance.get();
            if (!gm) return;
            seen.inCar = gm->InCar;
            seen.inHisCar = gm->InCar && gm->CurrentVehicle && gm->CurrentVehicle == gm->PlayerCar;
            if (gm->PlayerCar && gm->PlayerCarHouseSp) {
                const glm::vec3 at = gm->PlayerCar->transform().position();
                const glm::vec3 home = gm->PlayerCarHouseSp->transform().position();
                seen.carMoved = glm::distance(glm::vec2(at.x, at.z), glm::vec2(home.x, home.z));
            }
            seen.pauseOpen = gm->PausePanel && gm->PausePanel->activeInHierarchy();
            seen.coins = DATASAVER::instance().Coins();
            seen.timeScale = engine.timeScale();
        };
        std::ostringstream out, err;
        replayStatus_ = RunPlay(options, out, err);
        output = out.str() + err.str();
        return seen;
    }

    static std::unique_ptr<gangcity::testing::TempDir> folder_;
    static std::string recording_;
    static std::string shot_;
    static int liveStatus_;
    static int replayStatus_;
    static int windowStatus_;
    static std::string liveOut_;
    static std::string headlessOut_;
    static std::string windowOut_;
    static bool sawPause_;
    static bool sawRevive_;
    static int coinsAtStart_;
    static Seen seen_;
};

std::unique_ptr<gangcity::testing::TempDir> PlayRecording::folder_;
std::string PlayRecording::recording_;
std::string PlayRecording::shot_;
int PlayRecording::liveStatus_ = -1;
int PlayRecording::replayStatus_ = -1;
int PlayRecording::windowStatus_ = -1;
std::string PlayRecording::liveOut_;
std::string PlayRecording::headlessOut_;
std::string PlayRecording::windowOut_;
bool PlayRecording::sawPause_ = false;
bool PlayRecording::sawRevive_ = false;
int PlayRecording::coinsAtStart_ = 0;
Seen PlayRecording::seen_;

// The revive for coins costs this much.
constexpr int kReviveCost = 1000;

TEST_F(PlayRecording, TheReplayEndsInACarWithHisOwnDrivenOffThePanelClosedAndOneReviveCharged) {
    ASSERT_EQ(liveStatus_, 0) << liveOut_;
    ASSERT_EQ(replayStatus_, 0) << headlessOut_;
    EXPECT_TRUE(sawPause_) << "Esc opened the pause panel";
    EXPECT_TRUE(sawRevive_) << "the revive panel came and was tapped";
    EXPECT_TRUE(seen_.inCar);
    EXPECT_TRUE(seen_.inHisCar) << "back in his own car";
    EXPECT_GT(seen_.carMoved, 50.f) << "his car was driven off";
    EXPECT_FALSE(seen_.pauseOpen);
    EXPECT_EQ(seen_.timeScale, 1.f) << "closing the pause panel lets time run again";
    ASSERT_GE(coinsAtStart_, kReviveCost);
    EXPECT_EQ(seen_.coins, coinsAtStart_ - kReviveCost) << "two taps on the revive charge it once";
    // The live game and its replay end in the same state.
    EXPECT_EQ(LastLine(headlessOut_), LastLine(liveOut_));
}

TEST_F(PlayRecording, AWindowedReplayEndsAsTheHeadlessOneAndItsScreenshotShowsTheCoins) {
    ASSERT_EQ(liveStatus_, 0) << liveOut_;
    ASSERT_EQ(windowStatus_, 0) << windowOut_;
    EXPECT_EQ(LastLine(windowOut_), LastLine(headlessOut_));
    EXPECT_NE(LastLine(windowOut_).find("state hash "), std::string::npos);

    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(ReadPng(shot_, w, h, rgb));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // The coin read-out's text is drawn in gold: the region holds its letters.
    const frontend::Box coins = frontend::Screen::CoinReadout();
    int gold = 0;
    for (int y = static_cast<int>(coins.y); y < static_cast<int>(coins.y + coins.h); ++y)
        for (int x = static_cast<int>(coins.x); x < static_cast<int>(coins.x + coins.w); ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
            gold += p[0] > 200 && p[1] > 170 && p[2] < 120;
        }
    EXPECT_GT(gold, 40);
}

TEST(PlayErrors, BadRecordingsAndNoDisplayExitWithTwo) {
    gangcity::testing::TempDir folder;
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", "gangcity-play-recording 1\nseed 3\n4 key-down \"W\"\n", "truncated"},
        {"another version", "gangcity-play-recording 9\nend 3\n", "format version 9"},
        {"malformed", "gangcity-play-recording 1\n4 key-down\nend 9\n", "line 2"},
    };
    for (const Case& c : cases) {
        const std::string file = (folder.path() / "bad.gcrec").string();
        std::ofstream(file) << c.text;
        std::string output;
        EXPECT_EQ(Shell(std::string(GANGCITY_BINARY) + " play --headless --replay " + file, output), 2) << c.name;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.name << ": " << output;
    }
    std::string output;
    EXPECT_EQ(Shell("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + std::string(GANGCITY_BINARY) +
                        " play --frames 1",
                    output),
              2);
    EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
}

// A game given no data folder makes a fresh one with mkdtemp: a TMPDIR that names nothing usable is an
// error that says so, with exit status 2, never an uncaught exception; a usable one is left as it was.
TEST(PlayErrors, ATemporaryFolderThatCannotBeUsedIsAClearErrorWithExitTwo) {
    gangcity::testing::TempDir folder;
    const std::string recording = (folder.path() / "short.gcrec").string();
    std::ofstream(recording) << "gangcity-play-recording 1\nseed 3\nend 2\n";
    const char* given = std::getenv("TMPDIR");
    const std::string before = given ? given : "";
    std::filesystem::create_directory(folder.path() / "tmp");
    struct Case {
        std::string tmpdir;
        int status;
    };
    const Case cases[] = {
        {(folder.path() / "no-such-folder").string(), 2},
        {recording, 2},
        {(folder.path() / "tmp").string(), 0},
    };
    for (const Case& c : cases) {
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        PlayOptions options;
        options.replayFile = recording;
        options.headless = true;
        std::ostringstream out, err;
        int status = -1;
        EXPECT_NO_THROW(status = RunPlay(options, out, err)) << c.tmpdir;
        EXPECT_EQ(status, c.status) << c.tmpdir << ": " << err.str();
        if (c.status != 0) EXPECT_NE(err.str().find("TMPDIR"), std::string::npos) << err.str();
    }
    if (given) ::setenv("TMPDIR", before.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "tmp")) << "the game's own folder is removed";
}

}  // namespace
}  // namespace game::app
