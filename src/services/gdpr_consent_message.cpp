/*
 * Runs the ad network's consent flow as a chain of callbacks: update the consent information, load
 * a form, show it, then load again. The chain ends when no form is available, when the status is
 * no longer Required, or when a step reports an error. A failure to load or show sets `failed_`,
 * which blocks later LoadForm calls, while a failed information update leaves it unset.
 */
#include "services/gdpr_consent_message.hpp"

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "services/ads_manager.hpp"

namespace game {

using engine::Log;

GANGCITY_DESCRIBE(GDPRConsentMessage, engine::Behaviour) {
    using G = GDPRConsentMessage;
    t.Field("TagForUnderAgeOfConsent", &G::TagForUnderAgeOfConsent)
        .Field("DebugGeographyInTestMode", &G::DebugGeographyInTestMode)
        .Op("LoadForm", &G::LoadForm)
        .Op("FormsShown", &G::FormsShown);
}

namespace {

engine::FirstAdNetwork& Network() {
    return engine::Engine::Current().Service<engine::AdNetworks>().First();
}

}  // namespace

void GDPRConsentMessage::Start() {
    engine::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = TagForUnderAgeOfConsent;
    // The manager is looked up on this same object; without one the debug settings are not sent.
    const auto* manager = gameObject().GetComponent<AdsManager>();
    // Debug settings would pretend a geography on a real device: they go out only in test mode.
    if (DebugGeographyInTestMode && manager && manager->TestModeAds) {
        parameters.debugGeography = engine::DebugGeography::EEA;
        parameters.testDeviceHashedIds = {""};
    }
    engine::Ref<GDPRConsentMessage> self(this);
    Network().RequestConsentInfoUpdate(parameters, [self](std::optional<engine::AdError> error) {
        GDPRConsentMessage* g = self.get();
        if (!g)
            return;
        if (error) {
            Log::Error("Consent information could not be updated: {}", error->message);
            return;
        }
        if (Network().IsConsentFormAvailable())
            g->LoadForm();
    });
}

void GDPRConsentMessage::LoadForm() {
    // A form that failed once would fail again: the run goes on without asking.
    if (failed_)
        return;
    engine::Ref<GDPRConsentMessage> self(this);
    Network().LoadConsentForm([self](std::shared_ptr<engine::ConsentForm> form, std::optional<engine::AdError> error) {
        GDPRConsentMessage* g = self.get();
        if (!g)
            return;
        // An answer with neither error nor form also counts as a failure, hence the fallback text
        // in the log.
        if (error || !form) {
            g->failed_ = true;
            Log::Error("The consent form could not be loaded: {}", error ? error->message : "no form");
            return;
        }
        // The member shares ownership of the form, so it stays alive after this callback returns.
        g->_consentForm = form;
        if (Network().GetConsentStatus() != engine::ConsentStatus::Required)
            return;
        // Counted before the result is known, so a form that then fails to show is included.
        ++g->formsShown_;
        form->Show([self](std::optional<engine::AdError> showError) {
            GDPRConsentMessage* gg = self.get();
            if (!gg)
                return;
            if (showError) {
                gg->failed_ = true;
                Log::Error("The consent form could not be shown: {}", showError->message);
                return;
            }
            // Once the form is closed the next one is loaded and the status read again. If consent
            // is still Required the user is asked once more; otherwise the chain stops at the
            // status check.
            gg->LoadForm();
        });
    });
}

}  // namespace game
