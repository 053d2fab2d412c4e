/*
 * Runs the game live or from a recording, one fixed step per loop pass, and prints a hash of the
 * final state. Prepare settles the session's conditions, and Run then feeds inputs, steps the
 * engine, draws and keeps pace. Live inputs, from the window or from the player callback, go
 * through Apply, which notes the frame they arrive on; a replay sends them through Apply again on
 * that same frame. Both modes take their settings from one Recording, so that a replay starts
 * under the conditions of its live session.
 */
#include "app/play_command.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/game_hooks.hpp"
#include "app/state_hash.hpp"
#include "app/temp_folder.hpp"
#include "frontend/controls.hpp"
#include "frontend/recording.hpp"
#include "frontend/screen.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/scenes.hpp"

namespace game::app {

namespace {

using frontend::InputEvent;

/// An SDL event as an input of the recording; false for events that are not a player's input.
bool ToInput(const SDL_Event& e, int width, int height, InputEvent& out) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Holding a key down makes SDL send repeats; dropping them leaves one press and one
            // release per key.
            if (e.key.repeat) return false;
            out.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            // Keys are stored by SDL's name for them. A key without a name could not be told apart
            // later, so it is refused.
            out.key = SDL_GetKeyName(e.key.keysym.sym);
            return !out.key.empty();
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A finger's own events stand for it; SDL's mouse copies of them would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
            out.id = e.button.button;
            out.x = static_cast<float>(e.button.x);
            out.y = static_cast<float>(e.button.y);
            return true;
        case SDL_MOUSEMOTION:
            // Only drags matter (sliders); a free mouse would fill the file.
            if (e.motion.which == SDL_TOUCH_MOUSEID || (e.motion.state & SDL_BUTTON_LMASK) == 0) return false;
            out.kind = InputEvent::Kind::MouseMove;
            out.id = SDL_BUTTON_LEFT;
            out.x = static_cast<float>(e.motion.x);
            out.y = static_cast<float>(e.motion.y);
            return true;
        case SDL_MOUSEWHEEL:
            if (e.wheel.y == 0) return false;
            out.kind = InputEvent::Kind::Wheel;
            // Only the direction is kept: a scroll of 3 gives 1 and a scroll of -2 gives -1.
            // Purely sideways scrolling was refused above.
            out.id = e.wheel.y > 0 ? 1 : -1;
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            // The reverse of the mouse case: touches that SDL makes up from the mouse are dropped,
            // since the mouse events already stand for them.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            out.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::FingerDown
                       : e.type == SDL_FINGERUP ? InputEvent::Kind::FingerUp
                                                : InputEvent::Kind::FingerMove;
            out.id = static_cast<std::int64_t>(e.tfinger.fingerId);
            // SDL gives finger positions as fractions of the window, while mouse positions are in
            // window coordinates. Both are passed on unchanged, so a reader must look at the kind
            // before using x and y.
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            return true;
        default:
            return false;
    }
    (void)width;
    (void)height;
}

