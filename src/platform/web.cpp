/*
 * Fetches text and PNG pictures over HTTP without running the transfer on the calling thread.
 * Start checks the address, hands the transfer to a worker through std::async and posts a task to
 * the engine; that task waits for the worker and delivers the answer. GetBounded does the transfer
 * under a timeout, a deadline and a size limit. A WebCancel shared by both sides lets the task or
 * the destructor stop the worker, and abandoned_ keeps the futures of workers that were given up.
 */
#include "platform/web.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace engine {

// A refused address may still carry a scheme; only valid, set last, tells that the fields can be
// used. The parts HTTP, Host:8080 and ?a=1#x give scheme http, host host, port 8080 and target
// /?a=1.
WebAddress ParseWebAddress(std::string_view url) {
    WebAddress a;
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return a;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alpha && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return a;
        a.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    std::string_view rest = url.substr(colon + 3);
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    std::string_view target = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (authority.empty())
        return a;
    // The cast makes bytes from 0x80 up compare as large values; as signed chars they would be
    // negative and refused here.
    for (char c : authority)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '@' || c == '\\')
            return a;
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return a;
    std::string_view host = authority;
    int port = a.scheme == "https" ? 443 : a.scheme == "http" ? 80 : 0;
    if (const std::size_t p = authority.rfind(':'); p != std::string_view::npos) {
        host = authority.substr(0, p);
        const std::string_view digits = authority.substr(p + 1);
        // At most five digits keep std::stoi within int; 70000 passes here and fails the range
        // check below.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return a;
        port = std::stoi(std::string(digits));
        if (port < 1 || port > 65535)
            return a;
    }
    if (host.empty())
        return a;
    for (char c : host)
        a.host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (const std::size_t hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    a.target = target.empty() ? "/" : target.front() == '?' ? "/" + std::string(target) : std::string(target);
    a.port = port;
    a.valid = true;
    return a;
}

