/*
 * Runs CrossPromotionManager and ShowCP against a local file host and checks what reaches the
 * screen and the store button. The manager builds four entries from a base address and a game
 * folder, then downloads for each a store link and a picture address, and finally the picture.
 * Tiles either fetch their own entry when shown before those downloads end, or read the stored one
 * afterwards. Tests therefore put files on the host first, create the manager, then the tiles, and
 * step frames to let the downloads move on.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/online/file_host.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/raw_image.hpp"
#include "platform/ui.hpp"
#include "platform/web.hpp"
#include "services/cross_promotion_manager.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

// The position here is the entry index throughout: folder 2 belongs to _links[2] and serves a link
// ending in game2. Reordering the folders breaks the address checks.
const char* const kEntryFolders[] = {"/main/Dialogues/Ad1/", "/main/Dialogues/Ad2/", "/main/MainMenuAds/Ad1/",
                                     "/main/MainMenuAds/Ad2/"};

// Encodes a uniform square picture. The pixel buffer holds four bytes per pixel, so the default
// side of 4 needs 64 bytes, and the tests recognise the decoded picture by its width of 4.
std::string Png(int side = 4) {
    engine::Texture t;
    t.width = t.height = side;
    t.rgba.assign(static_cast<std::size_t>(side * side * 4), 200);
    return engine::EncodePng(t);
}

class CrossPromotion : public ServicesTest {
protected:
    engine::StaticFileHost host;
    engine::Web& web = engine.Service<engine::Web>();

    CrossPromotion() {
        EXPECT_TRUE(host.Start());
        // Kept below the 0.5 delay of the timed-out row in BadAnswers, so that answer arrives too
        // late.
        web.SetTimeout(0.3);
    }

    std::string Base() const { return host.Address() + "/acct/"; }
    // The gc folder is fixed here, so served files are found only by a manager that keeps the
    // default name.
    std::string Folder(int i) const { return "/acct/gc" + std::string(kEntryFolders[i]); }

    /// Serves sound files for every entry: a store page per entry and one picture.
    void ServeAll() {
        host.Set("/pics/p.png", 200, Png(), "image/png");
        for (int i = 0; i < 4; ++i) {
            // The trailing line break here, and the blanks around the picture address below, make
            // the downloads prove that bodies are trimmed before use.
            host.Set(Folder(i) + "PsUrl.txt", 200, fmt::format("market://details?id=game{}\n", i));
            host.Set(Folder(i) + "ImgUrl.txt", 200, fmt::format(" {}/pics/p.png\r\n", host.Address()));
        }
    }

    CrossPromotionManager& Manager(const std::string& name = "gc", std::string base = {}) {
        // Name and base are set while the batch is alive, because the entries are built from them
        // and a test reads _links straight after this returns, with no frame in between.
        engine::Engine::ConstructionBatch batch;
        auto& m = engine::GameObject::Create("CrossPromotionManager").AddComponent<CrossPromotionManager>();
        m.CPName = name;
        m.baseAddress = base.empty() ? Base() : base;
        return m;
    }

    /// A tile as the scenes build it: YourRawImage (picture and button, hidden) with its first child Frame.
    ShowCP& Tile(const std::string& name, bool active = true) {
        engine::Engine::ConstructionBatch batch;
        engine::GameObject& o = engine::GameObject::Create(name);
        // The object stays inactive until its picture, button and frame are wired, so the tile
        // first becomes active with YourRawImage already set.
        o.SetActive(false);
        auto& tile = o.AddComponent<ShowCP>();
        engine::GameObject& image = engine::GameObject::Create("YourRawImage", &o.transform());
        image.SetActive(false);
        image.AddComponent<engine::RawImage>();
        auto& button = image.AddComponent<engine::Button>();
        // The button starts disabled, so a tile that turns out tappable must have been enabled by
        // ShowCP itself.
        button.interactable = false;
        button.onClick.AddSceneBinding(engine::Bind(&tile, &ShowCP::OpenLink));
        engine::GameObject::Create("Frame", &image.transform()).SetActive(false);
        tile.YourRawImage = &image;
        if (active) o.SetActive(true);
        return tile;
    }

    bool Tappable(ShowCP& tile) {
        auto* b = tile.YourRawImage->GetComponent<engine::Button>();
        return b->IsClickable();
    }
    /// Enough frames for the manager's three chains of one download per frame.
    void Downloads() { engine.Frames(14); }
};

TEST_F(CrossPromotion, EntriesAreBuiltWhenTheManagerIsCreatedFromTheBaseAndTheGamesFolder) {
    struct Case {
        std::string name;
        bool error;
    };
    // The one-letter name logs exactly one error, yet its four entries are still built from it.
    for (const Case& c : {Case{"gc", false}, Case{"g", true}}) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        // Clears the registered instance so that this manager is not taken for a duplicate, which
        // would destroy itself.
        CrossPromotionManager::instance.reset();
        CrossPromotionManager& m = Manager(c.name, "https://files.example/acct/");
        EXPECT_EQ(log.Contains("Enter a valid CP Name"), c.error);
        EXPECT_EQ(log.ErrorCount(), c.error ? 1 : 0);
        ASSERT_EQ(m._links.size(), 4u) << "built even with a short name";
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m._links[static_cast<std::size_t>(i)].PlayStoreLink,
                      "https://files.example/acct/" + c.name + kEntryFolders[i] + "PsUrl.txt");
            EXPECT_EQ(m._links[static_cast<std::size_t>(i)].IconLink,
                      "https://files.example/acct/" + c.name + kEntryFolders[i] + "ImgUrl.txt");
        }
        EXPECT_EQ(m.tempHolders.size(), 4u);
        engine::Destroy(m.gameObject());
        engine.Frames(1);
    }
}

TEST_F(CrossPromotion, LogsCarryOneLineOfABodyCutToEightyCharacters) {
    const std::string body = std::string(100, 'a') + "\nsecond line\x01";
    const std::string line = CrossPromotionManager::LogLine(body);
    EXPECT_EQ(line, std::string(80, 'a') + "...");
    // The tab becomes a space and the text stops at the first line break, so nothing after it is
    // logged.
    EXPECT_EQ(CrossPromotionManager::LogLine("ok\tthen\r\nmore"), "ok then");
    // Repeats the check through a real download: 100 characters must appear as 80 plus dots, and
    // the second line must be absent.
    host.Set("/acct/gc/main/Dialogues/Ad1/PsUrl.txt", 200, std::string(100, 'x') + "\nsecret");
    engine::LogCapture log;
    Manager();
    Downloads();
    EXPECT_TRUE(log.Contains(std::string(80, 'x') + "..."));
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(CrossPromotion, TheStartUpDownloadsFillEveryEntryAndADuplicateManagerGoesAway) {
    ServeAll();
    CrossPromotionManager& m = Manager();
    // Held through a Ref, which tests false once the component is destroyed; a plain reference
    // would dangle after the next frame.
    engine::Ref<CrossPromotionManager> second(&Manager());
    engine.Frames(1);
    EXPECT_FALSE(second) << "a duplicate destroys itself";
    EXPECT_EQ(CrossPromotionManager::instance.get(), &m);
    Downloads();
    EXPECT_EQ(m.CompleteEntries(), 4);
    EXPECT_EQ(*m._links[2].Depotlink, "market://details?id=game2") << "trimmed";
    EXPECT_EQ(m.tempHolders[3], host.Address() + "/pics/p.png");
    EXPECT_EQ(m._links[0].IconTexture->width, 4);
}

struct BadAnswer {
    const char* what;
    /// Which file is bad: the store address (true) or the picture (false).
    bool store;
    int status;
    std::string body;
    double delay = 0;
    bool down = false;
};

// The parameter is a row number, not a row, because the rows contain the address and port of a
// host that exists only once the fixture is built.
class BadAnswers : public CrossPromotion, public ::testing::WithParamInterface<int> {};

TEST_P(BadAnswers, ABadAnswerLeavesItsEntryWithoutItAndTheTileNotTappable) {
    const std::string h = host.Address();
    // Each row spoils one thing and leaves the rest plausible. The oversize link has the right
    // scheme and fails by length alone, while the picture rows change just the scheme, host name
    // or port of an address that would otherwise match the host.
    const std::vector<BadAnswer> table = {
        {"store non-2xx", true, 500, "market://details?id=x"},
        {"store blank", true, 200, "  \n "},
        {"store oversize", true, 200, "market://details?id=" + std::string(3000, 'x')},
        {"store relative", true, 200, "details?id=x"},
        {"store wrong scheme", true, 200, "http://store.example/x"},
        {"store https host not allowed", true, 200, "https://store.example/x"},
        {"picture address non-2xx", false, 404, h + "/pics/p.png"},
        {"picture address relative", false, 200, "/pics/p.png"},
        {"picture wrong scheme", false, 200, "https://127.0.0.1:" + std::to_string(host.Port()) + "/pics/p.png"},
        {"picture wrong host", false, 200, "http://localhost:" + std::to_string(host.Port()) + "/pics/p.png"},
        {"picture wrong port", false, 200, "http://127.0.0.1:1/pics/p.png"},
        {"picture undecodable", false, 200, h + "/pics/text.png"},
        {"picture oversize", false, 200, h + "/pics/huge.png"},
        {"picture address timed out", false, 200, h + "/pics/p.png", 0.5},
        {"host refused", true, 200, "", 0, true},
    };
    const BadAnswer& c = table[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    ServeAll();
    host.Set("/pics/text.png", 200, "not a picture", "image/png");
    host.Set("/pics/huge.png", 200, std::string(600 * 1024, 'x'), "image/png");
    // Replaces one file in all four entries, so it must come after ServeAll. For a store row the
    // picture stays good, and for a picture row the link does.
    for (int i = 0; i < 4; ++i)
        host.Set(Folder(i) + (c.store ? "PsUrl.txt" : "ImgUrl.txt"), c.status, c.body, "text/plain", c.delay);
    if (c.down) host.Down();
    CrossPromotionManager& m = Manager();
    // One tile is created before any download has finished and the other after all have, so both
    // the tile's own fetch and the stored entry meet the bad answer.
    ShowCP& early = Tile("Early");
    Downloads();
    engine.Frames(4);
    ShowCP& late = Tile("Late");
    engine.Frames(4);
    for (const Links& l : m._links) {
        if (c.store || c.down) {
            EXPECT_FALSE(l.Depotlink);
        }
        if (!c.store || c.down) {
            EXPECT_FALSE(l.IconTexture);
        }
    }
    if (!c.store && !c.down) {
        EXPECT_TRUE(m._links[0].Depotlink) << "the sound file of the entry is kept";
    }
    for (ShowCP* tile : {&early, &late}) {
        EXPECT_FALSE(Tappable(*tile));
        // A bad link still leaves the picture visible but not tappable, whereas a bad picture
        // hides the tile even though its link is good. The refused host is marked as a store row
        // too, hence the extra test of down.
        EXPECT_EQ(tile->IsPictureShown(), c.store && !c.down);
        EXPECT_EQ(tile->YourRawImage->activeSelf(), tile->IsPictureShown());
    }
    EXPECT_TRUE(engine.Service<engine::System>().OpenedURLs().empty());
}

// Range excludes its end, giving 0 to 14 for the fifteen rows. The end must change with the table:
// too low skips rows, too high indexes past the last one.
INSTANTIATE_TEST_SUITE_P(Table, BadAnswers, ::testing::Range(0, 15));

TEST_F(CrossPromotion, ATileShownEarlyFetchesItsOwnEntryAndALateOneUsesTheStoredEntry) {
    ServeAll();
    Manager();
    ShowCP& early = Tile("Early");
    EXPECT_FALSE(early.YourRawImage->activeSelf());
    EXPECT_FALSE(Tappable(early));
    const int before = web.RequestCount();
    engine.Frames(3);
    EXPECT_TRUE(early.IsPictureShown()) << "its own downloads: address, then picture";
    EXPECT_TRUE(early.YourRawImage->transform().children().front()->gameObject().activeSelf()) << "the frame shows";
    EXPECT_TRUE(Tappable(early));
    Downloads();
    // Counted after the manager and the early tile are done, so any later rise could come only
    // from the late tile.
    const int settled = web.RequestCount();
    EXPECT_GT(settled, before);
    ShowCP& late = Tile("Late");
    EXPECT_TRUE(late.IsPictureShown()) << "at once, from the stored entry";
    EXPECT_TRUE(Tappable(late));
    EXPECT_EQ(web.RequestCount(), settled) << "no download";
    ASSERT_TRUE(late.YourRawImage->GetComponent<engine::Button>()->Click());
    const auto& opened = engine.Service<engine::System>().OpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // Each served link ends in its entry index, so this ties the opened address to the entry the
    // tile is showing.
    EXPECT_EQ(opened[0], "market://details?id=game" + std::to_string(late.CpID));
}

TEST_F(CrossPromotion, ATileDestroyedMidDownloadOrWithoutEntriesHarmsNothing) {
    ServeAll();
    {
        // With no manager created yet there are no entries to read, and stepping or opening the
        // link must simply do nothing harmful.
        ShowCP& lonely = Tile("Lonely");
        engine.Frames(2);
        EXPECT_FALSE(lonely.YourRawImage->activeSelf()) << "no manager: the tile stays hidden";
        lonely.GetNextTexture();
        lonely.OpenLink();
    }
    CrossPromotionManager& m = Manager();
    ShowCP& doomed = Tile("Doomed");
    // Destroyed before a frame has run since its creation; the manager's own downloads must still
    // complete all four entries.
    engine::Destroy(doomed.gameObject());
    Downloads();
    EXPECT_EQ(m.CompleteEntries(), 4);
    ShowCP& tile = Tile("Tile");
    // Six steps over four entries go past the end at least once, so CpID has to come back into 0
    // to 3.
    for (int i = 0; i < 6; ++i) {
        tile.GetNextTexture();
        EXPECT_GE(tile.CpID, 0);
        EXPECT_LT(tile.CpID, 4);
    }
}

}  // namespace
}  // namespace game::testing
