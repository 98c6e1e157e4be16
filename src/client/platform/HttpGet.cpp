#include "platform/HttpGet.h"

#include <atomic>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace qp {
namespace {

// Raised by cancelAll(): a download that started under an older value ends.
std::atomic<uint64_t> g_cancelGeneration{0};

struct Transfer {
    ByteSet body;
    std::size_t maxBytes = 0;
    uint64_t generation = 0;
};

// Stops the transfer (by taking fewer bytes than offered) once the body would pass its limit.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    const std::size_t bytes = size * count;
    if (bytes > t->maxBytes - t->body.size()) {
        return 0;
    }
    t->body.append(data, bytes);
    return bytes;
}

// Called by libcurl at least once a second, also while nothing arrives: non-zero ends it.
int checkCancelled(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(transfer)->generation != g_cancelGeneration.load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void HttpGet::cancelAll() {
    ++g_cancelGeneration;
}

ByteSet HttpGet::fetch(ByteView url, std::size_t maxBytes, std::chrono::milliseconds maxTime) {
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.generation = g_cancelGeneration.load();

    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::string link(url);
    if (link.empty() || link.find('\0') != std::string::npos) {
        return {};
    }
    // A link without its scheme cannot be parsed; it is never guessed to be http.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, link.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return {};
    }
    curl_slist* raw = curl_slist_append(nullptr, "Accept: */*");
    raw = raw ? curl_slist_append(raw, "Pragma: no-cache") : nullptr;
    raw = raw ? curl_slist_append(raw, "Cache-Control: no-cache") : nullptr;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw);
    if (!headers) {
        return {};
    }
    const std::string userAgent(USER_AGENT);

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_CURLU, parsed.get());
    // Links come from other players and the server: only web addresses, never local files.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A host that stops answering, or answers a byte at a time, holds the caller no longer than
    // the whole download may take; a body larger than a picture is not read to its end.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(maxTime.count()));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    if (curl_easy_perform(c) != CURLE_OK) {
        return {};
    }
    return std::move(transfer.body);
}

} // namespace qp
