#include "platform/HttpGet.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace qp {
namespace {

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<ByteSet*>(body)->append(data, size * count);
    return size * count;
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

ByteSet HttpGet::fetch(ByteView url) {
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

    ByteSet body;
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
    // A host that stops answering must not hold the caller for ever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(c) != CURLE_OK) {
        return {};
    }
    return body;
}

} // namespace qp