// Owns all that one run needs, from the settings to the final hash. Prepare must succeed before
// Layout or Apply is used, because both dereference the engine. The options and streams are held
// by reference and must outlive the session.
class PlaySession {
public:
    PlaySession(const PlayOptions& options, std::ostream& out, std::ostream& err) : options_(options), out_(out), err_(err) {}
    ~PlaySession() {
        // The order matters. The screen was given a pointer to the city, which is still alive here
        // because members are destroyed after this body. The engine quits before it is destroyed,
        // and the temporary folder, its data folder, goes after it. SDL's video is closed last. A
        // failed Prepare may leave some of these null.
        screen_.reset();
        if (engine_) {
            engine_->Quit();
            engine_.reset();
        }
        temp_.reset();
        if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int Run();

private:
    bool Prepare();
    /// Applies an input now and, when recording, writes it down.
    void Apply(const InputEvent& e);
    // Uses the recorded size, so a replay lays the panels out for the same dimensions as the live
    // session.
    void Layout() { panels_ = frontend::LayoutPanels(*engine_, recording_.width, recording_.height); }

    const PlayOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    // Filled from the options in a live game and from the file in a replay; after that, the
    // settings it holds are read from here in both modes.
    frontend::Recording recording_;
    bool replaying_ = false;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<frontend::Controls> controls_;
    std::unique_ptr<frontend::Screen> screen_;
    // Stays null when the city cannot be loaded; the session carries on, and the screen is opened
    // without it.
    std::unique_ptr<CityData> city_;
    // Rebuilt by Layout before every input and every drawing, since either may follow a change in
    // the game's interface.
    std::vector<frontend::PanelView> panels_;
    std::unique_ptr<TempFolder> temp_;
    // True when the run has a window. It switches on event polling, regular drawing and pacing,
    // and tells the destructor to close SDL's video.
    bool sdlVideo_ = false;
};

// Builds the session in dependent order: recording, city, screen, engine, services, scene,
// controls. On failure it writes a message and returns false, leaving whatever was already built
// to the destructor.
bool PlaySession::Prepare() {
    if (!options_.replayFile.empty()) {
        std::ifstream in(options_.replayFile, std::ios::binary);
        if (!in) {
            err_ << "gangcity play: cannot read the recording '" << options_.replayFile << "'\n";
            return false;
        }
        std::string error;
        auto read = frontend::ReadRecording(in, error);
        if (!read) {
            err_ << "gangcity play: " << options_.replayFile << ": " << error << "\n";
            return false;
        }
        recording_ = std::move(*read);
        replaying_ = true;
    } else {
        recording_.seed = options_.seed;
        recording_.width = options_.width;
        recording_.height = options_.height;
        recording_.memoryMb = options_.device.systemMemorySize;
        recording_.culture = options_.device.culture;
        // Only whether the device is online is kept, not the kind of connection.
        recording_.online = options_.device.reachability != engine::NetworkReachability::NotReachable;
        recording_.adSeconds = options_.adSeconds;
    }
    // A live game without a window has no source of input unless the caller supplies a player.
    if (!replaying_ && options_.headless && !options_.player) {
        err_ << "gangcity play: --headless needs --replay FILE (a live game needs its window)\n";
        return false;
    }

    auto loaded = std::make_unique<CityLoadResult>(LoadCity(DefaultCityPath()));
    if (loaded->ok) city_ = std::make_unique<CityData>(std::move(loaded->city));

    const bool window = !options_.headless;
    // A headless run opens a screen without a window, and only when a screenshot is wanted.
    const bool picture = options_.headless && !options_.screenshotFile.empty();
    if (window || picture) {
        if (window) sdlVideo_ = true;
        frontend::ScreenOptions so;
        so.width = recording_.width;
        so.height = recording_.height;
        so.window = window;
        so.software = options_.software;
        // A replay does not wait for the display, which would hold back one that is asked to run
        // fast.
        so.vsync = !replaying_;
        std::string error;
        screen_ = frontend::Screen::Open(so, city_.get(), error);
        if (!screen_) {
            err_ << "gangcity play: " << error << "\n";
            return false;
        }
    }

    engine::EngineSettings settings;
    // The device starts from the options, then the recorded values overwrite the fields they
    // cover. Live games go through the same step: one started on mobile data also runs as a local
    // network connection, just as its replay will.
    settings.seed = recording_.seed;
    settings.device = options_.device;
    settings.device.systemMemorySize = recording_.memoryMb;
    settings.device.culture = recording_.culture;
    settings.device.reachability = recording_.online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : engine::NetworkReachability::NotReachable;
    settings.device.screenWidth = recording_.width;
    settings.device.screenHeight = recording_.height;
    settings.cacheFolder = SharedCacheFolder();
    if (options_.dataFolder.empty()) {
        // Without a data folder of its own, the run gets a temporary one, held by the session for
        // as long as the engine uses it.
        temp_ = std::make_unique<TempFolder>("gangcity-play-");
        if (!temp_->ok()) {
            err_ << "gangcity play: " << temp_->error() << "\n";
            return false;
        }
        settings.dataFolder = temp_->path().string();
    } else {
        settings.dataFolder = options_.dataFolder;
    }
    engine_ = std::make_unique<engine::Engine>(settings);
    // The wall clock of the day timers: a replay starts where the recorded session started.
    if (replaying_) engine_->clock().SetTicks(recording_.clockTicks);
    else recording_.clockTicks = engine_->clock().NowTicks();
    // Services and ad settings come before the title scene, so the game's first ad requests
    // already meet the chosen fill and duration.
    InstallGameServices(*engine_);
    if (recording_.online)
        for (const char* kind : {"rewarded", "rewardedint", "interstitial", "banner"}) SetAdFill(*engine_, kind, true);
    SetAdDuration(*engine_, recording_.adSeconds);
    scenes::SceneOptions sceneOptions;
    scenes::RegisterScenes(*engine_, sceneOptions);
    engine_->LoadSceneImmediate(scenes::kTitle);
    controls_ = std::make_unique<frontend::Controls>(recording_.width, recording_.height);
    return true;
}

// The input is stamped with the number of the frame about to be stepped, which is what a replay
// compares against. The panels are laid out anew for each input because an earlier one in the same
// frame may have opened or closed some.
void PlaySession::Apply(const InputEvent& e) {
    if (!replaying_) recording_.inputs.push_back({engine_->frameCount(), e});
    Layout();
    controls_->Apply(*engine_, e, panels_);
}

int PlaySession::Run() {
    if (!Prepare()) return 2;
    // Index of the next recorded input. It only moves forward, so the recording's inputs must be
    // in frame order.
    std::size_t next = 0;
    bool quit = false;
    // A fast replay, a run driven by the player callback and a run without a window go as fast as
    // they can.
    const bool paced = sdlVideo_ && !options_.fast && !options_.player;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    std::uint64_t paceFrame = 0;
    Uint64 lastShown = 0;
    Uint64 showTook = 0;
    bool shot = false;
    while (!quit) {
        const std::uint64_t frame = engine_->frameCount();
        // With 600 recorded frames, frame 599 is the last one stepped, and the loop ends when the
        // count reads 600.
        if (replaying_ && frame >= recording_.frames) break;
        if (options_.maxFrames > 0 && frame >= options_.maxFrames) break;
        if (sdlVideo_) {
            SDL_Event e;
            // A replay drains the queue as well, so that its window can be closed, but takes no
            // input from it.
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                InputEvent input;
                if (!replaying_ && ToInput(e, recording_.width, recording_.height, input)) Apply(input);
            }
            if (quit) break;
        }
        // The callback's inputs pass through Apply like those of the window, so they are recorded
        // too. They are applied even when it asks to stop.
        if (!replaying_ && options_.player) {
            std::vector<InputEvent> given;
            const bool goOn = options_.player(*engine_, given);
            for (const InputEvent& e : given) Apply(e);
            if (!goOn) break;
        }
        // Inputs go in before the controls and the step, as in a live game; applying them later
        // would let the replay drift from the recorded run.
        if (replaying_)
            for (; next < recording_.inputs.size() && recording_.inputs[next].frame == frame; ++next)
                Apply(recording_.inputs[next].event);
        controls_->Frame(*engine_);
        engine_->Step(engine::Engine::kFrameTime);

        // The count is read after the step, so it tells how many frames have been completed.
        // Asking for frame 0 therefore gives a picture after the first step, and `shot` keeps it
        // to a single picture.
        const bool wantShot = !options_.screenshotFile.empty() && !shot &&
                              static_cast<std::int64_t>(engine_->frameCount()) >= options_.screenshotFrame;
        // A fast replay shows a frame once a display refresh's worth of time (and no less than the last
        // frame took to show) has gone into running the game since, not every frame it runs: drawing
        // frames no one could see would only slow it down, and it never spends more of its time showing
        // than running. The drawing changes nothing of the game.
        bool show = sdlVideo_;
        if (show && options_.fast)
            show = frame == 0 || SDL_GetPerformanceCounter() - lastShown >= std::max<Uint64>(frequency / 60, showTook);
        // A wanted screenshot forces a drawing even when this frame would not be shown, as in
        // headless runs.
        if (screen_ && (show || wantShot)) {
            const Uint64 showStart = SDL_GetPerformanceCounter();
            Layout();
            screen_->Draw(*engine_, panels_, *controls_);
            if (wantShot) {
                std::string error;
                if (!screen_->SavePng(options_.screenshotFile, error)) {
                    err_ << "gangcity play: cannot save the screenshot: " << error << "\n";
                    return 1;
                }
                shot = true;
                out_ << "screenshot " << options_.screenshotFile << " at frame " << engine_->frameCount() << "\n";
            }
            screen_->Present();
            lastShown = SDL_GetPerformanceCounter();
            // Covers layout, drawing, any saving and presenting, so slow drawing widens the gap
            // before a fast replay shows its next frame.
            showTook = lastShown - showStart;
        }
        // A live game (and a windowed replay, unless asked to run fast) keeps to real time: one engine
        // frame per 1/60 s; a machine that falls behind plays slower rather than in bursts.
        if (paced) {
            // Frame 30 is due at 0.5 s; reached at 0.48 s, it waits 20 ms. Small delays are made
            // up by not waiting. Beyond 0.25 s the debt is dropped: at 10 s with the counter at
            // 540, due at 9 s, the counter jumps to 600.
            ++paceFrame;
            const double now = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
            const double due = static_cast<double>(paceFrame) * engine::Engine::kFrameTime;
            if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000.0));
            else if (now - due > 0.25) paceFrame = static_cast<std::uint64_t>(now / engine::Engine::kFrameTime);
        }
    }
    if (replaying_ && engine_->frameCount() < recording_.frames) {
        err_ << "gangcity play: the window was closed before the replay ended\n";
    }
    // A screenshot that was never reached is reported but leaves the exit status alone.
    if (!options_.screenshotFile.empty() && !shot)
        err_ << "gangcity play: frame " << options_.screenshotFrame << " was never reached; no screenshot\n";
    // Taken before the closing callback, so nothing the callback does to the engine can alter the
    // printed hash.
    const std::uint64_t hash = GameStateHash(*engine_);
    if (options_.atEnd) options_.atEnd(*engine_);
    if (!replaying_ && !options_.recordFile.empty()) {
        // The length is known only now; it tells a replay where to stop, even when no input came
        // near the end.
        recording_.frames = engine_->frameCount();
        std::ofstream file(options_.recordFile, std::ios::binary | std::ios::trunc);
        frontend::WriteRecording(file, recording_);
        if (!file) {
            err_ << "gangcity play: cannot write the recording '" << options_.recordFile << "'\n";
            return 1;
        }
    }
    // A live run and its replay can be compared by this line. It is not printed when saving the
    // screenshot or the recording has failed.
    out_ << "state hash " << HashText(hash) << "\n";
    return 0;
}

}  // namespace

int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    PlaySession session(options, out, err);
    return session.Run();
}

}  // namespace game::app