BoundedAnswer GetBounded(const std::string& origin, const std::string& target, std::chrono::duration<double> timeout,
                         std::chrono::steady_clock::time_point deadline, std::size_t maxBytes, WebCancel& cancel) {
    using Outcome = BoundedAnswer::Outcome;
    BoundedAnswer answer;
    const auto sec = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(timeout - sec);
    const auto s = static_cast<time_t>(sec.count());
    const auto us = static_cast<time_t>(usec.count());
    try {
        httplib::Client client(origin);
        client.set_connection_timeout(s, us);
        client.set_read_timeout(s, us);
        client.set_write_timeout(s, us);
        // A redirect is returned as its 3xx status, which Start reports as ProtocolError, so no
        // host but the parsed one is contacted.
        client.set_follow_location(false);
        if (!cancel.Attach([&client] { client.stop(); })) {
            answer.outcome = Outcome::Cancelled;
            return answer;
        }
        std::string body;
        bool tooLarge = false;
        bool overdue = false;
        auto response = client.Get(target, [&](const char* data, std::size_t length) {
            // A body that comes a byte at a time keeps every read within its timeout: the request as a
            // whole has a deadline too.
            if (cancel.cancelled() || std::chrono::steady_clock::now() > deadline) {
                overdue = true;
                return false;
            }
            // Checked before appending, so body never outgrows maxBytes: with 90 bytes held and a
            // limit of 100, a chunk of 10 fits and one of 11 does not.
            if (body.size() + length > maxBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        // The attached callback refers to client, so it is taken off before client goes out of
        // scope.
        cancel.Detach();
        // A receiver that returns false makes Get fail as well, so the flags are read before
        // response. overdue is also set on a cancel, hence the second look at cancelled().
        if (overdue || cancel.cancelled()) {
            answer.outcome = cancel.cancelled() ? Outcome::Cancelled : Outcome::Overdue;
        } else if (tooLarge) {
            answer.outcome = Outcome::TooLarge;
        } else if (!response) {
            answer.error = httplib::to_string(response.error());
        } else {
            answer.outcome = Outcome::Answered;
            answer.status = response->status;
            answer.body = std::move(body);
        }
    } catch (const std::exception& e) {
        answer.error = e.what();
    } catch (...) {
        answer.error = "an unknown failure";
    }
    return answer;
}

Web::Web() : engine_(Engine::Current()) {}

// Cancels before waiting, so that a worker still in a transfer can end early instead of using up
// its timeout.
Web::~Web() {
    *alive_ = false;
    for (auto& cancel : running_)
        cancel->Cancel();
    for (auto& a : abandoned_) {
        a.cancel->Cancel();
        a.future.wait();
    }
}

// 0, negative values and NaN give 10 seconds. Requests already started keep the timeout they
// copied.
void Web::SetTimeout(double seconds) {
    timeout_ = seconds > 0 ? seconds : 10;
}

void Web::GetText(const std::string& url, std::size_t maxBytes, TextDone done) {
    Start(url, maxBytes, false, [done = std::move(done)](const Answer& a) {
        if (done)
            done(a.result);
    });
}

// done gets a null texture whenever no picture was decoded, even with kind Success, so it must
// test the texture itself.
void Web::GetPicture(const std::string& url, std::size_t maxBytes, PictureDone done) {
    Start(url, maxBytes, true, [done = std::move(done)](const Answer& a) {
        if (done)
            done(a.result, a.texture);
    });
}

void Web::Start(const std::string& url, std::size_t maxBytes, bool picture, std::function<void(const Answer&)> deliver) {
    ++requests_;
    requested_.push_back(url);
    std::weak_ptr<bool> alive = alive_;
    const WebAddress address = ParseWebAddress(url);
    if (!address.valid || (address.scheme != "http" && address.scheme != "https")) {
        engine_.Post([alive, deliver] {
            if (alive.expired())
                return;
            Answer a;
            a.result.error = "not an http or https address";
            deliver(a);
        });
        return;
    }
    const auto timeout = std::chrono::duration<double>(timeout_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    auto cancel = std::make_shared<WebCancel>();
    // A count of 1 means only running_ still holds the cancel: its worker and its posted task are
    // gone.
    std::erase_if(running_, [](const std::shared_ptr<WebCancel>& c) { return c.use_count() == 1; });
    running_.push_back(cancel);
    auto work = [address, maxBytes, picture, timeout, deadline, cancel]() -> Answer {
        using Outcome = BoundedAnswer::Outcome;
        Answer a;
        BoundedAnswer got =
            GetBounded(address.scheme + "://" + address.host + ":" + std::to_string(address.port), address.target,
                       timeout, deadline, maxBytes, *cancel);
        try {
            // Cancelled, overdue and failed transfers leave kind at its initial value;
            // ProtocolError is for a server that answered too much or with a status outside 200 to
            // 299.
            switch (got.outcome) {
                case Outcome::Cancelled:
                    a.result.error = "cancelled";
                    break;
                case Outcome::Overdue:
                    a.result.error = "no whole answer before the deadline";
                    break;
                case Outcome::TooLarge:
                    a.result.kind = WebResult::Kind::ProtocolError;
                    a.result.error = "the answer is larger than " + std::to_string(maxBytes) + " bytes";
                    break;
                case Outcome::Failed:
                    a.result.error = std::move(got.error);
                    break;
                case Outcome::Answered:
                    a.result.status = got.status;
                    a.result.body = std::move(got.body);
                    if (got.status >= 200 && got.status < 300) {
                        a.result.kind = WebResult::Kind::Success;
                        if (picture) {
                            std::string why;
                            if (auto t = DecodePng(a.result.body, &why))
                                a.texture = std::make_shared<const Texture>(std::move(*t));
                            else
                                a.result.error = why;
                        }
                    } else {
                        a.result.kind = WebResult::Kind::ProtocolError;
                        a.result.error = "HTTP status " + std::to_string(got.status);
                    }
                    break;
            }
        } catch (const std::exception& e) {
            a.result.error = e.what();
        }
        return a;
    };
    std::shared_future<Answer> future;
    try {
        // The future is shared because the posted task holds it as a const copy and may store
        // another in abandoned_.
        future = std::async(std::launch::async, std::move(work)).share();
    } catch (const std::exception& e) {
        engine_.Post([alive, deliver, why = std::string(e.what())] {
            if (alive.expired())
                return;
            Answer a;
            a.result.error = "no worker thread: " + why;
            deliver(a);
        });
        return;
    }
    const double wait = timeout_;
    // alive is tested before this is used, since the Web may be gone by the time the task runs.
    // The wait blocks the task for up to the whole timeout, counted from when it runs.
    engine_.Post([this, alive, deliver, future, wait, cancel] {
        if (alive.expired())
            return;
        if (future.wait_for(std::chrono::duration<double>(wait)) == std::future_status::ready) {
            deliver(future.get());
            return;
        }
        // Cancelled at once: a server that keeps sending a byte now and then no longer holds the worker.
        cancel->Cancel();
        // Drops workers that have finished; the zero wait only polls.
        std::erase_if(abandoned_, [](const Abandoned& a) {
            return a.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        // The last future from std::async blocks in its destructor until the worker ends; keeping
        // a copy here lets this task return without that wait.
        abandoned_.push_back({future, cancel});
        Answer a;
        a.result.error = "timed out";
        deliver(a);
    });
}

}  // namespace engine
