/*
 * Builds four promotion entries and fills each with a store page address and a picture, both
 * reached through small text files on a file host. After Start the manager runs two download
 * chains side by side: one walks the store addresses, the other collects the picture addresses and
 * then fetches the pictures. Tiles reach the same entries through `instance`, draw one at random,
 * and request what that entry still lacks, writing accepted results back so later tiles can reuse
 * them. Awake must have built the entries before a tile is enabled, or the tile stays hidden.
 * Answers arrive later, so callbacks look their objects up again before using them.
 */
#include "services/cross_promotion_manager.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/ui.hpp"

namespace game {

using engine::Log;

engine::Ref<CrossPromotionManager> CrossPromotionManager::instance;

GANGCITY_DESCRIBE(CrossPromotionManager, engine::Behaviour) {
    using C = CrossPromotionManager;
    t.Field("CPName", &C::CPName)
        .Field("baseAddress", &C::baseAddress)
        .Op("EntryCount", &C::EntryCount)
        .Op("CompleteEntries", &C::CompleteEntries);
}

GANGCITY_DESCRIBE(ShowCP, engine::Behaviour) {
    t.Field("CpID", &ShowCP::CpID)
        .Field("YourRawImage", &ShowCP::YourRawImage)
        .Field("link", &ShowCP::link)
        .Field("temp", &ShowCP::temp)
        .Op("OpenLink", &ShowCP::OpenLink)
        .Op("GetNextTexture", &ShowCP::GetNextTexture)
        .Op("IsPictureShown", &ShowCP::IsPictureShown);
}

namespace {

// Index i must mean the same ad slot here and in kPicturePaths: BuildEntries loops over the length
// of this array and uses the same index in the other, so both need equal length and order.
constexpr const char* kStorePaths[] = {"/main/Dialogues/Ad1/PsUrl.txt", "/main/Dialogues/Ad2/PsUrl.txt",
                                       "/main/MainMenuAds/Ad1/PsUrl.txt", "/main/MainMenuAds/Ad2/PsUrl.txt"};
constexpr const char* kPicturePaths[] = {"/main/Dialogues/Ad1/ImgUrl.txt", "/main/Dialogues/Ad2/ImgUrl.txt",
                                         "/main/MainMenuAds/Ad1/ImgUrl.txt", "/main/MainMenuAds/Ad2/ImgUrl.txt"};

engine::Web& Web() {
    return engine::Engine::Current().Service<engine::Web>();
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace ends here, because substr would throw on a start of npos.
    // Otherwise the length is last - first + 1: for " ab\r\n" first is 1 and last is 2, which
    // gives the 2 characters "ab".
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

// ---- the manager ----

void CrossPromotionManager::Awake() {
    // A duplicate leaves before it touches `instance` or builds entries, so tiles keep using the
    // first manager and the downloads it already holds.
    if (instance && instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    // The root is kept rather than this object alone, so whatever else hangs under that root also
    // survives scene changes.
    engine::DontDestroyOnLoad(transform().root().gameObject());
    // The entries exist from creation, so a tile shown before the first frame finds them.
    BuildEntries();
}

void CrossPromotionManager::OnDestroy() {
    // A duplicate destroyed by Awake passes through here too. Without the comparison it would
    // clear the reference to the manager that is still in use.
    if (instance.get() == this)
        instance.reset();
}

void CrossPromotionManager::BuildEntries() {
    _links.clear();
    // A name of zero or one character is only reported. The entries are built all the same, so
    // EntryCount does not depend on the name.
    if (CPName.size() <= 1)
        Log::Error("Enter a valid CP Name");
    for (std::size_t i = 0; i < std::size(kStorePaths); ++i) {
        Links entry;
        // Names run on across both folders: i = 2 becomes "Ad3" although its paths point to Ad1
        // under MainMenuAds.
        entry.GameName = "Ad" + std::to_string(i + 1);
        entry.PlayStoreLink = baseAddress + CPName + kStorePaths[i];
        entry.IconLink = baseAddress + CPName + kPicturePaths[i];
        Log::Info("Cross promotion entry {}: {}", i, entry.PlayStoreLink);
        _links.push_back(std::move(entry));
    }
    // One slot per entry. PictureStep checks its index against `_links` only and then reads
    // `tempHolders`, so the two lengths must stay equal.
    tempHolders.assign(_links.size(), std::string());
}

void CrossPromotionManager::Start() {
    if (!IsBaseAccepted()) {
        Log::Info("Cross promotion: no file host to download from (the base must be https or loopback http)");
        return;
    }
    // The two chains do not wait for each other, so a slow or refused store address does not hold
    // back the pictures.
    StoreStep(0);
    PictureAddressStep(0);
}

bool CrossPromotionManager::IsBaseAccepted() const {
    const engine::WebAddress base = engine::ParseWebAddress(baseAddress);
    return base.valid && (base.scheme == "https" || (base.scheme == "http" && IsLoopback(base.host)));
}

std::string CrossPromotionManager::LogLine(const std::string& body) {
    std::string line = body.substr(0, body.find_first_of("\r\n"));
    // A line of 200 characters becomes 80 plus "...", 83 in all. Cutting first also keeps the loop
    // below short.
    if (line.size() > kLogBodyChars)
        line = line.substr(0, kLogBodyChars) + "...";
    // Control characters in downloaded text become spaces so that they cannot disturb the log. The
    // cast matters where char is signed: byte 0xC3 would read as -61, fall below 0x20 and be
    // blanked, which would break UTF-8 letters.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return line;
}

std::optional<std::string> CrossPromotionManager::AcceptText(const engine::WebResult& result,
                                                             const std::string& from) const {
    if (!result.ok()) {
        Log::Info("Cross promotion: {} gave no address ({})", from, result.error);
        return std::nullopt;
    }
    const std::string text = Trim(result.body);
    // The size limit applies to the trimmed text, so surrounding blanks and line ends do not count
    // towards it.
    if (text.empty() || text.size() > kMaxTextBytes || !engine::ParseWebAddress(text).valid) {
        Log::Info("Cross promotion: {} does not hold an absolute address: \"{}\"", from, LogLine(result.body));
        return std::nullopt;
    }
    return text;
}

bool CrossPromotionManager::IsAcceptedStorePage(const std::string& address) const {
    const engine::WebAddress a = engine::ParseWebAddress(address);
    // Both tests come before the scheme is looked at, so even a market address must pass the
    // system's own URL check.
    if (!a.valid || !engine::System::IsAllowedURL(address))
        return false;
    if (a.scheme == "market")
        return true;
    // The host must equal a list entry exactly: a subdomain of a listed host is refused, and with
    // an empty list no https page passes.
    return a.scheme == "https" &&
           std::find(allowedStoreHosts.begin(), allowedStoreHosts.end(), a.host) != allowedStoreHosts.end();
}

// The base is parsed again on each call, so a changed `baseAddress` takes effect at once. An https
// picture is refused when the base is loopback http, because the schemes differ.
bool CrossPromotionManager::IsAcceptedPictureAddress(const std::string& address) const {
    const engine::WebAddress a = engine::ParseWebAddress(address);
    const engine::WebAddress base = engine::ParseWebAddress(baseAddress);
    return a.valid && base.valid && a.scheme == base.scheme && a.host == base.host && a.port == base.port;
}

int CrossPromotionManager::CompleteEntries() const {
    return static_cast<int>(std::count_if(_links.begin(), _links.end(),
                                          [](const Links& l) { return l.Depotlink && l.IconTexture; }));
}

// Handles one entry per request and calls itself from the answer, so this chain has one download
// open at a time. It ends when i reaches the number of entries.
void CrossPromotionManager::StoreStep(std::size_t i) {
    if (i >= _links.size())
        return;
    engine::Ref<CrossPromotionManager> self(this);
    Web().GetText(_links[i].PlayStoreLink, kMaxTextBytes, [self, i](const engine::WebResult& r) {
        CrossPromotionManager* m = self.get();
        // The manager may be gone by the time the answer comes; returning here also ends the
        // chain.
        if (!m || i >= m->_links.size())
            return;
        if (auto page = m->AcceptText(r, "store address " + std::to_string(i))) {
            if (m->IsAcceptedStorePage(*page))
                m->_links[i].Depotlink = *page;
            else
                Log::Info("Cross promotion: refused the store page \"{}\"", LogLine(*page));
        }
        // Reached after a failed or refused answer as well, so one bad file does not stop the
        // entries after it.
        m->StoreStep(i + 1);
    });
}

void CrossPromotionManager::PictureAddressStep(std::size_t i) {
    // Pictures start only after the last address has been answered, so PictureStep sees the final
    // content of `tempHolders`.
    if (i >= _links.size()) {
        PictureStep(0);
        return;
    }
    engine::Ref<CrossPromotionManager> self(this);
    Web().GetText(_links[i].IconLink, kMaxTextBytes, [self, i](const engine::WebResult& r) {
        CrossPromotionManager* m = self.get();
        if (!m || i >= m->_links.size())
            return;
        if (auto address = m->AcceptText(r, "picture address " + std::to_string(i))) {
            if (m->IsAcceptedPictureAddress(*address))
                m->tempHolders[i] = *address;
            else
                Log::Info("Cross promotion: refused the picture address \"{}\"", LogLine(*address));
        }
        m->PictureAddressStep(i + 1);
    });
}

void CrossPromotionManager::PictureStep(std::size_t i) {
    // Skips entries without an accepted address and those whose picture a tile has already stored.
    // If only entry 2 has an address and lacks a picture, a call with 0 goes straight to 2.
    while (i < _links.size() && (tempHolders[i].empty() || _links[i].IconTexture))
        ++i;
    if (i >= _links.size())
        return;
    engine::Ref<CrossPromotionManager> self(this);
    Web().GetPicture(tempHolders[i], kMaxPictureBytes,
                     [self, i](const engine::WebResult& r, std::shared_ptr<const engine::Texture> texture) {
                         CrossPromotionManager* m = self.get();
                         if (!m || i >= m->_links.size())
                             return;
                         if (r.ok() && texture)
                             m->_links[i].IconTexture = texture;
                         else
                             Log::Info("Cross promotion: picture {} not taken ({})", i,
                                       r.error.empty() ? "no picture" : r.error);
                         // Goes on after a failure too; an entry whose picture failed is not tried
                         // again by this chain.
                         m->PictureStep(i + 1);
                     });
}

// ---- the tile ----

Links* ShowCP::Entry() const {
    // The pointer leads into the manager's vector, which BuildEntries clears and refills, so use
    // it at once and do not store it. `CpID` is tested for a negative value before the cast, which
    // would turn it into a huge index.
    CrossPromotionManager* m = CrossPromotionManager::instance.get();
    if (!m || CpID < 0 || CpID >= m->EntryCount())
        return nullptr;
    return &m->_links[static_cast<std::size_t>(CpID)];
}

void ShowCP::Hide() {
    // Cleared before the early return, so the tile counts as hidden even when it has no picture
    // object.
    pictureShown_ = false;
    if (!YourRawImage)
        return;
    if (auto* button = YourRawImage->GetComponent<engine::Button>())
        button->interactable = false;
    YourRawImage->SetActive(false);
}

void ShowCP::ShowPicture(std::shared_ptr<const engine::Texture> texture) {
    if (!YourRawImage || !texture)
        return;
    if (auto* image = YourRawImage->GetComponent<engine::RawImage>())
        image->texture = std::move(texture);
    YourRawImage->SetActive(true);
    const auto& children = YourRawImage->transform().children();
    if (!children.empty())
        children.front()->gameObject().SetActive(true);
    // Must be set before Refresh, which reads it to decide whether the button may be tapped.
    pictureShown_ = true;
    Refresh();
}

// Picture and store page arrive in either order. Each arrival calls this, and the button is
// enabled by whichever comes second.
void ShowCP::Refresh() {
    if (!YourRawImage)
        return;
    if (auto* button = YourRawImage->GetComponent<engine::Button>())
        button->interactable = pictureShown_ && !link.empty();
}

void ShowCP::OnEnable() {
    // Requests copy this number and compare it when they answer. If activation 1 asks, then
    // OnDisable makes it 2 and the next OnEnable 3, the late answer no longer matches and leaves
    // the tile alone.
    ++activation_;
    link.clear();
    Hide();
    CrossPromotionManager* m = CrossPromotionManager::instance.get();
    if (!m || m->EntryCount() == 0) {
        Log::Info("ShowCP: no promotion entries; the tile stays hidden");
        return;
    }
    // The draw has to stay within 0 to EntryCount() - 1, because the result of Entry() is
    // dereferenced below without a null test.
    CpID = engine::RandomNumbers::Range(0, m->EntryCount());
    Links& entry = *Entry();
    const std::uint64_t activation = activation_;
    engine::Ref<ShowCP> self(this);
    if (entry.IconTexture) {
        ShowPicture(entry.IconTexture);
    } else if (m->IsBaseAccepted()) {
        const int id = CpID;
        engine::Engine::Current().Service<engine::Web>().GetText(
            entry.IconLink, CrossPromotionManager::kMaxTextBytes, [self, activation, id](const engine::WebResult& r) {
                ShowCP* tile = self.get();
                CrossPromotionManager* mm = CrossPromotionManager::instance.get();
                // An outdated answer stops here, before a picture is requested for a tile that has
                // moved on.
                if (!tile || !mm || tile->activation_ != activation)
                    return;
                auto address = mm->AcceptText(r, "a tile's picture address");
                if (!address || !mm->IsAcceptedPictureAddress(*address))
                    return;
                tile->temp = *address;
                engine::Engine::Current().Service<engine::Web>().GetPicture(
                    *address, CrossPromotionManager::kMaxPictureBytes,
                    [self, activation, id](const engine::WebResult& pr, std::shared_ptr<const engine::Texture> texture) {
                        ShowCP* t = self.get();
                        CrossPromotionManager* m3 = CrossPromotionManager::instance.get();
                        if (!pr.ok() || !texture || !m3 || id >= m3->EntryCount())
                            return;
                        // Stored even if the tile has been disabled or destroyed meanwhile, so a
                        // later tile that draws this entry needs no download. Only the display
                        // depends on the activation and the entry still matching.
                        m3->_links[static_cast<std::size_t>(id)].IconTexture = texture;
                        if (t && t->activation_ == activation && t->CpID == id)
                            t->ShowPicture(texture);
                    });
            });
    }
    if (entry.Depotlink) {
        link = *entry.Depotlink;
        Refresh();
    } else if (m->IsBaseAccepted()) {
        const int id = CpID;
        engine::Engine::Current().Service<engine::Web>().GetText(
            entry.PlayStoreLink, CrossPromotionManager::kMaxTextBytes, [self, activation, id](const engine::WebResult& r) {
                CrossPromotionManager* mm = CrossPromotionManager::instance.get();
                // The tile is not required at this point: the page belongs to the shared entry,
                // and the tile is looked up only afterwards to update its link and button.
                if (!mm || id >= mm->EntryCount())
                    return;
                auto page = mm->AcceptText(r, "a tile's store address");
                if (!page || !mm->IsAcceptedStorePage(*page))
                    return;
                Log::Info("ShowCP: store page {}", CrossPromotionManager::LogLine(*page));
                mm->_links[static_cast<std::size_t>(id)].Depotlink = *page;
                ShowCP* t = self.get();
                if (t && t->activation_ == activation && t->CpID == id) {
                    t->link = *page;
                    t->Refresh();
                }
            });
    }
}

void ShowCP::OnDisable() {
    // Makes answers still on their way outdated at once, not just when the tile is next enabled.
    ++activation_;
}

void ShowCP::Update() {
    // The manager's own download may bring the store page after the tile showed.
    if (!link.empty())
        return;
    if (Links* entry = Entry(); entry && entry->Depotlink) {
        link = *entry->Depotlink;
        Refresh();
    }
}

void ShowCP::OpenLink() {
    Links* entry = Entry();
    if (!entry || !entry->Depotlink) {
        Log::Info("ShowCP: no store page to open yet");
        return;
    }
    // Opens the address held by the entry, not the copy in `link`. The downloads in both classes
    // store it only after IsAcceptedStorePage has agreed.
    engine::Engine::Current().Service<engine::System>().OpenURL(*entry->Depotlink);
}

void ShowCP::GetNextTexture() {
    CrossPromotionManager* m = CrossPromotionManager::instance.get();
    if (!m || m->EntryCount() == 0)
        return;
    ++CpID;
    if (CpID >= m->EntryCount() - 1 || CpID < 0)
        CpID = 0;
    if (temp.empty())
        return;
    engine::Ref<ShowCP> self(this);
    const int id = CpID;
    engine::Engine::Current().Service<engine::Web>().GetPicture(
        temp, CrossPromotionManager::kMaxPictureBytes,
        [self, id](const engine::WebResult& r, std::shared_ptr<const engine::Texture> texture) {
            CrossPromotionManager* mm = CrossPromotionManager::instance.get();
            if (!r.ok() || !texture || !mm || id >= mm->EntryCount())
                return;
            mm->_links[static_cast<std::size_t>(id)].IconTexture = texture;
            if (ShowCP* t = self.get(); t && t->CpID == id)
                t->ShowPicture(texture);
        });
}

}  // namespace game
